#pragma once
// ActiveField: the register field that the desk tools and the main window's symbol drop-down
// write into: the control that has, or last had, the focus in the main window's active child
// window. A locked control (browse mode, a read-only text box) is refused with one message.
#include <QString>

class QWidget;

namespace ActiveField {

// The active child window's focused control (for an editable combo, the combo); nullptr when no
// child window is open or none of its controls has had the focus.
QWidget* target();
// Whether the control takes no typing.
bool isLocked(const QWidget* control);
// "不能执行所请求的操作：", a carriage return, "当前单元格处于锁定状态！" and trailingBlanks blanks
// (exclamation icon, title "错误").
void showLockedMessage(int trailingBlanks, QWidget* parent = nullptr);

enum class Mode {
    AfterSelection,           // the selection stays and text follows it
    ReplaceSelection,         // text replaces the selection, or goes in at the caret
    ReplaceSelectionOrAppend, // text replaces the selection, or goes after the whole text
};
// Puts text into a line edit, text edit or editable combo; false for other controls.
bool put(QWidget* control, const QString& text, Mode mode);
// Gives the control the focus and presses End in it.
void focusAndEnd(QWidget* control);

}  // namespace ActiveField
