// The main window's commands: LaunchLock and its release, drop-down buttons, the query command,
// help and account set-up, the popup menus, ActiveFieldInsert, the status bar and minimising.
#include "MainFixture.h"

#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

using namespace modGeneral;

namespace {

class CommandsTest : public MainFixture
{
protected:
    // The log is cleared after the main window opens, so the counts in the tests cover only the
    // windows the tests themselves open.
    void SetUp() override
    {
        MainFixture::SetUp();
        main = openMain();
        standIns.log.clear();
    }
    // Finds a drop-down entry by its object name, e.g. "B0" or "H1", in the menu of toolbar button
    // number button.
    QAction* dropDownItem(int button, const QString& key)
    {
        return main->button(button)->menu()->findChild<QAction*>(key);
    }
    // The symbol entry of button 17's menu with exactly that text, or null.
    QAction* symbol(const QString& text)
    {
        for (QAction* a : main->button(17)->menu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    frmMain* main = nullptr;
};

// Each case pairs a menu item (as a member pointer into frmMain) with its toolbar button and
// window. Opening the window disables both the item and the button until the frame is closed.
TEST_F(CommandsTest, LaunchLockHoldsUntilTheWindowCloses)
{
    const struct {
        QAction* frmMain::*item;
        int button;
        const char* window;
    } cases[] = {
        {&frmMain::M_Rec_Incept, 2, "frmInfile"},
        {&frmMain::M_Rec_Issue, 3, "frmOutfile"},
        {&frmMain::M_Rec_Drawing, 4, "frmDrawing"},
        {&frmMain::M_Data_Backup, 8, "frmBackup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        QAction* item = main->*c.item;
        item->trigger();
        QWidget* w = Windows::find(QLatin1String(c.window));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(item->isEnabled());
        EXPECT_FALSE(main->button(c.button)->isEnabled());
        // The user closes it with its close box.
        frameOf(w)->close();
        // close() only schedules the window's deletion; the lock is released once the deletion has
        // run.
        flushDeletes();
        EXPECT_FALSE(Windows::isLoaded(QLatin1String(c.window)));
        EXPECT_TRUE(item->isEnabled());
        EXPECT_TRUE(main->button(c.button)->isEnabled());
    }
}

TEST_F(CommandsTest, UnloadingALockedWindowReleasesItsCommandsAtOnce)
{
    main->button(2)->trigger();
    ASSERT_FALSE(main->M_Rec_Incept->isEnabled());
    // Unloading releases the lock at once, with no flushDeletes needed.
    UnloadRecordForms();
    EXPECT_TRUE(main->M_Rec_Incept->isEnabled());
    EXPECT_TRUE(main->button(2)->isEnabled());
    // Opened again, it is a new window and locks again.
    main->M_Rec_Incept->trigger();
    // Two because SetUp cleared the log: the button's opening plus this one.
    EXPECT_EQ(standIns.log.count(QStringLiteral("frmInfile")), 2);
    EXPECT_FALSE(main->button(2)->isEnabled());
}

TEST_F(CommandsTest, ACommandWhoseWindowIsNotBuiltDoesNothing)
{
    for (const char* name : {"frmInfile", "frmQuery", "frmRestore", "frmSelectObject", "frmOptions"})
        standIns.remove(QLatin1String(name));
    main->M_Rec_Incept->trigger();
    main->M_Query_Query->trigger();
    main->M_Data_Restore->trigger();
    main->M_PrintTemplate_Design[0]->trigger();
    main->M_Sys_Options->trigger();
    EXPECT_TRUE(main->M_Rec_Incept->isEnabled());
    EXPECT_TRUE(main->M_Query_Query->isEnabled());
    EXPECT_FALSE(QueryWindowOpen);
    EXPECT_FALSE(RestoreAfterExit);
    EXPECT_FALSE(main->Toolbar1->isHidden());
    EXPECT_TRUE(main->MdiArea->subWindowList().isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(main->isVisible());
}

TEST_F(CommandsTest, DropDownButtonsShowAHintOnTheirFaceAndRunTheirItems)
{
    // Buttons 8, 15 and 17 are drop-downs. Pressing the face shows exactly one hint, whose
    // trailing spaces are part of the compared text.
    for (int button : {8, 15, 17}) {
        dialogs.clear();
        main->button(button)->trigger();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("请单击下向箭头选择相应菜单项！      "));
        EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("提示"));
    }
    // B0 opens the backup window; while it is open B1 (restore) works from the menu.
    dropDownItem(8, QStringLiteral("B0"))->trigger();
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmBackup")));
    EXPECT_FALSE(main->M_Data_Backup->isEnabled());
    EXPECT_TRUE(main->M_Data_Restore->isEnabled());
    dialogs.clear();
    main->M_Data_Restore->trigger();  // asks to leave with the restore wording; No keeps running
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_TRUE(dialogs.shown[0].text.contains(QStringLiteral("从备份恢复数据库前必须退出Ledgerkeeper，")));
    EXPECT_FALSE(RestoreAfterExit);
    EXPECT_TRUE(main->isVisible());
    // H1 is About.
    dropDownItem(15, QStringLiteral("H1"))->trigger();
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmAbout")));
}

// Button 6 sets QueryWindowOpen and minimises the maximised active register frame. It also unloads
// the settings window and loads frmQuery, locking both the menu item and the button.
TEST_F(CommandsTest, TheQueryCommandMinimisesTheRegisterWindowAndClosesTheSettingsWindow)
{
    Windows::show(QStringLiteral("frmOptions"));
    main->M_Rec_Incept->trigger();
    QMdiSubWindow* incoming = frameOf(Windows::find(QStringLiteral("frmInfile")));
    incoming->showMaximized();
    main->MdiArea->setActiveSubWindow(incoming);

    main->button(6)->trigger();

    EXPECT_TRUE(QueryWindowOpen);
    EXPECT_TRUE(incoming->isMinimized());
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmOptions")));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmQuery")));
    EXPECT_FALSE(main->M_Query_Query->isEnabled());
    EXPECT_FALSE(main->button(6)->isEnabled());
}

