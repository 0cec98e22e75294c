// INI files: names without regard to case, trimmed and unquoted values, in-place replacement,
// hand-edited files (quotes, byte order mark, line ends, keys without "="), foreign lines kept, sections appended and deleted whole, GBK on disk, damaged files, and
// writes that either happen completely or not at all.
#include "platform/CodePage.h"
#include "platform/Profile.h"
#include "support/Bytes.h"
#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Tests the Profile calls that read, write and remove keys and sections in INI files on disk, and
// the IniDocument they build on, which holds a file as lines, finds sections and keys, and edits
// them. Each test gets a fresh temporary folder. It lays down exact bytes with put, calls Profile
// or IniDocument, and then compares the raw bytes with bytes. Lookups are checked as optionals, so
// a missing key (nullopt) differs from a key with an empty value. Failure cases check that a write
// which is refused leaves every file and folder as it was.
class ProfileTest : public ::testing::Test
{
protected:
    // Joins the fixture's folder with a file name, kd.ini by default, so put, bytes and the
    // Profile calls all reach the same file.
    QString path(const QString& name = QStringLiteral("kd.ini")) const { return dir.path() + u'/' + name; }

    // Writes the bytes with no text conversion, so a test decides the line ends, byte order mark
    // and damaged bytes exactly.
    void put(const QByteArray& bytes, const QString& name = QStringLiteral("kd.ini"))
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Returns an empty array when the file cannot be opened, so a missing file compares equal to
    // an empty one.
    QByteArray bytes(const QString& name = QStringLiteral("kd.ini")) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Removed along with the fixture, so no file outlives its test.
    QTemporaryDir dir;
};

// A line that belongs to no section and has no "="; the tests require it to stay first, byte for
// byte, after writes and removals.
const QByteArray kVersionLine =
    "#Version Ledgerkeeper 3.1#----VERY IMPORTANT:DON'T DELETE OR MODIFY THIS LINE----";

