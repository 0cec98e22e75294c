#pragma once
// The multi-line text box of the register windows: plain text only, Tab moves on to the next
// field, and its frame stays whole at fractional screen scales.
#include <QTextEdit>

class MemoEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit MemoEdit(QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
};
