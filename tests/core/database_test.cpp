// The user's database file: its masked signature, OpenDatabase with its year list, option
// flags and folders, the failure path, compaction and the automatic backup copy.
#include "core/LaterIndexes.h"
#include "core/frmShowInfo.h"
#include "core/modGeneral.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "support/AppFixture.h"
#include "support/Bytes.h"
#include "support/FailingDisk.h"
#include "support/HeldDatabase.h"
#include "support/KillAtWrite.h"
#include "support/LockWatch.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"
#include "support/SampleData.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

using namespace modGeneral;

namespace {

const QString kFormatError = QStringLiteral("数据库格式错误，程序无法运行！");


void putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class DatabaseFileTest : public AppFixture
{
protected:
    // OpenDatabase must have taken the failure path.
    void expectFailurePath()
    {
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].text, kFormatError);
        EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("连接数据库"));
        EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::Exclamation);
        EXPECT_EQ(shell.endCount, 1);
        EXPECT_FALSE(DbConnectionOpen());
    }
    int infileRows() { return Db::scalar(DbConnection(), QStringLiteral("SELECT count(*) FROM infile")).toInt(); }
};

TEST_F(DatabaseFileTest, MaskAndUnmaskChangeOnlyTheSignature)
{
    const QByteArray original = fileBytes(dbPath());
    ASSERT_TRUE(original.startsWith("SQLite format 3"));
    ASSERT_TRUE(MaskDatabaseHeader(dbPath()));
    const QByteArray masked = fileBytes(dbPath());
    EXPECT_EQ(masked.left(15), QByteArray("format 3 sqlite"));
    EXPECT_EQ(masked.mid(15), original.mid(15));
    EXPECT_TRUE(IsDatabaseFile(dbPath()));
    ASSERT_TRUE(UnmaskDatabaseHeader(dbPath()));
    EXPECT_EQ(fileBytes(dbPath()), original);
    EXPECT_TRUE(IsDatabaseFile(dbPath()));
}

TEST_F(DatabaseFileTest, IsDatabaseFileIsFalseForOtherFilesAndNeverCreatesOne)
{
    const QString other = home() + QStringLiteral("/other.dat");
    struct Case {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"short", QByteArray("SQLite format")},
        {"case differs", QByteArray("sqlite format 3\0more", 20)},
        {"text", QByteArray("Standard Jet DB and more text")},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putFile(other, c.content);
        EXPECT_FALSE(IsDatabaseFile(other));
    }
    // Masking never lengthens a file too short for a signature.
    putFile(other, "short");
    EXPECT_FALSE(MaskDatabaseHeader(other));
    EXPECT_EQ(fileBytes(other), QByteArray("short"));
    EXPECT_FALSE(IsDatabaseFile(home() + QStringLiteral("/missing.dat")));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/missing.dat")));
    EXPECT_FALSE(MaskDatabaseHeader(home() + QStringLiteral("/missing.dat")));
    EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/missing.dat")));
}

