// The drawing window inside the real main window: opened by 图纸收发 with its command locked,
// one register window at a time, the Enter walk through the entry fields, closing.
#include "registers/drawing/frmDrawing.h"
#include "support/MainWindowFixture.h"

#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTextEdit>

using namespace modGeneral;

class DrawingLifecycleTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        standIns.add(QStringLiteral("frmInfile"), Windows::Kind::Child);
    }
    frmDrawing* openDrawing()
    {
        main->M_Rec_Drawing->trigger();
        QApplication::processEvents();
        return Windows::find<frmDrawing>(QStringLiteral("frmDrawing"));
    }
};

TEST_F(DrawingLifecycleTest, DrawingCommandLocksItselfUntilTheWindowCloses)
{
    ASSERT_TRUE(DrawingEnabled);
    Windows::show(QStringLiteral("frmInfile"));
    frmDrawing* w = openDrawing();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile"))) << "one register window at a time";
    EXPECT_FALSE(main->M_Rec_Drawing->isEnabled());
    EXPECT_FALSE(main->button(4)->isEnabled());
    EXPECT_EQ(GetStatusText(2), QStringLiteral("编辑新记录"));
    EXPECT_TRUE(frameOf(w)->isMaximized());

    ModifyMode = true;
    w->cmdClose_Click();
    QApplication::processEvents();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmDrawing")));
    EXPECT_TRUE(main->M_Rec_Drawing->isEnabled());
    EXPECT_TRUE(main->button(4)->isEnabled());
    EXPECT_FALSE(ModifyMode);
}

TEST_F(DrawingLifecycleTest, EnterMovesThroughTheFieldsInTabOrder)
{
    frmDrawing* w = openDrawing();
    ASSERT_NE(w, nullptr);
    const auto enterIn = [w](QWidget* from) {
        from->setFocus();
        QApplication::processEvents();
        QTest::keyClick(from, Qt::Key_Return);
        QApplication::processEvents();
        return QApplication::focusWidget();
    };
    EXPECT_EQ(enterIn(w->txtInput[5]), w->txtInput[6]) << "收图日期 → 图 来 源";
    EXPECT_EQ(enterIn(w->txtInput[9]), w->txtInput[1]);
    EXPECT_EQ(FocusedFieldIndex, 1);
    QWidget* afterReceiver = enterIn(w->txtInput[7]);
    EXPECT_TRUE(afterReceiver == w->cobSpecialist || afterReceiver->parentWidget() == w->cobSpecialist);
    w->SSTab1->setCurrentIndex(0);
    EXPECT_EQ(enterIn(w->txtInput[8]), w->rtbSignedContent) << "签发人 → 签发内容";
}

// A box shown while the window loads (on a root without drawings: "尚无记录在库！") is a window of
// its own, which takes the activation and the keyboard focus from the main window and gives them
// back when answered. The register then stands in front, maximised as every register opens, also
// beside a window that is not maximised (每日提示) and after another register that was maximised.
TEST_F(DrawingLifecycleTest, ABoxDuringTheLoadLeavesTheWindowInFrontAndMaximised)
{
    WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), QStringLiteral("J01,J02"));
    WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"), QStringLiteral("结构"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    Windows::show(QStringLiteral("frmTip"));
    Windows::show(QStringLiteral("frmInfile"));
    frameOf(Windows::find(QStringLiteral("frmInfile")))->showMaximized();
    QApplication::processEvents();
    dialogs.onMessage = [this](const FakeDialogs::Shown&) {
        QDialog box;
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        box.close();
    };
    frmDrawing* w = openDrawing();
    dialogs.onMessage = nullptr;
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("尚无记录在库！"));
    // The main window has the activation back, and the area has done what it does then.
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(main->MdiArea->activeSubWindow(), frameOf(w));
    EXPECT_TRUE(frameOf(w)->isMaximized());
}