// Three outcomes follow. When the shell opens the file, no dialog is shown. When the shell fails,
// the reader message appears. When the file is missing, the missing-help message appears and the
// shell is not asked at all, so opened stays at the two earlier attempts.
TEST_F(CommandsTest, HelpOpensTheHelpFileOfTheProgramFolder)
{
    const QString help = home() + QStringLiteral("/help/help.pdf");
    ASSERT_TRUE(QFile::exists(help)) << "the build makes the help file";
    QFile pdf(help);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The file must be a real PDF, checked by its five-byte "%PDF-" header.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    pdf.close();

    main->M_Help_Topic->trigger();
    EXPECT_EQ(shell.opened, QStringList{help});
    EXPECT_TRUE(dialogs.shown.isEmpty());

    shell.openResult = false;
    dropDownItem(15, QStringLiteral("H0"))->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("无法打开帮助文件，请确认已安装 PDF 阅读器！   "));

    QFile::remove(help);
    main->M_Help_Topic->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("帮助主题不存在，请确定已正确安装！      "));
    EXPECT_EQ(shell.opened.size(), 2);
}

TEST_F(CommandsTest, TheHelpNamesWindowsAsTheMenuDoesAndNoWindowsSoftwareOrPaths)
{
    QFile source(QStringLiteral(LK_SOURCE_DIR "/resources/help/help.txt"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(source.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("自绘式模板、文档模板")));
    // The settings window is 系统设置 in the menu; paths are written with "/".
    EXPECT_FALSE(text.contains(QStringLiteral("系统配置")));
    EXPECT_FALSE(text.contains(u'\\'));
    for (const char* name : {"Microsoft", "Word", "Windows", "Adobe"})
        EXPECT_FALSE(text.contains(QLatin1String(name))) << name;
}

// The set-up program is started as the program path plus --place-over=x,y,width,height, taken from
// the main window's frameGeometry() after the move and resize.
TEST_F(CommandsTest, AccountSetUpStartsTheProgramBesideTheExecutable)
{
    // The build lays the set-up program beside the program; the fixture's program folder leaves
    // the executables out, so it links the built one in.
    const QString built = builtAppFolder() + QStringLiteral("/kduserset");
    ASSERT_TRUE(QFileInfo(built).isExecutable());
    const QString program = home() + QStringLiteral("/kduserset");
    ASSERT_TRUE(QFile::link(built, program));
    main->move(40, 30);
    main->resize(700, 500);
    main->M_Sys_UserSet->trigger();
    // It is asked to open over the main window where that stands now.
    const QRect frame = main->frameGeometry();
    const QString over =
        QStringLiteral("--place-over=%1,%2,%3,%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    EXPECT_EQ(shell.started, (QList<QStringList>{{program, over}}));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    shell.startResult = false;
    // A start that the shell reports as failed shows the generic open-failure message.
    main->M_Sys_UserSet->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("打开文件失败！"));

    // A program folder without it is an incomplete installation.
    ASSERT_TRUE(QFile::remove(program));
    shell.started.clear();
    // Without the file no start is attempted, which started.isEmpty() confirms below.
    main->M_Sys_UserSet->trigger();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("程序文件夹中没有帐户设置程序 kduserset，本安装不完整，"
                                                 "请重新安装本程序后再使用帐户设置向导。"));
    EXPECT_TRUE(shell.started.isEmpty());
}

