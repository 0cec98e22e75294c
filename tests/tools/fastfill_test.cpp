// Quick fill: its phrase list from the settings, phrases and symbols filled into the focused
// register field.
#include "support/ToolsFixture.h"
#include "support/Bytes.h"
#include "support/FailingReads.h"

#include "core/modGeneral.h"
#include "shell/Windows.h"
#include "shell/frmMain.h"
#include "tools/frmFastFill.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

class FastFillTest : public ToolsFixture
{
protected:
    // Writes the list to the AutoFillItem/List setting before triggering the menu action, so the
    // window reads that list as it opens. The default holds an empty piece between two commas,
    // which tests an empty phrase. If no window is found, a failed expectation is recorded and
    // null is returned.
    frmFastFill* openFastFill(const QString& list = QStringLiteral("已阅,同意,,请办理"))
    {
        modGeneral::WriteChunkedIni(QStringLiteral("AutoFillItem"), QStringLiteral("List"), list);
        main->M_Tool_FastFill->trigger();
        auto* w = Windows::find<frmFastFill>(QStringLiteral("frmFastFill"));
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Looks the window up by name, so after the window has unloaded itself this reads false.
    static bool loaded() { return Windows::find(QStringLiteral("frmFastFill")) != nullptr; }
    // Finds a symbol button by its caption and returns null when no button has that caption.
    static QPushButton* symbol(frmFastFill* w, const QString& text)
    {
        for (QPushButton* b : w->cmdInsertSymbol)
            if (b->text() == text)
                return b;
        return nullptr;
    }
};

// The contrast ratio of two colours as the accessibility guidelines reckon it (1 to 21).
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(FastFillTest, ThePhrasesReadClearlyOnTheirBackground)
{
    // With no comma the whole string is one phrase, so the list holds a single item and its lower
    // part is empty.
    frmFastFill* w = openFastFill(QStringLiteral("同意同意同意同意"));
    const QImage shown = w->List1->viewport()->grab().toImage();
    const QRect item = w->List1->visualItemRect(w->List1->item(0));
    // The background is sampled two pixels in from the viewport's bottom right corner, below the
    // single item.
    const QColor background = shown.pixelColor(shown.width() - 2, shown.height() - 2);
    // The text's colour: the pixel of the phrase farthest from the background.
    QColor text = background;
    // Each pixel of the item's rectangle is compared against the best so far. The scan starts from
    // the background itself, whose contrast is 1, so any drawn text pixel replaces it.
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x)
            if (contrast(shown.pixelColor(x, y), background) > contrast(text, background))
                text = shown.pixelColor(x, y);
    EXPECT_GE(contrast(text, background), 4.5) << text.name().toStdString() << " on " << background.name().toStdString();
}

TEST_F(FastFillTest, ThePhrasesAreThePiecesOfTheSettingsList)
{
    frmFastFill* w = openFastFill();
    // Splitting on commas gives four pieces. The empty piece between the two commas stays as an
    // empty item rather than being dropped.
    ASSERT_EQ(w->List1->count(), 4);
    EXPECT_EQ(w->List1->item(0)->text(), QStringLiteral("已阅"));
    EXPECT_TRUE(w->List1->item(2)->text().isEmpty());
    EXPECT_EQ(w->List1->item(3)->text(), QStringLiteral("请办理"));
    QStringList captions;
    for (QPushButton* b : w->cmdInsertSymbol)
        captions << b->text();
    // The buttons' order fixes the indexes used by cmdInsertSymbol_Click: index 3 is "±".
    EXPECT_EQ(captions.join(QString()), QStringLiteral("～、×±δθφ，"));
    // Copy stays disabled until a symbol has been chosen and shown in Label1.
    EXPECT_FALSE(w->cmdCopy->isEnabled());
    // Unloads the window so that the next trigger opens it afresh and reads the new, empty list.
    Windows::unload(QStringLiteral("frmFastFill"));

    // An empty setting gives no items at all, not one empty item.
    w = openFastFill(QString());
    EXPECT_EQ(w->List1->count(), 0);
}

