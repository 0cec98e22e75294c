/*
 * Filters the key and focus events of registered entry fields. Enter moves to a configured
 * successor, focus in and out call the window's handlers with the field's index, and queued calls
 * select or clear text, or send the focus back, after Qt has finished its own focus handling.
 * m_suspend is raised only inside a queued sendFocusBack, and together with m_active it decides
 * whether onLostFocus runs.
 */
#include "registers/common/window/FieldWatch.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

FieldWatch::FieldWatch(QObject* parent) : QObject(parent)
{
}

void FieldWatch::watch(QWidget* field, int index)
{
    m_index.insert(field, index);
    // setEnterNext checks m_index and skips installing the filter for a field that is already
    // watched here.
    field->installEventFilter(this);
}

void FieldWatch::setEnterNext(QWidget* from, QWidget* to)
{
    m_next.insert(from, to);
    // This is stored as true even when to is null, so Enter is still swallowed and the focus stays
    // where it is.
    m_enterWatched.insert(from, true);
    if (!m_index.contains(from))
        from->installEventFilter(this);
}

void FieldWatch::setSelectAllOnFocus(QWidget* field, bool selectAll)
{
    // The flag is stored inverted: value() of a missing key is false, so a field never set here
    // defaults to selecting all.
    m_noSelectAll.insert(field, !selectAll);
}

void FieldWatch::focusField(QWidget* target)
{
    if (!target)
        return;
    // Bring every tab page on the way up to the front.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        // A tab widget keeps its pages in a QStackedWidget, so a page is found as the child of a
        // stack whose parent is a QTabWidget.
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!stack)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
            const int i = tabs->indexOf(w);
            if (i >= 0 && tabs->currentIndex() != i)
                tabs->setCurrentIndex(i);
        }
    }
    target->setFocus(Qt::TabFocusReason);
}

void FieldWatch::whileFocused(QLineEdit* edit, void (QLineEdit::*action)())
{
    // The QPointer becomes null if the edit is deleted before the queued call runs, and then
    // nothing is done.
    QPointer<QLineEdit> e(edit);
    QMetaObject::invokeMethod(
        this, [e, action] {
            if (e && e->hasFocus())
                (e.data()->*action)();
        },
        Qt::QueuedConnection);
}

void FieldWatch::sendFocusBack(QWidget* field, bool selectAll)
{
    QPointer<QWidget> f(field);
    QMetaObject::invokeMethod(
        this,
        [this, f, selectAll] {
            if (!f)
                return;
            // While the count is above zero, the FocusOut of any field the focus leaves on its way
            // back does not call onLostFocus.
            ++m_suspend;
            focusField(f);
            if (selectAll)
                if (auto* e = qobject_cast<QLineEdit*>(f.data()))
                    e->selectAll();
            --m_suspend;
        },
        Qt::QueuedConnection);
}

bool FieldWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_active)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // m_enterWatched decides rather than m_next, because a field with a null successor must
        // still swallow Enter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_enterWatched.value(watched)) {
            if (QWidget* next = m_next.value(watched))
                focusField(next);
            return true;  // Enter is swallowed
        }
        break;
    }
    case QEvent::FocusIn: {
        const auto it = m_index.constFind(watched);
        if (it == m_index.constEnd())
            break;
        auto* fe = static_cast<QFocusEvent*>(event);
        if (fe->reason() == Qt::ActiveWindowFocusReason || fe->reason() == Qt::PopupFocusReason)
            break;  // the window came back, the field was never left
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const bool selectAll = !m_noSelectAll.value(watched);
        // A line edit selects its whole text itself when tabbed into; a field that does not select
        // all leaves its text unselected (queued first, so a selection the window makes stays).
        if (edit && !selectAll)
            whileFocused(edit, &QLineEdit::deselect);
        if (onGotFocus)
            onGotFocus(it.value());
        if (edit && selectAll)
            whileFocused(edit, &QLineEdit::selectAll);
        break;
    }
    case QEvent::FocusOut: {
        const auto it = m_index.constFind(watched);
        if (it == m_index.constEnd())
            break;
        auto* fe = static_cast<QFocusEvent*>(event);
        // A menu bar taking the focus does not count as leaving the field either.
        if (fe->reason() == Qt::ActiveWindowFocusReason || fe->reason() == Qt::PopupFocusReason ||
            fe->reason() == Qt::MenuBarFocusReason)
            break;
        if (m_suspend > 0)
            break;
        if (onLostFocus)
            onLostFocus(it.value());
        break;
    }
    default:
        break;
    }
    // Only Enter is consumed, so the field still gets every focus event itself.
    return QObject::eventFilter(watched, event);
}
