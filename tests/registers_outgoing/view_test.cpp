// Viewing a stored outgoing record: the fields, the annex rows, browse mode, the label copy.
#include "OutgoingFixture.h"

#include "registers/common/window/RecordControls.h"
#include "registers/common/IssueLists.h"

using namespace modGeneral;

// Fixture for viewing stored records. Rows are inserted, a leaf click or a query loads one, and
// each load writes a copy of the shown record into labelofoutfile.
class ViewTest : public OutgoingFixture
{
protected:
    // Inserts the records first and then opens the window, so their leaves are already in the
    // tree.
    frmOutfile* openWith(const QList<QVariantMap>& records)
    {
        insertRows(QStringLiteral("outfile"), records);
        return open();
    }
    // Finds the leaf by the record's leaf text, queues the answer to the load question, then
    // clicks. Passing No declines the load.
    void view(frmOutfile* w, const QVariantMap& r, Dialogs::Answer answer = Dialogs::Answer::Yes)
    {
        QTreeWidgetItem* leaf = findLeaf(w, leafOf(r));
        ASSERT_NE(leaf, nullptr) << leafOf(r).toStdString();
        dialogs.answerNext(answer);
        clickNode(w, leaf);
    }
    // The first labelofoutfile row, or an empty map when there is none.
    QVariantMap label() { return rows(QStringLiteral("labelofoutfile")).value(0); }
    // Reads annex fields 15 to 23 in order: the topics of rows 1 to 3, then their pages, then
    // their numbers.
    static QStringList annexGrid(frmOutfile* w)
    {
        QStringList texts;
        for (int i = 15; i <= 23; ++i)
            texts << field(w, i)->text();
        return texts;
    }
};

TEST_F(ViewTest, LeafClickAsksAndShowsTheRecordLocked)
{
    const QVariantMap r = record({{QStringLiteral("issuedate"), QStringLiteral("2004-08-28 09:35:00")},
                                  {QStringLiteral("inceptunit"), QStringLiteral("甲单位，乙单位")}});
    frmOutfile* w = openWith({r});
    view(w, r);
    // The load question names the type in 【】, the file name and the number.
    EXPECT_EQ(dialogs.shown.first().text,
              QStringLiteral("要调入【Root1】名为“通知”记录号为“Co.-O-R1-N1-(2004)001”的记录吗？   "));
    EXPECT_EQ(dialogs.shown.first().title, QStringLiteral("文件管理"));

    // Each field shows its stored text. The date drops its seconds, and the full-width comma in
    // the unit list stays as stored.
    const QList<QPair<int, QString>> shown = {
        {0, QStringLiteral("Co.-O-R1-N1-(2004)001")}, {1, QStringLiteral("2004-08-28 09:35")},
        {2, QStringLiteral("工程部")},                {3, QStringLiteral("王五")},
        {4, QStringLiteral("甲单位，乙单位")},        {5, QStringLiteral("通知")},
        {6, QStringLiteral("主题")},                  {7, QStringLiteral("2,3")},
        {8, QStringLiteral("赵六")},                  {9, QStringLiteral("孙七")},
        {10, QStringLiteral("张三")},                 {11, QStringLiteral("李四")},
        {13, QStringLiteral("4")},                    {14, QStringLiteral("丙单位")},
        {24, QStringLiteral("1")},
    };
    for (const auto& [i, text] : shown)
        EXPECT_EQ(field(w, i)->text(), text) << "field " << i;
    // The default annexes: topics 图纸 and 说明, pages 5 and 2, numbers T-1 and S-1, and an empty
    // third row.
    EXPECT_EQ(annexGrid(w), (QStringList{QStringLiteral("图纸"), QStringLiteral("说明"), QString(), QStringLiteral("5"),
                                         QStringLiteral("2"), QString(), QStringLiteral("T-1"), QStringLiteral("S-1"), QString()}));
    EXPECT_EQ(w->rtbSign->toPlainText(), QStringLiteral("同意"));
    EXPECT_EQ(w->rtbResult->toPlainText(), QStringLiteral("已办"));
    EXPECT_EQ(w->cobSecretLevel->currentText(), QStringLiteral("秘密"));
    EXPECT_EQ(w->cobUrgentLevel->currentText(), QStringLiteral("加急"));
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    EXPECT_TRUE(BrowsingRecord);
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->cmdPrintLabel->isEnabled());
    EXPECT_FALSE(w->cmdAddLink->isEnabled());
    // All fields 0 to 24 become read-only in browse status, and the urgent level combo is locked
    // as well.
    for (int i = 0; i <= 24; ++i)
        EXPECT_TRUE(field(w, i)->isReadOnly()) << i;
    EXPECT_TRUE(RecordControls::isLocked(w->cobUrgentLevel));
    EXPECT_EQ(w->SSTab1->currentIndex(), 0);
}

