// Loading kd.ini into the settings window's pages and rewriting it with Apply.
#include "OptionsFixture.h"

#include "config/CodeRowList.h"
#include "config/OptionPages.h"
#include "core/modGeneral.h"
#include "platform/CodePage.h"
#include "platform/Profile.h"
#include "shell/frmMain.h"
#include "support/HeldStoreLock.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

using namespace modGeneral;

namespace {

// Adds two readers to the fixture: one for what a control shows and one for what kd.ini holds on
// disk. Each case compares the window's state or the stored file against fixed strings built from
// the known settings.
class ApplyTest : public OptionsFixture
{
protected:
    // "checked", "clear" for buttons, the text for boxes.
    QString stateOf(const char* name)
    {
        // The control is found by object name across the whole window, so controls on pages that
        // are not showing are found too.
        QWidget* w = window()->findChild<QWidget*>(QLatin1String(name));
        // Any QAbstractButton matches here, so check boxes and radio buttons both answer "checked"
        // or "clear".
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->isChecked() ? QStringLiteral("checked") : QStringLiteral("clear");
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        // A list answers with its items joined by '|'. For example, the items 常用 and 短语 give
        // "常用|短语", as the load test expects.
        if (auto* l = qobject_cast<QListWidget*>(w)) {
            QStringList items;
            for (int i = 0; i < l->count(); ++i)
                items << l->item(i)->text();
            return items.join(u'|');
        }
        // An unknown name or an unhandled widget type answers "<missing>". No expected state
        // equals that, so a renamed control fails its case instead of passing.
        return QStringLiteral("<missing>");
    }
    // The file is loaded again on each call, so this sees what Apply wrote rather than anything
    // the window still holds. A key that is not stored gives "<absent>".
    QString stored(const char* section, const char* key)
    {
        return IniDocument::load(kdIni()).value(QLatin1String(section), QLatin1String(key)).value_or(QStringLiteral("<absent>"));
    }
};

TEST_F(ApplyTest, ApplyRewritesTheWholeFileInItsOrder)
{
    writeIni(knownIni());
    frmOptions* w = open();
    // ASSERT rather than EXPECT, because every later check compares the file Apply wrote.
    // cmdApply_Click returns false when the save was refused or failed.
    ASSERT_TRUE(w->cmdApply_Click());

    const QString expected = QStringLiteral(
        "#Version Ledgerkeeper 3.1#----VERY IMPORTANT:DON'T DELETE OR MODIFY THIS LINE----\n"
        "[Load]\nPhase=2003,2004\nLoadingYear=LocalYear\n"
        "[Other]\nDataStructureUpdate=040404，25，30，28\nLastCompressDate=2004-01-02\nAlarmOnEmptyNo=True\n"
        "IntervalDate=True\nDefineTimeForIncept=False\nDefineTimeForIssue=True\nAutoCompressDB=True\n"
        "CompressDBIntervaldate=7\nAutoCopyInQuery=False\nViewFileWithMe=True\nIntervalDateCount=3\nDelayMinutes=5\n"
        "nNewRecordDate=7\nNewRecordImgDir=/m/new.gif\nTagByFontColor=False\nTagByImage=True\n"
        "[Login]\nDumpData=TRUE\nUserCo=某单位\nUserName=张三\nPass=True\nFirstSendTo=甲单位\nCopyTo=乙单位\nDrawingVisible=False\n"
        "[backup]\ndir=/b/file.dat\n"
        "[FileClass]\nin-0^1=通知,会议通知\nin-0^Count=1\nin-1^1=函\nin-1^Count=1\nout-0^1=通知\nout-0^Count=1\n"
        "[FileType]\nInceptType^1=收文甲,收文乙\nInceptType^Count=1\nInceptTypeCount=2\nIssueType^1=发文甲\n"
        "IssueType^Count=1\nIssueTypeCount=1\n"
        "[Drawing]\nInceptDrawingUnit^Count=0\nDrawingLocal^1=J01,J02\nDrawingLocal^Count=1\nDrawingSpecialist^1=结构\n"
        "DrawingSpecialist^Count=1\nDrawingRequisitionNoStyle=图纸-\n"
        "[No-Rule]\nComp=Co.\nIn-Out=I,O\nType^1=A,B,C\nType^Count=1\nClass^1=T,M,H\nClass^Count=1\nLocked=True\n"
        "AroundSetNo=False\nNoDigitsCount=3\nLinkSymbol=-\nNoEndSymbol=号\nBoolInsertYear=True\n"
        "[No-Style]\nIn-0-0=Co.-I-A-T\nIn-0-1=Co.-I-A-M\nIn-1-0=Co.-I-B-H\nOut-0-0=Co.-O-C-T\n"
        "[Report]\nReportStyle=Manual_Word\nIn_T=/t/in.docx\nDraw_T=/t/draw.docx\nAlwaysPrintLabel=True\n"
        "[Tips]\nShow=1\n"
        "[AutoFillItem]\nList^1=常用,短语\nList^Count=1\n");
    // The decoded comparison prints a readable difference. The byte comparison after it is the
    // strict one, and it also catches bytes that decode alike.
    EXPECT_EQ(CodePage::toUnicode(iniBytes()).toStdString(), CodePage::toUnicode(gbk(expected)).toStdString());
    EXPECT_EQ(iniBytes(), gbk(expected));
    // Apply also writes the user store's stamp, and 21 is the value that goes with the known
    // file's type counts. Other tests check that it stays at 21 when a save is refused or fails,
    // and that it becomes 31 once a third incoming type is added.
    EXPECT_EQ(userSN(), QStringLiteral("21"));
    // After an accepted Apply the window counts as applied and Cancel is disabled. The refusal
    // test checks the opposite state for every refusal.
    EXPECT_TRUE(w->OptionsApplied);
    EXPECT_FALSE(w->cmdCancel->isEnabled());
}

TEST_F(ApplyTest, LoadShowsEveryKeyInItsControl)
{
    writeIni(knownIni());
    frmOptions* w = open();
    // Each control name pairs with the state the known file should give it. The name is streamed
    // into the failure, so one wrong control does not hide the others. Note txtAutoCompressMDB:
    // the stored CompressDBIntervaldate=7 shows as "-7", while txtTemplate(1) is empty because the
    // known file has no Out_T.
    const struct {
        const char* control;
        const char* state;
    } cases[] = {
        {"txtDrawingRequisitionNoStyle", "图纸-"}, {"txtNoDigitsCount", "3"}, {"txtOriginalDigitsCount", "3"},
        {"chkInsertYear", "checked"}, {"chkAutoSet", "checked"}, {"chkAroundSetNo", "clear"},
        {"chk(0)", "checked"}, {"chk(1)", "checked"}, {"chk(4)", "checked"},
        {"optPrintStyle(1)", "checked"}, {"optCust_WORD", "checked"},
        {"txtTemplate(0)", "/t/in.docx"}, {"txtTemplate(1)", ""}, {"txtTemplate(2)", "/t/draw.docx"},
        {"chkAlwaysPrint", "checked"}, {"txtUnitName", "某单位"}, {"txtUser", "张三"}, {"chkLogin", "checked"},
        {"chkDayTip", "checked"}, {"chkShowDrawing", "clear"}, {"txtSendTo(0)", "甲单位"}, {"txtSendTo(1)", "乙单位"},
        {"optLoadingYear(1)", "checked"}, {"lstAutoFill", "常用|短语"}, {"txtAutoFill", ""},
        {"optTagByFontColor", "clear"}, {"optTagByImage", "checked"}, {"txtnDate", "7"},
        {"txtNewRecordImgDir", "/m/new.gif"}, {"chkIntervalDate", "checked"}, {"chkEmptyNoAlarm", "checked"},
        {"chkDefineTime(0)", "clear"}, {"chkDefineTime(1)", "checked"}, {"chkAutoCompressMDB", "checked"},
        {"chkEnableAutoCopyInQuery", "clear"}, {"chkViewLinkfile", "checked"}, {"txtIntervalDate", "3"},
        {"txtDelayMinutes", "5"}, {"txtAutoCompressMDB", "-7"},
        {"txtComp", "Co."}, {"txtInorOut(0)", "I"}, {"txtInorOut(1)", "O"}, {"txtLinkSymbol", "-"},
        {"txtNoEndSymbol", "号"},
    };
    // The loop goes on after a failure, so one run reports every control that disagrees.
    for (const auto& c : cases)
        EXPECT_EQ(stateOf(c.control), QString::fromUtf8(c.state)) << c.control;
    // The code rows get their boxes when their page is first shown; their codes are read before.
    EXPECT_EQ(w->classCodePage->typeRows->codes().value(1), QStringLiteral("B"));
    EXPECT_EQ(w->classCodePage->classRows->codes().value(2), QStringLiteral("H"));
    // childTexts reads a tree node's children. "IN" lists the incoming types from InceptType^1,
    // "IN-0" the classes of the first of them from in-0^1, and "Draw-0" the entries from
    // DrawingLocal^1.
    EXPECT_EQ(childTexts(QStringLiteral("IN")), (QStringList{QStringLiteral("收文甲"), QStringLiteral("收文乙")}));
    EXPECT_EQ(childTexts(QStringLiteral("IN-0")), (QStringList{QStringLiteral("通知"), QStringLiteral("会议通知")}));
    EXPECT_EQ(childTexts(QStringLiteral("Draw-0")), (QStringList{QStringLiteral("J01"), QStringLiteral("J02")}));
    // Showing the class-code page creates its row boxes. After that, the boxes carry the codes
    // that were read at opening.
    w->ShowPage(frmOptions::ClassCodePageNo);
    EXPECT_EQ(stateOf("txtTypeSymbol(1)"), QStringLiteral("B"));
    EXPECT_EQ(stateOf("txtClassSymbol(2)"), QStringLiteral("H"));
}

// Readings that depend on letter case, truth values and missing keys; each case changes the
// default settings and looks at one control.
TEST_F(ApplyTest, ReadingsOfTruthValuesLetterCaseAndMissingKeys)
{
    // Each case sets one or two keys over the defaults and checks one control. The pairs pin down
    // readings that differ by key: AroundSetNo=True clears chkInsertYear; Locked=yes checks
    // chkAutoSet while 0 clears it; Pass=False still leaves chkLogin checked; ViewFileWithMe=1
    // leaves chkViewLinkfile clear.
    const struct {
        QList<QStringList> writes;  // section, key, value ("<none>" removes the key)
        const char* control;
        const char* state;
    } cases[] = {
        {{{"No-Rule", "BoolInsertYear", "True"}, {"No-Rule", "AroundSetNo", "True"}}, "chkInsertYear", "clear"},
        {{{"No-Rule", "BoolInsertYear", "True"}, {"No-Rule", "AroundSetNo", "TRUE"}}, "chkAroundSetNo", "checked"},
        {{{"No-Rule", "Locked", "0"}}, "chkAutoSet", "clear"},
        {{{"No-Rule", "Locked", "yes"}}, "chkAutoSet", "checked"},
        {{{"Report", "ReportStyle", "manual_word"}}, "optPreStyle(1)", "checked"},
        {{{"Report", "ReportStyle", "manual_word"}}, "optPrintStyle(0)", "checked"},
        {{{"Report", "ReportStyle", "Manual_Draw"}}, "optCust_DRAW", "checked"},
        {{{"Report", "ReportStyle", "STYLE1"}}, "optPreStyle(0)", "checked"},
        {{{"No-Rule", "In-Out", ","}}, "chk(1)", "clear"},
        {{{"No-Rule", "In-Out", "<none>"}}, "chk(1)", "checked"},
        {{{"No-Rule", "Comp", ""}}, "chk(0)", "clear"},
        {{{"Tips", "Show", ""}}, "chkDayTip", "clear"},
        {{{"Login", "Pass", "False"}}, "chkLogin", "checked"},
        {{{"Login", "DrawingVisible", ""}}, "chkShowDrawing", "checked"},
        {{{"Load", "LoadingYear", ""}}, "optLoadingYear(1)", "checked"},
        {{{"Load", "LoadingYear", "all"}}, "optLoadingYear(0)", "checked"},
        {{{"Other", "DelayMinutes", ""}}, "txtDelayMinutes", "0"},
        {{{"Other", "IntervalDateCount", ""}}, "txtIntervalDate", ""},
        {{{"Other", "AutoCompressDB", "TRUE"}}, "chkAutoCompressMDB", "checked"},
        {{{"Other", "ViewFileWithMe", "1"}}, "chkViewLinkfile", "clear"},
        {{{"No-Rule", "NoDigitsCount", ""}}, "txtNoDigitsCount", "3"},
    };
    // Every case starts again from the default settings, so the keys written by earlier cases do
    // not carry over.
    for (const auto& c : cases) {
        writeDefaultSettings();
        for (const QStringList& wr : c.writes) {
            if (wr[2] == QLatin1String("<none>"))
                Profile::removeKey(kdIni(), wr[0], wr[1]);
            else
                WriteIni(wr[0], wr[1], wr[2]);
        }
        // open() builds a new window that reads the file as this case left it. closeWindow() at
        // the end of the loop makes room for the next one.
        open();
        // The failure names the control and the first write, as "section=key=value".
        EXPECT_EQ(stateOf(c.control), QString::fromUtf8(c.state)) << c.control << " " << c.writes.first().join(u'=').toStdString();
        closeWindow();
    }
}

// What Apply writes for window states that leave keys out or change their form.
TEST_F(ApplyTest, ApplyWritesEachKeyInItsForm)
{
    // Each case starts from the known file, changes the window, applies, and reads back one stored
    // key.
    const struct {
        const char* what;
        std::function<void(frmOptions*)> edit;
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"style1 keeps the document templates", [](frmOptions* w) { w->templatePage->optPrintStyle[0]->setChecked(true);
             w->templatePage->optPreStyle[0]->setChecked(true); }, "Report", "In_T", QStringLiteral("/t/in.docx")},
        {"style1", [](frmOptions* w) { w->templatePage->optPrintStyle[0]->setChecked(true);
             w->templatePage->optPreStyle[0]->setChecked(true); }, "Report", "ReportStyle", QStringLiteral("style1")},
        {"designed templates keep the document templates", [](frmOptions* w) { w->templatePage->optPrintStyle[1]->setChecked(true);
             w->templatePage->optCust_DRAW->setChecked(true); }, "Report", "Draw_T", QStringLiteral("/t/draw.docx")},
        {"an empty document template is left out", [](frmOptions* w) { w->templatePage->optPrintStyle[1]->setChecked(true);
             w->templatePage->optCust_DRAW->setChecked(true); }, "Report", "Out_T", QStringLiteral("<absent>")},
        {"an empty quick-fill list", [](frmOptions* w) { w->quickFillPage->lstAutoFill->clear(); },
         "AutoFillItem", "List^Count", QStringLiteral("<absent>")},
        {"a negative compaction interval", [](frmOptions* w) { w->otherOptionsPage->txtAutoCompressMDB->setText(QStringLiteral(" -12 ")); },
         "Other", "CompressDBIntervaldate", QStringLiteral("12")},
        {"a clear tip box", [](frmOptions* w) { w->loginPage->chkDayTip->setChecked(false); }, "Tips", "Show", QStringLiteral("0")},
        {"all years", [](frmOptions* w) { w->loginPage->optLoadingYear[0]->setChecked(true); }, "Load", "LoadingYear", QStringLiteral("All")},
        {"a typed line break", [](frmOptions* w) { w->loginPage->txtUser->setText(QStringLiteral("张\n[Login]\nPass=False")); },
         "Login", "Pass", QStringLiteral("True")},
    };
    // Each case uses a fresh window over a fresh copy of the known file.
    for (const auto& c : cases) {
        writeIni(knownIni());
        frmOptions* w = open();
        c.edit(w);
        ASSERT_TRUE(w->cmdApply_Click()) << c.what;
        QString expected = c.expected;
        // Any '@' in an expected value stands for the user folder.
        expected.replace(u'@', userFolder());
        EXPECT_EQ(stored(c.section, c.key), expected) << c.what;
        closeWindow();
    }
}

