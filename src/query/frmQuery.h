#pragma once
// frmQuery (记录查询): finds stored records of one kind with the keyword language
// (KeywordQuery), lists them (ResultList), opens a found record read-only in its register
// window (the query jump through the register window's hidden cmdRefresh), copies a column of
// a clicked row to the clipboard, and saves the checked or unchecked rows as an HTML page.
//
// A query runs on a worker connection (QueryWorker); its rows join the list as they are read,
// the window stays responsive and may be closed meanwhile.
#include "query/KeywordQuery.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeView;
class ResultList;

class frmQuery : public QWidget
{
    Q_OBJECT
public:
    frmQuery();
    ~frmQuery() override;

    QGroupBox* fraSort = nullptr;
    QRadioButton* optQuerySort[3] = {};
    QGroupBox* fraKeyWord = nullptr;
    QLineEdit* txtQueryKeyWord = nullptr;
    QCheckBox* chkFindFrom = nullptr;
    QCheckBox* chkSearchAllField = nullptr;
    QPushButton* cmdQuery = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdClose = nullptr;
    QProgressBar* A1 = nullptr;
    QGroupBox* fraResult = nullptr;
    QCheckBox* chkSelectAll = nullptr;
    QRadioButton* optSaveList[2] = {};
    QFrame* fraAutoCopy2Clip = nullptr;
    QCheckBox* chkAutoCopy2Clip = nullptr;
    QLineEdit* txtAutoCopy2Clip = nullptr;
    QLabel* lblQueryList = nullptr;
    ResultList* list = nullptr;
    QTreeView* ListView1 = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblInfo = nullptr;

    // Sort mark state and the Shift range of checks (1-based; 0 = none).
    int MarkedColumn = 0;
    QString MarkedCaption;
    int CheckAnchorRow = 0;
    int CheckEndRow = 0;

    // The kind of the ticked option (incoming, outgoing, else drawings).
    KeywordQuery::Kind selectedKind() const;
    // Whether a query is running.
    bool busy() const { return m_busy; }

public Q_SLOTS:
    void cmdQuery_Click();
    void cmdSave_Click();
    void cmdClose_Click();
    void optQuerySort_Click(int index);
    void ListView1_ColumnClick(int column);
    // The user ticked or unticked row r's box (0-based).
    void ListView1_ItemCheck(int r);
    // A click on row r, not on its box.
    void ListView1_ItemClick(int r);
    // Opens the selected row's record in its register window.
    void ListView1_DblClick();
    void chkSelectAll_Click(bool ticked);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void txtQueryKeyWord_Change();
    void chkAutoCopy2Clip_Click(bool ticked);
    void txtAutoCopy2Clip_LostFocus();
    void ShowQueryResult();
    void queryFinished(KeywordQuery::Run run);
    void endRun();
    void setSaveControls(bool enabled);
    void setSelectAll(bool ticked);

    bool m_busy = false;
    bool m_placed = false;
    bool m_boxClicked = false;
    // The row whose tick the last click on the row changed (-1: none since the last press); the
    // double click that follows such a click gives the tick back.
    int m_rowTickedByClick = -1;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;  // the first header click sorts ascending
};
