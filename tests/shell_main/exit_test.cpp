// The two-pass exit: confirmation, the user without a login password, the special-operation
// password and the first backup copy; then closing the database, compaction by interval,
// restore hand-off, masking and the second backup copy.
#include "MainFixture.h"

#include "config/frmOptions.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "registers/incoming/frmInfile.h"
#include "shell/Termination.h"
#include "shell/frmCheckPass.h"
#include "shell/frmMain.h"
#include "shell/frmModifyPass.h"
#include "support/Bytes.h"
#include "support/HeldDatabase.h"
#include "support/LaterSave.h"
#include "support/LockWatch.h"
#include "support/LoggedLines.h"
#include "support/RenameFault.h"
#include "support/SampleData.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

#include <csignal>
#include <functional>
#include <vector>
#include <sqlite3.h>

using namespace modGeneral;

namespace {

const QByteArray kMasked("format 3 sqlite");
const QByteArray kPlain("SQLite format 3");

class ExitTest : public MainFixture
{
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        main = openMain();
        insertRows(QStringLiteral("infile"), {{{QStringLiteral("filename"), QStringLiteral("kept row")}}});
    }
    QString backupCopy() const { return userFolder() + QStringLiteral("/Backup/file.aub"); }
    QString lastCompressDate() const
    {
        return Profile::read(kdIni(), QStringLiteral("Other"), QStringLiteral("LastCompressDate"));
    }
    void setCompaction(const QString& on, const QString& interval, const QString& last)
    {
        WriteIni(QStringLiteral("Other"), QStringLiteral("AutoCompressDB"), on);
        WriteIni(QStringLiteral("Other"), QStringLiteral("CompressDBIntervaldate"), interval);
        WriteIni(QStringLiteral("Other"), QStringLiteral("LastCompressDate"), last);
    }
    // The second pass, as the password window starts it after the right password.
    void secondPass()
    {
        ExitChecked = true;
        main->close();
    }
    // An unmasked copy of a database file, without what lies beside it; empty when it cannot be made.
    QString probeCopy(const QString& path)
    {
        const QString copy = home() + QStringLiteral("/probe.dat");
        QFile::remove(copy);
        if (!QFile::copy(path, copy))
            return {};
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        UnmaskDatabaseHeader(copy);
        return copy;
    }
    // Whether the file on its own is a whole database, as SQLite's check of every page finds it.
    bool wholeDatabase(const QString& path)
    {
        const QString copy = probeCopy(path);
        return !copy.isEmpty() && Db::quickCheck(copy);
    }
    // Rows of infile in a database file, read from an unmasked copy.
    int infileRows(const QString& path)
    {
        const QString copy = probeCopy(path);
        if (copy.isEmpty())
            return -1;
        int n = -1;
        if (Db::open(QStringLiteral("probe"), copy, true))
            n = Db::scalar(Db::connection(QStringLiteral("probe")), QStringLiteral("SELECT count(*) FROM infile")).toInt();
        Db::close(QStringLiteral("probe"));
        return n;
    }
    frmMain* main = nullptr;
};

TEST_F(ExitTest, NoToTheQuestionKeepsTheProgramRunning)
{
    main->M_Rec_Incept->trigger();
    RestoreAfterExit = true;
    dialogs.answerNext(Dialogs::Answer::No);
    main->M_Sys_Exit->trigger();

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("\r从备份恢复数据库前必须退出Ledgerkeeper，     \r确定退出？\r\n\r\n"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("退出"));
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(RestoreAfterExit);
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmInfile")));
    EXPECT_TRUE(DbConnectionOpen());
    EXPECT_FALSE(QFile::exists(backupCopy()));
}

// A folder where the user store should be says nothing of the clerk's password: the exit stops
// and names what stands there, with what to do about it (no advice about writing for a read).
TEST_F(ExitTest, AFolderInTheUserStoresPlaceIsNamedAndTheProgramGoesOn)
{
    const QString store = Paths::userStorePath();
    const QByteArray kept = fileBytes(store);
    ASSERT_TRUE(QFile::remove(store));
    ASSERT_TRUE(QDir().mkpath(store));
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->M_Sys_Exit->trigger();
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("“%1”的位置上是一个文件夹，程序未退出。\r请移走或改名该文件夹后再试。").arg(store));
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(Windows::find(QStringLiteral("frmCheckPass")), nullptr);
    ASSERT_TRUE(QDir(store).removeRecursively());
    QFile back(store);
    ASSERT_TRUE(back.open(QIODevice::WriteOnly));
    back.write(kept);
}

