#include "shell/frmMain.h"

#include "core/WindowUtils.h"
#include "core/UserStore.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "core/modResizeForm.h"
#include "core/Twips.h"
#include "platform/Dialogs.h"
#include "platform/DiskSpace.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "shell/Termination.h"
#include "shell/WindowPlace.h"
#include "shell/frmCheckPass.h"
#include "shell/frmMainKeyState.h"
#include "shell/frmModifyPass.h"
#include "tools/ActiveField.h"
#include "tools/TodaysAlarms.h"
#include "tools/modNoticeRing.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>
#include <unistd.h>

namespace {

using modGeneral::ReadIni;

constexpr int kAlarmInterval = 20000;

QPointer<frmMain> g_instance;

const Windows::Registrar mainRegistrar(QStringLiteral("frmMain"), Windows::Kind::TopLevel, [] { return new frmMain; });

// ---- files of the exit's compaction ----

bool failWith(Db::Error* error, int number, const QString& description)
{
    if (error) {
        error->number = number;
        error->description = description;
    }
    return false;
}

// A file step at path failed with the errno code: the cause in the program's words (the log keeps
// the system's).
bool failWithCode(Db::Error* error, const QString& path, int code)
{
    qCWarning(lkApp).noquote() << "exit compaction: a file step failed at" << path << ':' << std::strerror(code);
    return failWith(error, code,
                    DiskSpace::causeText(QFileInfo(path).absolutePath(), DiskSpace::causeOfErrno(code)) + u'。');
}

// Replaces to by from in one step (rename), so to is never missing or half written.
bool replaceFile(const QString& from, const QString& to, Db::Error* error)
{
    return Files::replace(from, to) || failWithCode(error, to, errno);
}

// A date as the settings file holds it ("yyyy-mm-dd", also "/" or "." between; a time after
// a blank is ignored); invalid when the text is no date.
QDate settingsDate(const QString& text)
{
    const QString day = text.trimmed().section(u' ', 0, 0);
    for (const char* format : {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d"}) {
        const QDate d = QDate::fromString(day, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

// Whether the configured number of days has passed since the last compaction; an unreadable
// date or interval means not due.
bool compactionDue()
{
    const QDate last = settingsDate(ReadIni(QStringLiteral("Other"), QStringLiteral("LastCompressDate")));
    bool ok = false;
    const double interval = ReadIni(QStringLiteral("Other"), QStringLiteral("CompressDBIntervaldate")).toDouble(&ok);
    if (!last.isValid() || !ok)
        return false;
    return std::abs(static_cast<double>(last.daysTo(Clock::today()))) >= std::abs(interval);
}

// Compacts file.dat at exit. The compacted copy ~file.dat replaces file.dat only after
// CompactDatabase reported success, and while no other program has file.dat open; ~file.da is
// the safety copy taken first, as a reader takes the file. A database that cannot be read whole
// for it or is open in another program (which holds it, writes it or reads it, or it is damaged)
// is not compacted: the message says why and nothing is left beside it. A
// failed compaction is not an error here (the message is shown and file.dat is untouched); false
// means a file step failed and error says which.
bool compactAtExit(Db::Error* error)
{
    using namespace modGeneral;
    const QString database = DatabasePath();
    const QString compacted = Paths::join(UserFolder, QStringLiteral("~file.dat"));
    const QString safety = Paths::join(UserFolder, QStringLiteral("~file.da"));

    // A compacted copy left by an earlier run is never taken for this run's result. When it
    // cannot be removed, CompactDatabase refuses the existing target and reports it.
    QFile::remove(Paths::findCaseInsensitive(compacted));

    // From before the safety copy until the compacted copy has replaced file.dat, no other
    // program's save gets in, to be lost with the old file; one that has it open keeps it.
    Db::Error guardError;
    DatabaseReplacementGuard guard(&guardError);
    if (!guard.held()) {
        DatabaseReplacementGuard::tellRefusal(guardError, kNotCompacted);
        return true;
    }
    Db::Error copyError;
    switch (CopyDatabaseOver(database, safety, &copyError)) {
    case DatabaseCopy::Made:
        break;
    case DatabaseCopy::Unreadable:
        Dialogs::msgBox(DatabaseFailureText(database, copyError, kNotCompacted, false), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"));
        return true;
    case DatabaseCopy::Unwritten:
        return failWith(error, -1, copyError.description);
    }
    if (!CompactDatabase(compacted))
        return true;
    if (!guard.keepEveryoneOut(&guardError)) {
        QFile::remove(compacted);
        DatabaseReplacementGuard::tellRefusal(guardError, kNotCompacted);
        return true;
    }
    if (!replaceFile(compacted, database, error))
        return false;
    QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!WriteIni(QStringLiteral("Other"), QStringLiteral("LastCompressDate"),
                  Clock::today().toString(QStringLiteral("yyyy-MM-dd"))))
        return failWith(error, 75, QStringLiteral("路径/文件访问错误"));
    const QString safetyFile = Paths::findCaseInsensitive(safety);
    if (::unlink(QFile::encodeName(safetyFile).constData()) != 0 && errno != ENOENT)
        return failWithCode(error, safetyFile, errno);
    return true;
}

}  // namespace

frmMain::frmMain()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("文件管理"));
    resize(Twips::toPixels(12225), Twips::toPixels(5355));
    setWindowState(Qt::WindowMaximized);

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    setCentralWidget(MdiArea);

    buildMenus();
    reserveMenuBarForChildButtons();
    buildToolbar();
    buildStatusBar();

    lvw1 = new QTreeWidget(Toolbar1);
    lvw1->setObjectName(QStringLiteral("lvw1"));
    lvw1->setColumnCount(2);
    lvw1->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Content")});
    lvw1->hide();

    Timer1 = new Clock::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &Clock::Timer::timeout, this, &frmMain::AlarmWatch);
    Alarms = new TodaysAlarms(this);
    connect(Alarms, &TodaysAlarms::changed, this, &frmMain::showAlarms);
    connect(Alarms, &TodaysAlarms::watchResumed, this, &frmMain::resumeAlarmWatch);

    g_instance = this;
    modGeneral::MainWindow = this;
    modGeneral::MainMdiArea = MdiArea;
}

frmMain::~frmMain()
{
    // The MDI area outlives this destructor's body and announces the last sub-window's
    // deactivation while it is torn down: no handler of this window may run by then.
    disconnect(MdiArea, nullptr, this, nullptr);
    if (modGeneral::MainWindow == this) {
        modGeneral::MainWindow = nullptr;
        modGeneral::MainMdiArea = nullptr;
    }
}

frmMain* frmMain::instance()
{
    return g_instance.data();
}

QAction* frmMain::button(int index) const
{
    return index >= 1 && index < static_cast<int>(m_buttons.size()) ? m_buttons[index] : nullptr;
}

// ---- building the window ----

namespace {

// Stands in for a maximised child window's buttons while the menu bar's height is measured.
class ChildButtonsProbe : public QWidget
{
public:
    explicit ChildButtonsProbe(QSize size) : m_size(size) {}
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override { return m_size; }

private:
    QSize m_size;
};

}  // namespace

void frmMain::reserveMenuBarForChildButtons()
{
    // A maximised child window puts its buttons into the menu bar. Where the menu texts are
    // lower than those buttons (it depends on the fonts), the bar would grow while the child is
    // being maximised, the MDI area would shrink under it, and the area's plain resize would
    // take the child out of its maximised state. The bar is given that height from the start,
    // so a child's buttons never move the area.
    QStyleOptionComplex buttons;
    buttons.initFrom(MdiArea);
    buttons.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    const QSize size = MdiArea->style()->sizeFromContents(QStyle::CT_MdiControls, &buttons, QSize(48, 16), MdiArea);
    QMenuBar* bar = menuBar();
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    ChildButtonsProbe probe(size);
    bar->setCornerWidget(&probe, Qt::TopRightCorner);
    const int height = bar->sizeHint().height();
    bar->setCornerWidget(corner, Qt::TopRightCorner);
    probe.setParent(nullptr);
    bar->setMinimumHeight(std::max(bar->minimumHeight(), height));
}

void frmMain::buildMenus()
{
    auto menu = [this](QMenu*& member, const char* name, const QString& caption, bool inMenuBar = true) {
        member = inMenuBar ? menuBar()->addMenu(caption) : new QMenu(caption, this);
        member->setObjectName(QLatin1String(name));
        return member;
    };
    auto item = [this](QMenu* m, QAction*& member, const char* name, const QString& caption,
                       const QKeySequence& shortcut, void (frmMain::*handler)()) {
        member = m->addAction(caption);
        member->setObjectName(QLatin1String(name));
        member->setShortcut(shortcut);
        if (handler)
            connect(member, &QAction::triggered, this, handler);
        return member;
    };
    auto hiddenSeparator = [](QMenu* m) { m->addSeparator()->setVisible(false); };
    const QKeySequence none;

    menu(m_sys, "m_sys", QStringLiteral("系统(&S)"));
    item(m_sys, M_Sys_UserSet, "M_Sys_UserSet", QStringLiteral("帐户设置向导"), QKeySequence(Qt::CTRL | Qt::Key_U),
         &frmMain::M_Sys_UserSet_Click);
    m_sys->addSeparator();
    item(m_sys, M_Sys_Options, "M_Sys_Options", QStringLiteral("系统设置"), QKeySequence(Qt::CTRL | Qt::Key_S),
         &frmMain::M_Sys_Options_Click);
    m_sys->addSeparator();
    item(m_sys, m_sys_UpdateDBStructure, "m_sys_UpdateDBStructure", QStringLiteral("更新数据库结构"), none,
         &frmMain::m_sys_UpdateDBStructure_Click);
    m_sys->addSeparator();
    item(m_sys, M_Sys_Exit, "M_Sys_Exit", QStringLiteral("退出"), none, &frmMain::M_Sys_Exit_Click);

    menu(M_Rec, "M_Rec", QStringLiteral("登记(&R)"));
    item(M_Rec, M_Rec_Incept, "M_Rec_Incept", QStringLiteral("文件接收"), QKeySequence(Qt::CTRL | Qt::Key_I),
         &frmMain::M_Rec_Incept_Click);
    item(M_Rec, M_Rec_Issue, "M_Rec_Issue", QStringLiteral("文件发放"), QKeySequence(Qt::CTRL | Qt::Key_O),
         &frmMain::M_Rec_Issue_Click);
    item(M_Rec, M_Rec_Drawing, "M_Rec_Drawing", QStringLiteral("图纸收发"), QKeySequence(Qt::CTRL | Qt::Key_D),
         &frmMain::M_Rec_Drawing_Click);

    menu(M_Query, "M_Query", QStringLiteral("查询(&Q)"));
    item(M_Query, M_Query_Query, "M_Query_Query", QStringLiteral("综合查询"), QKeySequence(Qt::CTRL | Qt::Key_Q),
         &frmMain::M_Query_Query_Click);

    menu(M_Data, "M_Data", QStringLiteral("数据库(&D)"));
    item(M_Data, M_Data_Backup, "M_Data_Backup", QStringLiteral("数据库备份"), QKeySequence(Qt::CTRL | Qt::Key_B),
         &frmMain::M_Data_Backup_Click);
    item(M_Data, M_Data_Restore, "M_Data_Restore", QStringLiteral("数据库恢复"), QKeySequence(Qt::CTRL | Qt::Key_R),
         &frmMain::M_Data_Restore_Click);
    item(M_Data, M_Data_Compress, "M_Data_Compress", QStringLiteral("压缩数据库"), none, &frmMain::M_Data_Compress_Click)
        ->setVisible(false);
    M_Data->addSeparator();
    item(M_Data, M_Data_DelRec, "M_Data_DelRec", QStringLiteral("删除记录"), none, &frmMain::M_Data_DelRec_Click);
    item(M_Data, M_Data_DelAll, "M_Data_DelAll", QStringLiteral("清空数据库"), none, nullptr)->setVisible(false);
    hiddenSeparator(M_Data);
    item(M_Data, M_Data_MultiPrint, "M_Data_MultiPrint", QStringLiteral("批量打印"), none,
         &frmMain::M_Data_MultiPrint_Click)
        ->setVisible(false);
    item(M_Data, M_Data_Dump, "M_Data_Dump", QStringLiteral("导入数据"), none, &frmMain::M_Data_Dump_Click)
        ->setVisible(false);

    menu(M_Tool, "M_Tool", QStringLiteral("工具(&T)"));
    item(M_Tool, M_Tool_RepairIni, "M_Tool_RepairIni", QStringLiteral("配置文件修复"), none,
         &frmMain::M_Tool_RepairIni_Click);
    M_Tool->addSeparator();
    item(M_Tool, M_Tool_Notice, "M_Tool_Notice", QStringLiteral("记事提醒"), none, &frmMain::M_Tool_Notice_Click);
    M_Tool->addSeparator();
    item(M_Tool, M_Tool_ModifyPass, "M_Tool_ModifyPass", QStringLiteral("修改密码"), none,
         &frmMain::M_Tool_ModifyPass_Click);
    M_Tool->addSeparator();
    item(M_Tool, M_Tool_Clip, "M_Tool_Clip", QStringLiteral("剪贴板"), QKeySequence(Qt::SHIFT | Qt::Key_F1),
         &frmMain::M_Tool_Clip_Click);
    item(M_Tool, M_Tool_FastFill, "M_Tool_FastFill", QStringLiteral("快速填充   "), QKeySequence(Qt::SHIFT | Qt::Key_F12),
         &frmMain::M_Tool_FastFill_Click);
    M_Tool->addSeparator();
    item(M_Tool, M_Tool_ReplaceString, "M_Tool_ReplaceString", QStringLiteral("替换字符串"), none,
         &frmMain::M_Tool_ReplaceString_Click);
    item(M_Tool, M_Tool_CopyTo, "M_Tool_CopyTo", QStringLiteral("复制记录到"), none, nullptr);
    M_Tool_CopyTo->setEnabled(false);
    M_Tool_CopyTo->setVisible(false);
    item(M_Tool, M_Tool_MoveTo, "M_Tool_MoveTo", QStringLiteral("移动记录到"), QKeySequence(Qt::Key_F11),
         &frmMain::M_Tool_MoveTo_Click);

    menu(M_PrintTemplate, "M_PrintTemplate", QStringLiteral("打印模板(&P)"));
    const QString designCaptions[] = {QStringLiteral("自绘式模板"), QStringLiteral("文档模板")};
    for (int i = 0; i < 2; ++i) {
        M_PrintTemplate_Design[i] = M_PrintTemplate->addAction(designCaptions[i]);
        M_PrintTemplate_Design[i]->setObjectName(QStringLiteral("M_PrintTemplate_Design_") + QString::number(i));
        connect(M_PrintTemplate_Design[i], &QAction::triggered, this, [this, i] { M_PrintTemplate_Design_Click(i); });
    }

    menu(M_Windows, "M_Windows", QStringLiteral("窗口(&W)"));
    m_windowList = new QActionGroup(this);
    // The list is kept current whenever the child windows change, so the menu holds its items
    // before it is opened: a menu bar that is shown by the desktop opens no empty menu, and
    // announces the opening only after it. It is refreshed once more when it opens.
    connect(M_Windows, &QMenu::aboutToShow, this, &frmMain::fillWindowList);
    connect(MdiArea, &QMdiArea::subWindowActivated, this, &frmMain::fillWindowList);
    fillWindowList();

    menu(M_Help, "M_Help", QStringLiteral("帮助(&H)"));
    item(M_Help, M_Help_Topic, "M_Help_Topic", QStringLiteral("帮助主题"), QKeySequence(Qt::Key_F1),
         &frmMain::M_Help_Topic_Click);
    item(M_Help, M_Help_Tips, "M_Help_Tips", QStringLiteral("日积月累"), none, &frmMain::M_Help_Tips_Click);
    M_Help->addSeparator();
    item(M_Help, M_Help_About, "M_Help_About", QStringLiteral("关于"), QKeySequence(Qt::CTRL | Qt::Key_A),
         &frmMain::M_Help_About_Click);

    // Popup menus, not in the menu bar.
    menu(M_Tree, "M_Tree", QStringLiteral("树视图(&N)"), false);
    item(M_Tree, M_Tree_CloseAllNodes, "M_Tree_CloseAllNodes", QStringLiteral("折叠所有节点(&A)"), none,
         &frmMain::M_Tree_CloseAllNodes_Click);
    item(M_Tree, M_Tree_CloseCurrentNodes, "M_Tree_CloseCurrentNodes", QStringLiteral("折叠当前节点(&C)"), none,
         &frmMain::M_Tree_CloseCurrentNodes_Click);
    M_Tree->addSeparator();
    item(M_Tree, M_Tree_ExpandCurrentNodes, "M_Tree_ExpandCurrentNodes", QStringLiteral("展开当前节点(&E)"), none,
         &frmMain::M_Tree_ExpandCurrentNodes_Click);
    item(M_Tree, M_Tree_ExpandAllNodes, "M_Tree_ExpandAllNodes", QStringLiteral("展开所有节点(&L)"), none,
         &frmMain::M_Tree_ExpandAllNodes_Click)
        ->setEnabled(false);

    menu(M_Option, "M_Option", QStringLiteral("配置"), false);
    auto option = [&](QAction*& member, const char* name, const QString& caption, const char* hiddenButton) {
        item(M_Option, member, name, caption, none, nullptr);
        const QString buttonName = QLatin1String(hiddenButton);
        connect(member, &QAction::triggered, this, [this, buttonName] { M_Option_Click(buttonName); });
    };
    option(M_Option_AddNode, "M_Option_AddNode", QStringLiteral("新建一个当前节点的同级节点"), "cmdAddCurrGradeNode");
    option(M_Option_AddChildNode, "M_Option_AddChildNode", QStringLiteral("新建一个当前节点的子节点"),
           "cmdAddNextGradeNode");
    M_Option->addSeparator();
    option(M_Option_DelNode, "M_Option_DelNode", QStringLiteral("删除当前节点"), "cmdDelNode");
    M_Option->addSeparator();
    option(M_Option_Rename, "M_Option_Rename", QStringLiteral("重命名"), "cmdRenameNode");
    hiddenSeparator(M_Option);
    option(M_Option_SaveAllSorts, "M_Option_SaveAllSorts", QStringLiteral("保存所有分类名"), "cmdSaveSorts");
    M_Option_SaveAllSorts->setVisible(false);
}

void frmMain::buildToolbar()
{
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setFixedHeight(Twips::toPixels(810));
    addToolBar(Qt::TopToolBarArea, Toolbar1);

    struct Button {
        const char* caption;  // nullptr: separator
        QStyle::StandardPixmap picture;
    };
    const QStyle::StandardPixmap noPicture = QStyle::SP_CustomBase;
    const Button buttons[] = {
        {nullptr, noPicture},                           // 1
        {"收件登记", QStyle::SP_FileDialogNewFolder},    // 2
        {"发件登记", QStyle::SP_DialogSaveButton},       // 3
        {"图纸登记", QStyle::SP_FileDialogDetailedView}, // 4
        {nullptr, noPicture},                           // 5
        {"查  询", QStyle::SP_FileDialogContentsView},   // 6
        {nullptr, noPicture},                           // 7
        {"数据备份", QStyle::SP_DriveHDIcon},            // 8
        {"删除记录", QStyle::SP_TrashIcon},              // 9
        {nullptr, noPicture},                           // 10
        {"系统设置", QStyle::SP_ComputerIcon},           // 11
        {nullptr, noPicture},                           // 12
        {"密码修改", QStyle::SP_DialogResetButton},      // 13
        {nullptr, noPicture},                           // 14
        {"帮  助", QStyle::SP_DialogHelpButton},         // 15
        {nullptr, noPicture},                           // 16
        {"特殊符号", QStyle::SP_FileDialogListView},     // 17
        {nullptr, noPicture},                           // 18
        {"关闭窗口", noPicture},                         // 19
    };
    for (int index = 1; index <= 19; ++index) {
        const Button& b = buttons[index - 1];
        QAction* a = nullptr;
        if (!b.caption) {
            a = Toolbar1->addSeparator();
        } else {
            const QString caption = QString::fromUtf8(b.caption);
            a = b.picture == noPicture ? Toolbar1->addAction(caption)
                                       : Toolbar1->addAction(style()->standardIcon(b.picture), caption);
            a->setToolTip(caption);
            connect(a, &QAction::triggered, this, [this, index] { Toolbar1_ButtonClick(index); });
        }
        a->setObjectName(QStringLiteral("Toolbar1Button") + QString::number(index));
        m_buttons[index] = a;
    }
    m_buttons[12]->setVisible(false);
    m_buttons[19]->setToolTip(QString());
    m_buttons[19]->setVisible(false);

    // The drop-down buttons: the face shows a hint, the arrow the items.
    auto dropDown = [this](int index, const QList<QPair<QString, QString>>& items) {
        auto* m = new QMenu(this);
        m->setObjectName(QStringLiteral("Toolbar1Menu") + QString::number(index));
        for (int i = 0; i < items.size(); ++i) {
            QAction* a = m->addAction(items[i].second);
            a->setObjectName(items[i].first);
            const QString key = items[i].first;
            const QString text = items[i].second;
            connect(a, &QAction::triggered, this, [this, key, i, text] { Toolbar1_ButtonMenuClick(key, i + 1, text); });
        }
        m_buttons[index]->setMenu(m);
        if (auto* tb = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(m_buttons[index])))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
    };
    dropDown(8, {{QStringLiteral("B0"), QStringLiteral("数据库备份")}, {QStringLiteral("B1"), QStringLiteral("数据库恢复")}});
    dropDown(15, {{QStringLiteral("H0"), QStringLiteral("帮助主题   F1")},
                  {QStringLiteral("H1"), QStringLiteral("关于   Ctrl + A")}});
    QList<QPair<QString, QString>> symbols;
    for (const char16_t symbol : {u'θ', u'δ', u'μ', u'φ', u'±', u'×', u'‰', u'≈', u'≤', u'≥', u'℃', u'°', u'π', u'㎡',
                                  u'～', u'、'})
        symbols.append({QString(), QString(QChar(symbol))});
    dropDown(17, symbols);
    // The bar keeps its designed height unless the buttons' icon and caption need more.
    Toolbar1->setFixedHeight(std::max(Twips::toPixels(810), Toolbar1->sizeHint().height()));
}

