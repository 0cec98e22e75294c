/*
 * Tests the settings-file code through the shared StartupFixture, which supplies the user folder,
 * the dialog recorder, the paused clock and the file helpers. CreateDefaultIni should write kd.ini
 * with defaults in a fixed order and set the matching user stamp. UpgradeIniFile should turn an
 * old file into chunked keys behind a single version line and keep the old bytes as kd.bak. It
 * should refuse, leaving every file untouched, when a leftover ~~kd.ini exists or when kd.ini
 * cannot be read whole. The last test checks the sample templates shipped under home().
 */
#include "StartupFixture.h"

#include "core/SettingsFile.h"
#include "shell/frmShowInfo.h"
#include "support/FailingReads.h"

using namespace modGeneral;

// Adds nothing of its own; each test relies only on StartupFixture's setup and helpers.
class SettingsFileTest : public StartupFixture
{
};

TEST_F(SettingsFileTest, DefaultFileHoldsTheDefaultsInWriteOrder)
{
    dialogs.answerNext(Dialogs::Answer::Yes);
    ASSERT_TRUE(CreateDefaultIni());
    EXPECT_TRUE(FirstRunOptions);
    const QString tmpl = userFolder() + QStringLiteral("/Template/");
    // Lists are stored in chunks: Key^1, Key^2 and so on hold the pieces, and Key^Count gives
    // their number. Every list here has one piece, so each count is 1.
    const QStringList expected{
        "[Load]", "Phase=2004", "LoadingYear=ALL",
        "[FileType]", "InceptType^1=Root1", "InceptType^Count=1", "IssueType^1=Root1", "IssueType^Count=1",
        "InceptTypeCount=1", "IssueTypeCount=1",
        "[FileClass]", "In-0^1=Node1", "In-0^Count=1", "In-1^1=Node1", "In-1^Count=1", "Out-0^1=Node1",
        "Out-0^Count=1",
        "[No-Rule]", "Comp=Co.", "In-Out=I,O", "Type^1=R1", "Type^Count=1", "Class^1=N1", "Class^Count=1",
        "AroundSetNo=False", "LinkSymbol=-", "NoEndSymbol=", "NoDigitsCount=3", "BoolInsertYear=True", "Locked=True",
        "[No-Style]", "In-0-0=Co.-I-R1-N1", "Out-0-0=Co.-O-R1-N1",
        "[Report]", "ReportStyle=Manual_Word", "In_T=" + tmpl + "kd_in.docx", "Out_T=" + tmpl + "kd_out.docx",
        "Draw_T=" + tmpl + "kd_draw.docx", "AlwaysPrintLabel=True",
        "[Tips]", "Show=1",
        "[Other]", "IntervalDate=False", "DefineTimeForIncept=False", "DefineTimeForIssue=False",
        "AutoCompressDB=True", "AlarmOnEmptyNo=True", "nNewRecordDate=7",
        "NewRecordImgdir=" + home() + "/media/new.gif", "TagByImage=True", "DelayMinutes=0", "ViewFileWithMe=True"};
    EXPECT_EQ(fileLines(kdIni()), expected);
    // The stamp matches the written counts.
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")), QStringLiteral("11"));
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(SettingsFileTest, AnOldFileIsUpgradedToOneWithExactlyOneVersionLine)
{
    const QString old = QStringLiteral(
        "#Version Ledgerkeeper 2.0#----VERY IMPORTANT:DON'T DELETE OR MODIFY THIS LINE----\r\n"
        "[Load]\r\n"
        "Phase=2003,2004\r\n"
        "\r\n"
        "[FileType]\r\n"
        "InceptType=收文类,会议纪要\r\n"
        "InceptTypeCount=2\r\n"
        "[FileClass]\r\n"
        "In-0=通知,请示,报告,函,纪要,批复,意见,决定,公告,通报,规定,办法,其它\r\n"
        "Out-10=甲,乙\r\n"
        "[Login]\r\n"
        "UserCo=\r\n"
        "UserName = 张三\r\n"
        "no key on this line\r\n"
        "[AutoFillItem]\r\n"
        "List=同意,已阅\r\n"
        "[No-Rule]\r\n"
        "LinkSymbol = - \r\n");
    const QByteArray oldBytes = CodePage::fromUnicode(old);
    writeFile(kdIni(), oldBytes);

    ASSERT_TRUE(UpgradeIniFile());
    const QStringList lines = fileLines(kdIni());
    ASSERT_FALSE(lines.isEmpty());
    // The old version line is dropped rather than kept beside the new one, so the filter finds
    // exactly one.
    EXPECT_EQ(lines.first(), IniVersionLine);
    EXPECT_EQ(lines.filter(QStringLiteral("#Version")).size(), 1);
    EXPECT_EQ(readFile(userFolder() + QStringLiteral("/kd.bak")), oldBytes);
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/~~kd.ini")));
    EXPECT_FALSE(frmShowInfo::isLoaded());

    // A short list still becomes chunked, as one piece; ReadChunkedIni joins the pieces back
    // together.
    EXPECT_EQ(ReadIni(QStringLiteral("FileType"), QStringLiteral("InceptType^Count")), QStringLiteral("1"));
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType")), QStringLiteral("收文类,会议纪要"));
    EXPECT_EQ(ReadIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")), QStringLiteral("2"));
    // A class key of five characters is cut into pieces, one of six is copied whole.
    EXPECT_EQ(ReadIni(QStringLiteral("FileClass"), QStringLiteral("In-0^Count")), QStringLiteral("2"));
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-0")),
              QStringLiteral("通知,请示,报告,函,纪要,批复,意见,决定,公告,通报,规定,办法,其它"));
    // Out-10 was copied whole, so it is read with plain ReadIni and has no ^Count key.
    EXPECT_EQ(ReadIni(QStringLiteral("FileClass"), QStringLiteral("Out-10")), QStringLiteral("甲,乙"));
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("AutoFillItem"), QStringLiteral("List")), QStringLiteral("同意,已阅"));
    EXPECT_EQ(ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")), QStringLiteral("2003,2004"));
    EXPECT_EQ(ReadIni(QStringLiteral("Login"), QStringLiteral("UserName")), QStringLiteral("张三"));
    // Empty values are not carried over; the line without "=" holds no key.
    EXPECT_TRUE(lines.filter(QStringLiteral("UserCo")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("no key")).isEmpty());
    // A plain key line is copied as it stands, blanks around "=" included.
    EXPECT_TRUE(readFile(kdIni()).endsWith("\r\n[No-Rule]\r\nLinkSymbol = - \r\n"));
    // The line keeps its blanks, but ReadIni returns the value without them.
    EXPECT_EQ(ReadIni(QStringLiteral("No-Rule"), QStringLiteral("LinkSymbol")), QStringLiteral("-"));
    // 100 ms for each of the 18 lines, then 400 ms.
    EXPECT_EQ(clock.pausedMs(), 18 * 100 + 400);
}

