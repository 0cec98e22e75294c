// The template file's pieces without a window: the select list split into keys, the label
// lines, reading a template back, and the column check of the label tables.
#include "printing/LabelColumns.h"
#include "printing/designer/TemplateFile.h"

#include <gtest/gtest.h>

using namespace modPrint;

// Each case gives a list length and the number of PrintFields keys expected when the limit
// argument is 50; an empty list still yields one key.
TEST(TemplateFileTest, SelectListIsSplitIntoPiecesThatCoverItAll)
{
    struct Case {
        int length;
        int keys;
    };
    const Case cases[] = {{0, 1}, {25, 1}, {26, 2}, {75, 3}, {125, 3}, {49, 2}};
    for (const Case& c : cases) {
        QString list;
        // A repeating a to z pattern makes a dropped, doubled or reordered character show up when
        // the pieces are joined.
        for (int i = 0; i < c.length; ++i)
            list += QChar(u'a' + i % 26);
        IniDocument doc;
        WritePrintFieldsList(doc, QStringLiteral("Infile"), list, 50);
        // The section is written as "Infile" but read here as "infile", so this passes only if the
        // lookup ignores the case of section and key names.
        EXPECT_EQ(doc.value(QStringLiteral("infile"), QStringLiteral("fieldslistcount")), QString::number(c.keys))
            << c.length;
        QString joined;
        for (int i = 1; i <= c.keys; ++i) {
            const std::optional<QString> piece = doc.value(QStringLiteral("Infile"), QStringLiteral("PrintFields%1").arg(i));
            ASSERT_TRUE(piece.has_value()) << c.length << " key " << i;
            joined += *piece;
        }
        // Joining the pieces in key order must give back the exact list, and no key may exist past
        // the stated count.
        EXPECT_EQ(joined, list);
        EXPECT_FALSE(doc.value(QStringLiteral("Infile"), QStringLiteral("PrintFields%1").arg(c.keys + 1)).has_value());
    }
}

TEST(TemplateFileTest, LabelLinesCarryThirteenOrFourteenFieldsAndReadBack)
{
    TemplateLabel l;
    l.text = QStringLiteral("文件名称：");
    l.twips = QRectF(1807.39, 1950.18, 1170, 210);
    l.font.name = QStringLiteral("黑体");
    l.font.size = 10.5;
    l.font.bold = true;
    l.font.underline = true;
    l.font.colour = QColor(255, 0, 0);
    l.wordWrap = true;
    const QString caption = labelLine(l, false);
    // The thirteen fields are the text, the left, top, width and height in twips, the face, the
    // size, then the flags with the ninth field empty, and the colour, where red is written as
    // 255.
    EXPECT_EQ(caption, QStringLiteral("文件名称：|1807.39|1950.18|1170|210|黑体|10.5|True||False|True|False|255"));
    const QStringList valueFields = labelLine(l, true).split(u'|');
    ASSERT_EQ(valueFields.size(), 14);
    EXPECT_EQ(valueFields[8], QString());
    EXPECT_EQ(valueFields[13], QStringLiteral("True"));

    TemplateLabel back;
    readLabelLine(labelLine(l, true), true, &back);
    EXPECT_EQ(labelLine(back, true), labelLine(l, true));

    // Fields that are missing or do not convert keep what the label had.
    TemplateLabel partial;
    // "abc" does not convert, so left keeps the default; 300 sets top; empty fields leave the size
    // at its default of 9.75.
    readLabelLine(QStringLiteral("x|abc|300|||||"), false, &partial);
    EXPECT_EQ(partial.text, QStringLiteral("x"));
    EXPECT_EQ(partial.twips.top(), 300);
    EXPECT_EQ(partial.twips.left(), TemplateLabel().twips.left());
    EXPECT_EQ(partial.font.size, 9.75);
    // The window-text value reads as black, not as the red fallback.
    EXPECT_EQ(colourFromText(QStringLiteral("-2147483640"), Qt::red), QColor(Qt::black));
}