TEST_F(DatabaseFileTest, OpenDatabaseAddsTheCurrentYearToPhase)
{
    clock.set(QDateTime(QDate(2006, 3, 1), QTime(8, 0)));
    struct Case {
        const char* phase;
        const char* expected;
    } cases[] = {
        {"2004,2005", "2004,2005,2006"},
        {"", "2006"},
        {"2006", "2006"},
        {"2004,20061", "2004,20061"},  // the four digits anywhere count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        ASSERT_TRUE(WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QString::fromLatin1(c.phase)));
        ASSERT_TRUE(OpenDatabase());
        EXPECT_EQ(ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")), QString::fromLatin1(c.expected));
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(DatabaseFileTest, OpenDatabaseOpensAMaskedFileUnmaskedAndMakesTheFolders)
{
    openDatabase();
    ASSERT_TRUE(fillInfile(DbConnection(), 3));
    CloseDbConnection();
    ASSERT_TRUE(MaskDatabaseHeader(dbPath()));
    ASSERT_TRUE(QDir().mkpath(userFolder() + QStringLiteral("/backup")));  // any letter case will do

    ASSERT_TRUE(OpenDatabase());
    EXPECT_TRUE(DbConnectionOpen());
    EXPECT_EQ(infileRows(), 3);
    EXPECT_EQ(fileBytes(dbPath()).left(15), QByteArray("SQLite format 3"));
    EXPECT_EQ(OrdinaryUser::modeOf(dbPath()), 0600u);
    QStringList folders = QDir(userFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    folders.sort();
    EXPECT_EQ(folders, (QStringList{QStringLiteral("Template"), QStringLiteral("backup"), QStringLiteral("rf")}));
    // The user's folders are private, those made now and those that were there.
    EXPECT_EQ(OrdinaryUser::modeOf(userFolder()), 0700u);
    for (const QString& f : folders)
        EXPECT_EQ(OrdinaryUser::modeOf(userFolder() + u'/' + f), 0700u) << f.toStdString();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(shell.endCount, 0);

    // Again with every folder there: no message either.
    ASSERT_TRUE(OpenDatabase());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A start makes them before the main window opens the file (the splash's step), on a
// connection of its own; the older indexes they replace go.
TEST_F(DatabaseFileTest, AnOlderFileGainsTheLaterIndexes)
{
    openDatabase();
    ASSERT_TRUE(fillInfile(DbConnection(), 3));
    // A file made before the tree's indexes: the older index on year and class only.
    for (const char* table : {"infile", "outfile"}) {
        const QString t = QString::fromLatin1(table);
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DROP INDEX %1_tree").arg(t)));
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE INDEX %1_year_class ON %1 (localyear, firsttypeindex, "
                                                            "secondtypeindex)").arg(t)));
    }
    // Nor the drawing tree's indexes; the requisition numbers by their length alone.
    for (const char* index : {"drawing_job", "drawing_specialist", "drawing_requisition_serial"})
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DROP INDEX %1").arg(QLatin1String(index))));
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE INDEX drawing_requisitionno_length ON drawing "
                                                        "(length(requisitionno), requisitionno)")));
    CloseDbConnection();
    const auto indexes = [] {
        const auto rs = Db::query(DbConnection(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                                                 "AND name NOT LIKE 'sqlite%' ORDER BY name"));
        QStringList names;
        for (int r = 0; rs && r < rs->recordCount(); ++r)
            names << rs->value(r, 0).toString();
        return names;
    };
    const QStringList expected{QStringLiteral("drawing_job"),
                               QStringLiteral("drawing_requisition_serial"),
                               QStringLiteral("drawing_requisitionno"),
                               QStringLiteral("drawing_specialist"),
                               QStringLiteral("drawing_year"),
                               QStringLiteral("infile_inceptno"),
                               QStringLiteral("infile_tree"),
                               QStringLiteral("outfile_issueno"),
                               QStringLiteral("outfile_tree")};
    EXPECT_TRUE(LaterIndexes::due(dbPath()));
    EXPECT_EQ(LaterIndexes::make(dbPath()), QString());
    EXPECT_FALSE(LaterIndexes::due(dbPath()));  // nothing more to do
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(indexes(), expected);
    EXPECT_EQ(infileRows(), 3);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(DatabaseFileTest, OpenDatabaseReadsTheOptionFlags)
{
    struct Case {
        const char* drawingVisible;
        bool drawingEnabled;
    } cases[] = {{"TRUE", true}, {"true", true}, {"", true}, {"False", false}, {"yes", false}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawingVisible);
        ASSERT_TRUE(WriteIni(QStringLiteral("Login"), QStringLiteral("DrawingVisible"), QString::fromLatin1(c.drawingVisible)));
        ConfigRepaired = true;
        ASSERT_TRUE(OpenDatabase());
        EXPECT_EQ(DrawingEnabled, c.drawingEnabled);
        EXPECT_FALSE(ConfigRepaired);
    }

    ASSERT_TRUE(WriteIni(QStringLiteral("Other"), QStringLiteral("ViewFileWithMe"), QStringLiteral("false")));
    ASSERT_TRUE(OpenDatabase());
    EXPECT_FALSE(FileViewerOn);
    ASSERT_TRUE(WriteIni(QStringLiteral("Other"), QStringLiteral("ViewFileWithMe"), QStringLiteral("TRUE")));
    ASSERT_TRUE(OpenDatabase());
    EXPECT_TRUE(FileViewerOn);
    // Once on within a run, it stays on.
    ASSERT_TRUE(WriteIni(QStringLiteral("Other"), QStringLiteral("ViewFileWithMe"), QStringLiteral("False")));
    ASSERT_TRUE(OpenDatabase());
    EXPECT_TRUE(FileViewerOn);
}

TEST_F(DatabaseFileTest, UnusableDatabaseFilesTakeTheFailurePath)
{
    const QByteArray good = fileBytes(dbPath());
    struct Case {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"truncated", good.left(good.size() / 2)},
        {"header only", good.left(100)},
        {"a settings file", QByteArray("[Load]\r\nPhase=2004\r\n")},
        {"empty", QByteArray()},  // SQLite reads it as a database without tables
    };
    // At the start, the splash refuses it: the box, then the end.
    int splashStops = 0;
    RefuseStart = [&](const QString& text, const QString& title) {
        ++splashStops;
        Dialogs::msgBox(text, Dialogs::Style::Exclamation, title);
        Shell::endProgram(2);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putFile(dbPath(), c.content);
        dialogs.clear();
        shell.endCount = 0;
        splashStops = 0;
        EXPECT_FALSE(OpenDatabase());
        expectFailurePath();
        EXPECT_EQ(splashStops, 1);
    }

    // A file that is gone is told as such.
    ASSERT_TRUE(QFile::remove(dbPath()));
    dialogs.clear();
    shell.endCount = 0;
    EXPECT_FALSE(OpenDatabase());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("找不到数据库“%1”，程序无法运行。\r"
                                                 "请把该用户的数据库文件放回原处后重新启动程序！")
                                      .arg(dbPath()));
    EXPECT_EQ(shell.endCount, 1);
    EXPECT_FALSE(DbConnectionOpen());
    EXPECT_FALSE(QFile::exists(dbPath()));
}