// The child's tree must be named TreeView1 for the popup to find it; three levels let "current"
// and "all" be told apart.
TEST_F(CommandsTest, TreePopupActsOnTheTreeOfTheActiveChildWindow)
{
    main->M_Tree_CloseAllNodes->trigger();  // no child window: nothing happens

    standIns.add(QStringLiteral("frmInfile"), Windows::Kind::Child, [](QWidget* w) {
        auto* tree = new QTreeWidget(w);
        tree->setObjectName(QStringLiteral("TreeView1"));
        auto* year = new QTreeWidgetItem(tree, {QStringLiteral("2004")});
        auto* type = new QTreeWidgetItem(year, {QStringLiteral("type")});
        new QTreeWidgetItem(type, {QStringLiteral("class")});
        tree->expandAll();
    });
    main->M_Rec_Incept->trigger();
    auto* tree = Windows::find(QStringLiteral("frmInfile"))->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    QTreeWidgetItem* year = tree->topLevelItem(0);
    QTreeWidgetItem* type = year->child(0);

    type->setSelected(true);
    // Collapsing the current node affects only the selected item, leaving its parent expanded;
    // "close all" collapses every level.
    main->M_Tree_CloseCurrentNodes->trigger();
    EXPECT_FALSE(type->isExpanded());
    EXPECT_TRUE(year->isExpanded());
    main->M_Tree_ExpandCurrentNodes->trigger();
    EXPECT_TRUE(type->isExpanded());
    main->M_Tree_CloseAllNodes->trigger();
    EXPECT_FALSE(year->isExpanded() || type->isExpanded());
}

// The buttons are hidden and disabled, yet each popup item still reaches its own button. The
// pressed list shows one press per item, in trigger order.
TEST_F(CommandsTest, OptionPopupPressesTheSettingsWindowsHiddenButtons)
{
    QStringList pressed;
    standIns.add(QStringLiteral("frmOptions"), Windows::Kind::Child, [&](QWidget* w) {
        for (const char* name : {"cmdAddCurrGradeNode", "cmdAddNextGradeNode", "cmdDelNode", "cmdRenameNode",
                                 "cmdSaveSorts"}) {
            auto* b = new QPushButton(w);
            b->setObjectName(QLatin1String(name));
            b->hide();
            b->setEnabled(false);
            QObject::connect(b, &QPushButton::clicked, [&pressed, name] { pressed << QLatin1String(name); });
        }
    });
    main->M_Option_AddNode->trigger();  // no settings window: nothing
    Windows::show(QStringLiteral("frmOptions"));
    for (QAction* a : {main->M_Option_AddNode, main->M_Option_AddChildNode, main->M_Option_DelNode,
                       main->M_Option_Rename, main->M_Option_SaveAllSorts})
        a->trigger();
    EXPECT_EQ(pressed, (QStringList{"cmdAddCurrGradeNode", "cmdAddNextGradeNode", "cmdDelNode", "cmdRenameNode",
                                    "cmdSaveSorts"}));
}

