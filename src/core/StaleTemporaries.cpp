// The leftovers of the program's stepwise writes in the folders it writes: taken away at every
// start.
#include "core/StaleTemporaries.h"

#include "core/UserStoreFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace modGeneral {

int RemoveStaleTemporaries()
{
    QStringList folders{Paths::dataRoot(), QFileInfo(Paths::userStorePath()).absolutePath()};
    if (!UserFolder.isEmpty()) {
        folders << UserFolder;
        for (const char* name : {"Backup", "Template"})
            folders << Paths::findCaseInsensitive(Paths::join(UserFolder, QLatin1String(name)));
    }
    folders.removeDuplicates();
    // A half-done replacement may name temporaries in another of these folders: every one is
    // finished before any temporary is taken for a leftover. So are those of every other user's
    // folder, found as the login finds it (a link to a folder inside the data root too), whose
    // sets may hold the user store that every user shares: settled before this user changes it,
    // they never place an older store over a newer one.
    QStringList settled = folders + Files::foldersOfDataRoot();
    settled.removeDuplicates();
    for (const QString& folder : std::as_const(settled))
        Files::completeInterruptedCommits(folder);
    int removed = 0;
    for (const QString& folder : folders)
        removed += Files::removeStaleTemporaries(folder);
    return removed;
}

}  // namespace modGeneral
