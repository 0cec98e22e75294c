#pragma once
// frmDrawing, "图纸收发": the drawing register. A child window of the main window in which the
// clerk records drawings received (with a requisition number), the sets issued on to receiving
// units, and cancellations and callbacks; the tree shows the stored drawings by job number or
// by specialist. The lifecycle, modify command, print dispatch and row writes are those of the
// other register windows (RecordWindowBase); what is the drawing register's own lives here.
#include "registers/common/window/RecordWindowBase.h"
#include "registers/common/DrawingIssueRows.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QWidget;

class frmDrawing : public RecordWindowBase
{
    Q_OBJECT
public:
    explicit frmDrawing(QWidget* parent = nullptr);
    ~frmDrawing() override;

    static Kind drawingKind();

    // ---- the record routines (public for the windows that drive this one and for tests) ----
    // Gathers the screen into PendingDrawingRow; false (after the date message) when the
    // receive date is not a date, PendingDrawingRow then unchanged.
    bool BuildDrawingSql();
    void SaveDrawingRecord();
    void ViewDrawingRecord(const QString& drawingName, const QString& drawingNo, const QString& requisitionNo);
    void NewDrawingRecord();
    // The tree loader (either option button, the load, a modify save).
    void optLoadStyle_Click();
    // Why the window's load could not read its categories from the settings, for its factory,
    // which then does not show it; empty when they were read.
    QString settingsUnreadAtLoad() const { return m_settingsUnreadAtLoad; }

    // The issue rows on screen, in list order.
    QList<DrawingIssueRows::IssueRow> issueRows() const;

    // ---- controls (the base's Frame4, TreeView1, cmdRefresh, txtInput, SSTab1, rtbBrief, lvw,
    // cmdSave, cmdAdd, cmdClose serve as they are) ----
    QComboBox* cobLocal = nullptr;       // 工号
    QComboBox* cobSpecialist = nullptr;  // 专业
    QRadioButton* optLoadStyle[2] = {};  // 按工号显示, 按专业显示
    QGroupBox* frame1 = nullptr;         // "frame1(0)": the received-drawing fields
    QWidget* fraMemo = nullptr;          // tab 0
    QWidget* fraIssueRecord = nullptr;   // tab 1
    QWidget* fraCallback = nullptr;      // tab 2
    QTextEdit* rtbSignedContent = nullptr;
    QTextEdit* rtbCancel = nullptr;
    QTextEdit* rtbCallback = nullptr;
    QComboBox* cobUnitName = nullptr;
    QLineEdit* txtRecieve[5] = {};
    QPushButton* cmdAddTo = nullptr;
    QPushButton* cmdRemove = nullptr;
    QLabel* lblTag = nullptr;  // hidden: 1-based position of the picked issue row, or empty
    QPushButton* cmdPrint = nullptr;  // the base's print button
    QLineEdit* txtLocalIndex = nullptr;
    QLineEdit* txtSpecialistIndex = nullptr;

    // ---- window state ----
    int StoredDrawingCount = 0;
    QString OldDrawingName, OldDrawingNo, OldDrawingVer;
    RecordStore::Row PendingDrawingRow;

public Q_SLOTS:
    void cmdRefresh_Click() override;
    void cmdPrint_Click() { cmdPrintLabel_Click(); }
    void cobSpecialist_Click();
    void cmdAddTo_Click();
    void cmdRemove_Click();

protected:
    void newRecord() override { NewDrawingRecord(); }
    void makeNumber() override {}
    bool makeNumberReads() const override { return false; }
    void saveRecord() override { SaveDrawingRecord(); }
    void viewRecord(const QString& name, const QString& number) override;
    void rebuildTree() override;
    void showStoredRow(const Db::Recordset& rs) override;
    RecordStore::Row recordRow(RowUse use, const QString& year, const QString& links) override;
    QString recordYear() const override;
    void typeChosen() override {}
    PrintOutcome printLayout(const QString& style) override;
    void collapseAfterQueryJump() override {}
    void onFieldLostFocus(int index) override;
    void onModifyStarted() override;
    void TreeView1_NodeClick(QTreeWidgetItem* item) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutControls();
    // The issue list's columns, each wide enough for its header and what it shows.
    void sizeIssueColumns();
    void setUpTabOrder();
    void Form_Load();
    void lvw_ItemClick(QTreeWidgetItem* item);
    // A category's leaves are read when it is first expanded.
    void TreeView1_Expand(QTreeWidgetItem* node);
    void cobUnitName_GotFocus();
    void cobUnitName_LostFocus();
    void showIssueRows(const QList<DrawingIssueRows::IssueRow>& rows);
    void setIssueEditorLocked(bool locked);
    void showStoredCount();
    // The picked issue row (0-based), or -1.
    int pickedRow() const;
    // A position kept as text (a hidden box, lblTag); -1 when it is no number.
    static int numberOrMinusOne(const QString& text);
    // Today as the date fields show it.
    static QString today();
    // Writes the next requisition number into its field; false after a message when none can be made.
    bool proposeRequisitionNo();
    // A job number or specialist (caption) typed instead of chosen must be there and fit a list;
    // false after a message that sends the focus to the combo.
    bool checkTypedEntry(QComboBox* combo, const QString& caption);
    // A typed entry is chosen as the list element of the same text, or added at the end of the
    // list under key in the settings, to the combo and, when the tree groups by it, as a
    // category; the drawing then stores that element's position. False, having told the clerk
    // where and why, when the list cannot be saved: then the drawing is not stored either.
    bool joinTypedEntry(QComboBox* combo, const QString& key, const QString& caption, bool groupsTree);

    QString m_settingsUnreadAtLoad;
};
