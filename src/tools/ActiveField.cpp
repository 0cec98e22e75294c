/*
 * Writes into, and checks, the register field that target() finds. editorOf maps an editable combo
 * to its line edit, so isLocked, put and focusAndEnd act on the part that takes the typing.
 * Callers take target(), ask isLocked first and show the message when it is locked; otherwise they
 * call put and then focusAndEnd.
 */
#include "tools/ActiveField.h"

#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "registers/common/window/RecordWindowBase.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ActiveField {
namespace {

QWidget* editorOf(QWidget* control)
{
    // For a combo that is not editable this gives null, so put returns false and the readOnly test
    // finds nothing.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->lineEdit();
    return control;
}

template <typename TextWidget>
void putInto(TextWidget* edit, const QString& text, Mode mode)
{
    QTextCursor c = edit->textCursor();
    // AfterSelection replaces the selection with itself followed by text, so the selected text
    // stays in front; with nothing selected this is a plain insert at the caret.
    if (mode == Mode::AfterSelection)
        c.insertText(c.selectedText() + text);
    else if (mode == Mode::ReplaceSelection || c.hasSelection())
        c.insertText(text);
    else {
        // Only ReplaceSelectionOrAppend with no selection gets here: the text goes after the whole
        // text, not at the caret.
        c.movePosition(QTextCursor::End);
        c.insertText(text);
    }
    // The cursor is a copy; setting it back leaves the caret after the inserted text.
    edit->setTextCursor(c);
}

}  // namespace

QWidget* target()
{
    if (!modGeneral::MainMdiArea)
        return nullptr;
    QMdiSubWindow* sub = modGeneral::MainMdiArea->currentSubWindow();
    QWidget* child = sub ? sub->widget() : nullptr;
    // focusWidget is the control that last had the focus inside that window, even when the focus
    // is now elsewhere, such as in a tool window.
    return child ? child->focusWidget() : nullptr;
}

bool isLocked(const QWidget* control)
{
    if (!control)
        return false;
    // A register window knows how it locks its fields (its level combos have no read-only state).
    for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (auto* record = qobject_cast<const RecordWindowBase*>(w))
            if (record->isFieldLocked(control))
                return true;
    const QWidget* editor = editorOf(const_cast<QWidget*>(control));
    const QVariant readOnly = editor ? editor->property("readOnly") : QVariant();
    return readOnly.isValid() && readOnly.toBool();
}

void showLockedMessage(int trailingBlanks, QWidget* parent)
{
    Dialogs::msgBox(QStringLiteral("不能执行所请求的操作：\r当前单元格处于锁定状态！") + QString(trailingBlanks, u' '),
                    Dialogs::Style::Exclamation, QStringLiteral("错误"), parent);
}

bool put(QWidget* control, const QString& text, Mode mode)
{
    QWidget* editor = editorOf(control);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (mode == Mode::AfterSelection)
            edit->insert(edit->selectedText() + text);
        else if (mode == Mode::ReplaceSelection || edit->hasSelectedText())
            edit->insert(text);
        else
            edit->setText(edit->text() + text);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        putInto(rich, text, mode);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        putInto(plain, text, mode);
        return true;
    }
    return false;
}

void focusAndEnd(QWidget* control)
{
    if (!control)
        return;
    // As a click into the field would: its window becomes the active one.
    control->window()->activateWindow();
    control->setFocus(Qt::OtherFocusReason);
    QWidget* editor = editorOf(control);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(editor ? editor : control, &press);
    QCoreApplication::sendEvent(editor ? editor : control, &release);
}

}  // namespace ActiveField
