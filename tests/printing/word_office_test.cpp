// The real office suite: a filled sample template becomes a PDF holding the record's values; the
// suite runs with a private profile that disables macros, in a sandbox that shows it only its
// input, its output folder and the system's read-only parts, and never without one; a missing or
// hanging suite is reported and a hanging one is killed with the processes it started.
#include "support/AppFixture.h"
#include "support/Bytes.h"
#include "support/ScopedEnvironment.h"

#include "core/modGeneral.h"
#include "platform/Office.h"
#include "platform/OfficeSandbox.h"
#include "printing/word/modPrint2doc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>

using namespace modGeneral;

namespace {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The live processes that have argument among their arguments.
QList<qint64> processesWith(const QByteArray& argument)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (number && commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().split('\0').contains(argument))
            found.append(pid);
    }
    return found;
}

bool writeScript(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && f.open(QIODevice::WriteOnly) && f.write(text) == text.size() &&
           f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QSet<QString> lineSet(const QString& text)
{
    const QStringList list = text.split(u'\n', Qt::SkipEmptyParts);
    return {list.begin(), list.end()};
}

class OfficeTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        Office::setBackend(nullptr);  // the real suite
    }
    void TearDown() override
    {
        Office::setTimeoutMs(120000);
        OfficeSandbox::setProgram(QString());
        AppFixture::TearDown();
    }
    void useProgram(const QString& path)
    {
        WriteIni(QStringLiteral("Installation"), QStringLiteral("OfficeProgram"), path, home() + QStringLiteral("/ledgerkeeper.ini"));
    }
    // A stand-in suite, run in the real sandbox, whose script body finds the conversion in shell
    // variables: $format ("pdf" or "docx"), $out (the output folder), $profile (its profile
    // folder), $input, and $name (the file it is to make in $out).
    void useStandIn(const QByteArray& body)
    {
        const QString suite = home() + QStringLiteral("/suite/soffice");
        ASSERT_TRUE(writeScript(suite, "#!/bin/sh\n"
                                       "while [ $# -gt 1 ]; do\n"
                                       "  case \"$1\" in\n"
                                       "    --convert-to) format=\"${2%%:*}\";;\n"
                                       "    --outdir) out=\"$2\";;\n"
                                       "    -env:UserInstallation=file://*) profile=\"${1#-env:UserInstallation=file://}\";;\n"
                                       "  esac\n"
                                       "  shift\n"
                                       "done\n"
                                       "input=\"$1\"; name=$(basename \"$1\"); name=\"${name%.*}.$format\"\n" +
                                           body));
        useProgram(suite);
    }
    // One record to print, and the print of it through the sample template (or templatePath).
    void insertRecord()
    {
        openDatabase();
        insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-042")}}});
    }
    void printRecord(const QString& templatePath = QString())
    {
        modPrint2doc::PrintRecordToWord(QStringLiteral("inceptno"),
                                        templatePath.isEmpty() ? home() + QStringLiteral("/sample template/kd_in.docx")
                                                               : templatePath,
                                        QStringLiteral("labelofinfile"), false);
    }
    // A template of the old binary format (only its signature and a header's room), which the
    // print converts to DOCX first; its path, empty when it could not be written.
    QString writeOldBinaryTemplate()
    {
        const QString path = home() + QStringLiteral("/old.dot");
        QFile old(path);
        if (!old.open(QIODevice::WriteOnly) || old.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0')) != 512)
            return QString();
        return path;
    }
};

}  // namespace

