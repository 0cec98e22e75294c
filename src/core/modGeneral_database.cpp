// Database connection, file signature, compaction, automatic backup and table helpers of modGeneral.
#include "core/modGeneral.h"

#include "core/WindowUtils.h"
#include "core/frmShowInfo.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/DiskSpace.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modGeneral {
namespace {

const QByteArray kSignature("SQLite format 3");
const QByteArray kMaskedSignature("format 3 sqlite");

// The signature as the file holds it. Read through the database layer, which never lets go of a
// lock that a connection of the program holds on the file.
QByteArray readSignature(const QString& path)
{
    QByteArray head;
    return Db::readHead(path, int(kSignature.size()), &head) ? head : QByteArray();
}

// Writes the signature over the first bytes of an existing file; a file too short to hold one
// is left alone rather than lengthened.
bool writeSignature(const QString& path, const QByteArray& signature)
{
    // Like every writer, never through a link out of its folder.
    if (Files::leadsOutOfFolder(path) || !QFileInfo(path).isFile())
        return false;
    return Db::writeHead(path, signature);
}

// Creates folder name under UserFolder unless it exists in any letter case; either way it is
// private to its owner, as the user folder is.
bool ensureUserSubfolder(const QString& name)
{
    const QString existing = Paths::findCaseInsensitive(Paths::join(UserFolder, name));
    if (QFileInfo(existing).isDir()) {
        Files::makeFolderPrivate(existing);
        return true;
    }
    return Files::makePrivateFolder(Paths::join(UserFolder, name));
}

// The target is replaced only by a finished copy; it must not be the database itself or a folder.
bool checkTarget(const QString& source, const QString& target, Db::Error* error)
{
    const QFileInfo t(target);
    const QString canonical = t.canonicalFilePath();
    if (!canonical.isEmpty() && canonical == QFileInfo(source).canonicalFilePath()) {
        *error = {-1, QStringLiteral("目标文件就是数据库文件：") + target};
        return false;
    }
    if (t.isDir()) {
        *error = {3204, QStringLiteral("目标文件已存在且无法删除：") + target};
        return false;
    }
    // Like every writer, compaction never writes through a link out of its folder.
    if (Files::leadsOutOfFolder(target)) {
        *error = {-1, Files::outOfFolderText(target)};
        return false;
    }
    return true;
}

// The database cannot be used: the user is told and the program ends; at the start the splash
// refuses the start with it (the box stays until answered, the status is a refused start's).
void refuseDatabase(const QString& text = QStringLiteral("数据库格式错误，程序无法运行！"))
{
    const QString title = QStringLiteral("连接数据库");
    if (RefuseStart) {
        // A copy: the splash clears its hook as it closes during the refusal.
        const auto refuseStart = RefuseStart;
        refuseStart(text, title);
        return;
    }
    Dialogs::msgBox(text, Dialogs::Style::Exclamation, title);
    Shell::endProgram();
}

// A database file that is a link out of the user folder is neither opened nor written (records
// saved through it would land wherever it leads): the clerk is told which link, and the program
// ends as for any database it cannot use. Returns whether it was refused.
bool refusedAsLinkOut(const QString& path)
{
    const QString text = DatabaseLinkOutText(path, QStringLiteral("程序不打开该数据库"));
    if (text.isEmpty())
        return false;
    refuseDatabase(text);
    return true;
}

// The record tables' columns as the program's own schema (compiled in) declares them.
const QHash<QString, QStringList>& recordColumns()
{
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> result;
        QFile file(QStringLiteral(":/schema.sql"));
        if (!file.open(QIODevice::ReadOnly))
            return result;
        // Comment lines go first: they may hold a ";".
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        lines.removeIf([](const QString& line) { return line.trimmed().startsWith(QLatin1String("--")); });
        const QString schema = lines.join(u'\n');
        const QString name = QStringLiteral("lk-schema-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(QStringLiteral(":memory:"));
            if (db.open()) {
                for (const QString& statement : schema.split(u';')) {
                    if (statement.contains(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
                        Db::exec(db, statement);
                }
                for (const char* table : {"infile", "outfile", "drawing"})
                    result.insert(QLatin1String(table), Db::columnNames(db, QLatin1String(table)));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }();
    return columns;
}

// The filter as SQL with its parameter; the column must be one of the table's own columns.
bool filterSql(const QString& table, const RecordFilter& filter, QString* where, QVariantList* params,
               Db::Error* error)
{
    where->clear();
    if (filter.kind == RecordFilter::None)
        return true;
    const QStringList columns = Db::columnNames(DbConnection(), table, error);
    QString column;
    for (const QString& c : columns)
        if (c.compare(filter.column, Qt::CaseInsensitive) == 0)
            column = c;
    if (column.isEmpty())
        return false;
    if (filter.kind == RecordFilter::Equals) {
        *where = QStringLiteral(" WHERE ") + Db::quote(column) + QStringLiteral(" = ?");
        *params << filter.text;
    } else if (filter.kind == RecordFilter::Like) {
        *where = QStringLiteral(" WHERE ") + Db::quote(column) + QStringLiteral(" LIKE ?");
        *params << (u'%' + filter.text + u'%');
    } else {
        QString pattern = filter.text;
        pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
        *where = QStringLiteral(" WHERE ") + Db::quote(column) + QStringLiteral(" LIKE ? ESCAPE '\\'");
        *params << (u'%' + pattern + u'%');
    }
    return true;
}

// The table's own spelling, so that a name never reaches SQL unless it is in the schema.
// The table's name as the schema spells it; empty when there is no such table, or when the
// schema could not be read (error then says why: a failed read is never a missing table).
QString schemaTableName(const QString& table, Db::Error* error)
{
    Db::Error readError;
    const auto rs = Db::query(DbConnection(),
                              QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                              {table}, &readError);
    if (!rs) {
        if (error)
            *error = readError;
        return {};
    }
    return rs->recordCount() > 0 ? rs->text(0, QStringLiteral("name")) : QString();
}

// Set when the start-up check has used up the clean-exit note and restored the header, until
// the connection takes the file over: an end in between leaves the file in order itself.
bool g_databaseInHand = false;

// Where the clean exit notes how it left file.dat.
QString cleanExitNotePath()
{
    return Paths::join(UserFolder, QStringLiteral("file.dat.closed"));
}

// What tells a file apart from itself after a change: size, modification time to the
// nanosecond, device and inode (a file put in its place is another inode). Empty when the file
// cannot be read.
QByteArray fileIdentity(const QString& path)
{
    struct stat st{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(quint64(st.st_dev)) + ' ' +
           QByteArray::number(quint64(st.st_ino)) + '\n';
}

// What the start says of a database it cannot open: the old words for a file SQLite cannot read
// as a database, else the cause.
QString startRefusalText(const QString& path, const Db::Error& error)
{
    const DatabaseFailure failure = DatabaseFailureOf(path, error, true);
    if (failure.unreadable)
        return QStringLiteral("数据库格式错误，程序无法运行！");
    return failure.cause + QStringLiteral("，程序无法运行。\r") + failure.advice;
}

// The errno of reading the first bytes of the file at path; 0 when they can be read.
int readProbe(const QString& path)
{
    Db::Error error;
    return Db::readHead(path, 1, nullptr, nullptr, &error) ? 0 : error.systemCode;
}

// The light check of a file the last run left cleanly: it opens as a database, which reads its
// header and schema.
bool schemaReadable(const QString& path, Db::Error* error)
{
    const QString name = QStringLiteral("lk-schema-check");
    const bool ok = Db::open(name, path, true, error);
    Db::close(name);
    return ok;
}

}  // namespace

bool MarkCleanExit()
{
    const QByteArray identity = fileIdentity(DatabasePath());
    return !identity.isEmpty() && Files::writeAtomically(cleanExitNotePath(), identity);
}

QSqlDatabase DbConnection()
{
    return Db::connection(DbConnectionName);
}

bool DbConnectionOpen()
{
    return DbConnection().isOpen();
}

void CloseDbConnection()
{
    Db::close(DbConnectionName);
}

void LeaveDatabaseInOrder()
{
    const bool open = DbConnectionOpen();
    if (!open && !g_databaseInHand)
        return;
    g_databaseInHand = false;
    if (open)
        CloseDbConnection();
    const QString path = DatabasePath();
    const bool masked = MaskDatabaseHeader(path);
    // The note comes last: it names the file as the mask left it.
    const bool noted = masked && MarkCleanExit();
    qCInfo(lkApp).noquote() << "database left before the exit steps:"
                            << (noted ? "masked, clean exit noted" : "it could not be masked and noted");
}

bool HasRecordTables(const QSqlDatabase& db, QString* missing, Db::Error* error)
{
    const auto& expected = recordColumns();
    for (const char* table : {"infile", "outfile", "drawing"}) {
        const QString name = QLatin1String(table);
        Db::Error schemaError;
        const QStringList present = Db::columnNames(db, name, &schemaError);
        if (schemaError.isSet()) {
            if (error)
                *error = schemaError;
            return false;
        }
        const QStringList wanted = expected.value(name);
        if (present.isEmpty() || wanted.isEmpty()) {
            if (missing)
                *missing = name;
            return false;
        }
        for (const QString& column : wanted) {
            if (!present.contains(column, Qt::CaseInsensitive)) {
                if (missing)
                    *missing = name + u'.' + column;
                return false;
            }
        }
    }
    return true;
}

QString DatabasePath()
{
    return Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("file.dat")));
}

bool MaskDatabaseHeader(const QString& path)
{
    return writeSignature(path, kMaskedSignature);
}

bool UnmaskDatabaseHeader(const QString& path)
{
    return writeSignature(path, kSignature);
}

bool IsDatabaseFile(const QString& path)
{
    const QByteArray s = readSignature(path);
    return s == kSignature || s == kMaskedSignature;
}

bool IsMaskedDatabaseFile(const QString& path)
{
    return readSignature(path) == kMaskedSignature;
}

QString PendingFilesText(const QString& lead)
{
    return PendingFilesText(lead, UserPendingSets());
}

namespace {

// The pending sets whose journal lies in UserFolder or below it: those that wait for a folder out
// of reach, or the others.
QList<Files::PendingSet> userSets(bool waiting)
{
    QList<Files::PendingSet> sets;
    if (UserFolder.isEmpty())
        return sets;
    const QString user = QFileInfo(UserFolder).canonicalFilePath();
    for (const Files::PendingSet& set : Files::pendingSets()) {
        const QString folder = QFileInfo(set.folder).canonicalFilePath();
        if (!user.isEmpty() && (folder == user || folder.startsWith(user + u'/')) && set.waitsFor.isEmpty() != waiting)
            sets << set;
    }
    return sets;
}

}  // namespace

QList<Files::PendingSet> UserPendingSets()
{
    return userSets(false);
}

QList<Files::PendingSet> UserWaitingSets()
{
    return userSets(true);
}

QString WaitingSetsText(const QList<Files::PendingSet>& sets)
{
    if (sets.isEmpty())
        return {};
    QString text =
        QStringLiteral("上次未完成的文件替换（如数据库备份）要写入的文件夹现在不存在或没有那次替换的文件，存放它的磁盘可能已取下。"
                       "程序没有改动那组文件，用户的记录照常使用。");
    QStringList folders;
    for (const Files::PendingSet& set : sets)
        folders << set.waitsFor;
    folders.removeDuplicates();
    for (const QString& folder : std::as_const(folders))
        text += QStringLiteral("\r文件夹：") + QDir::toNativeSeparators(folder);
    return text + QStringLiteral("\r请插回该磁盘后重新启动程序：那组文件重新出现后，程序启动时将完成或撤销那次替换。");
}

QString UnsettledAtStartText(const QList<Files::PendingSet>& sets)
{
    // A disk or a folder's rights: the lead says what to do. Any other cause says it itself.
    if (std::all_of(sets.cbegin(), sets.cend(), [](const Files::PendingSet& s) { return s.advice.isEmpty(); }))
        return PendingFilesText(kUnsettledAtStart, sets);
    QString text = kUnsettledAtStartLead;
    for (const Files::PendingSet& set : sets)
        text += QStringLiteral("\r文件夹：") + QDir::toNativeSeparators(set.folder) + QStringLiteral("\r原因：") +
                set.cause + u'。' +
                (set.advice.isEmpty() ? QStringLiteral("请检查磁盘或文件夹的权限后重新启动程序！") : set.advice);
    return text;
}

QString PendingFilesText(const QString& lead, const QList<Files::PendingSet>& sets)
{
    QString text = lead;
    for (const Files::PendingSet& set : sets)
        text += QStringLiteral("\r文件夹：") + QDir::toNativeSeparators(set.folder) + QStringLiteral("\r原因：") +
                set.cause + u'。';
    return text;
}

bool OpenDatabase()
{
    // The next start finishes or undoes a set of files left half replaced: records saved until
    // then could go with an undone file.dat, so the database stays closed until that start, by
    // whichever way it was to be opened again.
    if (!UserPendingSets().isEmpty()) {
        CloseDbConnection();
        const QString text = PendingRefusalText(QStringLiteral("数据库保持关闭"));
        if (RefuseStart)
            refuseDatabase(text);
        else
            Dialogs::msgBox(text, Dialogs::Style::Exclamation, QStringLiteral("连接数据库"));
        return false;
    }
    // The current year joins the year list.
    const QString year = Clock::today().toString(QStringLiteral("yyyy"));
    const QString phase = ReadIni(QStringLiteral("Load"), QStringLiteral("Phase"));
    if (!phase.contains(year))
        WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), phase.isEmpty() ? year : phase + u',' + year);

