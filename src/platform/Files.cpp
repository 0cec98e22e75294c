#include "platform/Files.h"

#include "platform/DiskSpace.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {
namespace {

bool g_singleInstanceHeld = false;
RenameFunction g_rename = ::rename;
StepFunction g_finishStep = nullptr;
RemoveFunction g_remove = ::unlink;
// The temporaries and old files of sets that could be neither finished nor undone yet: the next
// start still needs them.
QSet<QString> g_held;
// The last failure of this thread, for a caller that shows its cause.
thread_local Failure t_lastFailure;
// The sets left pending and not settled since: each journal's name, the set, and its targets.
struct Unsettled
{
    QString journal;
    PendingSet set;
    QStringList targets;
};
QList<Unsettled> g_pending;
MarkStore g_marks;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Notes the failure as this thread's last and gives its cause in the program's words; the log
// keeps the file's own name and the system's words.
void setError(QString* error, const QString& path, int code, bool reading = false)
{
    qCWarning(lkFiles).noquote() << (reading ? "reading a file failed at" : "writing a file failed at") << path << ':'
                                 << std::strerror(code);
    t_lastFailure = {path, code, reading, QString(), false, QString(), QString()};
    if (error)
        *error = causeText(t_lastFailure) + u'。';
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Creates temp (which must not exist) with mode 0600, fills it by fill(fd) and flushes it to
// the disk; on any failure temp is gone again.
template <typename Fill>
bool writeTemporary(const QString& temp, Fill fill, QString* error)
{
    const int fd = ::open(native(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, temp, errno);
        return false;
    }
    errno = 0;
    const bool filled = fill(fd);
    bool ok = filled && ::fsync(fd) == 0;
    const int code = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        // A fill that failed has said which file failed and why (a copy names its source when
        // reading it failed); otherwise the temporary is the file that could not be written.
        if (filled || code != 0)
            setError(error, temp, code ? code : EIO);
        ::unlink(native(temp).constData());
    }
    return ok;
}

// Copies the open file in, named from, into the open file to (and into hash, when given), up to
// its end or limit bytes; a failure to read names from, one to write leaves errno for the
// caller, which names the file it writes.
bool copyBetween(int in, const QString& from, int to, QString* error, QCryptographicHash* hash = nullptr,
                 qint64 limit = std::numeric_limits<qint64>::max())
{
    char buffer[1 << 16];
    bool ok = true;
    for (qint64 left = limit; left > 0;) {
        const ssize_t n = ::read(in, buffer, static_cast<size_t>(std::min<qint64>(sizeof buffer, left)));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, from, errno, true);
            errno = 0;
            ok = false;
            break;
        }
        if (!writeAll(to, buffer, n)) {
            ok = false;
            break;
        }
        if (hash)
            hash->addData(QByteArrayView(buffer, n));
        left -= n;
    }
    return ok;
}

// The same from the file from, opened here.
bool copyInto(const QString& from, int to, QString* error, QCryptographicHash* hash = nullptr)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(error, from, errno, true);
        errno = 0;
        return false;
    }
    const bool ok = copyBetween(in, from, to, error, hash);
    const int code = errno;
    ::close(in);
    errno = code;
    return ok;
}

// Flushes a file's content, or a folder's entries, to the disk.
bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolderOf(const QString& path)
{
    return syncPath(QFileInfo(path).absolutePath(), true);
}

// Renames from onto to and makes the new name durable.
bool renameDurably(const QString& from, const QString& to)
{
    if (g_rename(native(from).constData(), native(to).constData()) != 0)
        return false;
    syncFolderOf(to);
    return true;
}

// Replaces target in one step by a temporary beside it that fill writes in full; on any failure
// target stands as it was and no temporary is left.
template <typename Fill>
bool replaceWith(const QString& target, Fill fill, QString* error)
{
    const QString temp = temporarySibling(target);
    if (!writeTemporary(temp, fill, error))
        return false;
    if (!renameDurably(temp, target)) {
        setError(error, target, errno);
        ::unlink(native(temp).constData());
        return false;
    }
    return true;
}

// Whether a process of that id exists (one that exists but belongs to another user counts).
bool processAlive(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

enum class Owner { None, Known, Unknown };

// Whether name is one of the program's temporaries, and what it says about its owner.
Owner temporaryOwner(const QString& name, qint64* pid)
{
    // The current form, and the database's own side files of one ("-journal", "-wal", "-shm").
    static const QRegularExpression current(QStringLiteral("^.+\\.part-(\\d{1,10})-[0-9a-f]{32}(-journal|-wal|-shm)?$"));
    // An earlier form without the owner.
    static const QRegularExpression earlier(QStringLiteral("^.+\\.part-[0-9a-f]{32}(-journal|-wal|-shm)?$"));
    // Settings files written by an earlier version through a library's temporary name:
    // six random letters after the file's own name. Only mixed case counts, so that a file the
    // user named like "kd.ini.backup" is never taken for one.
    static const QRegularExpression settings(QStringLiteral("^(kd\\.ini|kd\\.bak|qx200\\.swz|kdnotice\\.ini)\\.([A-Za-z]{6})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (const auto m = current.match(name); m.hasMatch()) {
        *pid = m.captured(1).toLongLong();
        return Owner::Known;
    }
    if (earlier.match(name).hasMatch())
        return Owner::Unknown;
    if (const auto m = settings.match(name); m.hasMatch()) {
        int upper = 0;
        int lower = 0;
        for (const QChar c : m.captured(2))
            (c.isUpper() ? upper : lower) += 1;
        if (upper >= 2 && lower >= 2)
            return Owner::Unknown;
    }
    return Owner::None;
}

// Whether a file of the program's naming is stale: its owner is another copy of the program that
// is gone (or, while this copy holds the single-instance lock, any other copy).
bool ownerGone(qint64 pid)
{
    return pid != QCoreApplication::applicationPid() && (g_singleInstanceHeld || !processAlive(pid));
}

const QRegularExpression& journalName()
{
    static const QRegularExpression name(QStringLiteral("^lk-commit\\.(\\d{1,10})-[0-9a-f]{32}\\.journal$"));
    return name;
}

// The place a failure at path is told by: what stands there and refused itself (a read-only
// settings file, a folder or a link in a file's place) is named; for a temporary, a journal or a
// new file, the folder it was to be written in.
QString placeOf(const QString& path)
{
    const QFileInfo info(path);
    qint64 owner = 0;
    const bool fileItself = (info.exists() || info.isSymLink()) &&
                            temporaryOwner(info.fileName(), &owner) == Owner::None &&
                            !journalName().match(info.fileName()).hasMatch();
    return fileItself ? path : info.absolutePath();
}

// A decided set as its journal names it: the files, and whether it is being placed or undone.
struct Journal
{
    using File = Commit::File;
    QList<File> files;
    bool undoing = false;
    bool undoable = true;  // false for a journal of the first form, which keeps no old files
    QString database;      // the database whose transaction decides the set (empty: none does)
    QString mark;
    // A place outside the data root that a journal of an earlier form names, come here with a
    // copy of the data root from another place: this copy of the program leaves it alone.
    QString elsewhere;
    // A deciding database outside the journal's folder (another user's): never opened.
    bool databaseElsewhere = false;
};

QByteArray encoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding("/");
}

QString decoded(const QByteArray& line)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(line));
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The part of path below folder ("Backup/file.aub"); empty when path does not lie below it.
QString below(const QString& path, const QString& folder)
{
    if (folder.isEmpty() || folder == u'/' || !path.startsWith(folder + u'/'))
        return {};
    return path.mid(folder.size() + 1);
}

