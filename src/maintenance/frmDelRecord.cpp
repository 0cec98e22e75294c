/*
 * Deletes register records of one kind, chosen by the radio buttons as the infile, outfile or
 * drawing table. The combo box picks a mode: a search by number, year or month fills the checkable
 * list and 删除 removes the ticked rows, while modes 3 and 4 empty the kind's table, or all three
 * tables, without a search. deleteMode gates every step and counts only a mode picked from the
 * combo box's list. A ticked delete needs lblOK_Click first, since cmdDel_Click reads each row's
 * name and number back from the list. runDelete runs the statements in one transaction and
 * notifies RecordChanges of each table only after it commits.
 */
#include "maintenance/frmDelRecord.h"

#include "query/KeywordQuery.h"
#include "query/ResultList.h"

#include "core/ActionFailure.h"
#include "core/RecordChanges.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <map>
#include <memory>

using namespace modGeneral;

namespace {

const QString kDelRecordName = QStringLiteral("frmDelRecord");
// Title of Frame1 whenever the list holds no search result; a search that finds rows replaces it
// with their count.
const QString kStatus = QStringLiteral("状态列表");

const Windows::Registrar delRecordRegistrar(kDelRecordName, Windows::Kind::Child, [] { return new frmDelRecord; });

}  // namespace

frmDelRecord::frmDelRecord()
{
    setObjectName(kDelRecordName);
    setWindowTitle(QStringLiteral("记录删除"));
    setFixedSize(Twips::toPixels(9000), Twips::toPixels(6000));

    // The radio captions also become m_kindWord, which the mode-3 status line and confirmation
    // quote.
    const QString kinds[3] = {QStringLiteral("收文"), QStringLiteral("发文"), QStringLiteral("图纸")};
    for (int i = 0; i < 3; ++i) {
        optDelSort[i] = Named(new QRadioButton(kinds[i], this), QStringLiteral("optDelSort(%1)").arg(i));
        optDelSort[i]->setGeometry(Twips::rect(240 + 1000 * i, 180, 900, 300));
    }
    optDelSort[0]->setChecked(true);
    cobDelStyle = Named(new QComboBox(this), QStringLiteral("cobDelStyle"));
    cobDelStyle->setEditable(true);
    cobDelStyle->setInsertPolicy(QComboBox::NoInsert);
    cobDelStyle->setGeometry(Twips::rect(3400, 150, 3200, 330));

    fraHideShow = Named(new QFrame(this), QStringLiteral("fraHideShow"));
    fraHideShow->setGeometry(Twips::rect(120, 600, 8700, 900));
    Frame2 = Named(new QGroupBox(QStringLiteral("输入关键字并单击[确定]按钮"), fraHideShow), QStringLiteral("Frame2"));
    Frame2->setGeometry(Twips::rect(0, 0, 6200, 800));
    Text1 = Named(new QLineEdit(Frame2), QStringLiteral("Text1"));
    Text1->setGeometry(Twips::rect(165, 330, 4300, 315));
    lblOK = Named(new QLabel(QStringLiteral("   确定"), Frame2), QStringLiteral("lblOK"));
    lblOK->setGeometry(Twips::rect(4700, 330, 1300, 315));
    lblOK->setFrameShape(QFrame::Box);
    lblOK->setCursor(Qt::PointingHandCursor);
    // lblOK is a label acting as a button: eventFilter turns its mouse release into lblOK_Click
    // and its hover into red text with a yellow border, without consuming either event.
    lblOK->installEventFilter(this);
    Check1 = Named(new QCheckBox(QStringLiteral("选中所有列表项"), fraHideShow), QStringLiteral("Check1"));
    Check1->setGeometry(Twips::rect(6400, 330, 2200, 300));
    Check1->setEnabled(false);

    cmdDel = Named(new QPushButton(QStringLiteral("删  除"), this), QStringLiteral("cmdDel"));
    cmdDel->setGeometry(Twips::rect(6900, 5400, 900, 375));
    cmdDel->setEnabled(false);
    cmdClose = Named(new QPushButton(QStringLiteral("关  闭"), this), QStringLiteral("cmdClose"));
    cmdClose->setGeometry(Twips::rect(7900, 5400, 900, 375));

    Frame1 = Named(new QGroupBox(kStatus, this), QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(120, 1560, 8700, 3720));
    list = new ResultList(this);
    ListView1 = list->createView(Frame1);
    ListView1->setGeometry(Twips::rect(120, 300, 8460, 3300));

    // activated fires only for a pick from the drop-down, so m_fromList marks the mode as chosen
    // there; any typing in the editable box clears it, and deleteMode then reports no mode.
    connect(cobDelStyle, &QComboBox::activated, this, [this] {
        m_fromList = true;
        cobDelStyle_Click();
    });
    connect(cobDelStyle->lineEdit(), &QLineEdit::textEdited, this, [this] { m_fromList = false; });
    for (int i = 0; i < 3; ++i)
        connect(optDelSort[i], &QRadioButton::clicked, this, [this, i] { optDelSort_Click(i); });
    connect(Check1, &QCheckBox::toggled, this, [this](bool on) {
        for (int r = 0; r < list->count(); ++r)
            list->setChecked(r, on);
    });
    connect(cmdDel, &QPushButton::clicked, this, &frmDelRecord::cmdDel_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmDelRecord::cmdClose_Click);
    connect(Text1, &QLineEdit::returnPressed, this, &frmDelRecord::lblOK_Click);
    // Every header click sorts that column ascending; a second click never reverses the order.
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            [this](int c) { list->sortBy(c, Qt::AscendingOrder); });
    // In report view a clicked row's name shows whole in the tip, because keepDatesInView may
    // narrow the name column down to its caption.
    connect(ListView1, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        ListView1->setToolTip(m_reportView && index.isValid()
                                  ? list->columns().value(0).caption + QStringLiteral("：") + list->text(index.row(), 0)
                                  : QString());
    });

    // Load.
    cobDelStyle->addItems({QStringLiteral("删除指定记录"), QStringLiteral("删除年记录"), QStringLiteral("删除月记录"),
                           QStringLiteral("删除选择范围内的所有记录"), QStringLiteral("清空整个数据库")});
    cobDelStyle->setCurrentIndex(0);
    cobDelStyle_Click();
    plainLine(QStringLiteral("待命……"));
}