    const QString path = DatabasePath();
    if (refusedAsLinkOut(path)) {
        CloseDbConnection();
        return false;
    }
    // From here the connection holds the file (or the failed open ends the program).
    g_databaseInHand = false;
    Db::Error openError;
    bool ok = UnmaskToOpen(path, &openError) && Db::open(DbConnectionName, path, false, &openError);
    QString refusal = ok ? QString() : startRefusalText(path, openError);
    if (ok) {
        // A file that opened but lacks the record tables or their columns is some other
        // program's database: no register window opens on it. That is said only of a schema
        // that was read: one that could not be is told by the read's cause.
        QString missing;
        Db::Error schemaError;
        const bool records = Db::tableExists(DbConnection(), QStringLiteral("infile"), &schemaError);
        if (records && !HasRecordTables(DbConnection(), &missing, &schemaError) && !schemaError.isSet()) {
            CloseDbConnection();
            refuseDatabase(QStringLiteral("数据库文件“%1”不是本程序的数据库（缺少 %2），程序无法运行！")
                               .arg(QDir::toNativeSeparators(path), missing));
            return false;
        }
        if (schemaError.isSet())
            refusal = startRefusalText(path, schemaError);
        ok = records && !schemaError.isSet();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (ok) {
        const QString drawing = ReadIni(QStringLiteral("Login"), QStringLiteral("DrawingVisible"));
        DrawingEnabled = drawing.isEmpty() || IniIsTrue(drawing);
        if (IniIsTrue(ReadIni(QStringLiteral("Other"), QStringLiteral("ViewFileWithMe"))))
            FileViewerOn = true;
        ConfigRepaired = false;
        Files::makeFolderPrivate(UserFolder);
        bool folders = true;
        for (const char* name : {"Backup", "rf", "Template"}) {
            if (!ensureUserSubfolder(QString::fromLatin1(name)) && folders) {
                folders = false;
                // Which folder cannot be made, and why (a link that leads nowhere stands in its place).
                refusal = Files::lastFailureText(QStringLiteral("程序无法运行"));
            }
        }
        ok = folders;
    }
    if (!ok) {
        CloseDbConnection();
        if (refusal.isEmpty())
            refuseDatabase();
        else
            refuseDatabase(refusal);
        return false;
    }
    return true;
}

bool CheckDatabase()
{
    const QString path = DatabasePath();
    if (refusedAsLinkOut(path))
        return false;
    const QString note = cleanExitNotePath();
    const QByteArray identity = fileIdentity(path);
    QFile noted(note);
    const bool leftAsIs = !identity.isEmpty() && noted.open(QIODevice::ReadOnly) && noted.read(256) == identity;
    noted.close();
    QFile::remove(note);
    // A masked header is restored first, as the open does. A save killed while the program was
    // open left the header unmasked and its journal beside the file: the check's open lets
    // SQLite roll that back before anything judges the file, and the first page it puts back is
    // unmasked too, since SQLite only ever read the file unmasked. A header masked over such a
    // journal is no obstacle either: the rollback writes the journal's first page over it.
    Db::Error error;
    if (UnmaskToOpen(path, &error) && (leftAsIs ? schemaReadable(path, &error) : Db::quickCheck(path, &error))) {
        g_databaseInHand = true;
        return true;
    }
    refuseDatabase(startRefusalText(path, error));
    return false;
}

QString DatabaseLinkOutText(const QString& path, const QString& outcome)
{
    const QString link = Files::linkOutOf(path);
    if (link.isEmpty())
        return {};
    qCWarning(lkDb).noquote() << "database refused: a link out of its folder at" << link;
    return DiskSpace::failureText(link, DiskSpace::Cause::LinkOut, outcome, link);
}

bool UnmaskToOpen(const QString& path, Db::Error* error, bool* unmasked)
{
    if (unmasked)
        *unmasked = false;
    QByteArray head;
    Db::Error readError;
    if (!Db::readHead(path, int(kSignature.size()), &head, nullptr, &readError)) {
        // A file that is not there is the open's to tell; one whose header could not be read is
        // told by the read's cause.
        if (readError.systemCode == ENOENT || !QFileInfo(path).isFile())
            return true;
        if (error)
            *error = readError;
        return false;
    }
    if (head != kMaskedSignature)
        return true;
    // The header is written only into a file that no other program has in hand.
    if (Db::heldByAnotherProgram(path, error))
        return false;
    UnmaskDatabaseHeader(path);
    if (unmasked)
        *unmasked = true;
    return true;
}

DatabaseFailure DatabaseFailureOf(const QString& path, const Db::Error& error, bool restart)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString then = restart ? QStringLiteral("后重新启动程序！") : QStringLiteral("后再试。");
    if (error.journalLeft) {
        const QString folder = QFileInfo(path).absolutePath();
        const QString link = Files::linkOutOf(path);
        const DiskSpace::Cause cause = !link.isEmpty() ? DiskSpace::Cause::LinkOut : DiskSpace::causeOf(error, path);
        qCWarning(lkDb).noquote() << "database refused: the journal of a killed save beside" << path
                                  << "could not be rolled back:" << error.description;
        // On a disk that is read-only another place would not help: the journal is rolled back
        // where it lies.
        return {QStringLiteral("%1，上次中断的保存留下的“%2”无法撤销")
                    .arg(DiskSpace::causeText(folder, cause, link), file + QStringLiteral("-journal")),
                cause == DiskSpace::Cause::ReadOnly
                    ? QStringLiteral("请让该磁盘可以写入后再启动程序，数据库将恢复到上次保存完成时的样子。")
                    : DiskSpace::advice(cause)};
    }
    if (error.held) {
        // A reader's open transaction keeps saves out but lets this program read: it is told as
        // what it is, not as a hold that keeps everybody out.
        const bool reading = Db::onlyReadersHold(path);
        qCWarning(lkDb).noquote() << "database refused: another program" << (reading ? "reads" : "holds") << path;
        return {(reading ? QStringLiteral("数据库“%1”正被其他程序读取") : QStringLiteral("数据库“%1”正被其他程序独占使用"))
                    .arg(file),
                QStringLiteral("请关闭正在使用它的程序") + then};
    }
    if (!QFileInfo(path).isFile())
        return {QStringLiteral("找不到数据库“%1”").arg(file), QStringLiteral("请把该用户的数据库文件放回原处") + then};
    if (error.damaged)
        return {QStringLiteral("数据库“%1”已损坏").arg(file),
                restart ? QStringLiteral("请用该用户最近的数据库备份替换它后重新启动程序！")
                        : QStringLiteral("请用最近的数据库备份恢复数据库后再试。"),
                true};
    // SQLite could not read it: what reading it says, where that names a cause, else SQLite's own
    // code (a failure of the disk is never told as a file of another format).
    DiskSpace::Cause cause = DiskSpace::causeOfErrno(error.systemCode ? error.systemCode : readProbe(path));
    if (cause == DiskSpace::Cause::Other && !error.systemCode)
        cause = DiskSpace::causeOf(error, path);
    if (cause != DiskSpace::Cause::Other)
        return {DiskSpace::causeText(path, cause, {}, true), DiskSpace::advice(cause)};
    return {QStringLiteral("无法读取数据库“%1”").arg(file), QStringLiteral("请检查该文件") + then, true};
}