TEST_F(OfficeTest, AFilledSampleTemplateConvertsToAPdfHoldingTheRecordsValues)
{
    ASSERT_FALSE(Office::program().isEmpty()) << "the office suite is not installed (scripts/setup.sh installs it)";
    openDatabase();
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("filetype"), QStringLiteral("上级来文")},
                                                  {QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-042")},
                                                  {QStringLiteral("filename"), QStringLiteral("关于<年度>&总结的通知")},
                                                  {QStringLiteral("brief"), QStringLiteral("第一项,第二项")}}});
    const QString templatePath = home() + QStringLiteral("/sample template/kd_in.docx");
    modPrint2doc::PrintRecordToWord(QStringLiteral("filetype,inceptno,filename,brief"), templatePath,
                                    QStringLiteral("labelofinfile"), false);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    ASSERT_EQ(printer.spooled.size(), 1);
    const QString text = pdfText(printer.spooled[0].copy);
    for (const QString& v : {QStringLiteral("收文处理单"), QStringLiteral("上级来文"), QStringLiteral("Co.-I-R1-N1-042"),
                             QStringLiteral("关于<年度>&总结的通知"), QStringLiteral("第一项"), QStringLiteral("第二项")})
        EXPECT_TRUE(text.contains(v)) << v.toStdString() << " not in:\n" << text.toStdString();
    // The commas became line breaks: the two items stand on lines of their own.
    EXPECT_FALSE(text.contains(QStringLiteral("第一项,第二项")));
}

