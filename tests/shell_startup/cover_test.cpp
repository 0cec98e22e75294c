#include "StartupFixture.h"

#include "core/SettingsFile.h"
#include "platform/Database.h"
#include "platform/Paths.h"
#include "support/SampleData.h"
#include "platform/Profile.h"
#include "shell/Termination.h"
#include "shell/frmCover.h"
#include "support/Bytes.h"
#include "support/FailingDisk.h"
#include "support/FailingReads.h"
#include "support/HeldDatabase.h"
#include "support/KillAtWrite.h"
#include "support/RenameFault.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QSet>

#include <csignal>
#include <functional>
#include <utility>

using namespace modGeneral;

namespace {

// What a test does at the first write SQLite makes after it is set (on whichever thread).
std::function<void()> g_atFirstWrite;

void firstWrite()
{
    if (const auto act = std::exchange(g_atFirstWrite, nullptr))
        act();
}

}  // namespace

class CoverTest : public StartupFixture
{
protected:
    frmCover* openCover() { return dynamic_cast<frmCover*>(Windows::show(QStringLiteral("frmCover"))); }
    bool splashOpen() const
    {
        QWidget* w = Windows::find(QStringLiteral("frmCover"));
        return w && w->isVisible();
    }
    void fillDatabase()
    {
        ASSERT_TRUE(Db::open(QStringLiteral("fill"), dbPath(), false));
        ASSERT_TRUE(fillInfile(Db::connection(QStringLiteral("fill")), 2000));
        Db::close(QStringLiteral("fill"));
    }
    void damageMiddlePage(bool keepTime) { ASSERT_TRUE(::damageMiddlePage(dbPath(), keepTime)); }
    // A file made before the requisition numbers' index: drawings stored, the index missing.
    void olderDrawingFile(int drawings)
    {
        ASSERT_TRUE(Db::open(QStringLiteral("older"), dbPath(), false));
        const auto run = [](const QString& sql, const QVariantList& params = {}) {
            return Db::exec(Db::connection(QStringLiteral("older")), sql, params);
        };
        EXPECT_TRUE(run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                       "INSERT INTO drawing (drawingname, drawingno, requisitionno) "
                                       "SELECT '图纸' || i, 'S-' || i, printf('TZ-%06d', i) FROM n"),
                        {drawings}));
        // As such a file is: no free pages where the index was.
        EXPECT_TRUE(run(QStringLiteral("DROP INDEX drawing_requisition_serial")));
        EXPECT_TRUE(run(QStringLiteral("VACUUM")));
        Db::close(QStringLiteral("older"));
    }
    bool hasRequisitionIndex() const
    {
        if (!Db::open(QStringLiteral("probe"), dbPath(), true))
            return false;
        const int found = Db::scalar(Db::connection(QStringLiteral("probe")),
                                     QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'drawing_requisition_serial'"))
                              .toInt();
        Db::close(QStringLiteral("probe"));
        return found == 1;
    }
    // A start up to the step after the configuration's search: the splash's text then.
    QString startToStepFive()
    {
        frmCover* w = openCover();
        if (!w)
            return {};
        clock.advance(1200);
        EXPECT_EQ(w->CheckStep, 5);
        const QString text = w->lblLoading->text();
        Windows::unload(QStringLiteral("frmCover"));
        flushDeletes();
        Application::releaseSingleInstance();
        return text;
    }
    static constexpr const char* kIndexing = "正在为数据库建立索引";
    static constexpr const char* kConfigWarning = "系统配置文件出错！\n进入系统后请在系统设置窗口   重新配置系统！";
};