// FocusedFieldIndex 0 means no register field has had the focus yet, so the symbol is dropped.
TEST_F(CommandsTest, SymbolGoesIntoTheActiveFieldAfterItsSelection)
{
    standIns.add(QStringLiteral("frmInfile"), Windows::Kind::Child, [](QWidget* w) {
        auto* layout = new QVBoxLayout(w);
        for (const char* name : {"txtInput_0", "txtInput_1", "txtInput_2"}) {
            auto* edit = new QLineEdit(QStringLiteral("abcdef"), w);
            edit->setObjectName(QLatin1String(name));
            layout->addWidget(edit);
        }
        w->findChild<QLineEdit*>(QStringLiteral("txtInput_2"))->setReadOnly(true);
        auto* memo = new QTextEdit(w);
        memo->setObjectName(QStringLiteral("rtbBrief"));
        memo->setPlainText(QStringLiteral("line one\nline two"));
        layout->addWidget(memo);
    });
    main->M_Rec_Incept->trigger();
    QWidget* window = Windows::find(QStringLiteral("frmInfile"));
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("txtInput_1"));
    auto* locked = window->findChild<QLineEdit*>(QStringLiteral("txtInput_2"));
    auto* memo = window->findChild<QTextEdit*>(QStringLiteral("rtbBrief"));

    // Before any register field has had the focus nothing happens.
    field->setFocus();
    field->setSelection(1, 3);
    FocusedFieldIndex = 0;
    symbol(QStringLiteral("℃"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("abcdef"));

    FocusedFieldIndex = 1;
    symbol(QStringLiteral("℃"))->trigger();
    // The selection (1,3) covers "bcd", and the symbol goes after it: "a"+"bcd"+"℃"+"ef". The
    // cursor then moves to the end, position 7.
    EXPECT_EQ(field->text(), QStringLiteral("abcd℃ef"));
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    field->setCursorPosition(0);
    symbol(QStringLiteral("、"))->trigger();
    // With the cursor at 0 and nothing selected, the symbol is inserted at the very start.
    EXPECT_EQ(field->text(), QStringLiteral("、abcd℃ef"));

    memo->setFocus();
    QTextCursor c = memo->textCursor();
    c.setPosition(5);
    c.setPosition(8, QTextCursor::KeepAnchor);  // "one"
    memo->setTextCursor(c);
    symbol(QStringLiteral("±"))->trigger();
    // In a text edit the symbol also goes after the selection: positions 5 to 8 hold "one", giving
    // "line one±".
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("line one±\nline two"));

    locked->setFocus();
    symbol(QStringLiteral("θ"))->trigger();
    // A read-only field is left unchanged and an exclamation-style message is shown instead.
    EXPECT_EQ(locked->text(), QStringLiteral("abcdef"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("不能执行所请求的操作：\r当前单元格处于锁定状态！          "));
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
}

// Compaction writes userFolder()/Backup/file.dat, whose first 15 bytes differ from the live
// database's; the database file and its connection stay as they were.
TEST_F(CommandsTest, HiddenCompactionItemWritesIntoTheBackupFolder)
{
    main->M_Data_Compress_Click();
    const QString target = userFolder() + QStringLiteral("/Backup/file.dat");
    EXPECT_EQ(fileSignature(target), QByteArray("format 3 sqlite"));
    EXPECT_EQ(fileSignature(dbPath()), QByteArray("SQLite format 3"));
    EXPECT_TRUE(DbConnectionOpen());
    // A second run replaces the copy of the first; a folder in its place is refused with the
    // compaction's own message.
    main->M_Data_Compress_Click();
    // A second run over an existing copy raises no error.
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("未知错误！")));
    EXPECT_EQ(fileSignature(target), QByteArray("format 3 sqlite"));
    ASSERT_TRUE(QFile::remove(target));
    // A folder at the target makes the copy fail with the error message, and the connection still
    // stays open.
    ASSERT_TRUE(QDir().mkpath(target));
    main->M_Data_Compress_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("未知错误！")));
    EXPECT_TRUE(DbConnectionOpen());
}

