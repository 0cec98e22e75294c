#pragma once
// Where the save dialog of a file the clerk takes out of the program (the query's HTML page, a
// record's PDF) starts: one folder for both, remembered in the user's settings.
#include <QString>

namespace modGeneral {

// The folder of the last such save while it exists, else the user's documents folder when there
// is one, else the home folder: a dialog given a folder that does not exist would start in the
// process's working folder instead.
QString ExportStartFolder();
// Remembers the folder of a file just saved there ([Query] SaveDir, ending in "/").
void RememberExportFolder(const QString& savedFile);

}  // namespace modGeneral
