#include "shell/frmLogin.h"

#include "core/Twips.h"
#include "core/UserRules.h"
#include "core/UserStore.h"
#include "core/UserStoreFile.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/InstallationSetting.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "shell/Application.h"
#include "shell/RestoringSave.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

using namespace modGeneral;

namespace {

const QColor kGrey(128, 128, 128);
const QColor kBlue(0, 0, 255);
const QColor kLightGrey(224, 224, 224);

const Windows::Registrar loginRegistrar(QStringLiteral("frmLogin"), Windows::Kind::TopLevel,
                                        [] { return new frmLogin; });

// A user's folder in the data root, found without regard to letter case.
QString userFolderOf(const QString& user)
{
    return Paths::findCaseInsensitive(Paths::join(Paths::dataRoot(), user));
}

bool hasUserFolder(const QString& user)
{
    return QFileInfo(userFolderOf(user)).isDir();
}

// The refusal of a user folder that is a link out of the data root; empty for any other folder.
// Every writer refuses to write through such a link, so the program would save records there
// and refuse the settings and backups: it is refused whole, before anything is opened.
QString loginLinkOutText(const QString& folder)
{
    if (!Files::leadsOutOfFolder(folder))
        return {};
    return QStringLiteral("用户文件夹“%1”是指向数据文件夹“%2”之外的链接（指向“%3”），程序不在数据文件夹之外"
                          "保存记录，无法登录到该用户！\n要把记录放在别处，请退出程序，把整个数据文件夹移到那里，"
                          "并将环境变量 LEDGERKEEPER_HOME 设为移动后的文件夹，再启动程序。")
        .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(Paths::dataRoot()),
             QDir::toNativeSeparators(QFileInfo(folder).symLinkTarget()));
}

// What stays as it was when the login could not read the user store or the settings.
const QString kLoginUnchanged = QStringLiteral("无法登录到指定用户，用户信息和设置均保持不变");

// What the clerk is told when the settings could not be read at the login (Files::lastFailure()
// names the file and the cause): a disk that failed is no tampering.
QString loginUnreadText()
{
    return Files::lastFailureText(kLoginUnchanged);
}

// A value of the user store, read through the store's one reader (ReadUserStore); nothing when
// the store cannot be read whole or some line of it is damaged, or it lacks the entry, so a
// damaged store never passes for "no password". A missing store reads empty. *unread is the
// clerk's message when the store is there and could not be read (its cause), else empty.
std::optional<QString> storeValue(const QString& section, const QString& key, QString* unread)
{
    unread->clear();
    IniDocument store;
    if (!ReadUserStore(&store, unread, kLoginUnchanged) || store.damaged())
        return std::nullopt;
    return store.value(section, key);
}

// Whether the settings file at path is there and could not be read (Files::lastFailure() says
// why).
bool unreadable(const QString& path)
{
    bool readable = true;
    IniDocument::load(path, &readable);
    return !readable;
}

// The two faces of the arrow button: a coloured triangle, raised or pressed.
QPixmap arrowPicture(bool pressed)
{
    QPixmap pm(Twips::toPixels(300), Twips::toPixels(300));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int off = pressed ? 1 : 0;
    QPainterPath tri;
    tri.moveTo(4 + off, 6 + off);
    tri.lineTo(pm.width() - 4 + off, 6 + off);
    tri.lineTo(pm.width() / 2.0 + off, pm.height() - 5 + off);
    tri.closeSubpath();
    QLinearGradient g(0, 0, pm.width(), pm.height());
    g.setColorAt(0, pressed ? QColor(160, 60, 60) : QColor(255, 120, 40));
    g.setColorAt(1, pressed ? QColor(40, 40, 140) : QColor(60, 90, 255));
    p.fillPath(tri, g);
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.drawPath(tri);
    return pm;
}

}  // namespace

