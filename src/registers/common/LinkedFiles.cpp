/*
 * Keeps the files linked to a record: chosen files are copied into a folder named after the record
 * number under the user folder's rf folder, shown as name and folder pairs in a tree list, and
 * stored as one "^"-joined LinkString. Copying goes through RecordFolderName, RecordCopyFolder and
 * a free-name search that gives the LinkItems ListLinkedFiles shows. BuildLinkString reads that
 * list back into a string, and ReadLinkString, ListedLinks and ShowLinkString turn a stored string
 * into list items again. Paths that are copied into, resolved to rf, deleted or removed are first
 * checked by IsUnderLinkRoot. LinkRootFolder is worked out again on each call from UserFolder.
 */
#include "registers/common/LinkedFiles.h"

#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <QUrl>

namespace modGeneral {
namespace {

// The longest joined LinkString BuildLinkString accepts, counted in QString characters with the
// "^" separators included.
constexpr int kMaxLinkString = 255;
// A limit in UTF-8 bytes for one path component, so each Chinese character of a name costs three
// bytes.
constexpr int kMaxNameBytes = 255;

QString withSlash(const QString& folder)
{
    // An empty folder stays empty rather than becoming "/", which would read as the file system
    // root.
    return folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';
}

// Splits a path at its last separator into name and folder (with the separator).
LinkItem splitPath(const QString& path)
{
    const QString p = Paths::normalize(path);
    const qsizetype cut = p.lastIndexOf(u'/');
    // With no separator lastIndexOf gives -1, so "a.txt" splits into name "a.txt" and folder "";
    // "/x/y/a.txt" gives "a.txt" and "/x/y/".
    return {p.mid(cut + 1), p.left(cut + 1)};
}

// What a LinkString can hold: "^" separates its elements and "\" reads as a separator.
bool storable(const LinkItem& item)
{
    // The empty-name test also refuses a path that ends in "/".
    return !item.name.isEmpty() && !item.name.contains(u'^') && !item.name.contains(u'/') &&
           !item.name.contains(u'\\') && !item.folder.contains(u'^') && !item.folder.contains(u'\\');
}

// Items whose relative folder leaves rf are never listed.
bool listable(const LinkItem& item)
{
    // An absolute folder always resolves, so only relative folders that leave rf, or any relative
    // folder while there is no rf, drop out.
    return !item.name.isEmpty() && !ResolveLinkFolder(item.folder).isEmpty();
}

// The existing path's nearest existing ancestor, canonical; empty when nothing exists.
QString canonicalExisting(QString path)
{
    while (!path.isEmpty()) {
        const QFileInfo fi(path);
        // A dangling symbolic link still counts as found; its canonical path is empty, so a fixed
        // path is returned that is neither rf nor under it, and the caller's check fails.
        if (fi.exists() || fi.isSymLink()) {
            const QString c = fi.canonicalFilePath();
            return c.isEmpty() ? QStringLiteral("/nonexistent-link-target") : c;
        }
        const qsizetype cut = path.lastIndexOf(u'/');
        // Stops at the first component: for "/a" the cut is 0, and the result is empty.
        if (cut <= 0)
            return {};
        path = path.left(cut);
    }
    return {};
}

bool inside(const QString& path, const QString& root)
{
    // The separator after root keeps "/u/rf2/x" out of "/u/rf", and the size test excludes "root/"
    // itself.
    return path.startsWith(root + u'/') && path.size() > root.size() + 1;
}

// The n-th other name of a file (n from 2): "附件说明(2).txt", the extension kept so the copy
// still opens with its program.
QString linkCopyNumberedName(const QString& name, int n)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // dot > 0 keeps a name that only starts with a dot whole: ".profile" with n=2 gives
    // ".profile(2)", "a.txt" gives "a(2).txt", "README" gives "README(2)".
    const qsizetype cut = dot > 0 ? dot : name.size();
    return name.left(cut) + u'(' + QString::number(n) + u')' + name.mid(cut);
}

// Copies source into folder under its own name, or under the first numbered name that is free:
// the folder is named after a number, and a record renumbered since keeps its copies there while
// a later record gets that number again. Every record so lists a file of its own. The name used,
// or empty when the copy failed.
QString linkCopyUnderFreeName(const QString& source, const QString& folder, const QString& name)
{
    constexpr int kMaxTries = 1000;
    for (int n = 1; n <= kMaxTries; ++n) {
        const QString candidate = n == 1 ? name : linkCopyNumberedName(name, n);
        // Later numbers only make the name longer, so an over-long candidate ends the search.
        if (candidate.toUtf8().size() > kMaxNameBytes)
            return {};
        const QString copy = folder + u'/' + candidate;
        if (Files::nameTaken(copy))
            continue;
        // Checked for each candidate, so a symbolic link already inside the folder cannot send the
        // copy out of rf.
        if (!IsUnderLinkRoot(copy))
            return {};
        // The copy is private (0600) whatever the source's mode, and never replaces a file.
        if (Files::copyToNew(source, copy))
            return candidate;
        // A failed copy whose name is now taken lost a race to another writer, so the loop moves
        // on to the next number.
        if (!Files::nameTaken(copy))
            return {};  // the copy itself failed, not a name taken meanwhile
    }
    return {};
}

// The folder name for a number, or none after saying why linking is refused.
std::optional<QString> linkFolderOrRefuse(const QString& folderName)
{
    // Linking needs both a usable folder name and a user folder to hold rf.
    const auto name = RecordFolderName(folderName);
    if (name && !LinkRootFolder().isEmpty())
        return name;
    if (folderName.trimmed().isEmpty())
        Dialogs::msgBox(QStringLiteral("编号为空，不能链接文件，请先填写编号！"), Dialogs::Style::Information,
                        QStringLiteral("提示"));
    else
        Dialogs::msgBox(QStringLiteral("该编号不能用作保存链接文件的文件夹名称，无法链接文件！"),
                        Dialogs::Style::Information, QStringLiteral("提示"));
    return std::nullopt;
}

}  // namespace

