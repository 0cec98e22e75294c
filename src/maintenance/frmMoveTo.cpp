/*
 * Implements the window that moves one stored record to another class and number. Choosing a kind
 * loads its first-level classes from the settings, choosing a first class loads the second-level
 * classes, and choosing a second class proposes the new number. The move button then calls
 * MoveRecord, which checks and updates the record inside one database transaction. kMoveKinds is
 * indexed by the kind that selectedKind returns, so the order of the three radio buttons must
 * match its rows. The move button is only enabled while the new-number field holds non-blank text.
 */
#include "maintenance/frmMoveTo.h"

#include "core/ActionFailure.h"
#include "core/RecordChanges.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "registers/common/RecordNumber.h"
#include "registers/common/RegisterInfo.h"
#include "registers/common/TextValues.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace modGeneral;

namespace {

// Serves as both the widget's object name and the key under which the window is registered and
// unloaded.
const QString kMoveToName = QStringLiteral("frmMoveTo");
const QString kNotMoved = QStringLiteral("记录未移动");
const QString kMoveFailed = QStringLiteral("移动记录失败，记录未改变。");

// Registers a factory that builds this window under kMoveToName as a child window.
const Windows::Registrar moveToRegistrar(kMoveToName, Windows::Kind::Child, [] { return new frmMoveTo; });

// One row per kind: the table, the column holding the record number, and the two columns that
// receive the first- and second-level class texts.
struct MoveKind {
    QString table;
    QString numberColumn;
    QString firstColumn;
    QString secondColumn;
};

// Row 0 is incoming, row 1 outgoing and row 2 drawing, the same order as the optSort buttons and
// the kind index.
const MoveKind kMoveKinds[3] = {
    {QStringLiteral("infile"), QStringLiteral("inceptno"), QStringLiteral("filetype"),
     QStringLiteral("fileclass")},
    {QStringLiteral("outfile"), QStringLiteral("issueno"), QStringLiteral("filetype"),
     QStringLiteral("fileclass")},
    {QStringLiteral("drawing"), QStringLiteral("RequisitionNo"),
     QStringLiteral("DrawingLocation"), QStringLiteral("Specialist")},
};

}  // namespace

frmMoveTo::frmMoveTo()
{
    setObjectName(kMoveToName);
    setWindowTitle(QStringLiteral("移动记录"));
    setFixedSize(Twips::toPixels(6300), Twips::toPixels(4000));

    auto* Frame2 = Named(new QGroupBox(this), QStringLiteral("Frame2"));
    Frame2->setGeometry(Twips::rect(120, 60, 6060, 1150));
    (new QLabel(QStringLiteral("选择记录集"), Frame2))->setGeometry(Twips::rect(165, 240, 1100, 300));
    auto* group = new QButtonGroup(this);
    const QString kinds[3] = {QStringLiteral("收文记录"), QStringLiteral("发文记录"), QStringLiteral("图纸记录")};
    for (int i = 0; i < 3; ++i) {
        // Object names follow the pattern "optSort(0)" to "optSort(2)", and the button ids in the
        // group equal the kind index.
        optSort[i] = Named(new QRadioButton(kinds[i], Frame2), QStringLiteral("optSort(%1)").arg(i));
        optSort[i]->setGeometry(Twips::rect(1400 + 1465 * i, 240, 1300, 300));
        group->addButton(optSort[i], i);
    }
    (new QLabel(QStringLiteral("拟移动记录的编号"), Frame2))->setGeometry(Twips::rect(165, 690, 1700, 300));
    txtFromNo = Named(new QLineEdit(Frame2), QStringLiteral("txtFromNo"));
    txtFromNo->setGeometry(Twips::rect(1900, 660, 3950, 330));

    auto* Frame1 = Named(new QGroupBox(QStringLiteral("移动到"), this), QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(120, 1300, 6060, 1700));
    (new QLabel(QStringLiteral("一级分类"), Frame1))->setGeometry(Twips::rect(165, 330, 1000, 300));
    cobFirstType = Named(new QComboBox(Frame1), QStringLiteral("cobFirstType"));
    cobFirstType->setGeometry(Twips::rect(1200, 300, 4650, 330));
    (new QLabel(QStringLiteral("二级分类"), Frame1))->setGeometry(Twips::rect(165, 780, 1000, 300));
    cobSecondType = Named(new QComboBox(Frame1), QStringLiteral("cobSecondType"));
    cobSecondType->setGeometry(Twips::rect(1200, 750, 4650, 330));
    (new QLabel(QStringLiteral("编    号"), Frame1))->setGeometry(Twips::rect(165, 1230, 1000, 300));
    txtToNo = Named(new QLineEdit(Frame1), QStringLiteral("txtToNo"));
    txtToNo->setGeometry(Twips::rect(1200, 1200, 4650, 330));

    fraHideShow = Named(new QFrame(this), QStringLiteral("fraHideShow"));
    fraHideShow->setGeometry(Twips::rect(120, 3150, 3600, 400));
    fraHideShow->setStyleSheet(QStringLiteral("QFrame#fraHideShow { background: rgb(192,192,192); }"));
    lblTip = Named(new QLabel(QStringLiteral("图纸记录移动后使用原编号"), fraHideShow), QStringLiteral("lblTip"));
    lblTip->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
    lblTip->setGeometry(Twips::rect(120, 60, 3400, 300));
    fraHideShow->hide();

    cmdOK = Named(new QPushButton(QStringLiteral("移  动"), this), QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::rect(3900, 3150, 1100, 375));
    // Stays disabled until txtToNo holds non-blank text; the lambda connected to textChanged
    // enables it.
    cmdOK->setEnabled(false);
    cmdCancel = Named(new QPushButton(QStringLiteral("关  闭"), this), QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::rect(5100, 3150, 1100, 375));

    for (int i = 0; i < 3; ++i)
        connect(optSort[i], &QRadioButton::clicked, this, [this, i] { optSort_Click(i); });
    connect(cobFirstType, &QComboBox::activated, this, &frmMoveTo::cobFirstType_Click);
    connect(cobSecondType, &QComboBox::activated, this, &frmMoveTo::cobSecondType_Click);
    // Text such as "   " trims to empty and keeps the button disabled.
    connect(txtToNo, &QLineEdit::textChanged, this, [this] { cmdOK->setEnabled(!txtToNo->text().trimmed().isEmpty()); });
    connect(cmdOK, &QPushButton::clicked, this, &frmMoveTo::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmMoveTo::cmdCancel_Click);

    // Without drawings the third button is hidden and the other two are moved to new positions,
    // still 1465 twips apart (2000 and 3465).
    if (!DrawingEnabled) {
        optSort[2]->hide();
        optSort[0]->move(Twips::toPixels(2000), optSort[0]->y());
        optSort[1]->move(Twips::toPixels(3465), optSort[1]->y());
    }
}

