// The private folders of the file layer's bottom rung.
#include "platform/FileFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace Files {

// Makes any missing parent first by recursing upward, then this folder with mode 0700, so folders
// are made top-down; on failure it names the folder that failed and leaves its errno.
bool createPrivateFolders(const QString& path, QString* failed)
{
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !createPrivateFolders(parent, failed))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) == 0)
        return true;
    const int code = errno;
    // Another process may make it between the check and mkdir; EEXIST counts only when a folder,
    // not a file, now stands there.
    if (code == EEXIST && QFileInfo(clean).isDir())
        return true;
    if (failed)
        *failed = clean;
    // Setting failed may change errno, so the mkdir's cause is put back.
    errno = code;
    return false;
}

}  // namespace Files