TEST_F(OfficeTest, TheSuiteRunsWithAPrivateProfileInWhichMacrosAreDisabled)
{
    const QString profile = Office::conversionProfile();
    ASSERT_FALSE(profile.isEmpty());
    EXPECT_EQ(QFileInfo(profile).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
    QFile settings(profile + QStringLiteral("/user/registrymodifications.xcu"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray xcu = settings.readAll();
    EXPECT_TRUE(xcu.contains("\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value>"));
    EXPECT_TRUE(xcu.contains("\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value>"));

    const QStringList args = Office::conversionArguments(profile, QStringLiteral("pdf"), QStringLiteral("/out dir"),
                                                         QStringLiteral("/work/a b;rm -rf x.docx"));
    EXPECT_EQ(args.first(), QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString());
    EXPECT_TRUE(args.contains(QStringLiteral("--headless")));
    // Paths travel as single arguments, never through a shell.
    EXPECT_EQ(args.last(), QStringLiteral("/work/a b;rm -rf x.docx"));
    EXPECT_EQ(args.at(args.size() - 2), QStringLiteral("/out dir"));
}

// The conversions see the installed fonts less the Chinese faces with CFF outlines, whose text
// a PDF print queue would lose; the TrueType Chinese faces and the other faces stay.
TEST_F(OfficeTest, TheConversionSeesNoChineseFaceWithCffOutlines)
{
    const QString profile = Office::conversionProfile();
    ASSERT_FALSE(profile.isEmpty());
    const auto list = [](const QProcessEnvironment& environment, const QString& pattern) {
        QProcess fc;
        fc.setProcessEnvironment(environment);
        fc.start(QStringLiteral("fc-list"), {pattern, QStringLiteral("family")});
        EXPECT_TRUE(fc.waitForFinished(30000));
        return QString::fromUtf8(fc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    const QProcessEnvironment conversion = Office::conversionEnvironment(profile);
    EXPECT_EQ(list(conversion, QStringLiteral(":lang=zh-cn:fontformat=CFF")), QStringList());
    const QStringList chinese = list(conversion, QStringLiteral(":lang=zh-cn"));
    EXPECT_TRUE(chinese.contains(QStringLiteral("AR PL UMing CN"))) << chinese.join(u'|').toStdString();
    const QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    EXPECT_EQ(list(conversion, QStringLiteral(":fontformat=TrueType")).size(),
              list(plain, QStringLiteral(":fontformat=TrueType")).size());
}

// A stand-in suite reports what it finds in its sandbox: the file system holds the system's
// read-only parts, the input (read-only), the output folder, the profile and nothing else; the
// environment only what the conversion is given; no process of the machine and no network.
TEST_F(OfficeTest, TheSuiteSeesOnlyItsInputItsOutputFolderAndTheSystemAndNoNetwork)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    const ScopedEnvironment planted("LK_PLANTED_VARIABLE", QStringLiteral("outside"));
    // The font configuration the test runner gives every test lies in the build folder, which
    // the sandbox would show on the way to it: this test looks at a machine without one.
    const ScopedEnvironment machineFonts("FONTCONFIG_FILE", QString());
    const QString work = home() + QStringLiteral("/work");
    const QString in = work + QStringLiteral("/in");
    const QString out = work + QStringLiteral("/out");
    const QString input = in + QStringLiteral("/record.docx");
    ASSERT_TRUE(QDir().mkpath(in) && QDir().mkpath(out));
    ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/sample template/kd_in.docx"), input));
    ASSERT_TRUE(QFile(in + QStringLiteral("/beside.txt")).open(QIODevice::WriteOnly));
    const QString suite = home() + QStringLiteral("/suite/soffice");
    const QByteArray report = "#!/bin/sh\n"
                              "out='" + out.toUtf8() + "/record.pdf'\n"
                              "{ echo \"root: $(ls -A / | tr '\\n' ' ')\"\n"
                              "  echo \"etc: $(ls -A /etc | tr '\\n' ' ')\"\n"
                              "  echo \"tmp: $(ls -A '" + QDir::tempPath().toUtf8() + "' | tr '\\n' ' ')\"\n"
                              "  echo \"home: $(ls -A '" + home().toUtf8() + "' | tr '\\n' ' ')\"\n"
                              "  echo \"in: $(ls -A '" + in.toUtf8() + "' | tr '\\n' ' ')\"\n"
                              "  env | sed 's/=.*//' | sort | tr '\\n' ' '; echo\n"
                              "  ( : >> '" + input.toUtf8() + "' ) 2>/dev/null && echo 'input writable'\n"
                              "  [ -e /proc/" + QByteArray::number(QCoreApplication::applicationPid()) + " ] && echo 'machine processes'\n"
                              "  bash -c 'exec 3<>/dev/tcp/127.0.0.1/" + QByteArray::number(listener.serverPort()) +
                              "' 2>/dev/null && echo 'connected'\n"
                              "} > \"$out.part\" 2>&1\n"
                              "mv \"$out.part\" \"$out\"\n";
    ASSERT_TRUE(writeScript(suite, report));
    useProgram(suite);

    QString output;
    QString error;
    ASSERT_TRUE(Office::convert(input, QStringLiteral("pdf"), out, &output, &error)) << error.toStdString();
    QFile seen(output);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    const QStringList said = QString::fromUtf8(seen.readAll()).split(u'\n');
    ASSERT_GE(said.size(), 6) << said.join(u'\n').toStdString();
    const auto entries = [&said](int line) { return lineSet(said[line].section(u':', 1).simplified().replace(u' ', u'\n')); };
    EXPECT_TRUE(entries(0).subtract({QStringLiteral("usr"), QStringLiteral("bin"), QStringLiteral("sbin"), QStringLiteral("lib"),
                                     QStringLiteral("lib32"), QStringLiteral("lib64"), QStringLiteral("libx32"), QStringLiteral("etc"),
                                     QStringLiteral("var"), QStringLiteral("proc"), QStringLiteral("dev"), QStringLiteral("tmp")})
                    .isEmpty())
        << said[0].toStdString();
    EXPECT_TRUE(entries(1).subtract({QStringLiteral("fonts"), QStringLiteral("libreoffice"), QStringLiteral("ld.so.cache"),
                                     QStringLiteral("localtime"), QStringLiteral("papersize")})
                    .isEmpty())
        << said[1].toStdString();
    // The temporary folder holds the way to this test's folder and the profile, nothing of the
    // machine's; of the test's folder, the input's folder and the suite only.
    EXPECT_EQ(entries(2), QSet<QString>({QFileInfo(home()).fileName(), QFileInfo(Office::conversionProfile()).fileName()}))
        << said[2].toStdString();
    EXPECT_EQ(entries(3), QSet<QString>({QStringLiteral("work"), QStringLiteral("suite")})) << said[3].toStdString();
    // Of the input's folder, the input alone.
    EXPECT_EQ(entries(4), QSet<QString>({QStringLiteral("record.docx")})) << said[4].toStdString();
    const QSet<QString> variables = lineSet(said[5].simplified().replace(u' ', u'\n'));
    EXPECT_FALSE(variables.contains(QStringLiteral("LK_PLANTED_VARIABLE"))) << said[5].toStdString();
    EXPECT_FALSE(variables.contains(QStringLiteral("LEDGERKEEPER_HOME"))) << said[5].toStdString();
    EXPECT_TRUE(variables.contains(QStringLiteral("FONTCONFIG_FILE"))) << said[5].toStdString();
    // Nothing more: the input is not writable, no process of the machine shows, no connection.
    EXPECT_EQ(said.mid(6).join(u'|'), QString()) << "the sandbox let through: " << said.join(u'\n').toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(listener.hasPendingConnections());
}

// A font configuration the program was given is seen by the suite, also where it lies in the
// temporary folder, whose place the sandbox fills with an empty folder of its own: without it
// the conversion's configuration includes nothing, and the suite finds no font at all.
TEST_F(OfficeTest, AFontConfigurationGivenInTheTemporaryFolderIsSeenInTheSandbox)
{
    const QString fonts = home() + QStringLiteral("/fonts/given.conf");
    ASSERT_TRUE(fonts.startsWith(QDir::tempPath() + u'/'));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fonts).path()));
    ASSERT_TRUE(writeScript(fonts, "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                   "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n</fontconfig>\n"));
    const ScopedEnvironment given("FONTCONFIG_FILE", fonts);
    useStandIn("if [ -r '" + fonts.toUtf8() + "' ]; then echo seen; else echo hidden; fi > \"$out/$name\"\n");
    const QString out = home() + QStringLiteral("/out");
    const QString input = home() + QStringLiteral("/record.docx");
    ASSERT_TRUE(QDir().mkpath(out));
    ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/sample template/kd_in.docx"), input));
    QString output;
    QString error;
    ASSERT_TRUE(Office::convert(input, QStringLiteral("pdf"), out, &output, &error)) << error.toStdString();
    QFile said(output);
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    EXPECT_EQ(said.readAll().trimmed(), QByteArray("seen"));
}

// Where no sandbox can be made, a print through a template refuses with a message that names what
// to install or enable, whether the template is converted first or only to a PDF, and the suite
// is never started.
TEST_F(OfficeTest, WithoutASandboxAPrintRefusesAndTheSuiteNeverRuns)
{
    const QString started = home() + QStringLiteral("/suite-started");
    const QString suite = home() + QStringLiteral("/suite/soffice");
    ASSERT_TRUE(writeScript(suite, "#!/bin/sh\necho started >> '" + started.toUtf8() + "'\n"));
    useProgram(suite);
    // A sandbox program that cannot make namespaces, as on a system where they are turned off.
    const QString refusing = home() + QStringLiteral("/refusing-bwrap");
    ASSERT_TRUE(writeScript(refusing, "#!/bin/sh\necho 'bwrap: No permissions to creating new namespace' >&2\nexit 1\n"));
    const QString oldBinary = writeOldBinaryTemplate();
    ASSERT_FALSE(oldBinary.isEmpty());
    openDatabase();
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-042")}}});

    struct Case {
        const char* label;
        QString sandbox;
        QString says;
    };
    const Case cases[] = {
        {"no sandbox program", home() + QStringLiteral("/no-such-bwrap"), QStringLiteral("请先安装 bubblewrap 软件包")},
        {"no user namespaces", refusing, QStringLiteral("kernel.unprivileged_userns_clone")},
    };
    for (const Case& c : cases) {
        for (const QString& templatePath : {home() + QStringLiteral("/sample template/kd_in.docx"), oldBinary}) {
            SCOPED_TRACE(std::string(c.label) + " " + templatePath.toStdString());
            OfficeSandbox::setProgram(c.sandbox);
            dialogs.clear();
            modPrint2doc::PrintRecordToWord(QStringLiteral("inceptno"), templatePath, QStringLiteral("labelofinfile"), false);
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_TRUE(dialogs.lastText().contains(c.says)) << dialogs.lastText().toStdString();
            EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("无法处理文档模板"))) << dialogs.lastText().toStdString();
            EXPECT_TRUE(printer.spooled.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(started));
        }
    }
}

// A suite taken over by a document may leave its result as a link to any file the clerk can read.
// The print takes nothing but an ordinary file made in the output folder: a link left as the PDF
// is never printed nor saved where the clerk keeps PDF files, and one left as an old template's
// conversion is never filled.
TEST_F(OfficeTest, AConversionLeftAsALinkToAFileOutsideIsRefusedAndNeverPrintedSavedOrFilled)
{
    const QString bait = home() + QStringLiteral("/bait/secret.txt");
    const QString baitDocument = home() + QStringLiteral("/bait/outside.docx");
    ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("/bait")));
    QFile secret(bait);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly) && secret.write("BAIT-SECRET\n") > 0);
    secret.close();
    ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/sample template/kd_in.docx"), baitDocument));
    const QString oldBinary = writeOldBinaryTemplate();
    ASSERT_FALSE(oldBinary.isEmpty());
    insertRecord();

    // A stand-in suite in the real sandbox: the result of one format becomes a link to the bait,
    // that of the other a copy of its input.
    const auto standIn = [](const QString& linkedFormat, const QString& target) {
        return QStringLiteral("if [ \"$format\" = '%1' ]; then ln -s '%2' \"$out/$name\"\n"
                              "else cp \"$input\" \"$out/$name\"; fi\n")
            .arg(linkedFormat, target)
            .toUtf8();
    };
    const QString saved = home() + QStringLiteral("/saved/record.pdf");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(saved).absolutePath()));

    struct Case {
        const char* label;
        QString templatePath;
        QString linkedFormat;
        QString target;
        bool printer;
    };
    const Case cases[] = {
        {"the PDF, printed", home() + QStringLiteral("/sample template/kd_in.docx"), QStringLiteral("pdf"), bait, true},
        {"the PDF, saved without a printer", home() + QStringLiteral("/sample template/kd_in.docx"),
         QStringLiteral("pdf"), bait, false},
        {"an old template's conversion", oldBinary, QStringLiteral("docx"), baitDocument, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        useStandIn(standIn(c.linkedFormat, c.target));
        printer.available = c.printer;
        dialogs.clear();
        dialogs.setDefaultAnswer(Dialogs::Answer::Yes);
        dialogs.fileNext(saved);
        printRecord(c.templatePath);
        EXPECT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("不是一个普通文件")))
            << dialogs.lastText().toStdString();
        EXPECT_TRUE(printer.spooled.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(saved));
        printer.spooled.clear();
        QFile::remove(saved);
    }
}

