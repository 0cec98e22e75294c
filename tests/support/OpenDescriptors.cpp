/*
 * Counts this process's descriptors open on a file by comparing each /proc/self/fd link target
 * with the file's canonical path; a missing file counts zero.
 */
#include "support/OpenDescriptors.h"

#include <QDir>
#include <QFileInfo>

int descriptorsOpenOn(const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    if (file.isEmpty())
        return 0;
    int open = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == file)
            ++open;
    return open;
}
