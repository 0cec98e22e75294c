#include "IncomingFixture.h"

using namespace modGeneral;

class NewRecordTest : public IncomingFixture
{
};

TEST_F(NewRecordTest, OpeningShowsTreeDefaultsAndTheFirstNumber)
{
    frmInfile* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)001"));
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("2004-05-07"));
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("2004-05-07"));
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("Root1"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("Root1Node1"));
    EXPECT_EQ(field(w, 7)->text(), QStringLiteral("1"));
    EXPECT_EQ(field(w, 13)->text(), QStringLiteral("1"));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(w->cmdPrintLabel->isEnabled());
    EXPECT_FALSE(w->chkAutoNo->isEnabled());
    EXPECT_EQ(w->TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->text(0), QStringLiteral("2004 年度"));
}