// A suite taken over by a document may leave a result of a few bytes on the disk and gigabytes in
// size. It is refused before a byte of it is copied, with a message in the program's words:
// above the ceiling of a conversion, and under it when almost none of it is on the disk.
TEST_F(OfficeTest, AConversionFarLargerThanWhatItHoldsIsRefusedBeforeAnythingIsCopied)
{
    insertRecord();
    for (const char* size : {"1G", "64M"}) {
        SCOPED_TRACE(size);
        useStandIn("printf '%%PDF-1.4\\n' > \"$out/$name\"\ntruncate -s " + QByteArray(size) + " \"$out/$name\"\n");
        dialogs.clear();
        printRecord();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("超过 256 MB"))) << dialogs.lastText().toStdString();
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("已拒绝使用"))) << dialogs.lastText().toStdString();
        EXPECT_TRUE(printer.spooled.isEmpty());
    }
}

// A suite taken over in one conversion writes into its profile: a Basic library among the
// macros, a setting. The next conversion starts from a profile that no conversion has seen.
TEST_F(OfficeTest, NoConversionSeesWhatAnEarlierOneWroteIntoItsProfile)
{
    insertRecord();
    useStandIn("seen=clean\n"
               "[ -e \"$profile/user/basic/Standard/Planted.xba\" ] && seen=macro\n"
               "grep -q PLANTED \"$profile/user/registrymodifications.xcu\" && seen=\"$seen setting\"\n"
               "mkdir -p \"$profile/user/basic/Standard\" && echo PLANTED > \"$profile/user/basic/Standard/Planted.xba\"\n"
               "echo '<!-- PLANTED -->' >> \"$profile/user/registrymodifications.xcu\"\n"
               "printf '%%PDF-1.4\\n%s\\n' \"$seen\" > \"$out/$name\"\n");
    for (int print = 0; print < 2; ++print) {
        printRecord();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        ASSERT_EQ(printer.spooled.size(), print + 1);
        QFile printed(printer.spooled[print].copy);
        ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
        EXPECT_EQ(printed.readAll(), QByteArray("%PDF-1.4\nclean\n")) << "print " << print;
    }
    EXPECT_FALSE(QFileInfo::exists(Office::conversionProfile() + QStringLiteral("/user/basic")));
}