TEST(TemplateFileTest, ColoursAreWrittenAsTheFormatWritesThemAndBothBlacksReadBack)
{
    struct Case {
        QColor colour;
        const char* written;
    };
    // Black, the labels' default, is the window-text system colour; others are 0x00BBGGRR.
    const Case cases[] = {
        {QColor(Qt::black), "-2147483640"},
        {QColor(255, 0, 0), "255"},
        {QColor(0, 0, 255), "16711680"},
        {QColor(1, 2, 3), "197121"},
    };
    // Each colour must write to its text and read back unchanged, with green as a fallback that
    // would show a failed read; for example, QColor(1, 2, 3) is 3 × 65536 + 2 × 256 + 1 = 197121.
    for (const Case& c : cases) {
        EXPECT_EQ(colourText(c.colour), QString::fromLatin1(c.written)) << c.written;
        EXPECT_EQ(colourFromText(QString::fromLatin1(c.written), Qt::green), c.colour) << c.written;
    }
    // Files written before carry a plain 0 for black.
    EXPECT_EQ(colourFromText(QStringLiteral("0"), Qt::green), QColor(Qt::black));
    // A freshly made label is black, so its caption line must end with the window-text value.
    TemplateLabel fresh;
    EXPECT_TRUE(labelLine(fresh, false).endsWith(QStringLiteral("|-2147483640")));
}

TEST(TemplateFileTest, StoredColumnNamesMatchRealColumnsWithoutCaseOrBracketsAndNothingElse)
{
    const QStringList columns{QStringLiteral("filename"), QStringLiteral("ratify-content"), QStringLiteral("DealResult")};
    struct Case {
        const char* stored;
        const char* real;  // nullptr: refused
    };
    const Case cases[] = {
        {"FileName", "filename"},
        {"[Ratify-content]", "ratify-content"},
        {"dealresult", "DealResult"},
        {" filename ", "filename"},
        {"filename) FROM labelofinfile; DROP TABLE infile; --", nullptr},
        {"file name", nullptr},
        {"[]", nullptr},
        {"", nullptr},
        {"inceptno", nullptr},
    };
    for (const Case& c : cases) {
        // A stored name matches a real column when it differs only in case, in surrounding spaces
        // or in one pair of enclosing brackets; anything else, such as inner spaces, trailing SQL,
        // empty brackets, empty text or an unknown name, yields no value.
        const std::optional<QString> real = LabelColumns::realColumn(columns, QString::fromUtf8(c.stored));
        if (c.real)
            EXPECT_EQ(real, QString::fromUtf8(c.real)) << c.stored;
        else
            EXPECT_FALSE(real.has_value()) << c.stored;
    }
    QStringList resolved;
    QString bad;
    // The whole list fails when any one name is unknown, and bad receives that name.
    EXPECT_FALSE(LabelColumns::resolve(columns, {QStringLiteral("FILENAME"), QStringLiteral("nope")}, &resolved, &bad));
    EXPECT_EQ(bad, QStringLiteral("nope"));
}

TEST(TemplateFileTest, LongCaptionsAndPicturePathsAreStoredWhole)
{
    DesignTemplate design;
    TemplateLabel caption;
    caption.text = QString(200, QChar(0x6587));  // 200 Chinese characters
    design.captions << caption;
    // The path runs to over 300 characters.
    design.picture.path = QStringLiteral("/data/") + QString(300, u'p') + QStringLiteral(".jpg");
    const TemplateKind kind = designKind(0);
    const IniDocument written = templateDocument(kind, design, QDateTime(QDate(2004, 5, 7), QTime(9, 0)));
    // The document is turned into bytes and parsed back, so the check covers the file text and not
    // only the in-memory document.
    const IniDocument read = IniDocument::fromBytes(written.toBytes());
    TemplateLabel back;
    // A mixed-case section name is used here; a missing line reads as empty text.
    readLabelLine(read.value(QStringLiteral("IN-field"), QStringLiteral("1")).value_or(QString()), false, &back);
    EXPECT_EQ(back.text, caption.text);
    EXPECT_EQ(read.value(QStringLiteral("in-img"), QStringLiteral("picpath")), design.picture.path);
}