TEST_F(DatabaseFileTest, ADatabaseOfAnotherProgramIsRefusedWithAMessageThatSaysSo)
{
    const struct {
        const char* what;
        QStringList statements;
        const char* missing;
    } cases[] = {
        {"the record tables' names, none of their columns",
         {"DROP TABLE infile", "DROP TABLE outfile", "DROP TABLE drawing", "CREATE TABLE infile (a)",
          "CREATE TABLE outfile (b)", "CREATE TABLE drawing (c)"},
         "infile.filetype"},
        {"one column short", {"ALTER TABLE outfile DROP COLUMN draftsman"}, "outfile.draftsman"},
        {"a record table missing", {"DROP TABLE drawing"}, "drawing"},
    };
    const QByteArray good = fileBytes(dbPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putFile(dbPath(), good);
        ASSERT_TRUE(Db::open(QStringLiteral("made"), dbPath(), false));
        for (const QString& sql : c.statements)
            ASSERT_TRUE(Db::exec(Db::connection(QStringLiteral("made")), sql)) << sql.toStdString();
        Db::close(QStringLiteral("made"));
        dialogs.clear();
        shell.endCount = 0;
        EXPECT_FALSE(OpenDatabase());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("数据库文件“%1”不是本程序的数据库（缺少 %2），程序无法运行！")
                                             .arg(dbPath(), QLatin1String(c.missing)));
        EXPECT_EQ(shell.endCount, 1);
        EXPECT_FALSE(DbConnectionOpen());
    }
    // Columns of its own beside the program's are no reason to refuse a file.
    putFile(dbPath(), good);
    ASSERT_TRUE(Db::open(QStringLiteral("made"), dbPath(), false));
    ASSERT_TRUE(Db::exec(Db::connection(QStringLiteral("made")), QStringLiteral("ALTER TABLE infile ADD COLUMN extra TEXT")));
    Db::close(QStringLiteral("made"));
    EXPECT_TRUE(OpenDatabase());
}

// A folder of the user that cannot be made ends the program as an unusable database does, but the
// message says which folder and why, never that the database's format is wrong.
TEST_F(DatabaseFileTest, AFolderThatCannotBeMadeIsNamedWithItsCause)
{
    const struct {
        const char* folder;
        const char* others[2];
        QString text;  // %1 the folder
    } cases[] = {
        {"rf",
         {"Backup", "Template"},
         QStringLiteral("无法写入“%1”，程序无法运行。\r请检查该位置是否存在、能否写入后再试。")},
        {"Backup",
         {"rf", "Template"},
         QStringLiteral(
             "“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件，程序无法运行。\r请删除该链接后再试。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        dialogs.clear();
        shell.endCount = 0;
        const QString folder = userFolder() + u'/' + QLatin1String(c.folder);
        for (const char* name : {"Backup", "rf", "Template"})
            QDir(userFolder() + u'/' + QLatin1String(name)).removeRecursively();
        if (QLatin1String(c.folder) == QLatin1String("rf"))
            putFile(folder, "a file where the folder belongs");
        else
            ASSERT_TRUE(QFile::link(home() + QStringLiteral("/gone/Backup"), folder));  // leads nowhere
        EXPECT_FALSE(OpenDatabase());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), c.text.arg(folder)) << dialogs.lastText().toStdString();
        EXPECT_EQ(shell.endCount, 1);
        EXPECT_FALSE(DbConnectionOpen());
        // The other folders were still made.
        for (const char* other : c.others)
            EXPECT_TRUE(QFileInfo(userFolder() + u'/' + QLatin1String(other)).isDir()) << other;
        QFile::remove(folder);
    }
}

// A file.dat that is a link out of the user folder is neither checked at the start, nor opened,
// nor written through: its masked header stays as it is, and the clerk is told which link.
TEST_F(DatabaseFileTest, ADatabaseFileLinkedOutOfTheUserFolderIsNeitherOpenedNorWritten)
{
    const QString elsewhere = home() + QStringLiteral("/elsewhere.dat");
    ASSERT_TRUE(MaskDatabaseHeader(dbPath()));
    ASSERT_TRUE(QFile::rename(dbPath(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, dbPath()));
    const QByteArray before = fileBytes(elsewhere);
    const QString text = QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件，程序不打开该数据库。\r"
                                        "请删除该链接后再试。")
                             .arg(dbPath());
    const struct {
        const char* what;
        bool (*step)();
    } steps[] = {{"the start's check", CheckDatabase}, {"the opening", OpenDatabase}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        dialogs.clear();
        shell.endCount = 0;
        EXPECT_FALSE(s.step());
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), text);
        EXPECT_EQ(shell.endCount, 1);
        EXPECT_FALSE(DbConnectionOpen());
        EXPECT_EQ(fileBytes(elsewhere), before);
    }
}