TEST_F(CoverTest, NineStepsHandOverToTheMainWindowAndTheSplashClosesLater)
{
    writeDefaultSettings();
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("某设计院"));
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("张三"));
    frmCover* w = openCover();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblUser->text(), QStringLiteral("某设计院\n张三"));
    EXPECT_EQ(w->lblVersion->text(), QStringLiteral("版本 3.1.0"));
    EXPECT_EQ(modResizeForm::StartupResolution, modResizeForm::GetScreenResolution(w));
    EXPECT_FALSE(w->lblProgress->isVisible());

    const struct {
        int step;
        const char* status;
    } steps[] = {{8, "正在检查目标数据库"}, {7, "找到目标数据库"},   {6, "正在查找配置文件"},
                 {5, "正在查找配置文件"},   {4, "已找到配置文件"},   {3, "正在验证配置文件"},
                 {2, "正在初始化系统"},     {1, "正在启动系统"}};
    for (const auto& s : steps) {
        clock.advance(300);
        EXPECT_EQ(w->CheckStep, s.step);
        EXPECT_EQ(w->lblLoading->text(), QString::fromUtf8(s.status));
        EXPECT_EQ(w->progressTwips(), qRound(2695.0 / 9 * (9 - s.step)));
        EXPECT_TRUE(w->lblProgress->isVisible());
        EXPECT_EQ(shownMainWindow(), nullptr);
    }
    clock.advance(300);  // 2.7 s
    EXPECT_EQ(w->CheckStep, 0);
    EXPECT_NE(shownMainWindow(), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w->lblCount->text().isEmpty());
    EXPECT_FALSE(w->lblProgress->isVisible());
    EXPECT_EQ(dialogs.shown.size(), 0);

    clock.advance(1499);
    EXPECT_TRUE(splashOpen());
    clock.advance(1);  // 4.2 s
    EXPECT_FALSE(splashOpen());
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmTip")));  // the fixture's switch is "0"
    EXPECT_EQ(shell.endCount, 0);
}

