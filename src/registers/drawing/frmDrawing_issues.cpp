/*
 * Keeps the record's issue rows in the list lvw and edits them one at a time through cobUnitName
 * and the five txtRecieve boxes. Clicking a row copies it into the editor and writes its position,
 * counted from 1, into the hidden lblTag. cmdAddTo_Click then overwrites that row instead of
 * appending. Every change to the list clears lblTag, which ends that link. issueRows and
 * showIssueRows convert between the list and IssueRow values. eventFilter sends the editor's Enter
 * and focus events to the field walk, the defaults and the add button.
 */
#include "registers/drawing/frmDrawing.h"

#include "registers/common/TextValues.h"
#include "registers/common/window/RecordControls.h"

#include "platform/Dialogs.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// The issue rows of the record on screen: the one-row editor on tab 1, its list lvw, and the
// buttons that add, update and remove rows.

using namespace modGeneral;
using DrawingIssueRows::IssueRow;

namespace {

// Columns of the issue-row list, as the stored columns cross them: receiver before date.
enum IssueColumn { UnitCol, CopiesCol, PagesCol, ReceiverCol, DateCol, NumbersCol };

}  // namespace

// The lock is shown by whether cobUnitName is enabled, and lvw_ItemClick reads that state to
// decide whether to enable cmdAddTo.
void frmDrawing::setIssueEditorLocked(bool locked)
{
    for (QLineEdit* e : txtRecieve)
        RecordControls::setLocked(e, locked);
    cobUnitName->setEnabled(!locked);
}

// Reads the rows back in list order, taking each column through IssueColumn into IssueRow's field
// order.
QList<IssueRow> frmDrawing::issueRows() const
{
    QList<IssueRow> rows;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = lvw->topLevelItem(i);
        rows << IssueRow{it->text(UnitCol),     it->text(CopiesCol), it->text(PagesCol),
                         it->text(ReceiverCol), it->text(DateCol),   it->text(NumbersCol)};
    }
    return rows;
}

void frmDrawing::showIssueRows(const QList<IssueRow>& rows)
{
    lvw->clear();
    QList<QTreeWidgetItem*> items;
    for (const IssueRow& r : rows)
        items << new QTreeWidgetItem(QStringList{r.unit, r.copies, r.pages, r.receiver, r.date, r.numbers});
    lvw->addTopLevelItems(items);
    lblTag->clear();  // a picked row never outlives the list it was picked from
}

int frmDrawing::pickedRow() const
{
    // The tag holds the position written by lvw_ItemClick. With five rows, "3" gives index 2,
    // while 0 or 6 give -1, so a position left from a longer list cannot address a missing row.
    const int tag = numberOrMinusOne(lblTag->text());
    return tag >= 1 && tag <= lvw->topLevelItemCount() ? tag - 1 : -1;
}