// The data root this copy of the program was started on; empty when none is known yet.
QString knownRoot()
{
    const QString root = Paths::dataRootIfKnown();
    return root.isEmpty() ? root : cleanAbsolute(root);
}

// Whether two names lead to the same folder (a link to it, or the folder itself).
bool sameFolder(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// How a journal in folder names path: below folder relative to it ("kd.ini"), elsewhere in the
// data root relative to the data root after an "@" ("@system/QX200.swz"), outside the data root
// (a folder the clerk chose) in full. An "@" never stands for itself in a name: it is encoded.
QByteArray nameIn(const QString& path, const QString& folder)
{
    if (path.isEmpty())
        return {};
    const QString clean = cleanAbsolute(path);
    if (const QString rest = below(clean, cleanAbsolute(folder)); !rest.isEmpty())
        return encoded(rest);
    if (const QString rest = below(clean, knownRoot()); !rest.isEmpty())
        return '@' + encoded(rest);
    return encoded(clean);
}

// The path a name of the current form stands for, in a journal that lies in folder (see nameIn);
// false when it leads out of the folder or the data root it is named relative to.
bool pathOf(const QByteArray& line, const QString& folder, QString* path)
{
    path->clear();
    if (line.isEmpty())
        return true;
    if (line.startsWith('@')) {
        const QString root = knownRoot();
        *path = QDir::cleanPath(root + u'/' + decoded(line.mid(1)));
        return !below(*path, root).isEmpty();
    }
    const QString text = decoded(line);
    if (text.startsWith(u'/')) {
        *path = QDir::cleanPath(text);
        return true;
    }
    *path = QDir::cleanPath(folder + u'/' + text);
    return !below(*path, folder).isEmpty();
}

// The form written now: "lk-commit 4", place or undo, the deciding database (a name in the
// journal's folder) and mark (empty lines when none), then four lines a file: temporary, target,
// old file (each named as nameIn says), and what the placed target holds.
QByteArray journalText(const Journal& journal, const QString& folder)
{
    QByteArray text("lk-commit 4\n");
    text += journal.undoing ? "undo\n" : "place\n";
    text += nameIn(journal.database, folder) + '\n' + encoded(journal.mark) + '\n';
    for (const auto& f : journal.files)
        text += nameIn(f.temp, folder) + '\n' + nameIn(f.target, folder) + '\n' + nameIn(f.old, folder) + '\n' +
                f.placed + '\n';
    return text;
}

QByteArray identityText(const QCryptographicHash& hash)
{
    return "b2:" + hash.result().toHex();
}

// What a file holds, as a copy keeps it: a hash of its content; empty when there is no regular
// file at path.
QByteArray contentIdentity(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        hash.addData(QByteArrayView(buffer, n));
    }
    ::close(fd);
    return ok ? identityText(hash) : QByteArray();
}

// What a file is for this process while it stages it: inode, size and time of last change.
QByteArray stagedFileOf(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QByteArray::number(quint64(st.st_ino)) + ':' + QByteArray::number(qint64(st.st_size)) + ':' +
           QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_ctim.tv_nsec));
}

