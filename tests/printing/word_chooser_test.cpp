// The document-template field chooser: its lists, the field list file it writes, the instruction
// document it opens in the editor, and the watch that hands over to the settings window.
#include "support/MainWindowFixture.h"

#include "core/modGeneral.h"
#include "platform/CodePage.h"
#include "platform/WordProcessor.h"
#include "printing/word/frmSelectObject_word.h"
#include "shell/frmCheckPass.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace modGeneral;

namespace {

// What the watch shows once the editor is gone; the trailing spaces are part of the expected text.
const QString kClosed = QStringLiteral("文档模板设计窗口已经关闭，请在系统设置-模板套打中指定模板路径。    ");

// Gathers item texts in list order so whole lists compare in one expectation.
QStringList texts(QListWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

// SetUp opens the database and makes the lowercase template folder. It registers frmOptions with
// standIns as a child window for the hand-over, and fixes the clock so the file's timestamp and
// the timer ticks are predictable.
class WordChooserTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openDatabase();
        QDir().mkpath(userFolder() + QStringLiteral("/template"));
        standIns.add(QStringLiteral("frmOptions"), Windows::Kind::Child);
        clock.set(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 3)));
    }
    // Null when the shown window is not a chooser.
    frmSelectObject_word* open()
    {
        return qobject_cast<frmSelectObject_word*>(Windows::show(QStringLiteral("frmSelectObject_word")));
    }
    // Selects the single entry with exactly this caption and presses add button 2, which moves it
    // to the chosen list. The ASSERT ends only this helper, not the test, when there is not
    // exactly one match.
    static void choose(frmSelectObject_word* w, const QString& caption)
    {
        const QList<QListWidgetItem*> found = w->lstAllField->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        w->lstAllField->setCurrentItem(found[0]);
        w->cmdAdd_Click(2);
    }
    bool chooserOpen() const { return Windows::isLoaded(QStringLiteral("frmSelectObject_word")); }
    frmCheckPass* checkPass() { return Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass")); }
};

}  // namespace

// The add buttons stay disabled until a kind is picked. From the test's uses: button 0 moves all,
// 1 returns all, 2 moves the current entry across, and 3 moves it back.
TEST_F(WordChooserTest, ListsMoveFieldsAndPutThemBackWhereTheyStood)
{
    frmSelectObject_word* w = open();
    ASSERT_NE(w, nullptr);
    for (QPushButton* b : w->cmdAdd)
        EXPECT_FALSE(b->isEnabled());
    w->optSource[0]->setChecked(true);
    const QStringList all = texts(w->lstAllField);
    // Every column of infile but the two class positions, under its caption or its own name.
    EXPECT_EQ(all.size(), Db::columnNames(DbConnection(), QStringLiteral("infile")).size() - 2);
    EXPECT_EQ(all.first(), QStringLiteral("一级分类"));
    EXPECT_TRUE(all.contains(QStringLiteral("密级")));
    EXPECT_FALSE(all.contains(QStringLiteral("firsttypeindex")));
    EXPECT_TRUE(w->cmdAdd[0]->isEnabled() && w->cmdAdd[2]->isEnabled());
    EXPECT_FALSE(w->cmdAdd[1]->isEnabled() || w->cmdAdd[3]->isEnabled());

    // Choosing removes the entry from the full list. Moving it back with button 3 puts it at its
    // old place, so the list equals the original again.
    choose(w, QStringLiteral("接收日期"));  // position 2
    EXPECT_EQ(texts(w->lstSelectField), QStringList{QStringLiteral("接收日期")});
    w->lstSelectField->setCurrentRow(0);
    w->cmdAdd_Click(3);
    EXPECT_EQ(texts(w->lstAllField), all);

    choose(w, QStringLiteral("接收号"));
    w->cmdAdd_Click(0);  // ">>": the rest follow; the earlier choice is in neither list
    EXPECT_EQ(w->lstSelectField->count(), all.size() - 1);
    EXPECT_EQ(w->lstAllField->count(), 0);
    EXPECT_TRUE(w->cmdAdd[1]->isEnabled() && !w->cmdAdd[0]->isEnabled());
    w->lstSelectField->setCurrentRow(3);
    const QString fourth = w->lstSelectField->item(3)->text();
    w->cmdAdd_Click(3);  // came by ">>": back to the top
    EXPECT_EQ(w->lstAllField->item(0)->text(), fourth);

    // Another kind relists its own table and empties the choice.
    w->optSource[2]->setChecked(true);
    EXPECT_EQ(w->lstSelectField->count(), 0);
    EXPECT_TRUE(texts(w->lstAllField).contains(QStringLiteral("图纸名称")));
}

