#pragma once
// The nine pages of the settings window. Each page is a frame that owns its controls (named as
// the window names them, so the key registry finds them) and the handlers that keep the page
// consistent; the window loads and applies them through the key registry.
#include "config/NumberingRules.h"

#include <QGroupBox>
#include <QHash>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

class CodeRowList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace Db {
struct Error;
}

// What every page offers the window.
class OptionsPage : public QGroupBox
{
    Q_OBJECT
public:
    OptionsPage(int index, const QString& caption, QWidget* parent);
    // Checks the page's values before Apply writes anything: false with the refusal text.
    virtual bool validate(QString* message) const;
    // What the page's controls hold, as one text: 确定 saves again when it differs from what
    // the last 应用 saved.
    virtual QString state() const;
};

// fraNew(0): user and login.
class LoginPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit LoginPage(QWidget* parent);
    QLineEdit* txtUnitName = nullptr;
    QLineEdit* txtUser = nullptr;
    QCheckBox* chkLogin = nullptr;
    QCheckBox* chkDayTip = nullptr;
    QCheckBox* chkShowDrawing = nullptr;
    std::array<QRadioButton*, 2> optLoadingYear{};
    std::array<QLineEdit*, 2> txtSendTo{};

Q_SIGNALS:
    // A unit box lost the focus: its trimmed text becomes a quick-fill phrase.
    void phraseLeft(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// fraNew(1): the class tree and its editing commands (pressed from the main window's M_Option).
class ClassTreePage : public OptionsPage
{
    Q_OBJECT
public:
    explicit ClassTreePage(QWidget* parent);
    QTreeWidget* TreeView1 = nullptr;
    QListWidget* List1 = nullptr;  // keys of the nodes added since the lists were last written
    QPushButton* cmdAddCurrGradeNode = nullptr;
    QPushButton* cmdAddNextGradeNode = nullptr;
    QPushButton* cmdDelNode = nullptr;
    QPushButton* cmdRenameNode = nullptr;
    QPushButton* cmdSaveSorts = nullptr;

    bool treeComplete = false;    // the tree shows everything stored (only then is it saved)
    bool RenameBackedUp = false;  // the rename's backup was made in this window
    NumberingRules::Renames renames;  // the renames made in this window: codes follow them
    bool sortsChanged = false;        // the tree differs from the class lists last read or written
    int sortsWritten = 0;             // how often this page wrote the class lists

    void cmdAddCurrGradeNode_Click();
    void cmdAddNextGradeNode_Click();
    void cmdDelNode_Click();
    void cmdRenameNode_Click();
    // Writes the class lists, the stamp and the drawing lists into kd.ini (no new file).
    void cmdSaveSorts_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TreeView1_MouseUp(Qt::MouseButton button, const QPoint& pos);
    QString askName(const QString& title, const QString& text);
    void addUnder(QTreeWidgetItem* parent);
    // Writes the tree's class lists, the codes that follow them and the matching stamp into
    // kd.ini in one replacement; a root refused for a type without classes is left as stored and
    // named in refusedRoots ("IN-", "OUT-"). False when kd.ini cannot be read or written (said).
    // commitRecords: a save joined with records renamed in the transaction open on the database,
    // which it commits once the lists are placed (SaveSettingsWithRecords); commitError, when
    // given, is where that commit leaves its error: a lock that kept it out is told as such.
    bool writeSorts(QStringList* refusedRoots, const std::function<bool()>& commitRecords = {},
                    const Db::Error* commitError = nullptr);
    // The added nodes that were written can no longer be deleted (those of a refused root can).
    void forgetWrittenNodes(const QStringList& refusedRoots);
};

// fraNew(2): the numbering rule.
class NumberingPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit NumberingPage(QWidget* parent);
    QCheckBox* chkAutoSet = nullptr;
    QLineEdit* txtNoDigitsCount = nullptr;
    QToolButton* UpDown1Up = nullptr;
    QToolButton* UpDown1Down = nullptr;
    QCheckBox* chkInsertYear = nullptr;
    QCheckBox* chkAroundSetNo = nullptr;
    QLabel* lblSample = nullptr;
    std::array<QCheckBox*, 6> chk{};

    bool validate(QString* message) const override;
    void chk_Click(int index);
    // Up (+1) or down (-1) by one digit; the count stays a whole number of at least 1.
    void UpDown1_Change(int step);

Q_SIGNALS:
    void partsChanged();  // chk(0), chk(1) or chk(4) changed: the code page enables its boxes
};