frmLogin::frmLogin()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登录"));
    // Kept out of the task bar, yet it counts as an open window of the program: while it is
    // open, closing a message box never ends the program.
    setAttribute(Qt::WA_QuitOnClose, true);
    setFixedSize(Twips::toPixels(3885), Twips::toPixels(2340));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
    setAutoFillBackground(true);
    setMouseTracking(true);

    // Title strip: two rows of ":" with the title over them and a line below.
    const QString dots(80, u':');
    Label2[0] = NamedLabel(this, QStringLiteral("Label2_0"), dots, Twips::rect(0, 60, 3885, 180));
    Label2[1] = NamedLabel(this, QStringLiteral("Label2_1"), dots, Twips::rect(0, 210, 3885, 180));
    for (QLabel* l : Label2) {
        l->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setProperty("decorativePattern", true);  // cut at the window's edge on purpose
    }
    Label1 = NamedLabel(this, QStringLiteral("Label1"), QStringLiteral(" 系统登录 "), Twips::rect(1245, 90, 1395, 270));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAutoFillBackground(true);
    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setGeometry(Twips::rect(0, 450, 3885, 15));
    Line1->setStyleSheet(QStringLiteral("background: rgb(128,128,128);"));

    lblLabels[0] =
        NamedLabel(this, QStringLiteral("lblLabels_0"), QStringLiteral("用户名称："), Twips::rect(300, 735, 990, 255));
    lblLabels[1] =
        NamedLabel(this, QStringLiteral("lblLabels_1"), QStringLiteral("密    码："), Twips::rect(300, 1185, 990, 255));
    for (QLabel* l : lblLabels)
        l->setAttribute(Qt::WA_TransparentForMouseEvents);

    const QString boxStyle = QStringLiteral(
        "QLineEdit { background: rgb(224,224,224); color: rgb(128,128,255); border: 1px solid rgb(128,128,128);"
        " lineedit-password-character: 42; }");
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtUserName->setGeometry(Twips::rect(1290, 690, 2040, 315));
    txtUserName->setStyleSheet(boxStyle);
    // Filled from the popup only: typing, pasting and input methods never change it.
    txtUserName->setReadOnly(true);
    txtUserName->setContextMenuPolicy(Qt::NoContextMenu);
    txtUserName->installEventFilter(this);

    lblArrow = NamedLabel(this, QStringLiteral("lblArrow"), QString(), Twips::rect(3330, 690, 300, 315));
    lblArrow->setFrameShape(QFrame::Box);
    lblArrow->installEventFilter(this);
    for (int i = 0; i < 2; ++i) {
        imgArrowStatus[i] = new QLabel(this);
        imgArrowStatus[i]->setObjectName(QStringLiteral("imgArrowStatus_") + QString::number(i));
        imgArrowStatus[i]->setPixmap(arrowPicture(i == 1));
        imgArrowStatus[i]->hide();
    }
    Image1 = NamedLabel(this, QStringLiteral("Image1"), QString(), Twips::rect(3330, 690, 300, 315));
    Image1->setPixmap(imgArrowStatus[0]->pixmap());
    Image1->setAlignment(Qt::AlignCenter);
    Image1->installEventFilter(this);

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setGeometry(Twips::rect(1290, 1140, 2340, 315));
    txtPassword->setStyleSheet(boxStyle);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->installEventFilter(this);
    setTabOrder(txtUserName, txtPassword);

    // The drawn buttons: a frame, its caption and a transparent label that takes the mouse.
    const QStringList captions{QStringLiteral("确  定"), QStringLiteral("取  消")};
    const int lefts[] = {780, 2160};
    for (int i = 0; i < 2; ++i) {
        const QRect r = Twips::rect(lefts[i], 1710, 1035, 375);
        shaCmd[i] = new QFrame(this);
        shaCmd[i]->setObjectName(QStringLiteral("shaCmd_") + QString::number(i));
        shaCmd[i]->setFrameShape(QFrame::Box);
        shaCmd[i]->setFrameShadow(QFrame::Plain);
        shaCmd[i]->setGeometry(r);
        lbl[i] = NamedLabel(this, QStringLiteral("lbl_") + QString::number(i), captions[i], r);
        lbl[i]->setAlignment(Qt::AlignCenter);
        lblButton[i] = NamedLabel(this, QStringLiteral("lblButton_") + QString::number(i), QString(), r);
        lblButton[i]->setMouseTracking(true);
        lblButton[i]->setCursor(Qt::PointingHandCursor);
        lblButton[i]->installEventFilter(this);
        paintButton(i, kGrey, Qt::black);
    }

    m_pop_loginuser = new QMenu(QStringLiteral("用户"), this);
    m_pop_loginuser->setObjectName(QStringLiteral("m_pop_loginuser"));

    Form_Load();
}