// Nothing the sandbox wrote outlives the print, however it was made to stay: a large file whose
// name is no text, folders nested past PATH_MAX, a folder closed to its owner, links out, in the
// print's work folder and in the conversion's profile. What the links name stays as it was.
TEST_F(OfficeTest, NothingTheSuiteWroteOutlivesThePrint)
{
    const QString outside = home() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile keep(outside + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly) && keep.write("outside") == 7);
    keep.close();
    insertRecord();
    // Two paths of 3,600 bytes, one moved into the other: the tree is deeper than any path.
    const QByteArray component(200, 'n');
    QByteArray deep = component;
    for (int i = 1; i < 18; ++i)
        deep += '/' + component;
    useStandIn("leave() {\n"
               "  head -c 20000000 /dev/zero > \"$1/$(printf '\\377\\376')\" || return 1\n"
               "  ( cd \"$1\" && mkdir -p '" + deep + "' \"x/" + deep + "\" && : > \"x/" + deep + "/bottom\" && mv x '" + deep +
               "/x' ) || return 1\n"
               "  mkdir \"$1/closed\" && : > \"$1/closed/file\" && chmod 000 \"$1/closed\" || return 1\n"
               "  ln -s '" + outside.toUtf8() + "' \"$1/outside\" && ln -s '" + outside.toUtf8() + "/keep.txt' \"$1/kept\"\n"
               "}\n"
               "made=no\n"
               "leave \"$out\" && leave \"$profile\" && made=yes\n"
               "printf '%%PDF-1.4\\n%s\\n%s\\n%s\\n' \"$made\" \"$out\" \"$profile\" > \"$out/$name\"\n");
    printRecord();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    ASSERT_EQ(printer.spooled.size(), 1);
    QFile printed(printer.spooled[0].copy);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QStringList said = QString::fromUtf8(printed.readAll()).split(u'\n');
    ASSERT_GE(said.size(), 4);
    EXPECT_EQ(said[1], QStringLiteral("yes"));
    for (const QString& folder : {said[2], said[3]}) {
        EXPECT_TRUE(folder.startsWith(QDir::tempPath() + QStringLiteral("/lk-"))) << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    }
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(fileBytes(outside + QStringLiteral("/keep.txt")), QByteArray("outside"));
}

