// What the clerk types in the settings window is kept: 确定 after 应用 saves the later changes,
// a page shown again shows what was typed on it, and closing the window by its title bar's ✕ or
// with the program asks about what is not saved.
#include "OptionsFixture.h"

#include "config/OptionPages.h"
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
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
            // Key clicks carry Latin letters only; other text comes as an input method gives it.
            bool latin = true;
            for (const QChar c : text)
                latin = latin && c.unicode() < 0x80;
            if (latin)
                QTest::keyClicks(box, text);
            else
                box->insert(text);
        }
        return box;
    }
    QString textOf(const char* name)
    {
        auto* box = window()->findChild<QLineEdit*>(QLatin1String(name));
        return box ? box->text() : QStringLiteral("<missing>");
    }
    // The title bar's ✕: the window's frame in the main area is closed.
    static void closeByTitleBar(frmOptions* w)
    {
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_NE(frame, nullptr);
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool isOpen() const { return window() != nullptr; }
    inline static const QString kQuestion =
        QStringLiteral("“系统设置”中修改的设置尚未保存，关闭窗口将丢失已输入的内容。\r是否保存？    ");
};

TEST_F(TypingKeptTest, TheTitleBarsCloseAfterApplyAsksAboutWhatWasTypedSince)
{
    struct Case {
        Dialogs::Answer answer;
        const char* stored;  // 抄送单位 in kd.ini afterwards
        bool stillOpen;
    };
    const Case cases[] = {
        {Dialogs::Answer::Yes, "档案室XB", false},   // saved as 确定 saves it
        {Dialogs::Answer::No, "档案室", false},      // dropped
        {Dialogs::Answer::Cancel, "档案室", true},   // the window stays with the typing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        frmOptions* w = open(frmOptions::LoginPageNo);
        typeInto("txtSendTo(1)", QStringLiteral("档案室"));
        ASSERT_TRUE(w->cmdApply_Click());
        EXPECT_FALSE(w->cmdCancel->isEnabled());
        typeInto("txtSendTo(1)", QStringLiteral("档案室XB"));
        dialogs.clear();
        dialogs.answerNext(c.answer);
        closeByTitleBar(w);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), kQuestion);
        EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::QuestionYesNoCancel);
        EXPECT_EQ(stored("Login", "CopyTo"), QString::fromUtf8(c.stored));
        ASSERT_EQ(isOpen(), c.stillOpen);
        if (c.stillOpen) {
            EXPECT_EQ(textOf("txtSendTo(1)"), QStringLiteral("档案室XB"));
            closeWindow();  // asked again: the default answer drops the typing
        }
        writeIni(knownIni());
    }

    // Nothing changed since 应用: the window closes without a question.
    frmOptions* w = open(frmOptions::LoginPageNo);
    typeInto("txtSendTo(1)", QStringLiteral("档案室"));
    ASSERT_TRUE(w->cmdApply_Click());
    w->ShowPage(frmOptions::OtherOptionsPageNo);
    dialogs.clear();
    closeByTitleBar(w);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(isOpen());
}

TEST_F(TypingKeptTest, BeforeApplyTheTitleBarsCloseAsksOnlyWhenSomethingWasTypedAndCancelNever)
{
    // Nothing typed: closed at once.
    frmOptions* w = open(frmOptions::LoginPageNo);
    w->ShowPage(frmOptions::ClassCodePageNo);
    closeByTitleBar(w);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(isOpen());

    // Typed: asked; kept open on Cancel, saved on Yes.
    const QByteArray before = iniBytes();
    w = open(frmOptions::LoginPageNo);
    typeInto("txtSendTo(1)", QStringLiteral("档案室"));
    dialogs.answerNext(Dialogs::Answer::Cancel);
    closeByTitleBar(w);
    EXPECT_EQ(dialogs.lastText(), kQuestion);
    ASSERT_TRUE(isOpen());
    EXPECT_EQ(iniBytes(), before);
    dialogs.answerNext(Dialogs::Answer::Yes);
    closeByTitleBar(w);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(stored("Login", "CopyTo"), QStringLiteral("档案室"));

    // 取消 and Esc drop the typing as they always did, without a question.
    for (const bool escape : {false, true}) {
        writeIni(knownIni());
        w = open(frmOptions::LoginPageNo);
        typeInto("txtSendTo(1)", QStringLiteral("档案室"));
        dialogs.clear();
        if (escape) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &esc);
        } else {
            w->cmdCancel->click();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << escape;
        EXPECT_FALSE(isOpen()) << escape;
        EXPECT_EQ(stored("Login", "CopyTo"), QStringLiteral("乙单位")) << escape;
    }
}

TEST_F(TypingKeptTest, LeavingTheProgramAsksAboutTheSettingsNotSaved)
{
    frmOptions* w = open(frmOptions::LoginPageNo);
    ASSERT_TRUE(w->cmdApply_Click());
    typeInto("txtSendTo(1)", QStringLiteral("档案室"));
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Cancel);
    EXPECT_FALSE(UnloadFormsForExit());
    EXPECT_EQ(dialogs.lastText(), kQuestion);
    EXPECT_TRUE(isOpen());
    // Dropped: asked once, and closed.
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);
    EXPECT_TRUE(UnloadFormsForExit());
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(stored("Login", "CopyTo"), QStringLiteral("乙单位"));
}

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