void frmMoveTo::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceFixedChildForm(this, m_placed);
}

void frmMoveTo::cmdCancel_Click()
{
    UnloadChildForm(this, kMoveToName);
}

int frmMoveTo::selectedKind() const
{
    // The buttons share one exclusive QButtonGroup, so at most one is checked; -1 means none has
    // been picked yet.
    for (int i = 0; i < 3; ++i)
        if (optSort[i]->isChecked())
            return i;
    return -1;
}

void frmMoveTo::LoadMoveFirstTypes(const QString& section, const QString& key)
{
    // The position of each entry in this list is the first-class index that is later stored and
    // used for numbering.
    m_firstTypes = TextValues::splitList(ReadChunkedIni(section, key));
    cobFirstType->clear();
    cobFirstType->addItems(m_firstTypes);
    // Leaves nothing selected, so the clerk must pick a class, and that pick fires
    // cobFirstType_Click.
    cobFirstType->setCurrentIndex(-1);
}

void frmMoveTo::optSort_Click(int index)
{
    cobFirstType->clear();
    cobSecondType->clear();
    // Prefills the old number from the clipboard on every change of kind.
    txtFromNo->setText(Shell::clipboardText());
    if (index == 0)
        LoadMoveFirstTypes(QStringLiteral("filetype"), QStringLiteral("incepttype"));
    else if (index == 1)
        LoadMoveFirstTypes(QStringLiteral("filetype"), QStringLiteral("issuetype"));
    else
        LoadMoveFirstTypes(QStringLiteral("drawing"), QStringLiteral("drawinglocal"));
    // Unlocks the new-number field, which a drawing's proposal may have made read-only.
    txtToNo->setReadOnly(false);
}

void frmMoveTo::cobFirstType_Click()
{
    const int kind = selectedKind();
    const int p = cobFirstType->currentIndex();
    QString list;
    // Drawings use one specialist list whatever first class is chosen. For the other kinds the key
    // is built from the class position: incoming class 3 reads "In-3", outgoing class 3 reads
    // "Out-3".
    if (kind == 2)
        list = ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"));
    else if (kind >= 0 && p >= 0)
        list = ReadChunkedIni(QStringLiteral("FileClass"), (kind == 0 ? QStringLiteral("In-") : QStringLiteral("Out-")) + QString::number(p));
    // With no kind or no first class the list stays empty, and the second-level box is simply
    // cleared.
    cobSecondType->clear();
    cobSecondType->addItems(TextValues::splitList(list));
    cobSecondType->setCurrentIndex(-1);
}

