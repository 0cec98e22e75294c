// What stays inside the data root: the rule against writing through a link out of a folder, and
// the data root's own folders.
#include "platform/FileBounds.h"

#include "platform/DiskSpace.h"
#include "platform/FileFailure.h"
#include "platform/Log.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace Files {
using namespace detail;

namespace {

// Whether path is a symbolic link that leads out of the folder it stands in.
bool nameLeadsOut(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return false;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    QString resolved = info.canonicalFilePath();
    // Where the target's folder cannot be searched, Qt gives back the link's own name: that says
    // nothing about where it leads, so the link's text is followed as for a dangling link.
    if (resolved == folder + u'/' + info.fileName())
        resolved.clear();
    if (resolved.isEmpty()) {
        // A dangling link: where it would create its file.
        const QFileInfo target(info.symLinkTarget());
        const QString parent = QFileInfo(target.absolutePath()).canonicalFilePath();
        if (parent.isEmpty())
            return true;
        resolved = parent + u'/' + target.fileName();
    }
    return folder.isEmpty() || !resolved.startsWith(folder + u'/');
}

}  // namespace

namespace detail {

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString below(const QString& path, const QString& folder)
{
    if (folder.isEmpty() || folder == u'/' || !path.startsWith(folder + u'/'))
        return {};
    return path.mid(folder.size() + 1);
}

QString knownRoot()
{
    const QString root = Paths::dataRootIfKnown();
    return root.isEmpty() ? root : cleanAbsolute(root);
}

bool inDataRoot(const QString& path)
{
    return !below(cleanAbsolute(path), knownRoot()).isEmpty();
}

QString linkOut(const QString& path)
{
    if (nameLeadsOut(path))
        return path;
    const QString known = Paths::dataRootIfKnown();
    if (known.isEmpty())
        return {};
    const QString root = QDir::cleanPath(QFileInfo(known).absoluteFilePath());
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    if (!folder.startsWith(root + u'/'))
        return {};
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    QString step = root;
    for (const QString& part : folder.mid(root.size()).split(u'/', Qt::SkipEmptyParts)) {
        step += u'/' + part;
        const QFileInfo info(step);
        if (!info.isSymLink())
            continue;
        const QString resolved = info.canonicalFilePath();
        if (canonicalRoot.isEmpty() || resolved.isEmpty() ||
            (resolved != canonicalRoot && !resolved.startsWith(canonicalRoot + u'/')))
            return step;
    }
    return {};
}

bool staysInside(const QString& path, QString* error)
{
    const QString link = linkOut(path);
    if (link.isEmpty())
        return true;
    qCWarning(lkFiles).noquote() << "refused to write through a link out of its folder:" << link;
    setLastFailure({path, 0, false, link, false, QString(), QString()});
    if (error)
        *error = DiskSpace::linkOutText(link);
    return false;
}

}  // namespace detail

bool leadsOutOfFolder(const QString& path)
{
    return !linkOut(path).isEmpty();
}

QString linkOutOf(const QString& path)
{
    return linkOut(path);
}

QString outOfFolderText(const QString& path)
{
    const QString link = linkOut(path);
    return DiskSpace::linkOutText(link.isEmpty() ? path : link);
}

QStringList foldersOfDataRoot()
{
    const QString root = knownRoot();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (root.isEmpty() || canonicalRoot.isEmpty())
        return {};
    QStringList folders;
    QSet<QString> seen;
    for (const QFileInfo& f : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString canonical = f.canonicalFilePath();
        // A link out of the data root is no folder of it; a folder reached twice is settled once.
        if (!canonical.startsWith(canonicalRoot + u'/') || seen.contains(canonical))
            continue;
        seen << canonical;
        folders << f.absoluteFilePath();
    }
    return folders;
}

}  // namespace Files
