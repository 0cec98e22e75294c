#pragma once
// The nine pages of the settings window. Each page is a frame that owns its controls (named as
// the window names them, so the key registry finds them) and the handlers that keep the page
// consistent; the window loads and applies them through the key registry.
#include "config/NumberingRules.h"

#include <QGroupBox>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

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

// What every page offers the window.
class OptionsPage : public QGroupBox
{
    Q_OBJECT
public:
    OptionsPage(int index, const QString& caption, QWidget* parent);
    // Checks the page's values before Apply writes anything: false with the refusal text.
    virtual bool validate(QString* message) const;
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
    // which it commits once the lists are placed (SaveSettingsWithRecords).
    bool writeSorts(QStringList* refusedRoots, const std::function<bool()>& commitRecords = {});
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

    // Names and places (twips) of a row set's labels and boxes.
    struct RowLook {
        const char* labelName;
        const char* boxName;
        int boxLeft, boxTop, boxWidth, boxHeight, labelTop;
    };
    // One row set: labels and boxes in a holding widget inside a viewport, with its scroll bar.
    // The names and codes are the rows; a row's label and box are made when the row first comes
    // into view (or the focus moves on to it), since thousands of them would make the window
    // slow to open and to close. A made box and its row's code are always the same text.
    struct Rows {
        QWidget* pic1 = nullptr;
        QWidget* pic2 = nullptr;
        QScrollBar* FlatScrollBar = nullptr;
        QStringList rowNames;
        QStringList rowCodes;
        QVector<QLabel*> labels;  // the rows made so far, from the first on
        QVector<QLineEdit*> boxes;
        RowLook look{};
    };
    Rows typeRows;   // lblTypeSymbolTip / txtTypeSymbol
    Rows classRows;  // lblClassSymbolTip / txtClassSymbol

    // One row per name (the names as given, already without repeats); rows left from an earlier
    // build are removed. Each code starts as its name.
    void BuildRows(Rows& rows, const QStringList& names);
    void setCode(Rows& rows, int row, const QString& code);
    // The box of a row, made (with the rows before it) if it was not yet; nullptr beyond the rows.
    QLineEdit* box(Rows& rows, int row);
    // The names of the rows and their codes.
    static QStringList names(const Rows& rows);
    static QStringList codes(const Rows& rows);
    bool validate(QString* message) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Makes the rows before count that are not made yet.
    void makeRows(Rows& rows, int count);
    // Makes the rows in view and the next view's worth.
    void makeRowsInView(Rows& rows);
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
