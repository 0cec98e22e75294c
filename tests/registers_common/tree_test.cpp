// The class tree: year, type and class nodes from the settings, one leaf per stored record, the
// record count in the frame's caption, and the failures of a damaged configuration.
#include "registers/common/ClassTree.h"
#include "registers_common/RegisterFixture.h"
#include "core/WindowUtils.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidgetItemIterator>

using namespace modGeneral;

namespace {

QVariantMap row(const char* name, const char* number, int t, int c, const char* year,
                const QString& numberColumn = QStringLiteral("inceptno"))
{
    QVariantMap m{{numberColumn, S(number)}, {"firsttypeindex", t}, {"secondtypeindex", c}, {"localyear", S(year)}};
    m.insert(QStringLiteral("filename"), name ? QVariant(S(name)) : QVariant());
    return m;
}

// Texts of a node's children.
QStringList childTexts(const QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; node && i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

QStringList topTexts(QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

}  // namespace

class TreeTest : public RegisterFixture
{
protected:
    void SetUp() override
    {
        RegisterFixture::SetUp();
        window = new QWidget;
        c.TreeView1 = new QTreeWidget(window);
        c.cobFileType = new QComboBox(window);
        c.txtTypeListIndex = new QLineEdit(QStringLiteral("txtTypeListIndex"), window);
        c.Frame4 = new QGroupBox(IncomingRegister().treeCaption, window);
        c.cobFileType_Click = [this] { typeClicks << c.cobFileType->currentIndex(); };
        QObject::connect(c.cobFileType, &QComboBox::currentIndexChanged, window, [this] { ++comboSignals; });
        set("Load", "Phase", QStringLiteral("2003,2004"));
        set("Load", "LoadingYear", QString());  // every year's nodes, the current year's rows
        setChunked("FileType", "InceptType", S("公文,信函"));
        set("FileType", "InceptTypeCount", QStringLiteral("2"));
        setChunked("FileClass", "In-0", S("通知,请示"));
        setChunked("FileClass", "In-1", S("来信"));
    }

    // Loads the incoming tree and expands every class node (its leaves are made then).
    bool loadIncept()
    {
        c.TreeView1->clear();
        const bool ok = LoadInceptTree(c, count, prefix);
        EnsureAllRecordLeaves(c.TreeView1);
        return ok;
    }
    QTreeWidgetItem* node(const QString& key) { return FindNode(c.TreeView1, key); }
    QString title() const { return c.Frame4->title(); }

    QWidget* window = nullptr;
    RecordTreeControls c;
    QList<int> typeClicks;
    int comboSignals = 0;
    int count = 0;
    QString prefix;
};

TEST_F(TreeTest, AllYearsGivesEveryYearWithItsLeaves)
{
    set("Load", "LoadingYear", QStringLiteral("All"));
    insertRows("infile", {row("通知甲", "N-(2004)002", 0, 1, "2004"), row("来信乙", "N-(2003)001", 1, 0, "2003"),
                          row("", "N-(2004)004", 0, 0, "2004"), row(nullptr, "N-(2004)005", 0, 0, "2004"),
                          row("通知丙", "N-(2004)003", 0, 0, "2004"), row("旧件", "N-(2002)001", 0, 0, "2002"),
                          row("通知丁", "N-(2004)001", 0, 0, "2004")});
    ASSERT_TRUE(loadIncept());

    EXPECT_EQ(topTexts(c.TreeView1), (QStringList{S("2003 年度"), S("2004 年度")}));
    EXPECT_EQ(childTexts(node("Y2004")), (QStringList{S("公文"), S("信函")}));
    EXPECT_EQ(childTexts(node(TypeNodeKey(0, "2004"))), (QStringList{S("通知"), S("请示")}));
    EXPECT_EQ(childTexts(node(TypeNodeKey(1, "2003"))), QStringList{S("来信")});
    // Leaves in number order under their own year's class; empty names, and a year without a
    // node, give no leaf.
    EXPECT_EQ(childTexts(node(ClassNodeKey(0, 0, "2004"))), (QStringList{S("通知丁【N-(2004)001】"), S("通知丙【N-(2004)003】")}));
    EXPECT_EQ(childTexts(node(ClassNodeKey(0, 1, "2004"))), QStringList{S("通知甲【N-(2004)002】")});
    EXPECT_EQ(childTexts(node(ClassNodeKey(1, 0, "2003"))), QStringList{S("来信乙【N-(2003)001】")});
    EXPECT_TRUE(childTexts(node(ClassNodeKey(0, 0, "2003"))).isEmpty());

    EXPECT_EQ(count, 7);
    EXPECT_EQ(prefix, S("收文记录总数 "));
    EXPECT_EQ(title(), S("收文记录总数 7 条"));
    EXPECT_EQ(c.cobFileType->count(), 2);
    EXPECT_EQ(c.cobFileType->itemText(1), S("信函"));
    EXPECT_TRUE(node("Y2004")->isExpanded());
    EXPECT_FALSE(node("Y2003")->isExpanded());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(typeClicks.isEmpty());  // no type remembered yet: none chosen
    EXPECT_EQ(c.cobFileType->currentIndex(), -1);
    EXPECT_EQ(comboSignals, 0);

    // Pictures 1 to 4 and the leaf's record identity.
    QTreeWidgetItem* leaf = node(ClassNodeKey(0, 1, "2004"))->child(0);
    EXPECT_EQ(node("Y2004")->data(0, NodeImageRole).toInt(), 1);
    EXPECT_EQ(node(TypeNodeKey(0, "2004"))->data(0, NodeImageRole).toInt(), 2);
    EXPECT_EQ(node(ClassNodeKey(0, 1, "2004"))->data(0, NodeImageRole).toInt(), 3);
    EXPECT_EQ(leaf->data(0, NodeImageRole).toInt(), 4);
    EXPECT_FALSE(node("Y2004")->icon(0).isNull());
    EXPECT_TRUE(IsRecordLeaf(leaf));
    EXPECT_FALSE(IsRecordLeaf(node(ClassNodeKey(0, 1, "2004"))));
    EXPECT_TRUE(NodeKey(leaf).isEmpty());
    EXPECT_EQ(LeafRecordName(leaf), S("通知甲"));
    EXPECT_EQ(LeafRecordNumber(leaf), S("N-(2004)002"));
    EXPECT_EQ(LeafRecordId(leaf),
              Db::scalar(DbConnection(), QStringLiteral("SELECT rowid FROM infile WHERE filename = ?"), {S("通知甲")})
                  .toLongLong());
}

TEST_F(TreeTest, YearSettingChoosesTheNodesAndTheRows)
{
    insertRows("infile", {row("甲", "N-1", 0, 0, "2003"), row("乙", "N-2", 0, 0, "2004"), row("丙", "N-3", 0, 0, "2004")});
    struct Case {
        const char* loadingYear;
        QStringList years;
        const char* caption;
        int leaves2003;
    };
    const Case cases[] = {
        {"LocalYear", {S("2004 年度")}, "收文当前年度记录总数 2 条", -1},
        {"LOCALYEAR", {S("2004 年度")}, "收文当前年度记录总数 2 条", -1},
        {"ALL", {S("2003 年度"), S("2004 年度")}, "收文记录总数 3 条", 1},
        {"", {S("2003 年度"), S("2004 年度")}, "收文当前年度记录总数 2 条", 0},
    };
    for (const auto& cs : cases) {
        set("Load", "LoadingYear", S(cs.loadingYear));
        ASSERT_TRUE(loadIncept());
        EXPECT_EQ(topTexts(c.TreeView1), cs.years) << cs.loadingYear;
        EXPECT_EQ(title(), S(cs.caption)) << cs.loadingYear;
        EXPECT_EQ(node(ClassNodeKey(0, 0, "2004"))->childCount(), 2);
        QTreeWidgetItem* old = node(ClassNodeKey(0, 0, "2003"));
        EXPECT_EQ(old ? old->childCount() : -1, cs.leaves2003) << cs.loadingYear;
    }
}

TEST_F(TreeTest, KeysOfManyTypesAndClassesNeverMeet)
{
    QStringList types;
    for (int t = 0; t < 12; ++t)
        types << QStringLiteral("T%1").arg(t);
    setChunked("FileType", "InceptType", types.join(u','));
    set("FileType", "InceptTypeCount", QStringLiteral("12"));
    QStringList classes;
    for (int k = 0; k < 11; ++k)
        classes << QStringLiteral("C%1").arg(k);
    setChunked("FileClass", "In-1", classes.join(u','));
    setChunked("FileClass", "In-11", QStringLiteral("Only"));
    set("Load", "Phase", QStringLiteral("2004"));
    insertRows("infile", {row("a", "N-1", 1, 10, "2004"), row("b", "N-2", 11, 0, "2004")});
    ASSERT_TRUE(loadIncept());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(childTexts(node(ClassNodeKey(1, 10, "2004"))), QStringList{S("a【N-1】")});
    EXPECT_EQ(childTexts(node(ClassNodeKey(11, 0, "2004"))), QStringList{S("b【N-2】")});
    EXPECT_EQ(node(ClassNodeKey(1, 10, "2004"))->text(0), QStringLiteral("C10"));
    EXPECT_EQ(node(ClassNodeKey(11, 0, "2004"))->text(0), QStringLiteral("Only"));
}

TEST_F(TreeTest, RowsOfClassesNoLongerConfiguredAreCountedButNotShown)
{
    set("Load", "LoadingYear", QStringLiteral("ALL"));
    insertRows("infile", {row("a", "N-1", 0, 5, "2004"), row("b", "N-2", 7, 0, "2004"), row("c", "N-3", 0, 0, "2004")});
    ASSERT_TRUE(loadIncept());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(title(), S("收文记录总数 3 条"));
    EXPECT_EQ(childTexts(node(ClassNodeKey(0, 0, "2004"))), QStringList{S("c【N-3】")});
}

TEST_F(TreeTest, DamagedConfigurations)
{
    // The message names the tools menu's repair item and the system menu's settings item.
    const QString missing = S("配置文件中找不到期望值，初始化失败！\r请从工具菜单中运行 配置文件修复 进行修复！\r"
                              "或从系统菜单中运行 系统设置 重新配置系统。");
    const QString loadError = S("加载数据库记录到树视图出错：\r配置文件被非法更改或记录内容被不正常删除！");
    insertRows("infile", {row("a", "N-1", 0, 0, "2004")});

    // No type list: the message, no node, an empty combo.
    setChunked("FileType", "InceptType", QString());
    dialogs.clear();
    loadIncept();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, missing);
    EXPECT_EQ(dialogs.shown[0].title, S("错误"));
    EXPECT_EQ(c.TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(c.cobFileType->count(), 0);

    // A class list for a type position beyond the type list: the message and the build stops there.
    setChunked("FileType", "InceptType", S("公文,信函"));
    set("FileType", "InceptTypeCount", QStringLiteral("3"));
    setChunked("FileClass", "In-2", S("多余"));
    set("Load", "LoadingYear", QStringLiteral("LocalYear"));
    dialogs.clear();
    loadIncept();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, loadError);
    EXPECT_EQ(dialogs.shown[0].title, S("加载错误"));
    EXPECT_EQ(topTexts(c.TreeView1), QStringList{S("2003 年度")});  // no later year, no year removal
}

TEST_F(TreeTest, ATypeCountThatIsNotANumber)
{
    insertRows("infile", {row("a", "N-1", 0, 0, "2004")});
    insertRows("outfile", {row("b", "O-1", 0, 0, "2004", QStringLiteral("issueno"))});
    set("FileType", "InceptTypeCount", QString());
    // Incoming: the loader ends at the failure; only the first year with its types is built.
    EXPECT_FALSE(loadIncept());
    EXPECT_EQ(topTexts(c.TreeView1), QStringList{S("2003 年度")});
    EXPECT_EQ(childTexts(node("Y2003")), (QStringList{S("公文"), S("信函")}));
    EXPECT_EQ(title(), IncomingRegister().treeCaption);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Outgoing: it goes on with the query and the caption; the leaves find no class.
    setChunked("FileType", "IssueType", S("发文"));
    set("FileType", "IssueTypeCount", QStringLiteral("x"));
    c.TreeView1->clear();
    EXPECT_TRUE(LoadIssueTree(c, count, prefix));
    EXPECT_EQ(title(), S("发文当前年度记录总数 1 条"));
    EXPECT_EQ(count, 1);
}

TEST_F(TreeTest, TheRememberedTypeIsChosenAgain)
{
    c.txtTypeListIndex->setText(QStringLiteral("1"));
    ASSERT_TRUE(loadIncept());
    EXPECT_EQ(typeClicks, QList<int>{1});
    EXPECT_EQ(c.cobFileType->currentIndex(), 1);
    EXPECT_EQ(comboSignals, 0);

    // A position outside the list: the incoming loader stops before its query, the outgoing goes on.
    insertRows("infile", {row("a", "N-1", 0, 0, "2004")});
    insertRows("outfile", {row("b", "O-1", 0, 0, "2004", QStringLiteral("issueno"))});
    c.txtTypeListIndex->setText(QStringLiteral("7"));
    typeClicks.clear();
    EXPECT_FALSE(loadIncept());
    EXPECT_EQ(title(), IncomingRegister().treeCaption);
    setChunked("FileType", "IssueType", S("发文"));
    set("FileType", "IssueTypeCount", QStringLiteral("1"));
    setChunked("FileClass", "Out-0", S("函"));
    c.TreeView1->clear();
    EXPECT_TRUE(LoadIssueTree(c, count, prefix));
    EXPECT_TRUE(typeClicks.isEmpty());
    EXPECT_EQ(title(), S("发文当前年度记录总数 1 条"));
    EnsureAllRecordLeaves(c.TreeView1);
    EXPECT_EQ(childTexts(node(ClassNodeKey(0, 0, "2004"))), QStringList{S("b【O-1】")});
}

TEST_F(TreeTest, EmptyPhaseGivesNoNodeButTheCount)
{
    set("Load", "Phase", QString());
    insertRows("infile", {row("a", "N-1", 0, 0, "2004")});
    ASSERT_TRUE(loadIncept());
    EXPECT_EQ(c.TreeView1->topLevelItemCount(), 0);
    EXPECT_EQ(c.cobFileType->count(), 0);
    EXPECT_EQ(title(), S("收文当前年度记录总数 1 条"));
}

TEST_F(TreeTest, ASavedRecordsLeafGoesLastUnderItsClass)
{
    insertRows("infile", {row("a", "N-2", 0, 0, "2004")});
    ASSERT_TRUE(loadIncept());
    QTreeWidgetItem* leaf = AddRecordLeaf(node(ClassNodeKey(0, 0, "2004")), 42, S("b"), S("N-1"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(childTexts(node(ClassNodeKey(0, 0, "2004"))), (QStringList{S("a【N-2】"), S("b【N-1】")}));
    EXPECT_EQ(LeafRecordId(leaf), 42);
    EXPECT_EQ(AddRecordLeaf(node(ClassNodeKey(5, 5, "2004")), 43, S("c"), S("N-3")), nullptr);
}

// The tree as the user sees it once every class is expanded, against the rule the tree always
// followed: every row read at load in number order (ties by row), each put as a leaf under the
// class node of its year, type and class, rows without a name or without such a node left out.
TEST_F(TreeTest, ExpandedTreeEqualsTheOneLeafPerRowRule)
{
    insertRows("infile", {row("通知甲", "N-(2004)002", 0, 1, "2004"), row("来信乙", "N-(2003)001", 1, 0, "2003"),
                          row("通知丙", "N-(2004)003", 0, 0, "2004"), row("同号", "N-(2004)003", 0, 0, "2004"),
                          row("", "N-(2004)004", 0, 0, "2004"), row(nullptr, "N-(2004)005", 0, 0, "2004"),
                          row("旧类", "N-(2004)006", 0, 5, "2004"), row("旧型", "N-(2004)007", 4, 0, "2004"),
                          row("往年", "N-(2002)001", 0, 0, "2002"), row("去年", "N-(2003)009", 0, 1, "2003"),
                          row("通知丁", "n-(2004)001", 0, 0, "2004"), row("来信戊", "N-(2004)008", 1, 0, "2004")});
    // A tree line: depth, text, picture, and for a leaf its row, name and number.
    const auto line = [](const QTreeWidgetItem* item, int depth) {
        return QStringLiteral("%1|%2|%3|%4|%5|%6")
            .arg(depth)
            .arg(item->text(0))
            .arg(item->data(0, NodeImageRole).toInt())
            .arg(LeafRecordId(item))
            .arg(LeafRecordName(item), LeafRecordNumber(item));
    };
    for (const QString& loading : {QStringLiteral("ALL"), QString()}) {
        SCOPED_TRACE(loading.toStdString());
        set("Load", "LoadingYear", loading);
        c.TreeView1->clear();
        ASSERT_TRUE(LoadInceptTree(c, count, prefix));

        // The old rule on the nodes just built (before any leaf is made).
        QHash<QString, QStringList> expectedLeaves;
        QStringList years;
        for (int y = 0; y < c.TreeView1->topLevelItemCount(); ++y)
            if (const QString year = NodeKey(c.TreeView1->topLevelItem(y)).mid(1); loading == "ALL" || year == "2004")
                years << QStringLiteral("'%1'").arg(year);
        const auto rs = Db::query(DbConnection(), QStringLiteral("SELECT rowid, filename, inceptno, firsttypeindex, "
                                                                 "secondtypeindex, localyear FROM infile WHERE localyear IN (%1) "
                                                                 "ORDER BY inceptno, rowid")
                                                      .arg(years.join(u',')));
        ASSERT_TRUE(rs.has_value());
        for (int r = 0; r < rs->recordCount(); ++r) {
            const QString key = ClassNodeKey(rs->value(r, 3).toInt(), rs->value(r, 4).toInt(), rs->value(r, 5).toString());
            if (rs->value(r, 1).toString().isEmpty() || !node(key))
                continue;
            QTreeWidgetItem leaf(QStringList{LeafTextOf(rs->value(r, 1).toString(), rs->value(r, 2).toString())});
            leaf.setData(0, NodeImageRole, 4);
            leaf.setData(0, RecordIdRole, rs->value(r, 0).toLongLong());
            leaf.setData(0, RecordNameRole, rs->value(r, 1).toString());
            leaf.setData(0, RecordNumberRole, rs->value(r, 2).toString());
            expectedLeaves[key] << line(&leaf, 3);
        }
        QStringList expected;
        QStringList shown;
        for (int y = 0; y < c.TreeView1->topLevelItemCount(); ++y) {
            QTreeWidgetItem* year = c.TreeView1->topLevelItem(y);
            expected << line(year, 0);
            for (int t = 0; t < year->childCount(); ++t) {
                QTreeWidgetItem* type = year->child(t);
                expected << line(type, 1);
                for (int k = 0; k < type->childCount(); ++k) {
                    QTreeWidgetItem* cls = type->child(k);
                    const QStringList leaves = expectedLeaves.value(NodeKey(cls));
                    // The expand mark is shown exactly where leaves will be.
                    EXPECT_EQ(HasChildNodes(cls), !leaves.isEmpty()) << NodeKey(cls).toStdString();
                    EXPECT_EQ(c.TreeView1->itemWidget(cls, 0), nullptr);
                    expected << line(cls, 2) << leaves;
                    cls->setExpanded(true);  // as the user opens it
                }
            }
        }
        for (QTreeWidgetItemIterator it(c.TreeView1); *it; ++it) {
            int depth = 0;
            for (const QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            shown << line(*it, depth);
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(count, loading == "ALL" ? 12 : 9);
    }
}

// 展开所有节点 gives the tree the user gets by opening every node by hand: the same nodes, texts
// and order, every year, type and class node open (the leaves made on the way); closing all
// closes every node again.
TEST_F(TreeTest, ExpandAllGivesTheTreeOpenedNodeByNode)
{
    set("Load", "LoadingYear", QStringLiteral("ALL"));
    insertRows("infile", {row("通知甲", "N-(2004)002", 0, 1, "2004"), row("来信乙", "N-(2003)001", 1, 0, "2003"),
                          row("通知丙", "N-(2004)003", 0, 0, "2004"), row("通知丁", "N-(2004)001", 0, 0, "2004")});
    const auto lines = [this] {
        QStringList out;
        for (QTreeWidgetItemIterator it(c.TreeView1); *it; ++it)
            out << QStringLiteral("%1|%2|%3").arg((*it)->text(0)).arg(LeafRecordId(*it)).arg((*it)->isExpanded());
        return out;
    };
    c.TreeView1->clear();
    ASSERT_TRUE(LoadInceptTree(c, count, prefix));
    c.TreeView1->collapseAll();
    // By hand: every year, type and class node, top down (a class opened makes its leaves).
    for (QTreeWidgetItemIterator it(c.TreeView1); *it; ++it)
        if (!IsRecordLeaf(*it))
            (*it)->setExpanded(true);
    const QStringList byHand = lines();
    ASSERT_EQ(byHand.filter(S("【")).size(), 4);

    c.TreeView1->clear();
    ASSERT_TRUE(LoadInceptTree(c, count, prefix));
    ExpandAllNodes(c.TreeView1);
    EXPECT_EQ(lines(), byHand);

    CollapseAllNodes(c.TreeView1);
    for (QTreeWidgetItemIterator it(c.TreeView1); *it; ++it)
        EXPECT_FALSE((*it)->isExpanded()) << (*it)->text(0).toStdString();
}
