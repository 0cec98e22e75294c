#include "core/modGeneral.h"
#include "support/AppFixture.h"

#include <QFile>

using namespace modGeneral;

class SettingsTest : public AppFixture
{
};

TEST_F(SettingsTest, NamesMatchWithoutRegardToCaseAndValuesAreTrimmed)
{
    ASSERT_TRUE(WriteIni(QStringLiteral("No-Rule"), QStringLiteral("LinkSymbol"), QStringLiteral("  -  ")));
    EXPECT_EQ(ReadIni(QStringLiteral("no-rule"), QStringLiteral("linksymbol")), QStringLiteral("-"));
    ASSERT_TRUE(WriteIni(QStringLiteral("NO-RULE"), QStringLiteral("LINKSYMBOL"), QStringLiteral("~")));
    EXPECT_EQ(ReadIni(QStringLiteral("No-Rule"), QStringLiteral("LinkSymbol")), QStringLiteral("~"));
    QFile f(kdIni());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("LINKSYMBOL="), 1);
}
