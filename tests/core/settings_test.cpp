// The settings store: ReadIni/WriteIni on the user's kd.ini or a given file, the 350-character
// limit, chunked values, and kd.ini files that are damaged or cannot be written.
#include "core/modGeneral.h"
#include "core/StaleTemporaries.h"
#include "core/UserStore.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/CodePage.h"
#include "platform/Profile.h"
#include "support/AppFixture.h"
#include "support/Bytes.h"
#include "support/FailingReads.h"
#include "support/KillAt.h"
#include "support/OrdinaryUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace modGeneral;

namespace {

class SettingsTest : public AppFixture
{
protected:
    QByteArray kdBytes() const
    {
        QFile f(kdIni());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void putKd(const QByteArray& bytes) const
    {
        QFile f(kdIni());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QString raw(const QString& section, const QString& key, const QString& path)
    {
        return Profile::find(path, section, key).value_or(QStringLiteral("<none>"));
    }
};

TEST_F(SettingsTest, NamesMatchWithoutRegardToCaseAndValuesAreTrimmed)
{
    ASSERT_TRUE(WriteIni(QStringLiteral("No-Rule"), QStringLiteral("LinkSymbol"), QStringLiteral("  -  ")));
    EXPECT_EQ(ReadIni(QStringLiteral("no-rule"), QStringLiteral("linksymbol")), QStringLiteral("-"));
    ASSERT_TRUE(WriteIni(QStringLiteral("NO-RULE"), QStringLiteral("LINKSYMBOL"), QStringLiteral("~")));
    EXPECT_EQ(ReadIni(QStringLiteral("No-Rule"), QStringLiteral("LinkSymbol")), QStringLiteral("~"));
    // The key keeps the spelling it was first stored under.
    EXPECT_EQ(kdBytes().count("LinkSymbol="), 1);
    EXPECT_FALSE(kdBytes().contains("LINKSYMBOL="));
    EXPECT_EQ(ReadIni(QStringLiteral("No-Rule"), QStringLiteral("Missing")), QString());
}

TEST_F(SettingsTest, EmptyPathMeansTheUsersKdIniAndComesBackFilledIn)
{
    ASSERT_TRUE(WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("设计院")));
    EXPECT_EQ(OrdinaryUser::modeOf(kdIni()), 0600u);
    EXPECT_TRUE(kdBytes().contains("UserCo=" + CodePage::fromUnicode(QStringLiteral("设计院"))));
    QString path;
    EXPECT_EQ(ReadIni(QStringLiteral("Login"), QStringLiteral("UserCo"), &path), QStringLiteral("设计院"));
    EXPECT_EQ(path, kdIni());

    // Another file by its path, found without regard to case.
    const QString notice = home() + QStringLiteral("/kdnotice.ini");
    ASSERT_TRUE(WriteIni(QStringLiteral("Notice"), QStringLiteral("Count"), QStringLiteral("2"), notice));
    EXPECT_EQ(ReadIni(QStringLiteral("notice"), QStringLiteral("count"), home() + QStringLiteral("/KDNOTICE.INI")),
              QStringLiteral("2"));
    EXPECT_EQ(ReadIni(QStringLiteral("Notice"), QStringLiteral("Count")), QString());
}

TEST_F(SettingsTest, ValuesAreCutAt350CharactersNeverInsideACharacter)
{
    const QString chinese = QString(400, QChar(u'文'));
    ASSERT_TRUE(WriteIni(QStringLiteral("A"), QStringLiteral("k"), chinese));
    EXPECT_EQ(ReadIni(QStringLiteral("A"), QStringLiteral("k")), QString(350, QChar(u'文')));
    EXPECT_TRUE(kdBytes().contains("k=" + QByteArray(350, '\0').replace('\0', "\xCE\xC4") + "\r\n"));

    // A character outside the BMP at the border is left out whole.
    const QString wide = QString(349, QChar(u'a')) + QStringLiteral("𠀀tail");
    ASSERT_TRUE(WriteIni(QStringLiteral("A"), QStringLiteral("wide"), wide));
    EXPECT_EQ(ReadIni(QStringLiteral("A"), QStringLiteral("wide")), QString(349, QChar(u'a')));

    // A longer value edited in by hand reads back cut the same way.
    ASSERT_TRUE(Profile::write(kdIni(), QStringLiteral("A"), QStringLiteral("hand"), wide));
    EXPECT_EQ(ReadIni(QStringLiteral("A"), QStringLiteral("hand")), QString(349, QChar(u'a')));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SettingsTest, ChunkedValuesAreStoredInPiecesOf30Characters)
{
    const QString file = kdIni();
    struct Case {
        const char* what;
        QString value;
        int pieces;
    } cases[] = {
        {"empty", QString(), 0},
        {"one character", QStringLiteral("a"), 1},
        {"30", QString(30, QChar(u'x')), 1},
        {"31", QString(31, QChar(u'x')), 2},
        {"60 Chinese", QString(60, QChar(u'类')), 2},
        {"95", QString(95, QChar(u'y')), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-0"), c.value));
        EXPECT_EQ(raw(QStringLiteral("FileClass"), QStringLiteral("In-0^Count"), file), QString::number(c.pieces));
        EXPECT_EQ(ReadChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-0")), c.value);
        EXPECT_EQ(raw(QStringLiteral("FileClass"), QStringLiteral("In-0"), file), QStringLiteral("<none>"));
    }
    EXPECT_EQ(raw(QStringLiteral("FileClass"), QStringLiteral("In-0^2"), file), QString(30, QChar(u'y')));
    EXPECT_EQ(raw(QStringLiteral("FileClass"), QStringLiteral("In-0^4"), file), QString(5, QChar(u'y')));
}

TEST_F(SettingsTest, AShorterChunkedValueOverALongerOneReadsBackAlone)
{
    const QString longer = QString(200, QChar(u'L'));
    const QString shorter = QString(95, QChar(u's'));
    ASSERT_TRUE(WriteChunkedIni(QStringLiteral("No-Rule"), QStringLiteral("Class"), longer));
    ASSERT_TRUE(WriteChunkedIni(QStringLiteral("No-Rule"), QStringLiteral("Class"), shorter));
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("No-Rule"), QStringLiteral("Class")), shorter);
    // Pieces 5 to 7 of the old value stay in the file unread.
    EXPECT_EQ(raw(QStringLiteral("No-Rule"), QStringLiteral("Class^7"), kdIni()), QString(20, QChar(u'L')));
}

TEST_F(SettingsTest, BlanksAndQuotesAtPieceBordersSurvive)
{
    // Piece 1 ends in a blank, piece 2 begins with one, piece 3 is a quoted text, piece 4 one in
    // single quotes.
    const QString value = QString(29, QChar(u'a')) + QStringLiteral(" ,") + QString(28, QChar(u'b')) + u' ' +
                          u'"' + QString(28, QChar(u'c')) + u'"' + QStringLiteral("'ee'");
    ASSERT_EQ(value.size(), 94);
    ASSERT_TRUE(WriteChunkedIni(QStringLiteral("AutoFillItem"), QStringLiteral("List"), value));
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("autofillitem"), QStringLiteral("list")), value);
    EXPECT_TRUE(kdBytes().contains("List^4=\"'ee'\"\r\n"));
}