// Whether path is the file that a journal of the third form names by "device:inode:size:time of
// last change": that very file, or a copy of it made with the data root (a copy keeps size and
// time, not device and inode).
bool isFileOfThirdForm(const QString& path, const QByteArray& placed)
{
    const QList<QByteArray> parts = placed.split(':');
    struct stat st {};
    if (parts.size() != 4 || ::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const QByteArray time = QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
    return parts[2] == QByteArray::number(qint64(st.st_size)) && parts[3] == time;
}

// Whether the target of a file whose temporary is gone holds what was staged for it.
bool isPlaced(const Journal::File& f)
{
    if (f.placed.isEmpty())
        return true;  // the first form cannot tell
    if (f.placed.startsWith("b2:"))
        return contentIdentity(f.target) == f.placed;
    return isFileOfThirdForm(f.target, f.placed);
}

// Whether path lies in the data root this copy was started on (nothing does while it is not known).
bool inDataRoot(const QString& path)
{
    return !below(cleanAbsolute(path), knownRoot()).isEmpty();
}

// Whether the folder that holds path is there: false only when it is not (or a part of the way to
// it is no folder), not when it cannot be looked at for another reason.
bool folderThere(const QString& path)
{
    struct stat st {};
    return ::stat(native(QFileInfo(path).absolutePath()).constData(), &st) == 0 ||
           (errno != ENOENT && errno != ENOTDIR);
}

// Whether path lies in a folder outside the data root that is not there (a removable disk taken
// out, a share not mounted): its file is neither placed nor gone, only out of reach.
bool outOfReach(const QString& path)
{
    return !inDataRoot(path) && !folderThere(path);
}

// The first folder out of reach that a file of the set lies in; empty when there is none. Its
// temporaries and old files lie beside their targets.
QString missingFolderOf(const QList<Commit::File>& files)
{
    for (const auto& f : files)
        if (outOfReach(f.target))
            return QFileInfo(f.target).absolutePath();
    return {};
}

// Writes the journal's text under name in one step, replacing what stood there.
bool writeJournal(const QString& name, const Journal& journal, QString* error)
{
    const QByteArray text = journalText(journal, QFileInfo(name).absolutePath());
    return replaceWith(name, [&](int fd) { return writeAll(fd, text.constData(), text.size()); }, error);
}

// Whether name is a temporary of the program's naming beside target.
bool besideAsTemporary(const QString& name, const QString& target)
{
    static const QRegularExpression suffix(QStringLiteral("^\\.part-\\d{1,10}-[0-9a-f]{32}$"));
    const QFileInfo t(name);
    const QFileInfo g(target);
    return t.isAbsolute() && g.isAbsolute() && t.absolutePath() == g.absolutePath() &&
           t.fileName().startsWith(g.fileName()) && suffix.match(t.fileName().mid(g.fileName().size())).hasMatch();
}

// A journal of an earlier form names every file in full, as the data root was where it was
// written. When it lies in another folder now (the data root copied or moved as a whole), each
// name is taken into the folder it lies in now and the data root it lies in now; a name outside
// both is left alone (journal->elsewhere). The folder it was written in: the nearest folder of
// its database or of a file it names that has the name of the folder it lies in now.
void followIntoThisDataRoot(Journal* journal, const QString& folder)
{
    QString then;
    const QString name = QFileInfo(folder).fileName();
    QStringList named{journal->database};
    for (const auto& f : std::as_const(journal->files))
        named << f.temp << f.target;
    for (const QString& path : std::as_const(named)) {
        if (!path.isEmpty()) {
            for (QString step = QFileInfo(path).absolutePath(); then.isEmpty() && step.size() > 1;
                 step = QFileInfo(step).absolutePath())
                if (QFileInfo(step).fileName() == name)
                    then = step;
        }
    }
    if (then.isEmpty() || sameFolder(then, folder))
        return;
    const QString root = knownRoot();
    const QString way = below(folder, root);
    const QString rootThen =
        !way.isEmpty() && then.endsWith(u'/' + way) ? then.left(then.size() - way.size() - 1) : QString();
    const auto follow = [&](QString& path) {
        if (path.isEmpty() || !journal->elsewhere.isEmpty())
            return;
        if (const QString rest = below(path, then); !rest.isEmpty())
            path = folder + u'/' + rest;
        else if (const QString rest = below(path, rootThen); !rest.isEmpty())
            path = root + u'/' + rest;
        else if (below(path, root).isEmpty())
            journal->elsewhere = path;
    };
    follow(journal->database);
    for (auto& f : journal->files) {
        follow(f.temp);
        follow(f.target);
        follow(f.old);
    }
}

// The journal at path, each of its names checked to be a temporary of the program's naming
// beside its target, and its database to lie in the journal's folder; false when it is not one
// the program wrote.
bool readJournal(const QString& path, Journal* journal)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString folder = cleanAbsolute(QFileInfo(path).absolutePath());
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The earlier forms: "lk-commit 1", then temporary and target, placed only; "lk-commit 2",
    // place or undo, then temporary, target and old file; "lk-commit 3" as the current form with
    // every name in full and the placed file told by device, inode, size and time.
    const QByteArray form = lines.value(0);
    const bool first = form == "lk-commit 1";
    const bool second = form == "lk-commit 2";
    const bool third = form == "lk-commit 3";
    const bool current = form == "lk-commit 4";
    if (!first && ((!second && !third && !current) || (lines.value(1) != "place" && lines.value(1) != "undo")))
        return false;
    const bool withDatabase = third || current;
    journal->undoing = !first && lines.value(1) == "undo";
    journal->undoable = !first;
    const auto pathAt = [&](qsizetype i, QString* path) {
        if (current && lines[i].startsWith('@') && knownRoot().isEmpty()) {
            // Named in a data root this copy does not know yet: left for a start that does.
            journal->elsewhere = decoded(lines[i].mid(1));
            path->clear();
            return true;
        }
        if (current)
            return pathOf(lines[i], folder, path);
        *path = lines[i].isEmpty() ? QString() : QDir::cleanPath(decoded(lines[i]));
        return path->isEmpty() || path->startsWith(u'/');
    };
    if (withDatabase) {
        if (!pathAt(2, &journal->database) || (current && lines[2].contains('/')))
            return false;
        journal->mark = decoded(lines.value(3));
    }
    const qsizetype width = first ? 2 : withDatabase ? 4 : 3;
    const qsizetype start = first ? 1 : withDatabase ? 4 : 2;
    for (qsizetype i = start; i + width - 1 < lines.size() && !lines[i].isEmpty(); i += width) {
        Journal::File file;
        if (!pathAt(i, &file.temp) || !pathAt(i + 1, &file.target) || (!first && !pathAt(i + 2, &file.old)))
            return false;
        if (withDatabase)
            file.placed = lines[i + 3];
        journal->files.append(file);
    }
    if (!current)
        followIntoThisDataRoot(journal, folder);
    if (!journal->elsewhere.isEmpty())
        return true;
    for (const auto& file : std::as_const(journal->files))
        if (!besideAsTemporary(file.temp, file.target) ||
            (!file.old.isEmpty() && !besideAsTemporary(file.old, file.target)))
            return false;
    // The records that decide the set are the user's own, in the folder of the journal.
    if (!journal->database.isEmpty() && !sameFolder(QFileInfo(journal->database).absolutePath(), folder)) {
        journal->elsewhere = journal->database;
        journal->databaseElsewhere = true;
    }
    return true;
}

// Renames every temporary that is still there onto its target, stopping at the first that
// fails. A temporary that is gone was placed before, unless its target is not the staged file:
// then it was lost, and the set cannot be finished.
bool placeAll(const Journal& journal, QString* error)
{
    for (const auto& f : journal.files) {
        struct stat st {};
        if (::lstat(native(f.temp).constData(), &st) != 0) {
            if (isPlaced(f))
                continue;
            qCWarning(lkFiles).noquote() << "a staged file is neither there nor placed:" << f.temp;
            setError(error, f.target, ENOENT);
            return false;
        }
        errno = 0;
        if (!S_ISREG(st.st_mode) || leadsOutOfFolder(f.target) || !renameDurably(f.temp, f.target)) {
            setError(error, f.target, errno ? errno : EINVAL);
            return false;
        }
    }
    return true;
}

// Gives every placed target its old content back (a target that did not exist goes again).
// While a set is undone its temporaries are left until the end, so a temporary that is still
// there names a target that was never placed. Returns whether every target is its old one;
// error (when still empty) gets why the first one is not.
bool undoAll(const Journal& journal, QString* error)
{
    bool ok = true;
    for (const auto& f : journal.files) {
        if (nameTaken(f.temp))
            continue;
        bool back = true;
        if (outOfReach(f.target)) {
            // Its folder went while the set was settled: nothing there can be told or given back.
            errno = ENOENT;
            back = false;
        } else if (f.old.isEmpty()) {
            back = ::unlink(native(f.target).constData()) == 0 || (errno == ENOENT && folderThere(f.target));
        } else if (nameTaken(f.old)) {
            back = renameDurably(f.old, f.target);
        } else if (!f.placed.isEmpty() && isPlaced(f)) {
            // An old file that is gone was given back before, unless the target is still the
            // new one: then the old content is lost and the set cannot be undone.
            errno = ENOENT;
            back = false;
        }
        if (!back && error->isEmpty())
            setError(error, f.target, errno);
        ok = back && ok;
    }
    return ok;
}

