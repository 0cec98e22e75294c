#pragma once
// The copies made before the settings window changes stored records: file.dat and kd.ini of the
// user folder copied into its Backup folder as "file." and "kd." followed by one stamp of the
// current date and time (yymmddhhmm) for both.
#include <QString>

namespace UserBackup {

// The stamp for now, e.g. "0412251405" for 14:05 on 25 December 2004.
QString Stamp();
// Makes both copies as one pair (Files::Commit): both appear or neither does. False, with the
// clerk's message (where and why, or that the next start finishes or undoes a pair left half
// written), when the copies could not be made.
bool CopyUserFiles(QString* error = nullptr);

}  // namespace UserBackup