// OK needs a chosen kind. It writes the field list file, shows one notice, opens the instruction
// document in the editor and starts the watch timer.
TEST_F(WordChooserTest, OkWritesTheFieldListFileAndOpensTheInstructionDocument)
{
    // The login makes the user's template folder with this spelling.
    QDir user(userFolder());
    ASSERT_TRUE(user.mkpath(QStringLiteral("Template")));
    QDir(user.filePath(QStringLiteral("template"))).removeRecursively();
    frmSelectObject_word* w = open();
    w->optSource[0]->setChecked(true);
    for (const char* caption : {"一级分类", "接收号", "接收日期", "原文号", "文件名称"})
        choose(w, QString::fromUtf8(caption));
    w->cmdOK_Click();

    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(
        dialogs.shown[0].text,
        QStringLiteral("Ledgerkeeper将在 LibreOffice Writer 中打开一个新文档，    \r\n请按照文档中的提示进行操作。"));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("重要提示"));
    EXPECT_EQ(dialogs.shown.size(), 1);

    QFile file(userFolder() + QStringLiteral("/Template/in_W.fmt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString indent(15, u' ');
    // The file holds a banner of 53-column lines indented by 15 spaces, the fixed clock's
    // timestamp, and the comma-joined column names cut into 30-character pieces. The text
    // "filetype,inceptno,inceptdate,o" is exactly 30, the rest is piece 2, and Fields^Count says
    // 2. Lines end in CR LF and the bytes are in the code page.
    const QString expected = indent + QString(53, u'#') + QStringLiteral("\r\n") + indent + QString(53, u' ') +
                             QStringLiteral("\r\n") + indent +
                             QStringLiteral("     Ledgerkeeper Print Designer                     \r\n") + indent +
                             QStringLiteral("     Base on Ledgerkeeper 3.1\r\n") + indent +
                             QStringLiteral("     Version 1.0                                     \r\n") + indent +
                             QString(53, u' ') + QStringLiteral("\r\n") + indent + QString(53, u'#') +
                             QStringLiteral("\r\n\r\nCreated or modified in 2026-12-14 9:05:03\r\n\r\n\r\n"
                                            "[Infile]\r\nFields^1=filetype,inceptno,inceptdate,o\r\n"
                                            "Fields^2=riginalno,filename\r\nFields^Count=2\r\n");
    EXPECT_EQ(file.readAll(), CodePage::fromUnicode(expected));
    file.close();
    // ReadChunkedIni joins the pieces back into one list; the lowercase section and key given here
    // find the file's capitalised ones.
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("infile"), QStringLiteral("fields"), file.fileName()),
              QStringLiteral("filetype,inceptno,inceptdate,originalno,filename"));

    // The office fixture records each document opened in the editor; there is one, and it is the
    // instruction document.
    ASSERT_EQ(office.editorDocuments.size(), 1);
    EXPECT_EQ(office.editorDocuments[0], w->instructionDocument());
    // The five paragraphs are the file name, the guide, a reminder, an empty line, and the chosen
    // captions, each bracketed after two spaces.
    const QStringList paragraphs = WordProcessor::paragraphTexts(w->instructionDocument());
    ASSERT_EQ(paragraphs.size(), 5);
    EXPECT_EQ(paragraphs[0], QStringLiteral("in_W.fmt"));
    EXPECT_TRUE(paragraphs[1].startsWith(QStringLiteral("请在本文档中根据您自己的需要编排文档模板")));
    // The guide names the editor's menus and the file types to save as: each one the template
    // chooser lists.
    EXPECT_TRUE(paragraphs[1].contains(QStringLiteral("文件 → 另存为")));
    // Collects each suffix the guide names in full-width parentheses. Each must be among the
    // template name patterns as "*" plus the suffix.
    const QRegularExpression suffix(QStringLiteral("（(\\.\\w+)）"));
    QStringList named;
    for (const QRegularExpressionMatch& m : suffix.globalMatch(paragraphs[1]))
        named << m.captured(1);
    EXPECT_EQ(named, (QStringList{QStringLiteral(".ott"), QStringLiteral(".odt"), QStringLiteral(".docx")}));
    for (const QString& s : named)
        EXPECT_TRUE(WordProcessor::templateNamePatterns().contains(u'*' + s)) << s.toStdString();
    // The folder it recommends is the user's template folder as it exists on disk.
    const qsizetype at = paragraphs[1].indexOf(QStringLiteral("建议将模板保存在"));
    ASSERT_GE(at, 0);
    // The +8 skips the 8-character lead-in, and chop(5) drops " 目录中。", leaving just the folder
    // path.
    QString folder = paragraphs[1].mid(at + 8);
    ASSERT_TRUE(folder.endsWith(QStringLiteral(" 目录中。")));
    folder.chop(5);
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(userFolder())) << folder.toStdString();
    EXPECT_EQ(paragraphs[2], QStringLiteral("请确认完成的模板中已经删除了由Ledgerkeeper生成的附加信息。"));
    EXPECT_EQ(paragraphs[3], QString());
    EXPECT_EQ(paragraphs[4], QStringLiteral("  [一级分类]  [接收号]  [接收日期]  [原文号]  [文件名称]"));
    // The watch polls every 2000 ms whether the editor still runs.
    EXPECT_TRUE(w->Timer1->isEnabled());
    EXPECT_EQ(w->Timer1->interval(), 2000);

    // A second OK with an empty choice writes the file anew, with the count 0 and no piece.
    w->cmdAdd_Click(1);
    w->cmdOK_Click();
    EXPECT_EQ(ReadIni(QStringLiteral("Infile"), QStringLiteral("Fields^Count"), file.fileName()), QStringLiteral("0"));
    EXPECT_EQ(ReadIni(QStringLiteral("Infile"), QStringLiteral("Fields^1"), file.fileName()), QString());
    EXPECT_EQ(office.editorDocuments.size(), 2);
}

