#pragma once
// What a database routine reports when it fails. It stands apart from Database.h so that the
// wording of a failed write (DiskSpace.h), which the file layer below the database uses too,
// needs nothing of the database layer itself.
#include <QString>

namespace Db {

struct Error {
    int number = 0;
    QString description;
    int systemCode = 0;  // the errno of a file step of this layer that failed (0: none)
    // The file was not opened because a save that was killed while it wrote the file left its
    // journal beside it and the journal could not be rolled back (see rollBackHotJournal).
    bool journalLeft = false;
    // Another program holds the file with a lock that keeps this one out (SQLite's busy or
    // locked codes), and did not let it go within the lock wait (kLockWaitMs).
    bool held = false;
    // SQLite found the file no database or damaged (its corrupt or not-a-database codes, or a file
    // shorter than its header says); a journal beside it had been rolled back before.
    bool damaged = false;
    bool isSet() const { return number != 0 || !description.isEmpty(); }
};

}  // namespace Db
