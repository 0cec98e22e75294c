// The user store's own file (system/QX200.swz): its single values, the user list and the
// passwords' stored form, Argon2id hashes (libsodium). The main program and kduserset both use it,
// so it keeps to the platform layers.
#include "core/UserStoreFile.h"

#include "core/UserStore.h"
#include "platform/Profile.h"

#include <sodium.h>

#include <QRegularExpression>

namespace modGeneral {
namespace {

// Whether a stored hash is of the kind EncodePassword writes and costs no more than it: the
// check runs the hash's own time and memory cost, so a hash edited to a huge cost would
// otherwise hold the login for minutes or exhaust the memory.
bool withinWrittenCost(const QByteArray& hash)
{
    static const QRegularExpression form(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=(\\d{1,10}),t=(\\d{1,10}),p=(\\d{1,3})\\$[A-Za-z0-9+/]+\\$[A-Za-z0-9+/]+$"));
    const auto m = form.match(QString::fromLatin1(hash));
    if (!m.hasMatch())
        return false;
    const unsigned long long memoryKiB = m.captured(1).toULongLong();
    const unsigned long long passes = m.captured(2).toULongLong();
    const unsigned long long lanes = m.captured(3).toULongLong();
    return memoryKiB <= crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024 && passes <= crypto_pwhash_OPSLIMIT_INTERACTIVE &&
           lanes == 1;
}

}  // namespace

QString ReadUserInfo(const QString& section, const QString& key)
{
    // A store that cannot be read gives an empty document, and so nothing.
    IniDocument store;
    ReadUserStore(&store, nullptr);
    return store.value(section, key).value_or(QString()).trimmed();
}

bool WriteUserInfo(const QString& section, const QString& key, const QString& value, QString* error)
{
    return ChangeUserStore(
        [&](IniDocument& store, QString*) {
            store.setValue(section, key, value);
            return true;
        },
        error);
}

QString EncodePassword(const QString& password)
{
    if (password.isEmpty())
        return {};
    if (sodium_init() < 0)
        return {};
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(hash);
}

bool VerifyPassword(const QString& typed, const QString& stored)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    if (sodium_init() < 0)
        return false;
    const QByteArray hash = stored.toLatin1();
    if (hash.size() >= crypto_pwhash_STRBYTES || !withinWrittenCost(hash))
        return false;
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool VerifySpecialPassword(const QString& typed)
{
    const QString stored = ReadUserInfo(CurrentUser, kUserStoreModifyKey);
    return !stored.isEmpty() && VerifyPassword(typed, stored);
}

QStringList UserList()
{
    QStringList users;
    for (const QString& u : ReadUserInfo(kUserStoreListSection, kUserStoreListKey).split(u','))
        if (!u.trimmed().isEmpty())
            users << u.trimmed();
    return users;
}

bool WriteUserList(const QStringList& users)
{
    return WriteUserInfo(kUserStoreListSection, kUserStoreListKey, users.join(u','));
}

}  // namespace modGeneral