void frmMoveTo::cobSecondType_Click()
{
    // When "No-Rule/Locked" reads "false" (in any letter case), no number is proposed and the
    // clerk types it.
    if (ReadIni(QStringLiteral("No-Rule"), QStringLiteral("Locked")).compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
        return;
    if (txtFromNo->text().isEmpty()) {
        Dialogs::msgBox(QStringLiteral("请指定拟移动记录的编号！"), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    // With no first class there is nothing to number against, so the method returns without a
    // message.
    if (cobFirstType->currentIndex() < 0)
        return;
    const int kind = selectedKind();
    if (kind < 0) {
        Dialogs::msgBox(QStringLiteral("未选择类别，无法获得自动编号！"), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    // A drawing keeps its number: the old number is copied over, locked and explained by the tip.
    if (kind == 2) {
        txtToNo->setText(txtFromNo->text());
        txtToNo->setReadOnly(true);
        fraHideShow->show();
        return;
    }
    const RegisterInfo& reg = kind == 0 ? IncomingRegister() : OutgoingRegister();
    Db::Error error;
    // The next number is derived from the register together with the two chosen class positions.
    const QString number = NextRecordNumber(reg, cobFirstType->currentIndex(), cobSecondType->currentIndex(), &error);
    if (error.isSet()) {
        // The class's numbers could not be read: no number is proposed in their place.
        ActionFailure::Tell(error, QStringLiteral("未能获得自动编号"), QStringLiteral("无法获得自动编号。"), this);
        txtToNo->clear();
        return;
    }
    txtToNo->setText(number.trimmed());
    fraHideShow->hide();
}

void frmMoveTo::cmdOK_Click()
{
    const int kind = selectedKind();
    // Only a database failure (false) keeps the entries; a success, a refusal, or no kind chosen
    // clears them.
    if (kind >= 0 && !MoveRecord(kMoveKinds[kind].table, kMoveKinds[kind].numberColumn))
        return;
    txtFromNo->clear();
    txtToNo->clear();
    cobFirstType->setCurrentIndex(-1);
    cobSecondType->setCurrentIndex(-1);
    fraHideShow->hide();
}

bool frmMoveTo::MoveRecord(const QString& table, const QString& numberColumn)
{
    const int kind = selectedKind();
    // Falls back to row 0 when no kind is chosen; the table and number column still come from the
    // caller.
    const MoveKind& k = kMoveKinds[kind < 0 ? 0 : kind];
    const QString oldNo = txtFromNo->text().trimmed();
    const QString newNo = txtToNo->text().trimmed();
    const int first = cobFirstType->currentIndex();
    const int second = cobSecondType->currentIndex();
    // Returns true, as the other refusals do, so the caller clears the entries.
    if (RefusedWhileFilesPending(kNotMoved, this))
        return true;
    const QSqlDatabase db = DbConnection();
    // Refusals show their message and return true, which means they are not treated as database
    // failures.
    auto refuse = [this](const QString& text) {
        Dialogs::msgBox(text, Dialogs::Style::Information, QStringLiteral("错误"), this);
        return true;
    };
    // A read or write that failed is told by its cause, never taken for an answer (no such record,
    // a number in use), and ends the move: a statement on a file that another program holds has
    // waited for it already.
    auto failed = [this](const Db::Error& error) {
        ActionFailure::Tell(error, kNotMoved, kMoveFailed, this);
        return false;
    };

    // Both counts and the update run inside this transaction, and any return before commit leaves
    // it uncommitted.
    Db::Transaction transaction(db);
    Db::Error error;
    const auto found = Db::query(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(Db::quote(table), Db::quote(numberColumn)),
                                 {oldNo}, &error);
    if (!found)
        return failed(error);
    // The record is looked for before the classes are checked, so a wrong number is reported
    // first.
    if (found->value(0, 0).toInt() == 0)
        return refuse(QStringLiteral("在指定范围内未找到待移动记录，      \r请确定指定的记录编号没有错误！"));
    if (first < 0 || second < 0)
        return refuse(QStringLiteral("请选择记录移动到的一级分类和二级分类！"));
    // The "<> ?" condition excludes the record itself. Keeping the same number, for example old
    // "A-7" and new "A-7", counts 0 and is allowed.
    const auto taken = Db::query(db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ? AND %2 <> ?").arg(Db::quote(table), Db::quote(numberColumn)),
                                 {newNo, oldNo}, &error);
    if (!taken)
        return failed(error);
    if (taken->value(0, 0).toInt() > 0)
        return refuse(QStringLiteral("编号 ") + newNo + QStringLiteral(" 已被其他记录使用，记录未移动！"));
    // Every row bearing the old number receives the class texts, the new number and both class
    // positions.
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ?, firsttypeindex = ?, secondtypeindex = ? WHERE %4 = ?")
                            .arg(Db::quote(table), Db::quote(k.firstColumn), Db::quote(k.secondColumn), Db::quote(numberColumn));
    // A failed update and a failed commit are both reported through failed.
    if (!Db::exec(db, sql,
                  {cobFirstType->itemText(first), cobSecondType->itemText(second), newNo, first, second, oldNo},
                  nullptr, &error) ||
        !transaction.commit(&error))
        return failed(error);
    // An open register window shows the record under its new class and number at once, and a
    // click on it finds it; a record on its screen shows what is stored now, typing kept.
    RecordChanges::notify(table);
    Dialogs::msgBox(QStringLiteral("记录 ") + oldNo + QStringLiteral(" 已被成功移动到 ") + newNo + QStringLiteral("。"),
                    Dialogs::Style::Information, QStringLiteral("提示"), this);
    return true;
}
