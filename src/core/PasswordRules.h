#pragma once
// The rules every login and special-operation password the program sets keeps (工具 → 修改密码 and
// a new user's login password in kduserset alike).
#include <QString>
#include <QStringList>

namespace modGeneral {

// The first password rule that refuses these passwords: its message, or empty when they pass.
QString PasswordRefusal(const QStringList& passwords);

}  // namespace modGeneral