// Removes what a settled set leaves: the old files' second names, the temporaries (each second
// name before its temporary, so that an undo cut short here still tells placed from not placed)
// and last the journal. Returns whether the journal is gone; when it is not, error (and the
// thread's last failure) say why, and the set is still to be settled: its journal is read again
// by the next start, which finds every file as this one left it.
bool finish(const QString& name, const Journal& journal, QString* error = nullptr)
{
    if (g_finishStep)
        g_finishStep();
    for (const auto& f : journal.files) {
        if (!f.old.isEmpty())
            g_remove(native(f.old).constData());
        for (const char* side : {"", "-journal", "-wal", "-shm"})
            g_remove(native(f.temp + QLatin1String(side)).constData());
    }
    const bool gone = g_remove(native(name).constData()) == 0 || errno == ENOENT;
    const int code = errno;
    syncFolderOf(name);
    if (!gone)
        setError(error, name, code);
    if (g_finishStep)
        g_finishStep();
    return gone;
}

// How a set came out: placed or undone, its journal gone; placed or undone with its journal left
// (it could not be removed: the set stays pending until a start removes it); or pending.
enum class Settled { Placed, Undone, PlacedJournalLeft, UndoneJournalLeft, Pending };

bool settledWhole(Settled settled)
{
    return settled == Settled::Placed || settled == Settled::Undone;
}

// Carries the decided set of the journal at name through: every file placed, or, when one cannot
// be, the journal turned to undoing and every file given back. Pending when neither could be
// done now: the journal stays. error gets why a file could not be placed (or, for a set that was
// being undone already, given back). undoWritten: the journal on the disk says undoing already
// (a set undone when interrupted), while this call still places it.
Settled settleByRecords(const QString& name, const Journal& journal, QString* error);

QString linkOut(const QString& path);

// Whether the set may be settled by this copy of the program: it names no place outside the data
// root it came with, and none of its files is reached through a link out of its folder. Else
// false, with why as the thread's last failure and in error.
bool settledHere(const Journal& journal, QString* error)
{
    if (journal.databaseElsewhere) {
        qCWarning(lkFiles).noquote() << "a journal's deciding database lies outside its folder, not opened:"
                                     << journal.elsewhere;
        t_lastFailure = {journal.elsewhere, 0, false, QString(), false,
                         QStringLiteral("上次未完成的文件替换以“%1”中的记录为准，该文件不在这组文件所在的文件夹中，"
                                        "程序不打开它")
                             .arg(QDir::toNativeSeparators(journal.elsewhere)),
                         QStringLiteral("请检查该用户文件夹是否被改动过后重新启动程序！")};
    } else if (!journal.elsewhere.isEmpty()) {
        qCWarning(lkFiles).noquote() << "a journal names a file outside its data root, left alone:" << journal.elsewhere;
        t_lastFailure = {journal.elsewhere, 0, false, QString(), false,
                         QStringLiteral("上次未完成的文件替换涉及数据文件夹之外的“%1”，程序不改动那里的文件")
                             .arg(QDir::toNativeSeparators(journal.elsewhere)),
                         QStringLiteral("请先在原来的数据文件夹上启动一次程序，让它完成那次替换，再复制或移动数据文件夹。")};
    } else {
        QStringList paths{journal.database};
        for (const auto& f : journal.files)
            paths << f.temp << f.target << f.old;
        const auto out = std::find_if(paths.cbegin(), paths.cend(),
                                      [](const QString& p) { return !p.isEmpty() && !linkOut(p).isEmpty(); });
        if (out == paths.cend())
            return true;
        const QString link = linkOut(*out);
        qCWarning(lkFiles).noquote() << "a set is not settled through a link out of its folder:" << link;
        t_lastFailure = {*out, 0, false, link, false, QString(), QStringLiteral("请删除该链接后重新启动程序！")};
    }
    if (error)
        *error = causeText(t_lastFailure) + u'。';
    return false;
}

// Whether the set waits for a folder out of reach (see PendingSet): it is then left as it stands,
// with why as the thread's last failure and in error.
bool waitsForFolder(const Journal& journal, QString* error)
{
    const QString missing = missingFolderOf(journal.files);
    if (missing.isEmpty())
        return false;
    qCWarning(lkFiles).noquote() << "a set waits for a folder that is not there:" << missing;
    Failure why;
    why.path = missing;
    why.code = ENOENT;
    why.told = QStringLiteral("文件夹“%1”不存在，存放它的磁盘可能已取下").arg(QDir::toNativeSeparators(missing));
    why.advice = QStringLiteral("请插回该磁盘后重新启动程序，程序将完成或撤销那次替换。");
    t_lastFailure = why;
    if (error)
        *error = causeText(t_lastFailure) + u'。';
    return true;
}

Settled settle(const QString& name, Journal journal, QString* error, bool undoWritten = false)
{
    if (!settledHere(journal, error) || waitsForFolder(journal, error))
        return Settled::Pending;
    if (!journal.mark.isEmpty())
        return settleByRecords(name, journal, error);
    QString why;
    Failure cause;  // the failure why tells of
    Settled settled = Settled::Undone;
    if (!journal.undoing) {
        if (placeAll(journal, &why))
            return finish(name, journal, error) ? Settled::Placed : Settled::PlacedJournalLeft;
        cause = t_lastFailure;
        // Turned to undoing only when a file was placed already: otherwise the old set stands.
        const bool placedOne = std::any_of(journal.files.cbegin(), journal.files.cend(),
                                           [](const Journal::File& f) { return !nameTaken(f.temp); });
        journal.undoing = true;
        if (placedOne && !undoWritten && (!journal.undoable || !writeJournal(name, journal, nullptr)))
            settled = Settled::Pending;
    }
    if (settled != Settled::Pending) {
        const bool told = !why.isEmpty();
        if (undoAll(journal, &why)) {
            QString left;
            if (!finish(name, journal, &left)) {
                settled = Settled::UndoneJournalLeft;
                if (!told) {
                    why = left;
                    cause = t_lastFailure;
                }
            }
        } else {
            settled = Settled::Pending;
            if (!told)
                cause = t_lastFailure;
        }
    }
    // The failure that error tells of stays this thread's last, whatever was tried after it.
    if (!why.isEmpty())
        t_lastFailure = cause;
    if (error && !why.isEmpty())
        *error = why;
    return settled;
}

