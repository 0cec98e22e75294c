// The drawing tools' state machine, driven by tables of mouse events on the paper (twips).
#include "printing/designer/DrawingTools.h"

#include <QList>

#include <gtest/gtest.h>

using namespace modPrint;
using Effect = DrawingTools::Effect;

namespace {

// One row of an event table: the first four fields are the input fed to the tools, and the rest
// are what must hold after it. Because `at` comes third, mouse rows write `{}` for the unused tool
// name.
struct Event {
    enum Kind { Tool, Press, Move, Release } kind;
    QString tool;  // Tool
    QPointF at;
    Qt::MouseButton button = Qt::NoButton;  // Press/Release; Move: the held button
    // Expected afterwards.
    int state;
    QString toolAfter;
    Effect effect = Effect::None;
    QRectF rect{};  // for box-like effects; for DrawLine the line's two points as its corners
};

// Turns a row into the one DrawingTools call it names. Choosing a tool yields no Outcome, so Tool
// rows return a default one, and their tables expect Effect::None.
DrawingTools::Outcome run(DrawingTools& t, const Event& e)
{
    switch (e.kind) {
    case Event::Tool:
        t.chooseTool(e.tool);
        return {};
    case Event::Press:
        return t.press(e.at, e.button);
    case Event::Move:
        return t.move(e.at, e.button);
    case Event::Release:
        return t.release(e.at, e.button);
    }
    // Reached only for a kind value outside the enum; it gives the same empty outcome as a tool
    // row.
    return {};
}

// Feeds a whole table to one fresh DrawingTools, so each scenario starts idle with no tool. After
// every event it checks state, tool and effect. It checks geometry only when an effect is
// expected, and each failure carries the table's name and its 1-based step.
void play(const char* name, const QList<Event>& events)
{
    DrawingTools t;
    int step = 0;
    for (const Event& e : events) {
        // Counted before the checks, so the first event reports as step 1.
        ++step;
        const DrawingTools::Outcome o = run(t, e);
        EXPECT_EQ(t.state(), e.state) << name << " step " << step;
        EXPECT_EQ(t.tool(), e.toolAfter) << name << " step " << step;
        EXPECT_EQ(o.effect, e.effect) << name << " step " << step;
        // A line comes back in o.line, not o.rect. Its end points become the corners of a QRectF,
        // which keeps p1 as top-left and p2 as bottom-right without normalising, so the line's
        // direction is compared too.
        if (e.effect == Effect::DrawLine) {
            EXPECT_EQ(QRectF(o.line.p1(), o.line.p2()), e.rect) << name << " step " << step;
        } else if (e.effect != Effect::None) {
            EXPECT_EQ(o.rect, e.rect) << name << " step " << step;
        }
    }
}

// The names handed to chooseTool and expected back from tool(); the eraser's name is "erase".
const QString line = QStringLiteral("line");
const QString rect = QStringLiteral("rect");
const QString label = QStringLiteral("label");
const QString pic = QStringLiteral("pic");
const QString eraser = QStringLiteral("erase");

}  // namespace

