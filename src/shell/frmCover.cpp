#include "shell/frmCover.h"

#include "core/LaterIndexes.h"
#include "core/SettingsFile.h"
#include "core/StaleTemporaries.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "core/modResizeForm.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "shell/Application.h"
#include "shell/RestoringSave.h"
#include "shell/StatusStrip.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>

#include <cmath>

using namespace modGeneral;

namespace {

const Windows::Registrar coverRegistrar(QStringLiteral("frmCover"), Windows::Kind::TopLevel,
                                        [] { return new frmCover; });

constexpr int kSteps = 9;
constexpr int kShape1Width = 2760;

QFrame* outline(QWidget* parent, const QString& name, const QRect& rect, const QColor& colour, int width)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setGeometry(rect);
    f->setStyleSheet(QStringLiteral("QFrame { border: %1px solid %2; background: transparent; }")
                         .arg(width)
                         .arg(colour.name()));
    f->setAttribute(Qt::WA_TransparentForMouseEvents);
    return f;
}

// The emblem beside the title: a ledger with its lines.
QPixmap emblemPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(QColor(0, 0, 128));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF book(size.width() * 0.18, size.height() * 0.12, size.width() * 0.64, size.height() * 0.76);
    p.setBrush(QColor(245, 240, 220));
    p.setPen(QPen(QColor(200, 170, 80), 2));
    p.drawRoundedRect(book, 3, 3);
    p.setPen(QPen(QColor(90, 110, 170), 1));
    for (int i = 1; i < 6; ++i) {
        const qreal y = book.top() + book.height() * i / 6.0;
        p.drawLine(QPointF(book.left() + 6, y), QPointF(book.right() - 6, y));
    }
    p.fillRect(QRectF(book.left(), book.top(), 5, book.height()), QColor(170, 40, 40));
    return pm;
}

// The title picture: the program's name over a soft band.
QPixmap titlePicture(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(230, 236, 250));
    g.setColorAt(1, QColor(255, 255, 255));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont big(QStringLiteral("Arial"), 20, QFont::Bold);
    p.setFont(big);
    p.setPen(QColor(0, 0, 128));
    p.drawText(QRect(8, 4, size.width() - 8, size.height() / 2 + 6), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Ledgerkeeper"));
    QFont small = p.font();
    small.setPointSize(11);
    small.setBold(false);
    p.setFont(small);
    p.setPen(QColor(64, 64, 64));
    p.drawText(QRect(10, size.height() / 2 + 4, size.width() - 10, size.height() / 2 - 6),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("收文 · 发文 · 图纸收发登记"));
    return pm;
}

}  // namespace

frmCover::frmCover()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmCover"));
    setWindowTitle(QStringLiteral("Ledgerkeeper"));
    // Counts as an open window of the program: closing the login window leaves it running.
    setAttribute(Qt::WA_QuitOnClose, true);
    setFixedSize(Twips::toPixels(5775), Twips::toPixels(3570));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    setPalette(pal);
    setAutoFillBackground(true);

    Label2 = NamedLabel(this, QStringLiteral("Label2"), QString(), Twips::rect(15, 0, 1125, 3585));
    Label2->setStyleSheet(QStringLiteral("background: rgb(0,0,128);"));
    Label3 = NamedLabel(this, QStringLiteral("Label3"), QString(), Twips::rect(570, 300, 1035, 1065));
    Label3->setStyleSheet(QStringLiteral("background: white;"));
    Image1 = NamedLabel(this, QStringLiteral("Image1"), QString(), Twips::rect(600, 330, 975, 1005));
    Image1->setScaledContents(true);
    Image1->setPixmap(emblemPicture(Image1->size()));
    Image2 = NamedLabel(this, QStringLiteral("Image2"), QString(), Twips::rect(1875, 210, 3735, 1080));
    Image2->setPixmap(titlePicture(Image2->size()));
    lblVersion =
        NamedLabel(this, QStringLiteral("lblVersion"), QStringLiteral("版本"), Twips::rect(1875, 1440, 3735, 270));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setGeometry(Twips::rect(1680, 2085, 3945, 15));
    Line1->setStyleSheet(QStringLiteral("background: rgb(128,128,128);"));
    lblUser =
        NamedLabel(this, QStringLiteral("lblUser"), QStringLiteral("lblUser"), Twips::rect(2070, 2145, 3465, 660));
    lblUser->setWordWrap(true);
    lblUser->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Frame1 = new StatusStrip(this, QStringLiteral("正在检查目标数据库"));
    Frame1->move(Twips::toPixels(1710), Twips::toPixels(2880));
    lblLoading = Frame1->lblLoading;
    lblCount = Frame1->lblCount;
    Timer3 = Frame1->Timer3;
    Shape1 = outline(Frame1, QStringLiteral("Shape1"), Twips::rect(690, 180, kShape1Width, 270), QColor(128, 128, 255), 1);
    lblProgress = NamedLabel(Frame1, QStringLiteral("lblProgress"), QString(), Twips::rect(720, 210, 2700, 210));
    lblProgress->setStyleSheet(QStringLiteral("background: rgb(128,128,255);"));
    lblLoading->raise();
    Shape2 = outline(this, QStringLiteral("Shape2"), Twips::rect(0, 15, 5775, 3570), QColor(128, 128, 128), 3);

    Timer1 = new Clock::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    Timer2 = new Clock::Timer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1500);
    connect(Timer1, &Clock::Timer::timeout, this, &frmCover::Timer1_Timer);
    connect(Timer2, &Clock::Timer::timeout, this, &frmCover::Timer2_Timer);

    // Centred on the screen.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    Form_Load();
}

