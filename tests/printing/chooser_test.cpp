// The field chooser's lists and the designer's about box.
#include "DesignerFixture.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "printing/designer/DesignCanvas.h"
#include "printing/designer/DesignPaper.h"
#include "printing/designer/frmPAbout.h"
#include "printing/word/frmSelectObject_word.h"
#include "support/RefusingDatabase.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace modPrint;

using ChooserTest = DesignerFixture;

namespace {

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

}  // namespace

TEST_F(ChooserTest, ListsMoveEntriesAcrossAndBackToWhereTheyStood)
{
    frmSelectObject* c = choose(0, {});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(modGeneral::GetStatusText(2), QStringLiteral("选择要打印的数据字段"));
    const QStringList all = texts(c->lstAllField);
    EXPECT_EQ(all.size(), 22);  // the incoming table less its two class positions
    EXPECT_EQ(all.first(), QStringLiteral("一级分类"));
    EXPECT_FALSE(all.contains(QStringLiteral("firsttypeindex")));
    EXPECT_TRUE(c->cmdAdd[0]->isEnabled() && c->cmdAdd[2]->isEnabled());
    EXPECT_FALSE(c->cmdAdd[1]->isEnabled() || c->cmdAdd[3]->isEnabled());

    // ">" remembers the position; "<" puts the entry back there.
    c->lstAllField->setCurrentRow(3);
    c->cmdAdd_Click(2);
    EXPECT_EQ(texts(c->lstSelectField), QStringList{QStringLiteral("原文号")});
    c->lstSelectField->setCurrentRow(0);
    c->lstSelectField_Click();
    EXPECT_TRUE(c->cmdAdd[3]->isEnabled());
    c->cmdAdd_Click(3);
    EXPECT_EQ(texts(c->lstAllField), all);

    // ">>" after ">" holds only what was still available; the earlier choice is in neither list.
    c->lstAllField->setCurrentRow(1);
    c->cmdAdd_Click(2);
    c->cmdAdd_Click(0);
    EXPECT_EQ(c->lstSelectField->count(), 21);
    EXPECT_EQ(c->lstAllField->count(), 0);
    EXPECT_FALSE(texts(c->lstSelectField).contains(QStringLiteral("接收号")));
    // An entry moved by ">>" goes back to the top.
    c->lstSelectField->setCurrentRow(5);
    const QString moved = c->lstSelectField->currentItem()->text();
    c->cmdAdd_Click(3);
    EXPECT_EQ(texts(c->lstAllField), QStringList{moved});
    c->cmdAdd_Click(1);
    EXPECT_EQ(c->lstAllField->count(), 20);
    EXPECT_FALSE(texts(c->lstAllField).contains(moved));

    // Another kind relists its own table and empties the choice.
    c->lstAllField->setCurrentRow(0);
    c->cmdAdd_Click(2);
    c->optSource_Click(2);
    EXPECT_EQ(c->lstSelectField->count(), 0);
    EXPECT_EQ(c->lstAllField->item(0)->text(), QStringLiteral("专业"));
}

// A register's columns that cannot be read, another program holding the database, are told by
// that cause, once, in either chooser; the lists stay empty and nothing can be moved across.
TEST_F(ChooserTest, ColumnsThatCannotBeReadAreToldByTheirCause)
{
    frmSelectObject* designed = choose(0, {});
    ASSERT_NE(designed, nullptr);
    auto* word = qobject_cast<frmSelectObject_word*>(Windows::show(QStringLiteral("frmSelectObject_word")));
    ASSERT_NE(word, nullptr);
    const struct {
        const char* name;
        std::function<void(int)> pick;
        QListWidget* all;
        QPushButton* const* add;
    } choosers[] = {
        {"designed template", [designed](int kind) { designed->optSource_Click(kind); }, designed->lstAllField,
         designed->cmdAdd},
        {"document template", [word](int kind) { word->optSource_Click(kind); }, word->lstAllField, word->cmdAdd.data()},
    };
    for (const auto& c : choosers) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        {
            RefusingDatabase held(RefusingDatabase::Fault::Locked, dbPath());
            ASSERT_TRUE(held.active());
            c.pick(1);
            EXPECT_EQ(HeldDatabase::waits(), 1);
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(),
                  RefusingDatabase::expectedText(RefusingDatabase::Fault::Locked, dbPath(), QStringLiteral("可选字段未列出")))
            << dialogs.lastText().toStdString();
        EXPECT_EQ(c.all->count(), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(c.add[i]->isEnabled()) << i;
    }
}

