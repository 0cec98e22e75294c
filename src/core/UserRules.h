#pragma once
// The rules of the user store's users, kept once for both programs that change the store: the
// names the login list gives its own meaning, the names a user may have, and the rules of a
// password the clerk sets. Windows call these and show what they say; nothing here knows a window.
#include <QString>
#include <QStringList>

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

// Whether a user of the store can be offered and logged in to under name (blanks at either end
// aside, as the login trims them): their folder in the data root, their section in the store and
// their entry of the comma-separated list all take it. Refused: an empty name, "." or "..", a
// folder separator, a comma, a bracket, a control character, and the name of a file or folder
// that the data root holds for the program itself (the store's folder system, ledgerkeeper.ini,
// kdnotice.ini, …), without regard to case: such a user's folder would take that file's place.
bool IsValidUserName(const QString& name);

// Why name cannot be the name of a new user, in the program's words; empty when it can. Besides
// what IsValidUserName refuses: blanks at either end, an invisible character, more than
// kMaxUserNameChars characters, and the names above, which the login list gives its own meaning.
// Whether the name is taken is AddUser's check.
QString NewUserNameRefusal(const QString& name);

// The first rule of the login and special-operation passwords the clerk sets that refuses one of
// passwords: its message, or empty when they all pass (at least 3 characters, no Chinese
// character, at most 12).
QString PasswordRefusal(const QStringList& passwords);

}  // namespace modGeneral