void frmDelRecord::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceFixedChildForm(this, m_placed);
}

bool frmDelRecord::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblOK && event->type() == QEvent::MouseButtonRelease)
        lblOK_Click();
    if (watched == lblOK && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        lblOK->setStyleSheet(event->type() == QEvent::Enter ? QStringLiteral("color: rgb(255,0,0); border: 1px solid rgb(255,255,0);")
                                                            : QString());
    return QWidget::eventFilter(watched, event);
}

void frmDelRecord::closeEvent(QCloseEvent* event)
{
    // The delete command is enabled again by the window lock when the window goes.
    event->accept();
}

void frmDelRecord::cmdClose_Click()
{
    UnloadChildForm(this, kDelRecordName);
}

// Maps the radio buttons to the table and to the number, name and date columns that searches and
// deletes use; infile whenever neither 发文 nor 图纸 is checked.
frmDelRecord::DeleteSource frmDelRecord::GetDeleteSource() const
{
    if (optDelSort[1]->isChecked())
        return {QStringLiteral("outfile"), QStringLiteral("issueno"), QStringLiteral("filename"), QStringLiteral("issuedate")};
    if (optDelSort[2]->isChecked())
        return {QStringLiteral("drawing"), QStringLiteral("RequisitionNo"), QStringLiteral("drawingname"), QStringLiteral("indate")};
    return {QStringLiteral("infile"), QStringLiteral("inceptno"), QStringLiteral("filename"), QStringLiteral("inceptdate")};
}