// The panels are found by object name, StatusBar1Panel1 through StatusBar1Panel8.
TEST_F(CommandsTest, StatusBarHasItsEightPanels)
{
    for (int panel = 1; panel <= 8; ++panel)
        EXPECT_NE(main->StatusBar1->findChild<QLabel*>(QStringLiteral("StatusBar1Panel") + QString::number(panel)),
                  nullptr);
    SetStatusText(2, QStringLiteral("浏览记录"));
    EXPECT_EQ(GetStatusText(2), QStringLiteral("浏览记录"));
    // Panels 6 and 7 follow the fixture clock: 09:30 on 2004-05-07, and one minute later 09:31.
    EXPECT_EQ(GetStatusText(6), QStringLiteral("2004-05-07"));
    EXPECT_EQ(GetStatusText(7), QStringLiteral("09:30"));
    clock.advance(60 * 1000);
    EXPECT_EQ(GetStatusText(7), QStringLiteral("09:31"));
    // The offscreen platform does not tell the lock keys.
    EXPECT_TRUE(GetStatusText(4).isEmpty());
    EXPECT_TRUE(GetStatusText(5).isEmpty());
}

TEST_F(CommandsTest, MinimisingHidesTheClipboardWindowAndRestoringShowsIt)
{
    main->M_Tool_Clip->trigger();
    QWidget* clip = Windows::find(QStringLiteral("frmClip"));
    ASSERT_NE(clip, nullptr);
    // The flag marks the clipboard window as one to hide on minimising and show again on
    // restoring.
    ClipWindowShown = true;
    main->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(clip->isVisible());
    main->setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(clip->isVisible());
}

// Announcing the menu fills it with the open children's titles in opening order; M_Tool_Notice
// opens frmSetEvent. Triggering an entry activates that window's frame.
TEST_F(CommandsTest, TheWindowListOffersTheOpenChildWindows)
{
    main->M_Rec_Incept->trigger();
    main->M_Tool_Notice->trigger();
    emit main->M_Windows->aboutToShow();
    QStringList titles;
    for (QAction* a : main->M_Windows->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("frmInfile"), QStringLiteral("frmSetEvent")}));
    main->M_Windows->actions().first()->trigger();
    EXPECT_EQ(main->MdiArea->currentSubWindow(), frameOf(Windows::find(QStringLiteral("frmInfile"))));
}

// The list is kept current without aboutToShow. A closed window leaves it only after its deferred
// deletion has run.
TEST_F(CommandsTest, TheWindowListIsFilledBeforeTheMenuOpens)
{
    const auto titles = [this] {
        QStringList list;
        for (QAction* a : main->M_Windows->actions())
            list << a->text();
        return list;
    };
    EXPECT_TRUE(titles().isEmpty());
    // No opening announced: a menu bar of the desktop asks for the items first.
    main->M_Rec_Incept->trigger();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("frmInfile")});
    main->M_Tool_Notice->trigger();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("frmInfile"), QStringLiteral("frmSetEvent")}));
    Windows::unload(QStringLiteral("frmSetEvent"));
    flushDeletes();
    EXPECT_EQ(titles(), QStringList{QStringLiteral("frmInfile")});
}

// With no child window the title opens nothing; once a window is open the list drops down, by
// the mouse and by Alt+W, however often the title was clicked while there was nothing to list.
TEST_F(CommandsTest, TheWindowListDropsDownAfterATitleClickWithNoWindowOpen)
{
    QMenuBar* bar = main->menuBar();
    // Clicks the centre of the Windows title in the menu bar, then lets the resulting events run.
    const auto clickTitle = [bar, this] {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(main->M_Windows->menuAction()).center());
        QApplication::processEvents();
    };
    // Waits up to one second for the menu's popup window to be exposed.
    const auto listShown = [this] {
        const QWindow* popup = main->M_Windows->windowHandle();
        return QTest::qWaitFor([&] { return popup && popup->isExposed(); }, 1000);
    };
    // Presses Escape on any open popup so that the next step starts with none.
    const auto closeList = [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        QApplication::processEvents();
    };
    ASSERT_TRUE(main->MdiArea->subWindowList().isEmpty());
    clickTitle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    closeList();

    main->M_Rec_Incept->trigger();
    QApplication::processEvents();
    clickTitle();
    EXPECT_TRUE(listShown()) << "by the mouse";
    closeList();
    QTest::keyClick(main, Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(listShown()) << "by Alt+W";
    closeList();

    // The last window closed: the title opens nothing again.
    Windows::unload(QStringLiteral("frmInfile"));
    flushDeletes();
    clickTitle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    closeList();
}

}  // namespace