// A save killed while it wrote the user's database: the start rolls it back while the splash says
// so, its digit runs on and its steps wait; then the start goes on, step by step, to the main
// window, with the records of before the save.
TEST_F(CoverTest, TheSplashSaysItRestoresAKilledSaveWhileItsDigitRunsOn)
{
    writeDefaultSettings();
    fillDatabase();
    const auto save = [this] {
        Db::open(QStringLiteral("fill"), dbPath(), false);
        fillInfile(Db::connection(QStringLiteral("fill")), 1000);
    };
    const QByteArray before = fileBytes(dbPath());
    const int writes = writesMadeBy(save);
    StartupFixture::writeFile(dbPath(), before);
    ASSERT_TRUE(killedAtWrite(writes, save));
    ASSERT_TRUE(Db::hasHotJournal(dbPath()));
    frmCover* w = openCover();
    ASSERT_NE(w, nullptr);
    // Seen from the rollback's first write, on the program's own thread meanwhile.
    struct {
        QString text;
        bool stepping = true;
        int step = -1;
        QStringList digits;
    } during;
    g_atFirstWrite = [&] {
        QMetaObject::invokeMethod(
            w,
            [&] {
                during.text = w->lblLoading->text();
                during.stepping = w->Timer1->isEnabled();
                for (int i = 0; i < 3; ++i) {
                    clock.advance(200);
                    during.digits << w->lblCount->text();
                }
                during.step = w->CheckStep;
            },
            Qt::BlockingQueuedConnection);
    };
    FailingDisk::setWriteStep(&firstWrite);
    clock.advance(600);
    FailingDisk::setWriteStep(nullptr);
    EXPECT_EQ(during.text, QStringLiteral("正在恢复上次未完成的保存"));
    EXPECT_FALSE(during.stepping);
    EXPECT_EQ(during.step, 7);
    EXPECT_EQ(during.digits.size(), 3);
    EXPECT_EQ(QSet<QString>(during.digits.begin(), during.digits.end()).size(), 3) << during.digits.join(u' ').toStdString();
    EXPECT_EQ(w->CheckStep, 7);
    EXPECT_EQ(w->lblLoading->text(), QStringLiteral("找到目标数据库"));
    EXPECT_FALSE(Db::hasHotJournal(dbPath()));
    // The next step comes a whole interval later.
    clock.advance(299);
    EXPECT_EQ(w->CheckStep, 7);
    clock.advance(1);
    EXPECT_EQ(w->CheckStep, 6);
    clock.advance(1800);
    EXPECT_NE(shownMainWindow(), nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(shell.endCount, 0);
    EXPECT_EQ(Db::scalar(DbConnection(), QStringLiteral("SELECT count(*) FROM infile")).toInt(), 2000);
}

TEST_F(CoverTest, TheDigitRunsDownEvery200Milliseconds)
{
    writeDefaultSettings();
    frmCover* w = openCover();
    QStringList digits;
    for (int i = 0; i < 7; ++i) {
        clock.advance(200);
        digits << w->lblCount->text();
    }
    EXPECT_EQ(digits, (QStringList{"5", "4", "3", "2", "1", "0", "5"}));
}

// Every refusal of the start keeps its box until the clerk answers it: while it is open (the
// clerk reads it for ten seconds here) no step, no closing of the splash and no end of the
// program runs on; once it is answered the program ends with the status of a refused start.
TEST_F(CoverTest, ARefusedStartKeepsItsBoxUntilAnsweredAndEndsWithStatus2)
{
    const QString elsewhere = home() + QStringLiteral("/elsewhere.dat");
    const struct {
        const char* what;
        std::function<void()> prepare;
        QString text;
        int step;  // the step that refuses
    } cases[] = {
        {"no database", [this] { QFile::remove(dbPath()); }, QStringLiteral("未找到目标数据库，程序异常中止！"), 7},
        {"a damaged database",
         [this] {
             fillDatabase();
             damageMiddlePage(false);
         },
         QStringLiteral("数据库格式错误，程序无法运行！"), 7},
        {"a database linked out of the user folder",
         [&] {
             ASSERT_TRUE(QFile::rename(dbPath(), elsewhere));
             ASSERT_TRUE(QFile::link(elsewhere, dbPath()));
         },
         QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件，程序不打开该数据库。\r"
                        "请删除该链接后再试。")
             .arg(dbPath()),
         7},
        // Refused by the main window's load, after the last step.
        {"another program's database",
         [this] {
             ASSERT_TRUE(Db::open(QStringLiteral("other"), dbPath(), false));
             ASSERT_TRUE(Db::exec(Db::connection(QStringLiteral("other")), QStringLiteral("DROP TABLE outfile")));
             Db::close(QStringLiteral("other"));
         },
         QStringLiteral("数据库文件“%1”不是本程序的数据库（缺少 outfile），程序无法运行！").arg(dbPath()), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeDefaultSettings();
        c.prepare();
        dialogs.clear();
        shell.endCount = 0;
        shell.lastExitCode = 0;
        struct {
            int ends = -1;
            bool splash = false;
            int step = -1;
        } whileOpen;
        QPointer<frmCover> w = openCover();
        dialogs.onMessage = [&](const FakeDialogs::Shown&) {
            clock.advance(10000);
            whileOpen = {shell.endCount, splashOpen(), w ? w->CheckStep : -1};
        };
        clock.advance(3000);
        dialogs.onMessage = nullptr;
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), c.text);
        EXPECT_EQ(whileOpen.ends, 0);
        EXPECT_TRUE(whileOpen.splash);
        EXPECT_EQ(whileOpen.step, c.step);
        EXPECT_EQ(shell.endCount, 1);
        EXPECT_EQ(shell.lastExitCode, Application::kExitStartRefused);
        EXPECT_FALSE(splashOpen());
        EXPECT_FALSE(RefuseStart);
        EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmTip")));

        CloseDbConnection();
        closeAllWindows();
        flushDeletes();
        Application::releaseSingleInstance();
        QFile::remove(dbPath());
        QFile::remove(elsewhere);
        ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/file.dat"), dbPath()));
        QFile::setPermissions(dbPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// file.dat held by another program past the lock wait, its header as a running program leaves it
// or masked as a clean exit does: the start waits for the lock once, then refuses with the cause.
TEST_F(CoverTest, AFileAnotherProgramHoldsIsWaitedForOnceAndTheStartRefused)
{
    writeDefaultSettings();
    // A lock alone, with the header masked or not, and a save under way, whose journal is beside
    // the file while its lock is kept.
    const struct {
        const char* name;
        HeldDatabase::Hold hold;
        bool masked;
    } cases[] = {
        {"unmasked", HeldDatabase::Hold::Locked, false},
        {"masked", HeldDatabase::Hold::Locked, true},
        {"a save under way", HeldDatabase::Hold::MidWrite, false},
    };
    for (const auto& c : cases) {
        const bool masked = c.masked;
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(UnmaskDatabaseHeader(dbPath()));
        HeldDatabase holder(dbPath(), c.hold);
        ASSERT_TRUE(holder.held());
        if (masked) {
            ASSERT_TRUE(MaskDatabaseHeader(dbPath()));
        }
        dialogs.clear();
        shell.endCount = 0;
        HeldDatabase::resetWaits();
        openCover();
        clock.advance(3000);
        EXPECT_EQ(HeldDatabase::waits(), 1);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库“%1”正被其他程序独占使用，程序无法运行。\r"
                                                     "请关闭正在使用它的程序后重新启动程序！")
                                          .arg(dbPath()));
        EXPECT_EQ(shell.endCount, 1);
        EXPECT_EQ(shownMainWindow(), nullptr);
        closeAllWindows();
        flushDeletes();
        Application::releaseSingleInstance();
    }
}

