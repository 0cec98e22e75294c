#pragma once
// RecordWindowBase: what the incoming (frmInfile) and outgoing (frmOutfile) register windows
// share. A register window derives from it, lays its controls out, and implements the record
// routines (new record, number, save, view, report layouts) as the hooks below. The drawing
// window (frmDrawing) uses its lifecycle, modify command, print dispatch, modes and row writes,
// and turns off through Kind what it has not (linked files, the class tree).
//
// The base creates the controls both windows have, under their names (object name = member
// name; the field array as "txtInput(0)" …), and runs the handlers that behave alike:
//
//   tree        TreeView1 NodeClick (leaf → record looked up, a gone one said and the tree
//               rebuilt → question → viewRecord, then tab 0 and the link buttons disabled) and
//               right-button release (the main window's tree menu)
//   links       cmdAddLink, cmdRemoveLink (deletes only copies inside the record's own rf
//               folder), lvw ItemClick / DblClick (in-window viewer for text, HTML and images;
//               other files through the external open, which refuses executables and names
//               the full path), imgSwitch
//   modify      ModifyRecord(): the Ctrl+Alt right-button release on the window and the
//               window's context-menu command "修改记录" (actModifyRecord)
//   commands    cmdAdd, cmdClose, cmdRefresh (query jump), cmdSave (save, then tab 0),
//               cmdPrintLabel (print dispatch over the four print styles), chkAutoNo,
//               txtNoStart, cobFileType/cobFileClass selection
//   lifecycle   SingleRecordWindow at load, activation (maximise, collapse after a query jump),
//               deactivation (minimise), resize, close (mode text cleared, LaunchLock released);
//               every route that drops a record with unsaved changes (another register window,
//               关闭, the ✕, 新增, a leaf, the query jump) asks first (UnsavedEdit.h)
//   fields      focus and Enter through fieldWatch (see FieldWatch.h); the window sets its own
//               Enter successors and its focus-out checks in onFieldLostFocus()
//   following   a bulk change stored elsewhere (RecordChanges: replace, delete, move, import)
//               rebuilds the tree and shows what is stored for the record on screen; a record
//               being modified keeps the clerk's typing, and its save, refused when the row
//               changed underneath, names the record and shows it as stored now with the
//               clerk's changes put back (RecordWindowBase_follow.cpp, KeptTyping.h)
//   storage     record lookup by name and number (exact keys first, then trimmed keys) with
//               its rowid; number-taken test that leaves out the row being replaced; the row
//               writes of RecordStore.h
//
// Mode flags live in modGeneral (ModifyMode, BrowsingRecord …); the mode text is the main
// window's status panel 2 ("编辑新记录", "浏览记录", "修改记录！").
//
// A window built on it (frmInfile is the worked example):
//   - its constructor passes a Kind (register description, tree loader, field count, which
//     fields are the modify keys and the required ones, the modify tab, the print-style
//     settings, the other register windows), places the controls (reparenting fields into its
//     frames and tab pages; addCaption(), layoutLinkPage() and placeButtonRow() lay out what
//     both windows have), adds its own captions and fields, sets the Enter successors through
//     fieldWatch(), then runs its load: unloadOtherRecordWindows(), loadRecordTree(false),
//     prepareWebPane(), its new record, selectType(0), applyLockedRule(), FitFormToScreen;
//   - its new-record routine starts with enterNewMode() (buttons, unlocking, level lists), sets
//     its field defaults and calls finishNewRecord() (texts, links, tab 0, mode text,
//     ModifyMode false, txtNoStart "0");
//   - its number routine writes proposedNumber() into the number field while chkAutoNo is ticked;
//   - its save is saveScreenRecord(): required fields, links, number-taken test (leaving out the
//     row being replaced), recordYear() as the date test, recordRow(RowUse::Store) inserted or,
//     in modify mode, replacing the viewed row by its rowid in one transaction, the leaf or the
//     rebuilt tree, the label question with runPrintCommand() (a printing failure is reported
//     with the record named as stored), or the next record;
//   - its view calls beginView() (lookup with rowid, Save disabled, stored type and class texts
//     shown even when no longer configured, levels, links), fills its own fields and ends with
//     finishView(year) (browse locking, recordRow(RowUse::ViewLabel) copied into the label
//     table, Print enabled, "浏览记录");
//   - printLayout("style1"/"style2") opens its report layout (or shows its own message);
//     typeChosen() does what choosing a type does to its fields; onFieldGotFocus() and
//     onFieldLostFocus() hold its field handlers (FieldWatch already filters the focus changes
//     that must not check).
#include "registers/common/window/FieldWatch.h"
#include "registers/common/window/FileViewer.h"
#include "registers/common/window/KeptTyping.h"
#include "registers/common/window/RecordStore.h"
#include "registers/common/window/UnsavedEdit.h"

