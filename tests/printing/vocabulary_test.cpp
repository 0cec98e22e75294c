// The field vocabulary: captions of column names and column names of captions, with the rows
// that stand twice and the names that come back unchanged.
#include "printing/FieldVocabulary.h"

#include <gtest/gtest.h>

using namespace modPrint;

namespace {
// Makes UTF-8 literals into QStrings so the Chinese captions in the tables compare directly.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

// vocabularyRows gives the table and returns its length through the pointer. The test pins the
// count and three positions, one a bracketed name.
TEST(FieldVocabulary, HasSixtyRowsInOrder)
{
    int count = 0;
    const VocabularyRow* rows = vocabularyRows(&count);
    ASSERT_EQ(count, 60);
    EXPECT_STREQ(rows[0].columnName, "filetype");
    EXPECT_STREQ(rows[14].columnName, "[local-preview]");
    EXPECT_STREQ(rows[59].columnName, "CallbackInfo");
}

TEST(FieldVocabulary, CaptionOfColumnName)
{
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {
        {"SecretLevel", "密级"},
        {"ISSUENO", "发文编号"},          // the earlier of two rows
        {"CallbackInfo", "回收信息"},
        {"local-Preview", "存档位置"},    // key without brackets
        {"ratify-content", "批准内容"},
        {"drawingfrom", "来图单位"},
        {"inceptpages", "每套张数"},
        {"signedcontent", "签发内容"},
        {"firsttypeindex", "firsttypeindex"},  // in no row
        {"NoSuchColumn", "NoSuchColumn"},      // unchanged, capitals kept
        {"[local-preview]", "[local-preview]"},  // the argument's brackets stay
        {"", ""},
    };
    // As the cases show, lookup by name ignores case and a row's surrounding brackets, and the
    // earlier of two matching rows wins. A name in no row, one given with its brackets, and the
    // empty string all come back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(FieldCaptionOf(S(c.name)), S(c.caption)) << c.name;
}

TEST(FieldVocabulary, ColumnNameOfCaption)
{
    const struct {
        const char* caption;
        const char* name;
    } cases[] = {
        {"存档位置", "[local-preview]"}, {"批准内容", "[Ratify-content]"}, {"发图单位", "drawingFrom"},
        {"回收信息", "CallbackInfo"},    {"每套张数", "inpages"},          {"签发内容", "signcontent"},
        {"发文号", "issueno"},          {"发图人", "issueman"},           {"签收人", "inceptman"},
        {"不存在", "不存在"},            {"", ""},
    };
    // The reverse lookup returns the row's own spelling, with its capitals and brackets, or the
    // caption unchanged when no row has it.
    for (const auto& c : cases)
        EXPECT_EQ(FieldNameOf(S(c.caption)), S(c.name)) << c.caption;
}

TEST(FieldVocabulary, RoundTripsExceptTheSharedRows)
{
    int count = 0;
    const VocabularyRow* rows = vocabularyRows(&count);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromLatin1(rows[i].columnName);
        const QString back = FieldNameOf(FieldCaptionOf(name));
        // The two names whose caption another row also carries come back as that other row's name;
        // every other name returns equal ignoring case.
        if (name == QLatin1String("inceptpages"))
            EXPECT_EQ(back, QStringLiteral("inpages"));
        else if (name == QLatin1String("signedcontent"))
            EXPECT_EQ(back, QStringLiteral("signcontent"));
        else
            EXPECT_EQ(back.toLower(), name.toLower()) << rows[i].columnName;
    }
}
