/*
 * Lays out the template designer's work area: a dark viewport holding the paper widget, a top and
 * a left ruler and two corner pieces, with two scroll bars beside it. Sizes and positions are kept
 * in twips (567 to a centimetre) and converted to pixels by px(). The scroll bar values are twips
 * of scrolling, and the paper's position is 400 twips minus each value. layOut runs on the first
 * activation and on later resizes; each scroll change moves the paper and rulers through
 * placeRulersAndPaper. The wheel event filter drives the bars, and ZoomFactor and DesignMode come
 * from the designer state.
 */
#include "printing/designer/DesignCanvas.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "printing/designer/DesignerState.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace modPrint {
namespace {

// The thickness of both rulers.
constexpr int kRulerTwips = 285;
const QColor kRulerBlue(0, 0, 255);

int px(double twips)
{
    // Rounds to the nearest whole pixel rather than truncating.
    return int(std::lround(twips / Twips::kPerPixel));
}

// The viewport clears the position text of the status bar when the mouse is off the paper.
class Viewport : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Mouse tracking is on, and moves over the paper go to the paper widget, not here.
    void mouseMoveEvent(QMouseEvent*) override { modGeneral::SetStatusText(3, QString()); }
};

}  // namespace

DesignRuler::DesignRuler(QWidget* parent, const QString& name, Qt::Orientation orientation, int count)
    : QWidget(parent), m_orientation(orientation), m_count(count)
{
    setObjectName(name);
    setAutoFillBackground(true);
}

QFont DesignRuler::numberFont() const
{
    QFont f = font();
    f.setPointSize(9);
    return f;
}

int DesignRuler::numberX(int i) const
{
    // The number for centimetre i sits at i scaled centimetres less 5 twips per number: at zoom 1,
    // i = 2 gives 1134 − 10 = 1124 twips.
    return px(i * 567.0 * ZoomFactor - 5 * i);
}

int DesignRuler::lengthNeeded() const
{
    if (m_orientation != Qt::Horizontal)
        return 0;
    // The end of the last number's text plus 2 pixels; only the horizontal ruler needs more length
    // than the paper.
    return numberX(m_count) + QFontMetrics(numberFont()).horizontalAdvance(u' ' + QString::number(m_count)) + 2;
}

void DesignRuler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(kRulerBlue);
    // One centimetre in twips at the current zoom; the numbers run from 0 to m_count inclusive.
    const double cm = 567.0 * ZoomFactor;
    if (m_orientation == Qt::Horizontal) {
        const QFont f = numberFont();
        p.setFont(f);
        const QFontMetrics fm(f);
        for (int i = 0; i <= m_count; ++i) {
            p.drawText(QPointF(numberX(i), px(15) + fm.ascent()), u' ' + QString::number(i));
            // Tick marks sit halfway between the numbers, 20 twips above the ruler's bottom edge.
            p.drawText(QPointF(px((i + 0.5) * cm), height() - px(20)), QStringLiteral("|"));
        }
    } else {
        QFont f = font();
        f.setPixelSize(10);
        for (int n = 0; n <= m_count; ++n) {
            p.save();
            p.setFont(f);
            // Each number is rotated to read upward and drawn at a negative x, so its text ends at
            // the point just below each centimetre mark.
            p.translate(px(20) + 4, px(n * cm) + 11);
            p.rotate(-90);
            p.drawText(QPointF(-QFontMetrics(f).horizontalAdvance(u' ' + QString::number(n)), QFontMetrics(f).ascent()),
                       u' ' + QString::number(n));
            p.restore();
            // The half-centimetre dash sits on the ruler's inner edge.
            p.drawText(QPointF(width() - px(20) - 4, px((n + 0.5) * cm)), QStringLiteral("-"));
        }
    }
}

DesignCanvas::DesignCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("canvas"));
    picMain = new Viewport(this);
    picMain->setObjectName(QStringLiteral("picMain"));
    picMain->setMouseTracking(true);
    picMain->setAutoFillBackground(true);
    QPalette dark = picMain->palette();
    dark.setColor(QPalette::Window, QColor(64, 64, 64));
    picMain->setPalette(dark);

    picPaper = new DesignPaper(picMain);
    // These rulers number 0 to 21 and 0 to 30.
    picTopRuler = new DesignRuler(picMain, QStringLiteral("picTopRuler"), Qt::Horizontal, 21);
    picLeftRuler = new DesignRuler(picMain, QStringLiteral("picLeftRuler"), Qt::Vertical, 30);
    picTopCross = new QWidget(picMain);
    picTopCross->setObjectName(QStringLiteral("picTopCross"));
    picTopCross->setAutoFillBackground(true);
    picLeftCross = new QWidget(picMain);
    picLeftCross->setObjectName(QStringLiteral("picLeftCross"));
    picLeftCross->setAutoFillBackground(true);
    auto* shape1 = new QWidget(picLeftCross);
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setGeometry(px(75), px(45), px(180), px(195));
    shape1->setStyleSheet(QStringLiteral("background: rgb(255,255,0); border: 1px solid rgb(255,0,0);"));

    fsVBar = new QScrollBar(Qt::Vertical, this);
    fsVBar->setObjectName(QStringLiteral("fsVBar"));
    fsHBar = new QScrollBar(Qt::Horizontal, this);
    fsHBar->setObjectName(QStringLiteral("fsHBar"));
    // One step is half a centimetre of twips (283 with integer division).
    fsVBar->setSingleStep(567 / 2);
    fsHBar->setSingleStep(567 / 2);
    fsVBar->hide();
    fsHBar->hide();
    // The bars and paper stay hidden until layOut shows them, and resizeEvent lays out again only
    // once the paper is visible.
    picPaper->hide();
    // Both the viewport and the paper are filtered, so the wheel scrolls over either.
    picMain->installEventFilter(this);
    picPaper->installEventFilter(this);
    connect(fsVBar, &QScrollBar::valueChanged, this, &DesignCanvas::fsVBar_Change);
    connect(fsHBar, &QScrollBar::valueChanged, this, &DesignCanvas::fsHBar_Change);
}

