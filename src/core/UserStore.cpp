// The user store as both programs change it: its lock, its changes, the users they add.
#include "core/UserStore.h"

#include "core/UserStoreFile.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/InstallationSetting.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace modGeneral {
namespace {

// The lock of this process and how many holds share it; the process that took it (a copy forked
// meanwhile holds a descriptor of its parent's lock, which is no lock of its own).
FileLock& userStoreLock()
{
    static FileLock lock;
    return lock;
}
int g_userStoreHolds = 0;
pid_t g_userStoreHolder = 0;
// A take of this process that is waiting for another holder now (on whatever thread).
std::atomic<bool> g_userStoreWaiting = false;
UserStoreWaiter g_userStoreWaiter;
pid_t g_userStoreWaiterOf = 0;  // the process that put it in: its windows are no fork's

// Takes the lock on lockFile: at once when it is free, else by waiting through the waiter put in
// (beside the windows) up to kUserStoreWaitMs. false, with *code set unless the other holder kept
// it, when it was not taken.
bool takeUserStoreLock(const QString& lockFile, int* code)
{
    FileLock& lock = userStoreLock();
    if (lock.take(lockFile, 0, code))
        return true;
    if (!lock.busy())
        return false;
    bool taken = false;
    const auto wait = [&] { taken = lock.take(lockFile, kUserStoreWaitMs, code); };
    g_userStoreWaiting = true;
    if (g_userStoreWaiter && g_userStoreWaiterOf == ::getpid())
        g_userStoreWaiter(wait);
    else
        wait();
    g_userStoreWaiting = false;
    return taken;
}

// The names of the user list as its one line holds them (as UserList() reads them).
QStringList userStoreListed(const IniDocument& store)
{
    QStringList users;
    for (const QString& u : store.value(kUserStoreListSection, kUserStoreListKey).value_or(QString()).split(u','))
        if (!u.trimmed().isEmpty())
            users << u.trimmed();
    return users;
}

// The user list's line with name added at its end; the names already there stay as written.
QString userStoreListWith(const IniDocument& store, const QString& name)
{
    const QString line = store.value(kUserStoreListSection, kUserStoreListKey).value_or(QString()).trimmed();
    if (line.isEmpty())
        return name;
    return line.endsWith(u',') ? line + name : line + u',' + name;
}

// The default user's entry as the first start makes it: in the list, and a section of their own
// unless one is there (whose passwords stay). modify: the stored default special password.
void userStoreAddDefault(IniDocument& store, const QString& modify)
{
    if (!userStoreListed(store).contains(kDefaultUserName, Qt::CaseInsensitive))
        store.setValue(kUserStoreListSection, kUserStoreListKey, userStoreListWith(store, kDefaultUserName));
    if (!store.hasSection(kDefaultUserName))
        store.appendSection(kDefaultUserName,
                            {{QStringLiteral("Login"), EncodePassword(QString())}, {QStringLiteral("Modify"), modify}});
}

QString userStoreDefaultSpecialPassword()
{
    return EncodePassword(Paths::installationSetting(QStringLiteral("DefaultSpecialPassword")));
}

bool userStoreRefuse(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

bool userStoreRefuseName(QString* error, bool* nameRefused, const QString& text)
{
    if (nameRefused)
        *nameRefused = true;
    return userStoreRefuse(error, text);
}

}  // namespace

bool UserStoreHold::take(Files::Failure* failure)
{
    if (m_held)
        return true;
    if (g_userStoreHolder != ::getpid()) {
        // Closing the descriptor a fork handed down leaves the parent's lock to the parent.
        userStoreLock().release();
        g_userStoreHolds = 0;
        g_userStoreHolder = ::getpid();
        g_userStoreWaiting = false;
    }
    if (g_userStoreHolds == 0) {
        const QString store = Paths::userStorePath();
        const QString shown = QDir::toNativeSeparators(store);
        const auto busy = [&](const QString& told) {
            if (failure) {
                *failure = Files::Failure{};
                failure->path = store;
                failure->told = told;
                failure->advice = QStringLiteral("请稍后重试！");
            }
            return false;
        };
        // A change asked for while this process waits for the lock (from the windows, which go on
        // meanwhile) would share the lock it does not hold yet.
        if (g_userStoreWaiting)
            return busy(QStringLiteral("程序正在等候修改用户信息“%1”的另一项操作完成").arg(shown));
        MakeStoreFolderPrivate(store);
        const QString lockFile = store + QStringLiteral(".lock");
        int code = 0;
        if (!takeUserStoreLock(lockFile, &code)) {
            if (userStoreLock().busy())
                return busy(QStringLiteral("另一个程序正在修改用户信息“%1”，等候 %2 秒后仍未完成")
                                .arg(shown)
                                .arg(kUserStoreWaitMs / 1000));
            if (failure)
                *failure = Files::Failure{lockFile, code, false, QString(), false, QString(), QString()};
            return false;
        }
        // A set that a killed copy of either program left half replaced and that holds the store
        // is finished or undone first, as a start would: placed later, it would put an older
        // store over this change. One that cannot be settled now keeps the store as it is.
        if (!Files::settleSetsHolding(store)) {
            userStoreLock().release();
            if (failure)
                *failure = Files::lastFailure();
            return false;
        }
    }
    ++g_userStoreHolds;
    m_held = true;
    return true;
}

UserStoreHold::~UserStoreHold()
{
    release();
}

void SetUserStoreWaiter(UserStoreWaiter waiter)
{
    g_userStoreWaiter = std::move(waiter);
    g_userStoreWaiterOf = ::getpid();
}

void UserStoreHold::release()
{
    if (m_held && g_userStoreHolder == ::getpid() && --g_userStoreHolds == 0)
        userStoreLock().release();
    m_held = false;
}

bool ReadUserStore(IniDocument* store, QString* error, const QString& unchanged)
{
    // Read through the settings files' cache, which reads the file again whenever it may have
    // changed and, once it reads whole, lets the store be written again after an earlier failed
    // read. A missing store reads empty.
    bool readable = true;
    *store = IniDocument::load(Paths::userStorePath(), &readable);
    if (!readable)
        return userStoreRefuse(error, Files::lastFailureText(unchanged));
    return true;
}

bool ChangeUserStore(const std::function<bool(IniDocument& store, QString* error)>& change, QString* error,
                     const QString& unchanged)
{
    UserStoreHold hold;
    if (Files::Failure failure; !hold.take(&failure))
        return userStoreRefuse(error, Files::failureText(failure, unchanged));
    IniDocument store;
    if (!ReadUserStore(&store, error, unchanged))
        return false;
    const QByteArray before = store.toBytes();
    if (!change(store, error))
        return false;
    if (store.toBytes() == before)
        return true;
    const QString path = Paths::userStorePath();
    // A store its owner made read-only is not replaced behind their back.
    MakeStoreFolderPrivate(path);
    if (!Files::mayReplace(path) || !store.save(path))
        return userStoreRefuse(error, Files::lastFailureText(unchanged));
    return true;
}

bool AddUser(const QString& name, const QString& loginPassword, QString* error, bool* nameRefused)
{
    if (nameRefused)
        *nameRefused = false;
    if (const QString refusal = NewUserNameRefusal(name); !refusal.isEmpty())
        return userStoreRefuseName(error, nameRefused, refusal);
    // An empty stored form is the empty password, which would let anybody in.
    const QString password = loginPassword.trimmed();
    if (password.isEmpty())
        return userStoreRefuse(error, QStringLiteral("必须为新用户设置登录密码！"));

    // The hashes take a second: made before the store is locked, they never hold up the program.
    const QString login = EncodePassword(password);
    const QString modify = userStoreDefaultSpecialPassword();
    if (login.isEmpty())
        return userStoreRefuse(error, QStringLiteral("无法保存密码，%1。").arg(kUserNotAdded));

    return ChangeUserStore(
        [&](IniDocument& store, QString* why) {
            // Names match without regard to case, in the list, the sections and the folders alike.
            // A section without its list entry (a user the login dropped) keeps its passwords and
            // stamp.
            if (userStoreListed(store).contains(name, Qt::CaseInsensitive) || store.hasSection(name))
                return userStoreRefuseName(
                    why, nameRefused,
                    QStringLiteral("用户“%1”已经存在（用户名称不区分大小写），请换一个名称！").arg(name));
            const QString taken = Paths::findCaseInsensitive(Paths::join(Paths::dataRoot(), name));
            if (Files::nameTaken(taken))
                return userStoreRefuseName(
                    why, nameRefused,
                    QStringLiteral("无效用户名：数据文件夹“%1”中已有名为“%2”的文件或文件夹，请换一个名称。")
                        .arg(QDir::toNativeSeparators(Paths::dataRoot()), QFileInfo(taken).fileName()));
            // A store the program never started on has no default user yet.
            if (userStoreListed(store).isEmpty())
                userStoreAddDefault(store, modify);
            store.setValue(kUserStoreListSection, kUserStoreListKey, userStoreListWith(store, name));
            store.appendSection(name, {{QStringLiteral("Login"), login}, {QStringLiteral("Modify"), modify}});
            return true;
        },
        error, kUserNotAdded);
}

bool AddDefaultUser(QString* error)
{
    const QString modify = userStoreDefaultSpecialPassword();
    return ChangeUserStore(
        [&](IniDocument& store, QString*) {
            userStoreAddDefault(store, modify);
            return true;
        },
        error);
}

bool RemoveFromUserList(const QString& user, QString* error)
{
    return ChangeUserStore(
        [&](IniDocument& store, QString*) {
            QStringList users = userStoreListed(store);
            const qsizetype before = users.size();
            users.removeIf([&](const QString& u) { return u.compare(user, Qt::CaseInsensitive) == 0; });
            if (users.size() != before)
                store.setValue(kUserStoreListSection, kUserStoreListKey, users.join(u','));
            return true;
        },
        error);
}

bool AwaitsFirstStart(const QString& user, bool* unread)
{
    if (unread)
        *unread = false;
    if (user.compare(kDefaultUserName, Qt::CaseInsensitive) == 0)
        return false;
    QByteArray bytes;
    if (!Files::readWhole(Paths::userStorePath(), &bytes)) {
        if (unread)
            *unread = Files::lastFailure().code != ENOENT;
        return false;
    }
    const IniDocument store = IniDocument::fromBytes(bytes);
    return !store.damaged() && !store.value(user, QStringLiteral("Login")).value_or(QString()).trimmed().isEmpty() &&
           !store.value(user, QStringLiteral("UserSN"));
}

void MakeStoreFolderPrivate(const QString& store)
{
    // The store's folder (system/) holds every user's password hashes: nobody but its owner
    // reaches it.
    const QString folder = QFileInfo(store).absolutePath();
    Files::makePrivateFolder(folder);
    const QFileInfo info(folder);
    if (info.isDir() && !info.isSymLink())
        QFile::setPermissions(folder, info.permissions() &
                                          (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

}  // namespace modGeneral