// Settles a set decided by records: finished when the mark of its transaction is in the
// database, undone when it is not; the way is never turned, since the records went that way.
// Pending when the database cannot tell now, or the files cannot be moved. The mark goes only
// once the journal is gone.
Settled settleByRecords(const QString& name, const Journal& journal, QString* error)
{
    Failure unknown;
    const MarkState state =
        g_marks.lookUp ? g_marks.lookUp(journal.database, journal.mark, &unknown) : MarkState::Unknown;
    QString why;
    if (state == MarkState::Unknown) {
        qCWarning(lkFiles).noquote() << "the database that decides a set cannot tell whether it committed:"
                                     << journal.database;
        if (unknown.told.isEmpty()) {
            setError(&why, journal.database, EIO, true);
        } else {
            t_lastFailure = unknown;
            why = causeText(unknown) + u'。';
        }
    } else if (state == MarkState::Committed ? placeAll(journal, &why) : undoAll(journal, &why)) {
        if (!finish(name, journal, error))
            return state == MarkState::Committed ? Settled::PlacedJournalLeft : Settled::UndoneJournalLeft;
        if (g_marks.forget)
            g_marks.forget(journal.database, journal.mark);
        return state == MarkState::Committed ? Settled::Placed : Settled::Undone;
    }
    if (error)
        *error = why;
    return Settled::Pending;
}

// Notes the set of the journal at name as pending (once), so that none of its files is written
// until it is settled; cause is why it could not be settled.
void notePending(const QString& name, const Journal& journal, const Failure& failure)
{
    const QString cause = causeText(failure);
    for (const Unsettled& u : std::as_const(g_pending))
        if (u.journal == name)
            return;
    Unsettled u{name, PendingSet{QFileInfo(name).absolutePath(), cause, failure.advice, {}}, {}};
    for (const auto& f : journal.files)
        u.targets << QFileInfo(f.target).absoluteFilePath();
    if (std::none_of(journal.files.cbegin(), journal.files.cend(),
                     [](const Journal::File& f) { return inDataRoot(f.target); }))
        u.set.waitsFor = missingFolderOf(journal.files);
    g_pending.append(u);
}

// The set of the journal at name is settled: its files are whole again.
void noteSettled(const QString& name)
{
    g_pending.removeIf([&](const Unsettled& u) { return u.journal == name; });
}

// True when target belongs to no pending set; else false, with the message in *error.
bool outsidePendingSets(const QString& target, QString* error)
{
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const auto set = std::find_if(g_pending.cbegin(), g_pending.cend(),
                                  [&](const Unsettled& u) { return u.targets.contains(absolute); });
    if (set == g_pending.cend())
        return true;
    qCWarning(lkFiles).noquote() << "writing a file of a pending set refused at" << target;
    t_lastFailure = {target, 0, false, QString(), true, QString(), QString()};
    // A set held up by something a restart does not mend (its database held by another program)
    // says what holds it and what to do: a file every user shares stays unwritten until then.
    if (!set->set.advice.isEmpty()) {
        t_lastFailure.told = QStringLiteral("“%1”属于一组尚未全部替换的文件（文件夹：%2；原因：%3），在那组文件完成或"
                                            "撤销之前程序不写入它")
                                 .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(set->set.folder),
                                      set->set.cause);
        t_lastFailure.advice = set->set.advice;
    }
    if (error)
        *error = causeText(t_lastFailure) + u'。' +
                 (t_lastFailure.advice.isEmpty() ? QStringLiteral("请退出并重新启动程序！") : t_lastFailure.advice);
    return false;
}

// The journals in folder (not below it) and the process id each names.
QList<QPair<QString, qint64>> journalsIn(const QString& folder)
{
    QList<QPair<QString, qint64>> found;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("lk-commit.*.journal")},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const auto m = journalName().match(f.fileName());
        if (m.hasMatch() && !f.isSymLink())
            found.append({f.absoluteFilePath(), m.captured(1).toLongLong()});
    }
    return found;
}

// The temporaries and old files that the journals of folder and of the data root's folders still
// need: a user's set may stage a file in a folder every user shares (the user store's), while its
// journal lies in that user's own folder, which another user's start does not settle.
QSet<QString> namedByJournals(const QString& folder)
{
    QStringList folders{folder};
    if (const QString root = Paths::dataRootIfKnown(); !root.isEmpty())
        folders << root << foldersOfDataRoot();
    QSet<QString> named;
    for (const QString& f : std::as_const(folders)) {
        for (const auto& [name, pid] : journalsIn(f)) {
            Journal journal;
            if (!readJournal(name, &journal))
                continue;
            for (const auto& file : std::as_const(journal.files))
                named << file.temp << file.old;
        }
    }
    return named;
}

// Whether path is a symbolic link that leads out of the folder it stands in.
bool nameLeadsOut(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return false;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    QString resolved = info.canonicalFilePath();
    // Where the target's folder cannot be searched, Qt gives back the link's own name: that says
    // nothing about where it leads, so the link's text is followed as for a dangling link.
    if (resolved == folder + u'/' + info.fileName())
        resolved.clear();
    if (resolved.isEmpty()) {
        // A dangling link: where it would create its file.
        const QFileInfo target(info.symLinkTarget());
        const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
        if (parent.isEmpty())
            return true;
        resolved = parent + u'/' + target.fileName();
    }
    return folder.isEmpty() || !resolved.startsWith(folder + u'/');
}

// The link through which writing path would leave where it belongs (path itself, or a folder of
// the data root on the way to it that leads out of the data root); empty when there is none.
QString linkOut(const QString& path)
{
    if (nameLeadsOut(path))
        return path;
    const QString known = Paths::dataRootIfKnown();
    if (known.isEmpty())
        return {};
    const QString root = QDir::cleanPath(QFileInfo(known).absoluteFilePath());
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    if (!folder.startsWith(root + u'/'))
        return {};
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    QString step = root;
    for (const QString& part : folder.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        step += u'/' + part;
        const QFileInfo info(step);
        if (!info.isSymLink())
            continue;
        const QString resolved = info.canonicalFilePath();
        if (canonicalRoot.isEmpty() || resolved.isEmpty() ||
            (resolved != canonicalRoot && !resolved.startsWith(canonicalRoot + u'/')))
            return step;
    }
    return {};
}

