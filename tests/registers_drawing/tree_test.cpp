// The tree: grouping by job number or specialist, leaves and their pictures, the count caption,
// configuration faults, and opening a leaf.
#include "DrawingFixture.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>

#include <functional>
#include <string_view>
#include <utility>

using namespace modGeneral;

// Builds on DrawingFixture with one helper that lists a category's leaves after making sure they
// are read.
class TreeTest : public DrawingFixture
{
protected:
    // Returns the column-0 texts of a node's children in tree order, after expanding the node.
    static QStringList childTexts(QTreeWidgetItem* node)
    {
        QStringList list;
        // Expanding is what reads a pending category's leaves (see
        // ACategoryThatCannotBeReadIsReportedAndStaysUnread), so without it an unread category
        // would list nothing.
        node->setExpanded(true);
        for (int i = 0; i < node->childCount(); ++i)
            list << node->child(i)->text(0);
        return list;
    }
};

// Four rows are stored. 甲 sits at the default position and is cancelled. 乙 sits at position 2 with
// no requisition number. 丙 has no drawing number and gets no leaf. 丁 sits at position 5, which the
// three job numbers cannot hold.
TEST_F(TreeTest, GroupsByJobNumberOrSpecialistWithCountAndPictures)
{
    insertRows(QStringLiteral("drawing"),
               {drawing({{QStringLiteral("drawingname"), QStringLiteral("甲")},
                         {QStringLiteral("cancellationinfo"), QStringLiteral("第3张已作废")}}),
                drawing({{QStringLiteral("drawingname"), QStringLiteral("乙")}, {QStringLiteral("firsttypeindex"), 2},
                         {QStringLiteral("secondtypeindex"), 1}, {QStringLiteral("requisitionno"), QString()}}),
                drawing({{QStringLiteral("drawingname"), QStringLiteral("丙")}, {QStringLiteral("drawingno"), QString()}}),
                drawing({{QStringLiteral("drawingname"), QStringLiteral("丁")}, {QStringLiteral("firsttypeindex"), 5},
                         {QStringLiteral("cancellationinfo"), QStringLiteral("作 废")}})});
    frmDrawing* w = open();
    // The three job numbers give three categories. 丁's position 5 adds none.
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 3);
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->text(0), QStringLiteral("J01"));
    // The caption counts all four stored rows, including 丙, which has no leaf, and 丁, which has no
    // category.
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("图纸在库记录总数 4 条")) << "rows without a leaf count too";
    // A leaf reads name【requisition number<drawing number>】. With the fixture's values, 甲 becomes
    // 甲【TZ-001<S-101>】.
    EXPECT_EQ(childTexts(w->TreeView1->topLevelItem(0)), (QStringList{QStringLiteral("甲【TZ-001<S-101>】")}));
    // Position 2 puts 乙 under the third category. Its empty requisition number leaves only <S-101>
    // inside the brackets.
    EXPECT_EQ(childTexts(w->TreeView1->topLevelItem(2)), (QStringList{QStringLiteral("乙【<S-101>】")}));
    // A row with cancellation info carries picture 3, while 乙 carries picture 2.
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->child(0)->data(0, DrawingTree::ImageRole).toInt(), 3) << "cancelled";
    EXPECT_EQ(w->TreeView1->topLevelItem(2)->child(0)->data(0, DrawingTree::ImageRole).toInt(), 2);
    // The stale position 5 of 丁 (three job numbers): reported once after the load.
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("配置文件某些键值被删除，部分记录无法加载到树视图！"));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("错误"));

    // The dialogs are cleared first so that the regrouping is checked for messages of its own.
    dialogs.clear();
    // Checking the second load style regroups the tree by specialist. It rebuilds with two
    // categories.
    w->optLoadStyle[1]->setChecked(true);
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 2);
    EXPECT_EQ(w->TreeView1->topLevelItem(1)->text(0), QStringLiteral("建筑"));
    // When grouping by specialist, firsttypeindex no longer matters. 丁, whose position 5 was out
    // of range before, now gets a leaf beside 甲 in the first category.
    EXPECT_EQ(childTexts(w->TreeView1->topLevelItem(0)),
              (QStringList{QStringLiteral("甲【TZ-001<S-101>】"), QStringLiteral("丁【TZ-001<S-101>】")}));
    // 乙's secondtypeindex 1 places it under the second specialist.
    EXPECT_EQ(childTexts(w->TreeView1->topLevelItem(1)), (QStringList{QStringLiteral("乙【<S-101>】")}));
    // The count stays 4, and every row now finds a category, so nothing is reported.
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("图纸在库记录总数 4 条"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Checks the two ways the tree can have nothing to show: no job numbers configured, and an empty
// table.
TEST_F(TreeTest, EmptyListOrEmptyTableIsReported)
{
    insertRows(QStringLiteral("drawing"), {drawing()});
    // With the job-number list set empty, no category can be built. The load fails with the
    // initialisation message, and the caption keeps its plain title instead of a count.
    WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), QString());
    frmDrawing* w = open();
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(
        dialogs.lastText(),
        QStringLiteral(
            "初始化节点失败，不能加载记录到树视图！  \r建议在 系统设置 的“分类设置”中为图纸类添加工号和专业！  "));
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("图纸 在库记录一览"));
    // Unloading makes the next open build a fresh window that reads the new settings.
    Windows::unload(QStringLiteral("frmDrawing"));

    Db::exec(DbConnection(), QStringLiteral("DELETE FROM drawing"));
    // "J01,,J03" splits on commas into three elements, with an empty one in the middle.
    WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), QStringLiteral("J01,,J03"));
    dialogs.clear();
    w = open();
    // The tree gives the empty element a node of its own.
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 3) << "an empty element is a category with empty text";
    EXPECT_EQ(w->TreeView1->topLevelItem(1)->text(0), QString());
    // The combo box holds only the two non-empty job numbers, so it has one entry fewer than the
    // tree.
    EXPECT_EQ(w->cobLocal->count(), 2);
    // With categories but no rows, the load tells the user that nothing is stored yet.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("尚无记录在库！"));
}

