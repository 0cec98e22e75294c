/*
 * The print designer's about box, built at a fixed size in twips and registered as the child
 * window "frmPAbout". The constructor lays out two rows of colons, a centred title over them, a
 * rule, the logo and three text labels. It then filters every label's events, so a release of the
 * left or right button over a label closes the box just as a release on the box does. showEvent
 * frames and centres the box only once. Every close goes through modPrint::UnloadWindow.
 */
#include "printing/designer/frmPAbout.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "platform/report/Logo.h"
#include "printing/designer/frmPrint.h"

#include <QFrame>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Registers the window name with a factory that builds a new frmPAbout when the registry needs
// one.
const Windows::Registrar pAboutRegistrar(QStringLiteral("frmPAbout"), Windows::Kind::Child,
                                         [] { return new frmPAbout; });

}  // namespace

frmPAbout::frmPAbout()
{
    setObjectName(QStringLiteral("frmPAbout"));
    setWindowTitle(QStringLiteral("关于打印设计器"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The box is 5655 by 3120 twips. The size must be fixed before the title is centred below,
    // because that centring reads width().
    setFixedSize(Twips::toPixels(5655), Twips::toPixels(3120));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);
    // The box takes the focus when it opens, so Esc closes it as it closes every other dialog.
    setFocusPolicy(Qt::StrongFocus);

    // 120 colons run past the 5655-twip width, so the rows are clipped at the right edge.
    const QString colons(120, u':');
    for (int i = 0; i < 2; ++i) {
        // Row i sits at a top of -15 + 90·i twips: -15 for the first row, 75 for the second. Each
        // row is 195 twips high, so the two rows overlap.
        QLabel* row = modGeneral::NamedLabel(this, QStringLiteral("Label2(%1)").arg(i), colons,
                                             Twips::rect(0, -15 + 90 * i, 5655, 195));
        row->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
        row->setProperty("decorativePattern", true);  // cut at the window's edge on purpose
    }
    lblTitle = modGeneral::NamedLabel(this, QStringLiteral("lblTitle"), QStringLiteral("关于打印设计器"),
                                      Twips::rect(0, 15, 5655, 255));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setStyleSheet(QStringLiteral("color: rgb(0,0,255); background: rgb(192,192,192);"));
    // The title covers the rows of colons only where it stands, so they show on either side.
    const int titleWidth = lblTitle->fontMetrics().horizontalAdvance(lblTitle->text()) + lblTitle->fontMetrics().height();
    lblTitle->setGeometry((width() - titleWidth) / 2, lblTitle->y(), titleWidth, lblTitle->height());
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(Twips::rect(0, 300, 5655, 15));
    Image1 = modGeneral::NamedLabel(this, QStringLiteral("Image1"), QString(), Twips::rect(300, 700, 1215, 1215));
    Image1->setPixmap(QPixmap::fromImage(Report::logoPicture()));
    Image1->setScaledContents(true);
    lblName = modGeneral::NamedLabel(this, QStringLiteral("lblName"), QStringLiteral("Ledgerkeeper Print Designer "),
                                     Twips::rect(1800, 700, 3600, 300));
    lblVersion = modGeneral::NamedLabel(this, QStringLiteral("lblVersion"), QStringLiteral("1.0.0"),
                                        Twips::rect(1800, 1100, 3600, 300));
    lblFor = modGeneral::NamedLabel(this, QStringLiteral("lblFor"), QStringLiteral("适用于Ledgerkeeper 3.0 版"),
                                    Twips::rect(1800, 1500, 3600, 300));
    // This must follow the creation of every label, because a label added later would not be
    // filtered.
    for (QLabel* l : findChildren<QLabel*>())
        l->installEventFilter(this);
}

void frmPAbout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show frames and centres the box; a later show keeps wherever it stands.
    if (m_centred)
        return;
    m_centred = true;
    modGeneral::FrameAndCenterChildForm(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

bool frmPAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on release, not press, and consumes the event so the label does nothing further with
    // it.
    if (event->type() == QEvent::MouseButtonRelease && closes(static_cast<QMouseEvent*>(event)->button())) {
        closeWindow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmPAbout::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Esc closes the box; Esc with any modifier goes to the base handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmPAbout::mouseReleaseEvent(QMouseEvent* event)
{
    if (closes(event->button()))
        closeWindow();
}

// The box has no close button: a click with either button closes it.
bool frmPAbout::closes(Qt::MouseButton button)
{
    // Left and right close the box; middle and other buttons do nothing.
    return button == Qt::RightButton || button == Qt::LeftButton;
}

void frmPAbout::closeWindow()
{
    // Goes through the registry when this box is the registered "frmPAbout"; otherwise it simply
    // closes.
    modPrint::UnloadWindow(this, QStringLiteral("frmPAbout"));
}
