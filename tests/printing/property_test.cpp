// The object property dialog: it edits the object selected last, refuses what is not a number,
// keeps font sizes with their fraction, and what it changes reaches the file through a save.
#include "DesignerFixture.h"

#include "platform/CodePage.h"
#include "platform/report/Fonts.h"
#include "printing/designer/frmProperty.h"
#include "registers/common/window/RecordPrinting.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace modPrint;

// Fixture for the property dialog tests; its two helpers share the designer built by design() and
// the template file it saves to.
class PropertyTest : public DesignerFixture
{
protected:
    // Sets the selection globals before M_Prop_Click so the dialog fills itself for that object;
    // the lookup returns null if no frmProperty is loaded, which callers assert against.
    frmProperty* open(frmPrint* w, const QString& kind, int index)
    {
        SelectedObjectKind = kind;
        SelectedObjectIndex = index;
        w->M_Prop_Click();
        return Windows::find<frmProperty>(QStringLiteral("frmProperty"));
    }
    // Reads the saved template in_d.fmt back through the code page, so saved lines can be matched
    // as Unicode text.
    QString savedText() { return CodePage::toUnicode(bytesOf(templateFile(QStringLiteral("in_d.fmt")))); }
};

// Centimetres map to twips at 567 per cm: 3.187637 cm is about 1807.39 twips, 3.17 cm gives
// 1797.39, 4 cm gives 2268 and 2.5 cm gives 1417.5.
TEST_F(PropertyTest, PositionAndSizeApplyInCentimetresAndNonNumbersAreRefused)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    frmProperty* p = open(w, QStringLiteral("lblField"), 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Frame1->title(), QStringLiteral("对象-接收号："));
    EXPECT_EQ(p->txtX->text(), QStringLiteral("3.187637"));
    EXPECT_FALSE(p->txtPicPath->isEnabled());

    p->txtX->setText(QStringLiteral("3.17"));
    p->txtWidth->setText(QStringLiteral("2.5"));
    p->txtY->setText(QStringLiteral("abc"));
    // With Y set to "abc", OK shows a single message and keeps the dialog open; the valid X is not
    // applied either, since the left edge stays at 1807.39.
    p->cmdOK_Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("必须输入数字")));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmProperty")));
    EXPECT_NEAR(w->picPaper->captions[0]->twips().left(), 1807.39, 1e-6);

    p->txtY->setText(QStringLiteral("4"));
    p->cmdOK_Click();
    // Lets the deferred unload run before checking that the dialog has closed.
    QApplication::processEvents();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmProperty")));
    const QRectF r = w->picPaper->captions[0]->twips();
    EXPECT_NEAR(r.left(), 1797.39, 1e-6);
    EXPECT_NEAR(r.top(), 2268, 1e-6);
    EXPECT_NEAR(r.width(), 1417.5, 1e-6);
}

// Caption indexes passed to open() are one-based, so index 2 edits captions[1] and value index 1
// edits values[0].
TEST_F(PropertyTest, TheDialogFollowsTheSelectionAndEditsOnlyThatObject)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno"), QStringLiteral("filename")});
    frmProperty* p = open(w, QStringLiteral("lblField"), 2);
    p->txtName->setText(QStringLiteral("名称："));
    // The caption shows on the paper while it is typed.
    EXPECT_EQ(w->picPaper->captions[1]->text(), QStringLiteral("名称："));

    // Shown again for a value label: filled anew for it, the caption label left alone.
    frmProperty* again = open(w, QStringLiteral("lblValue"), 1);
    // Opening again reuses the loaded dialog instead of creating a second one.
    EXPECT_EQ(again, p);
    EXPECT_EQ(p->Frame1->title(), QStringLiteral("对象-接收号"));
    // For a value label the name box is disabled and word wrap is enabled, the reverse of a
    // caption's case.
    EXPECT_FALSE(p->txtName->isEnabled());
    EXPECT_TRUE(p->chkWordwrap->isEnabled());
    p->chkWordwrap->setChecked(true);
    p->cmdOK_Click();
    EXPECT_TRUE(w->picPaper->values[0]->wrap);
    // The first caption keeps its own text, so OK wrote only to the selected value label.
    EXPECT_EQ(w->picPaper->captions[0]->text(), QStringLiteral("接收号："));
    EXPECT_EQ(w->picPaper->captions[1]->text(), QStringLiteral("名称："));
}