// The stored name and drawing number contain 【】 and <>, so a leaf's text cannot be split back into
// its keys. Opening the leaf still finds the right row.
TEST_F(TreeTest, LeavesOpenByTheirKeysWhateverTheirTextHolds)
{
    insertRows(QStringLiteral("drawing"),
               {drawing({{QStringLiteral("drawingname"), QStringLiteral("总图【一】")},
                         {QStringLiteral("drawingno"), QStringLiteral("S<1>")},
                         {QStringLiteral("incopy"), QStringLiteral("7")}})});
    frmDrawing* w = open();
    QTreeWidgetItem* leaf = findLeaf(w, QStringLiteral("总图【一】【TZ-001<S<1>>】"));
    ASSERT_NE(leaf, nullptr);

    // A category asks nothing; No to the question leaves the screen as it was.
    RecordWindowTesting::clickNode(w, w->TreeView1->topLevelItem(0));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // The queued No makes the next question decline.
    dialogs.answerNext(Dialogs::Answer::No);
    // Clicking the leaf asks before loading anything.
    RecordWindowTesting::clickNode(w, leaf);
    // The question quotes the stored requisition number, drawing number and name exactly as
    // stored, brackets and all.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("确定查看通知单号“TZ-001”图号为“S<1>”名为“总图【一】”的记录？"));
    // Declining leaves the window editing a new record.
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));

    viewLeaf(w, QStringLiteral("总图【一】【TZ-001<S<1>>】"));
    // After viewLeaf the window is browsing. Fields 1, 3 and 0 show the stored name, drawing
    // number and incopy value.
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("总图【一】"));
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("S<1>"));
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("7"));
}

// 展开所有节点 opens every category, those with drawings with their leaves, as opening them one by
// one does; closing all closes them again.
TEST_F(TreeTest, ExpandAllOpensEveryCategoryWithItsLeaves)
{
    // J01 gets one drawing, J02 none, and J03 gets three, one of them with a 40-character name.
    insertRows(QStringLiteral("drawing"),
               {drawing({{QStringLiteral("drawingname"), QStringLiteral("甲")}}),
                drawing({{QStringLiteral("drawingname"), QStringLiteral("乙")}, {QStringLiteral("firsttypeindex"), 2}}),
                drawing({{QStringLiteral("drawingname"), QStringLiteral("丙")}, {QStringLiteral("firsttypeindex"), 2}}),
                drawing({{QStringLiteral("drawingname"), QStringLiteral("丁").repeated(40)}, {QStringLiteral("firsttypeindex"), 2}})});
    frmDrawing* w = open();
    ExpandAllNodes(w->TreeView1);
    // The column still takes the width of its longest text, the long leaf's, once all is open.
    QHeaderView* header = w->TreeView1->header();
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::ResizeToContents);
    // The column resizes to its contents, so once everything is open it is at least as wide as the
    // long leaf's text.
    EXPECT_GE(header->sectionSize(0), w->TreeView1->fontMetrics().horizontalAdvance(QStringLiteral("丁").repeated(40)));
    QStringList shown;
    for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = w->TreeView1->topLevelItem(i);
        // Each category's text gets " open" appended when it is expanded, so the expected list
        // also checks the expansion state.
        shown << category->text(0) + (category->isExpanded() ? QStringLiteral(" open") : QString());
        for (int k = 0; k < category->childCount(); ++k)
            shown << category->child(k)->text(0);
    }
    // J02 has no drawings but is open too; it simply shows no leaves.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("J01 open"), QStringLiteral("甲【TZ-001<S-101>】"), QStringLiteral("J02 open"),
                                  QStringLiteral("J03 open"), QStringLiteral("乙【TZ-001<S-101>】"),
                                  QStringLiteral("丙【TZ-001<S-101>】"),
                                  QStringLiteral("丁").repeated(40) + QStringLiteral("【TZ-001<S-101>】")}));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Collapsing all closes every category, including those whose leaves were read.
    CollapseAllNodes(w->TreeView1);
    for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i)
        EXPECT_FALSE(w->TreeView1->topLevelItem(i)->isExpanded());
}