QString DatabaseUnreadableText(const QString& source, const QString& outcome)
{
    Db::Error error;
    if (Db::quickCheck(source, &error) || DiskSpace::causeOf(error, source) != DiskSpace::Cause::DiskError)
        return {};
    return DiskSpace::causeText(source, DiskSpace::Cause::DiskError, {}, true) + QStringLiteral("，%1。\r").arg(outcome) +
           DiskSpace::advice(DiskSpace::Cause::DiskError);
}

QString DatabaseFailureText(const QString& path, const Db::Error& error, const QString& outcome, bool restart)
{
    const DatabaseFailure failure = DatabaseFailureOf(path, error, restart);
    return failure.cause + QStringLiteral("，%1。\r").arg(outcome) + failure.advice;
}

bool ToldDatabaseHeld(const Db::Error& error, const QString& outcome, QWidget* parent)
{
    if (!error.held)
        return false;
    Dialogs::msgBox(DatabaseFailureText(DatabasePath(), error, outcome, false), Dialogs::Style::Exclamation,
                    QStringLiteral("错误"), parent);
    return true;
}

bool RefusedWhileDatabaseHeld(const QString& notDone, QWidget* parent)
{
    Db::Error held;
    return Db::heldByAnotherProgram(DatabasePath(), &held) && ToldDatabaseHeld(held, notDone, parent);
}

