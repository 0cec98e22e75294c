/*
 * Before a backup or restore, checks whether another program holds the database file; if so, it
 * shows the reason and returns true.
 */
#include "maintenance/HeldDatabaseRefusal.h"

#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

namespace modMaintenance {

bool RefusedWhileDatabaseHeld(const QString& notDone, QWidget* parent)
{
    const QString path = modGeneral::DatabasePath();
    Db::Error held;
    if (!Db::heldByAnotherProgram(path, &held))
        return false;
    Dialogs::msgBox(modGeneral::DatabaseFailureText(path, held, notDone, false), Dialogs::Style::Exclamation,
                    QStringLiteral("错误"), parent);
    return true;
}

}  // namespace modMaintenance