void frmMain::buildStatusBar()
{
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(Twips::toPixels(300));
    StatusBar1->setSizeGripEnabled(false);
    setStatusBar(StatusBar1);
    // Panel widths in twips; panels 4 to 7 centred.
    const int widths[] = {80, 5000, 3400, 800, 800, 1000, 800, 5};
    for (int panel = 1; panel <= 8; ++panel) {
        auto* l = new QLabel(StatusBar1);
        l->setObjectName(QStringLiteral("StatusBar1Panel") + QString::number(panel));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(std::max(5, Twips::toPixels(widths[panel - 1])));
        if (panel >= 4 && panel <= 7)
            l->setAlignment(Qt::AlignCenter);
        StatusBar1->addPermanentWidget(l, panel == 2 ? 1 : 0);
    }
    m_statusClock = new Clock::Timer(this);
    m_statusClock->setObjectName(QStringLiteral("StatusClock"));
    connect(m_statusClock, &Clock::Timer::timeout, this, &frmMain::updateStatusPanels);
    m_statusClock->setInterval(1000);
    m_statusClock->setEnabled(true);
    updateStatusPanels();
}

void frmMain::updateStatusPanels()
{
    auto panel = [this](int index) {
        return StatusBar1->findChild<QLabel*>(QStringLiteral("StatusBar1Panel") + QString::number(index));
    };
    const QDateTime now = Clock::now();
    panel(6)->setText(now.date().toString(QStringLiteral("yyyy-MM-dd")));
    panel(7)->setText(now.time().toString(QStringLiteral("HH:mm")));
    const auto keys = frmMainKeyState::lockKeys();
    QLabel* caps = panel(4);
    QLabel* num = panel(5);
    caps->setText(keys ? QStringLiteral("CAPS") : QString());
    num->setText(keys ? QStringLiteral("NUM") : QString());
    caps->setEnabled(keys && keys->caps);
    num->setEnabled(keys && keys->num);
}