// Typing in a new record, and each way out of the program (系统 → 退出, the main window's ✕,
// 数据库恢复): the register keeps its typing wherever the exit is declined after the clerk
// agreed to drop it (the question whether to leave, the password). Once the password confirms
// the exit the register closes without asking again.
TEST_F(ExitTest, ADeclinedExitKeepsTheTypingOfANewRecord)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    setCompaction(QStringLiteral("False"), QStringLiteral("0"), QStringLiteral("2004-01-01"));
    standIns.restore(QStringLiteral("frmInfile"));
    main->M_Rec_Incept->trigger();
    QPointer<frmInfile> infile = Windows::find<frmInfile>(QStringLiteral("frmInfile"));
    ASSERT_NE(infile, nullptr);
    typeInto(infile->txtInput[5], QStringLiteral("Notice"));
    ASSERT_TRUE(infile->hasUnsavedChanges());
    const QString typingQuestion =
        QStringLiteral("“文件接收”中正在编辑的新记录尚未保存，关闭窗口将丢失已输入的内容。\r是否放弃？    ");
    const auto typingKept = [&] {
        return infile && Windows::find(QStringLiteral("frmInfile")) == infile &&
               infile->txtInput[5]->text() == QStringLiteral("Notice");
    };
    const QString leaveQuestion = QStringLiteral("\r确定退出Ledgerkeeper？               \r\n\r\n");
    const QString restoreQuestion =
        QStringLiteral("\r从备份恢复数据库前必须退出Ledgerkeeper，     \r确定退出？\r\n\r\n");
    const struct {
        const char* route;
        std::function<void()> leave;
        QString question;
    } routes[] = {
        {"系统 → 退出", [this] { main->M_Sys_Exit->trigger(); }, leaveQuestion},
        {"the main window's ✕", [this] { main->close(); }, leaveQuestion},
        {"数据库恢复", [this] { main->M_Data_Restore->trigger(); }, restoreQuestion},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        // The typing kept: nothing else is asked.
        dialogs.clear();
        dialogs.answerNext(Dialogs::Answer::No);
        r.leave();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].text, typingQuestion);
        EXPECT_TRUE(typingKept());
        EXPECT_FALSE(RestoreAfterExit);

        // 是 to dropping the typing, 否 to leaving.
        dialogs.clear();
        dialogs.answerNext(Dialogs::Answer::Yes);
        dialogs.answerNext(Dialogs::Answer::No);
        r.leave();
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.shown[1].text, r.question);
        EXPECT_TRUE(typingKept());
        EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));
        EXPECT_FALSE(RestoreAfterExit);

        // 是 to both: the password is asked with the register still open, and 取消 keeps it.
        dialogs.clear();
        dialogs.answerNext(Dialogs::Answer::Yes);
        dialogs.answerNext(Dialogs::Answer::Yes);
        r.leave();
        auto* pass = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
        ASSERT_NE(pass, nullptr);
        EXPECT_TRUE(typingKept());
        QTest::mouseClick(pass->findChild<QLabel*>(QStringLiteral("lblButton_1")), Qt::LeftButton);
        flushDeletes();
        EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));
        EXPECT_TRUE(typingKept());
        EXPECT_FALSE(RestoreAfterExit);
        EXPECT_TRUE(main->isVisible());
    }

    // The declined exit's answer does not outlive it: an end without the question (as 系统设置's
    // 确定 ends the program) asks about the typing again.
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);
    secondPass();
    ExitChecked = false;
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, typingQuestion);
    EXPECT_TRUE(typingKept());
    EXPECT_TRUE(DbConnectionOpen());

    // Confirmed by the password: the register closes without a second question and the exit
    // steps run.
    QPointer<frmMain> alive(main);
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Yes);
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->M_Sys_Exit->trigger();
    auto* pass = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
    ASSERT_NE(pass, nullptr);
    typeInto(pass->txtPass, QStringLiteral("secret"));
    QTest::keyClick(pass->txtPass, Qt::Key_Return);
    flushDeletes();
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(infile.isNull());
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(DbConnectionOpen());
}