// The leaf column measures each text once and remembers it: through opening, a leaf renamed,
// closing and a larger font, its width stays what measuring every row afresh gives.
TEST_F(TreeTest, TheLeafColumnKeepsTheWidthOfWhatItShows)
{
    // J03, the third category, holds the long name and 乙.
    insertRows(QStringLiteral("drawing"),
               {drawing({{QStringLiteral("drawingname"), QStringLiteral("甲")}}),
                drawing({{QStringLiteral("drawingname"), QStringLiteral("丁").repeated(40)}, {QStringLiteral("firsttypeindex"), 2}}),
                drawing({{QStringLiteral("drawingname"), QStringLiteral("乙")}, {QStringLiteral("firsttypeindex"), 2}})});
    frmDrawing* w = open();
    QTreeWidget* tree = w->TreeView1;
    QHeaderView* header = tree->header();
    // The width shown once the events are handled, and the width a delegate that remembers
    // nothing gives the same rows.
    const auto shownAndMeasured = [&] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        const int shown = header->sectionSize(0);
        QAbstractItemDelegate* own = tree->itemDelegate();
        QStyledItemDelegate plain;
        tree->setItemDelegate(&plain);
        header->resizeSections(QHeaderView::ResizeToContents);
        const int measured = header->sectionSize(0);
        tree->setItemDelegate(own);
        header->resizeSections(QHeaderView::ResizeToContents);
        return std::pair{shown, measured};
    };
    // topLevelItem(2) is J03, whose first child after opening is the long leaf.
    QTreeWidgetItem* category = tree->topLevelItem(2);
    // The width with J03 closed becomes the baseline for the opened check.
    const int closed = shownAndMeasured().first;
    // The steps run in order, each on the state the previous one left. Renaming to 短 and back
    // checks that a remembered width follows a text change. The font step doubles the point size.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"opened", [&] { category->setExpanded(true); }},
        {"renamed", [&] { category->child(0)->setText(0, QStringLiteral("短")); }},
        {"renamed back", [&] { category->child(0)->setText(0, QStringLiteral("丁").repeated(40)); }},
        {"larger font", [&] { tree->setFont(QFont(tree->font().family(), tree->font().pointSize() * 2)); }},
        {"closed", [&] { category->setExpanded(false); }},
    };
    int opened = 0;
    // After every step, the shown width must equal the freshly measured one. The width after
    // opening is kept for the final comparison.
    for (const auto& [name, step] : steps) {
        step();
        const auto [shown, measured] = shownAndMeasured();
        EXPECT_EQ(shown, measured) << name;
        if (std::string_view(name) == "opened")
            opened = shown;
    }
    EXPECT_GT(opened, closed) << "the long leaf widens the column";
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::ResizeToContents);
}