frmCover::~frmCover()
{
    Form_Unload();
}

void frmCover::setLoading(const QString& text)
{
    lblLoading->setText(text);
}

void frmCover::Form_Load()
{
    // The lock this process took at the login is its own, not another copy's.
    QString whyNoLock;
    if (!Application::claimSingleInstance(&whyNoLock)) {
        Dialogs::msgBox(whyNoLock.isEmpty() ? QStringLiteral("程序的一个实例正在运行！     ") : whyNoLock,
                        Dialogs::Style::Exclamation, QStringLiteral("Ledgerkeeper"));
        Shell::endProgram(Application::kExitStartRefused);
        return;
    }
    lblVersion->setText(Application::fileDescription() + u' ' + Application::versionNumber());

    if (!QFileInfo(SettingsPath()).isFile() && !CreateDefaultIni())
        return;  // the program has ended

    CheckStep = kSteps;
    Timer1->setEnabled(true);
    Timer3->setEnabled(true);
    lblUser->setText(ReadIni(QStringLiteral("Login"), QStringLiteral("userco")) + u'\n' +
                     ReadIni(QStringLiteral("Login"), QStringLiteral("username")));
    m_progressTwips = 0;
    lblProgress->resize(0, lblProgress->height());
    lblProgress->hide();
    Shape1->hide();
    modResizeForm::StartupResolution = modResizeForm::GetScreenResolution(this);

    // The database step and the main window's load refuse the start here when the database
    // cannot be checked or opened.
    RefuseStart = [this](const QString& text, const QString& title) { refuseStart(text, title); };
    Db::setRollbackRunner([this](const QString&, const std::function<bool()>& run) { return rollBackShowingIt(run); });
}

void frmCover::Form_Unload()
{
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    Timer3->setEnabled(false);
    RefuseStart = nullptr;
    Db::setRollbackRunner(nullptr);
}

void frmCover::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

void frmCover::setTimersEnabled(bool timer1, bool timer2, bool timer3)
{
    Timer1->setEnabled(timer1);
    Timer2->setEnabled(timer2);
    Timer3->setEnabled(timer3);
}

void frmCover::startBox(const QString& text, const QString& title)
{
    const bool timers[] = {Timer1->isEnabled(), Timer2->isEnabled(), Timer3->isEnabled()};
    setTimersEnabled(false, false, false);
    Dialogs::msgBox(text, Dialogs::Style::Exclamation, title, this);
    setTimersEnabled(timers[0], timers[1], timers[2]);
}

void frmCover::refuseStart(const QString& text, const QString& title)
{
    m_startupFailed = true;
    setTimersEnabled(false, false, false);
    Dialogs::msgBox(text, Dialogs::Style::Exclamation, title, this);
    close();  // unloads the splash: no window is left
    Shell::endProgram(Application::kExitStartRefused);
}

