#include "platform/Database.h"

#include "platform/DiskSpace.h"
#include "platform/Files.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QSqlDriver>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Db {
namespace {

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) void zeroUpperHalves()
{
    _mm256_zeroupper();
}
#endif

// Called right before SQLite steps a statement. Code that runs in the driver before it (Qt's own
// routines) leaves the upper halves of the AVX registers in use; SQLite's scans then run through
// the C library's SSE-encoded string and copy routines (the LIKE matcher's strcspn, memcpy),
// which pay the processor's SSE/AVX transition penalty on every call in that state: the same
// statement took 2.5 times as long as in a process without the driver. Clearing the upper
// halves (one instruction) gives SQLite the speed it has on its own.
void settleVectorState()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zeroUpperHalves();
#endif
}

// What SQLite's result code says of the file: another program holds it, or it is damaged.
void setError(Error* error, int number, const QString& description)
{
    if (error) {
        error->number = number;
        error->description = description;
        const int primary = number > 0 ? number & 0xff : 0;
        error->held = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
        error->damaged = primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    }
}

// The SQLite connection under a Qt driver, or null.
sqlite3* handleOf(const QSqlDriver* driver)
{
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
               ? *static_cast<sqlite3* const*>(handle.data())
               : nullptr;
}

// A statement that the disk stopped (SQLite's I/O and cannot-open codes) keeps the errno of the
// file step that failed where it says a cause, so that a read of the file that failed is told as
// the disk's failure, never as a file of another format, a missing table or an empty result. A
// failed read whose errno says nothing more is the disk's (EIO); for other steps SQLite's code
// alone then tells the cause (DiskSpace::causeOf), as the errno may be that of an earlier step.
void noteSystemCode(Error* error, sqlite3* connection)
{
    if (!error || error->systemCode != 0 || error->number <= 0)
        return;
    const int primary = error->number & 0xff;
    if (primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN)
        return;
    const int code = connection ? sqlite3_system_errno(connection) : 0;
    if (DiskSpace::causeOfErrno(code) != DiskSpace::Cause::Other)
        error->systemCode = code;
    else if (error->number == SQLITE_IOERR_READ || error->number == SQLITE_IOERR_SHORT_READ)
        error->systemCode = EIO;
}

// A failure the Qt driver reports on the connection of driver.
void setError(Error* error, const QSqlError& e, const QSqlDriver* driver)
{
    bool ok = false;
    int n = e.nativeErrorCode().toInt(&ok);
    if (!ok || n == 0)
        n = -1;
    setError(error, n, e.text());
    noteSystemCode(error, handleOf(driver));
}

void setError(Error* error, const QSqlQuery& q)
{
    setError(error, q.lastError(), q.driver());
}

bool prepareAndRun(QSqlQuery& q, const QString& sql, const QVariantList& params, Error* error)
{
    if (!q.prepare(sql)) {
        setError(error, q);
        qCWarning(lkDb).noquote() << "statement refused:" << q.lastError().text() << "in" << sql;
        return false;
    }
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params[i]);
    settleVectorState();
    if (!q.exec()) {
        setError(error, q);
        // The statement's text only: bound values may be anything the clerk typed.
        qCWarning(lkDb).noquote() << "statement failed:" << q.lastError().text() << "in" << sql;
        return false;
    }
    return true;
}

// SQLite reads a cut-off file without complaint until a query reaches a missing page. The
// header records the file's size in pages (valid while its change counter matches): a file
// shorter than that lost its end. Whether a file of size bytes whose first bytes are h did.
bool truncatedBy(const QByteArray& h, qint64 size)
{
    if (size == 0)
        return false;  // an empty file is an empty database
    if (h.size() < 100)
        return true;
    auto be32 = [&h](int at) {
        return (quint32(quint8(h[at])) << 24) | (quint32(quint8(h[at + 1])) << 16) |
               (quint32(quint8(h[at + 2])) << 8) | quint32(quint8(h[at + 3]));
    };
    qint64 pageSize = (quint32(quint8(h[16])) << 8) | quint8(h[17]);
    if (pageSize == 1)
        pageSize = 65536;
    const bool wal = quint8(h[18]) == 2 || quint8(h[19]) == 2;
    const quint32 pages = be32(28);
    if (wal || pages == 0 || be32(24) != be32(92))
        return false;
    return size < pageSize * pages;
}

bool looksTruncated(const QString& path)
{
    QByteArray header;
    qint64 size = 0;
    if (!readHead(path, 100, &header, &size))
        return false;  // the open reports it
    return truncatedBy(header, size);
}

QString journalOf(const QString& path)
{
    return path + QStringLiteral("-journal");
}

RollbackRunner& rollbackRunner()
{
    static RollbackRunner runner;
    return runner;
}

std::atomic<int> g_lockWaitMs{kLockWaitMs};
std::atomic<void (*)()> g_lockWaitStarted{nullptr};
constexpr int kLockPollMs = 10;

// The busy handler of every connection of this layer: while another program holds the lock the
// connection needs, it waits in short steps until the lock wait is over. count is SQLite's count
// of the calls for this one lock.
int waitForLock(void*, int count)
{
    if (count == 0)
        if (const auto started = g_lockWaitStarted.load())
            started();
    if (count * kLockPollMs >= g_lockWaitMs.load())
        return 0;
    sqlite3_sleep(kLockPollMs);
    return 1;
}

// Takes the lock a reader takes on file, waiting for another program's lock as long as the lock
// wait says. SQLite's result code: busy when the wait ran out.
int lockAsReader(sqlite3_file* file)
{
    for (int count = 0;; ++count) {
        const int rc = file->pMethods->xLock(file, SQLITE_LOCK_SHARED);
        if ((rc & 0xff) != SQLITE_BUSY || !waitForLock(nullptr, count))
            return rc;
    }
}

