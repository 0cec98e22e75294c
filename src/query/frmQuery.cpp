/*
 * Builds the record query window: a keyword search of the selected kind fills a ResultList while
 * it runs, and the results can be ticked, sorted, opened in their register window or saved as an
 * HTML page. cmdQuery_Click hands the search to QueryWorker with three callbacks: one shapes each
 * part of the run into rows, one appends rows while the kind is unchanged, and one ends the run in
 * queryFinished. m_busy stays set from the start until queryFinished, so a second query waits, and
 * the save path re-enables the query button only when no run is active. Row clicks, box clicks and
 * double clicks share m_boxClicked and m_rowTickedByClick, which the viewport's mouse press
 * resets.
 */
#include "query/frmQuery.h"

#include "query/ExportListToHtml.h"
#include "query/QueryRows.h"
#include "query/QueryWorker.h"
#include "query/ResultList.h"

#include "core/ExportFolder.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "registers/common/TextValues.h"
#include "shell/Application.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>

using namespace modGeneral;
using KeywordQuery::Kind;

namespace {

const QString kQueryName = QStringLiteral("frmQuery");
const QString kQueryHint = QStringLiteral("空值匹配全部记录，日期条件查询遵循 %2000-01(-01) 格式");
// The list's normal height; while a page is written it shrinks to kShrunkListHeight, 3550 minus
// 585, which is 2965 twips.
constexpr int kListHeight = 3575;
// While a page is written the list ends where the status text of the progress strip begins, so
// that text shows whole above the bar.
constexpr int kListTop = 585;
constexpr int kInfoTop = 3550;
constexpr int kShrunkListHeight = kInfoTop - kListTop;

const Windows::Registrar queryRegistrar(kQueryName, Windows::Kind::Child, [] { return new frmQuery; });

}  // namespace