void frmCover::Timer1_Timer()
{
    if (CheckStep > 0)
        --CheckStep;
    // The bar grows by one ninth of the frame's inner width a step.
    const double full = kShape1Width - 65;
    m_progressTwips = static_cast<int>(std::nearbyint(full / kSteps * (kSteps - CheckStep)));
    lblProgress->resize(Twips::toPixels(m_progressTwips), lblProgress->height());

    switch (CheckStep) {
    case 8:
        lblProgress->show();
        Shape1->show();
        setLoading(QStringLiteral("正在检查目标数据库"));
        break;
    case 7:
        RemoveStaleTemporaries();
        if (const QList<Files::PendingSet> sets = UserPendingSets(); !sets.isEmpty()) {
            // A set of this user's that can be neither finished nor undone now is a mix of old
            // and new files: opened, what the clerk saves could be undone away by the start that
            // settles it. Another user's such set refuses only that user.
            setLoading(QStringLiteral("未能完成上次的文件替换"));
            refuseStart(UnsettledAtStartText(sets), QStringLiteral("错误"));
            break;
        }
        // A set of files in a folder out of reach (a backup to a disk taken out) is left as it
        // stands and told once here; the user's own files are whole, and the start goes on.
        if (const QString waiting = WaitingSetsText(UserWaitingSets()); !waiting.isEmpty())
            startBox(waiting, QStringLiteral("提示"));
        if (QFileInfo(DatabasePath()).isFile()) {
            // A file damaged anywhere is refused here, before a window shows part of it.
            if (!CheckDatabase())
                break;  // the program ends
            setLoading(QStringLiteral("找到目标数据库"));
            DatabaseFound = true;
        } else {
            setLoading(QStringLiteral("未找到目标数据库"));
            refuseStart(QStringLiteral("未找到目标数据库，程序异常中止！"), QStringLiteral("错误"));
        }
        break;
    case 6:
        setLoading(QStringLiteral("正在查找配置文件"));
        break;
    case 5:
        makeLaterIndexes();
        break;
    case 4:
        SettingsFileValid = QFileInfo(SettingsPath()).isFile();
        setLoading(SettingsFileValid ? QStringLiteral("已找到配置文件") : QStringLiteral("未找到配置文件"));
        break;
    case 3: {
        bool complete = true;
        for (const auto& [section, key] : {std::pair{"FileType", "incepttype"}, std::pair{"FileType", "issuetype"},
                                           std::pair{"FileClass", "in-0"}, std::pair{"FileClass", "out-0"}})
            complete = complete && !ReadChunkedIni(QLatin1String(section), QLatin1String(key)).isEmpty();
        SettingsFileValid = complete;
        setLoading(complete ? QStringLiteral("正在验证配置文件") : QStringLiteral("配置文件错误"));
        break;
    }
    case 2:
        if (DatabaseFound && SettingsFileValid) {
            setLoading(QStringLiteral("正在初始化系统"));
        } else {
            setLoading(QStringLiteral("初始化系统失败"));
            // Settings that could not be read are not wrong ones to configure again: the box
            // says why they are missing.
            const QString unread =
                Profile::readFailureText(SettingsPath(), QStringLiteral("程序未能读入设置，原配置文件保持不变"));
            startBox(unread.isEmpty()
                         ? QStringLiteral("系统配置文件出错！\n进入系统后请在系统设置窗口   重新配置系统！")
                         : unread,
                     QStringLiteral("错误"));
        }
        break;
    case 1:
        setLoading(QStringLiteral("正在启动系统"));
        break;
    default:
        break;
    }

    if (CheckStep == 0) {
        Timer1->setInterval(0);
        Timer3->setInterval(0);
        Timer3->setEnabled(false);
        Timer2->setEnabled(true);
        lblProgress->hide();
        Shape1->hide();
        QPalette p = lblLoading->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 255));
        lblLoading->setPalette(p);
        setLoading(QStringLiteral("启动完成，欢迎使用！"));
        lblCount->clear();
        Windows::showMainWindow();
        if (m_startupFailed)
            return;  // the main window's load refused the start; the splash is gone
        // Above the main window until it closes, neither moved nor resized.
        const QPoint at = pos();
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        move(at);
        show();
        raise();
    }

    // The running digit changes its colour at every tick.
    auto* rng = QRandomGenerator::global();
    const QColor colour(static_cast<int>(std::nearbyint(80 * rng->generateDouble())),
                        static_cast<int>(std::nearbyint(250 * rng->generateDouble())),
                        static_cast<int>(std::nearbyint(200 * rng->generateDouble())));
    QPalette cp = lblCount->palette();
    cp.setColor(QPalette::WindowText, colour);
    lblCount->setPalette(cp);
}

bool frmCover::rollBackShowingIt(const std::function<bool()>& run)
{
    // The step that met the rollback goes on when it is done; the next one then has its whole
    // interval, as if the rollback had taken no time from it.
    const bool stepping = Timer1->isEnabled();
    Timer1->setEnabled(false);
    const bool done = RestoringSave::runShowing(lblLoading, run);
    Timer1->setEnabled(stepping);
    return done;
}

// A file made by an older version gains the indexes added since, before the main window opens
// it: at a million records that takes seconds, so the clerk reads what is going on meanwhile.
void frmCover::makeLaterIndexes()
{
    const QString path = DatabasePath();
    if (!DatabaseFound || !LaterIndexes::due(path))
        return;
    setLoading(QStringLiteral("正在为数据库建立索引"));
    lblLoading->repaint();
    const QString refused = LaterIndexes::make(path);
    if (!refused.isEmpty())
        startBox(refused, QStringLiteral("提示"));
}

void frmCover::Timer2_Timer()
{
    close();  // unloads the splash; nothing below uses it
    if (ReadIni(QStringLiteral("Tips"), QStringLiteral("show")) == QLatin1String("1"))
        Windows::show(QStringLiteral("frmTip"));

    // The version line: an older settings layout would be upgraded by a program below 3.2.
    // A file that cannot be read is never upgraded from what was read of it.
    QByteArray head;
    if (!Files::readHead(SettingsPath(), 4096, &head))
        return;
    if (CodePage::toUnicode(head.split('\n').value(0)).contains(IniVersionMark))
        return;
    if (Application::kVersionMajor < 3 && Application::kVersionMinor < 2)
        UpgradeIniFile();
}