int frmDelRecord::deleteMode() const
{
    // -1 when the text was typed rather than picked, or matches no item; typing the exact caption
    // 删除年记录 still gives -1 until it is picked from the list.
    if (!m_fromList || cobDelStyle->findText(cobDelStyle->currentText()) < 0)
        return -1;
    return cobDelStyle->currentIndex();
}

// With m_reportView false, cmdDel_Click counts no row as ticked and a clicked row shows no tip.
void frmDelRecord::plainLine(const QString& text)
{
    m_reportView = false;
    list->setCheckable(false);
    list->setColumns({{QString(), 8400}});
    list->addRows({ResultList::Row{{text}, QString(), false}});
    ListView1->setHeaderHidden(true);
}

// Column order is name, number, date: lblOK_Click fills rows in it and cmdDel_Click reads text 0
// as the name and text 1 as the number.
void frmDelRecord::reportColumns()
{
    m_reportView = true;
    list->setCheckable(true);
    list->setColumns({{QStringLiteral("文件/图纸名称"), 3000}, {QStringLiteral("文件/通知单编号"), 4000},
                      {QStringLiteral("收/发日期"), 2000}});
    ListView1->setHeaderHidden(false);
}

void frmDelRecord::keepDatesInView()
{
    // The date column is the last: it ends inside the list, room for a vertical scroll bar
    // kept, so no date is cut at the list's edge. The name column gives up the room, down to
    // its caption (a clicked row's name shows whole in the list's tip).
    QHeaderView* header = ListView1->header();
    // Trace: sections adding up to 600 pixels against a room of 560 give an overflow of 40, so a
    // name column of 200 shrinks to 160, or only to its size hint when that is larger.
    const int room = ListView1->contentsRect().width() -
                     ListView1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView1->verticalScrollBar());
    const int overflow = header->length() - room;
    if (overflow > 0)
        header->resizeSection(0, std::max(header->sectionSize(0) - overflow, header->sectionSizeHint(0)));
}

// Modes 0–2 show the search frame and keep 删除 off until a search finds rows; modes 3 and 4 hide
// it, enable 删除 at once and show what will go; with no mode only the columns, title and select-all
// box are reset.
void frmDelRecord::cobDelStyle_Click()
{
    list->clearColumns();
    Frame1->setTitle(kStatus);
    Check1->setEnabled(false);
    const int mode = deleteMode();
    if (mode >= 0 && mode <= 2) {
        m_reportView = true;
        list->setCheckable(true);
        ListView1->setHeaderHidden(false);
        Text1->setText(mode == 0 ? QStringLiteral("输入模糊编号") : QString());
        fraHideShow->show();
        Frame2->setEnabled(true);
        cmdDel->setEnabled(false);
    } else if (mode >= 3) {
        Text1->clear();
        fraHideShow->hide();
        cmdDel->setEnabled(true);
        plainLine(mode == 3 ? QStringLiteral("删除所有") + m_kindWord + QStringLiteral("记录") : QStringLiteral("清除所有在库记录"));
    }
}

void frmDelRecord::optDelSort_Click(int index)
{
    m_kindWord = optDelSort[index]->text();
    // Setting -1 first makes 0 a real change of index even when 0 was current, and m_fromList
    // counts the reset as picked from the list.
    cobDelStyle->setCurrentIndex(-1);
    cobDelStyle->setCurrentIndex(0);
    m_fromList = true;
    cobDelStyle_Click();
    // Rows found for the previous kind are dropped, since their names and numbers belong to
    // another table.
    list->clearRows();
}