// Takes the lock top on file (SQLite's reserved or exclusive lock), stepping up from the lock it
// holds through those below, as a save does: the reserved lock is refused while another program
// holds it or a lock above it, the exclusive one while another program has the file open with
// any lock, a reader's too. All the steps share one lock wait. SQLite's result code: busy when
// the wait ran out (the file is then left with a lock below top, which its owner lets go).
int lockUpTo(sqlite3_file* file, int top)
{
    int count = 0;
    for (const int level : {SQLITE_LOCK_SHARED, SQLITE_LOCK_RESERVED, SQLITE_LOCK_EXCLUSIVE}) {
        if (level > top)
            break;
        int rc = file->pMethods->xLock(file, level);
        while ((rc & 0xff) == SQLITE_BUSY && waitForLock(nullptr, count++))
            rc = file->pMethods->xLock(file, level);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// The exclusive lock (lockUpTo): had only while no other program has the file open with a lock.
int lockExclusively(sqlite3_file* file)
{
    return lockUpTo(file, SQLITE_LOCK_EXCLUSIVE);
}

// Opens path through SQLite's own file layer, without a lock: SQLite opens the file as it opens
// the connection and reads nothing before a statement, so the connection only lends its file.
// A descriptor of the program's own on a database file would not do: on POSIX the close of any
// descriptor of a file lets go of every lock the process holds on it, those of the program's
// other connections too. SQLite keeps one account of the process's locks on each file and keeps
// the descriptor of a connection that closes open while another one holds a lock. write asks for
// a file that may be written (SQLite falls back to reading only where it may not). SQLite's
// result code; file is set when it is SQLITE_OK, and db is the caller's to close whatever the result.
int openThroughSqlite(const QString& path, bool write, sqlite3** db, sqlite3_file** file)
{
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), db,
                             write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_file_control(*db, "main", SQLITE_FCNTL_FILE_POINTER, file);
    if (rc == SQLITE_OK && !(*file && (*file)->pMethods))
        rc = SQLITE_CANTOPEN;
    return rc;
}

// Opens path read-only and takes the lock a reader takes on its file (lockAsReader).
int openLockedAsReader(const QString& path, sqlite3** db, sqlite3_file** file)
{
    const int rc = openThroughSqlite(path, false, db, file);
    return rc == SQLITE_OK ? lockAsReader(*file) : rc;
}

// A file's device and inode, which every name of the file shares; empty when it cannot be found.
QByteArray inodeOf(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
}

// The files that connections of this layer (open) have open, by connection name: on any of them a
// connection may hold a lock.
struct ConnectedFiles {
    std::mutex mutex;
    QHash<QString, QByteArray> byConnection;
};

ConnectedFiles& connectedFiles()
{
    static ConnectedFiles files;
    return files;
}

void noteConnected(const QString& connectionName, const QString& path)
{
    const QByteArray inode = inodeOf(path);
    ConnectedFiles& files = connectedFiles();
    const std::lock_guard<std::mutex> hold(files.mutex);
    files.byConnection.insert(connectionName, inode);
}

void noteDisconnected(const QString& connectionName)
{
    ConnectedFiles& files = connectedFiles();
    const std::lock_guard<std::mutex> hold(files.mutex);
    files.byConnection.remove(connectionName);
}

// Whether a connection of this layer has the file at path open.
bool connectedHere(const QString& path)
{
    const QByteArray inode = inodeOf(path);
    ConnectedFiles& files = connectedFiles();
    const std::lock_guard<std::mutex> hold(files.mutex);
    return !inode.isEmpty() &&
           std::find(files.byConnection.cbegin(), files.byConnection.cend(), inode) != files.byConnection.cend();
}

// The SQLite connection under a Qt connection, or null.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    return db.isOpen() ? handleOf(db.driver()) : nullptr;
}

// SQLite's own rollback: a connection that may write reads the file's header, and SQLite rolls a
// hot journal back before it reads anything else. SQLite's result code; systemCode gets the
// errno of a file step that failed.
int rollBackWithSqlite(const QString& path, int* systemCode)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (db)
        sqlite3_extended_result_codes(db, 1);
    if (rc == SQLITE_OK) {
        // A save running in another connection is waited for, as the program's own connection does.
        sqlite3_busy_handler(db, &waitForLock, nullptr);
        rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    const int primary = rc & 0xff;
    if (db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN))
        *systemCode = sqlite3_system_errno(db);
    sqlite3_close_v2(db);
    return rc;
}

}  // namespace

bool hasHotJournal(const QString& path, int* unreadCode)
{
    if (unreadCode)
        *unreadCode = 0;
    // SQLite keeps the journal of a file reached through a link beside the file the link leads to.
    const QString file = QFileInfo(path).canonicalFilePath();
    QByteArray first;
    if (!Files::readHead(journalOf(file.isEmpty() ? path : file), 1, &first)) {
        const int code = Files::lastFailure().code;
        if (code == ENOENT)
            return false;
        if (unreadCode)
            *unreadCode = code ? code : EIO;
        return true;
    }
    // SQLite writes the first bytes of a journal's header only once its pages are on the disk,
    // right before it changes the file: until then the file is as the last commit left it.
    return !first.isEmpty() && first[0] != 0;
}

void setRollbackRunner(RollbackRunner runner)
{
    rollbackRunner() = std::move(runner);
}

bool rollBackHotJournal(const QString& path, Error* error)
{
    int unread = 0;
    if (!hasHotJournal(path, &unread))
        return true;
    if (unread != 0) {
        // Whether the save left half done is unknown: the file is opened no more than when SQLite
        // could not roll it back.
        qCWarning(lkDb).noquote() << "the journal beside" << path << "could not be read:" << std::strerror(unread);
        setError(error, SQLITE_IOERR_READ, QStringLiteral("the journal could not be read"));
        if (error) {
            error->systemCode = unread;
            error->journalLeft = true;
        }
        return false;
    }
    // The rollback writes the file: never through a link that leads out of its folder.
    if (Files::leadsOutOfFolder(path)) {
        setError(error, -1, Files::outOfFolderText(path));
        if (error)
            error->journalLeft = true;
        return false;
    }
    int rc = SQLITE_OK;
    int systemCode = 0;
    const auto run = [&] {
        rc = rollBackWithSqlite(path, &systemCode);
        // A header masked while the program was closed is no database to SQLite: the rollback
        // has run all the same when the journal is gone, and the caller's own open, which
        // unmasks first where it may, judges the file.
        return rc == SQLITE_OK || ((rc & 0xff) == SQLITE_NOTADB && !hasHotJournal(path));
    };
    const QCoreApplication* app = QCoreApplication::instance();
    const bool ownThread = app && QThread::currentThread() == app->thread();
    const bool done = ownThread && rollbackRunner() ? rollbackRunner()(path, run) : run();
    if (done) {
        if (!hasHotJournal(path))
            qCInfo(lkDb).noquote() << "a save left unfinished in" << path << "was rolled back from its journal";
        return true;
    }
    setError(error, rc, QString::fromUtf8(sqlite3_errstr(rc)));
    // Another program's lock: the journal may be that of the save it is making.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
        qCWarning(lkDb).noquote() << "the journal beside" << path
                                  << "was not rolled back: another program holds the file";
        return false;
    }
    qCWarning(lkDb).noquote() << "the journal beside" << path << "could not be rolled back:" << sqlite3_errstr(rc)
                              << (systemCode ? std::strerror(systemCode) : "");
    if (error) {
        error->systemCode = systemCode;
        error->journalLeft = true;
    }
    return false;
}

