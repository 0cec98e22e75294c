/*
 * Checks the passwords rule by rule, each rule over all of them, so the first rule any password
 * breaks gives the message.
 */
#include "core/PasswordRules.h"

#include "core/WindowUtils.h"

namespace modGeneral {

QString PasswordRefusal(const QStringList& passwords)
{
    for (const QString& p : passwords)
        if (p.trimmed().size() < 3)
            return QStringLiteral("为保障数据安全，密码不宜少于 3 位。") + modGeneral::Blanks(6);
    // Any code above '~' (0x7E) fails, not only Chinese characters.
    for (const QString& p : passwords)
        for (const QChar c : p.trimmed())
            if (c.unicode() > u'~')
                return QStringLiteral("密码中不能使用汉字！") + modGeneral::Blanks(5);
    for (const QString& p : passwords)
        if (p.size() > 12 || p.isEmpty())
            return QStringLiteral("请输入 12 位以内数字或字母组成的密码！") + modGeneral::Blanks(2);
    return {};
}

}  // namespace modGeneral
