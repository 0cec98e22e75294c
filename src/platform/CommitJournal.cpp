// The commit journal's format (see CommitJournal.h): writing a journal, reading every form of it
// back, and telling whether a file is the one a journal says was placed.
#include "platform/CommitJournal.h"

#include "platform/FileBounds.h"
#include "platform/FileFailure.h"
#include "platform/FileNames.h"
#include "platform/FileSteps.h"
#include "platform/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files::detail {

namespace {

QByteArray encoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding("/");
}

QString decoded(const QByteArray& line)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(line));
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

}  // namespace

bool readJournal(const QString& path, Journal* journal, bool* unread)
{
    if (unread)
        *unread = false;
    QByteArray bytes;
    if (!readWhole(path, &bytes)) {
        if (unread)
            *unread = lastFailure().code != ENOENT;
        return false;
    }
    const QString folder = cleanAbsolute(QFileInfo(path).absolutePath());
    const QList<QByteArray> lines = bytes.split('\n');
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

bool writeJournal(const QString& name, const Journal& journal, QString* error)
{
    const QByteArray text = journalText(journal, QFileInfo(name).absolutePath());
    return replaceWith(name, [&](int fd) { return writeAll(fd, text.constData(), text.size()); }, error);
}

QByteArray identityText(const QCryptographicHash& hash)
{
    return "b2:" + hash.result().toHex();
}

QByteArray contentIdentity(const QString& path, int* readError)
{
    if (readError)
        *readError = 0;
    // A file that is there and cannot be read says why (errno); one that is not there, or is
    // no regular file, holds nothing.
    const auto unread = [readError](int code) {
        if (readError && code != ENOENT && code != ELOOP && code != ENOTDIR)
            *readError = code;
        return QByteArray();
    };
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return unread(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        return unread(code);
    }
    bool ok = S_ISREG(st.st_mode);
    int code = 0;
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            ok = errno == EINTR;
            code = errno;
            continue;
        }
        hash.addData(QByteArrayView(buffer, n));
    }
    ::close(fd);
    if (!ok && code)
        return unread(code);
    return ok ? identityText(hash) : QByteArray();
}

QByteArray stagedFileOf(const QString& path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QByteArray::number(quint64(st.st_ino)) + ':' + QByteArray::number(qint64(st.st_size)) + ':' +
           QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_ctim.tv_nsec));
}

bool isPlaced(const Journal::File& f, int* readError)
{
    if (readError)
        *readError = 0;
    if (f.placed.isEmpty())
        return true;  // the first form cannot tell
    if (f.placed.startsWith("b2:"))
        return contentIdentity(f.target, readError) == f.placed;
    return isFileOfThirdForm(f.target, f.placed);
}

QSet<QString> namedByJournals(const QString& folder, bool* unread)
{
    if (unread)
        *unread = false;
    QStringList folders{folder};
    if (const QString root = Paths::dataRootIfKnown(); !root.isEmpty())
        folders << root << foldersOfDataRoot();
    QSet<QString> named;
    for (const QString& f : std::as_const(folders)) {
        for (const auto& [name, pid] : journalsIn(f)) {
            Journal journal;
            bool failed = false;
            if (!readJournal(name, &journal, &failed)) {
                if (unread)
                    *unread = *unread || failed;
                continue;
            }
            for (const auto& file : std::as_const(journal.files))
                named << file.temp << file.old;
        }
    }
    return named;
}

}  // namespace Files::detail
