// The main window's load: its steps and their order, the visibility of the import and drawing
// commands, a database that cannot be opened.
#include "MainFixture.h"

#include "core/modGeneral.h"
#include "platform/Profile.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMenuBar>
#include <QTreeWidget>

using namespace modGeneral;

namespace {

// LoadTest adds nothing to MainFixture; it only gives the load tests their own suite name.
class LoadTest : public MainFixture
{
};

TEST_F(LoadTest, RunsItsStepsInOrderAndOpensTheStructureAndSettingsWindows)
{
    // The marker uses ASCII commas, which the next test shows is not the exact marker, so this
    // load opens the structure window.
    WriteIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"), QStringLiteral("040404,25,30,28"));
    FirstRunOptions = true;
    ModifyMode = RestoreAfterExit = ClipWindowShown = true;
    bool dbOpenForStructureWindow = false;
    standIns.add(QStringLiteral("frmUpdateDBStructure"), Windows::Kind::Child,
                 [&](QWidget*) { dbOpenForStructureWindow = DbConnectionOpen(); });

    frmMain* main = openMain();

    EXPECT_FALSE(ModifyMode || RestoreAfterExit || ClipWindowShown);
    EXPECT_EQ(CurrentYear, QStringLiteral("2004"));
    EXPECT_TRUE(DbConnectionOpen());
    EXPECT_TRUE(dbOpenForStructureWindow);
    // The order matters: the structure window comes before the settings window.
    EXPECT_EQ(standIns.log, (QStringList{QStringLiteral("frmUpdateDBStructure"), QStringLiteral("frmOptions")}));
    // The settings window opened without a password and without locking its commands.
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));
    EXPECT_TRUE(main->M_Sys_Options->isEnabled());
    EXPECT_TRUE(main->button(11)->isEnabled());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Ledgerkeeper"));
    EXPECT_EQ(main, MainWindow);
    EXPECT_EQ(main->MdiArea, MainMdiArea);
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 2);
    // No alarm file yet: it is made with no events and the default tune.
    EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Count")), QStringLiteral("0"));
    EXPECT_EQ(Profile::read(alarmFile(), QStringLiteral("General"), QStringLiteral("Music")),
              home() + QStringLiteral("/info.mid"));
    EXPECT_FALSE(main->Timer1->isRunning());
    EXPECT_EQ(main->lvw1->topLevelItemCount(), 0);
}

TEST_F(LoadTest, OnlyTheExactStructureMarkerSkipsTheStructureWindow)
{
    // Only the marker with full-width commas skips the window. The same digits with ASCII commas
    // open it, and so does an empty value.
    const struct {
        const char* marker;
        bool opens;
    } cases[] = {
        {"040404，25，30，28", false},
        {"040404,25,30,28", true},
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marker);
        WriteIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"), QString::fromUtf8(c.marker));
        // The log is cleared so that each case sees only the windows its own load opened.
        standIns.log.clear();
        frmMain* main = openMain();
        EXPECT_EQ(standIns.log.contains(QStringLiteral("frmUpdateDBStructure")), c.opens);
        // This test never sets FirstRunOptions, so no load may open the settings window.
        EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmOptions")));
        // The window is deleted, deferred deletes are flushed and the database is closed, so the
        // next case's load starts with no leftover window and a closed connection.
        delete main;
        flushDeletes();
        CloseDbConnection();
    }
}

TEST_F(LoadTest, ImportItemAndDrawingCommandsFollowTheSettings)
{
    // In these cases only the exact "TRUE" shows the import item. The drawing commands show for an
    // empty value or "True", and hide for "False" or "no".
    const struct {
        const char* dumpData;
        const char* drawingVisible;
        bool importShown;
        bool drawingShown;
    } cases[] = {
        {"TRUE", "", true, true},
        {"true", "True", false, true},
        {"", "False", false, false},
        {"FALSE", "no", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dumpData) + "/" + c.drawingVisible);
        WriteIni(QStringLiteral("Login"), QStringLiteral("DumpData"), QString::fromUtf8(c.dumpData));
        WriteIni(QStringLiteral("Login"), QStringLiteral("DrawingVisible"), QString::fromUtf8(c.drawingVisible));
        frmMain* main = openMain();
        EXPECT_EQ(main->M_Data_Dump->isVisible(), c.importShown);
        EXPECT_EQ(main->M_Rec_Drawing->isVisible(), c.drawingShown);
        EXPECT_EQ(main->button(4)->isVisible(), c.drawingShown);
        // The hidden items stay hidden whatever the settings say.
        for (QAction* hidden : {main->M_Data_Compress, main->M_Data_DelAll, main->M_Data_MultiPrint,
                                main->M_Tool_CopyTo, main->button(12), main->button(19)})
            EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
        standIns.log.clear();
        // The handler is called directly, so it is checked even when its commands are hidden. With
        // them hidden it must not open the drawing window.
        main->M_Rec_Drawing_Click();  // what Ctrl+D would run
        EXPECT_EQ(standIns.log.contains(QStringLiteral("frmDrawing")), c.drawingShown);
        delete main;
        flushDeletes();
        CloseDbConnection();
    }
}

TEST_F(LoadTest, PopupMenusAreNotInTheMenuBar)
{
    frmMain* main = openMain();
    QStringList bar;
    for (QAction* a : main->menuBar()->actions())
        bar << a->text();
    // Exactly these eight menus, in this order, are in the bar.
    EXPECT_EQ(bar, (QStringList{QStringLiteral("系统(&S)"), QStringLiteral("登记(&R)"), QStringLiteral("查询(&Q)"),
                                QStringLiteral("数据库(&D)"), QStringLiteral("工具(&T)"), QStringLiteral("打印模板(&P)"),
                                QStringLiteral("窗口(&W)"), QStringLiteral("帮助(&H)")}));
    // After load, the tree command is disabled and the sort-saving option is hidden.
    EXPECT_FALSE(main->M_Tree_ExpandAllNodes->isEnabled());
    EXPECT_FALSE(main->M_Option_SaveAllSorts->isVisible());
}

TEST_F(LoadTest, ADatabaseThatCannotBeOpenedEndsTheProgramBeforeTheOtherSteps)
{
    // The database file is overwritten with bytes that are not a database, so that opening it
    // fails.
    QFile f(dbPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a database at all");
    f.close();
    WriteIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"), QStringLiteral("old"));

    frmMain* main = openMain();

    EXPECT_TRUE(dialogs.sawText(QStringLiteral("数据库格式错误，程序无法运行！")));
    // The program is ended exactly once.
    EXPECT_EQ(shell.endCount, 1);
    EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmUpdateDBStructure")));
    // Neither the title nor the alarm file is set, so the steps after the database open did not
    // run.
    EXPECT_NE(main->windowTitle(), QStringLiteral("Ledgerkeeper"));
    EXPECT_FALSE(QFile::exists(alarmFile()));
}

}  // namespace