Recordset::Recordset(QStringList columns, QVector<QVector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

int Recordset::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Recordset::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}

QVariant Recordset::value(int row, const QString& column) const
{
    return value(row, columnIndex(column));
}

QString Recordset::text(int row, const QString& column) const
{
    const QVariant v = value(row, column);
    return v.isNull() ? QString() : v.toString();
}

bool heldByAnotherProgram(const QString& path, Error* error)
{
    // The lock a reader takes: refused while a writer holds the file.
    sqlite3* db = nullptr;
    sqlite3_file* file = nullptr;
    const int locked = openLockedAsReader(path, &db, &file);
    if (locked == SQLITE_OK)
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
    const bool held = (locked & 0xff) == SQLITE_BUSY;
    if (held) {
        qCWarning(lkDb).noquote() << "another program holds" << path;
        setError(error, SQLITE_BUSY, QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)));
    }
    sqlite3_close_v2(db);
    return held;
}

bool openByAnotherProgram(const QString& path, Error* error)
{
    // A connection that may write lends its file: the exclusive lock is had only when no other
    // program has the file open with a lock. It is let go at once; nothing is written.
    sqlite3* db = nullptr;
    sqlite3_file* file = nullptr;
    bool held = false;
    if (openThroughSqlite(path, true, &db, &file) == SQLITE_OK) {
        held = (lockExclusively(file) & 0xff) == SQLITE_BUSY;
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
    }
    if (held) {
        qCWarning(lkDb).noquote() << "another program has" << path << "open";
        setError(error, SQLITE_BUSY, QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY)));
    }
    sqlite3_close_v2(db);
    return held;
}

WriterLock::WriterLock(const QString& path, Error* error)
{
    // A journal that a killed save left is rolled back while nobody holds the lock: once this
    // process holds it, SQLite takes every journal beside the file for the save of a writer that
    // is still at work, and would read the file as that save left it.
    if (!rollBackHotJournal(path, error))
        return;
    sqlite3* db = nullptr;
    sqlite3_file* file = nullptr;
    int rc = openThroughSqlite(path, true, &db, &file);
    int code = rc == SQLITE_OK || !db ? 0 : sqlite3_system_errno(db);
    // A file that opens only for reading cannot carry a writer's lock: the system says why (no
    // right to write it, a read-only disk).
    if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) {
        rc = SQLITE_READONLY;
        code = ::access(QFile::encodeName(path).constData(), W_OK) != 0 ? errno : EACCES;
    }
    if (rc == SQLITE_OK) {
        rc = lockUpTo(file, SQLITE_LOCK_RESERVED);
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
            code = sqlite3_system_errno(db);
    }
    // A journal beside the file now is that of a save whose program died after the rollback
    // above: the file may hold half of it.
    const bool journalLeft = rc == SQLITE_OK && hasHotJournal(path);
    if (rc == SQLITE_OK && !journalLeft) {
        m_name = QStringLiteral("lk-writer-lock-") + QUuid::createUuid().toString(QUuid::Id128);
        noteConnected(m_name, path);
        m_path = path;
        m_db = db;
        m_file = file;
        return;
    }
    if (file && file->pMethods)
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
    sqlite3_close_v2(db);
    if (journalLeft) {
        qCWarning(lkDb).noquote() << "a save was left unfinished in" << path << "meanwhile";
        setError(error, -1, QStringLiteral("a save left unfinished meanwhile"));
        if (error)
            error->journalLeft = true;
        return;
    }
    if ((rc & 0xff) == SQLITE_BUSY)
        qCWarning(lkDb).noquote() << "another program holds" << path;
    else
        qCWarning(lkDb).noquote() << "cannot lock" << path << ':' << sqlite3_errstr(rc)
                                  << (code ? std::strerror(code) : "");
    setError(error, rc, QString::fromUtf8(sqlite3_errstr(rc)));
    if (error && (rc & 0xff) != SQLITE_BUSY)
        error->systemCode = code;
}

WriterLock::~WriterLock()
{
    if (!m_file)
        return;
    m_file->pMethods->xUnlock(m_file, SQLITE_LOCK_NONE);
    sqlite3_close_v2(m_db);
    noteDisconnected(m_name);
}

bool WriterLock::keepEveryoneOut(Error* error)
{
    const int rc = m_file ? lockExclusively(m_file) : SQLITE_MISUSE;
    if (rc == SQLITE_OK)
        return true;
    if ((rc & 0xff) == SQLITE_BUSY)
        qCWarning(lkDb).noquote() << "another program has" << m_path << "open";
    setError(error, rc, QString::fromUtf8(sqlite3_errstr(rc)));
    return false;
}

bool onlyReadersHold(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_file* file = nullptr;
    bool readers = false;
    if (openThroughSqlite(path, false, &db, &file) == SQLITE_OK &&
        file->pMethods->xLock(file, SQLITE_LOCK_SHARED) == SQLITE_OK) {
        int reserved = 0;
        readers = file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && !reserved;
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
    }
    sqlite3_close_v2(db);
    return readers;
}