// The states these tables expect are 0 once a tool is chosen and before any press, 1 while a
// button is down, and 2 after a left release or after a label or picture is made.
TEST(DrawingToolsTest, EventTables)
{
    // A right press at (1000,1000) and release at (3000,2000) go straight back to state 0. The
    // release returns DrawLine from the press point to the release point and clears the tool.
    play("right drag draws a line at once and clears the tool",
         {{Event::Tool, line, {}, Qt::NoButton, 0, line},
          {Event::Press, {}, {1000, 1000}, Qt::RightButton, 1, line},
          {Event::Move, {}, {3000, 2000}, Qt::RightButton, 1, line},
          {Event::Release, {}, {3000, 2000}, Qt::RightButton, 0, QString(), Effect::DrawLine,
           QRectF(QPointF(1000, 1000), QPointF(3000, 2000))}});
    // The left drag from (1000,1000) to (2000,1500) makes a 1000×500 box. Afterwards the box rides
    // the mouse by its bottom-right corner: at (5000,4000) it spans x 4000–5000 and y 3500–4000,
    // which is QRectF(4000,3500,1000,500).
    play("left release leaves the box movable; a right click draws it where it was moved",
         {{Event::Tool, rect, {}, Qt::NoButton, 0, rect},
          {Event::Press, {}, {1000, 1000}, Qt::LeftButton, 1, rect},
          {Event::Move, {}, {2000, 1500}, Qt::LeftButton, 1, rect},
          {Event::Release, {}, {2000, 1500}, Qt::LeftButton, 2, rect},
          {Event::Move, {}, {5000, 4000}, Qt::NoButton, 2, rect},
          {Event::Press, {}, {5000, 4000}, Qt::RightButton, 1, rect},
          {Event::Release, {}, {5000, 4000}, Qt::RightButton, 0, QString(), Effect::DrawBox,
           QRectF(4000, 3500, 1000, 500)}});
    // The line runs from (100,100) to (600,300). Moving to (1600,1300) puts the end point there
    // and shifts the start by the same (1000,1000), to (1100,1100).
    play("a movable line follows the mouse by its end point",
         {{Event::Tool, line, {}, Qt::NoButton, 0, line},
          {Event::Press, {}, {100, 100}, Qt::LeftButton, 1, line},
          {Event::Move, {}, {600, 300}, Qt::LeftButton, 1, line},
          {Event::Release, {}, {600, 300}, Qt::LeftButton, 2, line},
          {Event::Move, {}, {1600, 1300}, Qt::NoButton, 2, line},
          {Event::Press, {}, {1600, 1300}, Qt::RightButton, 1, line},
          {Event::Release, {}, {1600, 1300}, Qt::RightButton, 0, QString(), Effect::DrawLine,
           QRectF(QPointF(1100, 1100), QPointF(1600, 1300))}});
    // Dragging up and left from (3000,3000) to (1000,2500) gives the normalised
    // QRectF(1000,2500,2000,500). State stays 2 with the tool cleared, so the later move yields
    // nothing.
    play("the label tool makes a label in the dotted rectangle, dragged in any direction",
         {{Event::Tool, label, {}, Qt::NoButton, 0, label},
          {Event::Press, {}, {3000, 3000}, Qt::RightButton, 1, label},
          {Event::Move, {}, {1000, 2500}, Qt::RightButton, 1, label},
          {Event::Release, {}, {1000, 2500}, Qt::RightButton, 2, QString(), Effect::MakeLabel,
           QRectF(1000, 2500, 2000, 500)},
          {Event::Move, {}, {9000, 9000}, Qt::NoButton, 2, QString()}});
    // The left drag makes a 2000×600 box at (1000,1000). The move and the right press and drag
    // that follow stay in state 2 and do not shift it. The right release makes the label at the
    // box as drawn, not at the mouse.
    play("a text box drawn with the left button becomes the label where it was drawn",
         {{Event::Tool, label, {}, Qt::NoButton, 0, label},
          {Event::Press, {}, {1000, 1000}, Qt::LeftButton, 1, label},
          {Event::Move, {}, {3000, 1600}, Qt::LeftButton, 1, label},
          {Event::Release, {}, {3000, 1600}, Qt::LeftButton, 2, label},
          {Event::Move, {}, {2000, 1300}, Qt::NoButton, 2, label},
          {Event::Press, {}, {2000, 1300}, Qt::RightButton, 2, label},
          {Event::Move, {}, {2010, 1310}, Qt::RightButton, 2, label},
          {Event::Release,
           {},
           {2010, 1310},
           Qt::RightButton,
           0,
           QString(),
           Effect::MakeLabel,
           QRectF(1000, 1000, 2000, 600)}});
    // Choosing the label tool again resets to state 0. A right click at (4000,4200) with no drag
    // then gives a zero-size rect at the click, not the earlier 2000×500 one.
    play("a right click with the label tool gives an empty box at the click, not an older one",
         {{Event::Tool, label, {}, Qt::NoButton, 0, label},
          {Event::Press, {}, {3000, 3000}, Qt::RightButton, 1, label},
          {Event::Move, {}, {1000, 2500}, Qt::RightButton, 1, label},
          {Event::Release,
           {},
           {1000, 2500},
           Qt::RightButton,
           2,
           QString(),
           Effect::MakeLabel,
           QRectF(1000, 2500, 2000, 500)},
          {Event::Tool, label, {}, Qt::NoButton, 0, label},
          {Event::Press, {}, {4000, 4200}, Qt::RightButton, 1, label},
          {Event::Release,
           {},
           {4000, 4200},
           Qt::RightButton,
           2,
           QString(),
           Effect::MakeLabel,
           QRectF(4000, 4200, 0, 0)}});
    // A right drag from (500,600) to (1500,1600) gives a 1000×1000 rect. The tool is cleared and
    // state is left at 2.
    play("the picture tool places the picture",
         {{Event::Tool, pic, {}, Qt::NoButton, 0, pic},
          {Event::Press, {}, {500, 600}, Qt::RightButton, 1, pic},
          {Event::Move, {}, {1500, 1600}, Qt::RightButton, 1, pic},
          {Event::Release, {}, {1500, 1600}, Qt::RightButton, 2, QString(), Effect::PlacePicture,
           QRectF(500, 600, 1000, 1000)}});
    // A move with no button erases nothing. Only a move with the left button held returns Erase
    // with the expected rect. The release clears the tool, so a later left-held move erases
    // nothing.
    play("the eraser wipes along the stroke while the left button is held and serves one stroke",
         {{Event::Tool, eraser, {}, Qt::NoButton, 0, eraser},
          {Event::Move, {}, {100, 100}, Qt::NoButton, 0, eraser},
          {Event::Press, {}, {1000, 1000}, Qt::LeftButton, 1, eraser},
          {Event::Move, {}, {1200, 900}, Qt::LeftButton, 1, eraser, Effect::Erase, QRectF(985, 915, 230, 70)},
          {Event::Release, {}, {1200, 900}, Qt::LeftButton, 2, QString()},
          {Event::Move, {}, {2000, 2000}, Qt::LeftButton, 2, QString()}});
    // With no tool chosen, a stray release and a left press and release all leave state 0 and
    // return no effect.
    play("a release before any press does nothing; a press without a tool keeps the state",
         {{Event::Release, {}, {500, 500}, Qt::RightButton, 0, QString()},
          {Event::Press, {}, {500, 500}, Qt::LeftButton, 0, QString()},
          {Event::Release, {}, {500, 500}, Qt::LeftButton, 0, QString()}});
}

// statusTool names the tool while drawing and is empty once the release has drawn the line and
// cleared it. positionText is fed twips at 567 per centimetre.
TEST(DrawingToolsTest, StatusShowsTheToolAndThePositionCutToMillimetres)
{
    DrawingTools t;
    t.chooseTool(QStringLiteral("line"));
    EXPECT_EQ(t.press({567, 567}, Qt::RightButton).statusTool, QStringLiteral("line"));
    EXPECT_EQ(t.release({600, 600}, Qt::RightButton).statusTool, QString());

    // The value 3.17 cm shows as 3.1 and 12.99 as 12.9, so the digit is cut, not rounded; whole
    // centimetres show without a decimal.
    EXPECT_EQ(DrawingTools::positionText({5 * 567, 3.17 * 567}), QStringLiteral("当前鼠标位置（cm）  5,3.1"));
    EXPECT_EQ(DrawingTools::positionText({0, 12.99 * 567}), QStringLiteral("当前鼠标位置（cm）  0,12.9"));
}