#include "core/WindowUtils.h"
#include "platform/Database.h"
#include "registers/common/LinkedFiles.h"
#include "registers/common/RegisterInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <array>
#include <initializer_list>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace modGeneral {
struct RecordTreeControls;
}

class RecordWindowBase : public QWidget, public modGeneral::DiscardGuard
{
    Q_OBJECT
public:
    // What differs between the register windows, fixed by the derived window.
    struct Kind {
        QString windowName;            // "frmInfile"
        const modGeneral::RegisterInfo* reg = nullptr;  // tables, settings keys, captions
        QString nameColumn;            // "filename"
        int fieldCount = 14;           // txtInput(0) … txtInput(fieldCount - 1)
        int numberField = 0;           // the record number's field
        int nameField = 5;             // the file name's field
        int thirdKeyField = 2;         // the third modify key (sending unit / main recipients)
        QString thirdKeyColumn;        // its column ("issuedepart"); empty: a modify save checks two keys
        int modifyTab = 1;             // tab shown by the modify command (-1: the tab stays)
        bool modifyEnablesRemoveLink = true;
        int templateKind = 1;          // PrintWithTemplate kind
        QString wordTemplateKey;       // [Report] key of the document template path ("In_T")
        QString wordFieldFile;         // field list file in Template ("in_w.fmt")
        QString wordFieldSection;      // its section ("infile")
        QStringList otherRecordWindows;  // unloaded when this one loads
        // Builds the class tree with its record leaves (LoadInceptTree / LoadIssueTree).
        bool (*treeLoader)(const modGeneral::RecordTreeControls&, int&, QString&) = nullptr;
        // The save's required fields in the order they are checked; those also listed as
        // trimmed are stored trimmed, so blanks alone count as empty there.
        QList<int> requiredFields;
        QList<int> trimmedRequiredFields;
        int requiredMessageBlanks = 6;  // trailing blanks of the missing-field message
        // Whether entering a field selects its whole text (a window may select part of some
        // fields itself in onFieldGotFocus).
        bool selectAllOnFocus = true;
        // The widest texts the record table's columns take; a save with a longer value is
        // refused and stores nothing.
        struct ColumnWidth {
            QString column;
            int width = 0;     // characters
            QString caption;   // the value's name in the refusal message
        };
        QList<ColumnWidth> columnWidths;
        // The link list: lvw lists linked files (click, double click open them). A window that
        // uses lvw for rows of its own turns this off and handles the list itself.
        bool linkedFiles = true;
        // A new record and a save bring tab 0 to the front (else the shown tab stays).
        bool firstTabOnNewRecord = true;
        // Print styles other than the two templates print the window's layout through
        // printLayout() (else only "style1"/"style2" do, and any other style reports no template).
        bool otherStylesPrintLayout = false;
    };

    // What a row built from the screen is for.
    enum class RowUse {
        Store,      // the record table: every column, class positions SaveTypeIndex/SaveClassIndex
        ViewLabel,  // the label table after a view: no class positions
    };

    // The outcome of a print command: whether the record reached its print path.
    struct PrintOutcome {
        bool ok = true;
        QString failure;  // what went wrong, for the save's "stored, but not printed" message
    };

    explicit RecordWindowBase(const Kind& kind, QWidget* parent = nullptr);
    ~RecordWindowBase() override;

    const Kind& kind() const { return m_kind; }