TEST_F(ChooserTest, WithoutTheDrawingRegisterTwoKindsAreOffered)
{
    modGeneral::DrawingEnabled = false;
    main->M_PrintTemplate_Design[0]->trigger();
    auto* c = Windows::find<frmSelectObject>(QStringLiteral("frmSelectObject"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->optSource[2]->isHidden());
    EXPECT_EQ(c->optSource[0]->x(), Twips::toPixels(1395));
    EXPECT_EQ(c->optSource[1]->x(), Twips::toPixels(3790));

    // OK with nothing chosen opens an empty design, of the last kind chosen (none yet).
    c->cmdOK_Click();
    QApplication::processEvents();
    frmPrint* w = designer();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->picPaper->captions.isEmpty());
    EXPECT_TRUE(TemplateFile.isEmpty());
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("未选择模板的应用范围")));
}

TEST_F(ChooserTest, TheAboutBoxOpensFromTheHelpMenuAndAClickClosesIt)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    // Either button closes it, on a text or on the box itself.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton})
        for (const bool onText : {true, false}) {
            w->M_Help_About->trigger();
            auto* about = Windows::find<frmPAbout>(QStringLiteral("frmPAbout"));
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(about->lblFor->text(), QStringLiteral("适用于Ledgerkeeper 3.0 版"));
            QTest::mouseClick(onText ? static_cast<QWidget*>(about->lblTitle) : about, button, {}, QPoint(2, about->height() - 3));
            QApplication::processEvents();
            EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmPAbout"))) << button << onText;
        }
}

TEST_F(ChooserTest, TheDesignerShowsItsRulerNumbersColonRowsAndMenuAsDrawn)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_NE(w, nullptr);
    // New and Open stand together; separators before Save and before Exit.
    QStringList menu;
    for (QAction* a : w->M_Template->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(menu, (QStringList{QStringLiteral("M_Temp_New"), QStringLiteral("M_Temp_Open"), QStringLiteral("-"),
                                 QStringLiteral("M_Temp_Save"), QStringLiteral("-"), QStringLiteral("M_Temp_Exit")}));

    // The top ruler's last number, 21, is drawn whole: no blue ink touches the ruler's right edge.
    modPrint::DesignRuler* ruler = w->canvas->picTopRuler;
    const QImage image = ruler->grab().toImage();
    int rightmostInk = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).blue() > 200 && image.pixelColor(x, y).red() < 100)
                rightmostInk = x;
    EXPECT_GE(rightmostInk, w->canvas->picPaper->width() - 8);
    EXPECT_LT(rightmostInk, image.width() - 1);

    // The about box shows its two rows of colons on either side of its title.
    w->M_Help_About->trigger();
    auto* about = Windows::find<frmPAbout>(QStringLiteral("frmPAbout"));
    ASSERT_NE(about, nullptr);
    const QImage box = about->grab().toImage();
    int grey = 0;
    for (int x = 0; x < about->lblTitle->x(); ++x)
        for (int y = 0; y < about->lblTitle->geometry().bottom(); ++y)
        {
            // Colon ink: grey, darker than the window's grey (the face may smooth its edges).
            const QColor c = box.pixelColor(x, y);
            grey += c.red() == c.green() && c.green() == c.blue() && c.red() < 176;
        }
    EXPECT_GT(grey, 20);
}