frmQuery::frmQuery()
{
    setObjectName(kQueryName);
    setWindowTitle(QStringLiteral("记录查询"));
    setFixedSize(Twips::toPixels(9285), Twips::toPixels(5940));

    fraSort = Named(new QGroupBox(QStringLiteral("选择记录范围"), this), QStringLiteral("fraSort"));
    fraSort->setGeometry(Twips::rect(135, 135, 1500, 1335));
    const QString kinds[3] = {QStringLiteral("收文查询"), QStringLiteral("发文查询"), QStringLiteral("图纸查询")};
    const int tops[3] = {300, 645, 990};
    for (int i = 0; i < 3; ++i) {
        optQuerySort[i] = Named(new QRadioButton(kinds[i], fraSort), QStringLiteral("optQuerySort(%1)").arg(i));
        // Option 0 sits 15 twips further right than the other two options.
        optQuerySort[i]->setGeometry(Twips::rect(i == 0 ? 195 : 180, tops[i], 1200, 300));
    }
    optQuerySort[0]->setChecked(true);

    fraKeyWord = Named(new QGroupBox(QStringLiteral("输入模糊查询关键字  多个条件之间以逗号分隔  日期前加转义字符 %"), this),
                       QStringLiteral("fraKeyWord"));
    fraKeyWord->setGeometry(Twips::rect(1800, 135, 6075, 885));
    txtQueryKeyWord = Named(new QLineEdit(kQueryHint, fraKeyWord), QStringLiteral("txtQueryKeyWord"));
    txtQueryKeyWord->setGeometry(Twips::rect(165, 405, 5760, 315));

    chkFindFrom = Named(new QCheckBox(QStringLiteral("当前年度记录中查找"), this), QStringLiteral("chkFindFrom"));
    chkFindFrom->setGeometry(Twips::rect(1860, 1245, 2300, 300));
    chkSearchAllField = Named(new QCheckBox(QStringLiteral("不区分大小写，全文匹配查找"), this), QStringLiteral("chkSearchAllField"));
    chkSearchAllField->setGeometry(Twips::rect(4350, 1230, 3000, 300));
    chkSearchAllField->setChecked(true);

    cmdQuery = Named(new QPushButton(QStringLiteral("查  询"), this), QStringLiteral("cmdQuery"));
    cmdQuery->setGeometry(Twips::rect(8130, 180, 1005, 375));
    cmdQuery->setDefault(true);
    cmdSave = Named(new QPushButton(QStringLiteral("保  存"), this), QStringLiteral("cmdSave"));
    cmdSave->setGeometry(Twips::rect(8130, 600, 1005, 375));
    cmdSave->setEnabled(false);
    cmdClose = Named(new QPushButton(QStringLiteral("关  闭"), this), QStringLiteral("cmdClose"));
    cmdClose->setGeometry(Twips::rect(8130, 1020, 1005, 375));

    // The search animation: a busy indicator while a query runs.
    A1 = Named(new QProgressBar(this), QStringLiteral("A1"));
    A1->setGeometry(Twips::rect(7320, 1110, 555, 570));
    // A range of 0 to 0 makes the bar a busy indicator instead of a filled amount.
    A1->setRange(0, 0);
    A1->setTextVisible(false);
    A1->setOrientation(Qt::Vertical);
    A1->hide();

    fraResult = Named(new QGroupBox(QStringLiteral("查询结果列表，查看详细资料双击列表项"), this), QStringLiteral("fraResult"));
    fraResult->setFlat(true);
    fraResult->setGeometry(Twips::rect(75, 1680, 9225, 4260));
    chkSelectAll = Named(new QCheckBox(QStringLiteral("全选"), fraResult), QStringLiteral("chkSelectAll"));
    chkSelectAll->setGeometry(Twips::rect(90, 270, 750, 300));
    chkSelectAll->setEnabled(false);
    optSaveList[0] = Named(new QRadioButton(QStringLiteral("保存选中项"), fraResult), QStringLiteral("optSaveList(0)"));
    optSaveList[0]->setGeometry(Twips::rect(900, 315, 1300, 300));
    optSaveList[1] = Named(new QRadioButton(QStringLiteral("保存非选项"), fraResult), QStringLiteral("optSaveList(1)"));
    optSaveList[1]->setGeometry(Twips::rect(2235, 315, 1300, 300));
    optSaveList[0]->setChecked(true);
    for (QRadioButton* o : optSaveList)
        o->setEnabled(false);

    fraAutoCopy2Clip = Named(new QFrame(fraResult), QStringLiteral("fraAutoCopy2Clip"));
    fraAutoCopy2Clip->setGeometry(Twips::rect(5070, 165, 4050, 375));
    chkAutoCopy2Clip = Named(new QCheckBox(QStringLiteral("单击某记录时自动复制第    列内容到剪贴板"), fraAutoCopy2Clip),
                             QStringLiteral("chkAutoCopy2Clip"));
    chkAutoCopy2Clip->setGeometry(Twips::rect(0, 30, 4050, 315));
    txtAutoCopy2Clip = Named(new QLineEdit(QStringLiteral("1"), fraAutoCopy2Clip), QStringLiteral("txtAutoCopy2Clip"));
    txtAutoCopy2Clip->setGeometry(Twips::rect(2160, 30, 330, 300));
    txtAutoCopy2Clip->setAlignment(Qt::AlignCenter);
    // Hidden until Form_Load finds the auto-copy setting turned on.
    fraAutoCopy2Clip->hide();

    lblQueryList = Named(new QLabel(QStringLiteral(" 状态："), fraResult), QStringLiteral("lblQueryList"));
    lblQueryList->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblQueryList->setGeometry(Twips::rect(3600, 0, 5600, 255));

    Shape1 = Named(new QFrame(fraResult), QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setGeometry(Twips::rect(75, 3810, 9000, 300));
    lblProgress = Named(new QLabel(Shape1), QStringLiteral("lblProgress"));
    lblProgress->setStyleSheet(QStringLiteral("background: rgb(0,0,128);"));
    // The progress fill starts zero twips wide; the save progress widens it through setBarWidth.
    lblProgress->setGeometry(Twips::rect(75, 60, 0, 180));
    lblInfo = Named(new QLabel(fraResult), QStringLiteral("lblInfo"));
    lblInfo->setGeometry(Twips::rect(75, kInfoTop, 9000, 255));

    list = new ResultList(this);
    ListView1 = list->createView(fraResult);
    ListView1->setGeometry(Twips::rect(60, kListTop, 9015, kListHeight));

    connect(cmdQuery, &QPushButton::clicked, this, &frmQuery::cmdQuery_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmQuery::cmdSave_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmQuery::cmdClose_Click);
    connect(txtQueryKeyWord, &QLineEdit::returnPressed, this, &frmQuery::cmdQuery_Click);
    connect(txtQueryKeyWord, &QLineEdit::textChanged, this, &frmQuery::txtQueryKeyWord_Change);
    for (int i = 0; i < 3; ++i)
        connect(optQuerySort[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Toggled fires for the option that is turned off as well; only the option that turns
            // on switches the columns.
            if (on)
                optQuerySort_Click(i);
        });
    // The box cannot be unticked.
    connect(chkSearchAllField, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            chkSearchAllField->setChecked(true);
    });
    connect(chkSelectAll, &QCheckBox::toggled, this, &frmQuery::chkSelectAll_Click);
    connect(chkAutoCopy2Clip, &QCheckBox::toggled, this, &frmQuery::chkAutoCopy2Clip_Click);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &frmQuery::ListView1_ColumnClick);
    connect(list, &ResultList::userCheckChanged, this, [this](int r) {
        // Set before the clicked signal arrives, so the row-click handler below skips the click
        // that ticked the box.
        m_boxClicked = true;
        ListView1_ItemCheck(r);
    });
    connect(ListView1, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // A click on the box ticks it; only a click elsewhere on the row is a row click.
        if (m_boxClicked) {
            m_boxClicked = false;
            return;
        }
        if (index.isValid())
            ListView1_ItemClick(index.row());
    });
    connect(ListView1, &QTreeView::doubleClicked, this, &frmQuery::ListView1_DblClick);
    // The viewport filter resets the click flags on each press, and the two line edits are watched
    // for focus changes.
    ListView1->viewport()->installEventFilter(this);
    txtAutoCopy2Clip->installEventFilter(this);
    txtQueryKeyWord->installEventFilter(this);

    Form_Load();
    // The lists' memory is kept for the next query while the window is open.
    QueryWorker::HoldHeap();
}