    // ---- controls ----
    QGroupBox* Frame4 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QLabel* lblFileType = nullptr;
    QComboBox* cobFileType = nullptr;
    QLineEdit* txtTypeListIndex = nullptr;
    QLineEdit* txtClassListIndex = nullptr;
    QCheckBox* chkAutoNo = nullptr;
    QGroupBox* Frame1 = nullptr;
    QComboBox* cobFileClass = nullptr;
    QComboBox* cobSecretLevel = nullptr;
    QComboBox* cobUrgentLevel = nullptr;
    QVector<QLineEdit*> txtInput;
    QLineEdit* txtNoStart = nullptr;
    QLabel* lblNoStart = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QWidget* fraBrief = nullptr;
    QWidget* fraLinkFile = nullptr;
    QWidget* fraResult = nullptr;
    QTextEdit* rtbBrief = nullptr;
    QTextEdit* rtbSign = nullptr;
    QTextEdit* rtbResult = nullptr;
    QGroupBox* fraLinkFrame = nullptr;  // the frame around the list on the link tab
    QTreeWidget* lvw = nullptr;
    QPushButton* cmdAddLink = nullptr;
    QPushButton* cmdRemoveLink = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdPrintLabel = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdClose = nullptr;
    QFrame* fraWeb = nullptr;
    FileViewer* WebBrowser1 = nullptr;
    QToolButton* imgSwitch = nullptr;
    QMenu* mnuRecord = nullptr;
    QAction* actModifyRecord = nullptr;

    // ---- window state ----
    QStringList ModifyKeys;     // trimmed name, number and third key of the row being modified
    QString LastOpenedLink;     // full path of the linked file last shown in the viewer
    int TreeRecordCount = 0;
    QString TreeCountPrefix;
    // rowid of the record on screen (browse and modify mode); -1 for a new record.
    qint64 viewedRowId() const { return m_viewedRowId; }
    FieldWatch* fieldWatch() const { return m_fieldWatch; }

    // The year, type or class node with key (see ClassTree.h), or nullptr.
    QTreeWidgetItem* nodeByKey(const QString& key) const;
    // Rebuilds the class tree from the database, the record on screen left as it is: for
    // records moved or renumbered since the tree was built.
    void reloadRecordTree();
    // Records of table were changed by a command outside the window: the tree is rebuilt, a
    // browsed record is shown as stored now (a deleted one gives way to a new record), a new
    // or modified record keeps what the clerk typed.
    void followStoredRecords(const QString& table);

    // Whether control (a field of this window, or a part of one, such as the line edit of a
    // level combo) takes no typing now; the main window's symbol insertion asks it.
    bool isFieldLocked(const QWidget* control) const;

    // Whether the record on screen holds changes not saved yet: a new or modified record into
    // which the clerk has typed, chosen a list entry, or added or removed a row or a link since
    // it was started (a view, a save and the modify command start anew).
    bool hasUnsavedChanges() const override;
    // Asked before a command closes the window: true without unsaved changes, else whether the
    // clerk drops them.
    bool mayDiscardChanges() override;

    // The factory step before a register window is made: the other register windows of kind
    // close, each asked about its unsaved changes first; false (all left as they are) when the
    // clerk keeps the changes of one.
    static bool closeOtherRecordWindows(const Kind& kind);
    // Whether the records of kind's register can be read now, asked before a command gives up
    // anything on screen for them: another program's lock is asked for without reading (one lock
    // wait), then the records' table is looked up, which a disk that fails to read refuses. False,
    // with error saying why, when they cannot.
    static bool recordsReadable(const Kind& kind, Db::Error* error);
    // The factory step after a register window is made: the window, or none when its records
    // could not be read (another program holds the database, the disk fails to read it; the load
    // stopped at that first read): the clerk is told why (TellDatabaseFailure) and the window
    // goes, so a register is never shown without its records as if it had none.
    static QWidget* shownWhenRead(RecordWindowBase* window);

public Q_SLOTS:
    // Pressed by other windows (also while hidden or disabled). Views the record the query
    // window chose.
    virtual void cmdRefresh_Click();
    void cmdPrintLabel_Click();
    // The modify command: from browse mode only.
    void ModifyRecord();

