/*
 * Implements the find-and-replace window. The filter choice decides the range; cmdOK_Click turns
 * it into jobs (a table plus a number filter) and runs ReplaceInTable for each one inside a single
 * transaction. After the commit, the tables that changed are announced and the total count is
 * reported. cobFilter_Click keeps m_table and the number-matching controls in step with the
 * filter, and the constructor calls it once with nothing selected so those controls start
 * disabled. KeptColumns is passed to every job.
 */
#include "maintenance/frmReplace.h"

#include "core/ActionFailure.h"
#include "core/RecordChanges.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace modGeneral;

namespace {

const QString kReplaceName = QStringLiteral("frmReplace");
// The range is chosen by comparing the box's text with these strings, so they must match the items
// added to the box exactly.
const QString kAll = QStringLiteral("所有在库记录");
const QString kCondition = QStringLiteral("指定条件");

const Windows::Registrar replaceRegistrar(kReplaceName, Windows::Kind::Child, [] { return new frmReplace; });

}  // namespace

// The same list guards every table; a column named here in any register is left untouched by the
// replacement.
QStringList frmReplace::KeptColumns()
{
    // Class names stay with their list positions; linked-file lists name files on disk; the
    // drawing register keeps two dates as text.
    return {QStringLiteral("filetype"), QStringLiteral("fileclass"), QStringLiteral("DrawingLocation"),
            QStringLiteral("Specialist"), QStringLiteral("Attachments"), QStringLiteral("inceptdate"),
            QStringLiteral("signeddate")};
}

frmReplace::frmReplace()
{
    setObjectName(kReplaceName);
    setWindowTitle(QStringLiteral("查找替换"));
    setFixedSize(Twips::toPixels(6600), Twips::toPixels(4200));

    auto* Frame1 = Named(new QGroupBox(QStringLiteral("当满足下列条件时执行替换操作（区分大小写）"), this), QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(120, 120, 6360, 1500));
    (new QLabel(QStringLiteral("过 滤 器"), Frame1))->setGeometry(Twips::rect(165, 360, 900, 300));
    cobFilter = Named(new QComboBox(Frame1), QStringLiteral("cobFilter"));
    cobFilter->setGeometry(Twips::rect(1100, 330, 5000, 330));
    (new QLabel(QStringLiteral("记录编号"), Frame1))->setGeometry(Twips::rect(165, 900, 900, 300));
    optOpration[0] = Named(new QRadioButton(QStringLiteral("完全匹配"), Frame1), QStringLiteral("optOpration(0)"));
    optOpration[0]->setGeometry(Twips::rect(1100, 900, 1200, 300));
    optOpration[1] = Named(new QRadioButton(QStringLiteral("包含"), Frame1), QStringLiteral("optOpration(1)"));
    optOpration[1]->setGeometry(Twips::rect(2300, 900, 900, 300));
    txtInclude = Named(new QLineEdit(Frame1), QStringLiteral("txtInclude"));
    txtInclude->setGeometry(Twips::rect(3300, 870, 2800, 330));

    auto* Frame2 = Named(new QGroupBox(this), QStringLiteral("Frame2"));
    Frame2->setGeometry(Twips::rect(120, 1700, 6360, 1300));
    (new QLabel(QStringLiteral("查  找"), Frame2))->setGeometry(Twips::rect(165, 300, 900, 300));
    txtFind = Named(new QLineEdit(Frame2), QStringLiteral("txtFind"));
    txtFind->setGeometry(Twips::rect(1100, 270, 5000, 330));
    (new QLabel(QStringLiteral("替换为"), Frame2))->setGeometry(Twips::rect(165, 780, 900, 300));
    txtReplace = Named(new QLineEdit(Frame2), QStringLiteral("txtReplace"));
    txtReplace->setGeometry(Twips::rect(1100, 750, 5000, 330));

    auto* warning = new QLabel(QStringLiteral("<font color=#C00000>警告</font> <font color=#404040>不正确的过滤条件将会导致记录错误。</font>"), this);
    warning->setTextFormat(Qt::RichText);
    warning->setStyleSheet(QStringLiteral("background: rgb(255,255,128);"));
    warning->setGeometry(Twips::rect(120, 3240, 3900, 375));
    cmdOK = Named(new QPushButton(QStringLiteral("确  定"), this), QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::rect(4300, 3240, 1000, 375));
    // Stays disabled until the find text is non-blank (txtFind_Change).
    cmdOK->setEnabled(false);
    cmdClose = Named(new QPushButton(QStringLiteral("关  闭"), this), QStringLiteral("cmdClose"));
    cmdClose->setGeometry(Twips::rect(5400, 3240, 1000, 375));

    connect(cobFilter, &QComboBox::activated, this, &frmReplace::cobFilter_Click);
    connect(txtFind, &QLineEdit::textChanged, this, &frmReplace::txtFind_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmReplace::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmReplace::cmdClose_Click);
    // Enter in these four fields is handled by eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(cobFilter), static_cast<QWidget*>(txtFind),
                       static_cast<QWidget*>(txtInclude), static_cast<QWidget*>(txtReplace)})
        w->installEventFilter(this);

    // Load.
    cobFilter->addItems({kAll, QStringLiteral("收文记录"), QStringLiteral("发文记录")});
    // Because the drawing entry is optional, the position of kCondition varies; the code therefore
    // compares texts, not indexes.
    if (DrawingEnabled)
        cobFilter->addItem(QStringLiteral("图纸记录"));
    cobFilter->addItem(kCondition);
    // With no selection, cobFilter_Click sees an empty entry and disables the number-matching
    // controls.
    cobFilter->setCurrentIndex(-1);
    cobFilter_Click();
    // setText fires textChanged, so a non-blank clipboard text also enables the OK button.
    const QString clip = Shell::clipboardText();
    if (!clip.isEmpty())
        txtFind->setText(clip);
}

