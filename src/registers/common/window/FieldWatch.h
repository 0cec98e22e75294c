#pragma once
// Keyboard and focus behaviour of the entry fields of a register window.
//
// Enter walk: Enter in a watched field is swallowed and moves the focus to the field's
// configured successor (or stays, when none is set but the field is watched). A successor on a
// page of a tab widget that is not shown brings that page to the front first, since a hidden
// widget cannot take the focus.
//
// Focus: entering a field calls onGotFocus(index) and selects its whole text from a queued call
// (a mouse click would clear a selection made at once). Leaving a field calls onLostFocus(index)
// only for focus changes made by the user or by the program (Tab, mouse, Enter walk, code), not
// when the window is deactivated or a popup opens. sendFocusBack() returns the focus to a field
// from a queued call, and the field that the focus passes on its way back runs no check, so a
// refusal message never triggers another one.
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QLineEdit;
class QWidget;

class FieldWatch : public QObject
{
    Q_OBJECT
public:
    explicit FieldWatch(QObject* parent = nullptr);

    // Watches field as entry field index (focus handlers and Enter).
    void watch(QWidget* field, int index);
    // Enter in from moves to to; to == nullptr: Enter is swallowed and the focus stays.
    void setEnterNext(QWidget* from, QWidget* to);
    // Whether entering the field selects its whole text (the default). Turned off, the field's
    // text is left unselected, also when tabbed into; a window may still select part of it in
    // onGotFocus.
    void setSelectAllOnFocus(QWidget* field, bool selectAll);

    std::function<void(int index)> onGotFocus;
    std::function<void(int index)> onLostFocus;

    // Returns the focus to field from a queued call; checks are off while the focus moves back.
    void sendFocusBack(QWidget* field, bool selectAll = true);
    // Moves the focus to target, showing its tab page first when it lies on a hidden page.
    static void focusField(QWidget* target);

    bool checksSuspended() const { return m_suspend > 0 || !m_active; }
    // Off while the window closes: focus changes of a closing window run no handler.
    void setActive(bool active) { m_active = active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs action on edit from a queued call, if edit still has the focus then.
    void whileFocused(QLineEdit* edit, void (QLineEdit::*action)());

    QHash<QObject*, int> m_index;
    QHash<QObject*, QPointer<QWidget>> m_next;
    QHash<QObject*, bool> m_enterWatched;
    QHash<QObject*, bool> m_noSelectAll;
    int m_suspend = 0;
    bool m_active = true;
};