void frmMain::fillWindowList()
{
    for (QAction* a : m_windowList->actions()) {
        M_Windows->removeAction(a);
        delete a;
    }
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
    for (QMdiSubWindow* sub : windows) {
        if (!sub->isVisible())
            continue;
        QAction* a = M_Windows->addAction(sub->windowTitle());
        a->setCheckable(true);
        a->setChecked(sub == MdiArea->currentSubWindow());
        m_windowList->addAction(a);
        QPointer<QMdiSubWindow> target(sub);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                MdiArea->setActiveSubWindow(target);
        });
    }
    // With no window to list the title does not open: a menu without items would open as a
    // window of no size, which the toolkit then never shows again, not even once it has items.
    M_Windows->menuAction()->setEnabled(!m_windowList->actions().isEmpty());
}

// ---- load ----

void frmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_loaded) {
        m_loaded = true;
        Form_Load();
    }
}

void frmMain::Form_Load()
{
    using namespace modGeneral;
    ModifyMode = false;
    RestoreAfterExit = false;
    ClipWindowShown = false;
    CurrentYear = Clock::today().toString(QStringLiteral("yyyy"));
    if (ReadIni(QStringLiteral("Login"), QStringLiteral("DumpData")) == QLatin1String("TRUE"))
        M_Data_Dump->setVisible(true);

    if (!OpenDatabase())
        return;  // it has reported and ended the program

    const QString aboutPage =
        Paths::findCaseInsensitive(Paths::join(Paths::programFolder(), QStringLiteral("media/about.htm")));
    AboutPageUrl = QFileInfo(aboutPage).isFile() ? QUrl::fromLocalFile(aboutPage).toString() : QString();

    M_Rec_Drawing->setVisible(DrawingEnabled);
    button(4)->setVisible(DrawingEnabled);
    setWindowTitle(QStringLiteral("Ledgerkeeper"));

    if (ReadIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate")) != StructureMarker)
        if (QWidget* w = Windows::show(QStringLiteral("frmUpdateDBStructure")))
            CenterChildForm(this, w);

    modResizeForm::FitFormToScreen(this);

    // A default settings file was written at this start: the settings window opens at once,
    // without the special-operation password and without locking its commands.
    if (FirstRunOptions)
        Windows::show(QStringLiteral("frmOptions"));

    modNoticeRing::EnsureNoticeFile(modNoticeRing::DefaultTunePath());
    Alarms->fill(modNoticeRing::PurgePastEvents(Clock::now()));
}

// ---- exit ----

void frmMain::closeEvent(QCloseEvent* event)
{
    bool cancel = false;
    Form_QueryUnload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void frmMain::Form_QueryUnload(bool& cancel)
{
    using namespace modGeneral;
    const QString message = RestoreAfterExit ? QStringLiteral("\r从备份恢复数据库前必须退出Ledgerkeeper，") +
                                                   modGeneral::Blanks(5) + QStringLiteral("\r确定退出？")
                                             : QStringLiteral("\r确定退出Ledgerkeeper？") + modGeneral::Blanks(15);
    if (ExitChecked) {
        // The exit is confirmed: the register windows, the designer and the settings window close
        // now. One whose changes the clerk has not agreed to drop yet is asked, and keeping them
        // keeps the program running; an end asked for by a signal asks nothing and drops them.
        if (!UnloadFormsForExit() && !Termination::requested()) {
            cancel = true;
            RestoreAfterExit = false;
            return;
        }
        if (isMinimized())
            setWindowState(Qt::WindowMaximized);
        ExitSteps();
        return;
    }

    // Unsaved changes are asked about first; the windows holding those the clerk drops stay open
    // until the password confirms the exit, so an exit declined at any later step (the question,
    // the password) leaves the clerk's typing where it was.
    cancel = true;
    if (!AgreeToDropFormsForExit()) {
        RestoreAfterExit = false;
        return;
    }
    if (isMinimized())
        setWindowState(Qt::WindowMaximized);
    if (!Dialogs::askYes(message + QStringLiteral("\r\n\r\n"), Dialogs::Style::QuestionYesNo, QStringLiteral("退出"),
                         this)) {
        GiveUpExit();
        return;
    }
    // Whether the clerk has a login password decides which window confirms the exit: a store that
    // cannot be read says nothing of it, and is never taken for one without a password.
    IniDocument store;
    QString unread;
    if (!ReadUserStore(&store, &unread, QStringLiteral("程序未退出"))) {
        Dialogs::msgBox(unread, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        GiveUpExit();
        return;
    }
    if (store.value(CurrentUser, kUserStoreLoginKey).value_or(QString()).trimmed().isEmpty()) {
        // No login password yet: once one is saved, the password change window goes on with the exit.
        Dialogs::msgBox(QStringLiteral("为了您的数据安全，请设置登录密码！") + modGeneral::Blanks(4),
                        Dialogs::Style::Information, QStringLiteral("提示"), this);
        if (auto* w = qobject_cast<frmModifyPass*>(Windows::load(QStringLiteral("frmModifyPass")))) {
            w->Text1->setText(QStringLiteral("直接退出"));
            Windows::show(QStringLiteral("frmModifyPass"));
        }
    } else {
        PendingOperation = QStringLiteral("Exit");
        if (auto* w = qobject_cast<frmCheckPass*>(Windows::load(QStringLiteral("frmCheckPass")))) {
            w->lblCaption->setText(QStringLiteral("退出程序前请输入校验密码！"));
            Windows::show(QStringLiteral("frmCheckPass"));
        }
    }
    // The exit's one look at file.dat, whichever window takes the password: the first copy, and
    // whether another program holds the file. The exit steps then neither wait for it again nor
    // compact it (ExitSteps).
    PendingExitLook = {};
    PendingExitLook.taken = true;
    SaveAutoBackup(&PendingExitLook.notMade, &PendingExitLook.held);
}

void frmMain::ExitSteps()
{
    using namespace modGeneral;
    Timer1->setEnabled(false);
    CloseDbConnection();
    for (const char* name : {"frmFastFill", "frmClip", "frmCheckPass"})
        Windows::unload(QLatin1String(name));
    // An exit that skipped the step that asks for it (the settings' restart, a signal) takes the
    // exit's one look at file.dat here, without a copy: the copy is the exit's last step.
    ExitLook look = std::exchange(PendingExitLook, {});
    if (!look.taken)
        look.held = AutoBackupHeld(&look.notMade);

    Db::Error error;
    bool ok = true;
    // A set of files left half replaced waits for the next start, and so does the compaction:
    // its date could not be noted in a kd.ini of that set.
    // Another program that held file.dat at the exit's look was waited for then, once: the
    // compaction would only wait for it again and is left to a later exit.
    if (IniIsTrue(ReadIni(QStringLiteral("Other"), QStringLiteral("AutoCompressDB"))) && compactionDue() &&
        UserPendingSets().isEmpty() && !look.held)
        ok = compactAtExit(&error);
    if (!ok) {
        // A file step of the compaction failed: no restore, no masking, no second copy.
        qCWarning(lkApp) << "exit steps stopped: the compaction failed, file.dat is left as it was";
        const QString told = error.description.endsWith(u'。') ? error.description : error.description + u'。';
        Dialogs::msgBox(QStringLiteral("错误：") + QString::number(error.number) + QStringLiteral("。\r") + told + u' ',
                        Dialogs::Style::Information, QStringLiteral("错误"), this);
        return;
    }
    if (RestoreAfterExit)
        Windows::show(QStringLiteral("frmRestore"));
    MaskDatabaseHeader(DatabasePath());
    // One copy per exit that meets another program's lock: a copy not made when the exit was
    // asked for is told, not waited for a second time.
    QString notMade = look.notMade;
    if (notMade.isEmpty())
        SaveAutoBackup(&notMade);
    if (!notMade.isEmpty())
        Dialogs::msgBox(notMade, Dialogs::Style::Exclamation, QStringLiteral("退出"), this);
    // The last step: the next start trusts the file as it is now, without reading every page.
    const bool noted = MarkCleanExit();
    qCInfo(lkApp).noquote() << "exit steps done: database closed;"
                            << (noted ? "clean exit noted" : "the clean-exit note could not be written");
}

// ---- window state ----

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        MDIForm_Resize();
}

void frmMain::MDIForm_Resize()
{
    if (!modGeneral::ClipWindowShown)
        return;
    if (QWidget* clip = Windows::find(QStringLiteral("frmClip")))
        clip->setVisible(!isMinimized());
}

// ---- commands ----

void frmMain::RequestOptions()
{
    RequestOptions(QStringLiteral(" 修改系统配置首先必须通过权限检查 "));
}

void frmMain::RequestOptions(const QString& caption)
{
    if (!Windows::isRegistered(QStringLiteral("frmOptions")))
        return;
    const frmMain* main = instance();
    frmCheckPass::Request({QStringLiteral("options"), caption, QStringLiteral("frmOptions"),
                           main ? QList<QAction*>{main->M_Sys_Options, main->button(11)} : QList<QAction*>{}});
}

void frmMain::M_Sys_UserSet_Click()
{
    const QString program = Paths::findCaseInsensitive(Paths::join(Paths::programFolder(), QStringLiteral("kduserset")));
    if (!QFileInfo(program).isFile()) {
        // Every installation lays the set-up program beside the program: one without it is incomplete.
        Dialogs::msgBox(QStringLiteral("程序文件夹中没有帐户设置程序 kduserset，本安装不完整，"
                                       "请重新安装本程序后再使用帐户设置向导。"),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    // It opens over this window, wherever the clerk has put it.
    if (!Shell::startProgram(program, {WindowPlace::argumentOf(frameGeometry())}))
        Dialogs::msgBox(QStringLiteral("打开文件失败！"), Dialogs::Style::Information, QStringLiteral("错误"), this);
}

void frmMain::M_Sys_Options_Click()
{
    RequestOptions();
}

void frmMain::m_sys_UpdateDBStructure_Click()
{
    Windows::show(QStringLiteral("frmUpdateDBStructure"));
}

void frmMain::M_Sys_Exit_Click()
{
    close();
}

void frmMain::M_Rec_Incept_Click()
{
    Windows::showLocked(QStringLiteral("frmInfile"), {M_Rec_Incept, button(2)});
}

void frmMain::M_Rec_Issue_Click()
{
    Windows::showLocked(QStringLiteral("frmOutfile"), {M_Rec_Issue, button(3)});
}

void frmMain::M_Rec_Drawing_Click()
{
    if (modGeneral::DrawingEnabled)
        Windows::showLocked(QStringLiteral("frmDrawing"), {M_Rec_Drawing, button(4)});
}

void frmMain::M_Query_Query_Click()
{
    using namespace modGeneral;
    if (!Windows::isRegistered(QStringLiteral("frmQuery")))
        return;
    QueryWindowOpen = true;
    if (QMdiSubWindow* active = MdiArea->currentSubWindow()) {
        for (const char* name : {"frmInfile", "frmOutfile", "frmDrawing"})
            if (active->widget() && active->widget() == Windows::find(QLatin1String(name)))
                active->showMinimized();
    }
    Windows::unload(QStringLiteral("frmOptions"));
    Windows::showLocked(QStringLiteral("frmQuery"), {M_Query_Query, button(6)});
}

void frmMain::M_Data_Backup_Click()
{
    Windows::showLocked(QStringLiteral("frmBackup"), {M_Data_Backup, button(8)});
}

void frmMain::M_Data_Restore_Click()
{
    if (!Windows::isRegistered(QStringLiteral("frmRestore")))
        return;
    modGeneral::RestoreAfterExit = true;
    close();
}

void frmMain::M_Data_Compress_Click()
{
    using namespace modGeneral;
    const QString backup = Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("Backup")));
    CompactDatabase(Paths::join(backup, QStringLiteral("file.dat")));
}

void frmMain::M_Data_DelRec_Click()
{
    if (Windows::isRegistered(QStringLiteral("frmDelRecord")))
        frmCheckPass::Request({QStringLiteral("delrec"),
                               QStringLiteral(" 删除记录首先必须通过权限检查 "),
                               QStringLiteral("frmDelRecord"),
                               {M_Data_DelRec, button(9)}});
}

void frmMain::M_Data_MultiPrint_Click()
{
    Windows::show(QStringLiteral("frmMultiPrint"));
}

void frmMain::M_Data_Dump_Click()
{
    Windows::show(QStringLiteral("frmUpdateTable"));
}

void frmMain::M_Tool_RepairIni_Click()
{
    // The repair window rewrites the class lists: it opens only after the special-operation password.
    if (Windows::isRegistered(QStringLiteral("frmRepair")))
        frmCheckPass::Request({QStringLiteral("repairini"),
                               QStringLiteral(" 修复配置文件首先必须通过权限检查 "),
                               QStringLiteral("frmRepair"),
                               {}});
}

void frmMain::M_Tool_Notice_Click()
{
    Windows::show(QStringLiteral("frmSetEvent"));
}

void frmMain::M_Tool_ModifyPass_Click()
{
    frmCheckPass::Request({QStringLiteral("modifypass"),
                           QStringLiteral(" 修改密码首先必须通过权限检查 "),
                           QStringLiteral("frmModifyPass"),
                           {M_Tool_ModifyPass, button(13)}});
}

void frmMain::M_Tool_Clip_Click()
{
    Windows::show(QStringLiteral("frmClip"));
}

void frmMain::M_Tool_FastFill_Click()
{
    Windows::show(QStringLiteral("frmFastFill"));
}

void frmMain::M_Tool_ReplaceString_Click()
{
    Windows::show(QStringLiteral("frmReplace"));
}

void frmMain::M_Tool_MoveTo_Click()
{
    Windows::show(QStringLiteral("frmMoveTo"));
}

void frmMain::M_PrintTemplate_Design_Click(int index)
{
    if (index == 0) {
        // The field chooser and the designer show the toolbar again when they close.
        if (!Windows::isRegistered(QStringLiteral("frmSelectObject")))
            return;
        Toolbar1->hide();
        Windows::show(QStringLiteral("frmSelectObject"));
    } else {
        Windows::show(QStringLiteral("frmSelectObject_word"));
    }
}

void frmMain::M_Help_Topic_Click()
{
    const QString path = Paths::findCaseInsensitive(Paths::join(Paths::programFolder(), QStringLiteral("help/help.pdf")));
    if (!QFileInfo(path).isFile()) {
        Dialogs::msgBox(QStringLiteral("帮助主题不存在，请确定已正确安装！") + modGeneral::Blanks(6),
                        Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    if (!Shell::openWithDefault(path))
        Dialogs::msgBox(QStringLiteral("无法打开帮助文件，请确认已安装 PDF 阅读器！") + modGeneral::Blanks(3),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
}

void frmMain::M_Help_Tips_Click()
{
    Windows::show(QStringLiteral("frmTip"));
}

void frmMain::M_Help_About_Click()
{
    Windows::show(QStringLiteral("frmAbout"));
}

// ---- popup menus ----

namespace {

QTreeWidget* activeTree(QMdiArea* area)
{
    QMdiSubWindow* sub = area->currentSubWindow();
    QWidget* w = sub ? sub->widget() : nullptr;
    QTreeWidget* tree = w ? w->findChild<QTreeWidget*>(QStringLiteral("TreeView1")) : nullptr;
    return tree && tree->topLevelItemCount() > 0 ? tree : nullptr;
}

void expandFirstSelected(QTreeWidget* tree, bool expanded)
{
    if (!tree)
        return;
    QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Selected);
    if (*it)
        (*it)->setExpanded(expanded);
}

}  // namespace

void frmMain::M_Tree_CloseAllNodes_Click()
{
    modGeneral::CollapseAllNodes(activeTree(MdiArea));
}

void frmMain::M_Tree_CloseCurrentNodes_Click()
{
    expandFirstSelected(activeTree(MdiArea), false);
}

void frmMain::M_Tree_ExpandCurrentNodes_Click()
{
    expandFirstSelected(activeTree(MdiArea), true);
}

void frmMain::M_Tree_ExpandAllNodes_Click()
{
    modGeneral::ExpandAllNodes(activeTree(MdiArea));
}

void frmMain::M_Option_Click(const QString& hiddenButton)
{
    QWidget* options = Windows::find(QStringLiteral("frmOptions"));
    if (auto* b = options ? options->findChild<QAbstractButton*>(hiddenButton) : nullptr)
        Q_EMIT b->clicked();
}

// ---- toolbar ----

void frmMain::Toolbar1_ButtonClick(int index)
{
    switch (index) {
    case 2:
        M_Rec_Incept_Click();
        break;
    case 3:
        M_Rec_Issue_Click();
        break;
    case 4:
        M_Rec_Drawing_Click();
        break;
    case 6:
        M_Query_Query_Click();
        break;
    case 9:
        M_Data_DelRec_Click();
        break;
    case 11:
        M_Sys_Options_Click();
        break;
    case 13:
        M_Tool_ModifyPass_Click();
        break;
    case 8:
    case 15:
    case 17:
        Dialogs::msgBox(QStringLiteral("请单击下向箭头选择相应菜单项！") + modGeneral::Blanks(6),
                        Dialogs::Style::Information, QStringLiteral("提示"), this);
        break;
    default:
        break;
    }
}

void frmMain::Toolbar1_ButtonMenuClick(const QString& key, int index, const QString& text)
{
    if (key.startsWith(u'B')) {
        if (index == 1)
            M_Data_Backup_Click();
        else if (index == 2)
            M_Data_Restore_Click();
    } else if (key.startsWith(u'H')) {
        if (index == 1)
            M_Help_Topic_Click();
        else if (index == 2)
            M_Help_About_Click();
    } else {
        ActiveFieldInsert(text);
    }
}

void frmMain::ActiveFieldInsert(const QString& text)
{
    if (modGeneral::FocusedFieldIndex == 0)
        return;
    QWidget* target = ActiveField::target();
    if (!target)
        return;
    if (ActiveField::isLocked(target)) {
        ActiveField::showLockedMessage(10, this);
        return;
    }
    ActiveField::put(target, text, ActiveField::Mode::AfterSelection);
    ActiveField::focusAndEnd(target);
}

// ---- alarms ----

// Every change of the list shows it again and sets the watch by it.
void frmMain::showAlarms()
{
    lvw1->clear();
    for (const modNoticeRing::NoticeEvent& e : Alarms->events())
        new QTreeWidgetItem(lvw1, {e.Clock, e.Content});
    ArmAlarmWatch();
}

void frmMain::RebuildAlarmList()
{
    Alarms->rebuild(Clock::now());
}

void frmMain::ArmAlarmWatch()
{
    const bool pending = !Alarms->isEmpty();
    Timer1->setEnabled(pending);
    Timer1->setInterval(pending ? kAlarmInterval : 0);
}

// The alarm pop-up has closed: an alarm that came due while it was open rings now.
void frmMain::resumeAlarmWatch()
{
    ArmAlarmWatch();
    if (!Alarms->isEmpty())
        QMetaObject::invokeMethod(this, &frmMain::AlarmWatch, Qt::QueuedConnection);
}

void frmMain::AlarmWatch()
{
    if (Alarms->isEmpty())
        return;
    const QDateTime due = modNoticeRing::NoticeDateTime(Alarms->firstTime());
    // Rings once the alarm's minute has come, also when a tick inside it was missed.
    if (!due.isValid() || Clock::now() < due)
        return;
    Timer1->setInterval(0);
    Timer1->setEnabled(false);
    Windows::show(QStringLiteral("frmNotice"));
}