void frmDrawing::cmdAddTo_Click()
{
    // The txtRecieve indexes run copies 0, pages 1, date 2, numbers 3 and receiver 4, so they are
    // taken out of order to fill IssueRow's field order.
    const IssueRow row{cobUnitName->currentText(), txtRecieve[0]->text(), txtRecieve[1]->text(),
                       txtRecieve[4]->text(),      txtRecieve[2]->text(), txtRecieve[3]->text()};
    // The checks run in this order and stop at the first failure: date and counts, then unit, then
    // separator. After a refusal the list is unchanged and the typed values stay in the editor.
    if (!RecordControls::parseFieldDate(row.date).isValid() || !TextValues::numericValue(row.pages) ||
        !TextValues::numericValue(row.copies)) {
        Dialogs::msgBox(QStringLiteral("引用了无效格式，请检查是否输入了非法日期或非法数字。") + Blanks(4),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    if (row.unit.trimmed().isEmpty()) {
        Dialogs::msgBox(QStringLiteral("请填写领图单位。") + Blanks(4), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return;
    }
    if (DrawingIssueRows::HoldsSeparator(row)) {
        // "#" separates the rows where they are stored.
        Dialogs::msgBox(QStringLiteral("发图记录中不能含有字符“#”，请修改后再添加。") + Blanks(4),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    const QStringList texts{row.unit, row.copies, row.pages, row.receiver, row.date, row.numbers};
    const int picked = pickedRow();
    // A picked row is overwritten in place, column c taking texts[c]; with no row picked, the new
    // row goes at the end.
    if (picked >= 0) {
        QTreeWidgetItem* it = lvw->topLevelItem(picked);
        for (int c = 0; c < 6; ++c)
            it->setText(c, texts[c]);
    } else {
        lvw->addTopLevelItem(new QTreeWidgetItem(texts));
    }
    // The editor and the tag are emptied so the next add starts a new row instead of overwriting
    // the one just written.
    for (QLineEdit* e : txtRecieve)
        e->clear();
    RecordControls::setTypedText(cobUnitName, QString());
    lblTag->clear();
    noteChange();
}

void frmDrawing::cmdRemove_Click()
{
    QTreeWidgetItem* selected = nullptr;
    for (int i = 0; i < lvw->topLevelItemCount() && !selected; ++i)
        if (lvw->topLevelItem(i)->isSelected())
            selected = lvw->topLevelItem(i);
    if (!selected) {
        Dialogs::msgBox(QStringLiteral("请选择移除项目。") + Blanks(5), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
        return;
    }
    // Deleting a QTreeWidgetItem also removes it from its tree. The tag is cleared because every
    // later row moves up by one position.
    delete selected;
    lblTag->clear();
    noteChange();
}

void frmDrawing::lvw_ItemClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    RecordControls::setTypedText(cobUnitName, item->text(UnitCol));
    txtRecieve[0]->setText(item->text(CopiesCol));
    txtRecieve[1]->setText(item->text(PagesCol));
    txtRecieve[2]->setText(item->text(DateCol));
    txtRecieve[3]->setText(item->text(NumbersCol));
    txtRecieve[4]->setText(item->text(ReceiverCol));
    lblTag->setText(QString::number(lvw->indexOfTopLevelItem(item) + 1));
    // A row picked while the editor takes typing can be changed and written back at once.
    if (cobUnitName->isEnabled())
        cmdAddTo->setEnabled(!cobUnitName->currentText().trimmed().isEmpty());
}

void frmDrawing::cobUnitName_GotFocus()
{
    // Defaults fill only an editor whose copies box is empty, so a picked or half-typed row is
    // left alone. They are copies 1, pages per set from the record's txtInput[4], and today's
    // date.
    if (!txtRecieve[0]->text().isEmpty())
        return;
    txtRecieve[0]->setText(QStringLiteral("1"));
    txtRecieve[1]->setText(txtInput[4]->text());
    txtRecieve[2]->setText(today());
}

void frmDrawing::cobUnitName_LostFocus()
{
    const bool unit = !cobUnitName->currentText().trimmed().isEmpty();
    cmdAddTo->setEnabled(unit);
    // The record's drawing number is a default: drawing numbers already in the box (typed, or
    // those of a picked row) stay.
    if (unit && txtRecieve[3]->text().isEmpty())
        txtRecieve[3]->setText(txtInput[3]->text());
}

bool frmDrawing::eventFilter(QObject* watched, QEvent* event)
{
    // editor is -1 for cobUnitName, 0 to 4 for a txtRecieve box, and -2 for anything else, which
    // goes straight to the base filter.
    const int editor = watched == cobUnitName ? -1 : [&] {
        for (int i = 0; i < 5; ++i)
            if (watched == txtRecieve[i])
                return i;
        return -2;
    }();
    if (editor == -2)
        return RecordWindowBase::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed (true is returned) whether or not focus moves. From cobUnitName (-1)
        // it moves to txtRecieve[0].
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The editor walks its fields by index; Enter in the last one adds the row.
            if (editor < 4)
                FieldWatch::focusField(txtRecieve[editor + 1]);
            else if (cmdAddTo->isEnabled())
                cmdAddTo_Click();
            return true;
        }
    } else if (watched == cobUnitName && event->type() == QEvent::FocusIn) {
        cobUnitName_GotFocus();
    } else if (watched == cobUnitName && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing focus to another window, or to a popup such as the combo's own list, does not
        // count as leaving the unit box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            cobUnitName_LostFocus();
    }
    return RecordWindowBase::eventFilter(watched, event);
}