QString DatabaseActionFailureText(const Db::Error& error, const QString& outcome)
{
    const QString path = DatabasePath();
    if (!error.held && !error.journalLeft && !error.damaged) {
        // A statement that failed on the disk: its cause is read from SQLite's code or the errno.
        const DiskSpace::Cause cause = DiskSpace::causeOf(error, path);
        if (cause != DiskSpace::Cause::Other)
            return DiskSpace::failureText(QFileInfo(path).absolutePath(), cause, outcome);
    }
    return DatabaseFailureText(path, error, outcome, false);
}

void TellDatabaseFailure(const Db::Error& error, const QString& outcome, QWidget* parent)
{
    Dialogs::msgBox(DatabaseActionFailureText(error, outcome), Dialogs::Style::Exclamation, QStringLiteral("错误"),
                    parent);
}

namespace {

// Whether the compacted copy is a whole database, every index holding as many entries as its table
// has rows: a copy that is not never takes the place of anything. When it is not, error says why:
// the database itself is damaged (SQLite's full check finds it so), else the copy alone is not whole.
bool compactedCopyWhole(const QString& source, const QString& copy, Db::Error* error)
{
    if (Db::indexesMatchTables(copy, error))
        return true;
    qCWarning(lkDb).noquote() << "the compacted copy" << copy << "is not whole:" << error->description;
    if (Db::Error sourceError; !Db::integrityCheck(source, &sourceError) && sourceError.damaged)
        *error = sourceError;
    else
        error->damaged = false;  // the database is whole: told by the copy's failure alone
    return false;
}

}  // namespace

