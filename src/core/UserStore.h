#pragma once
// The users of the user store (system/QX200.swz): the names the login list gives its own meaning,
// the rules a new user's name keeps, the addition of a user, and the user who has not started
// yet. The store's reads and writes of single values, the user list and the passwords' stored
// form are modGeneral's (modGeneral.h, "user store").
#include <QString>

namespace modGeneral {

// The default user's name in the store and its folder's, and how the login list shows it.
inline const QString kDefaultUserName = QStringLiteral("Default");
inline const QString kDefaultUserCaption = QStringLiteral("默认");
// The login list's items for a default user whose folder was gone, and for a dropped user.
inline const QString kFolderGoneCaption = QStringLiteral("用户文件夹被删除");
inline const QString kRemovedUserCaption = QStringLiteral("用户被删除");

// The longest name a new user may have, in characters: it fits the login's name box, and its
// folder name stays far below the system's limit.
constexpr int kMaxUserNameChars = 20;

// Why name cannot be the name of a new user, in the program's words; empty when it can. A user's
// name is the name of their folder in the data root, of their section in the store and an entry
// of the comma-separated user list, and the login list shows it as it stands: it is refused when
// empty, with blanks at either end, "." or "..", longer than kMaxUserNameChars, with a folder
// separator, a comma, a bracket, a control or invisible character, or when it is one of the
// names above, which the login list gives its own meaning. Whether the name is taken is
// AddUser's check.
QString NewUserNameRefusal(const QString& name);

// The message of an addition that was not made: what stays unchanged.
inline const QString kUserNotAdded = QStringLiteral("用户未添加，用户信息保持不变");

// Adds a user with their login password to the store: the name joins the user list, and a
// section of the name gets the password's stored form (Login) and that of the installation's
// default special-operation password (Modify, DefaultSpecialPassword in ledgerkeeper.ini), as the
// default user gets it. The store is written whole through the file layer's replace, every other
// line as it stood; the user's folder is made by their first login (AwaitsFirstStart). A set of
// files that a killed copy of the program left half replaced is settled first, as a start settles
// it (RemoveStaleTemporaries), so that it never puts an older store back over the new one. Refused,
// with nothing written and *error saying why in the program's words, for a name
// NewUserNameRefusal refuses, a name the store holds already (in the list or as a section,
// without regard to case), a name that something in the data root has already (the store's own
// folder, another user's folder), an empty password, and a store that cannot be read or written
// (a set left half replaced that holds it included). *nameRefused (when given) says whether the
// name was what refused it.
bool AddUser(const QString& name, const QString& loginPassword, QString* error, bool* nameRefused = nullptr);

// Whether user was added to the store and has not started yet: a user other than the default one
// with a login password in the store and no settings stamp (UserSN). The stamp is written with
// the user's first settings file, and a user with a login password cannot log in with a settings
// file but no stamp, so such a user has never kept anything in a folder: their first login makes
// the folder, where the folder of any other user that is gone means it was removed or renamed.
// unread (when given) says whether the store is there and could not be read (false is no answer
// then; Files::lastFailure() says why).
bool AwaitsFirstStart(const QString& user, bool* unread = nullptr);

// Makes the folder that holds the user store private to its owner (also one that an earlier
// version made readable to others; the owner's own rights stay as they are).
void MakeStoreFolderPrivate(const QString& store);

}  // namespace modGeneral
