// The installation settings file, read through Profile (see InstallationSetting.h).
#include "platform/InstallationSetting.h"

#include "platform/Paths.h"
#include "platform/Profile.h"

#include <QFileInfo>
#include <QStringList>

namespace Paths {

QString installationSetting(const QString& key, const QString& fallback)
{
    const QString section = QStringLiteral("Installation");
    const QString name = QStringLiteral("ledgerkeeper.ini");
    // The first file that gives the key a value wins. A data root inside the program folder (an
    // earlier installation) has no file of its own: the program folder's is the shipped one.
    QStringList folders;
    if (QFileInfo(dataRoot()) != QFileInfo(programFolder()))
        folders << dataRoot();
    if (const QString machine = systemSettingsFolder(); !machine.isEmpty())
        folders << machine;
    folders << programFolder();
    for (const QString& folder : folders) {
        const auto value = Profile::find(findCaseInsensitive(join(folder, name)), section, key);
        if (value && !value->isEmpty())
            return *value;
    }
    return fallback;
}

}  // namespace Paths
