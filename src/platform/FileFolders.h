#pragma once
// Part of the file layer (platform/Files.h is its entry point and gives the order of its pieces):
// making a private folder, and nothing more. It stands at the bottom, beside FileNames, so that
// the data root (Paths) and the log (Log), which the pieces above ask and report through, make
// their own folders without reaching up into the layer. The rest of the program makes folders
// with Files::makePrivateFolder (FileSteps.h), which goes through this and also records why a
// folder could not be made. It includes no other piece of the layer.
#include <QString>

namespace Files {

// Creates the folder and any missing parent with mode 0700; an existing folder keeps its mode.
// False when one could not be made: errno says why, and failed (when given) names that folder.
bool createPrivateFolders(const QString& path, QString* failed = nullptr);

}  // namespace Files