TEST_F(ProfileTest, ReadsWithoutRegardToCaseTrimmedAndUnquoted)
{
    // The file mixes blanks around "=", quoted values, an unmatched quote, an empty value and a
    // value that itself contains "=".
    put("[No-Rule]\r\n"
        "LinkSymbol =  -  \r\n"
        "Comp=\"  Co. \"\r\n"
        "NoEndSymbol=\"\r\n"
        "Half=\"open\r\n"
        "Empty=\r\n"
        "[Other]\r\n"
        "Formula=a=b\r\n");
    // An expected value of nullopt means find reports no such key; an empty QString means the key
    // exists with an empty value, as Empty= does.
    struct Case {
        const char* section;
        const char* key;
        std::optional<QString> expected;
    } cases[] = {
        {"no-rule", "linksymbol", QStringLiteral("-")},
        {"NO-RULE", "COMP", QStringLiteral("  Co. ")},   // one pair of quotes goes, the blanks inside stay
        {"No-Rule", "NoEndSymbol", QStringLiteral("\"")},  // a lone quote is a value
        {"No-Rule", "Half", QStringLiteral("\"open")},
        {"No-Rule", "Empty", QString()},
        {"other", "formula", QStringLiteral("a=b")},
        {"No-Rule", "Formula", std::nullopt},  // keys belong to their section
        {"Missing", "Comp", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        // Both names are given in a different case from the file, so each row also checks
        // case-blind matching of sections and keys.
        EXPECT_EQ(Profile::find(path(), QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.expected);
    }
    // A missing file reads as an empty string, and the next check shows that reading it creates no
    // file.
    EXPECT_EQ(Profile::read(path(QStringLiteral("none.ini")), QStringLiteral("a"), QStringLiteral("b")), QString());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.ini"))));
}

TEST_F(ProfileTest, WritesInPlaceKeepsForeignLinesAndAppendsNewSectionsAtTheEnd)
{
    put(kVersionLine + "\r\n"
        "[Load]\r\n"
        "Phase=2003\r\n"
        "; a comment\r\n"
        "LoadingYear=ALL\r\n"
        "\r\n"
        "[Tips]\r\n"
        "Show=1\r\n");
    // Section and key match without regard to case, so this replaces the existing Phase line
    // rather than adding a second one.
    ASSERT_TRUE(Profile::write(path(), QStringLiteral("LOAD"), QStringLiteral("phase"), QStringLiteral("2003,2004")));
    // A key new to an existing section goes after the section's last key line, LoadingYear, and
    // before its blank line, as the expected bytes show.
    ASSERT_TRUE(Profile::write(path(), QStringLiteral("load"), QStringLiteral("Extra"), QStringLiteral("x")));
    // A section not found in the file is appended at the end, after [Tips], and is given CRLF line
    // ends.
    ASSERT_TRUE(Profile::write(path(), QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("style1")));
    // A replaced key keeps the spelling it is stored under.
    EXPECT_EQ(bytes(), kVersionLine + "\r\n"
                                      "[Load]\r\n"
                                      "Phase=2003,2004\r\n"
                                      "; a comment\r\n"
                                      "LoadingYear=ALL\r\n"
                                      "Extra=x\r\n"
                                      "\r\n"
                                      "[Tips]\r\n"
                                      "Show=1\r\n"
                                      "[Report]\r\n"
                                      "ReportStyle=style1\r\n");
    EXPECT_EQ(Profile::read(path(), QStringLiteral("Load"), QStringLiteral("Phase")), QStringLiteral("2003,2004"));
}

// Files as users bring them from other installations or edit them by hand: each row gives
// the bytes before, what reads from them, one write, and the exact bytes after it.
TEST_F(ProfileTest, HandEditedFilesAreReadAndRewrittenFaithfully)
{
    struct Read {
        const char* section;
        const char* key;
        std::optional<QString> expected;
    };
    struct Case {
        const char* what;
        QByteArray before;
        std::vector<Read> reads;
        const char* section;
        const char* key;
        QString value;
        QByteArray after;
    };
    const QString zhang = QStringLiteral("张三");
    // Each row writes exactly one key, then compares every byte, so quoting, line-end
    // normalisation and kept damaged lines are all pinned.
    const Case cases[] = {
        {"a replaced key keeps its stored spelling", "[No-Rule]\r\nLinkSymbol=-\r\n",
         {{"no-rule", "LINKSYMBOL", QStringLiteral("-")}},
         "no-rule", "linksymbol", QStringLiteral("~"), "[No-Rule]\r\nLinkSymbol=~\r\n"},
        {"one pair of single quotes goes as double quotes do",
         "[Login]\r\nc='single'\r\ns=' x '\r\nm='a\"\r\nq=\"'both'\"\r\n",
         {{"Login", "c", QStringLiteral("single")},
          {"Login", "s", QStringLiteral(" x ")},
          {"Login", "m", QStringLiteral("'a\"")},
          {"Login", "q", QStringLiteral("'both'")}},
         "Login", "c", QStringLiteral("plain"), "[Login]\r\nc=plain\r\ns=' x '\r\nm='a\"\r\nq=\"'both'\"\r\n"},
        {"a value in quotes is written between double quotes", "[Login]\r\n", {},
         "Login", "UserCo", QStringLiteral("'abc'"), "[Login]\r\nUserCo=\"'abc'\"\r\n"},
        {"a value in double quotes keeps them", "[Login]\r\n", {},
         "Login", "UserCo", QStringLiteral("\"abc\""), "[Login]\r\nUserCo=\"\"abc\"\"\r\n"},
        {"a value that begins or ends with a blank is quoted", "[Login]\r\n", {},
         "Login", "UserName", QStringLiteral(" a b"), "[Login]\r\nUserName=\" a b\"\r\n"},
        {"a quote inside, or a lone quote, needs no quotes", "[No-Rule]\r\n", {},
         "No-Rule", "NoEndSymbol", QStringLiteral("\""), "[No-Rule]\r\nNoEndSymbol=\"\r\n"},
        {"a key line without = is that key, empty", "[A]\r\nnoeq\r\n; comment\r\n",
         {{"A", "NOEQ", QString()}, {"A", "; comment", std::nullopt}},
         "a", "NoEq", QStringLiteral("1"), "[A]\r\nnoeq=1\r\n; comment\r\n"},
        {"a byte order mark does not hide the first section", "\xEF\xBB\xBF[Load]\r\nPhase=2004\r\n",
         {{"Load", "Phase", QStringLiteral("2004")}},
         "LOAD", "LoadingYear", QStringLiteral("ALL"), "\xEF\xBB\xBF[Load]\r\nPhase=2004\r\nLoadingYear=ALL\r\n"},
        {"a file with the mark is UTF-8 text", "\xEF\xBB\xBF[Login]\r\nUserName=\xE5\xBC\xA0\r\n",
         {{"Login", "UserName", QStringLiteral("张")}},
         "Login", "UserName", zhang, "\xEF\xBB\xBF[Login]\r\nUserName=" + zhang.toUtf8() + "\r\n"},
        {"CR alone ends a line", "[Load]\rPhase=2004\rLoadingYear=ALL\r[Tips]\rShow=1",
         {{"Load", "LoadingYear", QStringLiteral("ALL")}, {"Tips", "Show", QStringLiteral("1")}},
         "Load", "Phase", QStringLiteral("2005"), "[Load]\r\nPhase=2005\r\nLoadingYear=ALL\r\n[Tips]\r\nShow=1\r\n"},
        {"damaged lines that read alike are each kept", "[A]\r\n\xFF\r\n\x94\r\nk=1\r\n", {},
         "A", "k", QStringLiteral("2"), "[A]\r\n\xFF\r\n\x94\r\nk=2\r\n"},
        {"a damaged line and a sound one that read alike", bytesOf("[A]\r\nn=a\x00" "b\r\nm=a b\r\n"),
         {{"A", "m", QStringLiteral("a b")}},
         "A", "k", QStringLiteral("1"), bytesOf("[A]\r\nn=a\x00" "b\r\nm=a b\r\nk=1\r\n")},
    };
    // put overwrites the same kd.ini, so each row starts from its own bytes and nothing carries
    // over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.before);
        for (const Read& r : c.reads)
            EXPECT_EQ(Profile::find(path(), QString::fromLatin1(r.section), QString::fromLatin1(r.key)), r.expected)
                << r.key;
        ASSERT_TRUE(Profile::write(path(), QString::fromLatin1(c.section), QString::fromLatin1(c.key), c.value));
        EXPECT_EQ(bytes(), c.after);
        // The value written reads back unchanged, even "\"abc\"" and " a b", so the writer's
        // quoting and the reader's unquoting undo each other.
        EXPECT_EQ(Profile::find(path(), QString::fromLatin1(c.section), QString::fromLatin1(c.key)), c.value);
    }
}

TEST_F(ProfileTest, RemovesWholeSectionsAndKeysAndCreatesNothingWhenThereIsNothingToRemove)
{
    const QByteArray original = kVersionLine + "\r\n[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n";
    put(original);
    // Removing [A] also removes its two key lines, while the version line and [B] stay byte for
    // byte.
    ASSERT_TRUE(Profile::removeSection(path(), QStringLiteral("a")));
    EXPECT_EQ(bytes(), kVersionLine + "\r\n[B]\r\nk=3\r\n");
    // Removing the last key leaves the section header in place, with nothing under it.
    ASSERT_TRUE(Profile::removeKey(path(), QStringLiteral("b"), QStringLiteral("K")));
    EXPECT_EQ(bytes(), kVersionLine + "\r\n[B]\r\n");

    // On a missing file, both removals report success and create no file, because there is nothing
    // to remove.
    ASSERT_TRUE(Profile::removeKey(path(QStringLiteral("new.ini")), QStringLiteral("A"), QStringLiteral("k")));
    ASSERT_TRUE(Profile::removeSection(path(QStringLiteral("new.ini")), QStringLiteral("A")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("new.ini"))));
}