TEST_F(SettingsTest, TheStoredCountIsReadAsARoundedLeadingNumber)
{
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(WriteIni(QStringLiteral("D"), QStringLiteral("k^") + QString::number(i), QString::number(i)));
    struct Case {
        const char* count;
        const char* expected;
    } cases[] = {
        {"2.5", "12"}, {"3.5", "1234"}, {"2 pieces", "12"}, {"abc", ""}, {"", ""}, {"-1", ""}, {"0", ""},
        {"6", "1234"},  // missing pieces add nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ASSERT_TRUE(WriteIni(QStringLiteral("D"), QStringLiteral("k^Count"), QString::fromLatin1(c.count)));
        EXPECT_EQ(ReadChunkedIni(QStringLiteral("D"), QStringLiteral("k")), QString::fromLatin1(c.expected));
    }
    ASSERT_TRUE(Profile::removeKey(kdIni(), QStringLiteral("D"), QStringLiteral("k^Count")));
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("D"), QStringLiteral("k")), QString());
}

TEST_F(SettingsTest, DamagedKdIniReadsWhatItCan)
{
    putKd(bytesOf("\x00\xFF\xFE\x01binary\r\n") +
          "[FileType\r\n"
          "InceptType^Count=1\r\n"                 // outside any section that reads
          "[FileType]\r\n"
          "InceptType^Count=2\r\n"
          "InceptType^1=\xCA\xD5\xCE\xC4,\r\n"       // 收文,
          "garbage \x81\x81\x81 line\r\n"
          "InceptType^2=\xB7\xA2\xCE\xC4\r\n"        // 发文
          "Bad=\xFF\xFF\r\n"
          "[Load]\r\nPhase=2004");
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType")), QStringLiteral("收文,发文"));
    EXPECT_EQ(ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")), QStringLiteral("2004"));
    EXPECT_EQ(ReadIni(QStringLiteral("FileType"), QStringLiteral("Bad")), QStringLiteral("\uFFFD\uFFFD"));
    ASSERT_TRUE(WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2004,2005")));
    EXPECT_TRUE(kdBytes().contains("garbage \x81\x81\x81 line\r\n"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(SettingsTest, AReadOnlyUserFolderRefusesWritesAndKeepsTheFileWhole)
{
    writeDefaultSettings();
    const QByteArray before = kdBytes();
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(userFolder(), 0555));
        EXPECT_FALSE(WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2005")));
        EXPECT_FALSE(WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), QString(100, QChar(u'z'))));
        EXPECT_EQ(ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")), QStringLiteral("2004"));
        OrdinaryUser::setMode(userFolder(), 0755);
    }
    EXPECT_EQ(kdBytes(), before);
    EXPECT_EQ(QDir(userFolder()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("file.dat"), QStringLiteral("kd.ini")}));
}

// Settings read from a kd.ini whose read failed are no settings: neither they nor the stamp they
// would give replace the file or the user store, and the save says why.
TEST_F(SettingsTest, SettingsThatCouldNotBeReadAreNeverSavedNorStamped)
{
    writeDefaultSettings();
    const QString store = Paths::userStorePath();
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("11"));
    putKd(kdBytes());  // written again, so that the load reads the disk
    const QByteArray settingsBefore = kdBytes();
    const QByteArray storeBefore = fileBytes(store);
    IniDocument settings;
    {
        FailingReads bad({QStringLiteral("/kd.ini")});
        bool readable = true;
        settings = IniDocument::load(kdIni(), &readable);
        EXPECT_FALSE(readable);
    }
    settings.setValue(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("9"));
    const SettingsSave saved = SaveSettingsWithStamp(settings);
    EXPECT_EQ(saved.outcome, SettingsSave::Unchanged);
    EXPECT_EQ(
        saved.text(QStringLiteral("设置未保存")),
        QStringLiteral("读取“%1”时磁盘出错，设置未保存，原配置文件保持不变。\r请检查该磁盘后再试。").arg(kdIni()));
    Files::Commit set(QFileInfo(store).absolutePath());
    QString error;
    UserStoreHold hold;
    Files::Failure holdFailure;
    ASSERT_TRUE(hold.take(&holdFailure));
    EXPECT_FALSE(StageSettingsStamp(set, settings, hold, &error));
    EXPECT_EQ(error, QStringLiteral("读取“%1”时磁盘出错。").arg(kdIni()));
    EXPECT_EQ(kdBytes(), settingsBefore);
    EXPECT_EQ(fileBytes(store), storeBefore);
}

// The program is killed in a save of the settings with their stamp, at each of its steps in turn,
// and a value is written into kd.ini before any start settled what the save left: the write
// settles it first, so the next start places nothing older over the value, and settings and stamp
// stay a pair the login accepts.
TEST_F(SettingsTest, AValueWrittenBesideASaveKilledAtItsFilesOutlivesTheNextStart)
{
    writeDefaultSettings();
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        ASSERT_LT(step, 40);
        const bool killed = killedAtStep(step, [this] {
            IniDocument settings = IniDocument::load(kdIni());
            const int count = ReadIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")).toInt();
            SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"),
                        QString::number(count % 3 + 1));
            SaveSettingsWithStamp(settings);
        });
        const QString value = QStringLiteral("kept %1").arg(step);
        EXPECT_TRUE(WriteIni(QStringLiteral("Other"), QStringLiteral("Note"), value));
        // The next start: the login's and the splash's settling.
        Files::forgetPendingSetsForTests();
        FinishInterruptedUserWrites();
        RemoveStaleTemporaries();
        EXPECT_EQ(ReadIni(QStringLiteral("Other"), QStringLiteral("Note")), value);
        EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")),
                  SettingsStamp(IniDocument::load(kdIni())));
        if (!killed)
            break;
    }
}

}  // namespace
