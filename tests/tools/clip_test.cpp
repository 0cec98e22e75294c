// The clipboard history: capture (leaving the clipboard as it is), delete, paste into the focused
// register field, parking.
#include "support/ToolsFixture.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "shell/frmMain.h"
#include "tools/frmClip.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRect>
#include <QTest>

namespace {

class ClipTest : public ToolsFixture
{
protected:
    void SetUp() override
    {
        ToolsFixture::SetUp();
        // The clipboard outlives a test; each starts with an empty one.
        QGuiApplication::clipboard()->clear();
    }
    frmClip* openClip()
    {
        main->M_Tool_Clip->trigger();
        auto* w = Windows::find<frmClip>(QStringLiteral("frmClip"));
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Copies a text elsewhere; the history hears of it from the clipboard.
    static void copy(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        QCoreApplication::processEvents();
    }
    static QStringList entries(frmClip* w)
    {
        QStringList all;
        for (int k = 0; k < frmClip::kEntries; ++k)
            all << w->entry(k);
        return all;
    }
    static QStringList filled(const QStringList& texts)
    {
        QStringList all = texts;
        while (all.size() < frmClip::kEntries)
            all << QString();
        return all;
    }
};

TEST_F(ClipTest, CopiedTextsEnterTheHistoryAndStayOnTheClipboard)
{
    // A text copied before the window opens is its first entry.
    copy(QStringLiteral("A"));
    frmClip* w = openClip();
    EXPECT_TRUE(modGeneral::ClipWindowShown);
    EXPECT_EQ(entries(w), filled({"A"}));
    for (const char* text : {"B", "C"})
        copy(QString::fromLatin1(text));
    EXPECT_EQ(entries(w), filled({"C", "B", "A"}));
    // The desktop's clipboard keeps the copy however long the history stays open.
    clock.advance(10000);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("C"));

    // The newest text again adds nothing.
    copy(QStringLiteral("C"));
    EXPECT_EQ(entries(w), filled({"C", "B", "A"}));

    // An image or nothing on the clipboard is no text.
    QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
    QCoreApplication::processEvents();
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(entries(w), filled({"C", "B", "A"}));

    // A ninth text pushes the oldest out.
    for (const char* text : {"4", "5", "6", "7", "8", "9"})
        copy(QString::fromLatin1(text));
    EXPECT_EQ(entries(w), (QStringList{"9", "8", "7", "6", "5", "4", "C", "B"}));
}

TEST_F(ClipTest, DeletingAnEntryMovesTheLaterOnesUp)
{
    frmClip* w = openClip();
    for (const char* text : {"e", "d", "c", "b", "a"})
        copy(QString::fromLatin1(text));
    w->lblClip_RightClick(2);
    EXPECT_TRUE(w->M_Del_CurItem->isEnabled());
    EXPECT_TRUE(w->m_del_all->isEnabled());
    w->m_del->hide();
    w->M_Del_CurItem->trigger();
    EXPECT_EQ(entries(w), filled({"a", "b", "d", "e"}));

    w->lblClip_RightClick(6);
    EXPECT_FALSE(w->M_Del_CurItem->isEnabled());
    w->m_del->hide();
    w->m_del_all->trigger();
    EXPECT_EQ(entries(w), filled({}));
    EXPECT_FALSE(w->m_del_all->isEnabled() && !w->entry(0).isEmpty());
}

TEST_F(ClipTest, ADoubleClickPastesIntoTheFocusedFieldUnlessItIsLocked)
{
    openRegister();
    frmClip* w = openClip();
    copy(QStringLiteral("  第一  "));
    copy(QStringLiteral("second"));

    // Before any register field has had the focus nothing happens.
    modGeneral::FocusedFieldIndex = 0;
    QTest::mouseDClick(w->lblClip[1], Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("abcdef"));
    EXPECT_FALSE(w->isUsed(1));

    modGeneral::FocusedFieldIndex = 1;
    field->setSelection(1, 2);  // "bc"
    QTest::mouseDClick(w->lblClip[1], Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("a第一def"));
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    EXPECT_TRUE(w->isUsed(1));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // A used entry keeps its mark when a new text pushes it down.
    copy(QStringLiteral("third"));
    EXPECT_TRUE(w->isUsed(2));
    EXPECT_FALSE(w->isUsed(1));

    lockedField->setFocus();
    QTest::mouseDClick(w->lblClip[0], Qt::LeftButton);
    EXPECT_EQ(lockedField->text(), QStringLiteral("abcdef"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("不能执行所请求的操作：\r当前单元格处于锁定状态！          "));
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("错误"));
    EXPECT_FALSE(w->isUsed(0));
}

TEST_F(ClipTest, ClosingLeavesTheClipboardAsItIsAndNothingReachesTheDisk)
{
    const QString secret = QStringLiteral("只在内存中的文字 memory-only-7731");
    // The window deletes itself when it closes.
    QPointer<frmClip> w = openClip();
    copy(secret);
    w->lblCloseMe_Click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Windows::find(QStringLiteral("frmClip")), nullptr);
    EXPECT_FALSE(modGeneral::ClipWindowShown);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), secret);

    // No file of the installation holds the text, in any of the program's encodings.
    QDirIterator it(home(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains("memory-only-7731")) << it.filePath().toStdString();
    }

    // Emptying the history empties neither the clipboard then nor at the close.
    copy(QStringLiteral("old"));
    w = openClip();
    w->ClearAll();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
    w->lblCloseMe_Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("old"));
}

TEST_F(ClipTest, ItParksAtTheRightEdgeAndComesOutUnderThePointer)
{
    frmClip* w = openClip();
    EXPECT_EQ(w->x(), w->parkedLeft());
    EXPECT_EQ(w->parkedLeft(), main->width() - 3);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);

    QCursor::setPos(w->x() + 1, w->y() + w->height() / 2);
    clock.advance(400);
    EXPECT_EQ(w->x(), w->shownLeft());
    EXPECT_EQ(w->x() + w->width(), main->width() + 1);

    QCursor::setPos(10, 10);
    clock.advance(400);
    EXPECT_EQ(w->x(), w->parkedLeft());
}

// Parked, the window is only the strip that shows, inside the main window: no part of it lies
// beyond the edge, where a window manager may refuse to put it and leave a wider strip over the
// windows beside. The pointer anywhere on the strip brings it out.
TEST_F(ClipTest, ParkedItIsOnlyItsStripAndThePointerAnywhereOnItBringsItOut)
{
    frmClip* w = openClip();
    const QRect strip = w->geometry();
    EXPECT_EQ(strip.right(), main->width() - 1);
    EXPECT_EQ(strip.width(), 3);

    QCursor::setPos(strip.left(), strip.center().y());
    clock.advance(400);
    EXPECT_EQ(w->x(), w->shownLeft());
    EXPECT_GT(w->width(), 100);
    // Out, it stays out while the pointer is over it.
    QCursor::setPos(w->x() + 10, w->y() + 10);
    clock.advance(400);
    EXPECT_EQ(w->x(), w->shownLeft());

    QCursor::setPos(10, 10);
    clock.advance(400);
    EXPECT_EQ(w->geometry(), strip);
}

}  // namespace