QString LinkRootFolder()
{
    if (UserFolder.isEmpty())
        return {};
    // An existing "RF" or "Rf" folder matches as well; the cleaned absolute form is what inside()
    // compares against.
    return QDir::cleanPath(QFileInfo(Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("rf"))))
                               .absoluteFilePath());
}

std::optional<QString> RecordFolderName(const QString& number)
{
    const QString n = number.trimmed();
    if (n.isEmpty())
        return std::nullopt;
    QString name;
    for (qsizetype i = 0; i < n.size(); ++i) {
        const QChar c = n[i];
        // The escape uses the code in two or more hex digits: "A/1^" becomes "A%2F1%5E" and ".x"
        // becomes "%2Ex". Escaping "%" too keeps a typed "%2F" (written "%252F") apart from an
        // escaped "/".
        const bool escape = c == u'%' || c == u'/' || c == u'\\' || c == u'^' || c.unicode() < 0x20 ||
                            c.unicode() == 0x7f || (i == 0 && c == u'.');
        if (escape)
            name += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            name += c;
    }
    // Measured after escaping, where each escape adds three bytes.
    if (name.toUtf8().size() > kMaxNameBytes)
        return std::nullopt;
    return name;
}

QString RecordCopyFolder(const QString& number)
{
    const auto name = RecordFolderName(number);
    const QString root = LinkRootFolder();
    if (!name || root.isEmpty())
        return {};
    return Paths::findCaseInsensitive(root + u'/' + *name);
}

bool IsUnderLinkRoot(const QString& path)
{
    const QString root = LinkRootFolder();
    if (root.isEmpty() || path.isEmpty())
        return false;
    // cleanPath removes ".." first, so "rf/../x" cannot pass the text test.
    const QString p = QDir::cleanPath(QFileInfo(Paths::normalize(path)).absoluteFilePath());
    if (!inside(p, root))
        return false;
    // Symbolic links inside rf must not lead out of it.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realRoot.isEmpty())
        return true;  // no rf yet: nothing under it exists either
    const QString real = canonicalExisting(p);
    // real equals realRoot when the path does not exist yet and its nearest existing ancestor is
    // rf itself, as for a copy about to be made.
    return real == realRoot || inside(real, realRoot);
}

QString ResolveLinkFolder(const QString& folder)
{
    const QString f = Paths::normalize(folder);
    // Absolute folders, the sources of failed copies, are returned without any rf check.
    if (f.startsWith(u'/'))
        return withSlash(f);
    const QString root = LinkRootFolder();
    if (root.isEmpty())
        return {};
    const QString full = QDir::cleanPath(root + u'/' + f);
    // An empty relative folder resolves to rf itself, which is allowed here.
    if (full != root && !IsUnderLinkRoot(full))
        return {};
    return full + u'/';
}