TEST_F(ProfileTest, StoresGbkBytesAndKeepsCharactersGbkLacks)
{
    // With no file present, the write creates one with no byte order mark; the expected bytes are
    // the GBK encoding of the three strings, with CRLF line ends.
    ASSERT_TRUE(Profile::write(path(), QStringLiteral("收文"), QStringLiteral("类别"), QStringLiteral("通知,函")));
    EXPECT_EQ(bytes(), QByteArray("[\xCA\xD5\xCE\xC4]\r\n\xC0\xE0\xB1\xF0=\xCD\xA8\xD6\xAA,\xBA\xAF\r\n"));

    const QString rare = QStringLiteral("𠀀€");  // outside GBK: GB18030 four-byte forms
    ASSERT_TRUE(Profile::write(path(), QStringLiteral("收文"), QStringLiteral("rare"), rare));
    // Reading back through the key spelled "RARE" checks both case-blind lookup and that the
    // four-byte forms decode to the same characters.
    EXPECT_EQ(Profile::read(path(), QStringLiteral("收文"), QStringLiteral("RARE")), rare);
}

TEST_F(ProfileTest, DamagedFileReadsWhatItCanAndKeepsDamagedLinesOnWrite)
{
    // Garbage before any section, a header with no closing bracket, lines without "=", invalid
    // GBK, a NUL byte and a final line with no line end.
    const QByteArray damaged = bytesOf("\x00\x01\xFF garbage\r\n"
                               "[Login\r\n"                       // no closing bracket: not a section
                               "[Login]\r\n"
                               "UserName=\xD5\xC5\xC8\xFD\r\n"   // 张三
                               "broken line without equals\r\n"
                               "Bad=\x81\x20\xFE\r\n"             // not GBK
                               "=no key\r\n"
                               "Nul=a\x00" "b\r\n"
                               "UserCo=\xB9\xAB\xCB\xBE");         // 公司, no line end
    put(damaged);
    // The sound GBK value is read despite the damaged lines around it, and despite the unclosed
    // "[Login" line before the real header.
    EXPECT_EQ(Profile::read(path(), QStringLiteral("Login"), QStringLiteral("UserName")), QStringLiteral("张三"));
    EXPECT_EQ(Profile::read(path(), QStringLiteral("Login"), QStringLiteral("UserCo")), QStringLiteral("公司"));
    // The NUL byte reads as a blank, so the value comes back as "a b".
    EXPECT_EQ(Profile::read(path(), QStringLiteral("Login"), QStringLiteral("Nul")), QStringLiteral("a b"));
    EXPECT_FALSE(Profile::read(path(), QStringLiteral("Login"), QStringLiteral("Bad")).isEmpty());

    // UserCo was the last line and had no line end; the replacement ends with CRLF, as the
    // endsWith check requires.
    ASSERT_TRUE(Profile::write(path(), QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("设计院")));
    const QByteArray after = bytes();
    // The damaged lines are written back as their original bytes, not as their decoded text.
    EXPECT_TRUE(after.startsWith(bytesOf("\x00\x01\xFF garbage\r\n")));
    EXPECT_TRUE(after.contains(bytesOf("Bad=\x81\x20\xFE\r\n")));
    EXPECT_TRUE(after.contains(bytesOf("Nul=a\x00" "b\r\n")));
    EXPECT_TRUE(after.endsWith("UserCo=" + CodePage::fromUnicode(QStringLiteral("设计院")) + "\r\n"));
}