void DesignCanvas::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (picPaper->isVisible())
        layOut();
}

void DesignCanvas::layOut()
{
    const int bar = px(270);
    // The floor of 1 pixel keeps the viewport valid when the canvas is smaller than the bars.
    picMain->setGeometry(0, 0, std::max(1, width() - bar), std::max(1, height() - bar));
    fsVBar->setGeometry(picMain->width(), 0, bar, picMain->height());
    fsHBar->setGeometry(0, picMain->height(), picMain->width(), bar);

    const double paperW = kPaperWidthTwips * ZoomFactor, paperH = kPaperHeightTwips * ZoomFactor;
    const double viewW = picMain->width() * Twips::kPerPixel, viewH = picMain->height() * Twips::kPerPixel;
    // The range leaves 600 twips of room. For example, paper 16000 and view 9000 give a maximum of
    // 7600, which puts the paper's top at 400 − 7600 = −7200 and its bottom at 8800, leaving 200
    // twips of dark area below it.
    fsVBar->setMaximum(std::max(0, int(std::lround(paperH - viewH + 600))));
    fsHBar->setMaximum(std::max(0, int(std::lround(paperW - viewW + 600))));
    // A click beside the handle moves the paper by what the viewport shows, as in any view.
    fsVBar->setPageStep(std::max(1, int(std::lround(viewH))));
    fsHBar->setPageStep(std::max(1, int(std::lround(viewW))));
    fsVBar->show();
    fsHBar->show();
    // A bar works only while the paper is longer than the bar.
    fsVBar->setEnabled(fsVBar->height() * Twips::kPerPixel < paperH);
    fsHBar->setEnabled(fsHBar->width() * Twips::kPerPixel < paperW);

    // Each activation puts the paper back at (400, 400); the scroll values stay.
    m_paperTwips = QPointF(400, 400);
    placeRulersAndPaper();
    picPaper->show();
    if (DesignMode)
        DesignPaper::DrawMarginMarks(picPaper->drawing(), 3.17, 3.17, 2.54, 2.54, false);
    picPaper->update();
    picTopRuler->update();
    picLeftRuler->update();
}

bool DesignCanvas::eventFilter(QObject* watched, QEvent* event)
{
    // Only a wheel event that actually scrolled is consumed; any other passes on.
    if (event->type() == QEvent::Wheel && scrollByWheel(static_cast<QWheelEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool DesignCanvas::scrollByWheel(const QWheelEvent* e)
{
    const QPoint delta = e->angleDelta();
    // Shift, or a purely horizontal wheel, scrolls sideways.
    const bool sideways = e->modifiers().testFlag(Qt::ShiftModifier) || delta.y() == 0;
    QScrollBar* bar = sideways ? fsHBar : fsVBar;
    if (!bar->isVisible() || !bar->isEnabled())
        return false;
    const int notches = sideways && delta.x() != 0 ? delta.x() : delta.y();
    // One notch scrolls three steps (a centimetre and a half), as a list scrolls three lines.
    bar->setValue(bar->value() - notches * 3 * bar->singleStep() / 120);
    return true;
}

void DesignCanvas::placeRulersAndPaper()
{
    const QPoint at(px(m_paperTwips.x()), px(m_paperTwips.y()));
    picPaper->move(at);
    const int ruler = px(kRulerTwips);
    // The top ruler reaches past the paper's right edge as far as its last number needs.
    picTopRuler->setGeometry(at.x(), 0, std::max(picPaper->width(), picTopRuler->lengthNeeded()), ruler);
    // The left ruler follows the paper vertically, while the top ruler stays at the top edge.
    picLeftRuler->setGeometry(px(20), at.y(), ruler, picPaper->height());
    picTopCross->setGeometry(px(20), 0, px(400), ruler);
    picLeftCross->setGeometry(px(20), 0, ruler, px(400));
    // The corner pieces are raised so that ruler ends scrolled under them stay covered.
    picTopCross->raise();
    picLeftCross->raise();
}

void DesignCanvas::fsVBar_Change(int value)
{
    // A value of 0 puts the paper at 400 twips, and larger values move it up.
    m_paperTwips.setY(400 - value);
    placeRulersAndPaper();
}

void DesignCanvas::fsHBar_Change(int value)
{
    m_paperTwips.setX(400 - value);
    placeRulersAndPaper();
}

}  // namespace modPrint