bool CompactDatabase(const QString& targetPath)
{
    if (RefusedWhileFilesPending(kNotCompacted))
        return false;
    const QString source = DatabasePath();
    // Compaction unmasks the file's header and may replace the file: never through a link.
    if (const QString refusal = DatabaseLinkOutText(source, kNotCompacted); !refusal.isEmpty()) {
        Dialogs::msgBox(refusal, Dialogs::Style::Exclamation, QStringLiteral("错误"));
        return false;
    }
    // Names match without regard to case: an existing target in another spelling is the target.
    const QString target = Paths::findCaseInsensitive(targetPath);
    frmShowInfo& info = frmShowInfo::instance();
    info.setTip(QStringLiteral("正在准备压缩数据库……"));
    info.show();
    Clock::doEvents();
    Clock::pause(1500);
    info.setTip(QStringLiteral("正在压缩数据库……"));
    Clock::doEvents();

    Db::Error error;
    int placeCode = 0;  // the errno of placing the finished copy
    bool ok = checkTarget(source, target, &error);
    const bool targetRefused = !ok;  // error.description is then the program's own refusal
    // The copy is made under a temporary name and replaces the previous one (if any) only
    // when it is complete, so an interrupted or failed compaction keeps the previous copy.
    // Leftovers of earlier interrupted runs go first.
    const QString folder = QFileInfo(target).absolutePath();
    Files::removeStaleTemporaries(folder);
    const QString temp = Files::temporarySibling(target);
    if (ok)
        ok = UnmaskToOpen(source, &error) && Db::vacuumIntoNewFile(source, temp, &error) &&
             compactedCopyWhole(source, temp, &error);
    if (ok) {
        info.showBar(true);
        for (int i = 0; i <= 10; ++i) {
            info.setProgress(i, 11);
            Clock::doEvents();
        }
        info.setProgress(11, 11);
        info.setTip(QStringLiteral("压缩完成！"));
        Clock::doEvents();
        Clock::pause(2000);
        errno = 0;
        ok = MaskDatabaseHeader(temp) && Files::replace(temp, target);
        if (!ok) {
            placeCode = errno ? errno : EIO;
            qCWarning(lkDb).noquote() << "the compacted copy could not replace" << target << ':'
                                      << std::strerror(placeCode);
        }
    }
    if (!ok) {
        QFile::remove(temp);
        // The cause is read from the failure itself: the refused link, the errno of a file step,
        // or SQLite's code.
        const QString link = Files::linkOutOf(target);
        const DiskSpace::Cause cause = !link.isEmpty() ? DiskSpace::Cause::LinkOut
                                       : placeCode     ? DiskSpace::causeOfErrno(placeCode)
                                                       : DiskSpace::causeOf(error, temp);
        // The database itself: held by another program, a killed save's journal beside it, damaged.
        if (error.journalLeft || error.held || error.damaged)
            Dialogs::msgBox(DatabaseFailureText(source, error, kNotCompacted, false), Dialogs::Style::Exclamation,
                            QStringLiteral("错误"));
        else if (const QString unreadable = cause == DiskSpace::Cause::DiskError && !placeCode
                                                ? DatabaseUnreadableText(source, kNotCompacted)
                                                : QString();
                 !unreadable.isEmpty())
            Dialogs::msgBox(unreadable, Dialogs::Style::Exclamation, QStringLiteral("错误"));
        else if (cause != DiskSpace::Cause::Other || placeCode || error.systemCode)
            Dialogs::msgBox(DiskSpace::failureText(folder, cause, kNotCompacted, link), Dialogs::Style::Exclamation,
                            QStringLiteral("错误"));
        else
            // No cause the clerk can act on is known: the number alone, never SQLite's own words.
            Dialogs::msgBox(QStringLiteral("未知错误！\r错误号：") + QString::number(error.number) +
                                (targetRefused ? error.description : QString()) + QStringLiteral("。"),
                            Dialogs::Style::Exclamation, QStringLiteral("错误"));
        // Never written while another program holds it.
        if (!error.held)
            UnmaskDatabaseHeader(source);
    }
    frmShowInfo::unload();
    return ok;
}

