#include "printing/designer/DesignerKeys.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace modPrint {

DesignerKeys::DesignerKeys(QWidget* designer)
    : QObject(designer),
      m_designer(designer)
{
    // The program's filter sees a key before any widget of the main window does, whichever has
    // the focus, and before the shortcuts are looked up.
    QCoreApplication::instance()->installEventFilter(this);
}

DesignerKeys::~DesignerKeys()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

QAction* DesignerKeys::menuItemFor(const QKeyEvent* key) const
{
    const QKeySequence pressed(key->keyCombination());
    for (QAction* a : m_designer->actions())
        if (!a->shortcut().isEmpty() && a->shortcut() == pressed)
            return a;
    return nullptr;
}

QAction* DesignerKeys::commandFor(const QKeyEvent* key) const
{
    QAction* a = menuItemFor(key);
    // Only the enabled commands of the menu this mode shows.
    const auto* menu = a ? qobject_cast<QMenu*>(a->parent()) : nullptr;
    return menu && a->isEnabled() && menu->menuAction()->isVisible() ? a : nullptr;
}

bool DesignerKeys::designerActive() const
{
    if (!m_designer->isVisible())
        return false;
    const auto* sub = qobject_cast<QMdiSubWindow*>(m_designer->parentWidget());
    if (!sub || !sub->mdiArea())
        return m_designer->isActiveWindow();
    return sub->mdiArea()->currentSubWindow() == sub;
}

bool DesignerKeys::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress)
        return false;
    // Keys for the designer's own window only: a popup menu, a dialog or another top-level
    // window keeps its keys.
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != m_designer->window() ||
        !designerActive())
        return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (!menuItemFor(key))
        return false;
    // Claimed as an override, the key runs no shortcut (neither the main window's command nor
    // the other mode's item) and comes back as a key press, which runs what may run now.
    // Nothing of this filter is used after the command: it may close the designer.
    key->accept();
    if (e->type() == QEvent::KeyPress)
        if (QAction* a = commandFor(key))
            a->trigger();
    return true;
}

}  // namespace modPrint