// The delay minutes keep their blanks through a save, while the user name loses them.
TEST_F(ApplyTest, TypedBlanksStayInTheUntrimmedKeys)
{
    writeIni(knownIni());
    frmOptions* w = open();
    w->otherOptionsPage->txtDelayMinutes->setText(QStringLiteral(" 5 "));
    w->loginPage->txtUser->setText(QStringLiteral("  李四  "));
    ASSERT_TRUE(w->cmdApply_Click());
    // Quoted, so the blanks survive the trimmed read.
    EXPECT_TRUE(iniBytes().contains("\r\nDelayMinutes=\" 5 \"\r\n"));
    // The user name is stored without its surrounding blanks.
    EXPECT_TRUE(iniBytes().contains(gbk(QStringLiteral("\nUserName=李四\n"))));
}

// The known file has compaction on. Removing LastCompressDate makes Apply supply a date, and the
// fixed clock makes that date known: 2005-03-09.
TEST_F(ApplyTest, CompactionOnWithoutADateWritesToday)
{
    writeIni(knownIni());
    Profile::removeKey(kdIni(), QStringLiteral("Other"), QStringLiteral("LastCompressDate"));
    clock.set(QDateTime(QDate(2005, 3, 9), QTime(10, 0)));
    ASSERT_TRUE(open()->cmdApply_Click());
    EXPECT_EQ(stored("Other", "LastCompressDate"), QStringLiteral("2005-03-09"));
}