// A save killed at each of its writes in turn, the header masked over the journal it left (as an
// exit of an older run may have left it): the start's check and the opening that follow let
// SQLite roll the save back, or find it whole, and never refuse the file.
TEST_F(DatabaseFileTest, TheStartAfterASaveKilledAtAnyWriteOpensTheRecordsOfBeforeOrAfter)
{
    openDatabase();
    ASSERT_TRUE(fillInfile(DbConnection(), 30));
    CloseDbConnection();
    const QByteArray before = fileBytes(dbPath());
    int hot = 0;
    for (int write = 1;; ++write) {
        SCOPED_TRACE(write);
        putFile(dbPath(), before);
        QFile::remove(dbPath() + QStringLiteral("-journal"));
        const bool killed = killedAtWrite(write, [&] {
            openDatabase();
            fillInfile(DbConnection(), 60);
        });
        if (Db::hasHotJournal(dbPath())) {
            ++hot;
            ASSERT_TRUE(MaskDatabaseHeader(dbPath()));
        }
        dialogs.clear();
        shell.endCount = 0;
        EXPECT_TRUE(CheckDatabase());
        EXPECT_TRUE(OpenDatabase());
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        const int rows = infileRows();
        EXPECT_TRUE(rows == 30 || rows == 90) << rows;
        CloseDbConnection();
        if (!killed)
            break;
    }
    EXPECT_GT(hot, 0);
}

// A journal that cannot be rolled back is told with its cause and what to do, at the start's
// check and at the opening alike, never as a damaged file; once the folder can be written, the
// next start rolls it back.
TEST_F(DatabaseFileTest, AJournalThatCannotBeRolledBackIsToldWithItsCause)
{
    openDatabase();
    ASSERT_TRUE(fillInfile(DbConnection(), 30));
    CloseDbConnection();
    // A save killed once it has written the file.
    const auto save = [this] {
        openDatabase();
        fillInfile(DbConnection(), 150);
    };
    const QByteArray before = fileBytes(dbPath());
    const int writes = writesMadeBy(save);
    putFile(dbPath(), before);
    ASSERT_TRUE(killedAtWrite(writes, save));
    ASSERT_TRUE(Db::hasHotJournal(dbPath()));
    const QString journal = dbPath() + QStringLiteral("-journal");
    const QString tail = QStringLiteral("，上次中断的保存留下的“%1”无法撤销，程序无法运行。\r").arg(journal);
    const struct {
        const char* what;
        bool (*step)();
    } steps[] = {{"the start's check", CheckDatabase}, {"the opening", OpenDatabase}};
    const auto expectTold = [&](const QString& text) {
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            dialogs.clear();
            shell.endCount = 0;
            EXPECT_FALSE(s.step());
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.lastText(), text) << dialogs.lastText().toStdString();
            EXPECT_EQ(shell.endCount, 1);
            EXPECT_FALSE(DbConnectionOpen());
            EXPECT_TRUE(Db::hasHotJournal(dbPath()));
        }
    };
    {
        SCOPED_TRACE("a folder without the right to write");
        ASSERT_TRUE(OrdinaryUser::setMode(userFolder(), 0555));
        OrdinaryUser user(home());
        expectTold(QStringLiteral("没有写入“%1”的权限").arg(userFolder()) + tail +
                   QStringLiteral("请检查该文件夹及其中文件的权限后再试。"));
    }
    ASSERT_TRUE(OrdinaryUser::setMode(userFolder(), 0700));
    {
        SCOPED_TRACE("a read-only disk");
        SmallDisk disk(userFolder());
        if (disk.mounted() && disk.makeReadOnly())
            expectTold(QStringLiteral("“%1”在只读的磁盘上").arg(userFolder()) + tail +
                       QStringLiteral("请让该磁盘可以写入后再启动程序，数据库将恢复到上次保存完成时的样子。"));
    }
    dialogs.clear();
    EXPECT_TRUE(CheckDatabase());
    ASSERT_TRUE(OpenDatabase());
    EXPECT_EQ(infileRows(), 30);
    EXPECT_FALSE(Db::hasHotJournal(dbPath()));
}

// file.dat held by another program with SQLite's exclusive lock (a database tool, a backup
// agent): the start's check and the opening name that cause and what to do, never a damaged
// file, and write nothing into it (a header masked at the last exit stays masked). A lock that
// the holder lets go within the wait (another program's commit) is waited for, and the start
// goes on.
TEST_F(DatabaseFileTest, AFileAnotherProgramHoldsIsToldAsHeldAndAMomentsLockIsWaitedFor)
{
    const QString held = QStringLiteral("数据库“%1”正被其他程序独占使用，程序无法运行。\r"
                                        "请关闭正在使用它的程序后重新启动程序！")
                             .arg(dbPath());
    const struct {
        const char* what;
        bool masked;  // masked at the last exit, after the holder took its lock
        bool forAMoment;
    } cases[] = {
        {"held", false, false},
        {"held, its header masked", true, false},
        {"held for a moment", false, true},
        {"held for a moment, its header masked", true, true},
    };
    const struct {
        const char* what;
        bool (*step)();
    } steps[] = {{"the start's check", CheckDatabase}, {"the opening", OpenDatabase}};
    for (const auto& c : cases) {
        for (const auto& s : steps) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << s.what);
            ASSERT_TRUE(UnmaskDatabaseHeader(dbPath()));
            HeldDatabase holder(dbPath());
            ASSERT_TRUE(holder.held());
            if (c.masked) {
                ASSERT_TRUE(MaskDatabaseHeader(dbPath()));
            }
            const QByteArray before = fileBytes(dbPath());
            if (c.forAMoment)
                holder.letGoWhenWaitedFor();
            dialogs.clear();
            shell.endCount = 0;
            EXPECT_EQ(s.step(), c.forAMoment);
            if (c.forAMoment) {
                EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
                EXPECT_EQ(shell.endCount, 0);
            } else {
                ASSERT_EQ(dialogs.shown.size(), 1);
                EXPECT_EQ(dialogs.lastText(), held) << dialogs.lastText().toStdString();
                EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("连接数据库"));
                EXPECT_EQ(shell.endCount, 1);
                EXPECT_FALSE(DbConnectionOpen());
                EXPECT_EQ(fileBytes(dbPath()), before);
            }
            CloseDbConnection();
        }
    }
    // Once the holder is gone, the start goes on.
    dialogs.clear();
    EXPECT_TRUE(CheckDatabase());
    EXPECT_TRUE(OpenDatabase());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A disk whose bad sectors lie further into file.dat: its reads go through up to a point and fail
