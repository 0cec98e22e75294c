// CountRecords and ReplaceInTable on the record tables.
#include "core/modGeneral.h"
#include "support/AppFixture.h"

using namespace modGeneral;

namespace {

// Each test starts from the rows SetUp puts in infile; the counts and changes expected below are
// worked out from exactly those six rows.
class TableHelpersTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        openDatabase();
        // Four of these numbers hold "-I-" (001, 002, 003, 005) and one holds "-J-". "bc" appears
        // in the file names of 001 to 004 and in the unit of 003. 建设 is in the units of 001, 002
        // and 005. Row 005 holds 2004 in its name, its date and its type index.
        insertRows(QStringLiteral("infile"),
                   {
                       row("Co.-I-001", "通知abcd", "市建设局", "2004-05-07 00:00:00", 0),
                       row("Co.-I-002", "通知abcd", "市建设局", "2004-05-08 00:00:00", 1),
                       row("Co.-I-003", "通知abcd", "设计院bc", "2004-05-09 00:00:00", 2),
                       row("Co.-J-004", "通知abcd", "ABCD", "2004-05-10 00:00:00", 3),
                       row("Co.-I-005", "2004年计划", "市建设局", "2004-05-11 00:00:00", 2004),
                   });
        // Row 006 gets only its number, which also holds "-I-". So the unfiltered count is 6, the
        // "-I-" count is 5, and its empty text columns give the replacements nothing to change.
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("INSERT INTO infile (inceptno) VALUES ('Co.-I-006')")));
    }

    // typeIndex goes in as an int, so firsttypeindex is a number column and not text. The
    // date-and-number test relies on this.
    static QVariantMap row(const char* no, const char* name, const char* unit, const char* date, int typeIndex)
    {
        return {{QStringLiteral("inceptno"), QString::fromUtf8(no)},
                {QStringLiteral("filename"), QString::fromUtf8(name)},
                {QStringLiteral("issuedepart"), QString::fromUtf8(unit)},
                {QStringLiteral("inceptdate"), QString::fromUtf8(date)},
                {QStringLiteral("firsttypeindex"), typeIndex}};
    }

    // column of the row with the given number
    QString field(const char* no, const char* column)
    {
        // The column name is quoted into the SQL text, while the row's number is bound as a
        // parameter. toString turns a number column into text, so 2004 reads back as "2004".
        return Db::scalar(DbConnection(),
                          QStringLiteral("SELECT ") + Db::quote(QString::fromLatin1(column)) +
                              QStringLiteral(" FROM infile WHERE inceptno = ?"),
                          {QString::fromUtf8(no)})
            .toString();
    }

    // The text is taken as UTF-8 so that filters can hold Chinese, while column names stay
    // Latin-1.
    static RecordFilter filter(RecordFilter::Kind kind, const char* column, const char* text)
    {
        return {kind, QString::fromLatin1(column), QString::fromUtf8(text)};
    }
};