TEST_F(PropertyTest, FontSizesKeepTheirFractionAndUnderlineIsSavedAndPrinted)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno"), QStringLiteral("filename")});
    frmProperty* p = open(w, QStringLiteral("lblValue"), 1);
    // The clerk keeps the face the dialog opened with (宋体's face on this machine).
    QFont chosen(Report::substituteFamily(QStringLiteral("宋体")));
    chosen.setPointSizeF(10.5);
    chosen.setUnderline(true);
    // Queues the font and colour that the next font dialog will return.
    dialogs.fontNext(chosen, QColor(0, 0, 255));
    p->cmdFont_Click();
    // With this box checked, OK applies the chosen font to every value label, which the loop below
    // checks; captions keep 9.75.
    p->chkSameFont->setChecked(true);
    p->cmdOK_Click();
    for (const DesignLabel* v : w->picPaper->values) {
        EXPECT_EQ(v->templateFont().size, 10.5);
        EXPECT_TRUE(v->templateFont().underline);
        EXPECT_EQ(v->templateFont().name, QStringLiteral("宋体"));  // the substituted face is not stored
    }
    EXPECT_EQ(w->picPaper->captions[0]->templateFont().size, 9.75);

    ASSERT_TRUE(w->cmdSave_Click());
    // The colour field 16711680 equals 255 × 65536, which is the blue QColor(0, 0, 255) with its
    // blue part in the high byte.
    EXPECT_TRUE(savedText().contains(QStringLiteral("1=inceptno|3127.39|1950.18|1860|210|宋体|10.5|False||False|True|False|16711680|False")));
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("inceptno"), QStringLiteral("N-1")}}});
    // Printing uses the template saved just before, and the inserted row supplies the value text
    // N-1.
    RecordPrinting::PrintWithTemplate(1);
    const PrintSheet sheet = designer()->picPaper->sheet();
    // Two fields give four texts; texts[2] carries the value N-1 with the saved underline, size
    // and colour.
    ASSERT_EQ(sheet.texts.size(), 4);
    EXPECT_EQ(sheet.texts[2].text, QStringLiteral("N-1"));
    EXPECT_TRUE(sheet.texts[2].font.underline);
    EXPECT_EQ(sheet.texts[2].font.size, 10.5);
    EXPECT_EQ(sheet.texts[2].font.colour, QColor(0, 0, 255));
}

// The font dialog lists a face by its name in the desktop's language (文泉驿正黑 for WenQuanYi Zen
// Hei under a Chinese one): keeping 黑体's face by any of its names keeps 黑体 in the template,
// while another face is stored by the name chosen.
TEST_F(PropertyTest, TheLayoutFamilyStaysWhenItsFaceIsKeptByAnyOfItsNames)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    TemplateFont hei = w->picPaper->values[0]->templateFont();
    hei.name = QStringLiteral("黑体");
    // Each case pairs the face name given to the font dialog with the family expected in the
    // template.
    const struct {
        const char* chosen;
        const char* stored;
    } cases[] = {
        {"文泉驿正黑", "黑体"},
        {"WenQuanYi Zen Hei", "黑体"},
        {"Liberation Sans", "Liberation Sans"},
    };
    for (const auto& c : cases) {
        // Resets the stored family to 黑体 on every pass, so no case depends on the one before it.
        w->picPaper->values[0]->setTemplateFont(hei);
        frmProperty* p = open(w, QStringLiteral("lblValue"), 1);
        ASSERT_NE(p, nullptr);
        QFont chosen(QString::fromUtf8(c.chosen));
        chosen.setPointSizeF(12);
        dialogs.fontNext(chosen, QColor(Qt::black));
        p->cmdFont_Click();
        p->cmdOK_Click();
        // Lets the dialog close before the next pass reopens it.
        QApplication::processEvents();
        EXPECT_EQ(w->picPaper->values[0]->templateFont().name, QString::fromUtf8(c.stored)) << c.chosen;
        EXPECT_EQ(w->picPaper->values[0]->templateFont().size, 12);
    }
}