namespace {

// The piece of a file that readCommittedBytes reads at a time.
constexpr qint64 kReadPiece = qint64(1) << 20;

// Reads the file that this process holds the reader's lock on, piece by piece, into take.
bool readLocked(sqlite3_file* file, const QString& path, const std::function<bool(const char*, qint64)>& take,
                Error* error)
{
    const auto fail = [&](int rc, const QString& description, int code) {
        qCWarning(lkDb).noquote() << "the database" << path << "was not read:" << description
                                  << (code ? std::strerror(code) : "");
        setError(error, rc, description);
        if (error)
            error->systemCode = code;
        return false;
    };
    // A journal that no writer's reserved lock stands behind belongs to a save whose program died
    // after the rollback above: the file may hold half of it.
    int reserved = 0;
    if (hasHotJournal(path) && file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK && !reserved) {
        fail(-1, QStringLiteral("a save left unfinished meanwhile"), 0);
        if (error)
            error->journalLeft = true;
        return false;
    }
    sqlite3_int64 size = 0;
    errno = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
        return fail(rc, QString::fromUtf8(sqlite3_errstr(rc)), errno ? errno : EIO);
    if (size < 100)
        return fail(SQLITE_NOTADB, QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)), 0);
    QByteArray piece(int(std::min<qint64>(kReadPiece, size)), Qt::Uninitialized);
    for (sqlite3_int64 at = 0; at < size;) {
        const int n = int(std::min<qint64>(piece.size(), size - at));
        errno = 0;
        if (const int rc = file->pMethods->xRead(file, piece.data(), n, at); rc != SQLITE_OK)
            return fail(rc, QString::fromUtf8(sqlite3_errstr(rc)), errno ? errno : EIO);
        if (at == 0) {
            // A database header whatever its first bytes say (the fixed payload fractions); the
            // file alone is the database only without a write-ahead log, whose checkpoints write
            // the file under a reader's lock; and it is whole only when as long as its header says.
            const QByteArray header = piece.left(100);
            if (quint8(header[21]) != 64 || quint8(header[22]) != 32 || quint8(header[23]) != 32)
                return fail(SQLITE_NOTADB, QString::fromUtf8(sqlite3_errstr(SQLITE_NOTADB)), 0);
            if (quint8(header[18]) == 2 || quint8(header[19]) == 2)
                return fail(SQLITE_CANTOPEN, QStringLiteral("the file keeps a write-ahead log"), 0);
            if (truncatedBy(header, size))
                return fail(SQLITE_CORRUPT, QStringLiteral("数据库文件不完整：") + path, 0);
        }
        if (!take(piece.constData(), n))
            return false;
        at += n;
    }
    return true;
}

}  // namespace

bool readCommittedBytes(const QString& source, const std::function<bool(const char*, qint64)>& take, Error* error)
{
    if (!QFileInfo(source).isFile()) {
        setError(error, -1, QStringLiteral("文件不存在：") + source);
        return false;
    }
    // A save a killed program left half done is undone first, as every reader of the file does.
    if (!rollBackHotJournal(source, error))
        return false;
    sqlite3* db = nullptr;
    sqlite3_file* file = nullptr;
    const int rc = openLockedAsReader(source, &db, &file);
    bool ok = false;
    if (rc == SQLITE_OK) {
        ok = readLocked(file, source, take, error);
        file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
    } else {
        if ((rc & 0xff) == SQLITE_BUSY)
            qCWarning(lkDb).noquote() << "another program holds" << source;
        else
            qCWarning(lkDb).noquote() << "cannot read" << source << ':' << sqlite3_errstr(rc);
        setError(error, rc, QString::fromUtf8(sqlite3_errstr(rc)));
        if (error && db && (rc & 0xff) != SQLITE_BUSY)
            error->systemCode = sqlite3_system_errno(db);
    }
    sqlite3_close_v2(db);
    return ok;
}

bool readHead(const QString& path, int bytes, QByteArray* head, qint64* size, Error* error)
{
    sqlite3* db = nullptr;
    sqlite3_file* file = nullptr;
    int rc = openThroughSqlite(path, false, &db, &file);
    int code = rc == SQLITE_OK || !db ? 0 : sqlite3_system_errno(db);
    sqlite3_int64 length = 0;
    QByteArray read;
    if (rc == SQLITE_OK) {
        errno = 0;
        rc = file->pMethods->xFileSize(file, &length);
        if (rc == SQLITE_OK && bytes > 0 && length > 0) {
            read.resize(int(std::min<sqlite3_int64>(bytes, length)));
            errno = 0;
            rc = file->pMethods->xRead(file, read.data(), int(read.size()), 0);
        }
        if (rc != SQLITE_OK)
            code = errno ? errno : EIO;
    }
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK) {
        setError(error, rc, QString::fromUtf8(sqlite3_errstr(rc)));
        if (error)
            error->systemCode = code;
        return false;
    }
    if (head)
        *head = read;
    if (size)
        *size = length;
    return true;
}

namespace {

// Writes bytes over the start of the file at path, which no connection of this process has open,
// with a descriptor of its own: a file step like any other of the program's, none of SQLite's.
// SQLite's result code; code gets the errno of a step that failed.
int writeHeadDirectly(const QString& path, const QByteArray& bytes, int* code)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        *code = errno;
        return SQLITE_CANTOPEN;
    }
    struct stat st{};
    int rc = SQLITE_OK;
    if (::fstat(fd, &st) != 0) {
        *code = errno;
        rc = SQLITE_IOERR_FSTAT;
    } else if (st.st_size < bytes.size()) {
        rc = SQLITE_NOTADB;
    } else if (::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size()) {
        *code = errno ? errno : EIO;
        rc = SQLITE_IOERR_WRITE;
    }
    ::close(fd);
    return rc;
}

// The same through SQLite's own file layer, for a file that a connection of this process has open.
int writeHeadThroughSqlite(const QString& path, const QByteArray& bytes, int* code)
{
    sqlite3* db = nullptr;
    sqlite3_file* file = nullptr;
    int rc = openThroughSqlite(path, true, &db, &file);
    *code = rc == SQLITE_OK || !db ? 0 : sqlite3_system_errno(db);
    if (rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 1) {
        rc = SQLITE_READONLY;
        *code = EACCES;
    }
    sqlite3_int64 length = 0;
    if (rc == SQLITE_OK) {
        errno = 0;
        rc = file->pMethods->xFileSize(file, &length);
        if (rc == SQLITE_OK && length < bytes.size())
            rc = SQLITE_NOTADB;
        else if (rc == SQLITE_OK)
            rc = file->pMethods->xWrite(file, bytes.constData(), int(bytes.size()), 0);
        if (rc != SQLITE_OK && rc != SQLITE_NOTADB)
            *code = errno ? errno : EIO;
    }
    sqlite3_close_v2(db);
    return rc;
}

}  // namespace

bool writeHead(const QString& path, const QByteArray& bytes, Error* error)
{
    // A file too short to hold the bytes is left alone rather than lengthened.
    int code = 0;
    const int rc =
        connectedHere(path) ? writeHeadThroughSqlite(path, bytes, &code) : writeHeadDirectly(path, bytes, &code);
    if (rc == SQLITE_OK)
        return true;
    qCWarning(lkDb).noquote() << "the header of" << path << "was not written:" << sqlite3_errstr(rc)
                              << (code ? std::strerror(code) : "");
    setError(error, rc, QString::fromUtf8(sqlite3_errstr(rc)));
    if (error)
        error->systemCode = code;
    return false;
}

void setLockWaitForTests(int ms)
{
    g_lockWaitMs = ms < 0 ? kLockWaitMs : ms;
}