// Equals ignores letter case but must match the whole value, so "Co.-I-00" finds nothing. Contains
// takes % and _ as plain characters, and no number holds them.
TEST_F(TableHelpersTest, CountRecordsCountsTheRowsThatPassTheFilter)
{
    struct Case {
        RecordFilter filter;
        int expected;
    } cases[] = {
        {{}, 6},
        {filter(RecordFilter::Equals, "inceptno", "co.-i-002"), 1},  // without regard to case
        {filter(RecordFilter::Equals, "INCEPTNO", "Co.-I-00"), 0},
        {filter(RecordFilter::Contains, "inceptno", "-I-"), 5},
        {filter(RecordFilter::Contains, "inceptno", "%"), 0},  // wildcards are plain text
        {filter(RecordFilter::Contains, "inceptno", "_"), 0},
        {filter(RecordFilter::Contains, "issuedepart", "建设"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.column.toStdString() + " " + c.filter.text.toStdString());
        // The table is named "INFILE" here, so the table name also matches without regard to case.
        EXPECT_EQ(CountRecords(QStringLiteral("INFILE"), c.filter), c.expected);
    }
    // outfile has no rows in this fixture, and the filter left out counts every row.
    EXPECT_EQ(CountRecords(QStringLiteral("outfile")), 0);
}

// Each failure gives -1 and fills e. The error object is cleared before each call so that every
// check sees only its own call's error.
TEST_F(TableHelpersTest, CountRecordsReportsFailuresToTheCaller)
{
    Db::Error e;
    EXPECT_EQ(CountRecords(QStringLiteral("nosuchtable"), {}, &e), -1);
    EXPECT_TRUE(e.isSet());
    e = {};
    // A column text that is no plain column name fails with -1 instead of being run as SQL.
    EXPECT_EQ(CountRecords(QStringLiteral("infile"), filter(RecordFilter::Equals, "inceptno = inceptno --", "x"), &e), -1);
    EXPECT_TRUE(e.isSet());
    e = {};
    CloseDbConnection();
    EXPECT_EQ(CountRecords(QStringLiteral("infile"), {}, &e), -1);
    EXPECT_TRUE(e.isSet());
    // Failures reach the caller only through e: no dialog is shown for any of them.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(TableHelpersTest, ReplaceChangesOnlyFilteredRowsAndCountsTheFieldsChanged)
{
    // Rows 001 to 003 pass; 004 is outside the filter although it holds the same texts.
    const int n = ReplaceInTable(QStringLiteral("infile"), QStringLiteral("bc"), QStringLiteral("XY"),
                                 filter(RecordFilter::Contains, "inceptno", "-I-"));
    // "bc" is in the file names of 001, 002 and 003 and in the unit of 003, so 3 + 1 = 4. Row
    // 006's empty fields add nothing.
    EXPECT_EQ(n, 4);  // three file names and one unit
    EXPECT_EQ(field("Co.-I-001", "filename"), QStringLiteral("通知aXYd"));
    EXPECT_EQ(field("Co.-I-002", "filename"), QStringLiteral("通知aXYd"));
    EXPECT_EQ(field("Co.-I-003", "filename"), QStringLiteral("通知aXYd"));
    EXPECT_EQ(field("Co.-I-003", "issuedepart"), QStringLiteral("设计院XY"));
    EXPECT_EQ(field("Co.-J-004", "filename"), QStringLiteral("通知abcd"));
    EXPECT_EQ(field("Co.-J-004", "issuedepart"), QStringLiteral("ABCD"));  // letter case counts

    // The lower-case filter still selects 004. Only its number holds the find text, so one field
    // is counted.
    EXPECT_EQ(ReplaceInTable(QStringLiteral("infile"), QStringLiteral("Co.-J-004"), QStringLiteral("Co.-I-004"),
                             filter(RecordFilter::Equals, "inceptno", "co.-j-004")),
              1);
    // The row is looked up by its new number, which shows the key column itself was rewritten.
    EXPECT_EQ(field("Co.-I-004", "filename"), QStringLiteral("通知abcd"));
}

TEST_F(TableHelpersTest, ReplaceLeavesDateAndNumberColumnsAlone)
{
    // The find text sits in three columns of row 005, but only the text column filename counts.
    // The date and the int stay as they were.
    const int n = ReplaceInTable(QStringLiteral("infile"), QStringLiteral("2004"), QStringLiteral("2005"));
    EXPECT_EQ(n, 1);  // only the file name of row 005
    EXPECT_EQ(field("Co.-I-005", "filename"), QStringLiteral("2005年计划"));
    EXPECT_EQ(field("Co.-I-005", "inceptdate"), QStringLiteral("2004-05-11 00:00:00"));
    EXPECT_EQ(field("Co.-I-005", "firsttypeindex"), QStringLiteral("2004"));
}

TEST_F(TableHelpersTest, ReplaceThatChangesNothingCountsNothing)
{
    // Every case must return 0 and leave infile byte for byte as it was. The table and column
    // texts carrying SQL must be refused without running any of it.
    struct Case {
        const char* what;
        QString table;
        QString find;
        QString replacement;
        RecordFilter filter;
    } cases[] = {
        {"found nowhere", QStringLiteral("infile"), QStringLiteral("zzz"), QStringLiteral("y"), {}},
        {"empty find text", QStringLiteral("infile"), QString(), QStringLiteral("y"), {}},
        {"replacement equals find", QStringLiteral("infile"), QStringLiteral("bc"), QStringLiteral("bc"), {}},
        {"no row passes", QStringLiteral("infile"), QStringLiteral("bc"), QStringLiteral("y"),
         filter(RecordFilter::Equals, "inceptno", "none")},
        {"unknown table", QStringLiteral("infile; DROP TABLE outfile"), QStringLiteral("bc"), QStringLiteral("y"), {}},
        {"unknown filter column", QStringLiteral("infile"), QStringLiteral("bc"), QStringLiteral("y"),
         filter(RecordFilter::Equals, "1=1 OR inceptno", "x")},
    };
    // Ordering by rowid lets the before and after rows be compared by position.
    const auto before = Db::query(DbConnection(), QStringLiteral("SELECT * FROM infile ORDER BY rowid"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReplaceInTable(c.table, c.find, c.replacement, c.filter), 0);
    }
    const auto after = Db::query(DbConnection(), QStringLiteral("SELECT * FROM infile ORDER BY rowid"));
    ASSERT_TRUE(before && after);
    for (int r = 0; r < before->recordCount(); ++r)
        EXPECT_EQ(before->row(r), after->row(r));
    // outfile still exists, so the text after the table name was never run.
    EXPECT_TRUE(Db::tableExists(DbConnection(), QStringLiteral("outfile")));
}

// The trigger refuses only the update that would give row 005 its new number.
TEST_F(TableHelpersTest, AFailedReplaceRollsEverythingBack)
{
    // A statement refused midway: the last row's update fails after others succeeded.
    ASSERT_TRUE(Db::exec(DbConnection(),
                         QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON infile "
                                        "WHEN NEW.inceptno = 'Co.-X-005' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // Other rows were already updated when the refusal came. A return of 0, with no "-X-" and all
    // five "-I-" numbers left, shows the whole replace was undone together.
    EXPECT_EQ(ReplaceInTable(QStringLiteral("infile"), QStringLiteral("-I-"), QStringLiteral("-X-")), 0);
    EXPECT_EQ(CountRecords(QStringLiteral("infile"), filter(RecordFilter::Contains, "inceptno", "-X-")), 0);
    EXPECT_EQ(CountRecords(QStringLiteral("infile"), filter(RecordFilter::Contains, "inceptno", "-I-")), 5);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // The connection is usable afterwards.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DROP TRIGGER refuse")));
    // With the trigger gone, the same replace changes all five "-I-" numbers, 006 included.
    EXPECT_EQ(ReplaceInTable(QStringLiteral("infile"), QStringLiteral("-I-"), QStringLiteral("-X-")), 5);
}

// outfile's column holds a hyphen and must be quoted. drawing's column is stored as RequisitionNo
// but filtered as "requisitionno", so filter columns also match without regard to case.
TEST_F(TableHelpersTest, ReplaceWorksOnEveryRecordTable)
{
    insertRows(QStringLiteral("outfile"), {{{QStringLiteral("issueno"), QStringLiteral("O-1")},
                                            {QStringLiteral("ratify-content"), QStringLiteral("同意abc")}}});
    insertRows(QStringLiteral("drawing"), {{{QStringLiteral("RequisitionNo"), QStringLiteral("R-1")},
                                            {QStringLiteral("drawingname"), QStringLiteral("总图abc")}}});
    EXPECT_EQ(ReplaceInTable(QStringLiteral("outfile"), QStringLiteral("abc"), QStringLiteral("x"),
                             filter(RecordFilter::Equals, "issueno", "o-1")),
              1);
    EXPECT_EQ(ReplaceInTable(QStringLiteral("drawing"), QStringLiteral("abc"), QStringLiteral("x"),
                             filter(RecordFilter::Contains, "requisitionno", "R-")),
              1);
    // The hyphenated column needs double quotes in the SQL here too.
    EXPECT_EQ(Db::scalar(DbConnection(), QStringLiteral("SELECT \"ratify-content\" FROM outfile")).toString(),
              QStringLiteral("同意x"));
    EXPECT_EQ(Db::scalar(DbConnection(), QStringLiteral("SELECT drawingname FROM drawing")).toString(),
              QStringLiteral("总图x"));
}

}  // namespace
