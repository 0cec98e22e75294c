#include "platform/Paths.h"

#include "platform/FileFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Paths {
namespace {

QString g_programFolder;
QString g_programFolderOverride;
QString g_dataRoot;

QString homeSetting()
{
    return normalize(qEnvironmentVariable("LEDGERKEEPER_HOME"));
}

// LEDGERKEEPER_HOME when it names an absolute path.
QString homeOverride()
{
    const QString home = homeSetting();
    return QDir::isAbsolutePath(home) ? home : QString();
}

// The user's data folder by the XDG base folder rules: XDG_DATA_HOME when it is an absolute
// path (a relative one is invalid and ignored), else ~/.local/share.
QString dataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(xdg))
        return xdg;
    return join(QDir::homePath(), QStringLiteral(".local/share"));
}

}  // namespace

QString programFolder()
{
    if (g_programFolder.isEmpty()) {
        // LEDGERKEEPER_HOME moves the data root only: the resources stay beside the executable.
        if (!g_programFolderOverride.isEmpty())
            g_programFolder = g_programFolderOverride;
        else if (QCoreApplication::instance())
            g_programFolder = QCoreApplication::applicationDirPath();
        else
            g_programFolder = QDir::currentPath();
    }
    return g_programFolder;
}

QString dataRoot()
{
    if (g_dataRoot.isEmpty()) {
        const QString home = homeOverride();
        if (!home.isEmpty()) {
            g_dataRoot = home;
        } else {
            // An earlier installation kept its records beside the executable: they stay there.
            const QFileInfo program(programFolder());
            if (QFileInfo(findCaseInsensitive(join(program.absoluteFilePath(), QStringLiteral("system/QX200.swz"))))
                    .isFile()) {
                g_dataRoot = program.absoluteFilePath();
            } else {
                g_dataRoot = join(dataHome(), QStringLiteral("ledgerkeeper"));
                // It holds the user folders and the user store: private to its owner.
                Files::createPrivateFolders(g_dataRoot);
            }
        }
    }
    return g_dataRoot;
}

QString relativeHomeSetting()
{
    const QString home = homeSetting();
    return home.isEmpty() || QDir::isAbsolutePath(home) ? QString() : home;
}

QString dataRootIfKnown()
{
    return g_dataRoot;
}

QString windowsFolder()
{
    return dataRoot();
}

QString userStorePath()
{
    return findCaseInsensitive(join(windowsFolder(), QStringLiteral("system/QX200.swz")));
}

QString normalize(const QString& path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

QString join(const QString& base, const QString& name)
{
    QString b = normalize(base);
    QString n = normalize(name);
    if (b.isEmpty())
        return n;
    if (n.isEmpty())
        return b;
    while (b.endsWith(u'/') && b.size() > 1)
        b.chop(1);
    while (n.startsWith(u'/'))
        n.remove(0, 1);
    return b + u'/' + n;
}

QString findCaseInsensitive(const QString& path)
{
    const QString p = normalize(path);
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;
    const bool absolute = p.startsWith(u'/');
    const QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    QString built = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString match;
        if (part == u"." || part == u"..") {
            match = part;
        } else {
            const QDir dir(current);
            if (dir.exists(part)) {
                match = part;
            } else {
                const QStringList entries =
                    dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString& e : entries)
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        match = e;
                        break;
                    }
            }
        }
        if (match.isEmpty())
            return p;  // no such entry: the path as given
        current = current == u"/" ? u'/' + match : current + u'/' + match;
        built = built.isEmpty() || built == u"/" ? built + match : built + u'/' + match;
    }
    return built;
}

QString programFile(const QString& stored)
{
    const QString path = findCaseInsensitive(stored);
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    // The same file under the current program folder, matched by its longest tail that names
    // one there; a tail holds a folder and a name at least, so that a lone name of some other
    // file never stands for one of the program's.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype first = 0; first + 2 <= parts.size(); ++first) {
        const QString candidate = findCaseInsensitive(join(programFolder(), parts.mid(first).join(u'/')));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return path;
}

void setProgramFolderForTests(const QString& folder)
{
    g_programFolderOverride = normalize(folder);
    g_programFolder.clear();
}


void resetForTests()
{
    g_programFolder.clear();
    g_programFolderOverride.clear();
    g_dataRoot.clear();
}

}  // namespace Paths
