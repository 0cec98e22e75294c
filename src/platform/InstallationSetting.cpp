// The installation settings file, read through Profile (see InstallationSetting.h).
#include "platform/InstallationSetting.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace Paths {
namespace {

// The folder a test set in place of the recorded one.
QString g_systemSettingsFolder;

}  // namespace

QString systemSettingsFolder()
{
    if (!g_systemSettingsFolder.isEmpty())
        return g_systemSettingsFolder;
    // The install step writes the folder it put the machine's settings in, relative to the
    // program folder, so a copy installed under any prefix (or unpacked into a staging folder)
    // reads its own file, never another installation's.
    // Its first line names the folder; a record that cannot be read names none.
    QByteArray head;
    if (!Files::readHead(join(programFolder(), QString::fromLatin1(kMachineSettingsRecord)), 4096, &head))
        return QString();
    const QString folder = QFile::decodeName(head.split('\n').value(0).trimmed());
    if (folder.isEmpty())
        return QString();
    return QDir::cleanPath(QDir(programFolder()).absoluteFilePath(folder));
}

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

void setSystemSettingsFolderForTests(const QString& folder)
{
    g_systemSettingsFolder = normalize(folder);
}

}  // namespace Paths
