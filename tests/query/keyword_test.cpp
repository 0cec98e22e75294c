// The keyword language without a window: date parts and ranges, keywords, the "%" limit, and
// runs on a fixture of known records.
#include "QueryFixture.h"

using namespace KeywordQuery;

namespace {

// One parsed line with the outcome expected from ParseLine: whether a date range is in force, its
// bounds as yyyy-MM-dd text, and the keyword parts that remain.
struct RangeCase {
    const char* line;
    bool inForce;
    // start and end are compared only when inForce is true; otherwise they are left empty and
    // never read.
    const char* start;  // yyyy-MM-dd
    const char* end;
    QStringList keywords;
};

// Formats a date the same way RangeCase holds its bounds, so the checks compare text; an invalid
// QDate gives empty text.
QString day(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

// Each case's line is parsed in the Query dialect. A month part spans to the first of the next
// month, so "%2004-05" gives 2004-05-01 to 2004-06-01. With two date parts the earlier date
// becomes the start: "%2003,%2004-05" gives 2003-01-01 to 2004-05-01, which is the later part's
// start and not its end. A part that is no valid date falls to 1899-12-30 plus one month. A
// keyword before the date part turns off the range and keeps " %2004-05", leading space included,
// as a keyword.
TEST(KeywordLanguage, DatePartsGiveTheirRanges)
{
    const RangeCase cases[] = {
        {"%2004-05", true, "2004-05-01", "2004-06-01", {}},
        {"%2004", true, "2004-01-01", "2005-01-01", {}},  // a year alone: that year
        {"%2003,%2004-05", true, "2003-01-01", "2004-05-01", {}},
        {"%204", true, "1899-12-30", "1900-01-30", {}},  // not a year
        {"%2004-05-07", true, "2004-05-07", "2004-05-08", {}},
        {"%2004-05-07,%2004-05-01", true, "2004-05-01", "2004-05-07", {}},
        {"%2004/05/07", true, "2004-05-07", "2004-06-07", {}},  // fewer than two "-": one month
        {"%2000/1/5", true, "2000-01-05", "2000-02-05", {}},
        {"％2004—05—07", true, "2004-05-07", "2004-05-08", {}},  // full-width signs
        {"%abc", true, "1899-12-30", "1900-01-30", {}},
        {"%2004-05-07,%abc", true, "1899-12-30", "2004-05-07", {}},
        {"%2004-02-30", true, "1899-12-30", "1900-01-30", {}},  // no such day
        {"a, %2004-05", false, "", "", {"a", " %2004-05"}},
        {"a，b", false, "", "", {"a", "b"}},
        {"a,", false, "", "", {"a", ""}},
        {"%2004-05,", true, "2004-05-01", "2004-06-01", {}},
        {"   ", false, "", "", {}},
    };
    // SCOPED_TRACE tags each failure with the line that caused it, since all cases share one set
    // of checks.
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.line);
        // fromUtf8 is needed because some lines hold full-width comma, percent and dash signs.
        const ParsedLine p = ParseLine(QString::fromUtf8(c.line), Dialect::Query);
        // None of these lines holds three percent signs, so none is refused.
        EXPECT_FALSE(p.refused);
        EXPECT_EQ(p.rangeInForce, c.inForce);
        if (c.inForce) {
            EXPECT_EQ(day(p.rangeStart), QLatin1String(c.start));
            EXPECT_EQ(day(p.rangeEnd), QLatin1String(c.end));
        }
        EXPECT_EQ(p.keywords, c.keywords);
    }
}

// A third "%" refuses the line wherever it stands: in date parts, in keyword text such as
// "a%b%c%", or as a full-width sign. With only two signs, as in the last check, the line runs.
TEST(KeywordLanguage, ThreePercentSignsAnywhereAreRefused)
{
    for (const char* line : {"%2004-01,%2004-03,50%", "a%b%c%", "％2004,%1,%2"})
        EXPECT_TRUE(ParseLine(QString::fromUtf8(line), Dialect::Query).refused) << line;
    EXPECT_FALSE(ParseLine(QStringLiteral("%2004-01,50%"), Dialect::Query).refused);
}

// In the BatchPrint dialect the two dates are ordered and the end is moved one day past the later
// date: 2004-01-05 and 2004-01-01 give 2004-01-01 to 2004-01-06.
TEST(KeywordLanguage, BatchPrintTwinCountsEveryPercentPartAndEndsTheDayAfter)
{
    ParsedLine p = ParseLine(QStringLiteral("%2004-01-05,%2004-01-01"), Dialect::BatchPrint);
    EXPECT_EQ(day(p.rangeStart), QStringLiteral("2004-01-01"));
    EXPECT_EQ(day(p.rangeEnd), QStringLiteral("2004-01-06"));
    // A part holding "%" inside is neither keyword nor date.
    p = ParseLine(QStringLiteral("abc%2004,合同"), Dialect::BatchPrint);
    EXPECT_EQ(p.keywords, QStringList{QStringLiteral("合同")});
    EXPECT_TRUE(p.rangeInForce);
    EXPECT_EQ(day(p.rangeStart), QStringLiteral("1899-12-30"));
}