DatabaseReplacementGuard::DatabaseReplacementGuard(Db::Error* error)
{
    const QString path = DatabasePath();
    // A reader of another program's is found before the new file is made in vain.
    if (Db::openByAnotherProgram(path, error))
        return;
    m_lock.emplace(path, error);
    if (!m_lock->held())
        m_lock.reset();
}

bool DatabaseReplacementGuard::keepEveryoneOut(Db::Error* error)
{
    if (m_lock && m_lock->keepEveryoneOut(error))
        return true;
    // A lock left half way to the exclusive one keeps this program's own readers out too, the
    // look that tells the clerk who holds the file among them: the file is let go.
    m_lock.reset();
    return false;
}

QString DatabaseReplacementGuard::refusalText(const Db::Error& error, const QString& outcome)
{
    // The lock is taken on the file itself: a right or a disk that refuses it is the file's.
    const QString path = DatabasePath();
    const DiskSpace::Cause cause = DiskSpace::causeOfErrno(error.systemCode);
    if (!error.held && !error.journalLeft && cause != DiskSpace::Cause::Other && QFileInfo(path).isFile())
        return DiskSpace::causeText(path, cause) + QStringLiteral("，%1。\r").arg(outcome) + DiskSpace::advice(cause);
    return DatabaseActionFailureText(error, outcome);
}

void DatabaseReplacementGuard::tellRefusal(const Db::Error& error, const QString& outcome, QWidget* parent)
{
    Dialogs::msgBox(refusalText(error, outcome), Dialogs::Style::Exclamation, QStringLiteral("错误"), parent);
}

DatabaseCopy CopyDatabaseOver(const QString& source, const QString& target, Db::Error* error)
{
    bool unreadable = false;
    const bool made = Files::replaceBy(
        target,
        [&](int fd) {
            int code = 0;
            const bool read = Db::readCommittedBytes(
                source,
                [&](const char* data, qint64 size) {
                    if (Files::writeAll(fd, data, size))
                        return true;
                    code = errno ? errno : EIO;
                    return false;
                },
                error);
            // A failed write is the temporary's, told by the file layer; a failed read is told
            // by error.
            unreadable = !read && !code;
            errno = code;
            return read;
        });
    if (made)
        return DatabaseCopy::Made;
    if (unreadable)
        return DatabaseCopy::Unreadable;
    if (error) {
        const Files::Failure failure = Files::lastFailure();
        *error = {};
        error->number = -1;
        error->description = Files::causeText(failure) + u'。';
        error->systemCode = failure.code;
    }
    return DatabaseCopy::Unwritten;
}

