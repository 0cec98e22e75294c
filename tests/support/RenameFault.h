#pragma once
// Renames that fail. While a RenameFault lives, the renames of the file layer are counted from
// one, and the chosen ones (and, when given, every one from a step on, as when a file cannot be
// replaced at all) fail with EIO; the others go through.
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <cerrno>
#include <cstdio>

class RenameFault
{
public:
    explicit RenameFault(QList<int> failing, int everyFrom = 0)
    {
        state() = {std::move(failing), everyFrom, 0, {}};
        Files::setRenameForTests(&rename);
    }
    ~RenameFault() { Files::setRenameForTests(nullptr); }
    RenameFault(const RenameFault&) = delete;
    RenameFault& operator=(const RenameFault&) = delete;

    // How many renames were asked for so far, and the file names they were to give, in order.
    int count() const { return state().seen; }
    QStringList targets() const { return state().targets; }

private:
    struct State
    {
        QList<int> failing;
        int everyFrom = 0;
        int seen = 0;
        QStringList targets;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static int rename(const char* from, const char* to)
    {
        State& s = state();
        ++s.seen;
        s.targets << QFileInfo(QFile::decodeName(to)).fileName();
        if (s.failing.contains(s.seen) || (s.everyFrom > 0 && s.seen >= s.everyFrom)) {
            errno = EIO;
            return -1;
        }
        return std::rename(from, to);
    }
};

// Makes the journals this process left in folder read as left by a copy of the program that is
// gone, so that the clean-up of the next start settles them; the sets it knew to be pending are
// forgotten with it.
inline bool asIfThisCopyDied(const QString& folder)
{
    Files::forgetPendingSetsForTests();
    const QString self = QStringLiteral("lk-commit.") + QString::number(QCoreApplication::applicationPid()) + u'-';
    bool ok = true;
    for (const QString& name : QDir(folder).entryList({self + u'*'}, QDir::Files))
        ok = QDir(folder).rename(name, QStringLiteral("lk-commit.999999999-") + name.mid(self.size())) && ok;
    return ok;
}

// Leaves in folder the journal of a set that a copy of the program left half placed when it
// died: first holds its new bytes, second still its old ones, and the set was neither finished
// nor undone. The next start finds it as it would after a crash on a failing disk.
inline bool leaveHalfPlacedPair(const QString& folder, const QString& first, const QByteArray& firstBytes,
                                const QString& second, const QByteArray& secondBytes)
{
    Files::Commit pair(folder);
    if (!pair.stageBytes(first, firstBytes) || !pair.stageBytes(second, secondBytes))
        return false;
    {
        RenameFault fault({}, 3);  // the journal and first go through, second and every one after it fail
        if (pair.commit() || !pair.pending())
            return false;
    }
    return asIfThisCopyDied(folder);
}