// Plain keywords are lower-cased. A "%" part that reads as a date drops the sign and is marked as
// a date part. A "%" part that does not read as a date keeps its whole text and its case.
TEST(KeywordLanguage, KeywordPartsAreLowerCasedDatePartsKeepTheirText)
{
    EXPECT_EQ(ParseKeywordPart(QStringLiteral("ABC")).PartText, QStringLiteral("abc"));
    const KeywordPart d = ParseKeywordPart(QStringLiteral("%2004-05"));
    EXPECT_TRUE(d.IsDatePart);
    EXPECT_EQ(d.PartText, QStringLiteral("2004-05"));
    const KeywordPart n = ParseKeywordPart(QStringLiteral("%ABC"));
    EXPECT_FALSE(n.IsDatePart);
    EXPECT_EQ(n.PartText, QStringLiteral("%ABC"));
}

// The type index column names are matched regardless of case. The Query dialect skips them, giving
// 0, 2 and 4; BatchPrint stops at the first one, so only column 0 is searched.
TEST(KeywordLanguage, SearchedColumnsSkipOrStopAtTheTypeIndexes)
{
    const QStringList columns{QStringLiteral("a"), QStringLiteral("FirstTypeIndex"), QStringLiteral("b"),
                              QStringLiteral("secondtypeindex"), QStringLiteral("c")};
    EXPECT_EQ(SearchedColumns(columns, Dialect::Query), (QVector<int>{0, 2, 4}));
    EXPECT_EQ(SearchedColumns(columns, Dialect::BatchPrint), (QVector<int>{0}));
}

// Four incoming records: three in 2004, including one at 09:30 and one at midnight on 2004-06-01,
// and one from 2003 whose type index columns hold 8. The briefs hold quotes, "%", "_" and "\" so
// that matching of literal text can be checked.
class KeywordRunTest : public QueryFixture
{
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        insertRows(QStringLiteral("infile"),
                   {in(QStringLiteral("会议通知"), QStringLiteral("N001"), QStringLiteral("2004-05-07 09:30:00"),
                       {{QStringLiteral("brief"), QStringLiteral("Budget Abc")}}),
                    in(QStringLiteral("合同"), QStringLiteral("N002"), QStringLiteral("2004-05-01 00:00:00"),
                       {{QStringLiteral("brief"), QStringLiteral("x'; DROP TABLE infile; --")}}),
                    in(QStringLiteral("年报"), QStringLiteral("N003"), QStringLiteral("2004-06-01 00:00:00"),
                       {{QStringLiteral("brief"), QStringLiteral("50%_done\\")}}),
                    in(QStringLiteral("旧文"), QStringLiteral("N004"), QStringLiteral("2003-12-31 00:00:00"),
                       {{QStringLiteral("firsttypeindex"), 8}, {QStringLiteral("secondtypeindex"), 8}})});
    }
    // Runs a Query-dialect search with "2004" as the year, fails the test on an error, and returns
    // each found record's filename in result order.
    QStringList names(const QString& line, bool yearOnly = false)
    {
        const KeywordQuery::Run r = Execute(Kind::Incoming, line, Dialect::Query, yearOnly, QStringLiteral("2004"));
        EXPECT_FALSE(r.failed) << r.error.description.toStdString();
        QStringList out;
        for (const Found& f : r.found)
            out << r.rows.text(f.row, QStringLiteral("filename"));
        return out;
    }
};

// The bounds are inclusive at midnight: "%2004-05" ends at 2004-06-01 00:00, so the record dated
// exactly then is found as well.
TEST_F(KeywordRunTest, DateRangesIncludeBothBoundsAtMidnight)
{
    EXPECT_EQ(names(QStringLiteral("%2004-05")), (QStringList{QStringLiteral("会议通知"), QStringLiteral("合同"), QStringLiteral("年报")}));
    EXPECT_EQ(names(QStringLiteral("%2004-05-07")), QStringList{QStringLiteral("会议通知")});
    // The range ends at 2004-05-07 00:00: the record stamped 09:30 that day is outside.
    EXPECT_EQ(names(QStringLiteral("%2004-05-07,%2004-05-01")), QStringList{QStringLiteral("合同")});
    EXPECT_EQ(names(QStringLiteral("%abc")), QStringList{});
    EXPECT_EQ(names(QStringLiteral("%2004")),
              (QStringList{QStringLiteral("会议通知"), QStringLiteral("合同"), QStringLiteral("年报")}));
    EXPECT_EQ(names(QStringLiteral("%2003")), QStringList{QStringLiteral("旧文")});
    // With yearOnly and an empty line, only the three 2004 records are found; the 2003 record is
    // left out.
    EXPECT_EQ(names(QString(), true).size(), 3);
}