TEST_F(SettingsFileTest, AnUpgradeLeftHalfDoneIsNotOverwritten)
{
    writeDefaultSettings();
    const QByteArray current = readFile(kdIni());
    // A leftover ~~kd.ini is taken as an interrupted upgrade, so the upgrade refuses and must
    // neither overwrite it nor touch kd.ini.
    writeFile(userFolder() + QStringLiteral("/~~kd.ini"), "[Load]\r\nPhase=2001\r\n");
    EXPECT_FALSE(UpgradeIniFile());
    // The message ends in four blanks, and the comparison needs them exactly.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("更新配置文件时出错，原配置文件未被更改！    "));
    EXPECT_EQ(readFile(kdIni()), current);
    EXPECT_EQ(readFile(userFolder() + QStringLiteral("/~~kd.ini")), QByteArray("[Load]\r\nPhase=2001\r\n"));
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/kd.bak")));
}

// An old settings file read only in part would become the new settings and its own backup.
TEST_F(SettingsFileTest, AnUpgradeOfAFileThatCannotBeReadWholeChangesNothing)
{
    const QByteArray old = CodePage::fromUnicode(
        QStringLiteral("#Version Ledgerkeeper 2.0#----VERY IMPORTANT:DON'T DELETE OR MODIFY THIS LINE----\r\n"
                       "[FileType]\r\nInceptType=收文类,会议纪要\r\nInceptTypeCount=2\r\n"));
    writeFile(kdIni(), old);
    {
        // Reads of kd.ini fail only while bad is in scope. The braces end the fault, so the checks
        // below can read the file again.
        FailingReads bad({QStringLiteral("/kd.ini")}, 90);
        EXPECT_FALSE(UpgradeIniFile());
    }
    EXPECT_EQ(
        dialogs.lastText(),
        QStringLiteral("读取“%1”时磁盘出错，配置文件未更新，原配置文件保持不变。\r请检查该磁盘后再试。").arg(kdIni()));
    // The original bytes survive, and neither the backup nor the temporary file is left behind.
    EXPECT_EQ(readFile(kdIni()), old);
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/kd.bak")));
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/~~kd.ini")));
}

TEST_F(SettingsFileTest, ShippedSampleTemplatesHaveTheirFormats)
{
    // The field lists read as the register windows read them.
    const struct {
        // Each entry pairs a field-list file with the section that holds its fields and the text
        // those fields must begin with.
        const char* file;
        const char* section;
        const char* first;
    } lists[] = {{"in_W.fmt", "infile", "filetype,inceptno,"},
                 {"out_W.fmt", "outfile", "filetype,issueno,"},
                 {"drw_W.fmt", "drawing", "requisitionno,drawinglocation,"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.file);
        const QString path = home() + QStringLiteral("/sample template/") + QLatin1String(l.file);
        EXPECT_TRUE(ReadChunkedIni(QLatin1String(l.section), QStringLiteral("fields"), path).startsWith(QLatin1String(l.first)));
        // The first line is a banner of 15 blanks followed by 53 '#'.
        EXPECT_EQ(fileLines(path).value(0), QStringLiteral(" ").repeated(15) + QStringLiteral("#").repeated(53));
    }
    // The document templates are DOCX packages.
    for (const char* name : {"kd_in.docx", "kd_out.docx", "kd_draw.docx"}) {
        const QByteArray bytes = readFile(home() + QStringLiteral("/sample template/") + QLatin1String(name));
        // DOCX files are ZIP packages. They start with the ZIP local-header signature, and entry
        // names appear as plain text in the headers, so a byte search finds the parts.
        EXPECT_TRUE(bytes.startsWith("PK\x03\x04")) << name;
        EXPECT_TRUE(bytes.contains("word/document.xml")) << name;
        EXPECT_TRUE(bytes.contains("[Content_Types].xml")) << name;
    }
}
