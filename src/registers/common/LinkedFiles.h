#pragma once
// Files linked to an incoming or outgoing record. Linking copies the chosen files into the
// record's own folder under the user folder's "rf" folder; the register window lists the links
// in its list lvw, and the record keeps them as one LinkString in its Attachments column.
//
// The link list is a QTreeWidget whose items show the file name in column 0 and its folder,
// ending in "/", in column 1. A folder starting with "/" is a full folder (a source whose copy
// failed); any other folder lies under rf (the record's copies: its folder name and "/").
//
// A record number becomes a folder name only as one safe path component (RecordFolderName), and
// every path that is created, resolved, deleted or removed here is checked to lie inside rf.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTreeWidget;
class QWidget;

namespace modGeneral {

enum LinkListColumn : int { LinkNameColumn = 0, LinkFolderColumn = 1 };

struct LinkItem {
    QString name;    // file name without folder
    QString folder;  // ends in "/" (may be empty)
    bool operator==(const LinkItem&) const = default;
};

// The user folder's rf folder; empty while there is no user folder.
QString LinkRootFolder();
// The folder name of a record's copies: the trimmed number with "%", "/", "\", "^", control
// characters and a leading "." written as %XX. None for an empty number or a name too long
// for the file system.
std::optional<QString> RecordFolderName(const QString& number);
// The full path of a record's copy folder (an existing folder that matches without regard to
// case wins), or empty when the number has no folder name.
QString RecordCopyFolder(const QString& number);
// Whether path lies inside rf (not rf itself), also after following symbolic links.
bool IsUnderLinkRoot(const QString& path);
// A list folder as a full folder ending in "/"; empty when a relative folder leaves rf.
QString ResolveLinkFolder(const QString& folder);
// The full path of a linked file, or empty when its folder does not resolve.
QString LinkedFilePath(const LinkItem& item);

// Shows the open dialog ("选择关联文件") and copies the chosen files into the record's folder
// named after folderName (the trimmed record number). Refused with a message while the number
// is empty or cannot name a folder. Returns one item per chosen file, in order: with the copy's
// folder and name when copied (a name already taken there, such as by the copy of a record that
// had this number before it was renumbered, gives way to the first free "name(2).ext" …), with
// the source folder when the copy failed ("复制文件失败，采用源路径！"). Empty when nothing was
// chosen.
QList<LinkItem> AttachLinkedFiles(QWidget* parent, const QString& folderName);
// The copying step of AttachLinkedFiles for files already chosen. Copies never overwrite.
QList<LinkItem> CopyLinkedFiles(const QStringList& sources, const QString& folderName);
// Inserts the items at the top of the list, in order (the last ends on top).
void ListLinkedFiles(const QList<LinkItem>& fileSpec, QTreeWidget* linkList);
// The items of a link list, top to bottom.
QList<LinkItem> LinkListItems(QTreeWidget* linkList);
// Whether every item has the same folder (false for an empty list, true for one item).
bool LinksInSameFolder(QTreeWidget* linkList);
// The LinkString of the list: each file's folder and name, from the last item to the first,
// joined by "^". None after the overflow message when it would exceed 255 characters.
std::optional<QString> BuildLinkString(QTreeWidget* linkList);
// The linked files of a stored LinkString, in any of its stored forms (one path; a folder
// followed by "^" and names; full paths joined by "^"), "\" read as "/".
QList<LinkItem> ReadLinkString(const QString& linkString);
// The linked files of a LinkString that a link list shows, in its order (a file whose relative
// folder leaves rf is never shown).
QList<LinkItem> ListedLinks(const QString& linkString);
// Appends the linked files of a LinkString at the end of the list.
void ShowLinkString(const QString& linkString, QTreeWidget* linkList);
// The file URL of an existing, not hidden file (or of a folder path ending in "/" that holds
// such a file); path is rewritten to it. Empty, with path unchanged, otherwise.
QString PathToFileUrl(QString& path);

// Whether a listed file is one of the record's own copies (in the record's folder under rf).
bool IsRecordOwnCopy(const LinkItem& item, const QString& number);
// Deletes a listed file only when it is one of the record's own copies.
bool DeleteLinkedCopy(const LinkItem& item, const QString& number);
// Removes the record's copy folder when it exists and is empty.
bool RemoveRecordFolder(const QString& number);

}  // namespace modGeneral
