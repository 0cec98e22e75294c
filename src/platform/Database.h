#pragma once
// The database layer: SQLite files through Qt SQL. Every value reaches SQL as a bound
// parameter; identifiers come only from the schema and are quoted. Dates are stored as the
// text "yyyy-MM-dd HH:mm:ss" (midnight means no time of day) and bound as that text.
#include "platform/DatabaseError.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_file;
struct sqlite3_stmt;

namespace Db {

// A read-only, fully read result of a query (the shared recordset of the program).
class Recordset
{
public:
    Recordset() = default;
    Recordset(QStringList columns, QVector<QVector<QVariant>> rows);

    int recordCount() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const QStringList& columns() const { return m_columns; }
    // Column index by name without regard to case; -1 when absent.
    int columnIndex(const QString& name) const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& column) const;
    // A field as text: empty for NULL.
    QString text(int row, const QString& column) const;
    const QVector<QVariant>& row(int r) const { return m_rows[r]; }

private:
    QStringList m_columns;
    QVector<QVector<QVariant>> m_rows;
};

// A save killed while SQLite wrote the file leaves the file's rollback journal beside it
// ("<file>-journal", which SQLite calls hot): the file itself may then hold half of the save,
// and is whole again only once SQLite has copied the journal's pages back. A connection that
// may only read cannot do that, so every open goes through rollBackHotJournal first.
//
// Whether a journal that may be hot lies beside the database at path (beside the file it leads
// to, for a link): one whose header SQLite completed, which it does right before it changes the
// file. SQLite alone tells whether it is hot: the journal of a save still running in another
// connection is not. A journal that is there but cannot be read (it cannot be opened, or its read
// fails) is never taken for none: it may be hot, so the answer is true, and unreadCode (when
// given) gets the errno that says why; it is 0 for a journal that was read.
bool hasHotJournal(const QString& path, int* unreadCode = nullptr);
// Lets SQLite roll a hot journal beside the database at path back, on a connection of its own
// that may write, so the file holds the last committed state again. True when there was none to
// roll back or SQLite did it. Like every writer it never writes through a link that leads out of
// the file's folder. False when the journal could not be rolled back (a read-only disk, a folder
// or file without the right to write it, a disk that fails, a link out) or could not even be read
// to tell whether it is hot: error->journalLeft is
// set, with SQLite's code or the errno that says why. The journal then stays where it is, for the
// next open to roll back. False with error->held instead when another program holds the file
// past the lock wait: a journal beside a file in use may be that program's, of a save it is
// making.
bool rollBackHotJournal(const QString& path, Error* error = nullptr);
// Who runs a rollback that the program's own thread meets: by default it runs at once. A window
// that shows the start (the splash) installs one that says what is being done while it runs;
// run does the rollback (it may run on another thread) and returns its result. Cleared with an
// empty function.
using RollbackRunner = std::function<bool(const QString& path, const std::function<bool()>& run)>;
void setRollbackRunner(RollbackRunner runner);

// How long a connection of this layer waits for a lock that another program holds on its file
// (that program's commit holds one for a moment) before it gives up with SQLite's busy code: the
// opening, every statement, a rollback and heldByAnotherProgram wait that long.
constexpr int kLockWaitMs = 3000;
// Whether another program holds the database at path with a lock that keeps readers out (an
// exclusive or a pending lock, as a program that writes it holds), and keeps it past the lock
// wait. Asked through SQLite's own file layer, which knows the connections of this process on
// the file: they are neither disturbed nor taken for another program. Takes no lock that stays
// and never writes the file; false when the file cannot be opened at all (an open says why).
// When held, error (when given) gets SQLite's busy code, with held set.
bool heldByAnotherProgram(const QString& path, Error* error = nullptr);
// Whether another program has the database at path open with any lock, a reader's open
// transaction too, and keeps it past the lock wait (one wait for all the steps): asked, as
// heldByAnotherProgram is, through SQLite's own file layer, by taking the exclusive lock a commit
// takes and letting it go at once. The connections of this process on the file count only while
// they hold a lock (an unfinished statement or an open transaction), so a caller closes its own
// first. Never writes the file; false when it cannot be opened. When held, error (when given) gets
// SQLite's busy code, with held set.
bool openByAnotherProgram(const QString& path, Error* error = nullptr);
// The lock a program that writes the database at path takes first (SQLite's reserved lock),
// held by a file of SQLite's own layer from its making until it goes: no other program's save
// gets into the file meanwhile, while readers go on reading (the connections of this process
// too: SQLite keeps one account of the process's locks on each file). Taking it reads nothing of
// the file, so a masked or damaged file is held as any other; a save that a killed program left
// half done is rolled back first (rollBackHotJournal). It counts as a connection of this layer
// to the file, so writeHead writes through SQLite's file layer meanwhile and no descriptor of the
// program's own lets the lock go. Not held when another program holds that lock past the lock
// wait (error->held), the journal could not be rolled back (error->journalLeft), or the file
// cannot be opened for writing (error->systemCode says why).
class WriterLock
{
public:
    explicit WriterLock(const QString& path, Error* error = nullptr);
    ~WriterLock();
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;
    bool held() const { return m_file != nullptr; }
    // Takes the exclusive lock, waiting (one lock wait) until no other program has the file open
    // with a lock, readers included; no other program's connection gets a lock on the file until
    // this lock goes, and no connection of this process reads it either. Nothing is written.
    // False when another program kept it past the wait (error->held) or it could not be taken.
    bool keepEveryoneOut(Error* error = nullptr);

private:
    QString m_path;
    QString m_name;  // its entry among the files that connections of this layer have open
    sqlite3* m_db = nullptr;
    sqlite3_file* m_file = nullptr;
};
// Whether the programs that hold the database at path at this moment only read it: a reader's
// lock can be had and nobody holds the lock a writer takes first (an open transaction of another
// program's that has only read keeps saves out, not readers). Asked once, without waiting, for
// the words of a lock that outlasted the wait; false when a writer holds it or the file cannot
// be opened.
bool onlyReadersHold(const QString& path);
// Reads the database file at source byte for byte as it lies (its header too, masked or not),
// handing the bytes to take in order, in pieces, under the lock a reader takes, which it holds
// until the last piece: no other program's save can be half in what take gets. A save that a
// killed program left half done is rolled back first (rollBackHotJournal). Through SQLite's own
// file layer, so the connections of this process on the file are neither disturbed nor taken for
// another program. False when the file cannot be read whole as the last commit left it: another
// program holds it past the lock wait (error->held), a journal could not be rolled back
// (error->journalLeft), it has no database header or is shorter than its header says
// (error->damaged), it keeps a write-ahead log beside it (the file alone is not the database
// then), or reading it failed (error->systemCode). take returns false to stop; the result is then
// false with error as it was.
bool readCommittedBytes(const QString& source, const std::function<bool(const char* data, qint64 size)>& take,
                        Error* error = nullptr);