TEST_F(CoverTest, TheDatabaseStepRemovesLeftoverTemporariesAndNothingElse)
{
    writeDefaultSettings();
    QDir().mkpath(userFolder() + QStringLiteral("/Backup"));
    const QString owner = QStringLiteral(".part-999999999-0123456789abcdef0123456789abcdef");
    // One of each kind an interrupted write leaves, each with a file of the user's beside it.
    const QStringList leftovers{
        userFolder() + QStringLiteral("/Backup/file.dat") + owner,                    // compaction
        userFolder() + QStringLiteral("/Backup/file.dat") + owner + QStringLiteral("-journal"),
        userFolder() + QStringLiteral("/~file.dat") + owner,                          // compaction at exit
        userFolder() + QStringLiteral("/~file.da") + owner,                           // its safety copy
        userFolder() + QStringLiteral("/kd.ini") + owner,                             // settings
        userFolder() + QStringLiteral("/kd.ini.QwErTy"),                              // settings, earlier naming
        home() + QStringLiteral("/system/QX200.swz") + owner,                         // user store
        home() + QStringLiteral("/kdnotice.ini") + owner,                             // alarm file
    };
    const QStringList foreign{userFolder() + QStringLiteral("/Backup/mine.part-2024"),
                              userFolder() + QStringLiteral("/kd.ini.backup"),
                              home() + QStringLiteral("/system/notes.txt")};
    for (const QString& f : leftovers + foreign)
        writeFile(f, "x");

    openCover();
    clock.advance(300);
    for (const QString& f : leftovers)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();  // nothing before the step
    clock.advance(300);
    for (const QString& f : leftovers)
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    for (const QString& f : foreign)
        EXPECT_TRUE(QFileInfo::exists(f)) << f.toStdString();
}

// No run has noted a clean exit here (a first start, or one after a crash that left no note):
// every page is checked.
TEST_F(CoverTest, ADatabaseDamagedInTheMiddleIsRefusedAtTheDatabaseStep)
{
    writeDefaultSettings();
    fillDatabase();
    // The file keeps its full length; one page in the middle is overwritten.
    damageMiddlePage(false);

    // The splash deletes itself when it closes.
    QPointer<frmCover> w = openCover();
    clock.advance(600);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库格式错误，程序无法运行！"));
    EXPECT_EQ(dialogs.shown.size(), 1);
    clock.advance(1500);
    EXPECT_EQ(shownMainWindow(), nullptr);
    EXPECT_FALSE(splashOpen());
    EXPECT_GE(shell.endCount, 1);
}

// A copy of the program died with file.dat and kd.ini half replaced, and the renames still fail
// at this start: the pair can be neither finished nor undone. The start says where and why and
// ends without opening the user's files, so nothing is saved into a pair that the start which
// settles it could undo.
TEST_F(CoverTest, AStartThatCannotSettleAHalfPlacedPairSaysWhereAndWhyAndOpensNothing)
{
    writeDefaultSettings();
    const QByteArray settings = readFile(kdIni());
    ASSERT_TRUE(
        leaveHalfPlacedPair(userFolder(), dbPath(), readFile(dbPath()), kdIni(), settings + "[Gen]\r\nN=2\r\n"));

    RenameFault stillFailing({}, 1);
    frmCover* w = openCover();
    QString statusWhileOpen;  // the splash closes once the box is answered
    dialogs.onMessage = [&](const FakeDialogs::Shown&) { statusWhileOpen = w->lblLoading->text(); };
    clock.advance(600);
    dialogs.onMessage = nullptr;
    // The cause in the program's words, naming the file and never the journal.
    EXPECT_EQ(dialogs.lastText(), kUnsettledAtStart + QStringLiteral("\r文件夹：") + userFolder() +
                                      QStringLiteral("\r原因：读写“%1”时磁盘出错。").arg(kdIni()));
    EXPECT_EQ(statusWhileOpen, QStringLiteral("未能完成上次的文件替换"));
    clock.advance(1500);
    EXPECT_EQ(shell.endCount, 1);
    EXPECT_EQ(shell.lastExitCode, Application::kExitStartRefused);
    EXPECT_EQ(shownMainWindow(), nullptr);
    EXPECT_FALSE(DbConnectionOpen());
    EXPECT_EQ(readFile(kdIni()), settings);
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("lk-commit*")}, QDir::Files).size(), 1);
}