// The sandbox program is the first process of its sandbox, where the environment it was started
// with can be read: neither the probe nor a conversion starts it with a variable of this process.
TEST_F(OfficeTest, TheSandboxProgramIsStartedWithNoneOfThisProcesssVariables)
{
    const ScopedEnvironment planted("LK_PLANTED_SECRET", QStringLiteral("outside"));
    const QString bwrap = OfficeSandbox::program();
    ASSERT_FALSE(bwrap.isEmpty()) << "bubblewrap is not installed (scripts/setup.sh installs it)";
    // The sandbox program behind a wrapper that notes what it was started with, once per run.
    const QString started = home() + QStringLiteral("/sandbox-started");
    const QString wrapper = home() + QStringLiteral("/noting-bwrap");
    ASSERT_TRUE(writeScript(wrapper, "#!/bin/sh\nenv | sed 's/=.*//' | tr '\\n' ' ' >> '" + started.toUtf8() +
                                         "'\necho >> '" + started.toUtf8() + "'\nexec '" + bwrap.toUtf8() +
                                         "' \"$@\"\n"));
    OfficeSandbox::setProgram(wrapper);
    const QString out = home() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString suite = home() + QStringLiteral("/suite/soffice");
    ASSERT_TRUE(writeScript(suite, "#!/bin/sh\ntr '\\0' '\\n' < /proc/1/environ | sed 's/=.*//' | tr '\\n' ' ' > '" +
                                       out.toUtf8() + "/kd_in.pdf'\necho >> '" + out.toUtf8() + "/kd_in.pdf'\n"));
    useProgram(suite);

    QString output;
    QString error;
    ASSERT_TRUE(Office::convert(home() + QStringLiteral("/sample template/kd_in.docx"), QStringLiteral("pdf"), out,
                                &output, &error))
        << error.toStdString();
    QFile firstProcess(output);
    QFile runs(started);
    ASSERT_TRUE(firstProcess.open(QIODevice::ReadOnly) && runs.open(QIODevice::ReadOnly));
    const QStringList seen = QStringList{QString::fromUtf8(firstProcess.readAll()).trimmed()} +
                             QString::fromUtf8(runs.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Inside the sandbox, and the probe and the conversion outside it.
    ASSERT_EQ(seen.size(), 3) << seen.join(u'|').toStdString();
    for (const QString& names : seen) {
        const QSet<QString> variables = lineSet(names.simplified().replace(u' ', u'\n'));
        EXPECT_TRUE(variables.contains(QStringLiteral("PATH"))) << names.toStdString();
        for (const QString& ours :
             {QStringLiteral("LK_PLANTED_SECRET"), QStringLiteral("LEDGERKEEPER_HOME"), QStringLiteral("HOME")})
            EXPECT_FALSE(variables.contains(ours)) << ours.toStdString() << " in: " << names.toStdString();
    }
}

TEST_F(OfficeTest, AMissingOrHangingSuiteIsReportedAndAHangingOneIsKilled)
{
    QString output;
    QString error;
    useProgram(home() + QStringLiteral("/no-such-office"));
    EXPECT_FALSE(Office::convert(home() + QStringLiteral("/sample template/kd_in.docx"), QStringLiteral("pdf"), home(), &output, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("未找到文字处理程序"))) << error.toStdString();

    // A suite that never finishes, and leaves a helper process of its own behind. In its sandbox
    // the helper has a process number of its own: it is known by an argument only it has.
    const QByteArray helper = "300." + QByteArray::number(QCoreApplication::applicationPid());
    const QString out = home() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out));
    const QString script = home() + QStringLiteral("/suite/hanging-office");
    ASSERT_TRUE(writeScript(script, "#!/bin/sh\nsleep " + helper + " &\necho started > '" + out.toUtf8() + "/helper'\nwait\n"));
    useProgram(script);
    Office::setTimeoutMs(1500);
    QElapsedTimer timer;
    timer.start();
    error.clear();
    EXPECT_FALSE(Office::convert(home() + QStringLiteral("/sample template/kd_in.docx"), QStringLiteral("pdf"), out, &output, &error));
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(error.contains(QStringLiteral("没有完成"))) << error.toStdString();
    ASSERT_TRUE(QFileInfo::exists(out + QStringLiteral("/helper")));
    // The kill is delivered asynchronously: the helper is gone within moments.
    timer.restart();
    while (!processesWith(helper).isEmpty() && timer.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_EQ(processesWith(helper), QList<qint64>());
    for (const qint64 pid : processesWith(helper))
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}