// fraNew(3): the class codes, one row per first-level and per second-level name.
class ClassCodePage : public OptionsPage
{
    Q_OBJECT
public:
    explicit ClassCodePage(QWidget* parent);
    QLineEdit* txtComp = nullptr;
    std::array<QLineEdit*, 2> txtInorOut{};
    QLineEdit* txtLinkSymbol = nullptr;
    QLineEdit* txtNoEndSymbol = nullptr;

    // The first-level and the second-level rows: names, codes, and the widgets of the rows in view.
    CodeRowList* typeRows = nullptr;   // lblTypeSymbolTip / txtTypeSymbol
    CodeRowList* classRows = nullptr;  // lblClassSymbolTip / txtClassSymbol

    // The rows follow the names of the class lists as saved: a name still there keeps the code
    // shown (typed or not), a renamed one the code of the name it was renamed from, a new one
    // shows its name. Nothing changes when the names are the same.
    static void followNames(CodeRowList* rows, const QStringList& names, const QHash<QString, QString>& renamedFrom);
    bool validate(QString* message) const override;
    QString state() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// fraNew(4): the drawing requisition prefix.
class DrawingNumberPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit DrawingNumberPage(QWidget* parent);
    QLineEdit* txtDrawingRequisitionNoStyle = nullptr;
};

// fraNew(5): print style and templates.
class TemplatePage : public OptionsPage
{
    Q_OBJECT
public:
    explicit TemplatePage(QWidget* parent);
    QCheckBox* chkAlwaysPrint = nullptr;
    std::array<QRadioButton*, 2> optPrintStyle{};
    QGroupBox* fraPreStyle = nullptr;
    std::array<QRadioButton*, 2> optPreStyle{};
    std::array<QLabel*, 2> imgPreStyle{};  // a miniature of each predefined style's page
    QGroupBox* fraCustomized = nullptr;
    QRadioButton* optCust_DRAW = nullptr;
    QRadioButton* optCust_WORD = nullptr;
    QGroupBox* fraWord_Template = nullptr;
    std::array<QLineEdit*, 3> txtTemplate{};
    std::array<QPushButton*, 3> cmdTemplate{};

    void cmdTemplate_Click(int index);
};

// fraNew(6): the quick-fill phrases.
class QuickFillPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit QuickFillPage(QWidget* parent);
    QLineEdit* txtAutoFill = nullptr;
    QListWidget* lstAutoFill = nullptr;
    QPushButton* cmdAddAuto = nullptr;
    QPushButton* cmdRemoveAuto = nullptr;
    QPushButton* cmdGoUp = nullptr;

    void cmdAddAuto_Click();
    void cmdRemoveAuto_Click();
    void cmdGoUp_Click();
    // A phrase from the login page's unit boxes, appended as it is.
    void appendPhrase(const QString& text);
    bool validate(QString* message) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// fraNew(7): marking new records in query results saved as web pages.
class QueryMarkPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit QueryMarkPage(QWidget* parent);
    QLineEdit* txtnDate = nullptr;
    QRadioButton* optTagByFontColor = nullptr;
    QRadioButton* optTagByImage = nullptr;
    QLineEdit* txtNewRecordImgDir = nullptr;
    QPushButton* cmdBrowse = nullptr;

    void cmdBrowse_Click();
    bool validate(QString* message) const override;
};

// fraNew(8): other options.
class OtherOptionsPage : public OptionsPage
{
    Q_OBJECT
public:
    explicit OtherOptionsPage(QWidget* parent);
    QCheckBox* chkViewLinkfile = nullptr;
    QCheckBox* chkEmptyNoAlarm = nullptr;
    std::array<QCheckBox*, 2> chkDefineTime{};
    QLineEdit* txtDelayMinutes = nullptr;
    QCheckBox* chkIntervalDate = nullptr;
    QLineEdit* txtIntervalDate = nullptr;
    QCheckBox* chkAutoCompressMDB = nullptr;
    QLineEdit* txtAutoCompressMDB = nullptr;
    QCheckBox* chkEnableAutoCopyInQuery = nullptr;

    bool validate(QString* message) const override;
};
