#pragma once
// The backup and the restore neither read nor replace the user's file.dat while another program
// holds it (a database tool, a backup agent): the clerk is told which program's hold it is and
// what to do, and the connection stays as it is.
#include <QString>

class QWidget;

namespace modMaintenance {

// Shows why nothing was done ("<the file> 正被其他程序独占使用，<notDone>。\r<advice>") and returns
// true when another program holds file.dat (Db::heldByAnotherProgram, which waits for it briefly);
// false, showing nothing, otherwise.
bool RefusedWhileDatabaseHeld(const QString& notDone, QWidget* parent);

}  // namespace modMaintenance
