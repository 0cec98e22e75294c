// The users of the user store: a new user's name, their addition, their first start.
#include "core/UserStore.h"

#include "core/modGeneral.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cerrno>

namespace modGeneral {
namespace {

const QString kUserStoreInvalid = QStringLiteral("无效用户名：");

// Characters that would leave the data root (separators), split the user list (a comma) or break
// the user's section line (brackets).
bool userStoreBreaksName(QChar c)
{
    return c == u'/' || c == u'\\' || c == u',' || c == u'[' || c == u']';
}

// Characters that nobody sees or types as part of a name: control and format characters (line
// ends, zero-width blanks, direction marks), line and paragraph separators and characters no font
// has (unassigned, private use).
bool userStoreUnseenChar(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// The names of the user list as its one line holds them (as UserList() reads them).
QStringList userStoreListed(const IniDocument& store)
{
    QStringList users;
    const QString line = store.value(QStringLiteral("AllUser"), QStringLiteral("UserName")).value_or(QString());
    for (const QString& u : line.split(u','))
        if (!u.trimmed().isEmpty())
            users << u.trimmed();
    return users;
}

// The user list's line with name added at its end; the names already there stay as written.
QString userStoreListWith(const IniDocument& store, const QString& name)
{
    const QString line =
        store.value(QStringLiteral("AllUser"), QStringLiteral("UserName")).value_or(QString()).trimmed();
    if (line.isEmpty())
        return name;
    return line.endsWith(u',') ? line + name : line + u',' + name;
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

QString NewUserNameRefusal(const QString& name)
{
    if (name.trimmed().isEmpty())
        return kUserStoreInvalid + QStringLiteral("用户名称不能为空。");
    if (name != name.trimmed())
        return kUserStoreInvalid + QStringLiteral("用户名称的首尾不能是空格。");
    if (name == u"." || name == u"..")
        return kUserStoreInvalid + QStringLiteral("“.”和“..”不能用作用户名称。");
    for (const QChar c : name)
        if (userStoreBreaksName(c))
            return kUserStoreInvalid +
                   QStringLiteral("用户名称中不能使用“%1”（不能使用 / \\ , [ ] 这些字符）。").arg(c);
    // Half of a character outside the basic plane, alone, is no character the code page can write.
    const QList<uint> chars = name.toUcs4();
    if (!name.isValidUtf16() || std::any_of(chars.begin(), chars.end(), [](uint c) { return userStoreUnseenChar(c); }))
        return kUserStoreInvalid + QStringLiteral("用户名称中不能使用控制字符或不可见的字符。");
    // A character outside the basic plane counts as one, as the user sees it.
    if (chars.size() > kMaxUserNameChars)
        return kUserStoreInvalid + QStringLiteral("用户名称不能超过 %1 个字符。").arg(kMaxUserNameChars);
    for (const QString& reserved : {kDefaultUserName, kDefaultUserCaption, kFolderGoneCaption, kRemovedUserCaption})
        if (name.compare(reserved, Qt::CaseInsensitive) == 0)
            return kUserStoreInvalid +
                   QStringLiteral("“%1”在登录窗口的用户列表中另有含义，不能用作新用户的名称。").arg(name);
    return {};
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

    // A replacement of several files that a killed copy of the program left half done may hold the
    // store: settled now, as a start settles it, it never places an older store over this one
    // afterwards. One that stays half done keeps the store from being written (the write says so).
    RemoveStaleTemporaries();
    const QString path = Paths::userStorePath();
    // A store that cannot be read is never rewritten: the other users' entries would be lost.
    if (!Files::mayRead(path))
        return userStoreRefuse(error, Files::lastFailureText(kUserNotAdded));
    bool readable = true;
    IniDocument store = IniDocument::load(path, &readable);
    if (!readable)
        return userStoreRefuse(error, Files::lastFailureText(kUserNotAdded));

    // Names match without regard to case, in the list, the sections and the folders alike. A
    // section without its list entry (a user the login dropped) keeps its passwords and stamp.
    if (userStoreListed(store).contains(name, Qt::CaseInsensitive) || store.hasSection(name))
        return userStoreRefuseName(
            error, nameRefused, QStringLiteral("用户“%1”已经存在（用户名称不区分大小写），请换一个名称！").arg(name));
    const QString taken = Paths::findCaseInsensitive(Paths::join(Paths::dataRoot(), name));
    if (Files::nameTaken(taken))
        return userStoreRefuseName(
            error, nameRefused,
            kUserStoreInvalid + QStringLiteral("数据文件夹“%1”中已有名为“%2”的文件或文件夹，请换一个名称。")
                                    .arg(QDir::toNativeSeparators(Paths::dataRoot()), QFileInfo(taken).fileName()));
    // A store its owner made read-only is not replaced behind their back.
    if (!Files::mayReplace(path))
        return userStoreRefuse(error, Files::lastFailureText(kUserNotAdded));

    const QString login = EncodePassword(password);
    const QString modify = EncodePassword(Paths::installationSetting(QStringLiteral("DefaultSpecialPassword")));
    if (login.isEmpty())
        return userStoreRefuse(error, QStringLiteral("无法保存密码，%1。").arg(kUserNotAdded));

    store.setValue(QStringLiteral("AllUser"), QStringLiteral("UserName"), userStoreListWith(store, name));
    store.appendSection(name, {{QStringLiteral("Login"), login}, {QStringLiteral("Modify"), modify}});
    MakeStoreFolderPrivate(path);
    if (!store.save(path))
        return userStoreRefuse(error, Files::lastFailureText(kUserNotAdded));
    return true;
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