// After a clean exit the step reads only the header and schema of the file that exit left: a
// page damaged with the file's size and times kept as they were goes unseen, which shows the
// pages were not read.
TEST_F(CoverTest, AfterACleanExitTheDatabaseStepDoesNotReadEveryPage)
{
    writeDefaultSettings();
    fillDatabase();
    ASSERT_TRUE(MarkCleanExit());
    damageMiddlePage(true);

    frmCover* w = openCover();
    clock.advance(600);
    EXPECT_EQ(w->lblLoading->text(), QStringLiteral("找到目标数据库"));
    EXPECT_TRUE(w->DatabaseFound);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(shell.endCount, 0);
}

// The clean exit's note counts once, and only for the file as it was left: a start since then
// (a run that then ended without its exit steps) or a change of the file after the exit brings
// back the check of every page, and a damaged page is refused before any window opens.
TEST_F(CoverTest, AfterARunThatDidNotEndCleanlyOrAChangedFileEveryPageIsChecked)
{
    const struct {
        const char* name;
        bool startedSinceTheExit;  // else the file changed after the exit
    } cases[] = {{"a start since the clean exit", true}, {"the file changed after the exit", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeDefaultSettings();
        fillDatabase();
        ASSERT_TRUE(MarkCleanExit());
        if (c.startedSinceTheExit) {
            frmCover* first = openCover();
            clock.advance(600);
            ASSERT_TRUE(first->DatabaseFound);
            closeAllWindows();  // the run ends without its exit steps
            Application::releaseSingleInstance();
        }
        damageMiddlePage(c.startedSinceTheExit);  // a changed file: its time moves on
        dialogs.clear();
        shell.endCount = 0;

        // The refused start closes the splash, which goes with it.
        QPointer<frmCover> w = openCover();
        clock.advance(600);
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库格式错误，程序无法运行！"));
        EXPECT_TRUE(!w || !w->DatabaseFound);
        EXPECT_EQ(shownMainWindow(), nullptr);
        EXPECT_GE(shell.endCount, 1);
        closeAllWindows();
        Application::releaseSingleInstance();
        QFile::remove(dbPath());
        ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/file.dat"), dbPath()));
        QFile::setPermissions(dbPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A signal in the seconds after 确定, once the database step has used up the clean-exit note and
// restored the header but before the main window opened the file: the end puts both back, so
// the next start takes the file as a clean exit left it instead of reading every page.
TEST_F(CoverTest, ASignalDuringTheStartUpLeavesTheFileAsACleanExitDoes)
{
    writeDefaultSettings();
    fillDatabase();
    ASSERT_TRUE(MaskDatabaseHeader(dbPath()));
    ASSERT_TRUE(MarkCleanExit());
    const QString note = userFolder() + QStringLiteral("/file.dat.closed");
    frmLogin* login = openLogin();
    clickArrow(login);
    chooseUser(login, QStringLiteral("默认"));
    QTest::keyClick(login->txtPassword, Qt::Key_Return);
    ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmCover")));
    clock.advance(600);  // the database step
    ASSERT_FALSE(QFileInfo::exists(note));
    ASSERT_EQ(readFile(dbPath()).left(15), QByteArray("SQLite format 3"));

    Termination::install();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    // (QTRY_VERIFY would return from the test unseen by GoogleTest when it times out.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(note); }));
    Termination::resetForTests();
    EXPECT_EQ(readFile(dbPath()).left(15), QByteArray("format 3 sqlite"));
    EXPECT_EQ(shownMainWindow(), nullptr);
    EXPECT_EQ(shell.endCount, 0);
    closeAllWindows();
    Application::releaseSingleInstance();

    // The next start: a page damaged with the file's size and times kept goes unseen, so the
    // check read only the header and schema.
    damageMiddlePage(true);
    frmCover* next = openCover();
    clock.advance(600);
    EXPECT_TRUE(next->DatabaseFound);
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("数据库格式错误")));
}

TEST_F(CoverTest, SettingsThatCannotBeReadAreToldByTheCauseAndKeptAsTheyAre)
{
    writeDefaultSettings();
    const QByteArray settings = readFile(kdIni());
    dialogs.clear();
    {
        FailingReads bad({QStringLiteral("/kd.ini")});
        frmCover* w = openCover();
        ASSERT_NE(w, nullptr);
        clock.advance(2100);
        EXPECT_FALSE(w->SettingsFileValid);
    }
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("读取“%1”时磁盘出错，程序未能读入设置，原配置文件保持不变。\r请检查该磁盘后再试。")
                  .arg(kdIni()));
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("重新配置系统")));
    EXPECT_EQ(readFile(kdIni()), settings);
    closeAllWindows();
    Application::releaseSingleInstance();
}