TEST_F(ExitTest, AUserWithoutLoginPasswordMustSetOneAndSavingTakesTheExitSteps)
{
    setPasswords(QString(), QStringLiteral("secret"));
    setCompaction(QStringLiteral("False"), QStringLiteral("0"), QStringLiteral("2004-01-01"));
    QPointer<frmMain> alive(main);
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->close();

    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("\r确定退出Ledgerkeeper？               \r\n\r\n"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("为了您的数据安全，请设置登录密码！    "));
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));
    // The first copy is taken while the password is set, as while one is given.
    EXPECT_EQ(fileSignature(backupCopy()), kPlain);
    auto* w = Windows::find<frmModifyPass>(QStringLiteral("frmModifyPass"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->exitMode());
    EXPECT_FALSE(w->txtModify->isEnabled());
    // The special-operation box also looks disabled: the window's grey, not the white of the
    // login box that takes the typing.
    const QImage drawn = w->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(w->txtLogin->geometry().center()), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(w->txtModify->geometry().center()), w->palette().color(QPalette::Window));
    EXPECT_FALSE(w->lblModify->isEnabled());

    // Exit mode sets the login password only, then the exit goes on as every exit does.
    typeInto(w->txtLogin, QStringLiteral("mylogin"));
    dialogs.answerNext(Dialogs::Answer::Yes);
    QTest::keyClick(w->txtLogin, Qt::Key_Return);
    flushDeletes();
    EXPECT_EQ(shell.endCount, 0);
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(DbConnectionOpen());
    EXPECT_TRUE(VerifyPassword(QStringLiteral("mylogin"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login"))));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("secret"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"))));
    EXPECT_EQ(ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN")), QStringLiteral("11"));
    // The exit steps ran: the file is masked, copied to the automatic backup with the saved
    // row, and noted as left cleanly.
    EXPECT_EQ(fileSignature(dbPath()), kMasked);
    EXPECT_EQ(fileSignature(backupCopy()), kMasked);
    EXPECT_EQ(infileRows(backupCopy()), 1);
    EXPECT_TRUE(QFile::exists(userFolder() + QStringLiteral("/file.dat.closed")));
    EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmRestore")));
}

TEST_F(ExitTest, ThePasswordIsAskedAfterABackupCopyAndCancellingKeepsTheProgramRunning)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->close();

    auto* w = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lblCaption->text(), QStringLiteral("退出程序前请输入校验密码！"));
    EXPECT_EQ(PendingOperation, QStringLiteral("Exit"));
    EXPECT_TRUE(main->isVisible());
    // The first copy is taken while the database is open, so it is not masked.
    EXPECT_EQ(fileSignature(backupCopy()), kPlain);

    QTest::mouseClick(w->findChild<QLabel*>(QStringLiteral("lblButton_1")), Qt::LeftButton);
    flushDeletes();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));
    EXPECT_FALSE(ExitChecked);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(DbConnectionOpen());
}

TEST_F(ExitTest, TheRightPasswordRunsTheSecondPass)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    setCompaction(QStringLiteral("False"), QStringLiteral("0"), QStringLiteral("2004-01-01"));
    bool dbOpenForClip = true;
    standIns.add(QStringLiteral("frmClip"), Windows::Kind::TopLevel, [&](QWidget* w) {
        QObject::connect(w, &QObject::destroyed, [&] { dbOpenForClip = DbConnectionOpen(); });
    });
    main->M_Tool_Clip->trigger();
    main->M_Tool_FastFill->trigger();
    QPointer<frmMain> alive(main);
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->M_Sys_Exit->trigger();
    auto* w = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
    ASSERT_NE(w, nullptr);
    typeInto(w->txtPass, QStringLiteral("secret"));
    QTest::keyClick(w->txtPass, Qt::Key_Return);

    EXPECT_TRUE(ExitChecked);
    EXPECT_FALSE(DbConnectionOpen());
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmClip")));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmFastFill")));
    flushDeletes();
    EXPECT_FALSE(dbOpenForClip);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(fileSignature(dbPath()), kMasked);
    EXPECT_EQ(fileSignature(backupCopy()), kMasked);
    EXPECT_EQ(infileRows(backupCopy()), 1);
    EXPECT_EQ(lastCompressDate(), QStringLiteral("2004-01-01"));
    EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmRestore")));
}

TEST_F(ExitTest, CompactionRunsWhenOnAndDue)
{
    const struct {
        const char* on;
        const char* interval;
        const char* last;
        bool due;
    } cases[] = {
        {"true", "0", "2004-05-07", true},
        {"TRUE", "7", "2004-05-01", false},  // 6 days ago
        {"True", "7", "2004-04-30", true},   // 7 days ago
        {"true", "-7", "2004-05-14", true},  // both taken as distances
        {"False", "0", "2004-01-01", false},
        {"true", "", "2004-01-01", false},
        {"true", "7", "", false},
        {"true", "7", "some day", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.on) + " " + c.interval + " " + c.last);
        if (!main) {
            main = openMain();
            ExitChecked = false;
        }
        setCompaction(QString::fromUtf8(c.on), QString::fromUtf8(c.interval), QString::fromUtf8(c.last));
        const qint64 pausedBefore = clock.pausedMs();
        secondPass();
        flushDeletes();
        main = nullptr;
        EXPECT_EQ(clock.pausedMs() > pausedBefore, c.due) << "compaction shows its progress with pauses";
        EXPECT_EQ(lastCompressDate(), c.due ? QStringLiteral("2004-05-07") : QString::fromUtf8(c.last));
        EXPECT_FALSE(QFile::exists(userFolder() + QStringLiteral("/~file.dat")));
        EXPECT_FALSE(QFile::exists(userFolder() + QStringLiteral("/~file.da")));
        EXPECT_EQ(fileSignature(dbPath()), kMasked);
        EXPECT_EQ(infileRows(dbPath()), 1);
        EXPECT_EQ(fileSignature(backupCopy()), kMasked);
        EXPECT_TRUE(dialogs.shown.isEmpty());
    }
}