// Every refusal shows its message, writes nothing and keeps the window open and cancellable.
TEST_F(ApplyTest, ARefusedApplyLeavesTheFileByteForByte)
{
    // Each edit breaks one rule that Apply checks. message is a fragment of the refusal text,
    // matched with contains().
    const struct {
        const char* what;
        std::function<void(frmOptions*)> edit;
        const char* message;
    } cases[] = {
        {"a type without classes",
         [this](frmOptions*) {
             // 收文丙 is added beside IN-1 with no class beneath it. Apply refuses such a type by its
             // name.
             addNode(QStringLiteral("IN-1"), "cmdAddCurrGradeNode", QStringLiteral("收文丙"));
         },
         "收文丙至少必须设置一个二级节点。"},
        {"a compaction interval that is no number",
         [](frmOptions* w) { w->otherOptionsPage->txtAutoCompressMDB->setText(QStringLiteral("七")); }, "必须是整数"},
        {"minutes that are no number",
         [](frmOptions* w) { w->otherOptionsPage->txtDelayMinutes->setText(QStringLiteral("5分")); }, "必须是整数"},
        {"a code with a comma",
         [](frmOptions* w) { w->classCodePage->typeRows->box(0)->setText(QStringLiteral("A,X")); },
         "逗号"},
        {"an empty link symbol",
         [](frmOptions* w) { w->classCodePage->txtLinkSymbol->setText(QStringLiteral(" ")); }, "必须指定一个连字符"},
        {"a digit count that is no number",
         [](frmOptions* w) { w->numberingPage->txtNoDigitsCount->setText(QStringLiteral("0")); }, "正整数"},
    };
    for (const auto& c : cases) {
        writeIni(knownIni());
        // The stamp is set to 21 first, so the checks below can show that a refused Apply leaves
        // the store alone.
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("21"));
        // The bytes are taken before the window opens, so any write made by opening or by the
        // refusal would show as a difference.
        const QByteArray before = iniBytes();
        frmOptions* w = open();
        c.edit(w);
        // The dialog log is cleared so that lastText is the refusal's own message.
        dialogs.clear();
        EXPECT_FALSE(w->cmdApply_Click()) << c.what;
        EXPECT_TRUE(dialogs.lastText().contains(QString::fromUtf8(c.message))) << c.what << " " << dialogs.lastText().toStdString();
        EXPECT_EQ(iniBytes(), before) << c.what;
        EXPECT_EQ(userSN(), QStringLiteral("21")) << c.what;
        EXPECT_TRUE(w->cmdCancel->isEnabled()) << c.what;
        EXPECT_FALSE(w->OptionsApplied) << c.what;
        closeWindow();
    }
}

