// Diagnostics: failures reach the log file with their context, never with a typed-in value,
// and the file stays below its limit.
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Records at construction whether the variable was set and its value, and on destruction puts that
// value back or unsets it, so a test that changes the variable leaves the process as it found it.
class EnvironmentVariable
{
public:
    explicit EnvironmentVariable(const char* name)
        : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name))
    {
    }
    ~EnvironmentVariable()
    {
        // m_set separates an unset variable from one set to an empty value, which qgetenv returns
        // alike as an empty array.
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(state.isValid());
        // Pointing XDG_STATE_HOME at the temporary folder before Log::install makes the log land
        // inside it, as the first test checks through Log::filePath().
        qputenv("XDG_STATE_HOME", state.path().toUtf8());
        Log::install();
    }
    void TearDown() override { Log::uninstall(); }

    QString logFile() const { return state.path() + QStringLiteral("/ledgerkeeper/ledgerkeeper.log"); }
    // A file that cannot be opened reads as an empty array, so a missing file fails the content
    // checks instead of stopping the test.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before state, so it is built first and captures the variable before SetUp changes
    // it, and it is destroyed last, after the temporary folder is gone.
    EnvironmentVariable savedState{"XDG_STATE_HOME"};
    QTemporaryDir state;
};

TEST_F(LogTest, FailuresReachTheLogFileWithTheirContextButNoTypedValue)
{
    ASSERT_EQ(Log::filePath(), logFile());
    QTemporaryDir dir;
    const QString dbPath = dir.path() + QStringLiteral("/file.dat");
    {
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(Db::open(QStringLiteral("log-test"), dbPath, false));
    const QSqlDatabase db = Db::connection(QStringLiteral("log-test"));
    // The CHECK rejects any value of three or more characters, so the 17-character typed value
    // below is sure to make the insert fail and be logged.
    ASSERT_TRUE(Db::exec(db, QStringLiteral("CREATE TABLE t (v TEXT CHECK (length(v) < 3))")));
    const QString typed = QStringLiteral("Sesame-Typed-7741");
    Db::Error error;
    // The value goes in as a bound parameter; the log must name the statement and the error but
    // never this value.
    EXPECT_FALSE(Db::exec(db, QStringLiteral("INSERT INTO t (v) VALUES (?)"), {typed}, nullptr, &error));
    Db::close(QStringLiteral("log-test"));

    // The folder does not exist, so the copy fails; the spaces in the name check that the whole
    // path reaches the log.
    const QString missing = dir.path() + QStringLiteral("/no such folder/kd.ini");
    EXPECT_FALSE(Files::copyAtomically(dbPath, missing));

    const QString log = QString::fromUtf8(read(logFile()));
    EXPECT_TRUE(log.contains(QStringLiteral("warning lk.db: statement failed:"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("INSERT INTO t (v) VALUES (?)"))) << log.toStdString();
    EXPECT_TRUE(log.contains(error.description)) << log.toStdString();
    EXPECT_FALSE(log.contains(typed)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("warning lk.files:"))) << log.toStdString();
    EXPECT_TRUE(log.contains(dir.path() + QStringLiteral("/no such folder/kd.ini"))) << log.toStdString();
    // Only its owner reads it.
    EXPECT_EQ(QFileInfo(logFile()).permissions() & 0x0077, QFileDevice::Permissions());
}

TEST_F(LogTest, TheFileIsAppendedAndKeptBelowItsLimit)
{
    qCWarning(lkPrint) << "before a restart";
    Log::uninstall();
    Log::install();
    // Each of the 200 lines carries at least 40 'x', over 8000 bytes in all, so the 4000-byte
    // limit is passed at least once and the file is rolled to ".1".
    Log::setMaxBytesForTests(4000);
    for (int i = 0; i < 200; ++i)
        qCWarning(lkPrint).noquote() << "job" << i << QString(40, u'x');
    const QByteArray current = read(logFile());
    const QByteArray previous = read(logFile() + QStringLiteral(".1"));
    EXPECT_LE(current.size(), 4000);
    EXPECT_LE(previous.size(), 4000);
    // With noquote the items are joined by spaces, so "job 199 " shows the last line landed whole
    // in the current file.
    EXPECT_TRUE(current.contains("lk.print: job 199 ")) << current.toStdString();
    EXPECT_TRUE(current.endsWith('\n'));
    EXPECT_FALSE(previous.isEmpty());

    // Below the limit a new run appends to what the last one wrote.
    Log::uninstall();
    Log::install();
    qCWarning(lkPrint) << "after a restart";
    EXPECT_TRUE(read(logFile()).startsWith(current));
}

// A link planted at the file's name or at its folder is never written through; a file that a
// looser mask left readable is made private.
TEST_F(LogTest, NoLinkIsFollowedAndTheFileIsMadePrivate)
{
    QTemporaryDir outside;
    const QString victim = outside.path() + QStringLiteral("/victim");
    // An ASSERT that fails inside this lambda returns only from the lambda, so the test goes on to
    // its later checks.
    auto plant = [&](const QString& link, const QString& target) {
        Log::uninstall();
        QDir(QFileInfo(logFile()).path()).removeRecursively();
        // A link at the file's name needs its folder to exist; a link at the folder's name needs
        // only the state folder, which the fixture keeps.
        if (link == logFile()) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(logFile()).path()));
        }
        ASSERT_TRUE(QFile::link(target, link));
        Log::install();
        qCWarning(lkPrint) << "planted";
    };
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    plant(logFile(), victim);
    EXPECT_EQ(read(victim), QByteArray("mine"));
    // A dangling link: the log must not create the file it points to.
    plant(logFile(), outside.path() + QStringLiteral("/new"));
    EXPECT_FALSE(QFileInfo::exists(outside.path() + QStringLiteral("/new")));
    plant(QFileInfo(logFile()).path(), outside.path());
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("victim")});

    Log::uninstall();
    // The folder is a link after the last plant, so removing it deletes the link and not the
    // outside folder.
    ASSERT_TRUE(QFile::remove(QFileInfo(logFile()).path()));  // the link
    ASSERT_TRUE(QDir().mkpath(QFileInfo(logFile()).path()));
    {
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Readable by others, so that Log::install has something to tighten.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    }
    Log::install();
    qCWarning(lkPrint) << "kept";
    EXPECT_TRUE(read(logFile()).contains("kept"));
    // 0x0077 keeps Qt's group and other permission bits; none may remain.
    EXPECT_EQ(QFileInfo(logFile()).permissions() & 0x0077, QFileDevice::Permissions());
}

TEST(LogPathTest, FollowsXdgStateHome)
{
    EnvironmentVariable saved("XDG_STATE_HOME");
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/state/ledgerkeeper/ledgerkeeper.log");
    const struct {
        const char* value;  // nullptr: unset
        QString expected;
    } cases[] = {
        {"/var/tmp/state", QStringLiteral("/var/tmp/state/ledgerkeeper/ledgerkeeper.log")},
        {nullptr, fallback},
        {"", fallback},
        {"relative/state", fallback},  // only an absolute path counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            qputenv("XDG_STATE_HOME", c.value);
        else
            qunsetenv("XDG_STATE_HOME");
        // XDG_STATE_HOME changes between cases without a reinstall, so Log::filePath() must read
        // it on each call.
        EXPECT_EQ(Log::filePath(), c.expected);
    }
}

}  // namespace