// A drawing whose stored position names no category is reported once after the load, whatever
// the stored value; one without a leaf is only counted. The categories that have drawings are
// marked beside it.
TEST_F(TreeTest, PositionsNamingNoCategoryAreReportedWhateverTheirValue)
{
    // Each case stores one drawing at a given position, together with a second drawing at position
    // 2.
    const struct {
        const char* name;
        QVariant position;
        const char* drawingName;
        bool reported;
    } cases[] = {
        {"no position", QVariant(), "甲", true},          {"a text", QStringLiteral("x"), "甲", true},
        {"below the list", -1, "甲", true},                {"past the list", 3, "甲", true},
        {"no position, no leaf", QVariant(), "", false},   {"in the list", 1, "甲", false},
    };
    // The table is emptied and the window unloaded each time, so every case starts from a fresh
    // load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Db::exec(DbConnection(), QStringLiteral("DELETE FROM drawing"));
        insertRows(QStringLiteral("drawing"),
                   {drawing({{QStringLiteral("drawingname"), QString::fromUtf8(c.drawingName)},
                             {QStringLiteral("firsttypeindex"), c.position}}),
                    drawing({{QStringLiteral("firsttypeindex"), 2}})});
        dialogs.clear();
        frmDrawing* w = open();
        // Only a leaf whose position names no category is reported. An empty name gives no leaf,
        // so "no position, no leaf" is counted but not reported, and position 1 lies inside the
        // three-element list.
        EXPECT_EQ(dialogs.sawText(QStringLiteral("配置文件某些键值被删除，部分记录无法加载到树视图！")), c.reported);
        EXPECT_EQ(w->Frame4->title(), QStringLiteral("图纸在库记录总数 2 条"));
        QStringList marked;
        for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i)
            if (DrawingTree::IsPending(w->TreeView1->topLevelItem(i)))
                marked << w->TreeView1->topLevelItem(i)->text(0);
        // Categories with unread drawings are marked pending. J03 always is, and J02 also when the
        // case row sits at position 1.
        EXPECT_EQ(marked, c.position == QVariant(1) ? (QStringList{QStringLiteral("J02"), QStringLiteral("J03")})
                                                     : QStringList{QStringLiteral("J03")});
        Windows::unload(QStringLiteral("frmDrawing"));
    }
}

// A category whose drawings cannot be read says why and stays unread, so opening it again once
// the table is back reads its leaves.
TEST_F(TreeTest, ACategoryThatCannotBeReadIsReportedAndStaysUnread)
{
    // One drawing at the default position puts J01 in the pending state.
    insertRows(QStringLiteral("drawing"), {drawing({{QStringLiteral("drawingname"), QStringLiteral("甲")}})});
    frmDrawing* w = open();
    QTreeWidgetItem* category = w->TreeView1->topLevelItem(0);
    ASSERT_TRUE(DrawingTree::IsPending(category));
    // Renaming the table makes the next read of the category fail.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("ALTER TABLE drawing RENAME TO drawing_away")));

    // Expanding tries to read the leaves and fails.
    category->setExpanded(true);
    ASSERT_EQ(dialogs.shown.size(), 1);
    // In the program's words, never SQLite's.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("无法读取数据库“%1”，该类的记录暂未显示。\r请检查该文件后再试。").arg(dbPath()));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("错误"));
    // A failed read adds no children and keeps the pending mark, so a later expansion tries again.
    EXPECT_EQ(category->childCount(), 0);
    EXPECT_TRUE(DrawingTree::IsPending(category));

    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("ALTER TABLE drawing_away RENAME TO drawing")));
    // The category is collapsed first, so that setExpanded(true) is a real change and reads again.
    category->setExpanded(false);
    category->setExpanded(true);
    EXPECT_EQ(childTexts(category), (QStringList{QStringLiteral("甲【TZ-001<S-101>】")}));
    // The successful read adds no dialog of its own.
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// The tree menu comes up over a category whose drawings are not read yet, as over one already
// opened, and not over a category without drawings.
TEST_F(TreeTest, TreeMenuComesUpOverCategoriesWithDrawingsReadOrNot)
{
    auto* menu = new QMenu(main.get());
    menu->setObjectName(QStringLiteral("M_Tree"));
    menu->addAction(QStringLiteral("全部展开"));
    insertRows(QStringLiteral("drawing"), {drawing({{QStringLiteral("drawingname"), QStringLiteral("甲")}})});
    frmDrawing* w = open();
    QTreeWidgetItem* unread = w->TreeView1->topLevelItem(0);
    // The second category has no drawings.
    QTreeWidgetItem* empty = w->TreeView1->topLevelItem(1);
    ASSERT_TRUE(DrawingTree::IsPending(unread));
    // Makes the node current, then sends only a right-button release to the viewport at (5, 5).
    const auto rightRelease = [w](QTreeWidgetItem* node) {
        w->TreeView1->setCurrentItem(node);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w->TreeView1->viewport(), &release);
    };

    rightRelease(empty);
    // A category without drawings brings up no menu.
    EXPECT_FALSE(menu->isVisible());
    rightRelease(unread);
    EXPECT_TRUE(menu->isVisible()) << "a category still to be read";
    // The menu over an unread category shows without reading its leaves.
    EXPECT_EQ(unread->childCount(), 0);
    menu->hide();
    // Once it is read, the same category still brings up the menu.
    unread->setExpanded(true);
    rightRelease(unread);
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
}