TEST_F(ApplyTest, AFailedWriteIsReportedAndOkDoesNotEndTheProgram)
{
    writeIni(knownIni());
    frmOptions* w = open();
    // The settings file can no longer be read or replaced.
    QFile::remove(kdIni());
    // Putting a folder at the settings file's path makes every later read or replace of kd.ini
    // fail.
    QDir().mkpath(kdIni());
    // OK applies first. When that save fails, the message is shown and the exit path does not run:
    // ExitChecked stays false, the main window stays visible, and the options window still exists.
    w->cmdOK_Click();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("设置未保存")));
    EXPECT_FALSE(ExitChecked);
    EXPECT_TRUE(main->isVisible());
    EXPECT_NE(window(), nullptr);
}

// While another program keeps the user store's lock, 应用 waits for it beside the windows: the
// pointer says that the program is working, the window shows itself disabled and goes on drawing
// itself; once the other program lets go, the settings are saved.
TEST_F(ApplyTest, AnApplyThatWaitsForTheStoreShowsThatTheProgramIsWorking)
{
    writeIni(knownIni());
    frmOptions* w = open();
    {
        // The held lock is released when this block ends. Apply must wait for that without
        // blocking the event loop, which is why the checks below query what the holder recorded
        // while it waited.
        HeldStoreLock other(w);
        ASSERT_TRUE(other.taken());
        EXPECT_TRUE(w->cmdApply_Click()) << dialogs.lastText().toStdString();
        EXPECT_TRUE(other.waited()) << "the windows froze while the save waited";
        EXPECT_TRUE(other.busyPointer());
        EXPECT_TRUE(other.windowDisabled());
        EXPECT_TRUE(other.paintedDisabled());
    }
    // After the wait, no dialog was shown and the file was rewritten. The window is enabled again,
    // and no override cursor is left on the application.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_TRUE(iniBytes().startsWith("#Version Ledgerkeeper 3.1#"));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ApplyTest, OkAppliesOnceAndEndsThroughTheMainWindowsExit)
{
    writeIni(knownIni());
    // The known file's AutoCompressDB is turned off before opening.
    WriteIni(QStringLiteral("Other"), QStringLiteral("AutoCompressDB"), QStringLiteral("False"));
    // With the first-run flag set, OK shows the restart message and clears the flag.
    FirstRunOptions = true;
    frmOptions* w = open();
    w->cmdOK_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("要使配置生效，请重新运行Ledgerkeeper。    ")));
    EXPECT_FALSE(FirstRunOptions);
    EXPECT_TRUE(iniBytes().startsWith("#Version Ledgerkeeper 3.1#"));
    // The exit steps ran: the database file carries its masked signature.
    QFile db(dbPath());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    // Only the first 15 bytes are read and compared.
    EXPECT_EQ(db.read(15), QByteArray("format 3 sqlite"));
}

