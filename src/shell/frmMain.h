#pragma once
// The main window: the frame that holds the program's child windows, with the menus, the
// toolbar, the status bar, the alarm list and its watch. Its load completes the start-up; its
// close runs the two-pass exit (confirmation and special-operation password first, then the
// database is closed, compacted when due, masked and copied to the automatic backup).
#include "platform/Clock.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <array>

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMenu;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class TodaysAlarms;

class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;

    // The main window while it exists (nullptr otherwise).
    static frmMain* instance();
    // Asks for the special-operation password before the settings window opens, with the
    // settings command of the menu and of the toolbar locked while it is open (when this window
    // exists): the request of those commands and of the document-template chooser.
    static void RequestOptions();
    // The same with caption as the request shown (empty: the password window's own text).
    static void RequestOptions(const QString& caption);

    QMdiArea* MdiArea = nullptr;

    // ---- menu bar ----
    QMenu* m_sys = nullptr;
    QAction* M_Sys_UserSet = nullptr;
    QAction* M_Sys_Options = nullptr;
    QAction* m_sys_UpdateDBStructure = nullptr;
    QAction* M_Sys_Exit = nullptr;

    QMenu* M_Rec = nullptr;
    QAction* M_Rec_Incept = nullptr;
    QAction* M_Rec_Issue = nullptr;
    QAction* M_Rec_Drawing = nullptr;

    QMenu* M_Query = nullptr;
    QAction* M_Query_Query = nullptr;

    QMenu* M_Data = nullptr;
    QAction* M_Data_Backup = nullptr;
    QAction* M_Data_Restore = nullptr;
    QAction* M_Data_Compress = nullptr;
    QAction* M_Data_DelRec = nullptr;
    QAction* M_Data_DelAll = nullptr;
    QAction* M_Data_MultiPrint = nullptr;
    QAction* M_Data_Dump = nullptr;

    QMenu* M_Tool = nullptr;
    QAction* M_Tool_RepairIni = nullptr;
    QAction* M_Tool_Notice = nullptr;
    QAction* M_Tool_ModifyPass = nullptr;
    QAction* M_Tool_Clip = nullptr;
    QAction* M_Tool_FastFill = nullptr;
    QAction* M_Tool_ReplaceString = nullptr;
    QAction* M_Tool_CopyTo = nullptr;
    QAction* M_Tool_MoveTo = nullptr;

    QMenu* M_PrintTemplate = nullptr;
    std::array<QAction*, 2> M_PrintTemplate_Design{};

    QMenu* M_Windows = nullptr;

    QMenu* M_Help = nullptr;
    QAction* M_Help_Topic = nullptr;
    QAction* M_Help_Tips = nullptr;
    QAction* M_Help_About = nullptr;

    // ---- popup menus shown by other windows ----
    // M_Tree: the register windows' class trees (acts on TreeView1 of the active child window).
    QMenu* M_Tree = nullptr;
    QAction* M_Tree_CloseAllNodes = nullptr;
    QAction* M_Tree_CloseCurrentNodes = nullptr;
    QAction* M_Tree_ExpandCurrentNodes = nullptr;
    QAction* M_Tree_ExpandAllNodes = nullptr;
    // M_Option: the settings window's class tree; each item presses a hidden button of
    // frmOptions (it emits that button's clicked signal, so a hidden or disabled button acts too).
    QMenu* M_Option = nullptr;
    QAction* M_Option_AddNode = nullptr;
    QAction* M_Option_AddChildNode = nullptr;
    QAction* M_Option_DelNode = nullptr;
    QAction* M_Option_Rename = nullptr;
    QAction* M_Option_SaveAllSorts = nullptr;

    // ---- toolbar, status bar, alarms ----
    QToolBar* Toolbar1 = nullptr;
    // Toolbar1's buttons by index, 1 to 19 (object names "Toolbar1Button<index>").
    QAction* button(int index) const;
    QStatusBar* StatusBar1 = nullptr;
    // Today's alarm list, which this window holds and watches and the alarm windows change.
    TodaysAlarms* Alarms = nullptr;
    // Alarms as shown: text "hh:mm", column 1 the alarm's text; hidden.
    QTreeWidget* lvw1 = nullptr;
    // Runs at 20000 ms exactly while Alarms has alarms.
    Clock::Timer* Timer1 = nullptr;

    // ---- commands ----
    void M_Sys_UserSet_Click();
    void M_Sys_Options_Click();
    void m_sys_UpdateDBStructure_Click();
    void M_Sys_Exit_Click();
    void M_Rec_Incept_Click();
    void M_Rec_Issue_Click();
    void M_Rec_Drawing_Click();
    void M_Query_Query_Click();
    void M_Data_Backup_Click();
    void M_Data_Restore_Click();
    void M_Data_Compress_Click();
    void M_Data_DelRec_Click();
    void M_Data_MultiPrint_Click();
    void M_Data_Dump_Click();
    void M_Tool_RepairIni_Click();
    void M_Tool_Notice_Click();
    void M_Tool_ModifyPass_Click();
    void M_Tool_Clip_Click();
    void M_Tool_FastFill_Click();
    void M_Tool_ReplaceString_Click();
    void M_Tool_MoveTo_Click();
    void M_PrintTemplate_Design_Click(int index);
    void M_Help_Topic_Click();
    void M_Help_Tips_Click();
    void M_Help_About_Click();
    void M_Tree_CloseAllNodes_Click();
    void M_Tree_CloseCurrentNodes_Click();
    void M_Tree_ExpandCurrentNodes_Click();
    void M_Tree_ExpandAllNodes_Click();
    void M_Option_Click(const QString& hiddenButton);

    void Toolbar1_ButtonClick(int index);
    // A drop-down item: key "B…"/"H…" (index from 1 within its button) or a symbol without key.
    void Toolbar1_ButtonMenuClick(const QString& key, int index, const QString& text);
    // Types text into the active control of the active child window (the symbol drop-down).
    void ActiveFieldInsert(const QString& text);
    // The alarm tick: opens the alarm pop-up once the first alarm's minute has come.
    void AlarmWatch();
    // Fills Alarms again with today's alarms of the alarm file (after a change of the file).
    void RebuildAlarmList();
    // Runs the watch at 20000 ms exactly while Alarms has alarms.
    void ArmAlarmWatch();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void reserveMenuBarForChildButtons();
    void buildToolbar();
    void buildStatusBar();
    void Form_Load();
    void showAlarms();
    void resumeAlarmWatch();
    void Form_QueryUnload(bool& cancel);
    void ExitSteps();
    void MDIForm_Resize();
    void updateStatusPanels();
    void fillWindowList();

    std::array<QAction*, 20> m_buttons{};
    QActionGroup* m_windowList = nullptr;
    Clock::Timer* m_statusClock = nullptr;
    bool m_loaded = false;
};
