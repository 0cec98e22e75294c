#pragma once
// A disk that fails to write, or to read. While a FailingDisk lives, every write, flush and
// truncation that SQLite makes to a file fails as on a disk that answers with an input/output
// error, reads going through; or, made to fail reads, every read of a database file fails so
// (SQLITE_IOERR_READ, as for a bad sector), writes and the journals' reads going through. It works
// through a layer put between SQLite and its own file layer, which only connections opened after
// install() go through (the database layer's own looks at a file, its head and its lock, open one
// each time): a test installs it, opens the database (again), and then lets the disk fail where it
// wants.
//
// Reads may fail for some database files only, as for a database on a disk that fails beside a
// copy on another one that reads: only names each such file in full, or a folder whose files
// all fail with a '/' at its end. Made to fail reads with readsThrough instead, the first
// readsThrough reads of database files go through and every one after them fails, as on a disk
// whose bad sectors lie further in.
#include <string>
#include <vector>

class FailingDisk
{
public:
    enum class Fails { Writes, Reads };
    explicit FailingDisk(Fails fails = Fails::Writes, std::vector<std::string> only = {});
    FailingDisk(Fails fails, int readsThrough);
    ~FailingDisk();
    FailingDisk(const FailingDisk&) = delete;
    FailingDisk& operator=(const FailingDisk&) = delete;

    // Puts the layer in as SQLite's default, once in the process; it passes everything on while
    // no FailingDisk lives.
    static void install();
    // Calls step right before each write and truncation the layer passes on to a database file,
    // each write of a rollback journal's header (complete, it makes the journal hot), and each
    // removal of a rollback journal (the moment a commit is whole); nullptr stops it. The kill
    // tests count SQLite's page writes with it.
    static void setWriteStep(void (*step)());
    // Lets SQLite's syncs through to the disk (the default) or answers them at once: a process
    // that is killed loses nothing the system holds, so the kill tests spare the disk's time.
    static void setSyncing(bool syncing);
};
