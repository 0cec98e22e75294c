// The GBK code page and lookups of existing paths without regard to case.
#include "platform/CodePage.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(CodePageTest, CutsToBytesWithoutSplittingACharacter)
{
    // Each cut keeps only whole characters: with 3 bytes, "ab" takes 2 and 收 would need 2 more, so
    // the result is "ab"; with 9 bytes, "ab收文" takes 6 and 𠀀 would need 4 more, so it stops at 文.
    const QString text = QStringLiteral("ab收文𠀀c");  // 1+1+2+2+4+1 bytes
    struct Case {
        int maxBytes;
        QString expected;
    } cases[] = {
        {0, QString()},  {1, QStringLiteral("a")},          {3, QStringLiteral("ab")},
        {4, QStringLiteral("ab收")}, {9, QStringLiteral("ab收文")}, {10, QStringLiteral("ab收文𠀀")},
        {11, text},      {100, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxBytes);
        EXPECT_EQ(CodePage::cutToBytes(text, c.maxBytes), c.expected);
    }
    EXPECT_EQ(CodePage::byteLength(text), 11);
}

// Each invalid sequence yields one U+FFFD and decoding resumes after it, so the characters that
// follow still come out. The round trip shows that a four-byte character survives both directions.
TEST(CodePageTest, InvalidBytesBecomeReplacementCharactersAndReadingGoesOn)
{
    EXPECT_EQ(CodePage::toUnicode(QByteArray("\xCA\xD5\xFF\xCE\xC4\x81")), QStringLiteral("收\uFFFD文\uFFFD"));
    EXPECT_EQ(CodePage::toUnicode(CodePage::fromUnicode(QStringLiteral("发文𠀀"))), QStringLiteral("发文𠀀"));
    // A lone surrogate cannot be written: it becomes "?" and the rest follows unharmed.
    EXPECT_EQ(CodePage::fromUnicode(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("收")), QByteArray("a?\xCA\xD5"));
}

TEST(CodePageTest, ALargeTextIsEncodedAsEachOfItsCharactersAlone)
{
    // Every character of the two-byte range, the ASCII range and the ones the converter writes
    // otherwise (four bytes, a lone surrogate), in a text large enough for the table.
    QString text;
    // Decodes every lead and trail byte pair in the two-byte range to gather the characters the
    // code page can write in two bytes.
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const QString c = CodePage::toUnicode(QByteArray(pair, 2));
            // Pairs that give a replacement character or more than one code unit are skipped, so
            // each added character came from exactly one valid pair.
            if (c.size() == 1 && c != QChar(0xFFFD))
                text += c;
        }
    for (char16_t c = 1; c < 0x80; ++c)
        text += QChar(c);
    // The reference bytes come from encoding each character on its own, so the whole-text call
    // must match the per-character result byte for byte.
    QByteArray alone;
    for (const QChar c : text)
        alone += CodePage::fromUnicode(QString(c));
    ASSERT_GT(text.size(), 20000);
    EXPECT_EQ(CodePage::fromUnicode(text), alone);
    // Appending characters that the whole-text path cannot write as two bytes checks that it falls
    // back to the per-character output without changing anything written before them.
    const QString rare = QStringLiteral("𠀀") + QChar(0xD800) + QChar(0x80);
    EXPECT_EQ(CodePage::fromUnicode(text + rare), alone + CodePage::fromUnicode(rare));
}

// Each test gets a fresh temporary folder holding Default/Backup and an empty Default/File.DAT, so
// stored names mix upper and lower case.
class PathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Default/Backup")));
        QFile f(dir.path() + QStringLiteral("/Default/File.DAT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir dir;
};

// Existing paths come back in their stored spelling even when asked in another case or with
// backslashes.
TEST_F(PathsTest, FindsExistingNamesWithoutRegardToCase)
{
    const QString d = dir.path();
    struct Case {
        QString asked;
        QString found;
    } cases[] = {
        {d + QStringLiteral("/default/file.dat"), d + QStringLiteral("/Default/File.DAT")},
        {d + QStringLiteral("\\DEFAULT\\backup"), d + QStringLiteral("/Default/Backup")},
        {d + QStringLiteral("/Default/File.DAT"), d + QStringLiteral("/Default/File.DAT")},
        // Missing: as given, with "/" separators.
        {d + QStringLiteral("/default/kd.ini"), d + QStringLiteral("/default/kd.ini")},
        {d + QStringLiteral("\\Other\\x"), d + QStringLiteral("/Other/x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        EXPECT_EQ(Paths::findCaseInsensitive(c.asked), c.found);
    }
}

// With both File.DAT and file.dat present, the path spelled exactly as asked is returned instead
// of the other one.
TEST_F(PathsTest, ExactSpellingWinsOverAnotherCase)
{
    QFile f(dir.path() + QStringLiteral("/Default/file.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(Paths::findCaseInsensitive(dir.path() + QStringLiteral("/Default/file.dat")),
              dir.path() + QStringLiteral("/Default/file.dat"));
}

// Duplicate separators at the seam collapse to one, backslashes become "/", and an empty folder
// leaves the name alone.
TEST(PathsJoinTest, JoinsWithOneSlash)
{
    EXPECT_EQ(Paths::join(QStringLiteral("/a/b/"), QStringLiteral("/kd.ini")), QStringLiteral("/a/b/kd.ini"));
    EXPECT_EQ(Paths::join(QStringLiteral("C:\\x\\"), QStringLiteral("file.dat")), QStringLiteral("C:/x/file.dat"));
    EXPECT_EQ(Paths::join(QString(), QStringLiteral("a")), QStringLiteral("a"));
}

}  // namespace