TEST_F(ApplyTest, ASettingsFileWithoutTypesLoadsTheFirstPagesOnlyAndApplyKeepsTheRest)
{
    // The file has an InceptTypeCount but no type list. Opening reads only part of the pages, and
    // the rest stay as designed.
    writeIni(QStringLiteral("[Login]\nUserCo=某单位\n[Other]\nDelayMinutes=9\nTagByImage=True\n[FileType]\nInceptTypeCount=1\n"));
    frmOptions* w = open();
    // The unit box still holds its design text, which is its own object name, because the login
    // page has not been read yet.
    EXPECT_EQ(w->loginPage->txtUnitName->text(), QStringLiteral("txtUnitName"));
    // The class tree stays empty, since there is no type list to build it from.
    EXPECT_EQ(w->classTreePage->TreeView1->topLevelItemCount(), 0);
    // 自动编号 shows the login page after loading it.
    w->tvwMain_NodeClick(w->tvwMain->topLevelItem(2));
    EXPECT_EQ(w->loginPage->txtUnitName->text(), QStringLiteral("某单位"));
    EXPECT_EQ(w->currentPage(), 0);
    ASSERT_TRUE(w->cmdApply_Click());
    // What the window never read stays as stored; no design text reaches the file.
    EXPECT_EQ(stored("Other", "DelayMinutes"), QStringLiteral("9"));
    EXPECT_EQ(stored("Other", "TagByImage"), QStringLiteral("True"));
    EXPECT_EQ(stored("FileType", "InceptTypeCount"), QStringLiteral("1"));
    EXPECT_EQ(stored("Login", "UserCo"), QStringLiteral("某单位"));
    // "txtnDate" is the design text of the new-record days box. Finding it in the file would mean
    // an unread page had been saved.
    EXPECT_FALSE(iniBytes().contains("txtnDate"));
}