    void cmdSave_Click();
    void cmdAdd_Click();
    void cmdClose_Click();
    void cobFileType_Click();
    void cobFileClass_Click();
    void chkAutoNo_Click();
    void cmdAddLink_Click();
    void cmdRemoveLink_Click();
    void lvw_DblClick();
    void imgSwitch_Click();

public:
    // What the window shows once a print command has run: the next new record (after a save
    // that prints) or the record still (a browsed record printed from its Print button).
    enum class AfterPrint { NewRecord, SameRecord };
    // The print command; its outcome is what a save that prints reports.
    PrintOutcome runPrintCommand(AfterPrint after = AfterPrint::NewRecord);
    // Selects a type / class by list position so that its handler runs once.
    void selectType(int index);
    void selectClass(int index);

protected:
    // ---- hooks of the derived window ----
    virtual void newRecord() = 0;                 // NewInceptRecord / NewIssueRecord
    virtual void makeNumber() = 0;                // MakeInceptNo / MakeIssueNo
    // Whether makeNumber reads the database: it proposes a number while chkAutoNo is ticked.
    virtual bool makeNumberReads() const;
    virtual void saveRecord() = 0;                // SaveInceptRecord / SaveIssueRecord
    virtual void viewRecord(const QString& name, const QString& number) = 0;
    // The record on screen as a row (see RowUse); year is the record's year.
    virtual RecordStore::Row recordRow(RowUse use, const QString& year, const QString& links) = 0;
    // The record's year from its date field(s); empty when a date the save needs is no date.
    virtual QString recordYear() const = 0;
    // The last step of the type handler: the incoming window proposes the type as sender.
    virtual void typeChosen() = 0;
    // "style1" / "style2": shows the report layout (or the window's message for a missing one).
    virtual PrintOutcome printLayout(const QString& style) = 0;
    // Activation right after a query jump.
    virtual void collapseAfterQueryJump() = 0;
    // Focus handlers of txtInput; the base has already set FocusedFieldIndex.
    virtual void onFieldGotFocus(int) {}
    virtual void onFieldLostFocus(int) {}
    // The last step of the modify command, for the window's own controls.
    virtual void onModifyStarted() {}
    // A click on a tree node; the base handles the record leaves of the class tree.
    virtual void TreeView1_NodeClick(QTreeWidgetItem* item);
    // The tree rebuilt from the database, the record on screen left as it is.
    virtual void rebuildTree() { reloadRecordTree(); }
    // Views the stored row rs (one row with its "lk_rowid"), as a click on its leaf does.
    virtual void showStoredRow(const Db::Recordset& rs);

