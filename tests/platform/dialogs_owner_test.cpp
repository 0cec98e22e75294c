// The window a message box belongs to: the window manager stacks a box above that window, so the
// dialogs layer gives every box a shown window in front, whatever window asked for it.
#include "platform/Dialogs.h"
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

class DialogsOwnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Dialogs::setBackend(&dialogs);
        back.setWindowTitle(QStringLiteral("后面的窗口"));
        front.setWindowTitle(QStringLiteral("前面的窗口"));
        inBack = new QLabel(QStringLiteral("字段"), &back);
        (new QVBoxLayout(&back))->addWidget(inBack);
        for (QWidget* w : {&back, &front}) {
            w->resize(200, 100);
            w->show();
        }
    }
    void TearDown() override { Dialogs::setBackend(nullptr); }

    static bool activate(QWidget* w)
    {
        w->activateWindow();
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    }
    // The window the layer gave a box asked for by parent.
    QWidget* ownerFor(QWidget* parent)
    {
        dialogs.clear();
        Dialogs::msgBox(QStringLiteral("提示"), Dialogs::Style::Information, QStringLiteral("提示"), parent);
        return dialogs.shown.isEmpty() ? nullptr : dialogs.shown.last().parent.data();
    }

    FakeDialogs dialogs;
    QWidget back;
    QWidget front;
    QLabel* inBack = nullptr;
};

TEST_F(DialogsOwnerTest, ABoxBelongsToTheShownWindowInFront)
{
    ASSERT_TRUE(activate(&back));
    // The asking window is in front: the box is its own.
    EXPECT_EQ(ownerFor(inBack), inBack);
    EXPECT_EQ(ownerFor(nullptr), &back);

    // Another window of the program came in front: the box comes up over that one.
    ASSERT_TRUE(activate(&front));
    EXPECT_EQ(ownerFor(inBack), &front);
    EXPECT_EQ(ownerFor(&back), &front);

    // A window that stays on top is in front whichever window is active.
    QWidget onTop(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    onTop.show();
    ASSERT_TRUE(activate(&front));
    EXPECT_EQ(ownerFor(&onTop), &onTop);

    // A hidden or closing window gives its box to the window in front.
    ASSERT_TRUE(activate(&back));
    front.close();
    EXPECT_EQ(ownerFor(&front), &back);
    inBack->hide();
    EXPECT_EQ(ownerFor(inBack), &back);

    // An open modal dialog is in front of every other window.
    QDialog modal(&back);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    EXPECT_EQ(ownerFor(inBack), &modal);
    EXPECT_EQ(ownerFor(&back), &modal);
}

}  // namespace