TEST_F(FastFillTest, ADoubleClickedPhraseGoesIntoTheFocusedFieldAndClosesTheWindow)
{
    openRegister();
    field->setSelection(2, 2);  // "cd"
    frmFastFill* w = openFastFill();

    // Before any register field has had the focus: nothing, and the window stays.
    modGeneral::FocusedFieldIndex = 0;
    w->List1_DblClick(w->List1->item(1));
    // Lets any queued close run before loaded() is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(loaded());
    EXPECT_EQ(field->text(), QStringLiteral("abcdef"));

    modGeneral::FocusedFieldIndex = 1;
    w->List1_DblClick(w->List1->item(1));
    QCoreApplication::processEvents();
    // The selected "cd" is replaced by item 1's phrase. The caret then goes to the end of the text
    // (6), not to the end of the phrase (4).
    EXPECT_EQ(field->text(), QStringLiteral("ab同意ef"));
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    EXPECT_FALSE(loaded());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(FastFillTest, ItClosesWhenAnotherWindowOfTheProgramBecomesActive)
{
    frmFastFill* w = openFastFill();
    // The fast-fill window is made active first, so that activating the main window afterwards is
    // a change of active window.
    QApplication::setActiveWindow(w);
    QCoreApplication::processEvents();
    ASSERT_TRUE(loaded());
    QApplication::setActiveWindow(main);
    QCoreApplication::processEvents();
    EXPECT_FALSE(loaded());
}

TEST_F(FastFillTest, ALockedFieldTakesNoPhraseAndNoSymbol)
{
    openRegister();
    // The locked field takes the focus before the window opens, so it is the target of the
    // insertion.
    lockedField->setFocus();
    frmFastFill* w = openFastFill();
    QTest::mouseClick(symbol(w, QStringLiteral("×")), Qt::LeftButton);
    EXPECT_EQ(lockedField->text(), QStringLiteral("abcdef"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("不能执行所请求的操作：\r当前单元格处于锁定状态！"));
    // The symbol is still shown even though the field refused it.
    EXPECT_EQ(w->Label1->text(), QStringLiteral("×"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(loaded());

    w->List1_DblClick(w->List1->item(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(lockedField->text(), QStringLiteral("abcdef"));
    // The phrase path shows the same message as the symbol path with trailing spaces added. Unlike
    // a symbol, a phrase closes the window even when it is refused.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("不能执行所请求的操作：\r当前单元格处于锁定状态！          "));
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
    EXPECT_FALSE(loaded());
}

TEST_F(FastFillTest, ASymbolReplacesTheSelectionOrGoesAfterTheWholeText)
{
    openRegister();
    field->setText(QStringLiteral("5"));
    field->setCursorPosition(0);
    frmFastFill* w = openFastFill();
    // The caret sits before the 5, but with nothing selected the symbol goes after the whole text:
    // "5" becomes "5±" and the caret ends at 2.
    w->cmdInsertSymbol_Click(3);  // "±" with nothing selected, the caret before the 5
    EXPECT_EQ(field->text(), QStringLiteral("5±"));
    EXPECT_EQ(field->cursorPosition(), 2);

    field->setText(QStringLiteral("5"));
    field->selectAll();
    w->cmdInsertSymbol_Click(3);
    EXPECT_EQ(field->text(), QStringLiteral("±"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("±"));
}

TEST_F(FastFillTest, WithoutAChildWindowASymbolIsOnlyShownAndCopied)
{
    // No register is open, so there is no field to fill and the symbol only reaches Label1.
    frmFastFill* w = openFastFill();
    QTest::mouseClick(symbol(w, QStringLiteral("θ")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(loaded());
    EXPECT_EQ(w->Label1->text(), QStringLiteral("θ"));
    ASSERT_TRUE(w->cmdCopy->isEnabled());
    QTest::mouseClick(w->cmdCopy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("θ"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Settings that cannot be read show no phrases, and the clerk is told why rather than left with
// an empty list.
TEST_F(FastFillTest, SettingsThatCannotBeReadShowNoListAndSayWhy)
{
    // The list is written while reads still work, and the file's bytes are kept to show later that
    // the failed read rewrote nothing.
    modGeneral::WriteChunkedIni(QStringLiteral("AutoFillItem"), QStringLiteral("List"), QStringLiteral("已阅,同意"));
    const QByteArray before = fileBytes(kdIni());
    // Clears the dialogs so that lastText() can only come from the failed read.
    dialogs.clear();
    {
        // Reads of kd.ini fail only while bad is in scope, which covers just the opening of the
        // window.
        FailingReads bad({QStringLiteral("/kd.ini")});
        main->M_Tool_FastFill->trigger();
    }
    auto* w = Windows::find<frmFastFill>(QStringLiteral("frmFastFill"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->List1->count(), 0);
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("读取“%1”时磁盘出错，快速填充列表未能读入。\r请检查该磁盘后再试。").arg(kdIni()));
    EXPECT_EQ(fileBytes(kdIni()), before);
}

}  // namespace
