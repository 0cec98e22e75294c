#pragma once
// Where the program's files are. Names in this system match without regard to letter case,
// so lookups of existing files and folders ignore case; Linux file names do not.
#include <QString>

namespace Paths {

// The executable's folder: read-only resources
// (seed file.dat, sample templates, tip.txt, info.mid, media/, help/, ledgerkeeper.ini).
QString programFolder();
// Where user folders, system/QX200.swz and kdnotice.ini live: LEDGERKEEPER_HOME when set to an
// absolute path, else the program folder when an earlier installation keeps its user store
// there, else $XDG_DATA_HOME/ledgerkeeper (~/.local/share/ledgerkeeper when XDG_DATA_HOME is
// unset or not an absolute path), so that records never live in a folder that a rebuild or a
// reinstall replaces.
QString dataRoot();
// LEDGERKEEPER_HOME's value when it is set but not an absolute path, else empty. The data root
// never takes such a value (the records would depend on the folder the program was started
// from): the program refuses to start on it.
QString relativeHomeSetting();
// The data root once something asked for it; empty before (asking for it makes the folder).
QString dataRootIfKnown();
// The folder that stands where the Windows folder stood: the data root.
QString windowsFolder();
// system/QX200.swz under the Windows folder (found without regard to case).
QString userStorePath();

// Joins parts with "/"; a "\" inside a stored path counts as a separator too.
QString join(const QString& base, const QString& name);
// Turns "\" into "/".
QString normalize(const QString& path);
// The path of an existing file or folder whose name matches each component of path without
// regard to case; when nothing matches, path as given (with "/" separators). The exact
// spelling wins when it exists.
QString findCaseInsensitive(const QString& path);

// A stored path to one of the program's own files (written when the program folder was
// elsewhere, such as media/new.gif of an earlier installation): the path as it stands (found
// without regard to case) when it exists, else the same file in the current program folder
// when there is one, matched by the path's longest tail of at least a folder and a name.
QString programFile(const QString& stored);

// The values of the installation settings file in these folders: installationSetting
// (InstallationSetting.h), which reads it through Profile and so stands above the file layer.

// For tests: forget cached folders so that a changed LEDGERKEEPER_HOME takes effect (and the
// program folder set below is forgotten too).
void resetForTests();
// For tests: the program folder is this folder instead of the executable's.
void setProgramFolderForTests(const QString& folder);

}  // namespace Paths
