#pragma once
// The installation settings file ledgerkeeper.ini. It is read through Profile, which writes
// through the file layer, and the file layer asks Paths for the data root: so this lives apart
// from the folders of Paths.h, above the file layer, while keeping their namespace.
#include <QString>

namespace Paths {

// A value of the installation settings file ledgerkeeper.ini: the program folder's copy,
// overridden by the one in the machine's settings folder, overridden by the data root's.
QString installationSetting(const QString& key, const QString& fallback = QString());

}  // namespace Paths