TEST_F(ExitTest, AStaleCompactedCopyIsNeverSwappedIn)
{
    setCompaction(QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("2004-05-07"));
    QFile stale(userFolder() + QStringLiteral("/~FILE.DAT"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("left over from an earlier exit");
    stale.close();

    secondPass();

    EXPECT_FALSE(stale.exists());
    EXPECT_EQ(infileRows(dbPath()), 1);
    EXPECT_EQ(fileSignature(dbPath()), kMasked);
}

TEST_F(ExitTest, AFailedCompactionKeepsFileDatAndTheExitGoesOn)
{
    setCompaction(QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("2004-05-01"));
    // Something takes the compaction's target while it prepares, in a form the compaction
    // cannot clear away (a folder), so it fails.
    Clock::Timer intruder;
    QObject::connect(&intruder, &Clock::Timer::timeout, [&] {
        intruder.setEnabled(false);
        QDir().mkpath(userFolder() + QStringLiteral("/~file.dat"));
    });
    intruder.setInterval(500);
    intruder.setEnabled(true);
    QFile original(dbPath());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll().mid(15);
    original.close();

    secondPass();

    EXPECT_TRUE(dialogs.sawText(QStringLiteral("未知错误！")));
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("错误：")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll().mid(15), before);
    EXPECT_EQ(fileSignature(dbPath()), kMasked);
    EXPECT_EQ(lastCompressDate(), QStringLiteral("2004-05-01"));
    EXPECT_TRUE(QFile::exists(userFolder() + QStringLiteral("/~file.da")));
    EXPECT_EQ(fileSignature(backupCopy()), kMasked);
    EXPECT_EQ(infileRows(backupCopy()), 1);
}

// Another program that saves while the exit compacts the database: its save is either kept in
// the compacted database or refused to it, never taken in by the old file and then dropped with
// it when the compacted copy takes its place.
TEST_F(ExitTest, ASaveOfAnotherProgramDuringTheCompactionIsNeverLost)
{
    setCompaction(QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("2004-05-01"));
    // The other program saves once the safety copy is made, while the compaction shows its progress.
    const LaterSave other(dbPath(), "INSERT INTO infile (filename) VALUES ('another program')", 2000);

    secondPass();

    ASSERT_NE(other.result(), -1) << "the other program did not save during the compaction";
    EXPECT_EQ(lastCompressDate(), QStringLiteral("2004-05-07")) << "the compaction did not run";
    EXPECT_EQ(infileRows(dbPath()), other.result() == SQLITE_OK ? 2 : 1)
        << "the other program's save returned " << other.result();
}

// Another program finds file.dat locked for a writer from the lock the compaction takes until the
// compacted copy has replaced it: while the compaction prepares, while it shows it is done, and at
// every look between, so a save of its own never gets into the file that goes.
TEST_F(ExitTest, AnotherProgramFindsFileDatLockedUntilTheCompactedCopyReplacesIt)
{
    setCompaction(QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("2004-05-01"));
    LockWatch watch(dbPath());
    ASSERT_TRUE(watch.started());
    // During each of the compaction's two pauses: before and after it reads file.dat.
    watch.lookAfter(1000);
    watch.lookAfter(2000);

    secondPass();

    const LockWatch::Report report = watch.end();
    EXPECT_EQ(watch.timedLooks(), (std::vector<bool>{true, true}));
    EXPECT_TRUE(report.heldThroughout());
    EXPECT_TRUE(report.replaced);
    EXPECT_EQ(lastCompressDate(), QStringLiteral("2004-05-07")) << "the compaction did not run";
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Another program in a reader's open transaction on file.dat at the exit: the compacted copy
// would replace the file under it, so the compaction is refused after one wait, in the words of a
// reader's lock, and the exit goes on with file.dat as it was.
TEST_F(ExitTest, TheCompactionLeavesFileDatToAnotherProgramThatReadsIt)
{
    setCompaction(QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("2004-05-01"));
    const QByteArray before = fileBytes(dbPath()).mid(15);
    {
        HeldDatabase reader(dbPath(), HeldDatabase::Hold::Reading);
        ASSERT_TRUE(reader.held());
        HeldDatabase::resetWaits();
        secondPass();
        EXPECT_LE(HeldDatabase::waits(), 1);
    }
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("数据库“%1”正被其他程序读取，数据库未压缩，原数据库保持不变。\r"
                                               "请关闭正在使用它的程序后再试。")
                                    .arg(dbPath())));
    EXPECT_EQ(fileBytes(dbPath()).mid(15), before);
    EXPECT_EQ(lastCompressDate(), QStringLiteral("2004-05-01"));
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("~*")}, QDir::AllEntries), QStringList{});
}