frmQuery::~frmQuery()
{
    // The rows are freed away from the window thread, so the window closes at once however long
    // its list; the heap is handed back once they are gone (the release waits for that, and for
    // this destruction to end).
    QueryWorker::FreeRows(list->takeRows());
    QueryWorker::ReleaseHeap();
}

void frmQuery::Form_Load()
{
    lblQueryList->clear();
    // Any letter case of the setting matches, because the value is upper-cased before the
    // comparison.
    if (ReadIni(QStringLiteral("load"), QStringLiteral("loadingyear")).toUpper() == QStringLiteral("LOCALYEAR"))
        chkFindFrom->setChecked(true);
    if (ReadIni(QStringLiteral("Other"), QStringLiteral("AutoCopyInQuery")).toLower() == QStringLiteral("true")) {
        fraAutoCopy2Clip->show();
        const QString column = ReadIni(QStringLiteral("Query"), QStringLiteral("AutoCopyColumn"));
        // An empty saved column falls back to column 1.
        txtAutoCopy2Clip->setText(column.isEmpty() ? QStringLiteral("1") : column);
    }
    if (!DrawingEnabled) {
        optQuerySort[2]->hide();
        // With the drawing option hidden, the first two options move down 110 and 180 twips to
        // fill the frame.
        optQuerySort[0]->move(optQuerySort[0]->x(), optQuerySort[0]->y() + Twips::toPixels(110));
        optQuerySort[1]->move(optQuerySort[1]->x(), optQuerySort[1]->y() + Twips::toPixels(180));
    }
    ListView1->resize(ListView1->width(), Twips::toPixels(kListHeight));
    list->setColumns(QueryRows::QueryColumns(Kind::Incoming, true));
}

void frmQuery::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    PlaceFixedChildForm(this, m_placed);
    // The keyword box takes the focus with its whole text selected (and again whenever it
    // gets the focus back, see the event filter).
    QTimer::singleShot(0, this, [this] {
        txtQueryKeyWord->setFocus();
        txtQueryKeyWord->selectAll();
    });
}

bool frmQuery::eventFilter(QObject* watched, QEvent* event)
{
    // Each press starts a new click with no box tick and no row ticked by a click, so a flag left
    // from an earlier click cannot swallow this one.
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        m_boxClicked = false;
        m_rowTickedByClick = -1;
    }
    if (watched == txtAutoCopy2Clip && event->type() == QEvent::FocusOut)
        txtAutoCopy2Clip_LostFocus();
    if (watched == txtQueryKeyWord && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtQueryKeyWord, &QLineEdit::selectAll);
    // Nothing is filtered out; every event still reaches its widget.
    return QWidget::eventFilter(watched, event);
}

