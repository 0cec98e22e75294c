/*
 * Reads and writes the one start folder of the export save dialogs, kept as [Query] SaveDir in the
 * user's settings through ReadIni and WriteIni.
 */
#include "core/ExportFolder.h"

#include "core/modGeneral.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace modGeneral {
namespace {

const QString kExportSection = QStringLiteral("Query");
const QString kExportKey = QStringLiteral("SaveDir");

}  // namespace

QString ExportStartFolder()
{
    const QString last = Paths::normalize(ReadIni(kExportSection, kExportKey));
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return QDir::cleanPath(last);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RememberExportFolder(const QString& savedFile)
{
    const QString file = Paths::normalize(savedFile);
    // A path without a slash leaves the remembered folder as it was; for /home/a/out.html the
    // slash is at 7 and /home/a/ is written.
    const qsizetype slash = file.lastIndexOf(u'/');
    if (slash >= 0)
        WriteIni(kExportSection, kExportKey, file.left(slash + 1));
}

}  // namespace modGeneral