QString LinkedFilePath(const LinkItem& item)
{
    const QString folder = ResolveLinkFolder(item.folder);
    if (folder.isEmpty() || item.name.isEmpty())
        return {};
    return folder + item.name;
}

QList<LinkItem> AttachLinkedFiles(QWidget* parent, const QString& folderName)
{
    // The refusal comes before the dialog, so no files are picked in vain.
    if (!linkFolderOrRefuse(folderName))
        return {};
    const QStringList chosen = Dialogs::backend().openFiles(
        parent, QStringLiteral("选择关联文件"), QDir::homePath(),
        QStringLiteral("所有文件 (*);;办公文档 (*.doc *.docx *.odt *.xls *.xlsx *.ods);;文本文件 (*.txt);;"
                       "超文本文件 (*.html)"));
    if (chosen.isEmpty())
        return {};
    return CopyLinkedFiles(chosen, folderName);
}

QList<LinkItem> CopyLinkedFiles(const QStringList& sources, const QString& folderName)
{
    if (sources.isEmpty() || !linkFolderOrRefuse(folderName))
        return {};
    const QString target = RecordCopyFolder(folderName);
    // Checked again after creation, to catch a folder that only leads out of rf once it exists.
    // When the folder is not ready, every file falls back to its source path.
    const bool folderReady = IsUnderLinkRoot(target) && Files::makePrivateFolder(target) && IsUnderLinkRoot(target);
    // The listed folder is relative, for example "A%2F1/", and ResolveLinkFolder resolves it
    // against rf later.
    const QString listFolder = QFileInfo(target).fileName() + u'/';

    QList<LinkItem> result;
    QStringList refused;
    bool copyFailed = false;
    for (const QString& source : sources) {
        const LinkItem from = splitPath(QFileInfo(source).absoluteFilePath());
        if (!storable(from)) {
            refused << from.name;
            continue;
        }
        const QString copied = folderReady ? linkCopyUnderFreeName(source, target, from.name) : QString();
        if (!copied.isEmpty()) {
            result << LinkItem{copied, listFolder};
        } else {
            copyFailed = true;
            // The fallback keeps the absolute source folder, which the list then shows as a full
            // folder.
            result << from;
        }
    }
    if (copyFailed) {
        const QString blanks(sources.size() > 1 ? 5 : 4, u' ');
        Dialogs::msgBox(QStringLiteral("复制文件失败，采用源路径！") + blanks, Dialogs::Style::Information,
                        QStringLiteral("提示"));
    }
    if (!refused.isEmpty()) {
        Dialogs::msgBox(QStringLiteral("文件名或路径中含有“^”或“\\”，不能链接：\r") + refused.join(QStringLiteral("\r")),
                        Dialogs::Style::Information, QStringLiteral("提示"));
    }
    return result;
}

void ListLinkedFiles(const QList<LinkItem>& fileSpec, QTreeWidget* linkList)
{
    if (!linkList)
        return;
    for (const LinkItem& item : fileSpec) {
        if (listable(item))
            linkList->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{item.name, item.folder}));
    }
}

QList<LinkItem> LinkListItems(QTreeWidget* linkList)
{
    QList<LinkItem> items;
    if (!linkList)
        return items;
    for (int i = 0; i < linkList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = linkList->topLevelItem(i);
        items << LinkItem{it->text(LinkNameColumn), it->text(LinkFolderColumn)};
    }
    return items;
}

bool LinksInSameFolder(QTreeWidget* linkList)
{
    const QList<LinkItem> items = LinkListItems(linkList);
    if (items.isEmpty())
        return false;
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (items[i].folder != items[i - 1].folder)
            return false;
    }
    return true;
}

