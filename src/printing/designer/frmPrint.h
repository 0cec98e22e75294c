#pragma once
// The print designer window (caption "打印模板设计"), an MDI child of the main window, in one of
// two modes. Design mode: the clerk lays out a template for one record kind on an A4 canvas
// (caption and value labels from the field chooser, free labels, one picture, lines and boxes)
// and saves it. Print mode: the kind's saved template is loaded, its value labels filled from
// the kind's label table, and the page printed. The canvas, the tool state machine, the
// template file and the menu keys are separate pieces (DesignCanvas, DrawingTools, TemplateFile,
// DesignerKeys); this window joins them with the toolbars, menus and hidden command buttons.
#include "core/WindowUtils.h"
#include "printing/designer/DesignCanvas.h"
#include "printing/designer/DesignPaper.h"
#include "printing/designer/TemplateFile.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QPrinter;
class QPushButton;
class QToolBar;

class frmPrint : public QWidget, public modGeneral::DiscardGuard
{
    Q_OBJECT
public:
    frmPrint();
    ~frmPrint() override;

    QMenuBar* menuBar = nullptr;
    QMenu* M_Template = nullptr;
    QAction* M_Temp_New = nullptr;
    QAction* M_Temp_Open = nullptr;
    QAction* M_Temp_Save = nullptr;
    QAction* M_Temp_Exit = nullptr;
    QMenu* M_Print = nullptr;
    QAction* M_Print_Print = nullptr;
    QAction* M_Print_Exit = nullptr;
    QMenu* M_Help = nullptr;
    QAction* M_Help_Topic = nullptr;
    QAction* M_Help_About = nullptr;
    QMenu* M_Property = nullptr;  // the objects' context menu
    QAction* M_Prop = nullptr;

    QToolBar* tbDesigning = nullptr;
    QToolBar* tbPrinting = nullptr;
    QComboBox* cobViewSize = nullptr;
    QLabel* Label1[2] = {nullptr, nullptr};  // the close labels "关 闭" of the two toolbars

    modPrint::DesignCanvas* canvas = nullptr;
    modPrint::DesignPaper* picPaper = nullptr;

    QPushButton* cmdLabel = nullptr;
    QPushButton* cmdPic = nullptr;
    QPushButton* cmdLine = nullptr;
    QPushButton* cmdRect = nullptr;
    QPushButton* cmdErase = nullptr;
    QPushButton* cmdLoad = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdPrint = nullptr;

    // A toolbar's button by index (1-based).
    QAction* designButton(int index) const;
    QAction* printButton(int index) const;

    // ---- commands ----
    void cmdLabel_Click();
    void cmdPic_Click();
    void cmdLine_Click();
    void cmdRect_Click();
    void cmdErase_Click();
    // Loads the current template and fills it with the record; false when nothing was loaded.
    bool cmdLoad_Click();
    // Saves the design; false (after telling the user) when it could not be saved.
    bool cmdSave_Click();
    // Prints the page on the printer chosen last (the default printer before any choice).
    void cmdPrint_Click();
    void tbDesigning_ButtonClick(int index);
    void tbPrinting_ButtonClick(int index);
    void M_Temp_Exit_Click();
    void M_Print_Exit_Click();
    void M_Help_About_Click();
    void M_Help_Topic_Click();
    void M_Prop_Click();

    // Shows the toolbar and menu of the current mode.
    void SwitchDesignMode();
    // Replaces what is on the paper with label pairs for the fields the chooser handed over.
    void startDesign();
    // The object the property dialog edits: kind "lblField", "lblValue" or "img", index from 1
    // (0 for the picture); nullptr when there is none.
    modPrint::DesignLabel* object(const QString& kind, int index) const;

    // Whether the design, on the paper or set aside behind a print, holds changes not saved.
    bool hasUnsavedChanges() const override;
    // A changed design is asked about before it goes: 是 saves it (and keeps the window when
    // that fails), 否 drops it, 取消 keeps the window. A design set aside for a print is shown
    // again first, since the question is about it.
    bool mayDiscardChanges() override;

    // Sets the design on the paper aside, unsaved as it is, for a record printed through this
    // window; leaving the print shows it again (closing the window asks about it).
    void setDesignAside();
    // Whether a design is set aside behind the print on show.
    bool hasDesignAside() const { return m_aside.has_value(); }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolbars();
    void Form_Load();
    void Form_Activate();
    void Form_Deactivate();
    // Empties the status panels this window writes, as it stops being the active window.
    void clearOwnStatusTexts();
    void showOwnStatusTexts();
    void leaveDesigner();
    void hookSubWindow();
    void chooseTool(const QString& tool);
    void objectProperty(const QString& kind, int index, bool menu);
    bool saveDesign(QString* error);

    // Puts the design set aside back on the paper, in design mode.
    void showDesignAside();

    // A design set aside while a record prints: the paper and the template it belongs to.
    struct DesignAside {
        modPrint::DesignPaper::Snapshot paper;
        modPrint::TemplateKind kind;
    };
    std::optional<DesignAside> m_aside;

    QPointer<QMdiSubWindow> m_sub;
    std::unique_ptr<QPrinter> m_printer;
    bool m_active = false;
};

namespace modPrint {

// The designed-template print entry (kind 1 incoming, 2 outgoing, 3 drawings): opens the
// designer in print mode with the kind's template loaded and filled with the record of the
// kind's label table. Another kind keeps the template names in force. While a design with
// unsaved changes is open the user is first asked whether to save it: 是 saves it, 否 prints the
// saved template and shows the unsaved design again when the print is left, 取消 prints nothing.
void PrintWithTemplate(int kind);
// Closes a window of the designer: through the registry when it is the window loaded under
// that name (so it is gone for the next opening at once), else directly.
void UnloadWindow(QWidget* window, const QString& name);
// Shows or hides the main window's toolbar.
void ShowMainToolbar(bool visible);

}  // namespace modPrint