// A settings file that cannot be read when the window reads it is not an empty one: the window
// says so, and no 应用 stores the defaults the pages then show over the stored settings.
TEST_F(ApplyTest, ASettingsFileThatCouldNotBeReadIsNeverRewrittenFromNothing)
{
    // In the first case kd.ini cannot be read when the window opens. The window says so at once,
    // and Apply refuses and leaves the bytes unchanged. In the second case only the later read of
    // the login page fails. No message is checked, and Apply still stores the login values that
    // were on disk, not defaults.
    const struct {
        const char* what;
        QString ini;
        bool unreadAtOpening;  // else when 杂项 is clicked (the login page is read then)
        QString told;          // at the opening, or at 应用
    } cases[] = {
        {"the opening", knownIni(), true,
         QStringLiteral("没有读取“%1”的权限，设置未能读入，本窗口中的更改将不能保存，原配置文件保持不变。\r"
                        "请检查该文件夹及其中文件的权限后再试。")
             .arg(kdIni())},
        {"the login page of a file without types",
         QStringLiteral("[Login]\nUserCo=某单位\nUserName=张三\n[FileType]\nInceptTypeCount=1\n"), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(c.ini);
        const QByteArray before = iniBytes();
        dialogs.clear();
        frmOptions* w = nullptr;
        {
            // Every mode change happens inside the OrdinaryUser scope. The file is made readable
            // again (0600) before the scope ends.
            OrdinaryUser user(home());
            ASSERT_TRUE(OrdinaryUser::setMode(kdIni(), 0200));  // written, not read
            if (c.unreadAtOpening)
                w = open();
            // Restoring read access before Apply shows that the refusal comes from the failed read
            // at opening, not from a file that is still unreadable.
            OrdinaryUser::setMode(kdIni(), 0600);
            if (!c.unreadAtOpening) {
                w = open();
                // Here opening succeeds, and only the deferred read of the login page meets the
                // unreadable file.
                OrdinaryUser::setMode(kdIni(), 0200);
                w->tvwMain_NodeClick(w->tvwMain->topLevelItem(2));  // 自动编号
                OrdinaryUser::setMode(kdIni(), 0600);
            }
        }
        ASSERT_NE(w, nullptr);
        // An empty told means that case expects no particular message.
        if (!c.told.isEmpty()) {
            EXPECT_EQ(dialogs.lastText(), c.told) << dialogs.lastText().toStdString();
        }
        if (c.unreadAtOpening) {
            EXPECT_FALSE(w->cmdApply_Click());
            EXPECT_EQ(dialogs.lastText(), QStringLiteral("无法读取配置文件，设置未保存！    "));
            EXPECT_EQ(iniBytes(), before);
        } else {
            EXPECT_TRUE(w->cmdApply_Click());
            EXPECT_EQ(stored("Login", "UserCo"), QStringLiteral("某单位"));
            EXPECT_EQ(stored("Login", "UserName"), QStringLiteral("张三"));
        }
        closeWindow();
    }
}

TEST_F(ApplyTest, AnOverLongValueIsShownCutAndStoredCut)
{
    writeIni(knownIni());
    // A hand-edited value longer than any the program writes.
    IniDocument doc = IniDocument::load(kdIni());
    // 500 characters are stored directly, bypassing the window.
    doc.setValue(QStringLiteral("Login"), QStringLiteral("UserName"), QString(500, u'x'));
    ASSERT_TRUE(doc.save(kdIni()));
    frmOptions* w = open();
    // The box shows only the first 350 characters, and Apply stores that cut value.
    EXPECT_EQ(w->loginPage->txtUser->text().size(), 350);
    ASSERT_TRUE(w->cmdApply_Click());
    EXPECT_EQ(stored("Login", "UserName").size(), 350);
}

TEST_F(ApplyTest, DamagedClassListsLoadWhatTheyCanAndAreNotRewritten)
{
    // Each case damages the FileType lines in one way. inTypes is what the tree still shows under
    // "IN".
    const struct {
        const char* what;
        const char* fileType;  // the FileType and FileClass lines
        QStringList inTypes;
    } cases[] = {
        {"count no number", "InceptType^1=甲\nInceptType^Count=1\nInceptTypeCount=x\nIssueTypeCount=0\n", {}},
        {"count larger than the list",
         "InceptType^1=甲\nInceptType^Count=1\nInceptTypeCount=3\nIssueTypeCount=0\n[FileClass]\nin-0^1=a\nin-0^Count=1\nin-2^1=c\nin-2^Count=1\n",
         {QStringLiteral("甲")}},
        {"empty items", "InceptType^1=甲,,乙\nInceptType^Count=1\nInceptTypeCount=2\nIssueTypeCount=0\n",
         {QStringLiteral("甲"), QString(), QStringLiteral("乙")}},
        {"a piece count beyond its pieces", "InceptType^1=甲\nInceptType^Count=9\nInceptTypeCount=2\nIssueTypeCount=0\n",
         {QStringLiteral("甲")}},
    };
    for (const auto& c : cases) {
        writeIni(QStringLiteral("[FileType]\n") + QString::fromUtf8(c.fileType));
        const QByteArray before = iniBytes();
        frmOptions* w = open();
        EXPECT_EQ(childTexts(QStringLiteral("IN")), c.inTypes) << c.what;
        // In every case the tree is marked incomplete.
        EXPECT_FALSE(w->classTreePage->treeComplete) << c.what;
        // A page change does not save a tree that lacks stored lists.
        w->ShowPage(frmOptions::QuickFillPageNo);
        EXPECT_EQ(iniBytes(), before) << c.what;
        closeWindow();
    }
}

// Applying a print style that does not use the document templates must keep In_T and Draw_T
// stored. A later switch back to Word templates then finds them again.
TEST_F(ApplyTest, TheDocumentTemplatePathsOutliveAnotherPrintStyle)
{
    const struct {
        const char* what;
        std::function<void(frmOptions*)> choose;
    } cases[] = {
        {"样式一", [](frmOptions* w) { w->templatePage->optPrintStyle[0]->setChecked(true);
             w->templatePage->optPreStyle[0]->setChecked(true); }},
        {"自绘式模板", [](frmOptions* w) { w->templatePage->optPrintStyle[1]->setChecked(true);
             w->templatePage->optCust_DRAW->setChecked(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(knownIni());
        // open() with a page number opens the window on that page.
        frmOptions* w = open(frmOptions::TemplatePageNo);
        c.choose(w);
        ASSERT_TRUE(w->cmdApply_Click());
        closeWindow();

        // The second window reads the file exactly as the first Apply left it.
        w = open(frmOptions::TemplatePageNo);
        w->templatePage->optPrintStyle[1]->setChecked(true);
        w->templatePage->optCust_WORD->setChecked(true);
        EXPECT_EQ(w->templatePage->txtTemplate[0]->text(), QStringLiteral("/t/in.docx"));
        EXPECT_EQ(w->templatePage->txtTemplate[1]->text(), QString());
        EXPECT_EQ(w->templatePage->txtTemplate[2]->text(), QStringLiteral("/t/draw.docx"));
        ASSERT_TRUE(w->cmdApply_Click());
        EXPECT_EQ(stored("Report", "ReportStyle"), QStringLiteral("Manual_Word"));
        EXPECT_EQ(stored("Report", "In_T"), QStringLiteral("/t/in.docx"));
        EXPECT_EQ(stored("Report", "Draw_T"), QStringLiteral("/t/draw.docx"));
        closeWindow();
    }
}

// The login of a user with a password compares the stamp with the type counts of kd.ini: a
// change of the counts that cannot write the stamp writes neither.
TEST_F(ApplyTest, SettingsAndTheirStampAreWrittenTogetherOrNotAtAll)
{
    // Apply and a page change both save the class tree. Each must fail as a whole while the user
    // store's folder cannot be written. Only the words after the path differ: 设置未保存 or 分类未保存.
    const struct {
        const char* what;
        std::function<void(frmOptions*)> save;
        const char* notSaved;
    } routes[] = {
        {"应用", [](frmOptions* w) { EXPECT_FALSE(w->cmdApply_Click()); }, "设置未保存"},
        {"a page change", [](frmOptions* w) { w->ShowPage(frmOptions::QuickFillPageNo); }, "分类未保存"},
    };
    // The user store is kept in this folder.
    const QString system = home() + QStringLiteral("/system");
    for (const auto& r : routes) {
        SCOPED_TRACE(r.what);
        writeIni(knownIni());
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("21"));
        frmOptions* w = open(frmOptions::ClassTreePageNo);
        const QByteArray before = iniBytes();
        // A third incoming type with its class: the stamp becomes 31.
        addNode(QStringLiteral("IN-1"), "cmdAddCurrGradeNode", QStringLiteral("收文丙"));
        addNode(QStringLiteral("IN-2"), "cmdAddNextGradeNode", QStringLiteral("甲类"));
        dialogs.clear();
        {
            OrdinaryUser user(home());
            // 0555 lets the folder be read and entered, but no file in it can be created or
            // renamed.
            ASSERT_TRUE(OrdinaryUser::setMode(system, 0555));  // the user store cannot be replaced
            r.save(w);
            OrdinaryUser::setMode(system, 0700);
        }
        // The message names the folder and the cause.
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("没有写入“%1”的权限，%2，原配置文件保持不变。\r"
                                                     "请检查该文件夹及其中文件的权限后再试。")
                                          .arg(system, QString::fromUtf8(r.notSaved)));
        // Neither kd.ini nor the stamp changed.
        EXPECT_EQ(iniBytes(), before);
        EXPECT_EQ(userSN(), QStringLiteral("21"));

        // Once the store can be written, both change.
        dialogs.clear();
        // The same window still holds the added nodes. Once the folder is writable again, Apply
        // writes both the count 3 and the stamp 31.
        ASSERT_TRUE(w->cmdApply_Click());
        EXPECT_EQ(stored("FileType", "InceptTypeCount"), QStringLiteral("3"));
        EXPECT_EQ(userSN(), QStringLiteral("31"));
        closeWindow();
    }
}

// A rename that fails while 应用 replaces kd.ini and the user store: when kd.ini's own rename
// fails nothing changed, and the message says so; when kd.ini is placed but the store can be
// neither placed nor kd.ini put back, the save did take effect and the next start finishes or
// undoes it, and the message says that instead.
TEST_F(ApplyTest, ARenameThatFailsIsReportedAsNothingChangedOrAsLeftToTheNextStart)
{
    // failing lists the renames to fail by their order, counted from 1. everyFrom fails that
    // rename and each later one. The renames go journal, kd.ini, store, so targets() indexes them
    // from 0: {2} fails kd.ini's rename at index 1, and everyFrom 3 fails the store's rename at
    // index 2 and all after it.
    const struct {
        const char* what;
        QList<int> failing;
        int everyFrom;
        const char* text;  // %1 the file whose rename failed
        bool iniIsNew;
    } cases[] = {
        {"kd.ini's rename",
         {2},
         0,
         "读写“%1”时磁盘出错，设置未保存，原配置文件保持不变。\r请检查该磁盘后再试。",
         false},
        {"the store's rename and every one after it",
         {},
         3,
         "设置保存未能完成：配置文件已是新的版本，用户信息尚未更新。程序下次启动时将完成或撤销这次保存，请退出并重新"
         "启动程序！\r原因：读写“%1”时磁盘出错。",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni(knownIni());
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("21"));
        frmOptions* w = open(frmOptions::ClassTreePageNo);
        addNode(QStringLiteral("IN-1"), "cmdAddCurrGradeNode", QStringLiteral("收文丙"));  // the stamp becomes 31
        addNode(QStringLiteral("IN-2"), "cmdAddNextGradeNode", QStringLiteral("甲类"));
        dialogs.clear();
        // After the journal's: kd.ini's rename, then the store's.
        const QString failed = c.iniIsNew ? QStringLiteral("QX200.swz") : QStringLiteral("kd.ini");
        {
            RenameFault fault(c.failing, c.everyFrom);
            EXPECT_FALSE(w->cmdApply_Click());
            // The failed rename is checked to be the intended one, so the message check below
            // tests the right case.
            ASSERT_EQ(fault.targets().value(c.iniIsNew ? 2 : 1), failed);
        }
        // The cause names the file, never a temporary or the journal, in the program's words.
        EXPECT_EQ(dialogs.lastText(),
                  QString::fromUtf8(c.text).arg(c.iniIsNew ? home() + QStringLiteral("/system/QX200.swz") : kdIni()));
        // The count is 3 only when kd.ini was already placed before the store's rename failed. The
        // stamp stays 21 in both cases.
        EXPECT_EQ(stored("FileType", "InceptTypeCount"), c.iniIsNew ? QStringLiteral("3") : QStringLiteral("2"));
        EXPECT_EQ(userSN(), QStringLiteral("21"));
        closeWindow();
        // The pending save and its lk-commit journal files are cleared, so the next case does not
        // start with a save left to finish or undo.
        Files::forgetPendingSetsForTests();
        for (const QString& journal : QDir(userFolder()).entryList({QStringLiteral("lk-commit*")}, QDir::Files))
            QFile::remove(userFolder() + u'/' + journal);
    }
}

}  // namespace