TEST_F(ViewTest, AnnexRowsKeepTheirPositions)
{
    struct Case {
        const char* topics;
        const char* numbers;
        const char* pages;
        QStringList grid;  // topics 1–3, pages 1–3, numbers 1–3
    };
    // Stored columns split on commas into three rows by position. An empty leading item keeps its
    // row, items past the third stay joined with their comma in row 3, and a column with fewer
    // items leaves the remaining rows empty.
    const Case cases[] = {
        {",,", ",,", ",,", {"", "", "", "", "", "", "", "", ""}},
        {",施工图,说明", ",S-2,S-3", ",8,1", {"", "施工图", "说明", "", "8", "1", "", "S-2", "S-3"}},  // first row empty
        {"图纸,说明", "T-1,S-1,X-3", "5", {"图纸", "说明", "", "5", "", "", "T-1", "S-1", "X-3"}},      // nothing dropped
        {"甲,乙,丙,丁", "1,2,3", ",,", {"甲", "乙", "丙,丁", "", "", "", "1", "2", "3"}},               // a 4th item stays in row 3
        {"", "", "", {"", "", "", "", "", "", "", "", ""}},
    };
    frmOutfile* w = nullptr;
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own number, from 001 upward, so each query picks out its own row in
        // the one window.
        const QVariantMap r = record({{QStringLiteral("issueno"), QStringLiteral("Co.-O-R1-N1-(2004)%1").arg(++n, 3, 10, QChar(u'0'))},
                                      {QStringLiteral("AnnexTopic"), QString::fromUtf8(c.topics)},
                                      {QStringLiteral("AnnexNo"), QString::fromUtf8(c.numbers)},
                                      {QStringLiteral("AnnexPages"), QString::fromUtf8(c.pages)}});
        insertRows(QStringLiteral("outfile"), {r});
        // The window opens once, after the first row, and later rows are reached by query only.
        if (!w)
            w = open();
        viewByQuery(w, r.value(QStringLiteral("filename")).toString(), r.value(QStringLiteral("issueno")).toString());
        // Besides the grid, the label row's annextopic must equal the shown topics rejoined by the
        // helper that builds the stored column.
        EXPECT_EQ(annexGrid(w), c.grid) << c.topics;
        // The label row joins the rows as shown.
        EXPECT_EQ(label().value("annextopic").toString(), IssueLists::StoredAnnexColumn(c.grid.mid(0, 3))) << c.topics;
    }
}