void frmDelRecord::lblOK_Click()
{
    const DeleteSource src = GetDeleteSource();
    const QString t = Text1->text().trimmed();
    list->clearColumns();
    const int mode = deleteMode();
    QString condition;
    QVariant value;
    if (mode == 0) {
        // Wildcards typed into the number keep their meaning; the text is still a bound value.
        condition = Db::quote(src.numberColumn) + QStringLiteral(" LIKE ?");
        // Typed "12" binds "%12%", matching any number that contains 12; a typed % or _ stays a
        // wildcard inside it.
        value = u'%' + t + u'%';
    } else if (mode == 1) {
        condition = QStringLiteral("localyear = ?");
        // The year is bound as the trimmed text and compared with localyear.
        value = t;
    } else if (mode == 2) {
        // Incoming records go by the sender's date.
        const QString column = src.table == QLatin1String("drawing") ? QStringLiteral("indate") : QStringLiteral("issuedate");
        int month = 0;
        // A whole date is tried first and its month taken; otherwise a bare number: "3" gives 3,
        // while "13" or "abc" reaches the refusal below.
        if (const auto d = KeywordQuery::ParseDateText(Text1->text()))
            month = d->month();
        else if (bool ok = false; (month = t.toInt(&ok)), !ok)
            month = 0;
        if (month < 1 || month > 12) {
            Dialogs::msgBox(QStringLiteral("请输入 1 至 12 之间的月份或一个日期！"), Dialogs::Style::Information,
                            QStringLiteral("提示"), this);
            plainLine(QStringLiteral("未找到匹配记录。"));
            Check1->setEnabled(false);
            cmdDel->setEnabled(false);
            return;
        }
        // Characters 6 and 7 of the stored date are cast to an integer, so a yyyy-mm-dd text
        // yields its month, "05" becoming 5.
        condition = QStringLiteral("CAST(substr(") + Db::quote(column) + QStringLiteral(", 6, 2) AS INTEGER) = ?");
        value = month;
    }
    std::optional<Db::Recordset> rs;
    Db::Error error;
    if (!condition.isEmpty()) {
        // Only the value is bound; the table and column names come from GetDeleteSource and are
        // quoted into the text.
        rs = Db::query(DbConnection(),
                       QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE ")
                               .arg(Db::quote(src.numberColumn), Db::quote(src.nameColumn), Db::quote(src.dateColumn),
                                    Db::quote(src.table)) +
                           condition,
                       {value}, &error);
        if (!rs) {
            // A search that failed found nothing out: the list says so rather than "no records".
            ActionFailure::Tell(error, QStringLiteral("查询未完成"), QStringLiteral("查询记录失败。"), this);
            Frame1->setTitle(kStatus);
            plainLine(QStringLiteral("查询未完成。"));
            Check1->setEnabled(false);
            cmdDel->setEnabled(false);
            return;
        }
    } else {
        // No mode chosen from the list: nothing to search by.
        Dialogs::msgBox(QStringLiteral("未选择删除方式，未找到匹配记录。"), Dialogs::Style::Information, QStringLiteral("提示"), this);
    }
    // Also reached when no search condition was built, after that message, leaving the same
    // no-match state.
    if (!rs || rs->isEmpty()) {
        Frame1->setTitle(kStatus);
        plainLine(QStringLiteral("未找到匹配记录。"));
        Check1->setEnabled(false);
        cmdDel->setEnabled(false);
        return;
    }
    reportColumns();
    Check1->setEnabled(true);
    cmdDel->setEnabled(true);
    Frame1->setTitle(QStringLiteral("文件名称列表: 共找到 ") + QString::number(rs->recordCount()) + QStringLiteral(" 条记录"));
    QVector<ResultList::Row> rows;
    rows.reserve(rs->recordCount());
    for (int r = 0; r < rs->recordCount(); ++r)
        rows.append({{KeywordQuery::ValueText(rs->value(r, 1)), KeywordQuery::ValueText(rs->value(r, 0)),
                      KeywordQuery::ValueText(rs->value(r, 2))},
                     QString(),
                     false});
    list->addRows(std::move(rows));
    keepDatesInView();
}

