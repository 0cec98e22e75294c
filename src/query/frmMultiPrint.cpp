/*
 * Builds the batch-print window, runs a keyword search of the selected kind into a ResultList, and
 * prints the rows the user picked. A query parses the keyword line first and stops on a refusal.
 * SetPrintSource then fixes PrintKind, which both the search and the print path read afterwards.
 * Printing counts the rows whose check matches the chosen option, copies those records into the
 * kind's label table inside one transaction, and then shows the report layout of that kind.
 * Switching kind replaces the list's columns with the new kind's print columns.
 */
#include "query/frmMultiPrint.h"

#include "query/QueryRows.h"
#include "query/ResultList.h"

#include "core/ActionFailure.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "registers/drawing/rptInceptDrawing_2.h"
#include "registers/incoming/rptInceptDispose_1.h"
#include "registers/incoming/rptInceptDispose_2.h"
#include "registers/outgoing/rptIssueDispose_2.h"
#include "shell/frmMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

using namespace modGeneral;
using KeywordQuery::Kind;

namespace {

const QString kMultiPrintName = QStringLiteral("frmMultiPrint");
// Shown as the keyword box's first text and put back on every kind switch, so the user starts from
// the date-format example.
const QString kMultiPrintHint = QStringLiteral("空值匹配全部记录，日期遵循 %2000-01(-01) 格式");

const Windows::Registrar multiPrintRegistrar(kMultiPrintName, Windows::Kind::Child, [] { return new frmMultiPrint; });

}  // namespace