TEST_F(PropertyTest, ThePictureFileAndVisibilityAreKeptBySavingAndObeyedByPrinting)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    const QString picture = userFolder() + QStringLiteral("/stamp.jpg");
    // A 60×40 image, so the printed picture's size can be checked against it.
    QImage red(60, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(picture, "JPG"));

    frmProperty* p = open(w, QStringLiteral("img"), 0);
    EXPECT_EQ(p->Frame1->title(), QStringLiteral("对象-图片"));
    EXPECT_FALSE(p->cmdFont->isEnabled());
    dialogs.fileNext(picture);
    // Browse takes the queued file name and puts it in the path box.
    p->cmdBrowse_Click();
    EXPECT_EQ(p->txtPicPath->text(), picture);
    // The file is not touched before a save.
    p->cmdOK_Click();
    // OK changes only the designer; the template file does not exist until cmdSave_Click writes
    // it.
    EXPECT_FALSE(QFile::exists(templateFile(QStringLiteral("in_d.fmt"))));
    EXPECT_FALSE(w->picPaper->img->isHidden());

    ASSERT_TRUE(w->cmdSave_Click());
    // The key is spelled "showpictrue" as written, and saved lines end with CRLF.
    EXPECT_TRUE(savedText().contains(QStringLiteral("showpictrue=1\r\n")));
    EXPECT_TRUE(savedText().contains(QStringLiteral("PicPath=") + picture + QStringLiteral("\r\n")));
    RecordPrinting::PrintWithTemplate(1);
    frmPrint* printing = designer();
    EXPECT_FALSE(printing->picPaper->img->isHidden());
    EXPECT_EQ(printing->picPaper->img->picture.size(), QSize(60, 40));
    // No message mentioning the template picture came up while printing.
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("模板图片")));

    // Hiding the picture is saved too; printing then shows none.
    printing->M_Print_Exit_Click();
    QApplication::processEvents();
    w = design(0, {QStringLiteral("inceptno")});
    p = open(w, QStringLiteral("img"), 0);
    // Puts the picture path back into the box, so the hidden picture still keeps its file when it
    // is saved.
    p->txtPicPath->setText(picture);
    p->chkHidePic->setChecked(true);
    p->cmdOK_Click();
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_TRUE(savedText().contains(QStringLiteral("showpictrue=0\r\n")));
    RecordPrinting::PrintWithTemplate(1);
    EXPECT_TRUE(designer()->picPaper->img->isHidden());
    EXPECT_FALSE(designer()->picPaper->sheet().pictureShown);
}

TEST_F(PropertyTest, LabelsAreDraggedInDesignModeOnly)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    DesignLabel* label = w->picPaper->captions[0];
    const QRectF before = label->twips();
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(label, QPoint(25, 15));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(5, 5));
    // One pixel is 15 twips, so a 20×10 pixel move shifts the label by 300×150 twips; the release
    // point does not undo the move.
    EXPECT_NEAR(label->twips().left(), before.left() + 20 * 15, 1e-6);
    EXPECT_NEAR(label->twips().top(), before.top() + 10 * 15, 1e-6);

    // A double-click opens the property dialog for the picture, never a label.
    QTest::mouseDClick(w->picPaper->img, Qt::LeftButton);
    EXPECT_EQ(SelectedObjectKind, QStringLiteral("img"));
    ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmProperty")));

    ASSERT_TRUE(w->cmdSave_Click());
    // After the save, printing opens a window that is not in design mode.
    RecordPrinting::PrintWithTemplate(1);
    DesignLabel* printed = designer()->picPaper->captions[0];
    const QRectF placed = printed->twips();
    QTest::mousePress(printed, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(printed, QPoint(25, 15));
    QTest::mouseRelease(printed, Qt::LeftButton, {}, QPoint(25, 15));
    // The same drag in the printing window leaves the label where it is.
    EXPECT_EQ(printed->twips(), placed);
}

TEST_F(PropertyTest, ThePictureMovesOnlyWhenDraggedNeverOnAClickOrDoubleClick)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    DesignLabel* img = w->picPaper->img;
    const QRectF before = img->twips();
    // A click or double-click without a move must not shift the picture.
    QTest::mouseClick(img, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(img->twips(), before);
    QTest::mouseDClick(img, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(img->twips(), before);
    ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmProperty")));
    // Closes the dialog opened by the double-click before the drag starts.
    Windows::unload(QStringLiteral("frmProperty"));

    // A drag drops the picture's top-left corner where the mouse is let go.
    QTest::mousePress(img, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(img, QPoint(40, 25));
    QTest::mouseRelease(img, Qt::LeftButton, {}, QPoint(40, 25));
    // The shift is 40×15 = 600 twips, the release x times 15, and not the 35-pixel distance from
    // the press point at x = 5.
    EXPECT_NEAR(img->twips().left(), before.left() + 40 * 15, 1e-6);
    EXPECT_NEAR(img->twips().top(), before.top() + 25 * 15, 1e-6);
    // A drag moves the picture without changing its size.
    EXPECT_EQ(img->twips().size(), before.size());
}