// The first bytes of the database file at path (up to bytes of them, fewer in a shorter file) into
// head, and its size into size, as the file lies (its header masked or not), without a lock.
// Read through SQLite's own file layer, as every look of this program at a database file is
// while one of its connections may have the file open: a descriptor of the program's own would
// let go of every lock the process holds on the file when it closes, a save's lock under way on
// another connection too. False when the file cannot be opened or read: error says why, with the
// errno in systemCode.
bool readHead(const QString& path, int bytes, QByteArray* head, qint64* size = nullptr, Error* error = nullptr);
// Writes bytes over the first bytes of the existing database file at path, without a lock: through
// SQLite's own file layer while a connection of this layer (open) has the file open, for the
// reason readHead gives, else as a plain file step. A file shorter than bytes is left alone
// rather than lengthened (false, SQLite's not-a-database code); false also when the file cannot
// be opened for writing or written (the errno in systemCode).
bool writeHead(const QString& path, const QByteArray& bytes, Error* error = nullptr);
// For tests: the lock wait in milliseconds (a negative value puts kLockWaitMs back), and a
// function called whenever a wait for another program's lock begins, on the thread that waits
// (nullptr: none).
void setLockWaitForTests(int ms);
void setLockWaitStartedForTests(void (*started)());

// Opens (or re-opens) the named connection on a database file. readOnly opens it for reading
// only. A hot journal beside the file is rolled back first (rollBackHotJournal). A file that is
// not a database, or is damaged, fails here rather than at the first query. error says why it
// failed: journalLeft, held (another program's lock outlasted the lock wait), damaged, or none
// of these (the file could not be read; number and systemCode tell more).
bool open(const QString& connectionName, const QString& path, bool readOnly, Error* error = nullptr);
void close(const QString& connectionName);
QSqlDatabase connection(const QString& connectionName);

std::optional<Recordset> query(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {},
                               Error* error = nullptr);
// The same query, its rows handed to take as they are read, in recordsets of firstRows rows,
// then of rows rows, each later one twice the one before up to largestRows (the last one
// shorter; an empty result gives one empty recordset), so a long result can be shown before its
// end while the receiver's work per recordset stays in proportion to what it holds already and
// no single recordset keeps it busy for long. Returns false when the query fails (the rows
// handed over stay so). The values are those of the Qt driver (integers as qlonglong, reals as
// double, texts as QString, blobs as QByteArray, NULL as a null QString), read straight from
// SQLite where the statement allows.
bool queryInParts(const QSqlDatabase& db, const QString& sql, const QVariantList& params, int firstRows, int rows,
                  int largestRows, const std::function<void(Recordset)>& take, Error* error = nullptr);
// The row a query run by forEachRow stands on, valid only while take runs.
class RowView
{
public:
    bool isNull(int column) const;
    qint64 integer(int column) const;
    // The value as text; a null string for NULL.
    QString text(int column) const;
    // The value's text as the database holds it (UTF-8), valid until the next row.
    QByteArrayView utf8(int column) const;

private:
    friend bool forEachRow(const QSqlDatabase&, const QString&, const QVariantList&,
                           const std::function<void(const RowView&)>&, Error*);
    explicit RowView(sqlite3_stmt* statement) : m_statement(statement) {}
    sqlite3_stmt* m_statement;
};
// The query's rows handed to take one at a time as they are read, with no recordset between:
// for long results the caller keeps in its own form (tens of thousands of tree leaves). Values
// are bound as query binds them. Returns false when the query fails (the rows handed over stay so).
bool forEachRow(const QSqlDatabase& db, const QString& sql, const QVariantList& params,
                const std::function<void(const RowView&)>& take, Error* error = nullptr);
