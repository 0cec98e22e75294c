#include "shell/frmAbout.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Log.h"
#include "shell/Application.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>

using namespace modGeneral;

namespace {

// A free window over the main window rather than one of its child windows: taking the
// activation in the main window's area would make the window under it give up its place (a
// register minimises itself, the designer brings the main toolbar back), and the About window
// leaves them as they are.
const Windows::Registrar aboutRegistrar(QStringLiteral("frmAbout"), Windows::Kind::TopLevel,
                                        [] { return new frmAbout(modGeneral::MainWindow); });

QPixmap bannerPicture(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(250, 250, 252));
    g.setColorAt(1, QColor(214, 222, 240));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    QFont title(QStringLiteral("Arial"), 18, QFont::Bold);
    p.setFont(title);
    p.setPen(QColor(0, 0, 128));
    // Title and subtitle keep to the upper half: Label3 lies over the lower one.
    p.drawText(QRect(14, 2, size.width() / 2, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ledgerkeeper"));
    QFont small = p.font();
    small.setPointSize(9);
    small.setBold(false);
    p.setFont(small);
    p.setPen(QColor(64, 64, 96));
    p.drawText(QRect(16, 36, size.width() / 2, 20), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("收文、发文与图纸收发登记"));
    return pm;
}

}  // namespace

frmAbout::frmAbout(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于 Ledgerkeeper"));
    setFixedSize(Twips::toPixels(5970), Twips::toPixels(3900));
    setMouseTracking(true);
    // The window takes the keys while it is open: Esc closes it.
    setFocusPolicy(Qt::StrongFocus);

    // Label4 lies over the whole window, under the other controls: a click on it closes.
    Label4 = NamedLabel(this, QStringLiteral("Label4"), QString(), rect());
    Label4->setMouseTracking(true);
    Label4->installEventFilter(this);

    lblVersion =
        NamedLabel(this, QStringLiteral("lblVersion"), QStringLiteral("版本"), Twips::rect(105, 735, 1260, 465));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblVersion->setStyleSheet(QStringLiteral("color: white;"));
    lblVersion->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* banner = NamedLabel(this, QStringLiteral("Picture1"), QString(), Twips::rect(0, 1185, 5970, 1590));
    banner->setPixmap(bannerPicture(banner->size()));
    Picture1 = banner;
    lblDescription = NamedLabel(Picture1, QStringLiteral("lblDescription"), QStringLiteral("应用程序描述"),
                                Twips::rect(3240, 240, 2505, 615));
    lblDescription->setWordWrap(true);
    lblDescription->setStyleSheet(QStringLiteral("color: rgb(64,64,64);"));
    Label3 = NamedLabel(Picture1, QStringLiteral("Label3"), QString(), Twips::rect(225, 900, 5520, 600));
    Label3->installEventFilter(this);

    Label1 = NamedLabel(this, QStringLiteral("Label1"), QString(), Twips::rect(510, 2955, 4950, 855));
    Label1->setWordWrap(true);
    Label1->installEventFilter(this);

    Form_Load();
}

void frmAbout::Form_Load()
{
    lblVersion->setText(Application::fileDescription() + Application::versionNumber());
    lblDescription->setText(ReadIni(QStringLiteral("login"), QStringLiteral("userco")) + u'\n' +
                            ReadIni(QStringLiteral("login"), QStringLiteral("username")));
    // Where the details of failures are written, for whoever looks into one; the tooltip holds
    // the path whole.
    Label3->setText(QStringLiteral("诊断日志：") + BreakablePath(Log::filePath()));
    Label3->setToolTip(Log::filePath());
    Label3->setWordWrap(true);
    Label3->setStyleSheet(QStringLiteral("color: rgb(64,64,96);"));
}

void frmAbout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    FrameAndCenterChildForm(this, Qt::FramelessWindowHint);
}

void frmAbout::Form_MouseMove()
{
    Label1->setText(QStringLiteral("适用于 Linux 桌面。支持各种屏幕分辨率，但在 800×600 下达到最佳显示效果。"));
    Label1->setStyleSheet(QStringLiteral("color: rgb(192,192,192);"));
    QFont f(QStringLiteral("宋体"), 9);
    f.setUnderline(false);
    Label1->setFont(f);
    unsetCursor();
}

void frmAbout::closeWindow()
{
    close();
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == Label4) {
        if (type == QEvent::MouseMove) {
            Form_MouseMove();
        } else if (type == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton && Label4->rect().contains(m->position().toPoint()))
                closeWindow();
            return true;
        }
    } else if ((watched == Label3 || watched == Label1) && type == QEvent::MouseButtonDblClick) {
        closeWindow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmAbout::mouseMoveEvent(QMouseEvent* event)
{
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAbout::mouseDoubleClickEvent(QMouseEvent*)
{
    closeWindow();
}

void frmAbout::paintEvent(QPaintEvent*)
{
    // The background picture: a deep band with a lighter foot.
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0, 0, 96));
    g.setColorAt(1, QColor(40, 70, 150));
    p.fillRect(rect(), g);
    p.fillRect(QRect(0, Twips::toPixels(2775), width(), height()), QColor(24, 36, 84));
}