frmMultiPrint::frmMultiPrint()
{
    setObjectName(kMultiPrintName);
    setWindowTitle(QStringLiteral("批量打印"));
    // The window keeps one size: both dimensions are twips converted to pixels, like every
    // geometry below.
    setFixedSize(Twips::toPixels(8925), Twips::toPixels(5700));

    Frame3 = Named(new QGroupBox(QStringLiteral("选择记录范围"), this), QStringLiteral("Frame3"));
    Frame3->setGeometry(Twips::rect(135, 135, 1500, 1335));
    const QString kinds[3] = {QStringLiteral("收文记录"), QStringLiteral("发文记录"), QStringLiteral("图纸记录")};
    for (int i = 0; i < 3; ++i) {
        optQuerySort[i] = Named(new QRadioButton(kinds[i], Frame3), QStringLiteral("optQuerySort(%1)").arg(i));
        // Each option sits 345 twips below the one before, for example 300, 645 and 990 for
        // indexes 0 to 2.
        optQuerySort[i]->setGeometry(Twips::rect(180, 300 + 345 * i, 1200, 300));
    }
    optQuerySort[0]->setChecked(true);

    Frame1 = Named(new QGroupBox(QStringLiteral("指定批量打印范围：输入模糊查询关键字（日期型使用转义字符%）"), this),
                   QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(1800, 135, 5700, 885));
    txtQueryKeyWord = Named(new QLineEdit(kMultiPrintHint, Frame1), QStringLiteral("txtQueryKeyWord"));
    txtQueryKeyWord->setGeometry(Twips::rect(165, 405, 5400, 315));
    chkFindFrom = Named(new QCheckBox(QStringLiteral("当前年度记录中查找"), this), QStringLiteral("chkFindFrom"));
    chkFindFrom->setGeometry(Twips::rect(1860, 1140, 2300, 300));
    chkSearchAllField = Named(new QCheckBox(QStringLiteral("不区分大小写，全文匹配查找"), this), QStringLiteral("chkSearchAllField"));
    chkSearchAllField->setGeometry(Twips::rect(4350, 1140, 3000, 300));
    chkSearchAllField->setChecked(true);
    // The box stays ticked and greyed; the toggled handler below also re-ticks it if anything
    // unticks it.
    chkSearchAllField->setEnabled(false);

    cmdQuery = Named(new QPushButton(QStringLiteral("确  定"), this), QStringLiteral("cmdQuery"));
    cmdQuery->setGeometry(Twips::rect(7700, 180, 1005, 375));
    cmdQuery->setDefault(true);
    cmdPrint = Named(new QPushButton(QStringLiteral("打  印"), this), QStringLiteral("cmdPrint"));
    cmdPrint->setGeometry(Twips::rect(7700, 600, 1005, 375));
    cmdPrint->setEnabled(false);
    cmdClose = Named(new QPushButton(QStringLiteral("关  闭"), this), QStringLiteral("cmdClose"));
    cmdClose->setGeometry(Twips::rect(7700, 1020, 1005, 375));

    Frame2 = Named(new QGroupBox(this), QStringLiteral("Frame2"));
    Frame2->setGeometry(Twips::rect(75, 1500, 8775, 4125));
    optPrintItem[0] = Named(new QRadioButton(QStringLiteral("打印选中项"), Frame2), QStringLiteral("optPrintItem(0)"));
    optPrintItem[0]->setGeometry(Twips::rect(120, 240, 1400, 300));
    optPrintItem[1] = Named(new QRadioButton(QStringLiteral("打印未选中项"), Frame2), QStringLiteral("optPrintItem(1)"));
    optPrintItem[1]->setGeometry(Twips::rect(1600, 240, 1600, 300));
    optPrintItem[0]->setChecked(true);
    chkSelectAll = Named(new QCheckBox(QStringLiteral("选中/清除选中 所有记录"), Frame2), QStringLiteral("chkSelectAll"));
    chkSelectAll->setGeometry(Twips::rect(3300, 240, 2400, 300));
    // Greyed until a search finds rows; enablePrinting turns it on together with the print button.
    chkSelectAll->setEnabled(false);
    lblResultCount = Named(new QLabel(Frame2), QStringLiteral("lblResultCount"));
    lblResultCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblResultCount->setGeometry(Twips::rect(5000, 240, 3700, 300));
    list = new ResultList(this);
    ListView1 = list->createView(Frame2);
    ListView1->setGeometry(Twips::rect(60, 600, 8655, 3450));

    connect(cmdQuery, &QPushButton::clicked, this, &frmMultiPrint::cmdQuery_Click);
    connect(txtQueryKeyWord, &QLineEdit::returnPressed, this, &frmMultiPrint::cmdQuery_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmMultiPrint::cmdPrint_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmMultiPrint::cmdClose_Click);
    connect(txtQueryKeyWord, &QLineEdit::textChanged, this, &frmMultiPrint::txtQueryKeyWord_Change);
    for (int i = 0; i < 3; ++i)
        connect(optQuerySort[i], &QRadioButton::clicked, this, [this, i] { optQuerySort_Click(i); });
    // Each toggle inverts every row's check, ticking and unticking alike, so the box flips the
    // current choice instead of checking all rows.
    connect(chkSelectAll, &QCheckBox::toggled, list, &ResultList::invertAll);
    connect(chkSearchAllField, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            chkSearchAllField->setChecked(true);
    });
    // Header clicks sort by the clicked column, always ascending here.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &frmMultiPrint::ListView1_ColumnClick);

    // Load.
    if (ReadIni(QStringLiteral("Load"), QStringLiteral("LoadingYear")).compare(QStringLiteral("LOCALYEAR"), Qt::CaseInsensitive) == 0)
        chkFindFrom->setChecked(true);
    // The starting columns belong to the incoming kind, matching option 0, which is checked above.
    list->setColumns(QueryRows::PrintColumns(Kind::Incoming, true));
}

void frmMultiPrint::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    // Only the first show places the window; once m_placed is true, later shows return at the line
    // above.
    PlaceFixedChildForm(this, m_placed);
    // Deferred to the event loop so the focus and selection are set after the window has been
    // shown.
    QTimer::singleShot(0, this, [this] {
        txtQueryKeyWord->setFocus();
        txtQueryKeyWord->selectAll();
    });
}

void frmMultiPrint::closeEvent(QCloseEvent* event)
{
    // The query command is enabled again, whether or not it was locked.
    if (auto* main = qobject_cast<frmMain*>(Windows::find(QStringLiteral("frmMain")))) {
        if (main->M_Query_Query)
            main->M_Query_Query->setEnabled(true);
        if (QAction* b = main->button(6))
            b->setEnabled(true);
    }
    event->accept();
}

void frmMultiPrint::cmdClose_Click()
{
    UnloadChildForm(this, kMultiPrintName);
}