void setLockWaitStartedForTests(void (*started)())
{
    g_lockWaitStarted = started;
}

bool open(const QString& connectionName, const QString& path, bool readOnly, Error* error)
{
    close(connectionName);
    if (!QFileInfo(path).isFile()) {
        setError(error, -1, QStringLiteral("文件不存在：") + path);
        return false;
    }
    if (!rollBackHotJournal(path, error))
        return false;
    // A journal still there is that of a save running in another connection, which writes the
    // file's first page before it lengthens the file: the size tells nothing then.
    if (!hasHotJournal(path) && looksTruncated(path)) {
        setError(error, SQLITE_CORRUPT, QStringLiteral("数据库文件不完整：") + path);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(path);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        setError(error, db.lastError(), db.driver());
        // Opening reads the file's header: an I/O failure there, whose errno the failed open
        // did not keep, is a read that the disk refused.
        if (error && error->number > 0 && (error->number & 0xff) == SQLITE_IOERR && !error->systemCode)
            error->systemCode = EIO;
        qCWarning(lkDb).noquote() << "cannot open" << path << ':' << db.lastError().text();
        return false;
    }
    noteConnected(connectionName, path);
    // Another program's lock is waited for as long as the lock wait says, at every statement.
    if (sqlite3* handle = sqliteHandle(db))
        sqlite3_busy_handler(handle, &waitForLock, nullptr);
    // SQLite opens any file lazily: read the schema now so a damaged file fails here.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
        setError(error, q);
        qCWarning(lkDb).noquote() << "not a readable database:" << path << ':' << q.lastError().text();
        q.finish();
        db.close();
        noteDisconnected(connectionName);
        return false;
    }
    q.finish();
    // Scans of a whole register (queries, find and replace) stay in memory after the first.
    q.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    return true;
}

void close(const QString& connectionName)
{
    noteDisconnected(connectionName);
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QSqlDatabase connection(const QString& connectionName)
{
    return QSqlDatabase::database(connectionName, false);
}

namespace {

// A prepared statement, finalized when it goes.
struct StatementHandle {
    sqlite3_stmt* st = nullptr;
    ~StatementHandle() { sqlite3_finalize(st); }
};

// A failure of a statement run through the handle, worded as the driver words its own: the
// engine's message, then the driver's (translated) note of the step that failed.
void reportStatementError(Error* error, int rc, sqlite3* connection, const char* step, const QString& sql)
{
    const QString text = QString::fromUtf8(sqlite3_errmsg(connection)) + u' ' + QCoreApplication::translate("QSQLiteResult", step);
    setError(error, rc, text);
    noteSystemCode(error, connection);
    // The statement's text only: bound values may be anything the clerk typed.
    qCWarning(lkDb).noquote() << "statement failed:" << text << "in" << sql;
}

// A row that could not be read; the driver takes the code of a general error from the reset.
void reportFetchError(Error* error, int rc, sqlite3_stmt* st, sqlite3* connection, const QString& sql)
{
    reportStatementError(error, rc == SQLITE_ERROR ? sqlite3_reset(st) : rc, connection, "Unable to fetch row", sql);
}

// Binds value at 1-based position as the Qt driver binds it: a null value, text or byte array
// as NULL, whole numbers and truth values as integers, reals as reals, byte arrays as blobs,
// times in the driver's spelling, everything else as its text. SQLite's result code.
int bindAsDriver(sqlite3_stmt* st, int position, const QVariant& value)
{
    const auto bindText = [st, position](const QString& text) {
        return text.isNull() ? sqlite3_bind_null(st, position)
                             : sqlite3_bind_text16(st, position, text.utf16(), int(text.size() * sizeof(char16_t)),
                                                   SQLITE_TRANSIENT);
    };
    if (value.isNull())
        return sqlite3_bind_null(st, position);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray* bytes = static_cast<const QByteArray*>(value.constData());
        if (bytes->isNull())
            return sqlite3_bind_null(st, position);
        return sqlite3_bind_blob64(st, position, bytes->constData(), sqlite3_uint64(bytes->size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, position, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(st, position, value.toDouble());
    case QMetaType::QDateTime:
        return bindText(value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return bindText(value.toString());
    }
}

// The value of column c of the current row as the Qt driver gives it: integers as qlonglong,
// reals as double, texts as QString, blobs as QByteArray, NULL as a null QString.
QVariant columnAsDriver(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
        return QVariant(QByteArray(p, sqlite3_column_bytes(st, c)));
    }
    default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(st, c)));
    }
    }
}

// Hands the rows of a statement to take in parts (see queryInParts).
class PartedRows
{
public:
    PartedRows(QStringList columns, int firstRows, int rows, int largestRows,
               const std::function<void(Recordset)>& take)
        : m_columns(std::move(columns)),
          m_wanted(firstRows),
          m_rows(rows),
          m_largest(std::max(largestRows, 1)),
          m_take(take)
    {
    }
    void add(QVector<QVariant> row)
    {
        m_part.append(std::move(row));
        if (m_part.size() < m_wanted)
            return;
        m_take(Recordset(m_columns, std::exchange(m_part, {})));
        m_wanted = m_handed ? (m_wanted > m_largest / 2 ? m_largest : m_wanted * 2) : std::min(m_rows, m_largest);
        m_handed = true;
    }
    // The rest, or an empty result with its columns.
    void finish()
    {
        if (!m_part.isEmpty() || !m_handed)
            m_take(Recordset(m_columns, std::move(m_part)));
    }

private:
    QStringList m_columns;
    QVector<QVector<QVariant>> m_part;
    int m_wanted;
    int m_rows;
    int m_largest;
    bool m_handed = false;
    const std::function<void(Recordset)>& m_take;
};