// A settings save left half placed in this session (kd.ini new, the user's stamp old, neither
// renamed back) waits for the next start, and so does a due compaction: its date could not be
// noted in kd.ini. The exit goes on without compacting and without an error box.
TEST_F(ExitTest, ACompactionDueWaitsWhileASetOfFilesIsLeftHalfReplaced)
{
    setCompaction(QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("2004-05-01"));
    IniDocument settings = IniDocument::load(kdIni());
    SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("3"));
    {
        RenameFault fault({}, 3);  // the journal and kd.ini go through, the store and the undo fail
        ASSERT_EQ(SaveSettingsWithStamp(settings).outcome, SettingsSave::Pending);
    }
    ASSERT_FALSE(Files::pendingSets().isEmpty());
    const qint64 pausedBefore = clock.pausedMs();

    secondPass();
    flushDeletes();

    EXPECT_EQ(clock.pausedMs(), pausedBefore) << "compaction shows its progress with pauses";
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(lastCompressDate(), QStringLiteral("2004-05-01"));
    EXPECT_FALSE(QFile::exists(userFolder() + QStringLiteral("/~file.da")));
    EXPECT_FALSE(QFile::exists(userFolder() + QStringLiteral("/~file.dat")));
    EXPECT_EQ(MainWindow, nullptr);
    EXPECT_EQ(fileSignature(dbPath()), kMasked);
    EXPECT_EQ(infileRows(dbPath()), 1);
}

TEST_F(ExitTest, AFailingSafetyCopyReportsAndClosesWithoutMaskingOrSecondCopy)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    setCompaction(QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("2004-05-01"));
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->close();  // first pass: the first backup copy, unmasked
    Windows::unload(QStringLiteral("frmCheckPass"));
    ASSERT_EQ(fileSignature(backupCopy()), kPlain);
    ASSERT_TRUE(QDir().mkpath(userFolder() + QStringLiteral("/~file.da/blocked")));
    QPointer<frmMain> alive(main);
    RestoreAfterExit = true;

    secondPass();
    flushDeletes();

    ASSERT_FALSE(dialogs.shown.isEmpty());
    // The place and the cause in the program's words, never the system's: what stands there.
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("错误：-1。\r“%1/~file.da”的位置上是一个文件夹。 ").arg(userFolder()));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("错误"));
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmRestore")));
    EXPECT_EQ(fileSignature(dbPath()), kPlain);
    EXPECT_EQ(fileSignature(backupCopy()), kPlain);
    EXPECT_EQ(lastCompressDate(), QStringLiteral("2004-05-01"));
    EXPECT_EQ(infileRows(dbPath()), 1);
}

TEST_F(ExitTest, ARestoreRequestOpensTheRestoreWindowAfterTheDatabaseIsClosed)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    bool dbOpenForRestore = true;
    QByteArray signatureForRestore;
    standIns.add(QStringLiteral("frmRestore"), Windows::Kind::TopLevel, [&](QWidget*) {
        dbOpenForRestore = DbConnectionOpen();
        signatureForRestore = fileSignature(dbPath());
    });
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->M_Data_Restore->trigger();
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("从备份恢复数据库前必须退出Ledgerkeeper，")));
    auto* w = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
    ASSERT_NE(w, nullptr);
    typeInto(w->txtPass, QStringLiteral("secret"));
    QTest::mouseClick(w->findChild<QLabel*>(QStringLiteral("lblButton_0")), Qt::LeftButton);
    flushDeletes();

    QWidget* restore = Windows::find(QStringLiteral("frmRestore"));
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(restore->isVisible());
    EXPECT_FALSE(dbOpenForRestore);
    EXPECT_EQ(signatureForRestore, kPlain);
    EXPECT_EQ(fileSignature(dbPath()), kMasked);
    EXPECT_EQ(MainWindow, nullptr);
}