bool exec(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {}, int* rowsAffected = nullptr,
          Error* error = nullptr);
// First column of the first row, or an invalid QVariant.
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& params = {}, Error* error = nullptr);

// A statement prepared once and executed many times with bound parameters.
class Statement
{
public:
    Statement(const QSqlDatabase& db, const QString& sql, Error* error = nullptr);
    bool ok() const { return m_prepared; }
    bool exec(const QVariantList& params, int* rowsAffected = nullptr, Error* error = nullptr);

private:
    QSqlQuery m_query;
    bool m_prepared = false;
};

// Adds the SQL function lk_contains(keyword, value1, value2, …) to the connection: 1 when some
// value that is not NULL holds keyword without regard to letter case (an empty keyword is held
// by every value that is not empty), else 0. The keyword is bound like every other value, so a
// keyword search runs in the database without building SQL from typed text.
// Also lk_first(keyword, value1, …): the first of the values that holds the keyword, as stored,
// or NULL.
bool installTextFunctions(const QSqlDatabase& db, Error* error = nullptr);
// The same test on one value, for code that matches rows it already holds.
bool containsKeyword(QStringView value, QStringView keyword);

// Quotes an identifier taken from the schema.
QString quote(const QString& identifier);
// Column names of a table in their order, empty for a missing table, and empty with error set
// when the schema could not be read.
QStringList columnNames(const QSqlDatabase& db, const QString& table, Error* error = nullptr);
// Declared types of a table's columns, upper case, in column order (error as columnNames).
QStringList columnTypes(const QSqlDatabase& db, const QString& table, Error* error = nullptr);
// Whether the table exists; false also when the schema could not be read (error says why).
bool tableExists(const QSqlDatabase& db, const QString& table, Error* error = nullptr);

// Date texts as stored.
QString dateText(const QDateTime& value);
QString dateText(const QDate& value);
// Parses a stored date text (also "yyyy-MM-dd" and "yyyy-MM-ddTHH:mm:ss"); invalid when not a date.
QDateTime parseDate(const QString& text);

// A transaction that is rolled back unless committed. Inside another transaction on the same
// connection it is a savepoint: its commit keeps its work for the outer one to commit, its
// rollback undoes only its own work.
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    bool ok() const { return m_active; }
    // Commits (the outermost transaction: writes to the disk); false, with the database's error
    // (SQLite's code with it) in error, when that failed and everything was rolled back.
    bool commit(Error* error = nullptr);
    void rollback();

private:
    QSqlDatabase m_db;
    bool m_active = false;
    QString m_savepoint;  // empty for the outermost transaction
};

// Writes a compacted copy of the database at source into target, a file this call creates
// (mode 0600) and that must not exist yet. On failure nothing is left at target.
bool vacuumIntoNewFile(const QString& source, const QString& target, Error* error = nullptr);
// Copies the database at source into a new, compacted file at target. Refuses an existing
// target. The target is written under a temporary name and renamed when complete.
bool vacuumInto(const QString& source, const QString& target, Error* error = nullptr);

// The page cache, in pages, of the connection that checks every page of a file (quickCheck):
// the check walks each tree once, holding one path from its root to a leaf at a time, so a few
// dozen pages serve it; a larger cache would only cost the time to allocate and fill it. The
// program's own connection keeps a large one (see open).
constexpr int kCheckCachePages = 64;

// SQLite's check of the database that db has open: of every page (its quick check), and with full
// also of every index against the rows of its table (its integrity check). False for a database
// damaged anywhere (error->damaged, with what was found), or one whose pages could not all be read:
// error then says why reading failed (systemCode), never that the file is damaged, which is said
// only of bytes that were read.
bool checkPages(const QSqlDatabase& db, bool full, Error* error = nullptr);
// SQLite's quick check of every page of the file at path (opened for reading only): false for
// a file that is no database or is damaged anywhere, error then says what was found, or, for a
// file that could not be read, why (as checkPages).
bool quickCheck(const QString& path, Error* error = nullptr);
// SQLite's full check of the file at path: the quick check, and every index against the rows of
// its table (an index with more or fewer entries than its table has rows). Slower than quickCheck.
bool integrityCheck(const QString& path, Error* error = nullptr);
// Whether every page of every tree of the file at path can be read and every index holds as many
// entries as its table has rows (a partial index aside): what a copy torn by a change in the
// middle of it shows. Read from the pages themselves, each page once, so it costs a fraction of
// integrityCheck; where SQLite lacks the table of page figures that takes, integrityCheck
// decides. False, with error saying what was found (SQLite's corrupt code), when not.
bool indexesMatchTables(const QString& path, Error* error = nullptr);

}  // namespace Db