bool frmDelRecord::runDelete(const QStringList& tables, const QList<QPair<QString, QVariantList>>& statements)
{
    const QSqlDatabase db = DbConnection();
    Db::Transaction transaction(db);
    Db::Error error;
    // If the transaction did not begin, no statement runs and the failure path rolls back and
    // tells the user.
    bool ok = transaction.ok();
    // Keyed by SQL text, so the repeated delete of ticked rows is prepared once and run with each
    // row's values.
    std::map<QString, std::unique_ptr<Db::Statement>> prepared;
    // The first statement that fails ends the delete: one on a file that another program holds
    // has waited for it already, and the next would wait again.
    for (int i = 0; ok && i < statements.size(); ++i) {
        auto& statement = prepared[statements[i].first];
        if (!statement)
            statement = std::make_unique<Db::Statement>(db, statements[i].first, &error);
        // A statement that failed to prepare reports it through ok(), its error already filled,
        // and exec is not tried.
        ok = statement->ok() && statement->exec(statements[i].second, nullptr, &error);
    }
    // The prepared statements are released before commit or rollback ends the transaction.
    prepared.clear();
    if (ok)
        ok = transaction.commit(&error);
    if (!ok) {
        transaction.rollback();
        ActionFailure::Tell(error, QStringLiteral("未删除任何记录"), QStringLiteral("删除记录失败，未删除任何记录。"),
                            this);
        return false;
    }
    // Listeners hear of each table only after a commit, so a rolled-back delete refreshes nothing.
    for (const QString& table : tables)
        RecordChanges::notify(table);
    return true;
}

void frmDelRecord::cmdDel_Click()
{
    if (RefusedWhileFilesPending(QStringLiteral("删除记录未进行，未删除任何记录"), this))
        return;
    const DeleteSource src = GetDeleteSource();
    const int mode = deleteMode();
    // Mode 3 empties the chosen kind's table; the window stays open whatever runDelete returns.
    if (mode == 3) {
        if (Dialogs::askYes(QStringLiteral("确定删除所有在库") + m_kindWord + QStringLiteral("记录，删除后不可恢复，确认继续？      "),
                            Dialogs::Style::QuestionYesNo, QStringLiteral("记录删除"), this))
            runDelete({src.table}, {{QStringLiteral("DELETE FROM ") + Db::quote(src.table), {}}});
        return;
    }
    if (mode == 4) {
        if (!Dialogs::askYes(QStringLiteral("该操作将删除所有已登记记录，继续进行？  "), Dialogs::Style::QuestionYesNo,
                             QStringLiteral("记录删除"), this))
            return;
        // Mode 4 empties all three tables in one transaction, so all go or none, and closes the
        // window only on success.
        if (runDelete({QStringLiteral("infile"), QStringLiteral("outfile"), QStringLiteral("drawing")},
                      {{QStringLiteral("DELETE FROM infile"), {}},
                       {QStringLiteral("DELETE FROM outfile"), {}},
                       {QStringLiteral("DELETE FROM drawing"), {}}}))
            cmdClose_Click();
        return;
    }
    // In the one-line view nothing counts as ticked, so modes 0–2 without a search result end at
    // the reminder.
    const int ticked = m_reportView ? list->checkedCount() : 0;
    if (ticked == 0) {
        Dialogs::msgBox(QStringLiteral("确定已选中要删除的项！      "), Dialogs::Style::Information, QStringLiteral("记录删除"), this);
        return;
    }
    if (!Dialogs::askYes(QStringLiteral("确定删除这 ") + QString::number(ticked) + QStringLiteral(" 条记录？"),
                         Dialogs::Style::QuestionYesNo, QStringLiteral("删除"), this))
        return;
    // Each ticked row deletes every record with its name and number, so records sharing both go
    // together even if only one was ticked.
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                            .arg(Db::quote(src.table), Db::quote(src.nameColumn), Db::quote(src.numberColumn));
    QList<QPair<QString, QVariantList>> statements;
    for (int r = list->count() - 1; r >= 0; --r)
        if (list->row(r).checked)
            statements.append({sql, QVariantList{list->text(r, 0), list->text(r, 1)}});
    if (!runDelete({src.table}, statements))
        return;
    // The list drops the ticked rows rather than searching again.
    list->removeChecked();
    Frame1->setTitle(QStringLiteral("状态列表：选定记录已删除"));
}
