#pragma once
// The installation settings file ledgerkeeper.ini and the machine's folder that holds one. They
// are read through Profile and the file layer, and the file layer asks Paths for the data root:
// so they live apart from the folders of Paths.h, above the file layer, in their namespace.
#include <QString>

namespace Paths {

// The name of the file in which an installed program folder records, relative to itself, the
// machine's installation settings folder of its prefix (/etc/ledgerkeeper for /usr).
inline constexpr const char kMachineSettingsRecord[] = "machine-settings-folder";
// The machine's installation settings folder: the one the program folder's record names; empty
// for a program that was never installed (run from its build folder), which has none.
QString systemSettingsFolder();


// A value of the installation settings file ledgerkeeper.ini: the program folder's copy,
// overridden by the one in the machine's settings folder, overridden by the data root's.
QString installationSetting(const QString& key, const QString& fallback = QString());

// For tests: the machine's settings folder is this folder instead of the one the program
// folder records (kept until set again; an empty folder goes back to the record).
void setSystemSettingsFolderForTests(const QString& folder);

}  // namespace Paths