// The drawing kind lists two entries captioned 每套张数. The second stands for inceptpages, and that
// column must be stored even after the entry is returned and chosen again; value(1) picks the
// second match.
TEST_F(WordChooserTest, EachEntryStoresTheColumnItStandsForEvenWhenCaptionsRepeat)
{
    frmSelectObject_word* w = open();
    w->optSource[2]->setChecked(true);
    choose(w, QStringLiteral("签发内容"));
    choose(w, QStringLiteral("图纸名称"));
    const QList<QListWidgetItem*> pages = w->lstAllField->findItems(QStringLiteral("每套张数"), Qt::MatchExactly);
    ASSERT_EQ(pages.size(), 2);
    w->lstAllField->setCurrentItem(pages[1]);
    w->cmdAdd_Click(2);
    // Back to where it stood and chosen again, the entry still knows its column.
    w->lstSelectField->setCurrentRow(2);
    w->cmdAdd_Click(3);
    w->lstAllField->setCurrentItem(w->lstAllField->findItems(QStringLiteral("每套张数"), Qt::MatchExactly).value(1));
    w->cmdAdd_Click(2);
    w->cmdOK_Click();
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("drawing"), QStringLiteral("fields"),
                             userFolder() + QStringLiteral("/template/drw_W.fmt")),
              QStringLiteral("signedcontent,drawingname,inceptpages"));
    const QStringList paragraphs = WordProcessor::paragraphTexts(w->instructionDocument());
    ASSERT_EQ(paragraphs.size(), 5);
    EXPECT_EQ(paragraphs[4], QStringLiteral("  [签发内容]  [图纸名称]  [每套张数]"));
}