namespace {

// Where the automatic backup of source (file.dat) goes: empty when no copy is due now (no
// database, no Backup folder, a set of files left half replaced, a link out of the user folder).
QString autoBackupTarget(const QString& source)
{
    const QString folder = Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("Backup")));
    // file.aub stays the copy of a database that was whole.
    if (!QFileInfo(source).isFile() || !QFileInfo(folder).isDir() || !UserPendingSets().isEmpty() ||
        Files::leadsOutOfFolder(source))
        return {};
    return Paths::join(folder, QStringLiteral("file.aub"));
}

// What the clerk keeps when the copy at target is not made: the earlier copy, or none at all when
// this was to be the first.
QString autoBackupKept(const QString& target)
{
    return (QFileInfo::exists(target) ? QStringLiteral("自动备份“%1”未更新，其中仍是上次的备份")
                                      : QStringLiteral("自动备份“%1”未建立，目前没有自动备份"))
        .arg(QDir::toNativeSeparators(target));
}

}  // namespace

bool AutoBackupHeld(QString* notMade)
{
    const QString source = DatabasePath();
    const QString target = autoBackupTarget(source);
    Db::Error error;
    if (target.isEmpty() || !Db::heldByAnotherProgram(source, &error))
        return false;
    qCWarning(lkDb).noquote() << "the automatic backup copy keeps its earlier state:" << source
                              << "is held by another program";
    if (notMade)
        *notMade = DatabaseFailureText(source, error, autoBackupKept(target), false);
    return true;
}

bool SaveAutoBackup(QString* notMade, bool* held)
{
    if (held)
        *held = false;
    const QString source = DatabasePath();
    // The copy is taken as a reader takes the file, beside the target and then swapped in: the
    // earlier copy, the one a clerk restores from, is never replaced by a torn or half-written one.
    const QString target = autoBackupTarget(source);
    if (target.isEmpty())
        return true;
    const QString outcome = autoBackupKept(target);
    Db::Error error;
    switch (CopyDatabaseOver(source, target, &error)) {
    case DatabaseCopy::Made:
        return true;
    case DatabaseCopy::Unreadable:
        if (notMade)
            *notMade = DatabaseFailureText(source, error, outcome, false);
        if (held)
            *held = error.held;
        qCWarning(lkDb).noquote() << "the automatic backup copy keeps its earlier state:" << source
                                  << (error.held          ? "is held by another program"
                                      : error.journalLeft ? "has a save left unfinished beside it"
                                      : error.damaged     ? "is damaged"
                                                          : "could not be read")
                                  << '(' << error.description << ')';
        return false;
    case DatabaseCopy::Unwritten:
        qCWarning(lkDb).noquote() << "the automatic backup copy keeps its earlier state:" << target
                                  << "could not be written:" << error.description;
        if (notMade) {
            QString cause = error.description;
            if (cause.endsWith(u'。'))
                cause.chop(1);
            *notMade = cause + QStringLiteral("，") + outcome + u'。';
        }
        return false;
    }
    return false;
}

QString PendingRefusalText(const QString& notDone)
{
    return PendingRefusalText(notDone, UserPendingSets());
}

QString PendingRefusalText(const QString& notDone, const QList<Files::PendingSet>& sets)
{
    if (sets.isEmpty())
        return {};
    return PendingFilesText(notDone + QStringLiteral("：一组文件尚未全部替换，程序下次启动时将完成或撤销这次替换。"
                                                     "请退出并重新启动程序！"),
                            sets);
}

bool RefusedWhileFilesPending(const QString& notDone, QWidget* parent)
{
    const QString text = PendingRefusalText(notDone);
    if (text.isEmpty())
        return false;
    qCWarning(lkFiles).noquote() << "refused while a set of files is left half replaced:" << notDone;
    Dialogs::msgBox(text, Dialogs::Style::Exclamation, QStringLiteral("错误"), parent);
    return true;
}

int CountRecords(const QString& table, const RecordFilter& filter, Db::Error* error)
{
    Db::Error schemaError;
    const QString name = schemaTableName(table, &schemaError);
    if (schemaError.isSet()) {
        if (error)
            *error = schemaError;
        return -1;
    }
    if (name.isEmpty()) {
        if (error) {
            error->number = -1;
            error->description = QStringLiteral("找不到表 ") + table;
        }
        return -1;
    }
    QString where;
    QVariantList params;
    if (!filterSql(name, filter, &where, &params, &schemaError)) {
        if (error && schemaError.isSet()) {
            *error = schemaError;
        } else if (error) {
            error->number = -1;
            error->description = QStringLiteral("找不到字段 ") + filter.column;
        }
        return -1;
    }
    const QVariant n = Db::scalar(DbConnection(), QStringLiteral("SELECT count(*) FROM ") + Db::quote(name) + where,
                                  params, error);
    return n.isValid() ? n.toInt() : -1;
}