// from there on. The start's check and its opening, the disk failing after each count of reads,
// either take the file (the reads they need went through) or tell the disk's failure, never a
// wrong format or another program's database, whatever step the failing read belongs to; the
// file stays as it was, its header masked at the last exit or not.
TEST_F(DatabaseFileTest, ADiskThatFailsPartWayIntoTheFileIsToldAsTheDisk)
{
    FailingDisk::install();
    const QString disk = QStringLiteral("读取“%1”时磁盘出错，程序无法运行。\r请检查该磁盘后再试。").arg(dbPath());
    const struct {
        const char* what;
        bool (*step)();
    } steps[] = {{"the start's check", CheckDatabase}, {"the opening", OpenDatabase}};
    for (const bool masked : {false, true}) {
        for (const auto& s : steps) {
            for (int through = 0; through <= 20; ++through) {
                SCOPED_TRACE(::testing::Message()
                             << s.what << (masked ? ", masked" : "") << ", " << through << " reads through");
                ASSERT_TRUE(masked ? MaskDatabaseHeader(dbPath()) : UnmaskDatabaseHeader(dbPath()));
                const QByteArray before = fileBytes(dbPath());
                dialogs.clear();
                shell.endCount = 0;
                bool taken = false;
                {
                    FailingDisk failing(FailingDisk::Fails::Reads, through);
                    taken = s.step();
                }
                CloseDbConnection();
                if (taken) {
                    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
                    continue;  // a masked header was restored for the file's use
                }
                ASSERT_EQ(dialogs.shown.size(), 1);
                EXPECT_EQ(dialogs.lastText().toStdString(), disk.toStdString());
                EXPECT_EQ(shell.endCount, 1);
                // The header a refused start restored for the open may stay restored; nothing else changes.
                EXPECT_EQ(fileBytes(dbPath()).mid(masked ? 15 : 0), before.mid(masked ? 15 : 0));
            }
        }
    }
}

class CompactTest : public DatabaseFileTest
{
protected:
    void SetUp() override
    {
        DatabaseFileTest::SetUp();
        openDatabase();
        ASSERT_TRUE(fillInfile(DbConnection(), 500));
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DELETE FROM infile WHERE rowid > 100")));
        CloseDbConnection();
        ASSERT_TRUE(MaskDatabaseHeader(dbPath()));
    }
    QString target() const { return userFolder() + QStringLiteral("/~file.dat"); }
    int rowsIn(const QString& path)
    {
        if (!Db::open(QStringLiteral("check"), path, true))
            return -1;
        const int n = Db::scalar(Db::connection(QStringLiteral("check")), QStringLiteral("SELECT count(*) FROM infile")).toInt();
        Db::close(QStringLiteral("check"));
        return n;
    }
};

TEST_F(CompactTest, SucceedsWithAMaskedCopyAndTheSourceUnmasked)
{
    const qint64 before = QFileInfo(dbPath()).size();
    EXPECT_TRUE(CompactDatabase(target()));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(fileBytes(target()).left(15), QByteArray("format 3 sqlite"));
    EXPECT_EQ(fileBytes(dbPath()).left(15), QByteArray("SQLite format 3"));
    EXPECT_LT(QFileInfo(target()).size(), before);
    EXPECT_EQ(OrdinaryUser::modeOf(target()), 0600u);
    EXPECT_FALSE(frmShowInfo::isLoaded());
    EXPECT_EQ(clock.pausedMs(), 3500);  // the two designed pauses
    ASSERT_TRUE(UnmaskDatabaseHeader(target()));
    EXPECT_EQ(rowsIn(target()), 100);
}

TEST_F(CompactTest, AStaleTargetOfAnEarlierRunIsReplaced)
{
    putFile(target(), "half a file from a run that was cut short");
    EXPECT_TRUE(CompactDatabase(target()));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    ASSERT_TRUE(UnmaskDatabaseHeader(target()));
    EXPECT_EQ(rowsIn(target()), 100);
}

