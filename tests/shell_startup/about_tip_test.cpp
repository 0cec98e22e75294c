/*
 * Tests of the about window and the tip-of-the-day window, on the start-up fixture. The fixture
 * adds three helpers: one opens the tip window, one writes tip.txt in the program's code page, and
 * one checks that a window is gone once its deferred deletes have run. The tests cover what each
 * window shows and that clerk-typed markup stays plain text. They also cover the long log path
 * wrapping, which tip.txt is read and in what order, a failed read, and the Tips/Show switch being
 * read and written back.
 */
#include "StartupFixture.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "shell/frmAbout.h"
#include "shell/frmTip.h"
#include "support/FailingReads.h"

#include <QLabel>
#include <QTemporaryDir>

using namespace modGeneral;

class AboutTipTest : public StartupFixture
{
protected:
    // The dynamic_cast gives null if the shown window is not a frmTip, which is why callers assert
    // on the result.
    frmTip* openTip() { return dynamic_cast<frmTip*>(Windows::show(QStringLiteral("frmTip"))); }
    // The text is encoded through CodePage because the tip window reads tip.txt in that code page,
    // not as UTF-8.
    void writeTips(const QString& text) { writeFile(home() + QStringLiteral("/tip.txt"), CodePage::fromUnicode(text)); }
    static bool closed(const QString& name)
    {
        // A closed window is deleted later, so the deferred deletes are flushed first; otherwise
        // isLoaded would still find it.
        flushDeletes();
        return !Windows::isLoaded(name);
    }
};

TEST_F(AboutTipTest, AboutShowsVersionAndUserAndClosesOnAClick)
{
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("某设计院"));
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("张三"));
    auto* w = dynamic_cast<frmAbout*>(Windows::show(QStringLiteral("frmAbout")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("关于 Ledgerkeeper"));
    EXPECT_EQ(w->lblVersion->text(), QStringLiteral("版本3.1.0"));
    EXPECT_EQ(w->lblDescription->text(), QStringLiteral("某设计院\n张三"));

    // Label1 stays empty until the mouse moves over the window.
    EXPECT_TRUE(w->Label1->text().isEmpty());
    QTest::mouseMove(w, QPoint(20, 20));
    EXPECT_TRUE(w->Label1->text().startsWith(QStringLiteral("适用于 Linux 桌面。")));

    QTest::mouseClick(w->Label4, Qt::LeftButton, {}, QPoint(20, 20));  // Label4 covers the background
    EXPECT_TRUE(closed(QStringLiteral("frmAbout")));

    // The window is opened again to check the second way of closing it, a double click on Label3.
    w = dynamic_cast<frmAbout*>(Windows::show(QStringLiteral("frmAbout")));
    QTest::mouseDClick(w->Label3, Qt::LeftButton);
    EXPECT_TRUE(closed(QStringLiteral("frmAbout")));
}

TEST_F(AboutTipTest, UserTextsWithMarkupShowAsTyped)
{
    // If rendered, this would show a 400-pixel-high image and bold text. As plain text it shows as
    // typed, and the size hint stays below 200.
    const QString markup = QStringLiteral("<img src=/etc/hostname height=400><b>某院</b>");
    WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), markup);
    writeTips(markup + QStringLiteral("\r\n"));
    auto* about = dynamic_cast<frmAbout*>(Windows::show(QStringLiteral("frmAbout")));
    ASSERT_NE(about, nullptr);
    frmTip* tip = openTip();
    ASSERT_NE(tip, nullptr);
    for (QLabel* label : {about->lblDescription, tip->lblTipText}) {
        EXPECT_TRUE(label->text().startsWith(markup));
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        EXPECT_LT(label->sizeHint().height(), 200) << label->objectName().toStdString();
    }
}

TEST_F(AboutTipTest, AboutNamesTheLogFileInFull)
{
    // The variable's earlier state is kept so that it can be restored or unset at the end, and
    // later tests do not see this path.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/home/a-clerk-with-a-long-name/.local/state");
    auto* w = dynamic_cast<frmAbout*>(Windows::show(QStringLiteral("frmAbout")));
    ASSERT_NE(w, nullptr);
    const QString path = QStringLiteral("/home/a-clerk-with-a-long-name/.local/state/ledgerkeeper/ledgerkeeper.log");
    // Zero-width spaces (U+200B) may sit in the text as break points, so they are removed before
    // the visible words are compared.
    EXPECT_EQ(w->Label3->text().remove(QChar(0x200B)), QStringLiteral("诊断日志：") + path);
    EXPECT_EQ(w->Label3->toolTip(), path);
    // The path wraps inside the label instead of running out of it.
    EXPECT_LE(w->Label3->heightForWidth(w->Label3->width()), w->Label3->height());
    if (wasSet)
        qputenv("XDG_STATE_HOME", saved);
    else
        qunsetenv("XDG_STATE_HOME");
}

TEST_F(AboutTipTest, TipsComeFromTheTipFileOneLineEach)
{
    writeTips(QStringLiteral("第一条\r\n第二条\r\n第三条\r\n"));
    frmTip* w = openTip();
    ASSERT_NE(w, nullptr);
    const QStringList tips{QStringLiteral("第一条"), QStringLiteral("第二条"), QStringLiteral("第三条")};
    EXPECT_EQ(w->tips(), tips);
    QSet<QString> seen;
    // With three tips and forty clicks on the next button, every text shown must be one of them
    // and all three must appear.
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(tips.contains(w->lblTipText->text()));
        seen << w->lblTipText->text();
        QTest::mouseClick(w->cmdNextTip, Qt::LeftButton);
    }
    EXPECT_EQ(seen.size(), 3);

    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(closed(QStringLiteral("frmTip")));
}

