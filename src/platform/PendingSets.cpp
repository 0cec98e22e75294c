// Settling a pending set: a set of files a Commit decided and could not carry through, finished or
// undone at a start (or by a later commit), and the files of the sets still pending kept from
// every write until then.
#include "platform/PendingSets.h"

#include "platform/CommitJournal.h"
#include "platform/FileBounds.h"
#include "platform/FileFailure.h"
#include "platform/FileNames.h"
#include "platform/FileSteps.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {
using namespace detail;

namespace {

StepFunction g_finishStep = nullptr;
RemoveFunction g_remove = ::unlink;
// The sets left pending and not settled since: each journal's name, the set, its targets, and,
// for a set a start could neither finish nor undo, its temporaries and old files, which the next
// start still needs: no leftover while the set is pending.
struct Unsettled
{
    QString journal;
    PendingSet set;
    QStringList targets;
    QSet<QString> held;
};
QList<Unsettled> g_pending;
MarkStore g_marks;

// Whether the folder that holds path is there: false only when it is not (or a part of the way to
// it is no folder), not when it cannot be looked at for another reason.
bool folderThere(const QString& path)
{
    struct stat st {};
    return ::stat(native(QFileInfo(path).absolutePath()).constData(), &st) == 0 ||
           (errno != ENOENT && errno != ENOTDIR);
}

// Whether path lies in a folder outside the data root that is not there (a removable disk taken
// out, a share not mounted): its file is neither placed nor gone, only out of reach. (A folder
// that is there but holds none of a set's files is out of reach too: missingFolderOf.)
bool outOfReach(const QString& path)
{
    return !inDataRoot(path) && !folderThere(path);
}

// Whether the set may be settled by this copy of the program: it names no place outside the data
// root it came with, and none of its files is reached through a link out of its folder. Else
// false, with why as the thread's last failure and in error.
bool settledHere(const Journal& journal, QString* error)
{
    if (journal.databaseElsewhere) {
        qCWarning(lkFiles).noquote() << "a journal's deciding database lies outside its folder, not opened:"
                                     << journal.elsewhere;
        setLastFailure({journal.elsewhere, 0, false, QString(), false,
                        QStringLiteral("上次未完成的文件替换以“%1”中的记录为准，该文件不在这组文件所在的文件夹中，"
                                       "程序不打开它")
                            .arg(QDir::toNativeSeparators(journal.elsewhere)),
                        QStringLiteral("请检查该用户文件夹是否被改动过后重新启动程序！")});
    } else if (!journal.elsewhere.isEmpty()) {
        qCWarning(lkFiles).noquote() << "a journal names a file outside its data root, left alone:" << journal.elsewhere;
        setLastFailure({journal.elsewhere, 0, false, QString(), false,
                        QStringLiteral("上次未完成的文件替换涉及数据文件夹之外的“%1”，程序不改动那里的文件")
                            .arg(QDir::toNativeSeparators(journal.elsewhere)),
                        QStringLiteral("请先在原来的数据文件夹上启动一次程序，让它完成那次替换，再复制或移动数据文件夹。")});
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
        setLastFailure({*out, 0, false, link, false, QString(), QStringLiteral("请删除该链接后重新启动程序！")});
    }
    if (error)
        *error = causeText(lastFailure()) + u'。';
    return false;
}

// Whether the set waits for a folder out of reach (see PendingSet): it is then left as it stands,
// with why as the thread's last failure and in error.
bool waitsForFolder(const Journal& journal, QString* error)
{
    const QString missing = missingFolderOf(journal);
    if (missing.isEmpty())
        return false;
    const bool there = QFileInfo(missing).isDir();
    qCWarning(lkFiles).noquote() << (there ? "a set waits for its files in a folder that holds none of them:"
                                           : "a set waits for a folder that is not there:")
                                 << missing;
    Failure why;
    why.path = missing;
    why.code = ENOENT;
    why.told = (there ? QStringLiteral("文件夹“%1”中没有那次替换的文件，存放它们的磁盘可能已取下")
                      : QStringLiteral("文件夹“%1”不存在，存放它的磁盘可能已取下"))
                   .arg(QDir::toNativeSeparators(missing));
    why.advice = QStringLiteral("请插回该磁盘后重新启动程序，程序将完成或撤销那次替换。");
    setLastFailure(why);
    if (error)
        *error = causeText(lastFailure()) + u'。';
    return true;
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
    if (!g_marks.lookUp) {
        // A program that opens no database (the account setup) cannot tell: the program's start can.
        unknown.path = journal.database;
        unknown.told = QStringLiteral("那组文件是否替换以数据库“%1”中的记录为准，本程序不打开数据库，无法判断")
                           .arg(QDir::toNativeSeparators(journal.database));
        unknown.advice = QStringLiteral("请先启动一次 Ledgerkeeper（它启动时将完成或撤销那次替换），然后再试。");
    }
    QString why;
    if (state == MarkState::Unknown) {
        qCWarning(lkFiles).noquote() << "the database that decides a set cannot tell whether it committed:"
                                     << journal.database;
        if (unknown.told.isEmpty()) {
            setError(&why, journal.database, EIO, true);
        } else {
            setLastFailure(unknown);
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

// Settles the set of the journal at name as a start does: true when it is settled whole. Else
// it is left for the next start, noted pending with what it still needs kept from the sweep of
// leftovers, and the thread's last failure says why.
bool settleLeftSet(const QString& name, const Journal& journal)
{
    QString why;
    if (settledWhole(settle(name, journal, &why))) {
        noteSettled(name);
        return true;
    }
    const Failure cause = lastFailure();
    notePending(name, journal, cause);
    for (Unsettled& u : g_pending)
        if (u.journal == name)
            for (const auto& f : std::as_const(journal.files))
                u.held << f.temp << f.old;
    setLastFailure(cause);
    return false;
}

// A file as the journals name it, whatever way to its folder a caller took: the folder as the
// system finds it, then the file's own name.
QString fileOnDisk(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// Why the file at path may not be changed now, for Files::failureText.
Failure changeRefused(const QString& path, const QString& told, const QString& advice)
{
    Failure refused;
    refused.path = path;
    refused.told = told;
    refused.advice = advice;
    return refused;
}

}  // namespace

namespace detail {

QString missingFolderOf(const Journal& journal)
{
    for (const auto& f : journal.files) {
        if (inDataRoot(f.target))
            continue;
        if (!folderThere(f.target))
            return QFileInfo(f.target).absolutePath();
        // The folder is there: a disk's mount point, or an empty folder made in its place, with
        // the disk out holds none of the set's files there. Only a set being undone whose files
        // there were all new holds none of them once undone: that is its undone state.
        const QString folder = QFileInfo(f.target).absolutePath();
        bool held = false;
        bool undone = journal.undoing;
        for (const auto& g : journal.files) {
            if (QFileInfo(g.target).absolutePath() != folder)
                continue;
            held = held || nameTaken(g.target) || nameTaken(g.temp) || (!g.old.isEmpty() && nameTaken(g.old));
            undone = undone && g.old.isEmpty();
        }
        if (!held && !undone)
            return folder;
    }
    return {};
}

bool placeAll(const Journal& journal, QString* error)
{
    for (const auto& f : journal.files) {
        struct stat st {};
        if (::lstat(native(f.temp).constData(), &st) != 0) {
            int unread = 0;
            if (isPlaced(f, &unread))
                continue;
            // A target that could not be read may well be the placed file: the read is told.
            if (unread) {
                setError(error, f.target, unread, true);
                return false;
            }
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

bool undoAll(const Journal& journal, QString* error)
{
    bool ok = true;
    for (const auto& f : journal.files) {
        if (nameTaken(f.temp))
            continue;
        bool back = true;
        int unread = 0;
        if (outOfReach(f.target)) {
            // Its folder went while the set was settled: nothing there can be told or given back.
            errno = ENOENT;
            back = false;
        } else if (f.old.isEmpty()) {
            back = ::unlink(native(f.target).constData()) == 0 || (errno == ENOENT && folderThere(f.target));
        } else if (nameTaken(f.old)) {
            back = renameDurably(f.old, f.target);
        } else if (!f.placed.isEmpty() && (isPlaced(f, &unread) || unread)) {
            // An old file that is gone was given back before, unless the target is still the
            // new one: then the old content is lost and the set cannot be undone. A target that
            // could not be read cannot tell: the read is told.
            errno = unread ? unread : ENOENT;
            back = false;
        }
        if (!back && error->isEmpty())
            setError(error, f.target, errno, unread != 0);
        ok = back && ok;
    }
    return ok;
}

bool finish(const QString& name, const Journal& journal, QString* error)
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

bool settledWhole(Settled settled)
{
    return settled == Settled::Placed || settled == Settled::Undone;
}

Settled settle(const QString& name, Journal journal, QString* error, bool undoWritten)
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
        cause = lastFailure();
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
                    cause = lastFailure();
                }
            }
        } else {
            settled = Settled::Pending;
            if (!told)
                cause = lastFailure();
        }
    }
    // The failure that error tells of stays this thread's last, whatever was tried after it.
    if (!why.isEmpty())
        setLastFailure(cause);
    if (error && !why.isEmpty())
        *error = why;
    return settled;
}

void notePending(const QString& name, const Journal& journal, const Failure& failure)
{
    const QString cause = causeText(failure);
    for (const Unsettled& u : std::as_const(g_pending))
        if (u.journal == name)
            return;
    Unsettled u{name, PendingSet{QFileInfo(name).absolutePath(), cause, failure.advice, {}}, {}, {}};
    for (const auto& f : journal.files)
        u.targets << QFileInfo(f.target).absoluteFilePath();
    if (std::none_of(journal.files.cbegin(), journal.files.cend(),
                     [](const Journal::File& f) { return inDataRoot(f.target); }))
        u.set.waitsFor = missingFolderOf(journal);
    g_pending.append(u);
}

void noteSettled(const QString& name)
{
    g_pending.removeIf([&](const Unsettled& u) { return u.journal == name; });
}

bool outsidePendingSets(const QString& target, QString* error)
{
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const auto set = std::find_if(g_pending.cbegin(), g_pending.cend(),
                                  [&](const Unsettled& u) { return u.targets.contains(absolute); });
    if (set == g_pending.cend())
        return true;
    qCWarning(lkFiles).noquote() << "writing a file of a pending set refused at" << target;
    Failure refused{target, 0, false, QString(), true, QString(), QString()};
    // A set held up by something a restart does not mend (its database held by another program)
    // says what holds it and what to do: a file every user shares stays unwritten until then.
    if (!set->set.advice.isEmpty()) {
        refused.told = QStringLiteral("“%1”属于一组尚未全部替换的文件（文件夹：%2；原因：%3），在那组文件完成或"
                                      "撤销之前程序不写入它")
                           .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(set->set.folder),
                                set->set.cause);
        refused.advice = set->set.advice;
    }
    setLastFailure(refused);
    if (error)
        *error = causeText(refused) + u'。' +
                 (refused.advice.isEmpty() ? QStringLiteral("请退出并重新启动程序！") : refused.advice);
    return false;
}

bool mayWriteNow(const QString& path, QString* error)
{
    return staysInside(path, error) && outsidePendingSets(path, error);
}

bool heldForNextStart(const QString& path)
{
    return std::any_of(g_pending.cbegin(), g_pending.cend(), [&](const Unsettled& u) { return u.held.contains(path); });
}

}  // namespace detail

void setMarkStore(const MarkStore& store)
{
    g_marks = store;
}

MarkStore markStore()
{
    return g_marks;
}

int completeInterruptedCommits(const QString& folder)
{
    int settled = 0;
    for (const auto& [name, pid] : journalsIn(folder)) {
        if (!ownerGone(pid))
            continue;
        Journal journal;
        bool unread = false;
        if (!readJournal(name, &journal, &unread)) {
            // One that could not be read is left, with what it names, for a start that reads it.
            if (unread)
                notePending(name, journal, lastFailure());
            else
                ::unlink(native(name).constData());  // not one the program wrote
            continue;
        }
        if (settleLeftSet(name, journal))
            ++settled;
    }
    return settled;
}

bool settleSetsHolding(const QString& path)
{
    const QString file = fileOnDisk(path);
    QStringList folders{QFileInfo(path).absolutePath()};
    if (const QString root = knownRoot(); !root.isEmpty())
        folders << root << foldersOfDataRoot();
    QSet<QString> looked;
    std::optional<Failure> refused;
    const auto refuse = [&](const Failure& why) {
        if (!refused)
            refused = why;
    };
    for (const QString& folder : std::as_const(folders)) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || looked.contains(canonical))
            continue;
        looked << canonical;
        for (const auto& [name, pid] : journalsIn(folder)) {
            // This copy's own sets are settled by its next commit there; until then the file layer
            // writes none of their files.
            if (pid == QCoreApplication::applicationPid())
                continue;
            const QString shownFolder = QDir::toNativeSeparators(QFileInfo(name).absolutePath());
            Journal journal;
            bool unread = false;
            if (!readJournal(name, &journal, &unread)) {
                // What it names is unknown: the file may be one of them.
                if (unread) {
                    const Failure cause = lastFailure();
                    refuse(changeRefused(path,
                                         QStringLiteral("“%1”中有一组上次未完成的文件替换，程序无法读取它的记录（%2），"
                                                        "不能确定其中是否有“%3”")
                                             .arg(shownFolder, causeText(cause), QDir::toNativeSeparators(path)),
                                         adviceText(cause)));
                }
                continue;
            }
            if (std::none_of(journal.files.cbegin(), journal.files.cend(),
                             [&](const Journal::File& f) { return fileOnDisk(f.target) == file; }))
                continue;
            if (!ownerGone(pid)) {
                qCWarning(lkFiles).noquote() << "a set of a copy still running holds" << path << ':' << name;
                refuse(changeRefused(path,
                                     QStringLiteral("“%1”属于另一个正在运行的程序（进程 %2）未完成的一组文件替换"
                                                    "（文件夹：%3）")
                                         .arg(QDir::toNativeSeparators(path), QString::number(pid), shownFolder),
                                     QStringLiteral("请退出该程序并重新启动它，让它完成或撤销那次替换，然后再试。")));
                continue;
            }
            if (!settleLeftSet(name, journal)) {
                const Failure cause = lastFailure();
                refuse(changeRefused(path,
                                     QStringLiteral("“%1”属于一组上次未完成的文件替换（文件夹：%2；原因：%3），"
                                                    "程序现在无法完成或撤销它")
                                         .arg(QDir::toNativeSeparators(path), shownFolder, causeText(cause)),
                                     adviceText(cause)));
            }
        }
    }
    if (!refused)
        return true;
    setLastFailure(*refused);
    return false;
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

void setFinishStepForTests(StepFunction step)
{
    g_finishStep = step;
}

void setRemoveForTests(RemoveFunction remove)
{
    g_remove = remove ? remove : ::unlink;
}

}  // namespace Files
