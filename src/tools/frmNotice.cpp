/*
 * Runs the alarm pop-up from start to close. Form_Load, called once the widgets exist, shows and
 * removes the first pending alarm, parks the window below the screen, starts Timer2 and plays the
 * tune. Each Timer2 tick lifts the window until it reaches restingTop, where the timer stops. A
 * mouse release anywhere on the window, caught on lblClose, unloads it, and Form_Unload then stops
 * the timer and the sound and tells TodaysAlarms the pop-up closed.
 */
#include "tools/frmNotice.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "platform/Profile.h"
#include "platform/Sound.h"
#include "tools/TodaysAlarms.h"
#include "tools/modNoticeRing.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {

const Windows::Registrar noticeRegistrar(QStringLiteral("frmNotice"), Windows::Kind::TopLevel,
                                         [] { return new frmNotice; });

constexpr int kBeeps = 5;
constexpr int kSlideStep = 100;   // twips a tick
constexpr int kRestAbove = 500;   // twips between the window's bottom and the screen's when it rests

}  // namespace

frmNotice::frmNotice()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmNotice"));
    setWindowTitle(QStringLiteral("事务提醒"));
    setFixedSize(Twips::toPixels(3330), Twips::toPixels(1290));
    modGeneral::SetBackColor(this, QColor(0, 192, 0));

    // The background picture: a lighter panel inside the green border.
    auto* panel = new QFrame(this);
    // Inset by 4 pixels on each side so the green window background set above shows around it as a
    // frame.
    panel->setGeometry(rect().adjusted(4, 4, -4, -4));
    panel->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                        "stop:0 rgb(235,255,235), stop:1 rgb(200,240,200));"));

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(rect());
    Shape1->setStyleSheet(QStringLiteral("border: 2px solid rgb(0,192,0); background: transparent;"));

    Label1 = new QLabel(QStringLiteral("-- 事务提醒 --"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Twips::rect(120, 60, 3090, 300));
    Label1->setAlignment(Qt::AlignCenter);
    QFont titleFont = Label1->font();
    titleFont.setPointSizeF(10.5);
    Label1->setFont(titleFont);
    Label1->setStyleSheet(QStringLiteral("color: rgb(0,192,0); background: transparent;"));

    lblTip = new QLabel(this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setGeometry(Twips::rect(180, 390, 2970, 840));
    lblTip->setWordWrap(true);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont tipFont = lblTip->font();
    tipFont.setPointSize(9);
    tipFont.setBold(true);
    lblTip->setFont(tipFont);
    lblTip->setStyleSheet(QStringLiteral("color: rgb(0,0,255); background: transparent;"));

    lblClose = new QLabel(this);
    lblClose->setObjectName(QStringLiteral("lblClose"));
    // Spans the whole window and is created last, so it lies above both text labels and takes
    // every click; being transparent, it leaves them visible.
    lblClose->setGeometry(rect());
    lblClose->setStyleSheet(QStringLiteral("background: transparent;"));
    lblClose->setCursor(Qt::PointingHandCursor);
    lblClose->installEventFilter(this);

    Timer2 = new Clock::Timer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Every 100 ms tick lifts the window by kSlideStep until it rests.
    Timer2->setInterval(100);
    connect(Timer2, &Clock::Timer::timeout, this, &frmNotice::Timer2_Timer);

    Form_Load();
}

void frmNotice::Form_Load()
{
    // PopFirstNotice reads the list's first alarm before takeFirst drops it; reversed, the pop-up
    // would show the next alarm instead and remove that one from the file.
    PopFirstNotice();
    if (TodaysAlarms* alarms = TodaysAlarms::current())
        alarms->takeFirst();
    // Right edge on the screen's right edge, out of sight below the screen.
    const QRect screen = modGeneral::ScreenRect();
    // The top starts one window height below the screen's bottom edge, e.g. with a bottom pixel of
    // 1079 and a height of 86, y is 1166.
    move(screen.right() + 1 - width(), screen.bottom() + 1 + height());
    Timer2->setEnabled(true);
    PlayNoticeMusic();
}

void frmNotice::PopFirstNotice()
{
    const TodaysAlarms* alarms = TodaysAlarms::current();
    if (!alarms || alarms->isEmpty())
        return;
    lblTip->setText(alarms->events().first().Content);
    // The alarm shown is the one that leaves the file; a file without it changes nothing.
    modNoticeRing::RemoveNotice(alarms->firstTime());
}

void frmNotice::PlayNoticeMusic()
{
    QString tune = Profile::read(modNoticeRing::NoticeFilePath(), QStringLiteral("General"), QStringLiteral("Music"));
    // A tune that is not there: the program's own tune instead.
    if (tune.isEmpty() || !QFileInfo(tune).isFile())
        tune = modNoticeRing::DefaultTunePath();
    if (Sound::play(tune))
        return;
    for (int i = 0; i < kBeeps; ++i)
        Sound::beep();
}

int frmNotice::restingTop() const
{
    const QRect screen = modGeneral::ScreenRect();
    // With a bottom pixel of 1079, a height of 86 and kRestAbove as 33 pixels, the window rests
    // with its top at 961.
    return screen.bottom() + 1 - height() - Twips::toPixels(kRestAbove);
}

void frmNotice::Timer2_Timer()
{
    if (y() > restingTop()) {
        // std::max clamps the last step, so the window stops exactly on restingTop; the next tick
        // finds y no longer above it and stops the timer.
        move(x(), std::max(restingTop(), y() - Twips::toPixels(kSlideStep)));
    } else {
        Timer2->setInterval(0);
        Timer2->setEnabled(false);
    }
}

void frmNotice::lblClose_Click()
{
    Windows::unload(QStringLiteral("frmNotice"));
}

bool frmNotice::eventFilter(QObject* watched, QEvent* event)
{
    // A release of any mouse button on the covering label closes the pop-up; returning true keeps
    // the label from handling it further.
    if (watched == lblClose && event->type() == QEvent::MouseButtonRelease) {
        lblClose_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmNotice::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void frmNotice::Form_Unload()
{
    // Runs once however many close events arrive, so popUpClosed is never called twice for one
    // pop-up.
    if (m_unloaded)
        return;
    m_unloaded = true;
    Timer2->setEnabled(false);
    Sound::stop();
    // The watch goes on; an alarm that came due while this window was open rings now.
    if (TodaysAlarms* alarms = TodaysAlarms::current())
        alarms->popUpClosed();
}