// The user-run compaction into Backup/file.dat: the previous copy stays in place until the
// finished new one is renamed over it, and leftovers of interrupted runs are cleared first.
TEST_F(CompactTest, ThePreviousCopyIsReplacedOnlyByTheFinishedOne)
{
    const QString folder = userFolder() + QStringLiteral("/Backup");
    const QString backup = folder + QStringLiteral("/file.dat");
    ASSERT_TRUE(QDir().mkpath(folder));
    putFile(backup, "previous copy");
    const QString stale = backup + QStringLiteral(".part-999999999-0123456789abcdef0123456789abcdef");
    putFile(stale, "an interrupted copy");
    putFile(stale + QStringLiteral("-journal"), "its journal");
    putFile(folder + QStringLiteral("/notes.txt"), "the user's own");

    // Half a second into the pause after the copy is made (1.5 s + 1 s).
    QByteArray midway;
    Clock::Timer probe;
    probe.setInterval(2500);
    QObject::connect(&probe, &Clock::Timer::timeout, [&] {
        midway = fileBytes(backup);
        probe.setEnabled(false);
    });
    probe.setEnabled(true);
    EXPECT_TRUE(CompactDatabase(backup));
    EXPECT_EQ(midway, QByteArray("previous copy"));
    EXPECT_EQ(fileBytes(backup).left(15), QByteArray("format 3 sqlite"));
    EXPECT_EQ(OrdinaryUser::modeOf(backup), 0600u);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("file.dat"), QStringLiteral("notes.txt")}));
}

// From the lock the guard takes until the compacted copy has replaced file.dat, another program
// finds file.dat locked for a writer after every step that the exit and the backup take, so no
// save of its own gets into the file that is about to go.
TEST_F(CompactTest, AnotherProgramFindsFileDatLockedUntilTheCompactedCopyReplacesIt)
{
    ASSERT_TRUE(UnmaskDatabaseHeader(dbPath()));  // as while the program runs
    Db::Error error;
    DatabaseReplacementGuard guard(&error);
    ASSERT_TRUE(guard.held()) << error.description.toStdString();
    LockWatch watch(dbPath());
    ASSERT_TRUE(watch.heldNow());
    const QString safety = userFolder() + QStringLiteral("/~file.da");
    const struct {
        const char* step;
        std::function<bool()> run;
    } steps[] = {
        {"the safety copy", [&] { return CopyDatabaseOver(dbPath(), safety, &error) == DatabaseCopy::Made; }},
        {"the look at the signature", [&] { return IsDatabaseFile(dbPath()) && !IsMaskedDatabaseFile(dbPath()); }},
        {"the compaction", [&] { return CompactDatabase(target()); }},
        {"the compacted copy unmasked", [&] { return UnmaskDatabaseHeader(target()); }},
        {"every other program kept out", [&] { return guard.keepEveryoneOut(&error); }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        EXPECT_TRUE(s.run());
        EXPECT_TRUE(watch.heldNow());
    }
    ASSERT_TRUE(Files::replace(target(), dbPath()));
    const LockWatch::Report report = watch.end();
    EXPECT_TRUE(report.heldThroughout());
    EXPECT_TRUE(report.replaced);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A compacted copy that is not a whole database never takes the place of anything: here the
// database has an index with fewer entries than its table has rows, which a compacted copy takes
// over page by page. The previous copy stays, nothing is left beside it, and the clerk is told
// that the database is damaged.
TEST_F(CompactTest, ACopyWhoseIndexDisagreesWithItsTableIsNeverPlaced)
{
    ASSERT_TRUE(UnmaskDatabaseHeader(dbPath()));
    const QByteArray file = QFile::encodeName(dbPath());
    const auto run = [&](const char* sql) {
        sqlite3* db = nullptr;
        const int rc = sqlite3_open(file.constData(), &db) == SQLITE_OK
                           ? sqlite3_exec(db, sql, nullptr, nullptr, nullptr)
                           : SQLITE_CANTOPEN;
        sqlite3_close(db);
        return rc;
    };
    // Rows added while the index is out of the schema never reach it.
    ASSERT_EQ(run("CREATE TABLE lk_t (a); CREATE INDEX lk_ti ON lk_t (a); INSERT INTO lk_t VALUES (1), (2);"
                  "PRAGMA writable_schema = ON; CREATE TABLE lk_keep AS SELECT * FROM sqlite_master WHERE "
                  "name = 'lk_ti'; DELETE FROM sqlite_master WHERE name = 'lk_ti';"),
              SQLITE_OK);
    ASSERT_EQ(run("INSERT INTO lk_t VALUES (3);"), SQLITE_OK);
    ASSERT_EQ(run("PRAGMA writable_schema = ON; INSERT INTO sqlite_master SELECT * FROM lk_keep;"
                  "DROP TABLE lk_keep;"),
              SQLITE_OK);
    ASSERT_TRUE(Db::quickCheck(dbPath())) << "a damage that only the full check finds";
    const QString folder = userFolder() + QStringLiteral("/Backup");
    const QString backup = folder + QStringLiteral("/file.dat");
    ASSERT_TRUE(QDir().mkpath(folder));
    putFile(backup, "previous copy");

    EXPECT_FALSE(CompactDatabase(backup));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库“%1”已损坏，数据库未压缩，原数据库保持不变。\r"
                                                 "请用最近的数据库备份恢复数据库后再试。")
                                      .arg(dbPath()));
    EXPECT_EQ(fileBytes(backup), QByteArray("previous copy"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.dat")});
}

TEST_F(CompactTest, AFailedCompactionKeepsThePreviousCopy)
{
    const QString folder = userFolder() + QStringLiteral("/Backup");
    const QString backup = folder + QStringLiteral("/file.dat");
    ASSERT_TRUE(QDir().mkpath(folder));
    putFile(backup, "previous copy");
    putFile(dbPath(), QByteArray(4096, 'x'));  // no database: the copy fails
    EXPECT_FALSE(CompactDatabase(backup));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(fileBytes(backup), QByteArray("previous copy"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.dat")});
}

// A target planted as a link to a file outside its folder is refused before anything is copied:
// the message names the link, and the file it leads to stays as it was.
TEST_F(CompactTest, ATargetThatLinksOutOfItsFolderIsRefusedByName)
{
    const QString folder = userFolder() + QStringLiteral("/Backup");
    const QString link = folder + QStringLiteral("/file.dat");
    const QString elsewhere = home() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    putFile(elsewhere + QStringLiteral("/notes.dat"), "the user's own file");
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/notes.dat"), link));

    EXPECT_FALSE(CompactDatabase(link));

    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("“") + link +
                                              QStringLiteral("”是指向其所在文件夹之外的链接")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(fileBytes(elsewhere + QStringLiteral("/notes.dat")), QByteArray("the user's own file"));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("notes.dat")});
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), elsewhere + QStringLiteral("/notes.dat"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("file.dat")});
}

