#pragma once
// The copies made before the settings window changes stored records: file.dat and kd.ini of the
// user folder copied into its Backup folder as "file." and "kd." followed by one stamp of the
// current date and time (yymmddhhmm) for both.
#include <QString>

namespace UserBackup {

// The stamp for now, e.g. "0412251405" for 14:05 on 25 December 2004.
QString Stamp();
// How a copy of the user's files ended.
enum class Copy {
    Made,
    // file.dat could not be read whole as its last save left it (another program holds it or is
    // writing it, a killed save's journal, a damaged file): nothing was copied, and the change
    // that wanted the copy cannot go on either.
    DatabaseUnreadable,
    // The copies could not be written or placed (or a set of files is left half replaced).
    NotWritten,
};
// Makes both copies as one pair (Files::Commit): both appear or neither does. file.dat is
// copied as a reader reads it (modGeneral::CopyDatabaseOver), so the copy never holds half of
// another program's save. Unless Made, error (when given) gets the clerk's message (where and
// why, or that the next start finishes or undoes a pair left half written).
Copy CopyUserFiles(QString* error = nullptr);

}  // namespace UserBackup