// Reads the statement's rows straight from SQLite, with the values and errors the Qt driver
// gives, without the driver's row cache and UTF-16 copies. nullopt when the statement or its
// values are left to the driver: a statement SQLite refuses, more than one statement, a count
// of values that does not fit, a named placeholder, a value SQLite refuses, a column named
// after a placeholder. The driver then reports the same error
// or reads the same rows.
std::optional<bool> readDirect(const QSqlDatabase& db, const QString& sql, const QVariantList& params, int firstRows,
                               int rows, int largestRows, const std::function<void(Recordset)>& take, Error* error)
{
    sqlite3* connection = sqliteHandle(db);
    if (!connection)
        return std::nullopt;
    StatementHandle statement;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(connection, text.constData(), static_cast<int>(text.size()), &statement.st, &tail) !=
            SQLITE_OK ||
        !statement.st || !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty() ||
        sqlite3_bind_parameter_count(statement.st) != params.size())
        return std::nullopt;
    for (int i = 0; i < params.size(); ++i)
        if (sqlite3_bind_parameter_name(statement.st, i + 1) || bindAsDriver(statement.st, i + 1, params[i]) != SQLITE_OK)
            return std::nullopt;
    sqlite3_stmt* st = statement.st;
    const int n = sqlite3_column_count(st);
    QStringList columns;
    columns.reserve(n);
    for (int i = 0; i < n; ++i) {
        columns << QString::fromUtf8(sqlite3_column_name(st, i)).remove(u'"');
        // The driver names a column made of a placeholder after its own spelling of it.
        if (columns.last().contains(u'?'))
            return std::nullopt;
    }
    PartedRows parts(std::move(columns), firstRows, rows, largestRows, take);
    int rc;
    while ((settleVectorState(), rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVector<QVariant> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(columnAsDriver(st, i));
        parts.add(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        reportFetchError(error, rc, st, connection, sql);
        return false;
    }
    parts.finish();
    return true;
}

}  // namespace

bool queryInParts(const QSqlDatabase& db, const QString& sql, const QVariantList& params, int firstRows, int rows,
                  int largestRows, const std::function<void(Recordset)>& take, Error* error)
{
    if (const std::optional<bool> read = readDirect(db, sql, params, firstRows, rows, largestRows, take, error))
        return *read;
    if (!db.isOpen()) {
        setError(error, -1, QStringLiteral("数据库连接未打开"));
        return false;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!prepareAndRun(q, sql, params, error))
        return false;
    const QSqlRecord rec = q.record();
    QStringList columns;
    columns.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i)
        columns << rec.fieldName(i);
    const int n = rec.count();
    PartedRows parts(std::move(columns), firstRows, rows, largestRows, take);
    while ((settleVectorState(), q.next())) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = q.value(i);
        parts.add(std::move(row));
    }
    if (q.lastError().isValid()) {
        setError(error, q);
        return false;
    }
    parts.finish();
    return true;
}

std::optional<Recordset> query(const QSqlDatabase& db, const QString& sql, const QVariantList& params, Error* error)
{
    std::optional<Recordset> whole;
    // One part holding every row.
    constexpr int all = std::numeric_limits<int>::max();
    const bool ok = queryInParts(
        db, sql, params, all, all, all, [&whole](Recordset rs) { whole = std::move(rs); }, error);
    if (!ok)
        return std::nullopt;
    return whole;
}

bool RowView::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 RowView::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString RowView::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_statement, column)) : QString();
}

QByteArrayView RowView::utf8(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
}

bool forEachRow(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                const std::function<void(const RowView&)>& take, Error* error)
{
    sqlite3* connection = sqliteHandle(db);
    if (!connection) {
        setError(error, -1, QStringLiteral("数据库连接未打开"));
        return false;
    }
    StatementHandle statement;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &statement.st, nullptr);
    sqlite3_stmt* st = statement.st;
    for (int i = 0; rc == SQLITE_OK && i < params.size(); ++i)
        rc = bindAsDriver(st, i + 1, params[i]);
    if (rc != SQLITE_OK) {
        reportStatementError(error, rc, connection, "Unable to execute statement", sql);
        return false;
    }
    const RowView row(st);
    while ((settleVectorState(), rc = sqlite3_step(st)) == SQLITE_ROW)
        take(row);
    if (rc != SQLITE_DONE) {
        reportFetchError(error, rc, st, connection, sql);
        return false;
    }
    return true;
}

bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& params, int* rowsAffected, Error* error)
{
    if (!db.isOpen()) {
        setError(error, -1, QStringLiteral("数据库连接未打开"));
        return false;
    }
    QSqlQuery q(db);
    if (!prepareAndRun(q, sql, params, error))
        return false;
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& params, Error* error)
{
    if (!db.isOpen()) {
        setError(error, -1, QStringLiteral("数据库连接未打开"));
        return {};
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!prepareAndRun(q, sql, params, error))
        return {};
    settleVectorState();
    if (!q.next()) {
        // No row, or a row that could not be read: the latter is a failure, never "no value".
        if (q.lastError().isValid())
            setError(error, q);
        return {};
    }
    return q.value(0);
}

Statement::Statement(const QSqlDatabase& db, const QString& sql, Error* error) : m_query(db)
{
    if (!db.isOpen()) {
        setError(error, -1, QStringLiteral("数据库连接未打开"));
        return;
    }
    m_prepared = m_query.prepare(sql);
    if (!m_prepared) {
        setError(error, m_query);
        qCWarning(lkDb).noquote() << "statement refused:" << m_query.lastError().text() << "in" << sql;
    }
}

bool Statement::exec(const QVariantList& params, int* rowsAffected, Error* error)
{
    if (!m_prepared) {
        setError(error, -1, QStringLiteral("语句未准备好"));
        return false;
    }
    for (int i = 0; i < params.size(); ++i)
        m_query.bindValue(i, params[i]);
    settleVectorState();
    if (!m_query.exec()) {
        setError(error, m_query);
        qCWarning(lkDb).noquote() << "statement failed:" << m_query.lastError().text() << "in" << m_query.lastQuery();
        return false;
    }
    if (rowsAffected)
        *rowsAffected = m_query.numRowsAffected();
    return true;
}

QString quote(const QString& identifier)
{
    QString id = identifier;
    id.replace(u'"', QStringLiteral("\"\""));
    return u'"' + id + u'"';
}

QStringList columnNames(const QSqlDatabase& db, const QString& table, Error* error)
{
    QStringList names;
    const auto rs = query(db, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {table}, error);
    if (rs)
        for (int i = 0; i < rs->recordCount(); ++i)
            names << rs->text(i, QStringLiteral("name"));
    return names;
}

QStringList columnTypes(const QSqlDatabase& db, const QString& table, Error* error)
{
    QStringList types;
    const auto rs = query(db, QStringLiteral("SELECT type FROM pragma_table_info(?) ORDER BY cid"), {table}, error);
    if (rs)
        for (int i = 0; i < rs->recordCount(); ++i)
            types << rs->text(i, QStringLiteral("type")).toUpper();
    return types;
}

bool tableExists(const QSqlDatabase& db, const QString& table, Error* error)
{
    return scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                  {table}, error)
               .toInt() > 0;
}