void frmQuery::closeEvent(QCloseEvent* event)
{
    QueryWindowOpen = false;
    // Restores an override cursor, if one was set, when the window closes.
    QApplication::restoreOverrideCursor();
    event->accept();
}

void frmQuery::cmdClose_Click()
{
    UnloadChildForm(this, kQueryName);
}

Kind frmQuery::selectedKind() const
{
    if (optQuerySort[0]->isChecked())
        return Kind::Incoming;
    if (optQuerySort[1]->isChecked())
        return Kind::Outgoing;
    return Kind::Drawing;
}

// ---- the query run ----

void frmQuery::cmdQuery_Click()
{
    // A running query ignores further clicks and Enter presses.
    if (m_busy)
        return;
    cmdQuery->setEnabled(false);
    setCursor(Qt::WaitCursor);
    A1->show();
    const KeywordQuery::ParsedLine parsed = KeywordQuery::ParseLine(txtQueryKeyWord->text(), KeywordQuery::Dialect::Query);
    if (parsed.refused) {
        Dialogs::msgBox(parsed.refusalText, Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
        txtQueryKeyWord->setFocus();
        // endRun undoes the button, cursor and animation changes made just above.
        endRun();
        return;
    }
    const Kind kind = selectedKind();
    list->clearRows();
    // From here on, only queryFinished clears the flag.
    m_busy = true;
    // The rows show as they are found; the count and the messages follow at the end.
    QueryWorker::Start(
        this, kind, txtQueryKeyWord->text(), KeywordQuery::Dialect::Query, chkFindFrom->isChecked(), CurrentYear,
        QueryRows::QueryColumnsRead(kind), [kind](const KeywordQuery::Run& part) { return QueryRows::QueryListRows(kind, part); },
        [this, kind](QVector<ResultList::Row> rows) {
            // A kind switch while the query ran: its rows belong to the old columns.
            if (kind == selectedKind())
                list->addRows(std::move(rows));
        },
        [this](KeywordQuery::Run run) { queryFinished(std::move(run)); });
}

void frmQuery::queryFinished(KeywordQuery::Run run)
{
    m_busy = false;
    if (run.failed) {
        list->clearRows();  // a run that failed lists nothing, even rows read before the failure
        endRun();
        lblQueryList->clear();
        setSaveControls(false);
        setSelectAll(false);
        TellDatabaseFailure(run.error, QStringLiteral("查询未完成"), this);
        return;
    }
    // A finished run shows its count and enables saving only when rows were found.
    ShowQueryResult();
}

void frmQuery::endRun()
{
    A1->hide();
    cmdQuery->setEnabled(true);
    unsetCursor();
}

void frmQuery::ShowQueryResult()
{
    endRun();
    lblQueryList->show();
    lblQueryList->setText(QStringLiteral(" 共找到记录 ") + QString::number(list->count()) +
                          QStringLiteral(" 条，查看详细资料双击列表项"));
    if (list->count() > 0) {
        cmdSave->setEnabled(true);
        chkSelectAll->setEnabled(true);
    } else {
        lblQueryList->setText(QStringLiteral(" 未找到匹配记录"));
        Dialogs::msgBox(KeywordQuery::NotFoundText(),
                        Dialogs::Style::Exclamation, QStringLiteral("查询"), this);
        txtQueryKeyWord->selectAll();
        txtQueryKeyWord->setFocus();
        cmdSave->setEnabled(false);
        chkSelectAll->setEnabled(false);
        // With nothing found, the select-all box is unticked as well as disabled.
        setSelectAll(false);
    }
    for (QRadioButton* o : optSaveList)
        o->setEnabled(list->count() > 0);
}

// ---- keyword box and kind switch ----

void frmQuery::setSaveControls(bool enabled)
{
    cmdSave->setEnabled(enabled);
    chkSelectAll->setEnabled(enabled);
    for (QRadioButton* o : optSaveList)
        o->setEnabled(enabled);
}

void frmQuery::setSelectAll(bool ticked)
{
    // Unticking by the window counts as its click: no row stays checked.
    chkSelectAll->setChecked(ticked);
}

void frmQuery::txtQueryKeyWord_Change()
{
    // Any edit of the keyword disables saving until the next query has finished.
    setSaveControls(false);
    setSelectAll(false);
    if (txtQueryKeyWord->text().isEmpty()) {
        list->clearRows();
        lblQueryList->clear();
    }
}

void frmQuery::optQuerySort_Click(int index)
{
    if (txtQueryKeyWord->text().trimmed().isEmpty())
        txtQueryKeyWord->setText(kQueryHint);
    txtQueryKeyWord->setFocus();
    lblQueryList->clear();
    list->clearColumns();
    setSaveControls(false);
    setSelectAll(false);
    list->setColumns(QueryRows::QueryColumns(index == 2 ? Kind::Drawing : index == 1 ? Kind::Outgoing : Kind::Incoming));
    // The new columns carry no sort arrow, so no column is remembered as marked.
    MarkedColumn = 0;
    MarkedCaption.clear();
}

// ---- the list ----

void frmQuery::ListView1_ColumnClick(int column)
{
    // One direction for the whole list, reversed by every header click.
    m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    list->sortBy(column, m_sortOrder);
    // MarkedColumn is 1-based, so 0 means no column carries an arrow.
    const int clicked = column + 1;
    QString caption = list->columns().value(column).caption;
    if (caption.startsWith(QStringLiteral("▲ ")) || caption.startsWith(QStringLiteral("▼ ")))
        caption.remove(0, 2);
    caption = (m_sortOrder == Qt::AscendingOrder ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) + caption;
    list->setCaption(column, caption);
    if (MarkedColumn != 0 && MarkedColumn != clicked)
        list->setCaption(MarkedColumn - 1, MarkedCaption.mid(2));
    MarkedColumn = clicked;
    MarkedCaption = caption;
}

void frmQuery::ListView1_ItemCheck(int r)
{
    const int k = r + 1;
    // Row numbers are 1-based here, so 0 means no anchor.
    if (CheckAnchorRow == 0)
        CheckAnchorRow = k;
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        CheckEndRow = k;
    } else {
        CheckAnchorRow = 0;
        CheckEndRow = 0;
    }
    if (CheckEndRow == 0 || CheckAnchorRow == 0 || CheckAnchorRow == CheckEndRow)
        return;
    // Every row between the two ends changes; the two ends keep what the user gave them.
    const int step = CheckEndRow > CheckAnchorRow ? 1 : -1;
    // Example: Shift ticks on rows k = 3 and then k = 7 flip rows 4, 5 and 6 (indexes 3 to 5);
    // rows 3 and 7 keep their own ticks.
    for (int i = CheckAnchorRow + step; i != CheckEndRow; i += step)
        list->setChecked(i - 1, !list->row(i - 1).checked);
    CheckAnchorRow = 0;
    CheckEndRow = 0;
}

