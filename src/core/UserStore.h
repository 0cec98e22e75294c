#pragma once
// The user store (system/QX200.swz) as both programs change it: every change under the store's one
// lock, the addition of a user and of the default user, a user's removal from the login list, and
// the user who has not started yet. The store's keys, its single values and the passwords' stored
// form are UserStoreFile.h's; the names' and passwords' rules are UserRules.h's.
#include "core/UserRules.h"
#include "platform/Files.h"

#include <QString>

#include <functional>

class IniDocument;

namespace modGeneral {

// How long a change of the store waits while another one (of this program or of the account
// setup) is under way: a change takes milliseconds, a save of the settings with records or a
// restore holds the store while it places its files.
constexpr int kUserStoreWaitMs = 10000;

// The store's lock, held for one change. Every change of the store, in either program, reads it,
// changes it and replaces it while it holds the lock, so that no change is made from a copy
// read before another one's and undoes it. The lock lies on the lock file beside the store
// (QX200.swz.lock). A hold taken while this process holds the lock already shares it (a change
// made within a save that holds the store); a process forked while its parent held it takes its
// own. Slow work (hashing a password) is done before the lock is taken. Once it has the lock, and
// before anything reads the store, the take finishes or undoes a set of files that holds the
// store and that a copy of either program which is gone left half replaced (the file layer's
// settleSetsHolding, as a start settles it): placed later, such a set would put an older store
// over the change.
class UserStoreHold
{
public:
    UserStoreHold() = default;
    ~UserStoreHold();
    UserStoreHold(const UserStoreHold&) = delete;
    UserStoreHold& operator=(const UserStoreHold&) = delete;

    // Takes the lock, waiting up to kUserStoreWaitMs for another holder (through the waiter put
    // in, SetUserStoreWaiter), and settles what holds the store. False, with *failure saying why
    // for Files::failureText (the other holder that kept it all that time, the lock file that
    // could not be made or what stands in its place, a set holding the store that cannot be
    // settled now), when it was not taken.
    bool take(Files::Failure* failure);
    bool held() const { return m_held; }
    // Gives the hold back before its end (nothing when it is not held).
    void release();

private:
    bool m_held = false;
};

// How a take waits for another holder of the store's lock: waiter runs wait (which waits and
// takes the lock, without touching anything else) to its end. Without one the taking thread waits.
// A program with windows puts in one that waits beside its windows, so that a window whose command
// waits shows that the program is working instead of freezing (ProgramStart::installLook); a
// process forked from it has none of its windows and waits where it stands. While a take of this
// process waits, another take of it is refused as busy.
using UserStoreWaiter = std::function<void(const std::function<void()>& wait)>;
void SetUserStoreWaiter(UserStoreWaiter waiter);

// What stays as it was when a change of the store was not made.
inline const QString kUserInfoUnchanged = QStringLiteral("用户信息保持不变");

// Reads the store whole as it stands, for a caller that holds the lock: a missing store reads
// empty. False, with *error saying why followed by unchanged, when it cannot be read whole: a
// store read in part is never written back.
bool ReadUserStore(IniDocument* store, QString* error, const QString& unchanged = kUserInfoUnchanged);

// Changes the store in one step: takes the lock, reads the store whole, lets change alter it and,
// when change returns true and altered something, replaces it whole through the file layer
// (mode 0600, its folder private, every other line as it stood). False, with *error saying why
// followed by unchanged, when the lock, the read or the write failed; when change refuses (false)
// *error is the text change gave. Nothing is written unless it returns true.
bool ChangeUserStore(const std::function<bool(IniDocument& store, QString* error)>& change, QString* error = nullptr,
                     const QString& unchanged = kUserInfoUnchanged);

// The message of an addition that was not made: what stays unchanged.
inline const QString kUserNotAdded = QStringLiteral("用户未添加，用户信息保持不变");

// Adds a user with their login password to the store: the name joins the user list, and a
// section of the name gets the password's stored form (Login) and that of the installation's
// default special-operation password (Modify, DefaultSpecialPassword in ledgerkeeper.ini), as the
// default user gets it. A store with no user list yet (the program never started) gets the
// default user first, as a first start makes them, so that the program still has its default
// user. The user's folder is made by their first login (AwaitsFirstStart). The hashes are made
// before the store is locked; under the lock, a set of files holding the store that a killed copy
// of the program left half replaced is settled first (UserStoreHold). Refused,
// with nothing written and *error saying why in the program's words, for a name
// NewUserNameRefusal refuses, a name the store holds already (in the list or as a section,
// without regard to case), a name that something in the data root has already (another user's
// folder), an empty password, and a store that cannot be read or written (a set left half
// replaced that holds it included). *nameRefused (when given) says whether the name was what
// refused it.
bool AddUser(const QString& name, const QString& loginPassword, QString* error, bool* nameRefused = nullptr);

// Makes sure that the default user is in the store, as the first start makes them: "Default"
// joins the user list as it stands, and a Default section that is missing gets the empty login
// password and the installation's default special-operation password; an existing section keeps
// its passwords. False, with *error saying why, when the store could not be read or written.
bool AddDefaultUser(QString* error = nullptr);

// Takes user off the login's user list as it stands (without regard to case); their section
// stays. False, with *error saying why, when the store could not be read or written.
bool RemoveFromUserList(const QString& user, QString* error = nullptr);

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