TEST_F(AboutTipTest, AnEmptyOrMissingTipFileLeavesTheWindowUsable)
{
    // An empty file gives an empty tip list and an empty label, and the window still opens.
    writeTips(QString());
    frmTip* w = openTip();
    EXPECT_TRUE(w->tips().isEmpty());
    EXPECT_TRUE(w->lblTipText->text().isEmpty());
    Windows::unload(QStringLiteral("frmTip"));

    // Neither the data root nor the program folder has one: the clerk is told to put it into
    // the data root, which the clerk may write, never the program folder of an installation.
    // The data root is as long as a usual one, so the message shows whole also then.
    const QString dataRoot = home() + QStringLiteral("/home/a-clerk/.local/share/ledgerkeeper");
    // The data root lies under home() and has a typical length, so the message's wrapping is
    // checked with a realistic path.
    ASSERT_TRUE(QDir().mkpath(dataRoot));
    qputenv("LEDGERKEEPER_HOME", dataRoot.toUtf8());
    QTemporaryDir program;
    Paths::resetForTests();
    // The program folder is a new empty temporary directory, so neither place holds a tip.txt.
    Paths::setProgramFolderForTests(program.path());
    w = openTip();
    w->show();
    EXPECT_EQ(w->lblTipText->text().remove(QChar(0x200B)),
              QStringLiteral("未找到文件 tip.txt。\r\n\r\n创建文本文件名为 tip.txt 使用文本编辑器每行写一条提示。 "
                             "然后将它存放在数据文件夹 ") +
                  dataRoot + QStringLiteral(" 中。"));
    // Together these two checks show the message fits both its label's height and the picture
    // beside it.
    EXPECT_LE(w->lblTipText->heightForWidth(w->lblTipText->width()), w->lblTipText->height());
    EXPECT_LE(w->lblTipText->geometry().bottom(), w->Picture1->height());
    // A click on the box writes its new state to the settings at once, here "1".
    clickCheckBox(w->chkLoadTipsAtStartup);
    EXPECT_EQ(ReadIni(QStringLiteral("Tips"), QStringLiteral("Show")), QStringLiteral("1"));
}

TEST_F(AboutTipTest, ATipFileThatCannotBeReadIsToldByItsCause)
{
    writeTips(QStringLiteral("第一条\r\n第二条\r\n"));
    frmTip* w = nullptr;
    {
        // FailingReads lives only for this block, so only opening the window meets the failing
        // read of tip.txt.
        FailingReads bad({QStringLiteral("/tip.txt")});
        w = openTip();
    }
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->tips().isEmpty());
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("读取“%1/tip.txt”时磁盘出错，提示未能读入。\r请检查该磁盘后再试。").arg(home()));
}

TEST_F(AboutTipTest, TheClerksOwnTipFileInTheDataRootComesBeforeTheProgramsOne)
{
    // The program folder gets its own tip.txt. With the clerk's file removed, that one is read.
    QTemporaryDir program;
    Paths::setProgramFolderForTests(program.path());
    writeFile(program.filePath(QStringLiteral("tip.txt")),
              CodePage::fromUnicode(QStringLiteral("随程序提供的提示\r\n")));
    QFile::remove(home() + QStringLiteral("/tip.txt"));
    frmTip* w = openTip();
    EXPECT_EQ(w->tips(), QStringList{QStringLiteral("随程序提供的提示")});
    Windows::unload(QStringLiteral("frmTip"));

    // Once the clerk's own file exists, its tips replace the program's rather than being added to
    // them.
    writeTips(QStringLiteral("自己的提示\r\n"));
    w = openTip();
    EXPECT_EQ(w->tips(), QStringList{QStringLiteral("自己的提示")});
}

TEST_F(AboutTipTest, TheBroughtTipsNameTheSettingsWindowAsTheMenuDoesAndTheQueryListsDoubleClick)
{
    // The shipped tip file is read from the source tree through LK_SOURCE_DIR, so its wording is
    // checked against the menu's name for the settings window.
    const QString tips = CodePage::toUnicode(readFile(QStringLiteral(LK_SOURCE_DIR "/resources/tip.txt")));
    EXPECT_TRUE(tips.contains(QStringLiteral("系统设置")));
    EXPECT_FALSE(tips.contains(QStringLiteral("系统配置")));
    // The query window opens a found record on a double click, as its list's title says.
    const QStringList query = tips.split(QStringLiteral("\r\n")).filter(QStringLiteral("综合查询"));
    // Exactly one tip may name the query window, so the check below reads that single line.
    ASSERT_EQ(query.size(), 1);
    EXPECT_TRUE(query[0].contains(QStringLiteral("双击结果列表中的记录即可在登记窗口中打开它")))
        << query[0].toStdString();
}

TEST_F(AboutTipTest, TheSwitchIsReadAndWrittenBack)
{
    writeDefaultSettings();
    WriteIni(QStringLiteral("Tips"), QStringLiteral("Show"), QStringLiteral("1"));
    frmTip* w = openTip();
    EXPECT_TRUE(w->chkLoadTipsAtStartup->isChecked());
    clickCheckBox(w->chkLoadTipsAtStartup);
    EXPECT_EQ(ReadIni(QStringLiteral("Tips"), QStringLiteral("Show")), QStringLiteral("0"));
    QTest::mouseClick(w->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(closed(QStringLiteral("frmTip")));

    // A value that is not 1 leaves the box clear.
    WriteIni(QStringLiteral("Tips"), QStringLiteral("Show"), QStringLiteral("True"));
    w = openTip();
    EXPECT_FALSE(w->chkLoadTipsAtStartup->isChecked());
    EXPECT_EQ(ReadIni(QStringLiteral("Tips"), QStringLiteral("Show")), QStringLiteral("True"));
}
