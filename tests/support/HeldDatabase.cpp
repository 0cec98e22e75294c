#include "support/HeldDatabase.h"

#include "platform/Database.h"

#include <QFile>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The lock wait while a holder keeps its lock: long enough to be a wait, short for a test.
constexpr int kShortLockWaitMs = 100;

std::atomic<int> g_releaseChannel{-1};
std::atomic<int> g_waits{0};

// Db's lock-wait hook: counts the wait, and tells the holder to go, once, when it is to.
void lockWaitBegun()
{
    ++g_waits;
    const int channel = g_releaseChannel.exchange(-1);
    if (channel >= 0) {
        const char byte = 1;
        (void)!::write(channel, &byte, 1);
    }
}

}  // namespace

HeldDatabase::HeldDatabase(const QString& path, Hold hold)
{
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0)
        return;
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const QByteArray file = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(ready[0]);
        ::close(release[1]);
        // A save too large for a page cache this small spills its pages into the file before it
        // commits, under the exclusive lock.
        const char* sql = hold == Hold::Locked    ? "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;"
                          : hold == Hold::Reading ? "BEGIN; SELECT count(*) FROM sqlite_master;"
                                                  : "PRAGMA cache_size = 10; BEGIN EXCLUSIVE; CREATE TABLE lk_unfinished(x);"
                                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                "INSERT INTO lk_unfinished SELECT randomblob(1000) FROM n;";
        sqlite3* db = nullptr;
        const bool locked = sqlite3_open(file.constData(), &db) == SQLITE_OK &&
                            sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        const char answer = locked ? '1' : '0';
        (void)!::write(ready[1], &answer, 1);
        // Until told, or until the test is gone: the system drops the lock with the process.
        char byte = 0;
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char answer = '0';
    const bool answered = child > 0 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (child > 0 && answered && answer == '1') {
        m_holder = child;
        m_release = release[1];
        Db::setLockWaitForTests(kShortLockWaitMs);
        g_waits = 0;
        Db::setLockWaitStartedForTests(&lockWaitBegun);
        return;
    }
    ::close(release[1]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
}

HeldDatabase::~HeldDatabase()
{
    Db::setLockWaitStartedForTests(nullptr);
    g_releaseChannel = -1;
    Db::setLockWaitForTests(-1);
    if (m_holder <= 0)
        return;
    ::close(m_release);
    ::waitpid(m_holder, nullptr, 0);
}

void HeldDatabase::letGoWhenWaitedFor()
{
    Db::setLockWaitForTests(-1);
    g_releaseChannel = m_release;
}

int HeldDatabase::waits()
{
    return g_waits;
}

void HeldDatabase::resetWaits()
{
    g_waits = 0;
}