// True when writing path goes through no link out of where it belongs; else false, with the
// message that names the link in *error.
bool staysInside(const QString& path, QString* error)
{
    const QString link = linkOut(path);
    if (link.isEmpty())
        return true;
    qCWarning(lkFiles).noquote() << "refused to write through a link out of its folder:" << link;
    t_lastFailure = {path, 0, false, link, false, QString(), QString()};
    if (error)
        *error = DiskSpace::linkOutText(link);
    return false;
}

// True when path may be replaced now: no link out of its folder on the way, and no set left
// half replaced that it belongs to; else false, with why in *error.
bool mayWriteNow(const QString& path, QString* error)
{
    return staysInside(path, error) && outsidePendingSets(path, error);
}

}  // namespace

bool leadsOutOfFolder(const QString& path)
{
    return !linkOut(path).isEmpty();
}

QString linkOutOf(const QString& path)
{
    return linkOut(path);
}

QString outOfFolderText(const QString& path)
{
    const QString link = linkOut(path);
    return DiskSpace::linkOutText(link.isEmpty() ? path : link);
}

Failure lastFailure()
{
    return t_lastFailure;
}

QString causeText(const Failure& f)
{
    if (!f.told.isEmpty())
        return f.told;
    if (f.pendingSet)
        return QStringLiteral("“%1”属于一组尚未全部替换的文件，程序下次启动时将完成或撤销那次替换，在此之前不再写入它")
            .arg(QDir::toNativeSeparators(f.path));
    if (!f.link.isEmpty())
        return DiskSpace::causeText(f.path, DiskSpace::Cause::LinkOut, f.link);
    return DiskSpace::causeText(placeOf(f.path), DiskSpace::causeOfErrno(f.code), QString(), f.reading);
}

QString failureText(const Failure& f, const QString& outcome)
{
    if (f.path.isEmpty())
        return outcome + QStringLiteral("。");
    const QString told = causeText(f) + QStringLiteral("，%1。\r").arg(outcome);
    if (!f.told.isEmpty())
        return told + f.advice;
    if (f.pendingSet)
        return told + QStringLiteral("请退出并重新启动程序！");
    return told + DiskSpace::advice(f.link.isEmpty() ? DiskSpace::causeOfErrno(f.code) : DiskSpace::Cause::LinkOut);
}

QString lastFailureText(const QString& outcome)
{
    return failureText(t_lastFailure, outcome);
}

QString temporarySibling(const QString& target)
{
    return target + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid()) + u'-' +
           QUuid::createUuid().toString(QUuid::Id128);
}

bool mayReplace(const QString& path, QString* error)
{
    // A file its owner made read-only is not replaced behind its back.
    const int probe = ::open(native(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        if (errno == ENOENT)
            return true;
        setError(error, path, errno);
        return false;
    }
    ::close(probe);
    return true;
}

bool mayRead(const QString& path, QString* error)
{
    const int probe = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        if (errno == ENOENT)
            return true;
        setError(error, path, errno, true);
        return false;
    }
    ::close(probe);
    return true;
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    if (!staysInside(path, error))
        return false;
    // A link inside its folder is followed: the file it points to is the one replaced.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    if (!outsidePendingSets(target, error))
        return false;
    struct stat existing {};
    const bool existed = ::stat(native(target).constData(), &existing) == 0;
    if (existed && !mayReplace(target, error))
        return false;
    return replaceWith(
        target,
        [&](int fd) {
            if (existed && ::fchmod(fd, existing.st_mode & 07777) != 0)
                return false;
            return writeAll(fd, bytes.constData(), bytes.size());
        },
        error);
}

bool copyToNew(const QString& from, const QString& to, QString* error)
{
    if (!staysInside(to, error))
        return false;
    const QString temp = temporarySibling(to);
    if (!writeTemporary(temp, [&](int fd) { return copyInto(from, fd, error); }, error))
        return false;
    const bool placed = placeNew(temp, to, error);
    ::unlink(native(temp).constData());
    return placed;
}

bool placeNew(const QString& from, const QString& to, QString* error)
{
    // link() never replaces an existing name, so a file that appeared meanwhile stays. A file
    // system without links gets the rename after a check.
    bool placed = ::link(native(from).constData(), native(to).constData()) == 0;
    int code = errno;
    if (placed) {
        ::unlink(native(from).constData());
    } else if (code != EEXIST && !nameTaken(to)) {
        placed = g_rename(native(from).constData(), native(to).constData()) == 0;
        code = errno;
    }
    if (!placed) {
        setError(error, to, code);
        return false;
    }
    syncFolderOf(to);
    return true;
}

bool nameTaken(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0;
}

bool copyAtomically(const QString& from, const QString& to, QString* error)
{
    if (!mayWriteNow(to, error))
        return false;
    return replaceWith(to, [&](int fd) { return copyInto(from, fd, error); }, error);
}

