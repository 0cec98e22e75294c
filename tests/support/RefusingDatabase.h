#pragma once
// The three ways the user's database refuses a clerk's action, for tests that take an action
// through each: another program's exclusive lock, a reader's open transaction of another program
// (both HeldDatabase), or a disk that fails SQLite's writes (FailingDisk; the program's connection
// is opened again through the failing layer first). A disk that fails SQLite's reads of the
// database is one more, opened the same way. The fault holds while the object lives.
#include "support/FailingDisk.h"
#include "support/HeldDatabase.h"

#include <QString>

#include <optional>

class RefusingDatabase
{
public:
    // MidWrite: another program's save under way (HeldDatabase::Hold::MidWrite), told as its
    // exclusive lock; FailingReads: a disk that fails SQLite's reads of the database, told as the
    // failing disk. Neither is among kFaults, the three every action is taken through.
    enum class Fault { Locked, Reading, FailingDisk, MidWrite, FailingReads };
    static constexpr Fault kFaults[] = {Fault::Locked, Fault::Reading, Fault::FailingDisk};
    static const char* name(Fault fault);

    // path: the user's file.dat, on which the program-wide connection is open.
    RefusingDatabase(Fault fault, const QString& path);
    RefusingDatabase(const RefusingDatabase&) = delete;
    RefusingDatabase& operator=(const RefusingDatabase&) = delete;

    // Whether the fault holds (the holder took its lock).
    bool active() const;
    // What the clerk is told for this fault about the database at path, outcome saying what was
    // left undone: the lock or the read of another program and the advice to close it, or the
    // disk of the database's folder and the advice to check it.
    static QString expectedText(Fault fault, const QString& path, const QString& outcome);

private:
    std::optional<HeldDatabase> m_holder;
    std::optional<FailingDisk> m_disk;
};