TEST_F(ExitTest, ARestoreRequestOfAUserWithoutLoginPasswordStillOpensTheRestoreWindow)
{
    setPasswords(QString(), QStringLiteral("secret"));
    bool dbOpenForRestore = true;
    standIns.add(QStringLiteral("frmRestore"), Windows::Kind::TopLevel,
                 [&](QWidget*) { dbOpenForRestore = DbConnectionOpen(); });
    dialogs.answerNext(Dialogs::Answer::Yes);
    main->M_Data_Restore->trigger();
    auto* w = Windows::find<frmModifyPass>(QStringLiteral("frmModifyPass"));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->exitMode());

    typeInto(w->txtLogin, QStringLiteral("mylogin"));
    dialogs.answerNext(Dialogs::Answer::Yes);
    QTest::keyClick(w->txtLogin, Qt::Key_Return);
    flushDeletes();

    // The password is kept and the exit goes on to the restore window instead of ending.
    EXPECT_TRUE(VerifyPassword(QStringLiteral("mylogin"), ReadUserInfo(QStringLiteral("Default"), QStringLiteral("Login"))));
    EXPECT_EQ(shell.endCount, 0);
    QWidget* restore = Windows::find(QStringLiteral("frmRestore"));
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(restore->isVisible());
    EXPECT_FALSE(dbOpenForRestore);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmModifyPass")));
    EXPECT_EQ(MainWindow, nullptr);
}

TEST_F(ExitTest, CancellingThePasswordOfARestoreRequestForgetsTheRequest)
{
    for (const bool hasLogin : {false, true}) {
        SCOPED_TRACE(hasLogin ? "password check" : "password change");
        setPasswords(hasLogin ? QStringLiteral("login") : QString(), QStringLiteral("secret"));
        dialogs.answerNext(Dialogs::Answer::Yes);
        main->M_Data_Restore->trigger();
        ASSERT_TRUE(RestoreAfterExit);
        QWidget* w = Windows::find(hasLogin ? QStringLiteral("frmCheckPass") : QStringLiteral("frmModifyPass"));
        ASSERT_NE(w, nullptr);
        QLabel* cancel = w->findChild<QLabel*>(QStringLiteral("lblButton_1"));
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        flushDeletes();
        EXPECT_TRUE(main->isVisible());
        // A later ordinary exit neither says nor does a restore.
        EXPECT_FALSE(RestoreAfterExit);
    }
}

// Another program in the middle of a save at both passes of the exit (its journal written, some
// of its pages already in file.dat): the copy a clerk restores from stays as it was, with a line
// in the log, and the compaction is refused with that cause, leaving no copy of the torn file
// beside file.dat.
TEST_F(ExitTest, AnotherProgramsSaveUnderWayLeavesTheEarlierBackupCopyAsItWas)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    setCompaction(QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("2004-05-01"));
    SaveAutoBackup();
    const QByteArray earlier = fileBytes(backupCopy());
    ASSERT_EQ(infileRows(backupCopy()), 1);
    HeldDatabase writer(dbPath(), HeldDatabase::Hold::MidWrite);
    ASSERT_TRUE(writer.held());
    ASSERT_FALSE(wholeDatabase(dbPath())) << "half of the save is in the file";
    const LoggedLines dbLog("lk.db");

    dialogs.answerNext(Dialogs::Answer::Yes);
    main->close();  // the first pass and its copy
    Windows::unload(QStringLiteral("frmCheckPass"));
    const QByteArray afterFirstPass = fileBytes(backupCopy());
    secondPass();
    flushDeletes();

    EXPECT_EQ(afterFirstPass, earlier);
    EXPECT_EQ(fileBytes(backupCopy()), earlier);
    // The lock met when the exit was asked for is waited for once: the exit's steps neither copy
    // nor compact again, and say that the copy was not refreshed.
    EXPECT_EQ(dbLog.lines().filter(QStringLiteral("the automatic backup copy keeps its earlier state")).size(), 1)
        << dbLog.lines().join(u'\n').toStdString();
    EXPECT_LE(HeldDatabase::waits(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库“%1”正被其他程序独占使用，自动备份“%2”未更新，其中仍是上次的备份。\r"
                                                 "请关闭正在使用它的程序后再试。")
                                      .arg(dbPath(), backupCopy()));
    EXPECT_EQ(lastCompressDate(), QStringLiteral("2004-05-01"));
    // No safety copy, compacted copy or temporary.
    EXPECT_EQ(QDir(userFolder()).entryList({QStringLiteral("~*"), QStringLiteral("*.part-*")}, QDir::AllEntries),
              QStringList{});
    EXPECT_EQ(QDir(userFolder() + QStringLiteral("/Backup")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("file.aub")});
}