void frmMultiPrint::SetPrintSource()
{
    // Option 0 gives incoming, option 1 outgoing, and anything else drawing; the options are radio
    // buttons, so one of them is checked.
    PrintKind = optQuerySort[0]->isChecked() ? Kind::Incoming : optQuerySort[1]->isChecked() ? Kind::Outgoing : Kind::Drawing;
}

void frmMultiPrint::cmdQuery_Click()
{
    setCursor(Qt::WaitCursor);
    const QString line = txtQueryKeyWord->text();
    const KeywordQuery::ParsedLine parsed = KeywordQuery::ParseLine(line, KeywordQuery::Dialect::BatchPrint);
    // A refused line returns before the list is cleared, so the rows of the last search stay
    // listed.
    if (parsed.refused) {
        Dialogs::msgBox(parsed.refusalText, Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
        txtQueryKeyWord->setFocus();
        unsetCursor();
        return;
    }
    // PrintKind must be set before Execute and PrintListRows, which both take it;
    // FillPrintLabelTable sets it again from the same options.
    SetPrintSource();
    list->clearRows();
    // A failing search leaves the list empty.
    const KeywordQuery::Run run =
        KeywordQuery::Execute(PrintKind, line, KeywordQuery::Dialect::BatchPrint, chkFindFrom->isChecked(), CurrentYear,
                              QueryRows::PrintColumnsRead(PrintKind));
    if (run.failed) {
        // A search that failed found nothing out: it is told by its cause, not as "no records".
        ActionFailure::Tell(run.error, QStringLiteral("查询未完成"), QStringLiteral("查询记录失败。"), this);
        lblResultCount->clear();
        enablePrinting(false);
        unsetCursor();
        return;
    }
    // The run's rows are shaped for the kind's print columns; ShowPrintQueryResult then restores
    // the cursor.
    list->addRows(QueryRows::PrintListRows(PrintKind, run));
    ShowPrintQueryResult();
}

void frmMultiPrint::enablePrinting(bool on)
{
    cmdPrint->setEnabled(on);
    chkSelectAll->setEnabled(on);
    // Unticking the select-all box here also fires its toggle, which inverts every row.
    if (!on)
        chkSelectAll->setChecked(false);
    optPrintItem[0]->setEnabled(on);
    optPrintItem[1]->setEnabled(on);
}

void frmMultiPrint::ShowPrintQueryResult()
{
    // The count text is set first and replaced below when nothing was found.
    lblResultCount->setText(QStringLiteral(" 共找到记录 ") + QString::number(list->count()) +
                            QStringLiteral(" 条，查看详细资料双击列表项"));
    const bool found = list->count() > 0;
    if (!found) {
        lblResultCount->setText(QStringLiteral(" 未找到匹配记录"));
        Dialogs::msgBox(KeywordQuery::NotFoundText(),
                        Dialogs::Style::Exclamation, QStringLiteral("查询"), this);
        txtQueryKeyWord->selectAll();
        txtQueryKeyWord->setFocus();
    }
    enablePrinting(found);
    unsetCursor();
}

void frmMultiPrint::txtQueryKeyWord_Change()
{
    if (txtQueryKeyWord->text().isEmpty()) {
        // An emptied keyword box also empties the list and the result frame's title.
        list->clearRows();
        Frame2->setTitle(QString());
    }
}

void frmMultiPrint::optQuerySort_Click(int index)
{
    txtQueryKeyWord->setText(kMultiPrintHint);
    txtQueryKeyWord->setFocus();
    Frame2->setTitle(QString());
    list->clearColumns();
    // Index 2 is drawing, index 1 outgoing, and any other index incoming, the same mapping
    // SetPrintSource uses.
    list->setColumns(QueryRows::PrintColumns(index == 2 ? Kind::Drawing : index == 1 ? Kind::Outgoing : Kind::Incoming));
}

void frmMultiPrint::ListView1_ColumnClick(int column)
{
    list->sortBy(column, Qt::AscendingOrder);
}

bool frmMultiPrint::FillPrintLabelTable(QString* refusal, Db::Error* failure)
{
    SetPrintSource();
    const KeywordQuery::Source& source = KeywordQuery::SourceOf(PrintKind);
    const QSqlDatabase db = DbConnection();
    // The label table's columns that the record table has, named one by one. Columns that could
    // not be read are a failure, never a missing table; the first failure ends the fill.
    const QStringList recordColumns = Db::columnNames(db, source.table, failure);
    const QStringList labelColumns = failure->isSet() ? QStringList() : Db::columnNames(db, source.labelTable, failure);
    if (failure->isSet())
        return false;
    // The shared columns keep the label table's order and spelling, and matching ignores letter
    // case. For example, label columns A, B, C against record columns a, C give "A" and "C", each
    // quoted.
    QStringList columns;
    for (const QString& c : labelColumns)
        if (recordColumns.contains(c, Qt::CaseInsensitive))
            columns << Db::quote(c);
    if (columns.isEmpty()) {
        *refusal = QStringLiteral("找不到表 ") + source.labelTable;
        return false;
    }
    // This local list shadows the member; the row loop below reaches the member through
    // this->list.
    const QString list = columns.join(QStringLiteral(", "));
    Db::Transaction transaction(db);
    if (!transaction.ok() ||
        !Db::exec(db, QStringLiteral("DELETE FROM ") + Db::quote(source.labelTable), {}, nullptr, failure)) {
        // Without a set failure, the false came from the transaction not starting, and -1 marks
        // that case for the caller.
        if (!failure->isSet())
            failure->number = -1;  // no transaction could be begun
        return false;
    }
    // One prepared statement copies a single record per execution, matched on the kind's number
    // column.
    Db::Statement insert(db,
                         QStringLiteral("INSERT INTO ") + Db::quote(source.labelTable) + QStringLiteral(" (") + list +
                             QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + Db::quote(source.table) +
                             QStringLiteral(" WHERE ") + Db::quote(source.numberColumn) + QStringLiteral(" = ?"),
                         failure);
    if (!insert.ok())
        return false;
    // Option 0 prints the checked rows and option 1 the unchecked ones; a row prints when its
    // check equals this value.
    const bool printChecked = optPrintItem[0]->isChecked();
    for (const ResultList::Row& row : this->list->rows()) {
        if (row.checked != printChecked)
            continue;
        // The first cell of each row is the record number that is bound to the statement's
        // placeholder; the first failing insert ends the fill before the commit.
        if (!insert.exec({row.cells.value(0)}, nullptr, failure))
            return false;
    }
    return transaction.commit(failure);
}

void frmMultiPrint::cmdPrint_Click()
{
    setCursor(Qt::WaitCursor);
    const bool printChecked = optPrintItem[0]->isChecked();
    // Counting first refuses an empty selection before the database is touched.
    int printing = 0;
    for (const ResultList::Row& row : list->rows())
        printing += row.checked == printChecked ? 1 : 0;
    if (printing == 0) {
        Dialogs::msgBox(QStringLiteral("请从列表中选择待打印记录！"), Dialogs::Style::Information, QStringLiteral("批量打印"), this);
        unsetCursor();
        return;
    }
    QString refusal;
    Db::Error failure;
    if (!FillPrintLabelTable(&refusal, &failure)) {
        // A set failure means a database read or write failed; otherwise the refusal text names
        // the missing label table.
        if (failure.isSet())
            ActionFailure::Tell(failure, QStringLiteral("未打印任何记录"), QStringLiteral("无法准备待打印记录。"),
                                this);
        else
            Dialogs::msgBox(QStringLiteral("无法准备待打印记录：") + refusal, Dialogs::Style::Exclamation,
                            QStringLiteral("批量打印"), this);
        unsetCursor();
        return;
    }
    // Only the incoming kind has two layouts; any ReportStyle other than style2, ignoring case,
    // selects layout 1.
    const bool style2 = ReadIni(QStringLiteral("Report"), QStringLiteral("ReportStyle")).compare(QStringLiteral("style2"), Qt::CaseInsensitive) == 0;
    switch (PrintKind) {
    case Kind::Incoming:
        if (style2)
            rptInceptDispose_2::Show();
        else
            rptInceptDispose_1::Show();
        break;
    case Kind::Outgoing:
        rptIssueDispose_2::Show();
        break;
    case Kind::Drawing:
        rptInceptDrawing_2::Show();
        break;
    }
    unsetCursor();
}