TEST_F(CoverTest, IncompleteSettingsWarnButTheMainWindowOpens)
{
    const struct {
        const char* name;
        std::function<void(const QString& ini)> damage;
    } cases[] = {
        {"no outgoing class list",
         [](const QString& ini) {
             Profile::removeKey(ini, QStringLiteral("FileClass"), QStringLiteral("Out-0^1"));
             Profile::removeKey(ini, QStringLiteral("FileClass"), QStringLiteral("Out-0^Count"));
         }},
        {"empty settings file", [](const QString& ini) { writeFile(ini, QByteArray()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeDefaultSettings();
        c.damage(kdIni());
        dialogs.clear();
        frmCover* w = openCover();
        // The steps hold while the clerk reads the warning (ten seconds here), and go on after.
        int stepWhileOpen = -1;
        dialogs.onMessage = [&](const FakeDialogs::Shown&) {
            clock.advance(10000);
            stepWhileOpen = w->CheckStep;
        };
        clock.advance(1800);
        EXPECT_EQ(w->lblLoading->text(), QStringLiteral("配置文件错误"));
        EXPECT_FALSE(w->SettingsFileValid);
        clock.advance(300);
        dialogs.onMessage = nullptr;
        EXPECT_EQ(w->lblLoading->text(), QStringLiteral("初始化系统失败"));
        EXPECT_EQ(dialogs.lastText(), QString::fromUtf8(kConfigWarning));
        EXPECT_EQ(stepWhileOpen, 2);
        clock.advance(600);
        EXPECT_NE(shownMainWindow(), nullptr);
        clock.advance(1500);
        EXPECT_EQ(shell.endCount, 0);
        shownMainWindow()->close();
        flushDeletes();
    }
}

TEST_F(CoverTest, AMissingSettingsFileAsksForTheDefaults)
{
    // No: the program ends and nothing is written.
    dialogs.answerNext(Dialogs::Answer::No);
    openCover();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("配置文件错误！\n是否生成默认配置文件？    "));
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::ExclamationYesNo);
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("加载错误"));
    EXPECT_EQ(shell.endCount, 1);
    EXPECT_FALSE(QFileInfo::exists(kdIni()));
    clock.advance(5000);
    EXPECT_EQ(shownMainWindow(), nullptr);
    Windows::unload(QStringLiteral("frmCover"));

    // Yes: the defaults are written, every check passes and the tip of the day follows.
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Yes);
    frmCover* w = openCover();
    EXPECT_TRUE(FirstRunOptions);
    EXPECT_TRUE(QFileInfo(kdIni()).isFile());
    const QByteArray written = readFile(kdIni());
    clock.advance(2700);
    EXPECT_TRUE(w->DatabaseFound);
    EXPECT_TRUE(w->SettingsFileValid);
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_NE(shownMainWindow(), nullptr);
    clock.advance(1500);
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmTip")));
    // A default file has no version line and stays as it is; the structure window, which the main
    // window opened since the marker was missing, added the marker to the current database.
    EXPECT_EQ(ReadIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate")), StructureMarker);
    Profile::removeKey(kdIni(), QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"));
    EXPECT_EQ(readFile(kdIni()), written);
}

TEST_F(CoverTest, TheTipSwitchMustReadExactlyOne)
{
    const struct {
        const char* value;
        bool shown;
    } cases[] = {{" 1 ", true}, {"True", false}, {"0", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        writeDefaultSettings();
        writeFile(kdIni(), readFile(kdIni()).replace("Show=0", QByteArray("Show=") + c.value));
        openCover();
        clock.advance(4200);
        EXPECT_EQ(Windows::isLoaded(QStringLiteral("frmTip")), c.shown);
        Windows::unload(QStringLiteral("frmTip"));
        if (QMainWindow* m = shownMainWindow())
            m->close();
        flushDeletes();
    }
}

TEST_F(CoverTest, ASecondRunningCopyIsRefusedButTheOwnLockIsNot)
{
    writeDefaultSettings();
    {
        QLockFile other(Paths::dataRoot() + QStringLiteral("/ledgerkeeper.lock"));
        ASSERT_TRUE(other.tryLock(0));
        openCover();
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("程序的一个实例正在运行！     "));
        EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("Ledgerkeeper"));
        EXPECT_EQ(shell.endCount, 1);
        Windows::unload(QStringLiteral("frmCover"));
    }
    dialogs.clear();
    ASSERT_TRUE(Application::claimSingleInstance());  // as the login does
    openCover();
    EXPECT_EQ(dialogs.shown.size(), 0);
    clock.advance(2700);
    EXPECT_NE(shownMainWindow(), nullptr);
}