void frmReplace::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceFixedChildForm(this, m_placed);
}

bool frmReplace::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on to the next field, as Tab does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true consumes the key, so the field itself never acts on Enter.
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmReplace::cmdClose_Click()
{
    UnloadChildForm(this, kReplaceName);
}

void frmReplace::txtFind_Change()
{
    cmdOK->setEnabled(!txtFind->text().trimmed().isEmpty());
}

void frmReplace::cobFilter_Click()
{
    // An index of -1 counts as no choice, giving an empty entry.
    const QString entry = cobFilter->currentIndex() < 0 ? QString() : cobFilter->currentText();
    const bool condition = entry == kCondition;
    optOpration[0]->setEnabled(condition);
    optOpration[1]->setEnabled(condition);
    txtInclude->setEnabled(condition);
    // m_table changes only for a single-register choice; the whole-library and condition ranges
    // build their own jobs without it.
    if (entry == QStringLiteral("收文记录"))
        m_table = QStringLiteral("infile");
    else if (entry == QStringLiteral("发文记录"))
        m_table = QStringLiteral("outfile");
    else if (entry == QStringLiteral("图纸记录"))
        m_table = QStringLiteral("drawing");
    else if (condition)
        optOpration[0]->setChecked(true);
}

void frmReplace::cmdOK_Click()
{
    if (RefusedWhileFilesPending(QStringLiteral("替换未进行，所有记录均未改变"), this))
        return;
    const QString f = txtFind->text().trimmed();
    const QString r = txtReplace->text().trimmed();
    const QString k = txtInclude->text().trimmed();
    const QString entry = cobFilter->currentIndex() < 0 ? QString() : cobFilter->currentText();
    const bool exact = optOpration[0]->isChecked();
    QString range = entry;
    // The range text is shown for confirmation: for example, k "2023" with "contains" gives
    // "包含2023".
    if (entry == kCondition)
        range = exact ? QStringLiteral("与 ") + k + QStringLiteral(" 完全匹配") : QStringLiteral("包含") + k;
    if (!Dialogs::askYes(QStringLiteral("不正确的替换操作将会损坏库记录！\r\r确实要将满足下述条件的记录中的 ") + f +
                             QStringLiteral(" 全部替换为 ") + r + QStringLiteral(" ？       \r\r替换的记录范围：") + range,
                         Dialogs::Style::QuestionYesNo, QStringLiteral("替换"), this))
        return;
    // The condition range needs both a number text and a find text.
    if (entry == kCondition && (f.isEmpty() || k.isEmpty())) {
        Dialogs::msgBox(QStringLiteral("必须指定记录编号及查找目标。     "), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    if (f.isEmpty()) {
        Dialogs::msgBox(QStringLiteral("必须指定查找目标。     "), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }

    struct Job {
        QString table;
        RecordFilter filter;
    };
    QList<Job> jobs;
    // The whole-library range runs all three tables with an empty filter.
    if (entry == kAll) {
        jobs = {{QStringLiteral("infile"), {}}, {QStringLiteral("outfile"), {}}, {QStringLiteral("drawing"), {}}};
    } else if (entry == kCondition) {
        // The number text is matched either exactly or as a contained part, against each table's
        // own number column.
        const RecordFilter::Kind kind = exact ? RecordFilter::Equals : RecordFilter::Like;
        jobs = {{QStringLiteral("infile"), {kind, QStringLiteral("inceptno"), k}},
                {QStringLiteral("outfile"), {kind, QStringLiteral("issueno"), k}},
                {QStringLiteral("drawing"), {kind, QStringLiteral("RequisitionNo"), k}}};
    } else if (!entry.isEmpty()) {
        jobs = {{m_table, {}}};
    }

    int total = 0;
    QStringList changedTables;
    Db::Error error;
    {
        Db::Transaction transaction(DbConnection());
        // The first table that fails ends the run: a statement on a file that another program
        // holds has waited for it already.
        for (const Job& job : jobs) {
            // When a table's replacement fails, error is set and the loop stops before adding its
            // count.
            const int replaced = ReplaceInTable(job.table, f, r, job.filter, KeptColumns(), &error);
            if (error.isSet())
                break;
            total += replaced;
            if (replaced > 0)
                changedTables << job.table;
        }
        if (!error.isSet() && !jobs.isEmpty() && !transaction.commit(&error) && !error.isSet())
            error.number = -1;  // no transaction was open: nothing was changed
    }
    if (error.isSet()) {
        // The texts stay for another try.
        ActionFailure::Tell(error, QStringLiteral("替换未完成，所有记录均未改变"),
                            QStringLiteral("替换失败，所有记录均未改变。"), this);
        return;
    }
    // Open register windows show what is stored now for their records.
    for (const QString& table : std::as_const(changedTables))
        RecordChanges::notify(table);
    // The total is the sum over all tables: 3 in infile plus 2 in outfile shows 5.
    if (total > 0) {
        Dialogs::msgBox(QStringLiteral("在指定范围内共进行了 ") + QString::number(total) +
                            QStringLiteral(" 处替换。    \r") +
                            QStringLiteral("如果发现因为此操作导致记录出错，请替换回原值。") + Blanks(8),
                        Dialogs::Style::Information, QStringLiteral("替换"), this);
    } else {
        Dialogs::msgBox(QStringLiteral("指定范围内未找到匹配的字符串，无法完成操作。       "), Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
    }
    // The fields are cleared only after a committed run; the failure path returned earlier and
    // kept them.
    txtFind->clear();
    txtReplace->clear();
}