std::optional<QString> BuildLinkString(QTreeWidget* linkList)
{
    const QList<LinkItem> items = LinkListItems(linkList);
    QStringList parts;
    // Walking from the bottom up undoes the reversal made by ListLinkedFiles, so the string keeps
    // the order the files were attached in. Unnamed items are skipped without a message.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const LinkItem& item = items[i];
        if (item.name.isEmpty())
            continue;
        if (!storable(item)) {
            Dialogs::msgBox(QStringLiteral("文件名或路径中含有“^”或“\\”，不能保存链接：\r") + item.folder + item.name,
                            Dialogs::Style::Information, QStringLiteral("错误"));
            return std::nullopt;
        }
        parts << item.folder + item.name;
    }
    const QString linkString = parts.join(u'^');
    // The limit applies to the whole joined string, so many short names can overflow it as well as
    // one long path.
    if (linkString.size() > kMaxLinkString) {
        Dialogs::msgBox(QStringLiteral("溢出。链接了太多文件，您可以将这些文件复制到同一个文件夹然后重新链接。   "),
                        Dialogs::Style::Information, QStringLiteral("错误"));
        return std::nullopt;
    }
    return linkString;
}

QList<LinkItem> ReadLinkString(const QString& linkString)
{
    QList<LinkItem> items;
    if (linkString.isEmpty())
        return items;
    const QStringList parts = linkString.split(u'^');
    // A string without "^" is one full path, split at its last separator.
    if (parts.size() == 1)
        return {splitPath(linkString)};
    const QString& first = parts.front();
    // A first element that is a folder (ends in a separator, or is empty) is the common
    // folder of the names after it; otherwise every element is a full path. Stored strings of
    // every form read this way, and so do relative folders in the full-path form.
    if (first.isEmpty() || first.endsWith(u'/') || first.endsWith(u'\\')) {
        const QString folder = Paths::normalize(first);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // Empty elements, such as those from a trailing "^" or "^^", give no item.
            if (!parts[i].isEmpty())
                items << LinkItem{parts[i], folder};
        }
    } else {
        for (const QString& part : parts) {
            if (!part.isEmpty())
                items << splitPath(part);
        }
    }
    return items;
}

QList<LinkItem> ListedLinks(const QString& linkString)
{
    QList<LinkItem> items = ReadLinkString(linkString);
    // Uses the same rule as ListLinkedFiles, so a stored string and a freshly attached list show
    // the same files.
    items.removeIf([](const LinkItem& item) { return !listable(item); });
    return items;
}

void ShowLinkString(const QString& linkString, QTreeWidget* linkList)
{
    if (!linkList)
        return;
    for (const LinkItem& item : ListedLinks(linkString))
        linkList->addTopLevelItem(new QTreeWidgetItem(QStringList{item.name, item.folder}));
}

QString PathToFileUrl(QString& path)
{
    const QString p = Paths::normalize(path);
    if (p.isEmpty())
        return {};
    const QFileInfo fi(Paths::findCaseInsensitive(p));
    bool found = false;
    if (p.endsWith(u'/'))
        found = fi.isDir() && !QDir(fi.absoluteFilePath()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
    else
        found = fi.isFile() && !fi.isHidden();
    if (!found)
        return {};
    QString url = QUrl::fromLocalFile(fi.absoluteFilePath()).toString();
    if (p.endsWith(u'/'))
        url = withSlash(url);
    // path is rewritten only here, on success.
    path = url;
    return url;
}

bool IsRecordOwnCopy(const LinkItem& item, const QString& number)
{
    const QString own = RecordCopyFolder(number);
    const QString folder = ResolveLinkFolder(item.folder);
    if (own.isEmpty() || folder.isEmpty() || item.name.isEmpty())
        return false;
    // Comparing cleaned paths ignores the trailing "/" that ResolveLinkFolder adds. The file
    // itself must also pass IsUnderLinkRoot, so a symbolic link in the record's folder does not
    // count as a copy.
    return QDir::cleanPath(folder) == QDir::cleanPath(own) && IsUnderLinkRoot(folder + item.name);
}

bool DeleteLinkedCopy(const LinkItem& item, const QString& number)
{
    if (!IsRecordOwnCopy(item, number))
        return false;
    return QFile::remove(ResolveLinkFolder(item.folder) + item.name);
}

bool RemoveRecordFolder(const QString& number)
{
    const QString folder = RecordCopyFolder(number);
    if (!IsUnderLinkRoot(folder))
        return false;
    // rmdir fails on a folder that still holds files, so no copy is removed with the folder.
    return QDir().rmdir(folder);
}

}  // namespace modGeneral