// Another program that holds file.dat through the whole exit, with a compaction due: the exit
// waits for it once and tells it once, whichever way the exit comes: the clerk gives the password
// or sets a first one, or the exit skips the question, at 确定 of the settings window (which ends the
// program for the settings to take effect) or at the desktop's signal; the compaction is left to a
// later exit. The words say what the clerk keeps: the earlier copy, or, when there was none, no
// automatic backup at all.
enum class ExitRoute { Password, FirstPassword, SettingsOk, Signal };

struct HeldExitCase {
    const char* name;
    ExitRoute route;
    bool earlierCopy;
};

void PrintTo(const HeldExitCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldExitTest : public ExitTest, public ::testing::WithParamInterface<HeldExitCase>
{
protected:
    void TearDown() override
    {
        Termination::resetForTests();
        ExitTest::TearDown();
    }
    // Asks for the exit by route; the settings window is opened before (and is no stand-in).
    void exitBy(ExitRoute route)
    {
        switch (route) {
        case ExitRoute::Password:
        case ExitRoute::FirstPassword:
            dialogs.answerNext(Dialogs::Answer::Yes);
            main->close();
            if (route == ExitRoute::Password) {
                auto* w = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
                ASSERT_NE(w, nullptr);
                typeInto(w->txtPass, QStringLiteral("secret"));
                QTest::keyClick(w->txtPass, Qt::Key_Return);
            } else {
                auto* w = Windows::find<frmModifyPass>(QStringLiteral("frmModifyPass"));
                ASSERT_NE(w, nullptr);
                typeInto(w->txtLogin, QStringLiteral("mylogin"));
                dialogs.answerNext(Dialogs::Answer::Yes);
                QTest::keyClick(w->txtLogin, Qt::Key_Return);
            }
            break;
        case ExitRoute::SettingsOk: {
            auto* w = Windows::find<frmOptions>(QStringLiteral("frmOptions"));
            ASSERT_NE(w, nullptr);
            w->cmdOK_Click();
            break;
        }
        case ExitRoute::Signal: {
            QPointer<frmMain> alive(main);
            Termination::install();
            ASSERT_EQ(std::raise(SIGTERM), 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }));
            break;
        }
        }
    }
};

TEST_P(HeldExitTest, TheExitWaitsOnceAndTellsWhatBackupTheClerkKeeps)
{
    const HeldExitCase& c = GetParam();
    setPasswords(c.route == ExitRoute::FirstPassword ? QString() : QStringLiteral("login"), QStringLiteral("secret"));
    setCompaction(QStringLiteral("true"), QStringLiteral("0"), QStringLiteral("2004-05-01"));
    if (c.earlierCopy) {
        ASSERT_TRUE(SaveAutoBackup());
    }
    ASSERT_EQ(QFile::exists(backupCopy()), c.earlierCopy);
    const QByteArray earlier = c.earlierCopy ? fileBytes(backupCopy()) : QByteArray();
    if (c.route == ExitRoute::SettingsOk) {
        standIns.restore(QStringLiteral("frmOptions"));
        ASSERT_NE(frmOptions::OpenWithoutPassword(), nullptr);
    }
    QPointer<frmMain> alive(main);
    // The boxes of an end on a signal are not shown, only logged by their titles.
    const LoggedLines unattended("lk.app");
    {
        HeldDatabase holder(dbPath());
        ASSERT_TRUE(holder.held());
        exitBy(c.route);
        ASSERT_FALSE(HasFatalFailure());
        flushDeletes();
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(HeldDatabase::waits(), 1);
    }
    const QString kept = c.earlierCopy ? QStringLiteral("自动备份“%1”未更新，其中仍是上次的备份")
                                       : QStringLiteral("自动备份“%1”未建立，目前没有自动备份");
    if (c.route == ExitRoute::Signal) {
        EXPECT_EQ(unattended.lines().filter(QStringLiteral("was not shown")).size(), 1)
            << unattended.lines().join(u'\n').toStdString();
    } else {
        QStringList told;
        for (const auto& shown : dialogs.shown)
            if (shown.text.contains(QStringLiteral("正被其他程序")))
                told << shown.text;
        EXPECT_EQ(told,
                  QStringList{QStringLiteral("数据库“%1”正被其他程序独占使用，%2。\r请关闭正在使用它的程序后再试。")
                                  .arg(dbPath(), kept.arg(backupCopy()))});
    }
    EXPECT_EQ(QFile::exists(backupCopy()), c.earlierCopy);
    if (c.earlierCopy) {
        EXPECT_EQ(fileBytes(backupCopy()), earlier);
    }
    EXPECT_EQ(lastCompressDate(), QStringLiteral("2004-05-01"));
}

