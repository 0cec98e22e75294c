#pragma once
// The designer's drawing tools as a state machine without a window: the mouse on the paper
// (positions in twips of the paper) drives it, and it tells what to show and what to commit.
//
// State: 0 idle, 1 dragging out a new shape from the anchor, 2 the shape is shown and follows
// the mouse (a line by its end point, a box by its bottom-right corner, carrying the anchor).
// A right-button release commits: a line or box is drawn into the paper, a label is made or
// the picture placed in the dotted rectangle, and the tool is cleared. A left-button release
// leaves the shape movable; a text box stays where it was drawn, and a right click makes the
// label there. The eraser wipes while the left button is held and serves one stroke.
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <Qt>

#include <optional>

namespace modPrint {

class DrawingTools
{
public:
    enum class Effect { None, DrawLine, DrawBox, MakeLabel, PlacePicture, Erase };

    struct Outcome {
        Effect effect = Effect::None;
        QLineF line;  // DrawLine
        QRectF rect;  // DrawBox, MakeLabel, PlacePicture, Erase
        std::optional<QString> statusTool;  // the tool to show in status panel 3, when it changes
    };

    // The feedback shapes: a line, a solid box, a dotted box (picture and label tools).
    struct Feedback {
        bool lineVisible = false;
        QLineF line;
        bool boxVisible = false;
        QRectF box;
        bool dottedVisible = false;
        QRectF dotted;
    };

    // "line", "rect", "pic", "label" start a tool afresh; "erase" only sets the tool.
    void chooseTool(const QString& tool);

    Outcome press(const QPointF& pos, Qt::MouseButton button);
    Outcome move(const QPointF& pos, Qt::MouseButtons held);
    Outcome release(const QPointF& pos, Qt::MouseButton button);

    const QString& tool() const { return m_tool; }
    int state() const { return m_state; }
    QPointF anchor() const { return m_anchor; }
    const Feedback& feedback() const { return m_feedback; }

    // Status panel 2 while the mouse is over the paper: the position in whole millimetres
    // cut, not rounded ("当前鼠标位置（cm）  3.1,12").
    static QString positionText(const QPointF& twips);
    // Whether a status text is one that positionText made.
    static bool isPositionText(const QString& text);
    // The tool as the clerk knows it from the toolbar, for status panel 3 ("直线" for "line");
    // no tool gives an empty text.
    static QString toolCaption(const QString& tool);
    // A value cut toward zero after that many decimals.
    static double truncateDecimals(double value, int decimals);

private:
    void track(int kind, const QPointF& pos, bool dotted);

    QString m_tool;
    int m_state = 0;
    QPointF m_anchor;
    Feedback m_feedback;
};

}  // namespace modPrint