// The cause is read from the failure itself, never from its text: a folder named like the
// system's words for one cause, and a link whose name holds the message's own quotes, are each
// told as what happened to them.
TEST_F(CompactTest, TheCauseIsReadFromTheFailureNotFromTheNamesInIt)
{
    const QString named = userFolder() + u'/' + QString::fromLocal8Bit(std::strerror(EACCES));
    const QString link = userFolder() + QStringLiteral("/Backup/“旧”file.dat");
    ASSERT_TRUE(QDir().mkpath(named));
    ASSERT_TRUE(QDir().mkpath(userFolder() + QStringLiteral("/Backup")));
    putFile(home() + QStringLiteral("/notes.dat"), "the user's own file");
    ASSERT_TRUE(QFile::link(home() + QStringLiteral("/notes.dat"), link));
    const QString outcome = QStringLiteral("，数据库未压缩，原数据库保持不变。\r");
    const struct {
        const char* what;
        QString target;
        int failingRenames;  // from this rename on, every one fails (0: none)
        QString text;
    } cases[] = {
        {"a folder named like a cause, on a disk that fails", named + QStringLiteral("/~file.dat"), 1,
         QStringLiteral("读写“%1”时磁盘出错").arg(named) + outcome + QStringLiteral("请检查该磁盘后再试。")},
        {"a link with quotes in its name", link, 0,
         QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件").arg(link) + outcome +
             QStringLiteral("请删除该链接后再试。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        {
            RenameFault fault({}, c.failingRenames);
            EXPECT_FALSE(CompactDatabase(c.target));
        }
        EXPECT_EQ(dialogs.lastText(), c.text);
    }
    EXPECT_EQ(fileBytes(home() + QStringLiteral("/notes.dat")), QByteArray("the user's own file"));
}

TEST_F(CompactTest, FailuresAreShownAndLeaveTheDatabaseInPlace)
{
    const QByteArray database = fileBytes(dbPath());
    QByteArray unmasked = database;
    unmasked.replace(0, 15, "SQLite format 3");

    // The database itself as the target.
    EXPECT_FALSE(CompactDatabase(userFolder() + QStringLiteral("/FILE.DAT")));
    // A folder in the target's place.
    ASSERT_TRUE(QDir().mkpath(target()));
    EXPECT_FALSE(CompactDatabase(target()));
    // No folder for the target: named, with what the clerk can check.
    EXPECT_FALSE(CompactDatabase(userFolder() + QStringLiteral("/missing/~file.dat")));

    ASSERT_EQ(dialogs.shown.size(), 3);
    for (const auto& box : dialogs.shown) {
        EXPECT_EQ(box.title, QStringLiteral("错误"));
        EXPECT_EQ(box.style, Dialogs::Style::Exclamation);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(dialogs.shown[i].text.startsWith(QStringLiteral("未知错误！\r错误号：")))
            << dialogs.shown[i].text.toStdString();
        EXPECT_TRUE(dialogs.shown[i].text.endsWith(QStringLiteral("。")));
    }
    EXPECT_EQ(dialogs.shown[2].text, QStringLiteral("无法写入“%1/missing”，数据库未压缩，原数据库保持不变。\r"
                                                    "请检查该位置是否存在、能否写入后再试。")
                                         .arg(userFolder()));
    EXPECT_EQ(fileBytes(dbPath()), unmasked);
    EXPECT_FALSE(frmShowInfo::isLoaded());
    EXPECT_FALSE(QFile::exists(userFolder() + QStringLiteral("/missing")));
}

TEST_F(CompactTest, ADamagedDatabaseFailsWithoutATarget)
{
    const QByteArray database = fileBytes(dbPath());
    putFile(dbPath(), database.left(database.size() / 2));
    EXPECT_FALSE(CompactDatabase(target()));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("数据库“%1”已损坏，数据库未压缩，原数据库保持不变。\r"
                                                 "请用最近的数据库备份恢复数据库后再试。")
                                      .arg(dbPath()));
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_EQ(QFileInfo(dbPath()).size(), database.size() / 2);
}

