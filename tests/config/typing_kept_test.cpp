// What the clerk types in the settings window is kept: 确定 after 应用 saves the later changes,
// and a page shown again shows what was typed on it.
#include "OptionsFixture.h"

#include "config/OptionPages.h"
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

using namespace modGeneral;

namespace {

class TypingKeptTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        writeIni(knownIni());
    }
    QString stored(const char* section, const char* key)
    {
        return IniDocument::load(kdIni()).value(QLatin1String(section), QLatin1String(key)).value_or(QStringLiteral("<absent>"));
    }
    // The box named name, typed over with text as the clerk types.
    QLineEdit* typeInto(const char* name, const QString& text)
    {
        auto* box = window()->findChild<QLineEdit*>(QLatin1String(name));
        EXPECT_NE(box, nullptr) << name;
        if (box) {
            box->selectAll();
            QTest::keyClicks(box, text);
        }
        return box;
    }
    QString textOf(const char* name)
    {
        auto* box = window()->findChild<QLineEdit*>(QLatin1String(name));
        return box ? box->text() : QStringLiteral("<missing>");
    }
};

TEST_F(TypingKeptTest, OkAfterApplySavesWhatWasChangedSinceOnEveryPage)
{
    frmOptions* w = open(frmOptions::ClassCodePageNo);
    ASSERT_TRUE(w->cmdApply_Click());
    typeInto("txtClassSymbol(1)", QStringLiteral("MX"));
    w->ShowPage(frmOptions::LoginPageNo);
    typeInto("txtUser", QStringLiteral("LiSi"));
    w->ShowPage(frmOptions::OtherOptionsPageNo);
    w->otherOptionsPage->chkViewLinkfile->setChecked(false);
    w->cmdOK_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("要使配置生效，请重新运行Ledgerkeeper。    ")));
    EXPECT_EQ(stored("No-Rule", "Class^1"), QStringLiteral("T,MX,H"));
    EXPECT_EQ(stored("No-Style", "In-0-1"), QStringLiteral("Co.-I-A-MX"));
    EXPECT_EQ(stored("Login", "UserName"), QStringLiteral("LiSi"));
    EXPECT_EQ(stored("Other", "ViewFileWithMe"), QStringLiteral("False"));
}

TEST_F(TypingKeptTest, OkAfterApplyWithNothingChangedWritesNothingAgain)
{
    frmOptions* w = open(frmOptions::ClassCodePageNo);
    ASSERT_TRUE(w->cmdApply_Click());
    // A key of no page, written meanwhile: a second write of the whole file would drop it.
    WriteIni(QStringLiteral("Other"), QStringLiteral("Foreign"), QStringLiteral("kept"));
    w->ShowPage(frmOptions::NumberingPageNo);  // showing pages changes nothing
    w->ShowPage(frmOptions::ClassCodePageNo);
    w->cmdOK_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("要使配置生效，请重新运行Ledgerkeeper。    ")));
    EXPECT_EQ(stored("Other", "Foreign"), QStringLiteral("kept"));
}

TEST_F(TypingKeptTest, APageShownAgainKeepsWhatWasTypedAndFollowsTheClassTree)
{
    frmOptions* w = open(frmOptions::ClassCodePageNo);
    typeInto("txtClassSymbol(1)", QStringLiteral("MX"));
    typeInto("txtTypeSymbol(0)", QStringLiteral("AX"));
    typeInto("txtComp", QStringLiteral("Un"));
    w->numberingPage->UpDown1_Change(1);
    w->ShowPage(frmOptions::NumberingPageNo);
    w->ShowPage(frmOptions::ClassCodePageNo);
    EXPECT_EQ(textOf("txtClassSymbol(1)"), QStringLiteral("MX"));
    EXPECT_EQ(textOf("txtTypeSymbol(0)"), QStringLiteral("AX"));
    EXPECT_EQ(textOf("txtComp"), QStringLiteral("Un"));
    EXPECT_EQ(w->numberingPage->txtNoDigitsCount->text(), QStringLiteral("4"));

    // A class added in the tree gets its row, named as its code; the other rows keep theirs.
    w->ShowPage(frmOptions::ClassTreePageNo);
    addNode(QStringLiteral("IN-1"), "cmdAddNextGradeNode", QStringLiteral("批复"));
    w->ShowPage(frmOptions::ClassCodePageNo);
    const QStringList expected = {QStringLiteral("T"), QStringLiteral("MX"), QStringLiteral("H"), QStringLiteral("批复")};
    for (int k = 0; k < expected.size(); ++k)
        EXPECT_EQ(textOf(modGeneral::ArrayName("txtClassSymbol", k).toLatin1().constData()), expected[k]) << k;
    EXPECT_EQ(textOf("txtTypeSymbol(0)"), QStringLiteral("AX"));
    EXPECT_EQ(textOf("txtComp"), QStringLiteral("Un"));

    dialogs.answerNext(Dialogs::Answer::No);  // no backup before the serials widen
    ASSERT_TRUE(w->cmdApply_Click());
    EXPECT_EQ(stored("No-Rule", "Class^1"), QStringLiteral("T,MX,H,批复"));
    EXPECT_EQ(stored("No-Rule", "Type^1"), QStringLiteral("AX,B,C"));
    EXPECT_EQ(stored("No-Rule", "Comp"), QStringLiteral("Un"));
    EXPECT_EQ(stored("No-Rule", "NoDigitsCount"), QStringLiteral("4"));
}

}  // namespace