void frmLogin::Form_Load()
{
    QString whyNoLock;
    if (!Application::claimSingleInstance(&whyNoLock)) {
        refuseStart(whyNoLock.isEmpty() ? QStringLiteral("程序的一个实例正在运行！   ") : whyNoLock,
                    QStringLiteral("错误"), Dialogs::Style::Information);
        return;
    }
    ForceDefaultUser = false;
    FirstRunOptions = false;
    SkipUserPopup = false;
    LoginTries = 0;
}

void frmLogin::endProgram(int status)
{
    m_ended = true;
    Shell::endProgram(status);
}

void frmLogin::refuseStart(const QString& text, const QString& title, Dialogs::Style style)
{
    Dialogs::msgBox(text, style, title, this);
    endProgram(Application::kExitStartRefused);
}

void frmLogin::paintButton(int index, const QColor& frame, const QColor& caption)
{
    QPalette fp = shaCmd[index]->palette();
    fp.setColor(QPalette::WindowText, frame);
    shaCmd[index]->setPalette(fp);
    QPalette cp = lbl[index]->palette();
    cp.setColor(QPalette::WindowText, caption);
    lbl[index]->setPalette(cp);
}

// ---- the user popup ----

void frmLogin::PopupUserList()
{
    // The popup shows the list as read now; a click that creates the default user lists it
    // only at the next click.
    const QStringList users = UserList();
    if (users.isEmpty()) {
        EnsureDefaultUser();
        if (m_ended)
            return;
    }

    m_pop_loginuser->clear();
    M_User.clear();
    auto addItem = [this](const QString& caption, bool enabled) {
        const int index = static_cast<int>(M_User.size());
        QAction* a = m_pop_loginuser->addAction(caption);
        a->setObjectName(QStringLiteral("M_User_") + QString::number(index));
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, [this, index] { M_User_Click(index); });
        M_User << a;
    };
    for (const QString& user : users) {
        // A name that cannot be a folder name is never offered.
        if (!IsValidUserName(user))
            continue;
        if (user.compare(kDefaultUserName, Qt::CaseInsensitive) != 0) {
            addItem(user, true);
        } else if (hasUserFolder(kDefaultUserName)) {
            addItem(kDefaultUserCaption, true);
        } else {
            // A default user who never started (the account setup made the store before the
            // program's first start: no password set, no settings stamp) gets their folder as a
            // first start makes it, and is listed as such; one whose folder went is told so.
            const bool neverStarted = ReadUserInfo(kDefaultUserName, kUserStoreStampKey).isEmpty() &&
                                      ReadUserInfo(kDefaultUserName, kUserStoreLoginKey).isEmpty();
            ForceDefaultUser = true;
            EnsureDefaultUser();
            if (m_ended)
                return;
            addItem(neverStarted && hasUserFolder(kDefaultUserName) ? kDefaultUserCaption : kFolderGoneCaption, true);
        }
    }
    if (M_User.isEmpty())
        addItem(QString(), true);
    for (int i = 0; i < m_removedUsers; ++i)
        addItem(kRemovedUserCaption, false);

    if (SkipUserPopup) {
        SkipUserPopup = false;
        return;
    }
    const QPoint below = txtUserName->geometry().bottomLeft() + QPoint(0, Twips::toPixels(20));
    m_pop_loginuser->popup(mapToGlobal(below));
}