TEST_F(ViewTest, LabelCopyCarriesTheRecordAsShown)
{
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2003,2004"));
    // A 2003 record with padded full-width lists, an apostrophe in the file name and a partial
    // annex column.
    const QVariantMap r = record({{QStringLiteral("localyear"), QStringLiteral("2003")},
                                  {QStringLiteral("issuedate"), QStringLiteral("2003-08-28 09:35:00")},
                                  {QStringLiteral("inceptunit"), QStringLiteral(" 甲单位，乙单位 ")},
                                  {QStringLiteral("share"), QStringLiteral(" 2，3 ")},
                                  {QStringLiteral("Copyto"), QStringLiteral("丙单位，丁单位")},
                                  {QStringLiteral("copyshare"), QStringLiteral("1，1")},
                                  {QStringLiteral("filename"), QStringLiteral("O'Brien 的来函")},
                                  {QStringLiteral("AnnexTopic"), QStringLiteral(",施工图,")}});
    frmOutfile* w = openWith({r});
    view(w, r);
    ASSERT_EQ(status(), QStringLiteral("浏览记录"));
    const auto labels = rows(QStringLiteral("labelofoutfile"));
    ASSERT_EQ(labels.size(), 1);
    const QVariantMap l = labels.first();
    // The apostrophe reaches the label row intact, and the date keeps its seconds there.
    EXPECT_EQ(l.value("filename").toString(), QStringLiteral("O'Brien 的来函"));
    EXPECT_EQ(l.value("issuedate").toString(), QStringLiteral("2003-08-28 09:35:00"));
    // Unit lists are trimmed and rejoined with half-width commas, while copy counts are copied
    // unchanged.
    EXPECT_EQ(l.value("inceptunit").toString(), QStringLiteral("甲单位,乙单位"));
    EXPECT_EQ(l.value("copyto").toString(), QStringLiteral("丙单位,丁单位"));
    EXPECT_EQ(l.value("share").toString(), QStringLiteral(" 2，3 ")) << "copy counts go in as they stand";
    EXPECT_EQ(l.value("copyshare").toString(), QStringLiteral("1，1"));
    EXPECT_EQ(l.value("annextopic").toString(), QStringLiteral(",施工图,"));
    EXPECT_EQ(l.value("annexno").toString(), QStringLiteral("T-1,S-1,"));
    // On view, the type indices stay null in the label row, whereas a label written right after a
    // save holds them.
    EXPECT_TRUE(l.value("firsttypeindex").isNull());
    EXPECT_TRUE(l.value("secondtypeindex").isNull());
    EXPECT_EQ(l.value("secretlevel").toString(), QStringLiteral("秘密")) << "the stored level is printed";
    EXPECT_EQ(l.value("localyear").toString(), QStringLiteral("2003")) << "the record's own year";
}

TEST_F(ViewTest, RecordOfATypeNoLongerConfiguredShowsItsStoredTexts)
{
    const QVariantMap r = record({{QStringLiteral("filetype"), QStringLiteral("旧分类")},
                                  {QStringLiteral("fileclass"), QStringLiteral("旧子类")}});
    frmOutfile* w = openWith({r});
    // A padded name and number still find the row.
    viewByQuery(w, QStringLiteral(" 通知 "), QStringLiteral("Co.-O-R1-N1-(2004)001 "));
    ASSERT_EQ(status(), QStringLiteral("浏览记录"));
    // A type and class no longer in the settings still show their stored texts, and the label
    // copies them.
    EXPECT_EQ(RecordControls::comboText(w->cobFileType), QStringLiteral("旧分类"));
    EXPECT_EQ(RecordControls::comboText(w->cobFileClass), QStringLiteral("旧子类"));
    EXPECT_EQ(label().value("filetype").toString(), QStringLiteral("旧分类"));
    EXPECT_EQ(label().value("fileclass").toString(), QStringLiteral("旧子类"));
}

TEST_F(ViewTest, NoMatchingRowIsSaidAndChangesNothing)
{
    // A half-filled new record must survive a query that finds nothing. There is no status change,
    // one message, and no label row.
    frmOutfile* w = openWith({record()});
    field(w, 5)->setText(QStringLiteral("正在填写"));
    viewByQuery(w, QStringLiteral("不存在"), QStringLiteral("Co.-O-R1-N1-(2004)001"));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("正在填写"));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().endsWith(QStringLiteral("的记录已不存在，可能已被移动、改号或删除。    ")));
    EXPECT_EQ(count(QStringLiteral("labelofoutfile")), 0);
}

// Opening a class lays its leaves out once, not three times.
TEST_F(ViewTest, OpeningAClassMeasuresEachTextOnce)
{
    QList<QVariantMap> records;
    for (int i = 1; i <= 30; ++i)
        records << record({{QStringLiteral("issueno"), QStringLiteral("Co.-O-R1-N1-(2004)%1").arg(i, 3, 10, QChar(u'0'))},
                           {QStringLiteral("filename"), QStringLiteral("通知%1").arg(i)}});
    frmOutfile* w = openWith(records);
    // Thirty records under one class node give the helper a known leaf count to check the
    // measuring against.
    RecordWindowTesting::expectOpeningMeasuresEachTextOnce(w->TreeView1->topLevelItem(0)->child(0)->child(0), 30);
}
