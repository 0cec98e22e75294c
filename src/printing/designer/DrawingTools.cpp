/*
 * Runs the designer's drawing tools as a state machine fed by mouse events. press sets the anchor
 * and enters state 1, move hands each point to track, which grows or carries the feedback shape,
 * and release steps state 1 to 2 or anything else to 0; on the right button it returns the effect
 * to commit. The tool, state, anchor and feedback persist between calls, so the caller must
 * deliver events in press, move, release order. The static helpers build the status-panel texts,
 * converting twips to centimetres through ZoomFactor.
 */
#include "printing/designer/DrawingTools.h"

#include "printing/designer/DesignerState.h"

#include <cmath>

namespace modPrint {

void DrawingTools::chooseTool(const QString& tool)
{
    // Every tool but erase resets the state to idle; erase leaves the current state as it was.
    m_tool = tool;
    if (tool != QLatin1String("erase"))
        m_state = 0;
}

DrawingTools::Outcome DrawingTools::press(const QPointF& pos, Qt::MouseButton button)
{
    const bool textBox = m_tool == QLatin1String("label");
    // A right click on a text box drawn with the left button makes the label where the box is.
    if (!(textBox && m_state == 2 && button == Qt::RightButton)) {
        // Otherwise the anchor moves to the press point and, when a tool is set, dragging starts
        // (state 1); with no tool the state is left unchanged.
        m_anchor = pos;
        if (!m_tool.isEmpty())
            m_state = 1;
        // A right press with no box shown starts one at the press point, never an older box.
        if (textBox && button == Qt::RightButton)
            m_feedback.dotted = QRectF(pos, QSizeF(0, 0));
    }
    // Every press reports the tool, so the status panel is refreshed even when nothing else
    // changed.
    Outcome o;
    o.statusTool = m_tool;
    return o;
}

void DrawingTools::track(int kind, const QPointF& pos, bool dotted)
{
    // Kind 0 is the line and any other kind a box, with dotted choosing the dotted box over the
    // solid one; in state 0 nothing changes.
    if (kind == 0) {
        if (m_state == 1) {
            m_feedback.lineVisible = true;
            m_feedback.line = QLineF(m_anchor, pos);
        } else if (m_state == 2) {
            m_feedback.lineVisible = true;
            const QPointF span = m_feedback.line.p2() - m_feedback.line.p1();
            // The line keeps its span and moves so its end sits at the mouse: a line
            // (100,100)-(300,200) has span (200,100), and with the mouse at (500,500) it becomes
            // (300,400)-(500,500).
            m_feedback.line = QLineF(pos - span, pos);
            m_anchor = m_feedback.line.p1();
        }
        return;
    }
    QRectF& r = dotted ? m_feedback.dotted : m_feedback.box;
    bool& visible = dotted ? m_feedback.dottedVisible : m_feedback.boxVisible;
    if (m_state == 1) {
        visible = true;
        // A normalised box spanning the anchor and the mouse: anchor (500,300) and mouse (200,400)
        // give top-left (200,300) with size 300 by 100.
        r = QRectF(QPointF(std::min(m_anchor.x(), pos.x()), std::min(m_anchor.y(), pos.y())),
                   QSizeF(std::abs(pos.x() - m_anchor.x()), std::abs(pos.y() - m_anchor.y())));
    } else if (m_state == 2) {
        visible = true;
        // The size is kept and the bottom-right corner follows the mouse: a 300 by 100 box with
        // the mouse at (1000,1000) gets top-left (700,900), which becomes the new anchor.
        r.moveTopLeft(QPointF(pos.x() - r.width(), pos.y() - r.height()));
        m_anchor = r.topLeft();
    }
}

DrawingTools::Outcome DrawingTools::move(const QPointF& pos, Qt::MouseButtons held)
{
    Outcome o;
    if (m_tool == QLatin1String("line")) {
        track(0, pos, false);
    } else if (m_tool == QLatin1String("rect")) {
        track(1, pos, false);
    } else if (m_tool == QLatin1String("pic")) {
        track(1, pos, true);
    } else if (m_tool == QLatin1String("label")) {
        // A text box stays where it was drawn: the label is made there, not where the mouse
        // went to click.
        if (m_state == 1)
            track(1, pos, true);
    } else if (m_tool == QLatin1String("erase") && (held & Qt::LeftButton)) {
        o.effect = Effect::Erase;
        // The wiped area is the segment from the last point to this one, widened by 15 twips on
        // each side: anchor (100,100) and mouse (200,150) give (85,85)-(215,165). Moving the
        // anchor makes successive moves wipe adjoining strips.
        o.rect = QRectF(m_anchor - QPointF(15, 15), pos + QPointF(15, 15)).normalized();
        m_anchor = pos;
    }
    return o;
}

DrawingTools::Outcome DrawingTools::release(const QPointF&, Qt::MouseButton button)
{
    Outcome o;
    // An anchor at the paper's origin counts as no press: nothing changes and no status is
    // reported.
    if (m_anchor.x() == 0 && m_anchor.y() == 0)
        return o;
    // Dragging (1) becomes shown-and-following (2); states 2 and 0 both go idle, so a second left
    // release drops the shape.
    m_state = m_state == 1 ? 2 : 0;
    // The eraser serves one stroke. With the tool now empty, a right release falls through to the
    // final else and reports nothing.
    if (m_tool.compare(QLatin1String("erase"), Qt::CaseInsensitive) == 0)
        m_tool.clear();
    if (button == Qt::RightButton) {
        if (m_tool == QLatin1String("line")) {
            m_feedback.lineVisible = false;
            o.effect = Effect::DrawLine;
            o.line = m_feedback.line;
            m_state = 0;
        } else if (m_tool == QLatin1String("rect")) {
            m_feedback.boxVisible = false;
            o.effect = Effect::DrawBox;
            o.rect = m_feedback.box;
            m_state = 0;
        } else if (m_tool == QLatin1String("label")) {
            m_feedback.dottedVisible = false;
            o.effect = Effect::MakeLabel;
            o.rect = m_feedback.dotted;
        } else if (m_tool == QLatin1String("pic")) {
            m_feedback.dottedVisible = false;
            m_feedback.boxVisible = false;
            o.effect = Effect::PlacePicture;
            o.rect = m_feedback.dotted;
        } else {
            // A right release with no tool or an unknown one returns without a status change.
            return o;
        }
        // Each commit clears the tool, so the next shape needs a new chooseTool.
        m_tool.clear();
    }
    o.statusTool = m_tool;
    return o;
}

QString DrawingTools::toolCaption(const QString& tool)
{
    static const struct {
        const char* tool;
        const char* caption;
    } kCaptions[] = {{"line", "直线"}, {"rect", "方框"}, {"pic", "图片"}, {"label", "文本框"}, {"erase", "橡皮"}};
    // The lookup ignores case; a tool not in the table gives an empty caption.
    for (const auto& c : kCaptions)
        if (tool.compare(QLatin1String(c.tool), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.caption);
    return QString();
}

double DrawingTools::truncateDecimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The value as single precision writes it, then cut: 3.17 stays 3.1, 5 stays 5.
    const double v = QString::number(static_cast<float>(value), 'g', 7).toDouble();
    // The tiny nudge away from zero keeps a product that lands just below a whole number from
    // losing a digit: 0.29 × 100 is 28.999999999999996, which still cuts to 29, giving 0.29.
    return std::trunc(v * scale + (v >= 0 ? 1e-9 : -1e-9)) / scale;
}

namespace {
const QString kPositionHead = QStringLiteral("当前鼠标位置（cm）  ");
}  // namespace

QString DrawingTools::positionText(const QPointF& twips)
{
    // Twips are divided by 567 per centimetre times the zoom. Example at zoom 1: (1780, 6804)
    // gives 3.139… and 12.0, shown as "3.1,12".
    const double k = 567.0 * ZoomFactor;
    const auto text = [](double v) { return QString::number(v, 'g', 7); };
    return kPositionHead + text(truncateDecimals(twips.x() / k, 1)) + u',' + text(truncateDecimals(twips.y() / k, 1));
}

bool DrawingTools::isPositionText(const QString& text)
{
    // The match is on the fixed head alone, so a text is recognised whatever numbers follow it.
    return text.startsWith(kPositionHead);
}

}  // namespace modPrint
