#pragma once
// Part of the file layer (platform/Files.h is its entry point and gives the order of its pieces):
// what stays inside the data root. The program never writes through a symbolic link that leads
// out of where it belongs, and the start settles the files of the data root's own folders. Any
// caller may ask.
#include <QString>
#include <QStringList>

namespace Files {

// Whether writing path would go through a symbolic link that leads out of where it belongs:
// path itself a link out of the folder it stands in (or nowhere that can be told), or a folder of
// the data root on the way to it a link out of the data root. The program never writes through
// such a link: a file it replaces, or the folder holding it, could otherwise be planted as a link
// to any place its user may write.
bool leadsOutOfFolder(const QString& path);
// The link that makes it so (path itself or a folder on the way to it); empty when there is none.
QString linkOutOf(const QString& path);
// The message for a file refused for that reason; it names the link.
QString outOfFolderText(const QString& path);

// The folders of the data root as the login finds a user's folder: each folder in the data root,
// a link to a folder inside the data root followed (named by the link), a link out of it left
// out; each folder once. The start settles the sets of every one of them.
QStringList foldersOfDataRoot();

}  // namespace Files

// For the pieces of the file layer above this one; the rest of the program uses what lies in
// namespace Files.
namespace Files::detail {

QString cleanAbsolute(const QString& path);
// The part of path below folder ("Backup/file.aub"); empty when path does not lie below it.
QString below(const QString& path, const QString& folder);
// The data root this copy of the program was started on; empty when none is known yet.
QString knownRoot();
// Whether path lies in the data root this copy was started on (nothing does while it is not known).
bool inDataRoot(const QString& path);
// The link through which writing path would leave where it belongs (path itself, or a folder of
// the data root on the way to it that leads out of the data root); empty when there is none.
QString linkOut(const QString& path);
// True when writing path goes through no link out of where it belongs; else false, with the
// message that names the link in *error (and the thread's last failure).
bool staysInside(const QString& path, QString* error);

}  // namespace Files::detail