QString dateText(const QDateTime& value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString dateText(const QDate& value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00") : QString();
}

QDateTime parseDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

namespace {

// Open transactions per connection, for nesting.
QHash<QString, int>& transactionDepth()
{
    static QHash<QString, int> depth;
    return depth;
}

bool run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    return q.exec(sql);
}

}  // namespace

Transaction::Transaction(const QSqlDatabase& db) : m_db(db)
{
    if (!m_db.isOpen())
        return;
    int& depth = transactionDepth()[m_db.connectionName()];
    if (depth == 0) {
        m_active = m_db.transaction();
    } else {
        m_savepoint = QStringLiteral("lk_sp%1").arg(depth);
        m_active = run(m_db, QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    if (m_active)
        ++depth;
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit(Error* error)
{
    if (!m_active)
        return false;
    m_active = false;
    --transactionDepth()[m_db.connectionName()];
    if (!m_savepoint.isEmpty()) {
        if (run(m_db, QStringLiteral("RELEASE ") + m_savepoint))
            return true;
        run(m_db, QStringLiteral("ROLLBACK TO ") + m_savepoint);
        run(m_db, QStringLiteral("RELEASE ") + m_savepoint);
        return false;
    }
    // As a statement of its own: the driver's commit drops SQLite's code from its error, and
    // with it whether another program's lock or the disk kept the commit out.
    QSqlQuery q(m_db);
    if (q.exec(QStringLiteral("COMMIT")))
        return true;
    setError(error, q);
    qCWarning(lkDb).noquote() << "commit failed:" << q.lastError().text();
    m_db.rollback();
    return false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    --transactionDepth()[m_db.connectionName()];
    if (!m_savepoint.isEmpty()) {
        run(m_db, QStringLiteral("ROLLBACK TO ") + m_savepoint);
        run(m_db, QStringLiteral("RELEASE ") + m_savepoint);
    } else {
        m_db.rollback();
    }
}

bool vacuumIntoNewFile(const QString& source, const QString& target, Error* error)
{
    const QString name = QStringLiteral("lk-vacuum-") + QUuid::createUuid().toString(QUuid::Id128);
    // The copy is private from its first byte on: VACUUM INTO fills an empty file.
    {
        const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int code = errno;
            qCWarning(lkDb).noquote() << "cannot create" << target << ':' << std::strerror(code);
            setError(error, -1, QStringLiteral("无法在“%1”中建立目标文件").arg(QFileInfo(target).absolutePath()));
            if (error)
                error->systemCode = code;
            return false;
        }
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    bool ok = false;
    {
        Error openError;
        if (!open(name, source, true, &openError)) {
            if (error)
                *error = openError;
        } else {
            QSqlDatabase db = connection(name);
            // A copy passes each page once: a large page cache only costs memory here.
            exec(db, QStringLiteral("PRAGMA cache_size = -2000"));
            ok = exec(db, QStringLiteral("VACUUM INTO ?"), {target}, nullptr, error);
        }
    }
    close(name);
    if (!ok) {
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
    }
    return ok;
}

bool vacuumInto(const QString& source, const QString& target, Error* error)
{
    // A link counts as existing even when it leads nowhere: the copy never goes through it.
    if (Files::nameTaken(target)) {
        setError(error, 3204, QStringLiteral("目标文件已存在：") + target);
        return false;
    }
    const QString temp = Files::temporarySibling(target);
    if (!vacuumIntoNewFile(source, temp, error))
        return false;
    QString placeError;
    if (!Files::placeNew(temp, target, &placeError)) {
        setError(error, -1, QStringLiteral("无法写入目标文件：") + placeError);
        if (error)
            error->systemCode = Files::lastFailure().code;
        QFile::remove(temp);
        return false;
    }
    return true;
}

namespace {

// Runs SQLite's check (checkPages) over every page of the file at path.
bool checkEveryPage(const QString& path, bool full, Error* error)
{
    // The check visits the pages in the order of the tables' trees, which on disk is close to
    // random: one sequential pass first brings the file into the cache at the disk's speed.
    {
        sqlite3* db = nullptr;
        sqlite3_file* file = nullptr;
        sqlite3_int64 size = 0;
        if (openThroughSqlite(path, false, &db, &file) == SQLITE_OK &&
            file->pMethods->xFileSize(file, &size) == SQLITE_OK) {
            QByteArray buffer(int(std::min<sqlite3_int64>(kReadPiece, size)), Qt::Uninitialized);
            for (sqlite3_int64 at = 0; at < size; at += buffer.size())
                if (file->pMethods->xRead(file, buffer.data(), int(std::min<sqlite3_int64>(buffer.size(), size - at)),
                                          at) != SQLITE_OK)
                    break;
        }
        sqlite3_close_v2(db);
    }
    const QString name = QStringLiteral("lk-check-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = open(name, path, true, error);
    if (ok) {
        exec(connection(name), QStringLiteral("PRAGMA cache_size = %1").arg(kCheckCachePages));
        ok = checkPages(connection(name), full, error);
    }
    close(name);
    return ok;
}

}  // namespace

bool checkPages(const QSqlDatabase& db, bool full, Error* error)
{
    const auto rs = query(
        db, full ? QStringLiteral("PRAGMA integrity_check(1)") : QStringLiteral("PRAGMA quick_check(1)"), {}, error);
    if (!rs)
        return false;
    if (rs->recordCount() == 1 && rs->value(0, 0).toString() == QLatin1String("ok"))
        return true;
    // SQLite words a page it could not read as a finding like any other. The file is damaged only
    // when its bytes were read: a read of the whole file that fails says the disk failed instead.
    const QString path = db.databaseName();
    Error readError;
    if (!readCommittedBytes(
            path, [](const char*, qint64) { return true; }, &readError) &&
        readError.systemCode) {
        qCWarning(lkDb).noquote() << "the check of" << path
                                  << "could not read every page:" << std::strerror(readError.systemCode);
        if (error)
            *error = readError;
        return false;
    }
    setError(error, SQLITE_CORRUPT,
             QStringLiteral("数据库文件已损坏：") + path + QStringLiteral("（") + rs->value(0, 0).toString() +
                 QStringLiteral("）"));
    return false;
}

bool quickCheck(const QString& path, Error* error)
{
    return checkEveryPage(path, false, error);
}

bool integrityCheck(const QString& path, Error* error)
{
    return checkEveryPage(path, true, error);
}

bool indexesMatchTables(const QString& path, Error* error)
{
    // The entries of each tree counted from its pages (SQLite's dbstat table reads each page once):
    // an index holds one in every cell, a table's rows are the cells of its leaves (every cell of
    // one without rowids). A partial index holds only the rows its condition takes.
    static const QString kMismatch = QStringLiteral(
        "WITH cells AS (SELECT name, sum(ncell) AS every, sum(CASE WHEN pagetype = 'leaf' THEN ncell ELSE 0 END) AS "
        "leaves FROM dbstat GROUP BY name), "
        "counts AS (SELECT i.name AS name, ic.every AS entries, CASE WHEN t.wr THEN tc.every ELSE tc.leaves END AS "
        "tablerows FROM sqlite_schema AS i JOIN cells AS ic ON ic.name = i.name JOIN cells AS tc ON tc.name = "
        "i.tbl_name JOIN pragma_table_list AS t ON t.schema = 'main' AND t.name = i.tbl_name WHERE i.type = 'index' "
        "AND NOT EXISTS (SELECT 1 FROM pragma_index_list(i.tbl_name) AS l WHERE l.name = i.name AND l.partial)) "
        "SELECT name, entries, tablerows FROM counts WHERE entries <> tablerows LIMIT 1");
    const QString name = QStringLiteral("lk-count-") + QUuid::createUuid().toString(QUuid::Id128);
    if (!open(name, path, true, error)) {
        close(name);
        return false;
    }
    Error countError;
    const auto rs = query(connection(name), kMismatch, {}, &countError);
    close(name);
    if (!rs) {
        if (countError.damaged) {
            if (error)
                *error = countError;
            return false;
        }
        // A library without the dbstat table: its full check, which compares every row, decides.
        return integrityCheck(path, error);
    }
    if (rs->isEmpty())
        return true;
    setError(error, SQLITE_CORRUPT,
             QStringLiteral("数据库文件已损坏：%1（索引 %2 有 %3 项，其表有 %4 行）")
                 .arg(path, rs->text(0, QStringLiteral("name")), rs->text(0, QStringLiteral("entries")),
                      rs->text(0, QStringLiteral("tablerows"))));
    return false;
}

bool containsKeyword(QStringView value, QStringView keyword)
{
    if (keyword.isEmpty())
        return !value.isEmpty();
    return value.contains(keyword, Qt::CaseInsensitive);
}

namespace {

// The keyword of a statement, prepared once (SQLite keeps it with the statement while the
// argument stays the same).
struct PreparedKeyword {
    enum Mode {
        Bytes,      // no letter with a case: a plain byte search in the stored UTF-8 is exact
        AsciiFold,  // ASCII only, with letters: ASCII folding is exact on values that are ASCII
        Text,       // anything else: compared as text
    };
    QString text;
    QByteArray utf8;
    Mode mode = Bytes;
};

PreparedKeyword* prepareKeyword(const char* bytes, int size)
{
    auto* k = new PreparedKeyword;
    k->utf8 = QByteArray(bytes, size);
    k->text = QString::fromUtf8(k->utf8);
    bool ascii = true;
    bool letters = false;
    bool cased = false;
    for (const QChar c : std::as_const(k->text)) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            if (c.toLower() != c || c.toUpper() != c || c.toCaseFolded() != c || c.isSurrogate())
                cased = true;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            letters = true;
        }
    }
    k->mode = cased ? PreparedKeyword::Text : !letters ? PreparedKeyword::Bytes
                                                       : ascii ? PreparedKeyword::AsciiFold : PreparedKeyword::Text;
    return k;
}

bool isAscii(const unsigned char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] >= 0x80)
            return false;
    return true;
}

bool asciiFoldContains(const unsigned char* value, int n, const QByteArray& keyword)
{
    const int m = static_cast<int>(keyword.size());
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    for (int i = 0; i + m <= n; ++i) {
        int j = 0;
        while (j < m && lower(value[i + j]) == lower(static_cast<unsigned char>(keyword[j])))
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

bool valueContains(sqlite3_value* v, const PreparedKeyword& k)
{
    const auto* p = sqlite3_value_text(v);
    const int n = sqlite3_value_bytes(v);
    if (!p)
        return false;
    if (k.utf8.isEmpty())
        return n > 0;
    switch (k.mode) {
    case PreparedKeyword::Bytes:
        return QByteArrayView(reinterpret_cast<const char*>(p), n).contains(QByteArrayView(k.utf8));
    case PreparedKeyword::AsciiFold:
        // A value with other characters may hold one that folds to an ASCII letter.
        if (isAscii(p, n))
            return asciiFoldContains(p, n, k.utf8);
        break;
    case PreparedKeyword::Text:
        break;
    }
    return containsKeyword(QString::fromUtf8(reinterpret_cast<const char*>(p), n), k.text);
}

// The statement's prepared keyword (argument 0); fallback holds one made for this call only
// when SQLite keeps none.
const PreparedKeyword* keywordOf(sqlite3_context* context, sqlite3_value** argv, std::unique_ptr<PreparedKeyword>& fallback)
{
    if (auto* k = static_cast<PreparedKeyword*>(sqlite3_get_auxdata(context, 0)))
        return k;
    auto* made = prepareKeyword(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0]));
    sqlite3_set_auxdata(context, 0, made, [](void* p) { delete static_cast<PreparedKeyword*>(p); });
    if (auto* k = static_cast<PreparedKeyword*>(sqlite3_get_auxdata(context, 0)))
        return k;
    fallback.reset(prepareKeyword(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0])));
    return fallback.get();
}

// The position of the first value holding the keyword, or 0.
int firstHolding(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return 0;
    std::unique_ptr<PreparedKeyword> fallback;
    const PreparedKeyword* k = keywordOf(context, argv, fallback);
    for (int i = 1; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) != SQLITE_NULL && valueContains(argv[i], *k))
            return i;
    return 0;
}

void containsFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    sqlite3_result_int(context, firstHolding(context, argc, argv) > 0 ? 1 : 0);
}

void firstFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const int i = firstHolding(context, argc, argv);
    if (i > 0)
        sqlite3_result_value(context, argv[i]);
    else
        sqlite3_result_null(context);
}

}  // namespace

bool installTextFunctions(const QSqlDatabase& db, Error* error)
{
    if (!db.isOpen() || !db.driver()) {
        setError(error, -1, QStringLiteral("数据库连接未打开"));
        return false;
    }
    sqlite3* connection = sqliteHandle(db);
    if (!connection) {
        setError(error, -1, QStringLiteral("数据库连接不支持文本函数"));
        return false;
    }
    int rc = sqlite3_create_function_v2(connection, "lk_contains", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        &containsFunction, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(connection, "lk_first", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        &firstFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, rc, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
}

}  // namespace Db