int ReplaceInTable(const QString& table, const QString& find, const QString& replacement, const RecordFilter& filter,
                   const QStringList& keepColumns, Db::Error* error)
{
    auto fail = [error](const QString& description) {
        if (error && !error->isSet()) {
            error->number = -1;
            error->description = description;
        }
        return 0;
    };
    // An empty find text would change nothing; it is not "found" anywhere.
    if (find.isEmpty())
        return 0;
    Db::Error schemaError;
    const QString name = schemaTableName(table, &schemaError);
    if (schemaError.isSet()) {
        if (error)
            *error = schemaError;
        return 0;
    }
    if (name.isEmpty())
        return fail(QStringLiteral("找不到表 ") + table);
    QString where;
    QVariantList params;
    if (!filterSql(name, filter, &where, &params, &schemaError)) {
        if (schemaError.isSet() && error)
            *error = schemaError;
        return schemaError.isSet() ? 0 : fail(QStringLiteral("找不到字段 ") + filter.column);
    }

    BusyCursor cursor;
    const QSqlDatabase db = DbConnection();
    const QStringList columns = Db::columnNames(db, name, &schemaError);
    const QStringList types = schemaError.isSet() ? QStringList() : Db::columnTypes(db, name, &schemaError);
    if (schemaError.isSet()) {
        if (error)
            *error = schemaError;
        return 0;
    }
    QStringList textColumns;
    for (int i = 0; i < columns.size(); ++i)
        if (types.value(i).startsWith(QStringLiteral("TEXT")) && !keepColumns.contains(columns[i], Qt::CaseInsensitive))
            textColumns << columns[i];
    if (textColumns.isEmpty())
        return 0;

    QStringList selected;
    for (const QString& c : textColumns)
        selected << Db::quote(c);
    // Only rows in which some text column holds the find text (exactly, letter case counting).
    QStringList contains;
    for (const QString& c : selected) {
        contains << QStringLiteral("instr(") + c + QStringLiteral(", ?) > 0");
    }
    QVariantList allParams = params;
    for (int i = 0; i < selected.size(); ++i)
        allParams << find;
    // The filter picks the rows by their numbers first: the number column's index holds them,
    // so only the rows that pass are read from the table.
    const QString sql = QStringLiteral("SELECT rowid, ") + selected.join(u',') + QStringLiteral(" FROM ") +
                        Db::quote(name) + QStringLiteral(" WHERE ") +
                        (where.isEmpty() ? QString()
                                         : QStringLiteral("rowid IN (SELECT rowid FROM ") + Db::quote(name) + where +
                                               QStringLiteral(") AND ")) +
                        u'(' + contains.join(QStringLiteral(" OR ")) + u')';
    Db::Transaction transaction(db);
    if (!transaction.ok())
        return fail(QStringLiteral("无法开始事务"));
    const auto rows = Db::query(db, sql, allParams, error);
    if (!rows)
        return fail(QStringLiteral("无法读取表 ") + name);
    // One update statement per text column, prepared when first needed.
    std::vector<std::unique_ptr<Db::Statement>> updates(static_cast<size_t>(textColumns.size()));
    int count = 0;
    for (int r = 0; r < rows->recordCount(); ++r) {
        const QVariant rowid = rows->value(r, 0);
        // From the last field to the first.
        for (int c = textColumns.size() - 1; c >= 0; --c) {
            const QVariant v = rows->value(r, c + 1);
            if (v.isNull())
                continue;
            const QString old = v.toString();
            if (!old.contains(find, Qt::CaseSensitive))
                continue;
            QString changed = old;
            changed.replace(find, replacement, Qt::CaseSensitive);
            if (changed == old)
                continue;
            auto& update = updates[static_cast<size_t>(c)];
            if (!update)
                update = std::make_unique<Db::Statement>(db, QStringLiteral("UPDATE ") + Db::quote(name) +
                                                                 QStringLiteral(" SET ") + Db::quote(textColumns[c]) +
                                                                 QStringLiteral(" = ? WHERE rowid = ?"));
            if (!update->exec({changed, rowid}, nullptr, error))
                return fail(QStringLiteral("无法更新表 ") + name);  // the transaction rolls back
            ++count;
        }
    }
    return transaction.commit() ? count : fail(QStringLiteral("无法提交"));
}

void ResetState()
{
    CurrentUser.clear();
    UserFolder.clear();
    CurrentYear.clear();
    FirstRunOptions = DrawingEnabled = FileViewerOn = ConfigRepaired = false;
    AboutPageUrl.clear();
    PendingOperation.clear();
    ExitChecked = RestoreAfterExit = ClipWindowShown = QueryWindowOpen = false;
    PendingExitLook = {};
    ModifyMode = BrowsingRecord = CameFromQuery = false;
    QueryRecordName.clear();
    QueryRecordNo.clear();
    QueryRequisitionNo.clear();
    FocusedFieldIndex = 0;
    CurrentReportStyle.clear();
    CachedLinkSymbol.clear();
    CachedEndSymbol.clear();
    TreeRecordName.clear();
    TreeRecordNo.clear();
    LeafText.clear();
    ScratchNode = nullptr;
    TypeNames.clear();
    ClassNames.clear();
    NumberTaken = false;
    SaveTypeIndex = SaveClassIndex = 0;
    CopyToList.clear();
    SendToList.clear();
    AnnexTopicList.clear();
    AnnexNoList.clear();
    AnnexPagesList.clear();
    HtmlExportBusy = false;
    RefuseStart = nullptr;
    g_databaseInHand = false;
}

}  // namespace modGeneral
