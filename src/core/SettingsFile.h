#pragma once
// The user's settings file as a whole: the default file written when a user has none, and the
// upgrade of a file of an older layout.
#include <QString>

namespace modGeneral {

// The version mark that starts the first line of a current settings file.
inline const QString IniVersionMark = QStringLiteral("#Version Ledgerkeeper 3.1#");
// The whole first line (without its line end).
inline const QString IniVersionLine =
    IniVersionMark + QStringLiteral("----VERY IMPORTANT:DON'T DELETE OR MODIFY THIS LINE----");

// Asks whether a default settings file may be written. Yes: writes the defaults into the user's
// kd.ini, the matching stamp into the user store, sets FirstRunOptions and returns true.
// Any other answer ends the program and returns false (the caller returns at once).
bool CreateDefaultIni();

// Rewrites the user's kd.ini in the current layout: kd.bak keeps the file as it was, the new
// file starts with the version line and the long lists are stored in pieces. On a failure the
// old file is put back and a message says so; returns whether the file was upgraded.
bool UpgradeIniFile();

}  // namespace modGeneral