    // ---- helpers for the derived window ----
    // Load steps shared by both windows: the other register windows are unloaded (asked first,
    // see closeOtherRecordWindows), the link list gets its columns (done in the constructor), the
    // viewer pane is placed over Frame1.
    void unloadOtherRecordWindows();
    // Asked by every route that drops the record on screen (consequence names the route, as
    // "新增记录"): true without unsaved changes, else whether the clerk drops them.
    bool mayDropRecord(const QString& consequence);
    // The warning a question of its own carries when it drops unsaved changes (else empty).
    QString dropNote(const QString& consequence) const;
    void prepareWebPane();
    // Rebuilds the class list of the type at typeIndex (ClassNames, cobFileClass).
    void fillClassList(int typeIndex);
    // New-record mode of the buttons, fields and level lists (the first steps of a new record).
    void enterNewMode();
    // The last steps every new record shares: rich texts and link list emptied, cmdAddLink
    // enabled, tab 0, "编辑新记录", ModifyMode false, txtNoStart "0".
    void finishNewRecord();
    // The next automatic number of the type and class on screen (the hidden boxes' class node
    // once a type was chosen); empty when no number can be built.
    QString proposedNumber();
    // [No-Rule] Locked: automatic numbering can be switched off only when it reads false.
    void applyLockedRule();
    // Builds the tree with its leaves; keepScreen re-selects the chosen type without running its
    // handler, so a record just saved stays on screen as it was. A read of the records that
    // fails ends it there (unreadAtLoad): a window's load then stops there too.
    void loadRecordTree(bool keepScreen);
    bool unreadAtLoad() const { return m_unreadAtLoad.isSet(); }
    // A load of the window's own records (the drawing tree) that met another program's lock.
    void noteUnreadAtLoad(const Db::Error& error) { m_unreadAtLoad = error; }
    // The save of the record on screen, new or modified (the steps are in the .cpp).
    void saveScreenRecord();
    // The stored record to view, looked up before anything on screen changes. None after
    // saying that it could not be read, or that it is gone (moved, renumbered or deleted since
    // the tree was built); the tree is then rebuilt to show what is stored now.
    std::optional<Db::Recordset> findRecordToView(const QString& name, const QString& number);
    // The first steps of a view; none, with the window unchanged, when findRecordToView finds
    // nothing.
    std::optional<Db::Recordset> beginView(const QString& name, const QString& number);
    // The last steps of a view; year is the record's own year, carried by its label row.
    void finishView(const QString& year);
    // Puts row alone into the register's label table, from which 打印 prints. A copy that failed
    // (another program's lock, a failing disk) is kept: 打印 makes it first, so the label of a
    // record shown earlier is never printed for the one on screen.
    bool copyLabel(const RecordStore::Row& row, Db::Error* error = nullptr);
    // Empties the label table: the record shown has no label to print.
    void emptyLabel();
    // Says that the record was saved but its label copy failed, and why.
    void tellLabelNotCopied(const Db::Error& error);
    // Browse-mode locking after a view (all fields, combos and text boxes locked, buttons).
    void enterBrowseMode();
    // Shows the mode text in the status bar's panel 2 and keeps it, so the window shows it
    // again whenever it becomes the active window (another window may have used the panel).
    void showModeText(const QString& text);
    // Locks or unlocks every entry control (txtInput, rich text boxes, level combos and,
    // unless keepClassLocked, the type and class combos).
    void setFieldsLocked(bool locked, bool includeTypeAndClass);
    // Restores the type and class last chosen, shown or saved from the hidden index boxes.
    void restoreTypeAndClass();
    // The type/class positions of the hidden boxes (-1 when not a number).
    int hiddenTypeIndex() const;
    int hiddenClassIndex() const;

    // Looks a record up by trimmed name and number: exact keys first (indexed), then keys
    // compared trimmed. The row comes with its "rowid" column.
    std::optional<Db::Recordset> lookupRecord(const QString& name, const QString& number, Db::Error* error = nullptr);
    // The record on screen is now the row rowid (a view or a save); a modify starts anew.
    void setViewedRowId(qint64 rowid)
    {
        m_viewedRowId = rowid;
        m_modifyRowId = -1;
        m_changed = false;
    }
    // The record on screen was changed by a command of the window's own (its own lists); typing
    // and list choices in its entry controls are noticed without it.
    void noteChange() { m_changed = true; }
    // Number-taken test of the record being saved or left: nothing while browsing; in modify
    // mode the row being replaced does not count. Shows the taken-number message.
    bool numberTaken(const QString& number, Db::Error* error = nullptr);
    // Says so and gives true when a record could not be stored because of the disk that holds the
    // database: full, read-only, not to be written by this user, or failing to read or write (the
    // failed statement left the database as it was).
    bool reportedDiskFailure(const Db::Error& error);
    // The LinkString of the link list, and the link list of a LinkString.
    QString linkString();
    void showLinks(const QString& linkString);
    // The trimmed record number on screen (the name of the record's copy folder).
    QString recordNumber() const;
    // Removes the record's copy folder when it is empty (a save without links).
    void removeEmptyCopyFolder();
    // Adds a record leaf under the class node of typeIndex/classIndex in year; nullptr when
    // that node does not exist.
    QTreeWidgetItem* addRecordLeaf(int typeIndex, int classIndex, const QString& year, qint64 rowid,
                                   const QString& name, const QString& number);
    // The first required field that is empty (blanks alone count as empty in the fields the Kind
    // lists as trimmed), or -1.
    int firstMissingField() const;
    // After the missing-field message: the focus goes into that field (its tab page brought to
    // the front) once the message has closed; the field keeps its text.
    void focusMissingField(int index);
    // Shows the "no print template" message.
    static void noTemplateMessage();
    // The save of a modified record found its row changed or deleted meanwhile (nothing was
    // saved): says which record; a changed one is shown as stored now with the clerk's changes
    // put back, so the next save goes through; after a delete the typing stays on screen.
    void rowChangedUnderModify();
    // The status bar's mode text while a stored record is shown.
    inline static const QString kBrowseText = QStringLiteral("浏览记录");
    // What a save refused by another program's lock says it left: nothing stored, the typing kept.
    inline static const QString kNotSavedKept = QStringLiteral("记录未保存，输入的内容仍保留在窗口中");