// A file made by an older version gains the later indexes in a step of the splash that says
// so, before the main window opens it; a current file has nothing to make there.
TEST_F(CoverTest, AnOlderFileGainsItsIndexesInAStepThatSaysSo)
{
    writeDefaultSettings();
    olderDrawingFile(100);
    ASSERT_FALSE(hasRequisitionIndex());
    EXPECT_EQ(startToStepFive(), QString::fromUtf8(kIndexing));
    EXPECT_TRUE(hasRequisitionIndex());
    EXPECT_EQ(startToStepFive(), QStringLiteral("正在查找配置文件"));
    EXPECT_EQ(dialogs.shown.size(), 0);
}

// A disk too full to hold the indexes is told in the program's words, with the room they need.
// Later starts do not try again (and pay a pass over the drawings) while the disk holds less
// than that, however much it grew; a start that does try and fails again says so again; once
// the room is there, a start makes them.
TEST_F(CoverTest, ADiskTooFullForTheIndexesIsToldAtEachTryAndTriedAgainOnlyWithTheRoomTheyNeed)
{
    writeDefaultSettings();
    olderDrawingFile(40000);
    SmallDisk disk(userFolder(), 16);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    ASSERT_TRUE(disk.fill());
    // Room for the settings file, not for the index.
    const QString filler = userFolder() + QStringLiteral("/filler");
    ASSERT_TRUE(QFile::resize(filler, QFileInfo(filler).size() - 256 * 1024));
    const QString full = QStringLiteral("存放“%1”的磁盘已满，未能为数据库建立索引（约需 ").arg(QDir::toNativeSeparators(userFolder()));
    const QString rest = QStringLiteral(" MB 可用空间）。\r记录照常保存，只是部分查找（如提出申请单号）较慢；"
                                        "请腾出磁盘空间，磁盘空间足够时程序将在启动时再建立索引。");

    EXPECT_EQ(startToStepFive(), QString::fromUtf8(kIndexing));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(full) && dialogs.lastText().endsWith(rest)) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("提示"));
    EXPECT_FALSE(hasRequisitionIndex());
    const qint64 needed = ReadIni(QStringLiteral("Other"), QStringLiteral("IndexRoomNeeded")).toLongLong();
    EXPECT_EQ(dialogs.lastText().mid(full.size()).section(u' ', 0, 0).toLongLong(), (needed + (1 << 20) - 1) >> 20);

    // More room, still short of what they need: no try.
    ASSERT_TRUE(QFile::resize(filler, QFileInfo(filler).size() - 256 * 1024));
    EXPECT_EQ(startToStepFive(), QStringLiteral("正在查找配置文件"));
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(hasRequisitionIndex());

    // A try that fails again is told again.
    ASSERT_TRUE(WriteIni(QStringLiteral("Other"), QStringLiteral("IndexRoomNeeded"), QStringLiteral("1")));
    EXPECT_EQ(startToStepFive(), QString::fromUtf8(kIndexing));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.lastText().startsWith(full)) << dialogs.lastText().toStdString();
    EXPECT_FALSE(hasRequisitionIndex());

    ASSERT_TRUE(QFile::remove(filler));
    EXPECT_EQ(startToStepFive(), QString::fromUtf8(kIndexing));
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(hasRequisitionIndex());
    EXPECT_EQ(ReadIni(QStringLiteral("Other"), QStringLiteral("IndexRoomNeeded")), QString());
}