void frmLogin::EnsureDefaultUser()
{
    const QString store = Paths::userStorePath();
    if (QFileInfo::exists(store) && !ForceDefaultUser) {
        // The store is never deleted: a store whose list is empty gets the default user added,
        // one that lists users is left alone, one that cannot be read is never overwritten (an
        // empty list read from it is no list at all).
        if (!UserList().isEmpty())
            return;
        IniDocument read;
        if (QString unread; !ReadUserStore(&read, &unread, QStringLiteral("用户列表未能读入，用户信息保持不变"))) {
            Dialogs::msgBox(unread, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
            SkipUserPopup = true;
            return;
        }
    }

    const QString root = Paths::dataRoot();
    QString folder = userFolderOf(kDefaultUserName);
    if (!QFileInfo(folder).isDir()) {
        folder = Paths::join(root, kDefaultUserName);
        Files::makePrivateFolder(folder);
    }
    QString templates = Paths::findCaseInsensitive(Paths::join(folder, QStringLiteral("Template")));
    if (!QFileInfo(templates).isDir()) {
        templates = Paths::join(folder, QStringLiteral("Template"));
        Files::makePrivateFolder(templates);
    }

    if (QFileInfo::exists(Paths::findCaseInsensitive(Paths::join(folder, QStringLiteral("file.dat"))))) {
        // The database stays as it is; only the store entries are written again.
        Dialogs::msgBox(QStringLiteral("用户信息丢失，请重试（用空密码登录）！      "), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"));
        SkipUserPopup = true;
    } else if (!createUserFiles(folder, templates)) {
        refuseStart(QStringLiteral("异常错误：在创建默认用户时出错！   "), QStringLiteral("错误"),
                    Dialogs::Style::Information);
        return;
    }

    // "Default" joins the users already listed, as the list stands now; their sections stay
    // untouched. A Default section that exists keeps its passwords: a damaged list or a renamed
    // folder never resets them to the empty login password.
    AddDefaultUser();
}

bool frmLogin::createUserFiles(const QString& folder, const QString& templates, bool* seedMissing)
{
    const QString program = Paths::programFolder();
    const QString samples = QStringLiteral("sample template/");
    struct Copy {
        QString source;
        QString target;
    };
    QList<Copy> copies{{QStringLiteral("file.dat"), Paths::join(folder, QStringLiteral("file.dat"))}};
    for (const char* name : {"drw_W.fmt", "in_W.fmt", "out_W.fmt", "kd_draw.docx", "kd_in.docx", "kd_out.docx"})
        copies.append({samples + QLatin1String(name), Paths::join(templates, QLatin1String(name))});

    // Every seed file must be there before anything is copied.
    for (Copy& c : copies) {
        c.source = Paths::findCaseInsensitive(Paths::join(program, c.source));
        if (!QFileInfo(c.source).isFile()) {
            if (seedMissing)
                *seedMissing = true;
            return false;
        }
    }
    for (const Copy& c : copies) {
        // A template the user already keeps there is not replaced.
        if (QFileInfo::exists(Paths::findCaseInsensitive(c.target)))
            continue;
        if (!Files::copyToNew(c.source, c.target))
            return false;
    }
    return true;
}

bool frmLogin::makeFirstStartFolder()
{
    // As the default user's first start makes theirs: the folder, its Template folder, the seed
    // database and the sample templates; the splash then offers the default settings.
    const QString templates = Paths::join(UserFolder, QStringLiteral("Template"));
    bool seedMissing = false;
    if (Files::makePrivateFolder(UserFolder) && Files::makePrivateFolder(templates) &&
        createUserFiles(UserFolder, templates, &seedMissing))
        return true;
    refuseStart(seedMissing ? QStringLiteral("异常错误：在创建用户文件夹时出错，程序文件夹中缺少新用户所需的文件！   ")
                            : Files::lastFailureText(QStringLiteral("未能创建用户文件夹，无法登录到该用户")),
                QStringLiteral("错误"));
    return false;
}

void frmLogin::M_User_Click(int index)
{
    if (index < 0 || index >= M_User.size())
        return;
    m_pop_loginuser->hide();
    txtUserName->setText(M_User[index]->text());
    ChosenUserIndex = index;
    // Leaving the name box runs its check; the focus was with the popup meanwhile.
    if (m_nameBoxOwnsFocus) {
        m_nameBoxOwnsFocus = false;
        txtUserName_LostFocus();
    }
    txtPassword->setFocus(Qt::OtherFocusReason);
}

// ---- the name check ----

void frmLogin::txtUserName_LostFocus()
{
    auto focusNameBox = [this] {
        QMetaObject::invokeMethod(this, [this] { txtUserName->setFocus(Qt::OtherFocusReason); },
                                  Qt::QueuedConnection);
    };
    if (txtUserName->text().isEmpty()) {
        Dialogs::msgBox(QStringLiteral("必须选择一个登录用户名！  "), Dialogs::Style::Information,
                        QStringLiteral("登录"), this);
        focusNameBox();
        return;
    }
    QString name = txtUserName->text().trimmed();
    if (name == kDefaultUserCaption)
        name = kDefaultUserName;
    // The store is never deleted, even when its list has become empty. A user added to the store
    // who has not started yet has no folder: their first login makes it.
    bool unread = false;
    if (IsValidUserName(name) && (hasUserFolder(name) || AwaitsFirstStart(name, &unread)))
        return;
    // A store that could not be read says nothing about the user: nobody is dropped from it.
    if (unread) {
        Dialogs::msgBox(Files::lastFailureText(QStringLiteral("用户信息保持不变")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        focusNameBox();
        return;
    }

    Dialogs::msgBox(QStringLiteral("无效登录：用户文件夹已经被移除或更名！\n"
                                   "再次单击彩色三角形按钮将自动创建默认用户文件夹。        "),
                    Dialogs::Style::Exclamation, QStringLiteral("登录"), this);
    if (ChosenUserIndex >= 0 && ChosenUserIndex < M_User.size()) {
        M_User[ChosenUserIndex]->setText(kRemovedUserCaption);
        M_User[ChosenUserIndex]->setEnabled(false);
    }
    ++m_removedUsers;
    txtUserName->clear();
    focusNameBox();
    // The list as it stands after the box, which a user may have joined meanwhile, loses this one
    // name only.
    RemoveFromUserList(name);
}

// ---- OK and Cancel ----

void frmLogin::refuseLogin()
{
    refuseStart(QStringLiteral("用户文件夹出错或用户信息被非法更改！      \n无法登录到指定用户！"), QStringLiteral("错误"));
}

void frmLogin::lblButton_Click(int index)
{
    if (index == 1) {
        close();  // closing the login window ends the program
        return;
    }
    const QString typed = txtUserName->text().trimmed();
    if (typed.isEmpty() || !IsValidUserName(typed)) {
        refuseStart(QStringLiteral("无效用户名，请重新运行Ledgerkeeper！      "), QStringLiteral("登录"));
        return;
    }
    CurrentUser = typed == kDefaultUserCaption ? QStringLiteral("default") : typed;
    QString unread;
    const std::optional<QString> stored = storeValue(CurrentUser, kUserStoreLoginKey, &unread);
    UserFolder = userFolderOf(CurrentUser);
    // A store that cannot be read, or holds no entry for the user, refuses the login; one whose
    // read failed is told by that cause.
    if (!stored) {
        if (!unread.isEmpty())
            refuseStart(unread, QStringLiteral("错误"));
        else
            refuseLogin();
        return;
    }

    if (!VerifyPassword(txtPassword->text().trimmed(), *stored)) {
        ++LoginTries;
        if (LoginTries < 3) {
            Dialogs::msgBox(QStringLiteral("密码错误，请重试！        "), Dialogs::Style::Exclamation,
                            QStringLiteral("登录"), this);
            txtPassword->setFocus(Qt::OtherFocusReason);
            txtPassword->selectAll();
        } else {
            refuseStart(QStringLiteral("对不起，由于密码无效，你无法进入本系统！   "), QStringLiteral("登录"));
            close();
        }
        return;
    }

    if (const QString linked = loginLinkOutText(UserFolder); !linked.isEmpty()) {
        refuseStart(linked, QStringLiteral("错误"));
        return;
    }
    if (!QFileInfo(UserFolder).isDir() && AwaitsFirstStart(CurrentUser) && !makeFirstStartFolder())
        return;

    if (!stored->isEmpty()) {
        // The stamp ties the store entry to the user's settings file; a replacement of the two
        // that a killed copy left half done is finished first. Its records' database may have a
        // killed save to roll back for that: a note says so meanwhile, as the splash does.
        {
            const RestoringSave::NoteWhileAlive note;
            FinishInterruptedUserWrites();
        }
        if (const QList<Files::PendingSet> sets = UserPendingSets(); !sets.isEmpty()) {
            refuseStart(UnsettledAtStartText(sets), QStringLiteral("错误"));
            return;
        }
        bool readable = true;
        const IniDocument settings = IniDocument::load(SettingsPath(), &readable);
        if (!readable) {
            refuseStart(loginUnreadText(), QStringLiteral("错误"));
            return;
        }
        const std::optional<QString> stamp = storeValue(CurrentUser, kUserStoreStampKey, &unread);
        if (!unread.isEmpty()) {
            refuseStart(unread, QStringLiteral("错误"));
            return;
        }
        if (stamp.value_or(QString()) != SettingsStamp(settings)) {
            refuseLogin();
            return;
        }
    } else if (unreadable(SettingsPath())) {
        // Without a password no stamp is compared, but settings that cannot be read would start
        // the program with none.
        refuseStart(loginUnreadText(), QStringLiteral("错误"));
        return;
    }

    m_loggedIn = true;
    Windows::show(QStringLiteral("frmCover"));
    close();
}

// ---- mouse and keys ----

void frmLogin::Form_MouseMove()
{
    for (int i = 0; i < 2; ++i)
        paintButton(i, kGrey, Qt::black);
}

void frmLogin::lblButton_MouseMove(int index)
{
    paintButton(index, kBlue, kBlue);
}

void frmLogin::lblButton_MouseDown(int index)
{
    paintButton(index, kLightGrey, kLightGrey);
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == txtUserName) {
        if (type == QEvent::FocusIn) {
            m_nameBoxOwnsFocus = true;
        } else if (type == QEvent::FocusOut) {
            // Leaving the box for a popup, a message box or another window is no leaving.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (m_nameBoxOwnsFocus && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::MenuBarFocusReason) {
                m_nameBoxOwnsFocus = false;
                txtUserName_LostFocus();
            }
        } else if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return false;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                txtPassword->setFocus(Qt::TabFocusReason);
            else if (!key->text().isEmpty())
                PopupUserList();
            return true;  // typed keys never reach the name box
        }
        return false;
    }
    if (watched == txtPassword) {
        if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                lblButton_Click(0);
                return true;
            }
        }
        return false;
    }
    if (watched == Image1 || watched == lblArrow) {
        if (type == QEvent::MouseButtonPress) {
            if (watched == Image1)
                Image1->setPixmap(imgArrowStatus[1]->pixmap());
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            Image1->setPixmap(imgArrowStatus[0]->pixmap());
            if (m->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->rect().contains(m->position().toPoint()))
                PopupUserList();
            return true;
        }
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (watched != lblButton[i])
            continue;
        if (type == QEvent::MouseMove) {
            lblButton_MouseMove(i);
            return true;
        }
        if (type == QEvent::MouseButtonPress) {
            lblButton_MouseDown(i);
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton && lblButton[i]->rect().contains(m->position().toPoint()))
                lblButton_Click(i);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmLogin::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The borderless window is dragged by its background.
    if (QWindow* w = windowHandle(); w && w->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void frmLogin::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        return;
    }
    Form_MouseMove();
}

void frmLogin::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void frmLogin::showEvent(QShowEvent* event)
{
    if (!m_placed) {
        m_placed = true;
        if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            const QRect area = s->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::showEvent(event);
}

void frmLogin::closeEvent(QCloseEvent* event)
{
    // Nothing else is open before the login succeeds: closing this window ends the program.
    if (!m_loggedIn && !m_ended)
        endProgram();
    QWidget::closeEvent(event);
}

void frmLogin::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(QColor(96, 96, 96), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
