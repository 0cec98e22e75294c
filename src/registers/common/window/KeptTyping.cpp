/*
 * Takes a snapshot of the texts in a list of entry controls, kept in the order given, and writes
 * it back later. It writes back either every value or only the values that differ from a base
 * snapshot of the same controls. Each value holds a QPointer to its control, so a control deleted
 * in between is skipped.
 */
#include "registers/common/window/KeptTyping.h"

#include "registers/common/window/RecordControls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QTreeWidget>

KeptTyping KeptTyping::take(const QList<QWidget*>& controls)
{
    KeptTyping kept;
    // Every control gets a value, even a kind that valueOf does not read, so index i of two
    // snapshots taken of the same list refers to the same control.
    for (QWidget* control : controls)
        kept.m_values << valueOf(control);
    return kept;
}

bool KeptTyping::putBackChanges(const KeptTyping& base, const KeptTyping& typed)
{
    bool any = false;
    // Values are paired by position up to the shorter list. A pair is skipped when its control is
    // gone, when the two controls differ, or when their texts are equal.
    for (qsizetype i = 0; i < typed.m_values.size() && i < base.m_values.size(); ++i) {
        const Value& value = typed.m_values[i];
        if (!value.control || value.control != base.m_values[i].control || value.texts == base.m_values[i].texts)
            continue;
        setValue(value);
        any = true;
    }
    return any;
}

void KeptTyping::putBack(const KeptTyping& typed)
{
    for (const Value& value : typed.m_values)
        if (value.control)
            setValue(value);
}

KeptTyping::Value KeptTyping::valueOf(QWidget* control)
{
    Value value{control, {}};
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        value.texts << QStringList{edit->text()};
    } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
        value.texts << QStringList{text->toPlainText()};
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        value.texts << QStringList{combo->currentText()};
    } else if (auto* list = qobject_cast<QTreeWidget*>(control)) {
        // Only top-level rows are kept, each with the text of every column; child items are not
        // kept.
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* item = list->topLevelItem(r);
            QStringList columns;
            for (int c = 0; c < item->columnCount(); ++c)
                columns << item->text(c);
            value.texts << columns;
        }
    }
    return value;
}

void KeptTyping::setValue(const Value& value)
{
    QWidget* control = value.control;
    // Single-text controls take the first text of the first row; a value with no rows gives an
    // empty text.
    const QString text = value.texts.value(0).value(0);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* box = qobject_cast<QTextEdit*>(control)) {
        box->setPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // An entry of the list is chosen again; any other text is shown as typed.
        if (const int entry = combo->findText(text); entry >= 0 || !combo->isEditable())
            combo->setCurrentIndex(entry);
        else
            RecordControls::setTypedText(combo, text);
    } else if (auto* list = qobject_cast<QTreeWidget*>(control)) {
        // The list is rebuilt from scratch, so it ends up with exactly the kept rows: two kept
        // rows give two items.
        list->clear();
        QList<QTreeWidgetItem*> rows;
        for (const QStringList& columns : value.texts)
            rows << new QTreeWidgetItem(columns);
        list->addTopLevelItems(rows);
    }
}
