#pragma once
// The designer's menu keys. While the designer is the active window of the main window, every
// key that one of its menu items carries is the designer's wherever the focus sits in that
// window: a widget of the designer, a menu bar left in keyboard mode after Esc, the frame around
// the designer, the MDI area, or no widget at all. The main window's command on the same key
// never runs in its place. Only the enabled items of the menus the mode shows run; a greyed item
// or one of the other mode's takes its key and does nothing. Keys no item carries pass on.
#include <QObject>

class QAction;
class QKeyEvent;
class QWidget;

namespace modPrint {

class DesignerKeys : public QObject
{
public:
    // Watches the program's keys for designer, a child of it; the designer's menu items are the
    // actions added to it.
    explicit DesignerKeys(QWidget* designer);
    ~DesignerKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The item of the designer's menus (either mode's, greyed or not) shown with this key.
    QAction* menuItemFor(const QKeyEvent* key) const;
    // The designer's menu command shown with this key, when it can run now.
    QAction* commandFor(const QKeyEvent* key) const;
    // Whether the designer is the active window of its main window: its MDI frame is the area's
    // current one (a designer outside an MDI area: its own window is the active one).
    bool designerActive() const;

    QWidget* m_designer;
};

}  // namespace modPrint