    // Layout helpers (positions in twips): a caption label; the link tab's frame with the list
    // and its two buttons; the button row Save, Print, Add, Close.
    QLabel* addCaption(QWidget* parent, const QString& text, int left, int top, int width);
    // A field with its caption to the left: the caption at left, the field after captionWidth,
    // one line high.
    struct FieldPlace {
        int field;
        const char* caption;  // UTF-8
        int left, top, captionWidth, width;
    };
    void placeFields(QWidget* frame, std::initializer_list<FieldPlace> places);
    // What both windows place alike: the window size, the tree pane, the type combo, the
    // automatic-number box (its caption and width differ), the entry frame Frame1 (its height
    // differs) with the class and level combos on its first line.
    void layoutTopArea(const QString& autoNoCaption, int autoNoWidth, int frame1Height);
    void layoutLinkPage(const QString& frameTitle);
    void placeButtonRow(int left, int top);

    bool event(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void Form_Activate();
    void Form_Deactivate();
    void Form_Unload();

private:
    int m_captionCount = 0;
    void createControls();
    void connectHandlers();
    void lvw_ItemClick(QTreeWidgetItem* item);
    void TreeView1_MouseUp(Qt::MouseButton button);
    void txtNoStart_Check();
    QTreeWidgetItem* currentLinkItem() const;
    static modGeneral::LinkItem linkItemOf(const QTreeWidgetItem* item);
    void openExternally(const QString& path);
    void hookSubWindow();

    // Whether the record on screen is a stored one being modified (not a new record).
    bool modifyingStoredRecord() const;
    // The value of the row that is longer than its column takes, as a save error; none when all fit.
    std::optional<Db::Error> overlongValue(const RecordStore::Row& row) const;
    // Deletes the copies whose links were removed from the stored record just saved.
    void deleteDroppedCopies();
    // Connects the entry controls (every line edit, text box and level list outside the type and
    // class choice and the viewer) so that the clerk's changes mark the record as changed.
    void watchForChanges();
    // Whether w is not record data: the type and class choice (it only proposes a number), the
    // start number or the viewer pane, or a part of one.
    bool outsideRecord(const QWidget* w) const;
    // The controls that hold the record's values: the entry controls and the lists of rows
    // (links, issue rows), the class tree left out.
    QList<QWidget*> entryControls() const;
    // The stored row rowid of the window's table with its "lk_rowid"; empty when gone.
    std::optional<Db::Recordset> storedRow(qint64 rowid, Db::Error* error = nullptr) const;

    Kind m_kind;
    FieldWatch* m_fieldWatch = nullptr;
    // Own copies whose links were removed while modifying a stored record, with the number
    // naming their folder: deleted when the save commits, kept when the edit is abandoned.
    QList<QPair<modGeneral::LinkItem, QString>> m_droppedCopies;
    // The label row that copyLabel could not store yet.
    std::optional<RecordStore::Row> m_labelNotCopied;
    // Copies made for the record on screen and not stored with it yet.
    UnsavedEdit m_unsaved;
    // The entry controls as the modify found them, to tell the clerk's changes from the rest.
    KeptTyping m_modifyBase;
    // Why the last load of the records stopped: a read that failed, or nothing.
    Db::Error m_unreadAtLoad;
    qint64 m_viewedRowId = -1;
    qint64 m_modifyRowId = -1;
    QString m_modeText;
    int m_currentLinkSerial = 0;
    int m_nextLinkSerial = 0;
    bool m_unloaded = false;
    bool m_changed = false;
    bool m_watchingChanges = false;
    bool m_inResize = false;
    bool m_active = false;
    bool m_inDeactivate = false;
    QMdiSubWindow* m_sub = nullptr;
};