TEST_F(OfficeTest, TheEditorIsFollowedByTheProcessWeStartedWithItsOwnProfile)
{
    // A stand-in editor that notes its arguments, then stays open until told to close. The
    // arguments appear whole (written aside, then renamed), and the stand-in also ends when the
    // test's folder goes, so a failed check never leaves it running.
    const QString script = home() + QStringLiteral("/editor");
    const QString argsFile = home() + QStringLiteral("/editor.args");
    const QString closeFile = home() + QStringLiteral("/close-now");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n"
                           "while [ ! -e '%2' ] && [ -d '%3' ]; do sleep 0.1; done\n")
                .arg(argsFile, closeFile, home())
                .toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    useProgram(script);

    // Beside a conversion-only suite (no window system module) the editor is refused.
    QString error;
    EXPECT_EQ(Office::startEditor(home() + QStringLiteral("/a.docx"), home(), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("没有编辑窗口"))) << error.toStdString();
    QFile(home() + QStringLiteral("/libvclplug_gen.so")).open(QIODevice::WriteOnly);

    error.clear();
    const QString document = home() + QStringLiteral("/说明 文档.docx");
    const QString saveFolder = home() + QStringLiteral("/模板 & 文档");
    std::unique_ptr<Office::Editor> editor = Office::startEditor(document, saveFolder, &error);
    ASSERT_NE(editor, nullptr) << error.toStdString();
    EXPECT_TRUE(editor->isRunning());
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(argsFile) && timer.elapsed() < 10000)
        QThread::msleep(50);
    QFile args(argsFile);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(given.isEmpty());
    EXPECT_TRUE(given.first().startsWith(QStringLiteral("-env:UserInstallation=file:///")));
    EXPECT_NE(given.first(), QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(Office::conversionProfile()).toString());
    // The document is the template of a new, untitled one, named by an ASCII file URL that the
    // suite reads under any locale.
    ASSERT_GE(given.size(), 2);
    EXPECT_EQ(given.at(given.size() - 2), QStringLiteral("-n"));
    EXPECT_EQ(QUrl(given.last()).toLocalFile(), document);
    for (const QChar c : given.last())
        EXPECT_LT(c.unicode(), 0x80) << given.last().toStdString();
    EXPECT_TRUE(given.contains(QStringLiteral("--writer")));
    const QString profile = QUrl(given.first().mid(QStringLiteral("-env:UserInstallation=").size())).toLocalFile();
    QFile settings(profile + QStringLiteral("/user/registrymodifications.xcu"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // Its file dialogs start in the folder the clerk is asked to save the template in.
    EXPECT_TRUE(settings.readAll().contains("<prop oor:name=\"Work\" oor:op=\"fuse\"><value>" +
                                            Office::documentArgument(saveFolder).toHtmlEscaped().toUtf8() + "</value>"));
    settings.close();

    QFile(closeFile).open(QIODevice::WriteOnly);
    timer.restart();
    while (editor->isRunning() && timer.elapsed() < 10000)
        QThread::msleep(50);
    EXPECT_FALSE(editor->isRunning());
    editor.reset();
    // The editing run's own profile goes with it.
    EXPECT_FALSE(QFileInfo::exists(profile));
}

// Under C.UTF-8 the suite would take its menu language from the environment and rewrite the
// profile; the editor's profile keeps it Chinese, and the document's name reaches it readable
// whatever the locale.
TEST_F(OfficeTest, TheEditorsProfileKeepsChineseMenusAndItsDocumentIsReadUnderAPlainLocale)
{
    const QString exe = Office::program();
    ASSERT_FALSE(exe.isEmpty()) << "the office suite is not installed (scripts/setup.sh installs it)";
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/lk-editor-test-XXXXXX"));
    ASSERT_TRUE(Office::writeProfileSettings(profile.path(), home()));
    const QString folder = home() + QStringLiteral("/说明文档");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString document = folder + QStringLiteral("/模板编辑.docx");
    ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/sample template/kd_in.docx"), document));

    for (const char* locale : {"C.UTF-8", "C"}) {
        QProcess suite;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LANG", "LANGUAGE", "LC_CTYPE", "LC_MESSAGES"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LC_ALL"), QLatin1String(locale));
        env.insert(QStringLiteral("LANG"), QLatin1String(locale));
        suite.setProcessEnvironment(env);
        suite.setProcessChannelMode(QProcess::MergedChannels);
        const QString out = home() + QStringLiteral("/out-") + QLatin1String(locale);
        QStringList args = Office::conversionArguments(profile.path(), QStringLiteral("pdf"), out, QString());
        args.last() = Office::documentArgument(document);
        suite.start(exe, args);
        ASSERT_TRUE(suite.waitForFinished(180000)) << locale;
        EXPECT_TRUE(QFileInfo(out + QStringLiteral("/模板编辑.pdf")).size() > 0)
            << locale << ": " << suite.readAll().toStdString();

        QFile settings(profile.path() + QStringLiteral("/user/registrymodifications.xcu"));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray xcu = settings.readAll();
        EXPECT_TRUE(xcu.contains("<prop oor:name=\"ooLocale\" oor:op=\"fuse\"><value>zh-CN</value>")) << locale;
        EXPECT_TRUE(xcu.contains("<prop oor:name=\"UILocale\" oor:op=\"fuse\"><value>zh-CN</value>")) << locale;
    }
}
