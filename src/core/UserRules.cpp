// The rules of the user store's users: names and passwords.
#include "core/UserRules.h"

#include <QChar>
#include <QList>

#include <algorithm>

namespace modGeneral {
namespace {

const QString kUserRulesInvalid = QStringLiteral("无效用户名：");

// Characters that would leave the data root (separators), split the user list (a comma) or break
// the user's section line (brackets).
bool userRulesBreaksName(QChar c)
{
    return c == u'/' || c == u'\\' || c == u',' || c == u'[' || c == u']';
}

// Characters that nobody sees or types as part of a name: control and format characters (line
// ends, zero-width blanks, direction marks), line and paragraph separators and characters no font
// has (unassigned, private use).
bool userRulesUnseenChar(char32_t c)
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

// What the data root holds beside the users' folders: the store's folder, the settings that
// override the installation's, the alarm notes, the single-instance lock, the own tip file, and
// what the program folder of an earlier installation holds, which stays the data root while its
// store is there. The log lives elsewhere today; an earlier version kept it here.
const QStringList kUserRulesDataRootNames{
    QStringLiteral("system"),
    QStringLiteral("ledgerkeeper.ini"),
    QStringLiteral("kdnotice.ini"),
    QStringLiteral("ledgerkeeper.lock"),
    QStringLiteral("ledgerkeeper.log"),
    QStringLiteral("ledgerkeeper.log.1"),
    QStringLiteral("tip.txt"),
    QStringLiteral("ledgerkeeper"),
    QStringLiteral("kduserset"),
    QStringLiteral("file.dat"),
    QStringLiteral("info.mid"),
    QStringLiteral("media"),
    QStringLiteral("help"),
    QStringLiteral("sample template"),
    QStringLiteral("machine-settings-folder"),
};

// Why the store cannot hold a user of this name at all (see IsValidUserName); empty when it can.
QString userRulesStoreRefusal(const QString& name)
{
    if (name.trimmed().isEmpty())
        return kUserRulesInvalid + QStringLiteral("用户名称不能为空。");
    if (name == u"." || name == u"..")
        return kUserRulesInvalid + QStringLiteral("“.”和“..”不能用作用户名称。");
    for (const QChar c : name)
        if (userRulesBreaksName(c))
            return kUserRulesInvalid +
                   QStringLiteral("用户名称中不能使用“%1”（不能使用 / \\ , [ ] 这些字符）。").arg(c);
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return kUserRulesInvalid + QStringLiteral("用户名称中不能使用控制字符或不可见的字符。");
    if (kUserRulesDataRootNames.contains(name, Qt::CaseInsensitive))
        return kUserRulesInvalid +
               QStringLiteral("数据文件夹中的“%1”是程序自用的文件或文件夹，不能用作用户名称。").arg(name);
    return {};
}

}  // namespace

bool IsValidUserName(const QString& name)
{
    return userRulesStoreRefusal(name.trimmed()).isEmpty();
}

QString NewUserNameRefusal(const QString& name)
{
    if (!name.trimmed().isEmpty() && name != name.trimmed())
        return kUserRulesInvalid + QStringLiteral("用户名称的首尾不能是空格。");
    if (const QString refusal = userRulesStoreRefusal(name); !refusal.isEmpty())
        return refusal;
    // Half of a character outside the basic plane, alone, is no character the code page can write.
    const QList<uint> chars = name.toUcs4();
    if (!name.isValidUtf16() || std::any_of(chars.begin(), chars.end(), [](uint c) { return userRulesUnseenChar(c); }))
        return kUserRulesInvalid + QStringLiteral("用户名称中不能使用控制字符或不可见的字符。");
    // A character outside the basic plane counts as one, as the user sees it.
    if (chars.size() > kMaxUserNameChars)
        return kUserRulesInvalid + QStringLiteral("用户名称不能超过 %1 个字符。").arg(kMaxUserNameChars);
    for (const QString& reserved : {kDefaultUserName, kDefaultUserCaption, kFolderGoneCaption, kRemovedUserCaption})
        if (name.compare(reserved, Qt::CaseInsensitive) == 0)
            return kUserRulesInvalid +
                   QStringLiteral("“%1”在登录窗口的用户列表中另有含义，不能用作新用户的名称。").arg(name);
    return {};
}

QString PasswordRefusal(const QStringList& passwords)
{
    // The messages pad their last line with blanks, as every message of the program does.
    for (const QString& p : passwords)
        if (p.trimmed().size() < 3)
            return QStringLiteral("为保障数据安全，密码不宜少于 3 位。") + QString(6, u' ');
    for (const QString& p : passwords)
        for (const QChar c : p.trimmed())
            if (c.unicode() > u'~')
                return QStringLiteral("密码中不能使用汉字！") + QString(5, u' ');
    for (const QString& p : passwords)
        if (p.size() > 12 || p.isEmpty())
            return QStringLiteral("请输入 12 位以内数字或字母组成的密码！") + QString(2, u' ');
    return {};
}

}  // namespace modGeneral
