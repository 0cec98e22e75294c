#pragma once
// The settings window: a page tree on the left chooses one of nine pages; Load reads kd.ini
// into the pages, Apply rewrites kd.ini as a whole (one atomic write), OK applies and ends the
// program through the main window's exit so the new settings take effect at the next start.
// Closing it otherwise (the title bar's ✕, the program's exit) asks first when the pages show
// something not saved.
#include "core/WindowUtils.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class IniDocument;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class OptionsPage;
class LoginPage;
class ClassTreePage;
class NumberingPage;
class ClassCodePage;
class DrawingNumberPage;
class TemplatePage;
class QuickFillPage;
class QueryMarkPage;
class OtherOptionsPage;

class frmOptions : public QWidget, public modGeneral::DiscardGuard
{
    Q_OBJECT
public:
    // The pages, numbered as the window numbers its frames.
    enum Page {
        LoginPageNo = 0,
        ClassTreePageNo = 1,
        NumberingPageNo = 2,
        ClassCodePageNo = 3,
        DrawingNumberPageNo = 4,
        TemplatePageNo = 5,
        QuickFillPageNo = 6,
        QueryMarkPageNo = 7,
        OtherOptionsPageNo = 8,
    };

    // ---- openers ----
    // Asks for the special-operation password (with caption, or the password window's own text
    // when empty); the right password opens the window with the menu item and toolbar button
    // locked, on page (or as it stands when page is -1). Used by the menu, the template chooser
    // and the repair window.
    static void OpenWithPassword(int page = -1, const QString& caption = QString());
    // Opens at once, without the password and without the lock: only for the first run after a
    // default settings file was written.
    static frmOptions* OpenWithoutPassword(int page = -1);

    frmOptions();

    // Chooses a page as a click on its node in the page tree does.
    void ShowPage(int page);
    int currentPage() const { return m_currentPage; }

    QTreeWidget* tvwMain = nullptr;
    QLabel* lblTip = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdApply = nullptr;
    QLineEdit* txtOriginalDigitsCount = nullptr;
    std::array<OptionsPage*, 9> fraNew{};

    LoginPage* loginPage = nullptr;
    ClassTreePage* classTreePage = nullptr;
    NumberingPage* numberingPage = nullptr;
    ClassCodePage* classCodePage = nullptr;
    DrawingNumberPage* drawingNumberPage = nullptr;
    TemplatePage* templatePage = nullptr;
    QuickFillPage* quickFillPage = nullptr;
    QueryMarkPage* queryMarkPage = nullptr;
    OtherOptionsPage* otherOptionsPage = nullptr;

    bool OptionsApplied = false;

    void LoadLoginPage(const IniDocument& ini);
    // Reads the class-code page from kd.ini: once, when the window loads.
    void LoadSymbolPage(const IniDocument& ini);
    // The class-code rows follow the class lists as saved (at every page change); what was
    // typed on the page stays.
    void FollowClassLists();
    void tvwMain_NodeClick(QTreeWidgetItem* node);
    // Checks every page, then rewrites kd.ini; false (nothing written, the window stays as it
    // was) when a value is refused or the file cannot be written.
    bool cmdApply_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Whether a page shows something other than what was last saved (or, before any 应用,
    // what was read when the window opened).
    bool hasUnsavedChanges() const override;
    // Asked before the window closes other than by 确定 or 取消: true when nothing is unsaved,
    // when the clerk drops it, or when the clerk has it saved (as 确定 saves it) and the save
    // went through; false keeps the window open.
    bool mayDiscardChanges() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void buildPageTree();
    // Writes the numbering rule, the codes and the prefixes into the new file; the digit count
    // stored is digits.
    void SaveNumberingRules(IniDocument& ini, const IniDocument& old, const QString& digits);
    void enableCommands();
    void syncCodeBoxes();
    // What a page shows is taken as saved when it is first shown (a page never shown holds
    // what was read), and for every page at 应用.
    void noteSavedState(int page);

    bool m_fullLoaded = false;   // the settings file held the incoming types: every page was read
    bool m_loginLoaded = false;  // the login page was read
    bool m_unread = false;       // the settings file could not be read when the window opened: nothing is saved
    int m_currentPage = 0;
    std::array<std::optional<QString>, 9> m_savedStates;  // each page's state as last read or saved
    bool m_closingOnPurpose = false;  // 取消 drops the changes without a question
    int m_followedSorts = 0;  // the class page's writes the code rows follow
};