TEST_F(ProfileTest, SectionsRemovedAndAppendedInOnePassKeepTheOtherLinesByteForByte)
{
    IniDocument doc = IniDocument::fromBytes(bytesOf("\xFF head\r\n"
                                                     "[Event_1]\r\nTime=1\r\n"
                                                     "[General]\r\nBad=\x81\x20\xFE\r\n"
                                                     "[event_2]\r\nTime=2\r\n"
                                                     "[Other]\r\nNul=a\x00" "b\r\n"));
    QStringList names;
    for (const IniDocument::SectionRange& r : doc.sectionRanges())
        names << r.name + u'@' + QString::number(r.begin) + u'-' + QString::number(r.end);
    EXPECT_EQ(names, (QStringList{"Event_1@1-3", "General@3-5", "event_2@5-7", "Other@7-9"}));
    // valueAt takes the index of a header line: 5 is [event_2], and the key matches without regard
    // to case.
    EXPECT_EQ(doc.valueAt(5, QStringLiteral("TIME")), QStringLiteral("2"));
    EXPECT_FALSE(doc.valueAt(6, QStringLiteral("Time")).has_value());  // not a section line

    // The predicate gets each name as stored, and the call returns the number of sections removed:
    // here [Event_1] and [event_2].
    EXPECT_EQ(doc.removeSections([](const QString& name) { return name.startsWith(u"event_", Qt::CaseInsensitive); }), 2);
    // The leading and trailing blanks force quotes, and the newline inside Content becomes a
    // blank, so the value stays on one line.
    doc.appendSection(QStringLiteral("Event_1"), {{QStringLiteral("Time"), QStringLiteral(" padded ")},
                                                  {QStringLiteral("Content"), QStringLiteral("two\nlines")}});
    EXPECT_EQ(doc.toBytes(), bytesOf("\xFF head\r\n"
                                     "[General]\r\nBad=\x81\x20\xFE\r\n"
                                     "[Other]\r\nNul=a\x00" "b\r\n"
                                     "[Event_1]\r\nTime=\" padded \"\r\nContent=two lines\r\n"));
}