// The password is saved first so the check box can accept it. Two ticks while the editor runs show
// nothing. After it ends, the next full 2000 ms tick closes the chooser and asks for the password
// with PendingOperation set to "options", rather than opening frmOptions.
TEST_F(WordChooserTest, TheWatchFollowsTheEditorThenHandsOverBehindThePassword)
{
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), EncodePassword(QStringLiteral("secret")));
    frmSelectObject_word* w = open();
    w->optSource[1]->setChecked(true);
    w->cmdOK_Click();
    dialogs.clear();

    clock.advance(2000);
    clock.advance(2000);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(chooserOpen());

    *office.editorRunning = false;
    // One millisecond short of the interval, so no tick fires yet.
    clock.advance(1999);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    clock.advance(1);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, kClosed);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("提示"));
    EXPECT_FALSE(chooserOpen());
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmOptions")));
    ASSERT_NE(checkPass(), nullptr);
    EXPECT_EQ(checkPass()->lblCaption->text(), QStringLiteral(" 修改系统配置首先必须通过权限检查 "));
    EXPECT_EQ(PendingOperation, QStringLiteral("options"));

    // The right password submitted with Return opens frmOptions. Ten seconds on there is still one
    // dialog, so the watch has stopped.
    typeInto(checkPass()->txtPass, QStringLiteral("secret"));
    QTest::keyClick(checkPass()->txtPass, Qt::Key_Return);
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmOptions")));
    clock.advance(10000);
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// The password box that opens by itself when the editor ends waits in front of the windows
// opened after it, under its name in the window list, and Esc drops the request.
TEST_F(WordChooserTest, ThePasswordBoxAfterTheEditorStaysInFrontIsNamedAndClosesOnEsc)
{
    // The editor ends and the first tick opens the password box, which then must stay listed and
    // visible.
    frmSelectObject_word* w = open();
    w->optSource[0]->setChecked(true);
    w->cmdOK_Click();
    *office.editorRunning = false;
    clock.advance(2000);
    frmCheckPass* box = checkPass();
    ASSERT_NE(box, nullptr);
    QApplication::processEvents();

    // aboutToShow makes the Windows menu rebuild its entries. The box must appear under its title,
    // and no entry may be untitled.
    emit main->M_Windows->aboutToShow();
    QStringList titles;
    for (QAction* a : main->M_Windows->actions())
        titles << a->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("权限检查"))) << titles.join(u',').toStdString();
    EXPECT_FALSE(titles.contains(QString()));

    // A register opened next takes the area, but not the password box's place; nor when the
    // clerk makes it the current window again.
    QMdiSubWindow* frame = frameOf(box);
    // True when the widget at the centre of the box's frame in the MDI area is the frame or inside
    // it, meaning nothing covers the box.
    const auto boxSeen = [frame] {
        const QWidget* seen = frame->parentWidget()->childAt(frame->geometry().center());
        return seen == frame || frame->isAncestorOf(seen);
    };
    // Opens the incoming register from its menu action; it becomes a subwindow but must not cover
    // the box.
    main->M_Rec_Incept->trigger();
    QApplication::processEvents();
    QWidget* incoming = Windows::find(QStringLiteral("frmInfile"));
    ASSERT_NE(incoming, nullptr);
    EXPECT_TRUE(boxSeen());
    // Activating the box, then the register, leaves the register current while the box stays
    // uncovered.
    main->MdiArea->setActiveSubWindow(frame);
    main->MdiArea->setActiveSubWindow(frameOf(incoming));
    QApplication::processEvents();
    EXPECT_EQ(main->MdiArea->activeSubWindow(), frameOf(incoming));
    EXPECT_TRUE(boxSeen());

    // Esc closes the box and drops the request, so frmOptions never opens.
    QTest::keyClick(box->txtPass, Qt::Key_Escape);
    EXPECT_EQ(checkPass(), nullptr);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmOptions")));
    // Unloads the register this test opened.
    Windows::unload(QStringLiteral("frmInfile"));
}