Adoption adoptFile(const QString& path, QString* error, qint64 maxBytes)
{
    // Without following a link, and a pipe or device without waiting for its other end.
    const int in = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    const int code = errno;
    if (in < 0 && code == ENOENT)
        return Adoption::Missing;
    QByteArray refusal;
    struct stat st {};
    struct stat folder {};
    if (in < 0)
        refusal =
            code == ELOOP ? QByteArray("a symbolic link") : QByteArray("cannot be opened: ") + std::strerror(code);
    else if (::fstat(in, &st) != 0)
        refusal = QByteArray("cannot be examined: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        refusal = "not a regular file";
    else if (st.st_nlink != 1)
        refusal = "a file with other names too";
    else if (st.st_uid != ::geteuid())
        refusal = "a file of another user";
    else if (::stat(native(QFileInfo(path).absolutePath()).constData(), &folder) != 0 || folder.st_dev != st.st_dev)
        refusal = "a file of another device than its folder";
    if (!refusal.isEmpty()) {
        qCWarning(lkFiles).noquote() << "refused to take the file left at" << path << ':' << refusal;
        if (in >= 0)
            ::close(in);
        return Adoption::NotOrdinary;
    }
    if (st.st_size <= 0) {
        ::close(in);
        return Adoption::Missing;
    }
    // A size beyond what the caller takes, or far beyond the blocks the file holds (a file made
    // large with a truncate), is refused unread: copying it would write what is not there.
    constexpr qint64 kDenseFloor = 1 << 20;
    const qint64 held = static_cast<qint64>(st.st_blocks) * 512;
    if (st.st_size > maxBytes || (st.st_size > kDenseFloor && held < st.st_size / 8)) {
        qCWarning(lkFiles).noquote() << "refused to take the file left at" << path << ':' << st.st_size << "bytes,"
                                     << held << "on disk, at most" << maxBytes << "taken";
        ::close(in);
        return Adoption::TooLarge;
    }
    // What is read is what was judged: the copy comes from the same descriptor, and no more of
    // it than the size judged.
    const bool copied = replaceWith(
        path, [&](int fd) { return copyBetween(in, path, fd, error, nullptr, st.st_size); }, error);
    ::close(in);
    return copied ? Adoption::Taken : Adoption::Unwritable;
}

bool replace(const QString& from, const QString& to)
{
    return outsidePendingSets(to, nullptr) && renameDurably(from, to);
}

Commit::Commit(const QString& journalFolder)
    : m_journalFolder(cleanAbsolute(journalFolder))
{
}

Commit::~Commit()
{
    if (m_done)
        return;
    for (const auto& file : std::as_const(m_files)) {
        for (const char* side : {"", "-journal", "-wal", "-shm"})
            ::unlink(native(file.temp + QLatin1String(side)).constData());
        if (!file.old.isEmpty())
            ::unlink(native(file.old).constData());
    }
}

QString Commit::reserve(const QString& target, QString* error)
{
    if (!staysInside(target, error))
        return {};
    const QString absolute = QFileInfo(target).absoluteFilePath();
    // A folder outside the ones the start-up cleans (a backup folder the clerk chose) would
    // otherwise keep the temporaries of copies that were killed there for ever. Sets a dead
    // copy left in the journal folder are settled first, so that none of theirs is taken.
    const QString folder = QFileInfo(absolute).absolutePath();
    if (!m_cleanedFolders.contains(folder)) {
        if (m_cleanedFolders.isEmpty())
            completeInterruptedCommits(m_journalFolder);
        m_cleanedFolders << folder;
        removeOrphanedTemporaries(folder);
    }
    const QString temp = temporarySibling(absolute);
    for (auto& file : m_files) {
        if (file.target == absolute) {
            ::unlink(native(file.temp).constData());
            file.temp = temp;
            return temp;
        }
    }
    m_files.append({temp, absolute, {}, {}});
    return temp;
}

QString Commit::staged(const QString& target) const
{
    for (const auto& file : m_files)
        if (file.target == target)
            return file.temp;
    return {};
}

bool Commit::stageBytes(const QString& target, const QByteArray& bytes, QString* error)
{
    return stage(
        target,
        [&](int fd, QCryptographicHash& hash) {
            hash.addData(bytes);
            return writeAll(fd, bytes.constData(), bytes.size());
        },
        error);
}

bool Commit::stageCopy(const QString& from, const QString& target, QString* error)
{
    return stage(target, [&](int fd, QCryptographicHash& hash) { return copyInto(from, fd, error, &hash); }, error);
}

bool Commit::stage(const QString& target, const std::function<bool(int, QCryptographicHash&)>& fill, QString* error)
{
    const QString temp = reserve(target, error);
    if (temp.isEmpty())
        return false;
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    if (writeTemporary(temp, [&](int fd) { return fill(fd, hash); }, error)) {
        m_hashes.insert(temp, {stagedFileOf(temp), identityText(hash)});
        return true;
    }
    m_files.removeIf([&](const File& file) { return file.temp == temp; });
    return false;
}

// Gives every target that exists a second name, so that it can be put back when the set has to
// be undone: a hard link, or a copy on a file system without them.
bool Commit::keepOldFiles(QString* error)
{
    for (auto& file : m_files) {
        struct stat st {};
        if (::lstat(native(file.target).constData(), &st) != 0) {
            if (errno == ENOENT)
                continue;
            setError(error, file.target, errno);
            return false;
        }
        const QString old = temporarySibling(file.target);
        if (::link(native(file.target).constData(), native(old).constData()) != 0) {
            if (!S_ISREG(st.st_mode)) {
                setError(error, file.target, errno);
                return false;
            }
            const auto copy = [&](int fd) {
                return ::fchmod(fd, st.st_mode & 07777) == 0 && copyInto(file.target, fd, error);
            };
            if (!writeTemporary(old, copy, error))
                return false;
        }
        file.old = old;
    }
    return true;
}

namespace {

// Places a set decided by records and keeps its journal for finishWithRecords. When a file
// cannot be placed, the placed ones get their old content back (the records are not committed
// then), or the set is left pending for the next start, which undoes it as the mark is missing.
bool placeForRecords(const QString& name, const Journal& journal, QString* error, bool* pending)
{
    QString why;
    if (placeAll(journal, &why))
        return true;
    const Failure cause = t_lastFailure;
    QString ignored;
    if (!undoAll(journal, &ignored)) {
        *pending = true;
        notePending(name, journal, cause);
    } else if (!finish(name, journal)) {
        *pending = true;
        notePending(name, journal, t_lastFailure);
    }
    t_lastFailure = cause;
    if (error)
        *error = why;
    return false;
}

}  // namespace

bool Commit::commit(QString* error)
{
    m_pending = false;
    // A set this copy left half placed is settled first: placed later, it would overtake this one.
    for (const auto& [name, pid] : journalsIn(m_journalFolder)) {
        Journal earlier;
        if (pid != QCoreApplication::applicationPid() || !readJournal(name, &earlier))
            continue;
        // One that waits for a folder out of reach cannot be overtaken by a set of other files.
        if (!missingFolderOf(earlier.files).isEmpty() &&
            std::none_of(earlier.files.cbegin(), earlier.files.cend(), [&](const File& f) {
                return std::any_of(m_files.cbegin(), m_files.cend(),
                                   [&](const File& mine) { return cleanAbsolute(mine.target) == f.target; });
            }))
            continue;
        if (!settledWhole(settle(name, earlier, error)))
            return false;
        noteSettled(name);
    }
    // Everything staged is on the disk before the decision is.
    for (const auto& file : std::as_const(m_files)) {
        if (!syncPath(file.temp, false)) {
            setError(error, file.temp, errno);
            return false;
        }
        if (!mayWriteNow(file.target, error))
            return false;
        // What would make a rename fail is found before the decision, not halfway through it.
        struct stat st {};
        if (::stat(native(file.target).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            setError(error, file.target, EISDIR);
            return false;
        }
        if (::access(native(QFileInfo(file.target).absolutePath()).constData(), W_OK | X_OK) != 0) {
            setError(error, file.target, errno);
            return false;
        }
    }
    if (!keepOldFiles(error))
        return false;
    // What each placed file holds: the hash taken as it was staged, unless it changed since.
    for (auto& file : m_files) {
        const StagedHash staged = m_hashes.value(file.temp);
        file.placed = !staged.hash.isEmpty() && staged.file == stagedFileOf(file.temp) ? staged.hash
                                                                                      : contentIdentity(file.temp);
    }
    Journal journal;
    journal.files = m_files;
    journal.database = m_database;
    journal.mark = m_mark;
    // A set undone when interrupted is written as being undone: a next start that finds it
    // gives every placed file back. This copy still places it now.
    journal.undoing = m_undoIfInterrupted && m_mark.isEmpty();
    const QString name = m_journalFolder + QStringLiteral("/lk-commit.") +
                         QString::number(QCoreApplication::applicationPid()) + u'-' +
                         QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".journal");
    if (!writeJournal(name, journal, error))
        return false;
    // Decided: from here on the set is placed, or undone, now or at the next start.
    m_done = true;
    if (!m_mark.isEmpty()) {
        if (!placeForRecords(name, journal, error, &m_pending))
            return false;
        m_journal = name;
        return true;
    }
    journal.undoing = false;
    QString why;
    const Settled settled = settle(name, journal, &why, m_undoIfInterrupted);
    // Placed with its journal left, the set is whole but still to be settled: none of its files
    // is written until the next start has removed the journal.
    m_pending = !settledWhole(settled);
    if (m_pending)
        notePending(name, journal, t_lastFailure);
    if (error && !why.isEmpty())
        *error = why;
    return settled == Settled::Placed || settled == Settled::PlacedJournalLeft;
}

void Commit::decideByRecords(const QString& database)
{
    m_database = QFileInfo(database).absoluteFilePath();
    m_mark = QUuid::createUuid().toString(QUuid::Id128);
}

bool Commit::finishWithRecords(bool committed, QString* error)
{
    Journal journal;
    if (m_journal.isEmpty() || !readJournal(m_journal, &journal))
        return committed;
    QString why;
    if (committed || undoAll(journal, &why)) {
        // The files went the records' way. A journal that cannot be removed is read again by the
        // next start, which finds the mark (kept by the caller) or its absence as now.
        if (!finish(m_journal, journal, error)) {
            m_pending = true;
            notePending(m_journal, journal, t_lastFailure);
        }
        return true;
    }
    m_pending = true;
    notePending(m_journal, journal, t_lastFailure);
    if (error)
        *error = why;
    return false;
}

void setMarkStore(const MarkStore& store)
{
    g_marks = store;
}

int completeInterruptedCommits(const QString& folder)
{
    int settled = 0;
    for (const auto& [name, pid] : journalsIn(folder)) {
        if (!ownerGone(pid))
            continue;
        Journal journal;
        if (!readJournal(name, &journal)) {
            ::unlink(native(name).constData());  // not one the program wrote
            continue;
        }
        QString why;
        if (settledWhole(settle(name, journal, &why))) {
            noteSettled(name);
            ++settled;
            continue;
        }
        // Left for the next start: what it still needs is no leftover.
        for (const auto& f : std::as_const(journal.files))
            g_held << f.temp << f.old;
        notePending(name, journal, t_lastFailure);
    }
    return settled;
}

bool makePrivateFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makePrivateFolder(parent))
        return false;
    if (::mkdir(native(clean).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(clean).isDir()))
        return true;
    // Why, for the clerk: a link in the folder's place that leads out of where it belongs is named
    // as such; any other name in the way (a file, a link that leads nowhere) is the place itself;
    // otherwise the folder it was to be made in.
    const int code = errno;
    if (!staysInside(clean, nullptr))
        return false;
    setError(nullptr, clean, code == EEXIST ? ENOTDIR : code);
    return false;
}