TEST_F(ProfileTest, NewFilesArePrivateAndExistingModesStay)
{
    // A file that the write creates has mode 0600.
    ASSERT_TRUE(Profile::write(path(), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(OrdinaryUser::modeOf(path()), 0600u);

    put("[A]\r\n", QStringLiteral("shared.ini"));
    ASSERT_TRUE(OrdinaryUser::setMode(path(QStringLiteral("shared.ini")), 0644));
    // Replacing a key in a file that already has mode 0644 keeps that mode.
    ASSERT_TRUE(Profile::write(path(QStringLiteral("shared.ini")), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(OrdinaryUser::modeOf(path(QStringLiteral("shared.ini"))), 0644u);
}

TEST_F(ProfileTest, WriteIntoReadOnlyFolderOrUnreadableFileFailsAndChangesNothing)
{
    const QByteArray original = "[A]\r\nk=1\r\n";
    put(original);
    put(original, QStringLiteral("locked.ini"));
    QDir().mkpath(path(QStringLiteral("ro")));
    put(original, QStringLiteral("ro/kd.ini"));
    // The folder's file list, taken now, shows at the end that no failed write left a file behind.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    {
        // The OrdinaryUser object is held for the whole block; each mode set inside it is undone
        // before the block ends, so the files can be read back afterwards.
        OrdinaryUser user(dir.path());
        // Mode 0555 lets no file be created in ro, so neither the existing kd.ini nor a new
        // new.ini can be written there.
        ASSERT_TRUE(OrdinaryUser::setMode(path(QStringLiteral("ro")), 0555));
        // Mode 0200 lets the file be written but not read; the write below must fail rather than
        // leave a file that holds only its own key.
        ASSERT_TRUE(OrdinaryUser::setMode(path(QStringLiteral("locked.ini")), 0200));  // write-only

        EXPECT_FALSE(Profile::write(path(QStringLiteral("ro/kd.ini")), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")));
        EXPECT_FALSE(Profile::write(path(QStringLiteral("ro/new.ini")), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")));
        // Removing a section needs the same rewrite as writing a key, so it also fails in the
        // read-only folder.
        EXPECT_FALSE(Profile::removeSection(path(QStringLiteral("ro/kd.ini")), QStringLiteral("A")));
        // A file that cannot be read is not replaced by the one key written.
        EXPECT_FALSE(Profile::write(path(QStringLiteral("locked.ini")), QStringLiteral("B"), QStringLiteral("j"), QStringLiteral("2")));
        // Nor is a file made read-only, although its folder is writable.
        ASSERT_TRUE(OrdinaryUser::setMode(path(QStringLiteral("kd.ini")), 0444));
        // The folder is writable but the file is mode 0444; the write must still fail.
        EXPECT_FALSE(Profile::write(path(), QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2")));
        OrdinaryUser::setMode(path(QStringLiteral("kd.ini")), 0600);

        OrdinaryUser::setMode(path(QStringLiteral("ro")), 0755);
        OrdinaryUser::setMode(path(QStringLiteral("locked.ini")), 0600);
    }
    EXPECT_EQ(bytes(QStringLiteral("ro/kd.ini")), original);
    EXPECT_EQ(bytes(QStringLiteral("locked.ini")), original);
    EXPECT_EQ(bytes(), original);
    // Hidden entries are listed too, so no leftover hidden file in ro can pass this check.
    EXPECT_EQ(QDir(path(QStringLiteral("ro"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kd.ini")});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
}

}  // namespace

TEST(IniDocumentIndex, LookupsFollowEveryEditAndTheFirstOfRepeatedNames)
{
    // [A] and [a] name the same section twice; lookups and edits use the first, and a blank line
    // ends the first [A].
    IniDocument doc = IniDocument::fromBytes("[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\nm=4\r\n");
    // k=3 lives in the second [a], so the lookup gives 1, and the next line shows that m is not
    // found at all.
    EXPECT_EQ(doc.value(QStringLiteral("a"), QStringLiteral("K")), QStringLiteral("1"));  // first [A] only
    EXPECT_FALSE(doc.value(QStringLiteral("A"), QStringLiteral("m")).has_value());
    // n=5 goes after k=1, the first [A]'s last key line, and before the blank line.
    doc.setValue(QStringLiteral("A"), QStringLiteral("n"), QStringLiteral("5"));  // before A's blank line
    doc.setValue(QStringLiteral("b"), QStringLiteral("K"), QStringLiteral("6"));  // in place, stored spelling kept
    doc.setValue(QStringLiteral("C"), QStringLiteral("x"), QStringLiteral("7"));
    // lines holds one entry per line of the file, without line ends, so the tests can check and
    // change the text directly.
    EXPECT_EQ(doc.lines, (QStringList{"[A]", "k=1", "n=5", "", "[B]", "k=6", "[a]", "k=3", "m=4", "[C]", "x=7"}));
    EXPECT_EQ(doc.value(QStringLiteral("B"), QStringLiteral("k")), QStringLiteral("6"));
    // Lines edited from outside.
    doc.lines << QStringLiteral("[D]") << QStringLiteral("y=8");
    EXPECT_EQ(doc.value(QStringLiteral("d"), QStringLiteral("Y")), QStringLiteral("8"));
    doc.lines[1] = QStringLiteral("k=9");
    // After a line is changed in place, the test calls reindex before the lookup reads the new
    // value.
    doc.reindex();
    EXPECT_EQ(doc.value(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("9"));
    // Removing n=5 moves every later line up by one; the lookup in [B] shows that lookups still
    // find the right lines.
    EXPECT_TRUE(doc.removeKey(QStringLiteral("A"), QStringLiteral("n")));
    EXPECT_EQ(doc.value(QStringLiteral("B"), QStringLiteral("K")), QStringLiteral("6"));
    // After the copy, a change to doc leaves the copy's value at 6.
    const IniDocument copy = doc;
    doc.setValue(QStringLiteral("B"), QStringLiteral("K"), QStringLiteral("10"));
    EXPECT_EQ(copy.value(QStringLiteral("B"), QStringLiteral("K")), QStringLiteral("6"));
}

TEST(IniDocumentIndex, SectionsAppendedAfterLookupsAreFoundAsIfTheFileWereReadAgain)
{
    // The source section has an invalid GBK line, so the copy must carry raw bytes, not decoded
    // text.
    const IniDocument from = IniDocument::fromBytes(bytesOf("[Src]\r\nBad=\x81\x20\xFE\r\nok=1\r\n"));
    const QByteArray nonAscii = CodePage::fromUnicode(QStringLiteral("[Ärger]\r\nSchlüssel=2\r\n"));
    IniDocument doc = IniDocument::fromBytes(bytesOf("[A]\r\nk=1\r\n") + nonAscii);
    // Looked up first, so that the appended lines extend an index that is in use.
    EXPECT_EQ(doc.value(QStringLiteral("ärger"), QStringLiteral("SCHLÜSSEL")), QStringLiteral("2"));
    // Key and key both go in as written, and the lookup below returns the first of them.
    doc.appendSection(QStringLiteral("New"), {{QStringLiteral("Key"), QStringLiteral("v")}, {QStringLiteral("key"), QStringLiteral("w")}});
    // A second section named a, which does not hide the earlier [A] from lookups.
    doc.appendSection(QStringLiteral("a"), {{QStringLiteral("k"), QStringLiteral("3")}});
    // Copies section 0 of from, [Src], under the name Copy, taking its lines as they are.
    doc.appendSectionCopy(from, 0, QStringLiteral("Copy"));
    EXPECT_EQ(doc.value(QStringLiteral("NEW"), QStringLiteral("KEY")), QStringLiteral("v"));  // the first of a repeated key
    EXPECT_EQ(doc.value(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("1"));      // the first [A]
    EXPECT_EQ(doc.value(QStringLiteral("copy"), QStringLiteral("OK")), QStringLiteral("1"));
    // A name with blanks around it still finds [Copy].
    EXPECT_TRUE(doc.hasSection(QStringLiteral(" copy ")));
    EXPECT_FALSE(doc.hasSection(QStringLiteral("Src")));
    doc.setValue(QStringLiteral("New"), QStringLiteral("Extra"), QStringLiteral("x"));
    // ok=1 in the copied section is replaced in place, and the Bad line beside it keeps its
    // original bytes.
    doc.setValue(QStringLiteral("Copy"), QStringLiteral("ok"), QStringLiteral("2"));
    EXPECT_EQ(doc.toBytes(), bytesOf("[A]\r\nk=1\r\n") + nonAscii +
                                 bytesOf("[New]\r\nKey=v\r\nkey=w\r\nExtra=x\r\n[a]\r\nk=3\r\n"
                                         "[Copy]\r\nBad=\x81\x20\xFE\r\nok=2\r\n"));
}