// The editor ends while the clerk looks at another window of the program: the box that says so
// comes up over that window, not behind it over the chooser's.
TEST_F(WordChooserTest, TheEditorsEndIsToldOverTheWindowInFront)
{
    // frmAbout is registered as a top-level window and made the active one. qWaitFor waits until
    // the window system reports it active before the editor ends.
    standIns.add(QStringLiteral("frmAbout"), Windows::Kind::TopLevel);
    frmSelectObject_word* w = open();
    w->optSource[0]->setChecked(true);
    w->cmdOK_Click();
    QWidget* about = Windows::show(QStringLiteral("frmAbout"));
    ASSERT_NE(about, nullptr);
    about->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([about] { return QApplication::activeWindow() == about; }));
    dialogs.clear();

    *office.editorRunning = false;
    clock.advance(2000);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, kClosed);
    // The closing notice is parented to the window that was active, not to the chooser.
    EXPECT_EQ(dialogs.shown[0].parent.data(), about);
    EXPECT_TRUE(about->isVisible());
}

// The editor is told to save in the existing capitalised Template folder. When the watch ends,
// only the instruction document is deleted, and the clerk's files beside it and in the template
// folder remain.
TEST_F(WordChooserTest, TheEditorOpensANewDocumentAndNothingTheClerkSavedIsDeleted)
{
    QDir().mkpath(userFolder() + QStringLiteral("/Template"));
    QDir(userFolder() + QStringLiteral("/template")).removeRecursively();
    frmSelectObject_word* w = open();
    w->optSource[0]->setChecked(true);
    w->cmdOK_Click();
    ASSERT_EQ(office.editorSaveFolders.size(), 1);
    EXPECT_EQ(office.editorSaveFolders[0], userFolder() + QStringLiteral("/Template"));
    const QString document = w->instructionDocument();
    ASSERT_TRUE(QFileInfo::exists(document));
    const QString folder = QFileInfo(document).absolutePath();

    // The clerk saves a template beside the instructions, and one in the template folder.
    const QString besides = folder + QStringLiteral("/我的模板.docx");
    const QString inTemplates = userFolder() + QStringLiteral("/Template/我的模板.docx");
    for (const QString& path : {besides, inTemplates}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("clerk's work");
    }
    *office.editorRunning = false;
    clock.advance(2000);
    ASSERT_FALSE(chooserOpen());
    EXPECT_FALSE(QFileInfo::exists(document));
    EXPECT_TRUE(QFileInfo::exists(besides));
    EXPECT_TRUE(QFileInfo::exists(inTemplates));
    // Removes the clerk's file, then the folder; rmdir succeeds only if nothing else is left in
    // it.
    QFile::remove(besides);
    QDir().rmdir(folder);
}

// OK with no kind gives one prompt, opens no editor, leaves the timer off and writes nothing to
// the template folder.
TEST_F(WordChooserTest, OkWithoutAKindIsRefusedAndCancelEndsTheWatchSilently)
{
    frmSelectObject_word* w = open();
    w->cmdOK_Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("提示"));
    EXPECT_TRUE(office.editorDocuments.isEmpty());
    EXPECT_FALSE(w->Timer1->isEnabled());
    EXPECT_TRUE(QDir(userFolder() + QStringLiteral("/template")).isEmpty());

    w->optSource[0]->setChecked(true);
    w->cmdOK_Click();
    dialogs.clear();
    // Cancel after a successful OK closes the chooser and ends the watch. Three intervals after
    // the editor ends, there is no dialog and no password box.
    w->cmdCancel_Click();
    EXPECT_FALSE(chooserOpen());
    *office.editorRunning = false;
    clock.advance(6000);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(checkPass(), nullptr);
}

TEST_F(WordChooserTest, AnEditorThatDoesNotStartIsReportedAndTheWatchEndsAtItsFirstTick)
{
    // The editor fails to start with this error text.
    office.editorError = QStringLiteral("未找到文字处理程序");
    frmSelectObject_word* w = open();
    w->optSource[0]->setChecked(true);
    w->cmdOK_Click();
    // The usual notice comes first, then the error text.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("未找到文字处理程序"));
    // The field list is stored all the same.
    EXPECT_TRUE(QFileInfo::exists(userFolder() + QStringLiteral("/template/in_W.fmt")));
    // The first tick treats the editor as ended: the closing notice shows and the password box
    // opens.
    clock.advance(2000);
    ASSERT_EQ(dialogs.shown.size(), 3);
    EXPECT_EQ(dialogs.shown[2].text, kClosed);
    EXPECT_NE(checkPass(), nullptr);
}
