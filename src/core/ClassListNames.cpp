/*
 * Refuses any name that starts with "=" or holds a comma, a square bracket or a control character
 * anywhere. The message is written only when the name is refused and a message was asked for.
 */
#include "core/ClassListNames.h"

namespace ClassLists {

bool IsStorableName(const QString& name, QString* message)
{
    bool bad = name.startsWith(u'=');
    for (const QChar c : name)
        if (c == u',' || c == u'[' || c == u']' || c.category() == QChar::Other_Control)
            bad = true;
    if (bad && message)
        *message = QStringLiteral("名称中不能含有逗号“,”、方括号“[]”或控制字符，也不能以等号“=”开头！");
    return !bad;
}

}  // namespace ClassLists