// A compaction the database refuses for no cause the clerk can act on (here an index sorted by a
// collation that only the program that made it knew) says so by SQLite's number for it alone,
// never in SQLite's words, and leaves no target.
TEST_F(CompactTest, ARefusalWithoutAKnownCauseIsNumberedNotWorded)
{
    ASSERT_TRUE(UnmaskDatabaseHeader(dbPath()));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(dbPath()).constData(), &db), SQLITE_OK);
    sqlite3_create_collation(db, "lk_foreign", SQLITE_UTF8, nullptr,
                             [](void*, int n1, const void* a, int n2, const void* b) {
                                 const int c = std::memcmp(a, b, static_cast<size_t>(std::min(n1, n2)));
                                 return c != 0 ? c : n1 - n2;
                             });
    ASSERT_EQ(sqlite3_exec(db, "CREATE INDEX foreign_order ON infile (filename COLLATE lk_foreign)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const QByteArray database = fileBytes(dbPath());
    EXPECT_FALSE(CompactDatabase(target()));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("未知错误！\r错误号：257。"));
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_EQ(fileBytes(dbPath()), database);
}

TEST_F(CompactTest, AReadOnlyUserFolderFailsWithoutAnyFileLeftBehind)
{
    const QStringList before = QDir(userFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(userFolder(), 0555));
        EXPECT_FALSE(CompactDatabase(target()));
        OrdinaryUser::setMode(userFolder(), 0755);
    }
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("没有写入“%1”的权限，数据库未压缩，原数据库保持不变。\r"
                                                 "请检查该文件夹及其中文件的权限后再试。")
                                      .arg(userFolder()));
    EXPECT_EQ(QDir(userFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

TEST_F(DatabaseFileTest, SaveAutoBackupReplacesTheCopyAndIsSilentOnFailure)
{
    // No backup folder yet: nothing happens.
    SaveAutoBackup();
    EXPECT_FALSE(QFile::exists(userFolder() + QStringLiteral("/Backup/file.aub")));

    ASSERT_TRUE(QDir().mkpath(userFolder() + QStringLiteral("/BACKUP")));
    putFile(userFolder() + QStringLiteral("/BACKUP/file.aub"), "old copy");
    SaveAutoBackup();
    EXPECT_EQ(fileBytes(userFolder() + QStringLiteral("/BACKUP/file.aub")), fileBytes(dbPath()));
    EXPECT_EQ(OrdinaryUser::modeOf(userFolder() + QStringLiteral("/BACKUP/file.aub")), 0600u);

    putFile(userFolder() + QStringLiteral("/BACKUP/file.aub"), "old copy");
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(userFolder() + QStringLiteral("/BACKUP"), 0555));
        SaveAutoBackup();
        OrdinaryUser::setMode(userFolder() + QStringLiteral("/BACKUP"), 0755);
    }
    EXPECT_EQ(fileBytes(userFolder() + QStringLiteral("/BACKUP/file.aub")), QByteArray("old copy"));
    EXPECT_EQ(QDir(userFolder() + QStringLiteral("/BACKUP")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("file.aub")});
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A file.dat that cannot be read whole as its last save left it leaves the earlier copy as it was,
// with nothing beside it.
TEST_F(DatabaseFileTest, SaveAutoBackupKeepsTheEarlierCopyOfADatabaseItCannotReadWhole)
{
    const QString copy = userFolder() + QStringLiteral("/Backup/file.aub");
    ASSERT_TRUE(QDir().mkpath(userFolder() + QStringLiteral("/Backup")));
    const QByteArray database = fileBytes(dbPath());
    const struct {
        const char* what;
        std::function<std::unique_ptr<HeldDatabase>()> make;
    } cases[] = {
        {"held by another program", [&] { return std::make_unique<HeldDatabase>(dbPath()); }},
        {"cut short",
         [&] {
             putFile(dbPath(), database.left(database.size() / 2));
             return nullptr;
         }},
        {"no database header",
         [&] {
             putFile(dbPath(), QByteArray(database.size(), 'x'));
             return nullptr;
         }},
        // Its checkpoints write the file under a reader's lock.
        {"kept with a write-ahead log",
         [&] {
             EXPECT_TRUE(Db::open(QStringLiteral("wal"), dbPath(), false));
             EXPECT_TRUE(Db::exec(Db::connection(QStringLiteral("wal")), QStringLiteral("PRAGMA journal_mode = WAL")));
             Db::close(QStringLiteral("wal"));
             return nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putFile(dbPath(), database);
        putFile(copy, "old copy");
        {
            const std::unique_ptr<HeldDatabase> holder = c.make();
            ASSERT_TRUE(!holder || holder->held());
            SaveAutoBackup();
        }
        EXPECT_EQ(fileBytes(copy), QByteArray("old copy"));
        EXPECT_EQ(QDir(userFolder() + QStringLiteral("/Backup")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("file.aub")});
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

}  // namespace