void frmQuery::ListView1_ItemClick(int r)
{
    if (r < 0 || r >= list->count())
        return;
    // The column box is read as its leading number; 0 or anything above the column count is
    // refused.
    const int v = static_cast<int>(TextValues::leadingValue(txtAutoCopy2Clip->text()));
    const int c = static_cast<int>(list->columns().size());
    // This check comes first, so an invalid column number stops the row from toggling even when
    // auto-copy is off.
    if (v <= 0 || v > c) {
        Dialogs::msgBox(QStringLiteral("指定了无效列，无法复制列内容到剪贴板。   "), Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
        txtAutoCopy2Clip->setSelection(0, 1);
        txtAutoCopy2Clip->setFocus();
        return;
    }
    // A row with an empty first column is neither copied nor toggled.
    if (list->text(r, 0).isEmpty())
        return;
    // An open clipboard history takes the text from the clipboard's change signal.
    if (chkAutoCopy2Clip->isChecked())
        Shell::setClipboardText(list->text(r, v - 1));
    list->setChecked(r, !list->row(r).checked);
    // Remembered so that a double click on this row can undo the tick its first click made.
    m_rowTickedByClick = r;
}

void frmQuery::chkSelectAll_Click(bool ticked)
{
    // Ticked: every row is checked, whatever was checked by hand before; unticked: none.
    list->setAllChecked(ticked);
}

void frmQuery::chkAutoCopy2Clip_Click(bool ticked)
{
    // The clipboard window opens only when it is not already shown.
    if (ticked && !ClipWindowShown)
        Windows::show(QStringLiteral("frmClip"));
}

void frmQuery::txtAutoCopy2Clip_LostFocus()
{
    const QString text = txtAutoCopy2Clip->text().trimmed();
    // A blank box is not saved, so the stored column stays as it was.
    if (!text.isEmpty())
        WriteIni(QStringLiteral("Query"), QStringLiteral("AutoCopyColumn"), text);
}

// ---- opening a found record ----

void frmQuery::ListView1_DblClick()
{
    const int r = ListView1->currentIndex().row();
    if (list->count() == 0 || r < 0 || r >= list->count())
        return;
    // The double click's first click changed the row's tick: a double click opens the record and
    // leaves the tick as it was.
    if (m_rowTickedByClick == r)
        list->setChecked(r, !list->row(r).checked);
    m_rowTickedByClick = -1;
    const Kind kind = selectedKind();
    // The first two columns give the record's name and number, and a drawing also has its
    // requisition number in the third column.
    QueryRecordName = list->text(r, 0).trimmed();
    QueryRecordNo = list->text(r, 1).trimmed();
    QString keys = QueryRecordName + u'(' + QueryRecordNo;
    if (kind == Kind::Drawing) {
        QueryRequisitionNo = list->text(r, 2).trimmed();
        keys += u'|' + QueryRequisitionNo;
    }
    if (!Dialogs::askYes(QStringLiteral("确定查看记录【") + keys + QStringLiteral(")】之详细资料？"),
                         Dialogs::Style::QuestionYesNo, QStringLiteral("查询"), this))
        return;
    const QString target = KeywordQuery::SourceOf(kind).window;
    // Pending events run before the target window is loaded.
    Clock::doEvents();
    CameFromQuery = true;
    // The register window's hidden refresh shows the record read-only; loading the window
    // closes the other register windows.
    QWidget* window = Windows::load(target);
    if (!window)
        return;
    // Called by name through the meta-object system; a target without an invokable
    // cmdRefresh_Click makes this call do nothing.
    QMetaObject::invokeMethod(window, "cmdRefresh_Click");
    // Shown as the main window's register command shows it, so that command stays locked.
    QWidget* shown = nullptr;
    if (auto* main = qobject_cast<frmMain*>(Windows::find(QStringLiteral("frmMain")))) {
        if (kind == Kind::Incoming)
            shown = Windows::showLocked(target, {main->M_Rec_Incept, main->button(2)});
        else if (kind == Kind::Outgoing)
            shown = Windows::showLocked(target, {main->M_Rec_Issue, main->button(3)});
        else
            shown = Windows::showLocked(target, {main->M_Rec_Drawing, main->button(4)});
    } else {
        shown = Windows::show(target);
    }
    // The window's own queued set-up (its frame) runs first, so the maximised state stays.
    QPointer<QWidget> guard(shown);
    // Pending events may close the window, which the guard detects before it is maximised.
    Clock::doEvents();
    if (guard) {
        // Inside an MDI area, the sub-window frame is maximised instead of the widget itself.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(shown->parentWidget()))
            sub->showMaximized();
        else
            guard->showMaximized();
    }
}

// ---- the HTML page ----

void frmQuery::cmdSave_Click()
{
    const bool saveChecked = optSaveList[0]->isChecked();
    int saved = 0;
    for (const ResultList::Row& row : list->rows())
        saved += row.checked == saveChecked ? 1 : 0;
    if (saved == 0) {
        Dialogs::msgBox(QStringLiteral("必须选择保存项目方可保存！") + Blanks(8), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
        return;
    }
    const QString other = QStringLiteral("Other");
    const auto days = TextValues::numericValue(ReadIni(other, QStringLiteral("nNewRecordDate")));
    // The default marker is the program's own media/new.gif, stored with the program folder of
    // its day: found in the current program folder after that one moved.
    const QString imagePath = Paths::programFile(ReadIni(other, QStringLiteral("NewRecordImgDir")));
    const QString imageName = imagePath.mid(imagePath.lastIndexOf(u'/') + 1);
    // Every value except "False" in any letter case, an empty one included, marks new records by
    // image.
    const bool byImage = ReadIni(other, QStringLiteral("TagByImage")).compare(QStringLiteral("False"), Qt::CaseInsensitive) != 0;

    QString proposed;
    for (int i = 0; i < 3; ++i)
        if (optQuerySort[i]->isChecked() && (i < 2 || DrawingEnabled))
            proposed = optQuerySort[i]->text().left(2);
    const QString keyword = txtQueryKeyWord->text().trimmed();
    if (!keyword.isEmpty())
        proposed += u'-' + keyword;
    // A save of fewer rows than the list holds is marked as partial in the proposed name.
    if (saved < list->count())
        proposed += QStringLiteral("（部分）");
    proposed += QStringLiteral("索引");
    // Slashes typed in the keyword would split the proposed name into folders, so they are
    // removed.
    proposed.remove(u'/');

    QString path =
        Dialogs::backend().saveFile(this, QStringLiteral("保存为"), Paths::join(ExportStartFolder(), proposed),
                                    QStringLiteral("Web 文件 (*.html)"));
    if (path.isEmpty())
        return;
    path = Paths::normalize(path);
    // A chosen name without any suffix gets .html added.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".html");

    cmdQuery->setEnabled(false);
    cmdClose->setEnabled(false);
    cmdSave->setEnabled(false);
    auto enableButtons = [this] {
        // A query that is still running keeps its button disabled.
        cmdQuery->setEnabled(!m_busy);
        cmdClose->setEnabled(true);
        cmdSave->setEnabled(true);
    };

    HtmlPageInput page;
    page.title = path.mid(path.lastIndexOf(u'/') + 1);
    // Every ".html" in the name is removed, in any letter case, so "Index.HTML" gives the title
    // "Index".
    page.title.remove(QStringLiteral(".html"), Qt::CaseInsensitive);
    page.heading = page.title;
    page.columns = list->columns();
    page.rows = list->rows();
    page.saveChecked = saveChecked;
    page.rowCount = saved;
    // When the setting yields no number, records from the last 7 days count as new.
    page.days = days ? static_cast<int>(*days) : 7;
    page.markerImage = imageName;
    page.markByImage = byImage;
    page.today = Clock::today();
    page.majorVersion = Application::kVersionMajor;
    page.minorVersion = Application::kVersionMinor;

    HtmlProgress progress;
    progress.setInfo = [this](const QString& t) { lblInfo->setText(t); };
    progress.setBarWidth = [this](int twips) { lblProgress->resize(Twips::toPixels(twips), lblProgress->height()); };
    progress.shrinkList = [this](bool shrunk) {
        ListView1->resize(ListView1->width(), Twips::toPixels(shrunk ? kShrunkListHeight : kListHeight));
    };
    progress.stripWidth = 9000;

    QString error;
    // The flag is set only while ExportListToHtml runs.
    HtmlExportBusy = true;
    const bool ok = ExportListToHtml(page, path, progress, &error);
    HtmlExportBusy = false;
    unsetCursor();
    if (!ok) {
        Dialogs::msgBox(Files::lastFailureText(QStringLiteral("查询结果未保存")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        enableButtons();
        return;
    }
    if (HtmlPageWritten)
        Dialogs::msgBox(QStringLiteral("查询结果已保存为 ") + path + QStringLiteral("。  "), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
    const QString target = path.left(path.lastIndexOf(u'/') + 1);
    const QString image = Paths::findCaseInsensitive(imagePath);
    if (!imagePath.isEmpty() && QFileInfo(image).isFile()) {
        const QString copy = Paths::join(target, imageName);
        // A file of that name already in the page's folder, in any letter case, is kept and not
        // copied over.
        if (!QFileInfo::exists(Paths::findCaseInsensitive(copy)) && !QFile::copy(image, copy)) {
            Dialogs::msgBox(QStringLiteral("指定的图像路径不可访问，或者文件系统错误！   "), Dialogs::Style::Exclamation,
                            QStringLiteral("错误"), this);
            enableButtons();
            return;
        }
    } else {
        // The page is already saved at this point; only the new-record marker image will be
        // missing.
        Dialogs::msgBox(QStringLiteral("指定的图像路径找不到目标图像，标记新记录时") + Blanks(4) +
                            QStringLiteral("\r图像将无法正常显示！"),
                        Dialogs::Style::Information, QStringLiteral("提示"), this);
    }
    // Reached only after the page and its image step succeed, so a failed save does not change the
    // remembered folder.
    RememberExportFolder(path);
    enableButtons();
}