INSTANTIATE_TEST_SUITE_P(PasswordAndCopy, HeldExitTest,
                         ::testing::Values(HeldExitCase{"PasswordGivenEarlierCopy", ExitRoute::Password, true},
                                           HeldExitCase{"PasswordGivenNoCopyYet", ExitRoute::Password, false},
                                           HeldExitCase{"FirstPasswordSetEarlierCopy", ExitRoute::FirstPassword, true},
                                           HeldExitCase{"FirstPasswordSetNoCopyYet", ExitRoute::FirstPassword, false},
                                           HeldExitCase{"SettingsOkEarlierCopy", ExitRoute::SettingsOk, true},
                                           HeldExitCase{"SettingsOkNoCopyYet", ExitRoute::SettingsOk, false},
                                           HeldExitCase{"SignalEarlierCopy", ExitRoute::Signal, true},
                                           HeldExitCase{"SignalNoCopyYet", ExitRoute::Signal, false}),
                         [](const ::testing::TestParamInfo<HeldExitCase>& info) {
                             return std::string(info.param.name);
                         });

// An exit asked for while another program held file.dat, then given up at the password: a later
// exit that skips the question (系统设置's 确定) looks at the file afresh once the other program is
// gone, and refreshes the copy, instead of telling what the exit given up met.
TEST_F(ExitTest, AnExitGivenUpLeavesNothingOfItsLookForALaterExit)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    setCompaction(QStringLiteral("False"), QStringLiteral("0"), QStringLiteral("2004-05-01"));
    ASSERT_TRUE(SaveAutoBackup());
    {
        HeldDatabase holder(dbPath());
        ASSERT_TRUE(holder.held());
        dialogs.answerNext(Dialogs::Answer::Yes);
        main->close();
        QWidget* w = Windows::find(QStringLiteral("frmCheckPass"));
        ASSERT_NE(w, nullptr);
        QLabel* cancel = w->findChild<QLabel*>(QStringLiteral("lblButton_1"));
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        flushDeletes();
        ASSERT_TRUE(main->isVisible());
    }
    insertRows(QStringLiteral("infile"), {{{QStringLiteral("filename"), QStringLiteral("later row")}}});
    dialogs.clear();
    QPointer<frmMain> alive(main);
    secondPass();
    flushDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("正被其他程序"))) << dialogs.lastText().toStdString();
    EXPECT_EQ(infileRows(backupCopy()), 2);
}

// A program killed in the middle of a save left its journal beside file.dat: the exit's copy is of
// the file as the last commit left it (the save rolled back first), a whole database with every
// record.
TEST_F(ExitTest, ASaveLeftHalfDoneByAKilledProgramIsRolledBackBeforeTheCopy)
{
    setCompaction(QStringLiteral("False"), QStringLiteral("0"), QStringLiteral("2004-01-01"));
    ASSERT_TRUE(fillInfile(DbConnection(), 300));
    {
        HeldDatabase writer(dbPath(), HeldDatabase::Hold::MidWrite);
        ASSERT_TRUE(writer.held());
    }
    ASSERT_TRUE(Db::hasHotJournal(dbPath()));

    secondPass();
    flushDeletes();

    EXPECT_TRUE(wholeDatabase(backupCopy()));
    EXPECT_EQ(infileRows(backupCopy()), 301);
    EXPECT_EQ(infileRows(dbPath()), 301);
}

// The second pass notes the clean exit as its last step: the next start reads only the header
// and schema of the file that exit left (a page damaged with the file's times kept goes unseen),
// and only once.
TEST_F(ExitTest, ACleanExitSparesTheNextStartTheCheckOfEveryPage)
{
    setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
    setCompaction(QStringLiteral("False"), QStringLiteral("0"), QStringLiteral("2004-01-01"));
    ASSERT_TRUE(fillInfile(DbConnection(), 2000));
    secondPass();
    flushDeletes();
    ASSERT_EQ(fileSignature(dbPath()), kMasked);
    ASSERT_TRUE(damageMiddlePage(dbPath(), true));

    EXPECT_TRUE(CheckDatabase());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(CheckDatabase()) << "the note counts for one start";
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库格式错误，程序无法运行！"));
}

}  // namespace
