#pragma once
// The user store's own file (system/QX200.swz): its sections and keys, its single values, the
// user list and the passwords' stored form. It belongs to the user store's library, which
// kduserset links without the rest of modGeneral: nothing here reaches the database. Changes of
// the store under its lock are UserStore.h's; the names' and passwords' rules UserRules.h's.
#include <QString>
#include <QStringList>

namespace modGeneral {

// The logged-in user, whose section the special-operation check reads (the login list's "默认"
// is held as "default"), and their data folder (data root + "/" + user, without a trailing "/").
// Program-wide state of modGeneral, declared here because the store's library reads it too.
inline QString CurrentUser;
inline QString UserFolder;

// The store's sections and keys: the user list, and in each user's section (named as the user)
// the stored forms of the login and special-operation passwords and the settings stamp.
inline const QString kUserStoreListSection = QStringLiteral("AllUser");
inline const QString kUserStoreListKey = QStringLiteral("UserName");
inline const QString kUserStoreLoginKey = QStringLiteral("Login");
inline const QString kUserStoreModifyKey = QStringLiteral("Modify");
inline const QString kUserStoreStampKey = QStringLiteral("UserSN");

// A single value of the store, trimmed, read through ReadUserStore (UserStore.h); empty when the
// store, the section or the key is missing, or the store cannot be read.
QString ReadUserInfo(const QString& section, const QString& key);
// Writes one value as one change of the store (ChangeUserStore, UserStore.h); false, with *error
// saying why, when it was not written.
bool WriteUserInfo(const QString& section, const QString& key, const QString& value, QString* error = nullptr);
// The stored (hashed) form of a password; the empty password is stored as the empty text.
QString EncodePassword(const QString& password);
// Checks a typed password against a stored form; an empty stored form accepts only the empty text
// (the login password of a user who has none).
bool VerifyPassword(const QString& typed, const QString& stored);
// Checks a typed special-operation password against CurrentUser's Modify in the store; a
// missing or unreadable stored form refuses every text.
bool VerifySpecialPassword(const QString& typed);
// Users of the store, in order.
QStringList UserList();
bool WriteUserList(const QStringList& users);

}  // namespace modGeneral
