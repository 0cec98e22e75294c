// The class-code page's two lists scroll as lists: the range ends at the last row, the wheel
// scrolls wherever the pointer is over a list, and the row with the focus is always in view.
#include "OptionsFixture.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// The lists by the number in their object names.
constexpr int kClassList = 0;
// Any index other than kClassList picks the type rows in rowWidget.
constexpr int kTypeList = 1;

// Opens the window on the class-code page with a chosen number of rows. It finds a list, its
// scroll bar and its row widgets by array name, and tests whether a widget shows whole inside a
// list.
class CodeListTest : public OptionsFixture
{
protected:
    // count incoming types of one class each: count rows in each list.
    frmOptions* openWithRows(int count)
    {
        // Each incoming type t gets exactly one class, in-t^1. This gives both code lists count
        // rows.
        QStringList types, lines;
        for (int t = 0; t < count; ++t) {
            types << QStringLiteral("类型%1").arg(t);
            lines << QStringLiteral("in-%1^1=类别%1\nin-%1^Count=1").arg(t);
        }
        writeIni(QStringLiteral("[FileType]\nInceptTypeCount=%1\nIssueTypeCount=0\n"
                                "[FileClass]\n%2\n[No-Rule]\nComp=U\nIn-Out=I,O\nLinkSymbol=-\nNoDigitsCount=3\n")
                     .arg(count)
                     .arg(lines.join(u'\n')));
        // A long list is kept in pieces, as the program writes it.
        modGeneral::WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), types.join(u','));
        frmOptions* w = open(frmOptions::ClassCodePageNo);
        // The main window is activated and pending events are run, so the focus and key events
        // below reach the boxes.
        QApplication::setActiveWindow(main);
        main->activateWindow();
        QApplication::processEvents();
        return w;
    }
    QWidget* list(int index) { return window()->findChild<QWidget*>(modGeneral::ArrayName("pic1", index)); }
    QScrollBar* bar(int index) { return window()->findChild<QScrollBar*>(modGeneral::ArrayName("FlatScrollBar", index)); }
    template <typename T>
    T* rowWidget(int index, int row, bool label = false)
    {
        // With label set, the tip label beside the box is found instead of the box.
        const char* base = index == kClassList ? (label ? "lblClassSymbolTip" : "txtClassSymbol")
                                               : (label ? "lblTypeSymbolTip" : "txtTypeSymbol");
        return window()->findChild<T*>(modGeneral::ArrayName(base, row));
    }
    // The widget shows wholly inside the list, left of its bar.
    bool inView(int index, const QWidget* w)
    {
        QWidget* l = list(index);
        if (!w || !l || !w->isVisible())
            return false;
        // The view is the list's area to the left of its scroll bar. The bar's x is used as the
        // width.
        const QRect view(0, 0, bar(index)->x(), l->height());
        // A widget only partly inside the view counts as out of view.
        return view.contains(QRect(w->mapTo(l, QPoint()), w->size()));
    }
};

TEST_F(CodeListTest, TheRangeEndsAtTheLastRowWhateverTheCount)
{
    // 3000 rows checks that the range still ends at the last row for a long list.
    for (int count : {12, 300, 3000}) {
        SCOPED_TRACE(count);
        openWithRows(count);
        for (int index : {kTypeList, kClassList}) {
            QScrollBar* b = bar(index);
            b->setValue(b->maximum());
            QApplication::processEvents();
            auto* last = rowWidget<QLineEdit>(index, count - 1);
            ASSERT_TRUE(inView(index, last)) << index;
            EXPECT_TRUE(inView(index, rowWidget<QLabel>(index, count - 1, true))) << index;
            // No empty space below it: less than a row's pitch to the bottom of the list.
            const int below = list(index)->height() - last->mapTo(list(index), QPoint(0, last->height())).y();
            EXPECT_LT(below, Twips::toPixels(350)) << index;
            b->setValue(0);
            QApplication::processEvents();
            EXPECT_TRUE(inView(index, rowWidget<QLineEdit>(index, 0))) << index;
        }
        closeWindow();
    }
}

TEST_F(CodeListTest, TheWheelScrollsTheListWhereverThePointerIsOverIt)
{
    openWithRows(60);
    for (int index : {kTypeList, kClassList})
        for (bool label : {false, true}) {
            SCOPED_TRACE(label ? "over a label" : "over a box");
            QScrollBar* b = bar(index);
            b->setValue(0);
            QApplication::processEvents();
            QWidget* target = label ? static_cast<QWidget*>(rowWidget<QLabel>(index, 2, true))
                                    : static_cast<QWidget*>(rowWidget<QLineEdit>(index, 2));
            ASSERT_NE(target, nullptr);
            const QPointF at = QPointF(target->rect().center());
            // An angle delta of -120 is one wheel notch downward. The event goes straight to the
            // box or label under the pointer, not to the list.
            QWheelEvent down(at, QPointF(target->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, -120), Qt::NoButton,
                             Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(target, &down);
            QApplication::processEvents();
            // The list scrolled, even though the event was sent to a child of the list.
            EXPECT_GT(b->value(), 0) << index;
        }
}

TEST_F(CodeListTest, TabAndEnterBringTheRowWithTheFocusIntoView)
{
    openWithRows(40);
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents();
    };
    const struct {
        int index;
        Qt::Key key;
    } walks[] = {{kTypeList, Qt::Key_Return}, {kClassList, Qt::Key_Tab}};
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.index);
        rowWidget<QLineEdit>(walk.index, 0)->setFocus();
        QApplication::processEvents();
        // Moving from row 0 through row 39 covers all 40 rows, and each row must be in view when
        // it takes the focus.
        for (int k = 1; k < 40; ++k) {
            press(walk.key);
            ASSERT_EQ(QApplication::focusWidget(), rowWidget<QLineEdit>(walk.index, k)) << k;
            ASSERT_TRUE(inView(walk.index, QApplication::focusWidget())) << k;
        }
        // The walk back starts at row 38, one above the last row, and ends at row 0.
        for (int k = 38; k >= 0; --k) {
            press(Qt::Key_Tab, Qt::ShiftModifier);
            ASSERT_EQ(QApplication::focusWidget(), rowWidget<QLineEdit>(walk.index, k)) << k;
            ASSERT_TRUE(inView(walk.index, QApplication::focusWidget())) << k;
        }
    }
}

}  // namespace