// Each keyword may match a different column, but every keyword must match within the same record.
TEST_F(KeywordRunTest, KeywordsMatchInAnyColumnIgnoringCaseAndAllMustMatch)
{
    const KeywordQuery::Run r = Execute(Kind::Incoming, QStringLiteral("ABC,budget"), Dialect::Query, false, QString());
    ASSERT_EQ(r.found.size(), 1);
    // matchText puts each keyword's matching cell in parentheses and joins them with "-"; here
    // both keywords hit the brief.
    EXPECT_EQ(r.found[0].matchText, QStringLiteral("(Budget Abc)-(Budget Abc)"));
    EXPECT_EQ(names(QStringLiteral("会议,N001")), QStringList{QStringLiteral("会议通知")});
    EXPECT_EQ(names(QStringLiteral("会议,N002")), QStringList{});
    // The year column is searched; the type indexes are not.
    EXPECT_EQ(names(QStringLiteral("2003")), QStringList{QStringLiteral("旧文")});
    EXPECT_EQ(names(QStringLiteral("8")), QStringList{});
}

TEST_F(KeywordRunTest, KeywordsThatLookLikeSqlOrPatternsAreOnlyText)
{
    // The quoted SQL text is matched as lower-cased literal text against the brief; the table
    // still holds its four rows afterwards.
    EXPECT_EQ(names(QStringLiteral("'; drop table infile; --")), QStringList{QStringLiteral("合同")});
    // Starting with "%" makes this a date part that is no date, so the 1899 range finds nothing.
    EXPECT_EQ(names(QStringLiteral("%_done\\")).size(), 0);  // a date part that is no date
    EXPECT_EQ(names(QStringLiteral("0%_")), QStringList{QStringLiteral("年报")});
    EXPECT_EQ(names(QStringLiteral("_")), QStringList{QStringLiteral("年报")});
    EXPECT_EQ(names(QStringLiteral("\" OR 1=1 --")), QStringList{});
    EXPECT_EQ(tableRows(QStringLiteral("infile")).size(), 4);
}

// The trailing comma yields an empty keyword, reported here with the text Root1.
TEST_F(KeywordRunTest, AnEmptyKeywordMatchesTheFirstFilledColumn)
{
    const KeywordQuery::Run r = Execute(Kind::Incoming, QStringLiteral("年报,"), Dialect::Query, false, QString());
    ASSERT_EQ(r.found.size(), 1);
    EXPECT_EQ(r.found[0].matchText, QStringLiteral("(年报)-(Root1)"));
}

// MaxKeywords copies of "n00" match all four records, whose numbers are N001 to N004. One more
// part refuses the line, so nothing is found.
TEST_F(KeywordRunTest, AThousandKeywordsRunAndMoreAreRefusedInChinese)
{
    const QStringList thousand(MaxKeywords, QStringLiteral("n00"));
    EXPECT_EQ(names(thousand.join(u',')).size(), 4);
    EXPECT_EQ(names(thousand.join(u',') + QStringLiteral(",会议")), QStringList{});  // one too many: refused, nothing found

    for (const int count : {MaxKeywords + 1, 5000}) {
        const QString line = QStringList(count, QStringLiteral("n00")).join(u',');
        const ParsedLine parsed = ParseLine(line, Dialect::Query);
        EXPECT_TRUE(parsed.refused) << count;
        EXPECT_EQ(parsed.refusalText, TooManyKeywordsText());
        // Execute reports the refusal as refused, not as failed, so no database error is involved.
        const KeywordQuery::Run r = Execute(Kind::Incoming, line, Dialect::Query, false, QString());
        EXPECT_TRUE(r.refused) << count;
        EXPECT_FALSE(r.failed) << r.error.description.toStdString();
    }
    EXPECT_TRUE(TooManyKeywordsText().contains(QStringLiteral("关键字过多")));
    // The three-percent refusal uses RefusalText, not the too-many-keywords text.
    EXPECT_EQ(ParseLine(QStringLiteral("%2004-01,%2004-03,50%"), Dialect::Query).refusalText, RefusalText());
}
