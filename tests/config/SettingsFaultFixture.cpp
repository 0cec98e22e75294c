/*
 * The fault tests start from known settings: kd.ini holds knownIni, the default user's special
 * password is "secret", and the database holds one incoming record.
 */
#include "SettingsFaultFixture.h"

#include "core/UserStoreFile.h"

void SettingsFaultFixture::SetUp()
{
    OptionsFixture::SetUp();
    writeIni(knownIni());
    modGeneral::WriteUserInfo(QStringLiteral("Default"), modGeneral::kUserStoreModifyKey,
                              modGeneral::EncodePassword(QStringLiteral("secret")));
    // The record uses the first incoming type and class in knownIni, both at index 0.
    insertRows(QStringLiteral("infile"), {{{"filetype", QStringLiteral("收文甲")},
                                           {"firsttypeindex", 0},
                                           {"fileclass", QStringLiteral("通知")},
                                           {"secondtypeindex", 0},
                                           {"localyear", QStringLiteral("2004")}}});
}
