#pragma once
// frmMultiPrint (批量打印): the batch print, twin of the query window. Finds records of one kind
// with the keyword language (its batch-print dialect), lists number, name and date, and prints
// the checked (or unchecked) rows: their records are copied into the kind's label table and the
// kind's report layout is shown on them.
#include "platform/Database.h"
#include "query/KeywordQuery.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class ResultList;

class frmMultiPrint : public QWidget
{
    Q_OBJECT
public:
    frmMultiPrint();

    QGroupBox* Frame3 = nullptr;
    QRadioButton* optQuerySort[3] = {};
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtQueryKeyWord = nullptr;
    QCheckBox* chkFindFrom = nullptr;
    QCheckBox* chkSearchAllField = nullptr;
    QPushButton* cmdQuery = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;
    QGroupBox* Frame2 = nullptr;
    QRadioButton* optPrintItem[2] = {};
    QCheckBox* chkSelectAll = nullptr;
    ResultList* list = nullptr;
    QTreeView* ListView1 = nullptr;
    QLabel* lblResultCount = nullptr;

    // The kind's fixed names, set by SetPrintSource from the selected option.
    KeywordQuery::Kind PrintKind = KeywordQuery::Kind::Incoming;

    // Copies the records of the rows that print into the label table (one transaction). False,
    // the label table left as it was, with refusal filled when the tables do not fit, or failure
    // when a read or write of the database failed.
    bool FillPrintLabelTable(QString* refusal, Db::Error* failure);

public Q_SLOTS:
    void cmdQuery_Click();
    void cmdPrint_Click();
    void cmdClose_Click();
    void optQuerySort_Click(int index);
    void ListView1_ColumnClick(int column);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetPrintSource();
    void ShowPrintQueryResult();
    // Turns the print button and the choice of rows on or off.
    void enablePrinting(bool on);
    void txtQueryKeyWord_Change();

    bool m_placed = false;
};