bool makeFolderPrivate(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return false;
    return ::chmod(native(path).constData(), 0700) == 0;
}

void setSingleInstanceHeld(bool held)
{
    g_singleInstanceHeld = held;
}

bool singleInstanceHeld()
{
    return g_singleInstanceHeld;
}

int removeStaleTemporaries(const QString& folder)
{
    completeInterruptedCommits(folder);
    const bool onlyCopyRunning = g_singleInstanceHeld;
    const qint64 self = QCoreApplication::applicationPid();
    const QSet<QString> named = namedByJournals(folder);
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        qint64 pid = 0;
        const Owner owner = temporaryOwner(f.fileName(), &pid);
        bool stale = false;
        if (owner == Owner::Known)
            stale = pid != self && (onlyCopyRunning || !processAlive(pid));
        else if (owner == Owner::Unknown)
            stale = onlyCopyRunning;
        if (stale && !f.isSymLink() && !g_held.contains(f.absoluteFilePath()) && !named.contains(f.absoluteFilePath()) &&
            ::unlink(native(f.absoluteFilePath()).constData()) == 0)
            ++removed;
    }
    return removed;
}

int removeOrphanedTemporaries(const QString& folder)
{
    const qint64 self = QCoreApplication::applicationPid();
    const QSet<QString> named = namedByJournals(folder);
    int removed = 0;
    const QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.part-*")},
                                                QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        qint64 pid = 0;
        if (temporaryOwner(f.fileName(), &pid) != Owner::Known || pid == self || processAlive(pid) || f.isSymLink() ||
            g_held.contains(f.absoluteFilePath()) || named.contains(f.absoluteFilePath()))
            continue;
        if (::unlink(native(f.absoluteFilePath()).constData()) == 0)
            ++removed;
    }
    return removed;
}

QList<PendingSet> pendingSets()
{
    QList<PendingSet> sets;
    for (const Unsettled& u : std::as_const(g_pending))
        sets << u.set;
    return sets;
}

void forgetPendingSetsForTests()
{
    g_pending.clear();
}

void setRenameForTests(RenameFunction rename)
{
    g_rename = rename ? rename : ::rename;
}

void setFinishStepForTests(StepFunction step)
{
    g_finishStep = step;
}

void setRemoveForTests(RemoveFunction remove)
{
    g_remove = remove ? remove : ::unlink;
}

QStringList foldersOfDataRoot()
{
    const QString root = knownRoot();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (root.isEmpty() || canonicalRoot.isEmpty())
        return {};
    QStringList folders;
    QSet<QString> seen;
    for (const QFileInfo& f : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString canonical = f.canonicalFilePath();
        // A link out of the data root is no folder of it; a folder reached twice is settled once.
        if (!canonical.startsWith(canonicalRoot + u'/') || seen.contains(canonical))
            continue;
        seen << canonical;
        folders << f.absoluteFilePath();
    }
    return folders;
}

}  // namespace Files
