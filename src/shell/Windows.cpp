/*
 * Keeps a registry of windows by case-insensitive name, each with a factory, a kind and a guarded
 * pointer to its one live instance. load makes the instance on first call and reuses it while it
 * lives; a child is also put into a sub-window of modGeneral::MainMdiArea that closes with it.
 * show loads, then raises and activates the frame. Instances delete on close, so the guard empties
 * and the next load makes a fresh one.
 */
#include "shell/Windows.h"

#include "core/modGeneral.h"

#include <QHash>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>

namespace Windows {
namespace {

struct Entry {
    Kind kind = Kind::Child;
    Factory factory;
    QPointer<QWidget> instance;
};

// Function-local so registration from static initialisers in any order is safe.
QHash<QString, Entry>& registry()
{
    static QHash<QString, Entry> r;
    return r;
}

// "frmMain" and "FRMMAIN" reach the same entry.
QString keyOf(const QString& name)
{
    return name.toLower();
}

QWidget* frameOf(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub;
    return w;
}

}  // namespace

void registerFactory(const QString& name, Kind kind, Factory factory)
{
    // Registering a name again replaces its kind and factory but keeps a live instance.
    Entry& e = registry()[keyOf(name)];
    e.kind = kind;
    e.factory = std::move(factory);
}

bool isRegistered(const QString& name)
{
    return registry().contains(keyOf(name));
}

QWidget* find(const QString& name)
{
    auto it = registry().find(keyOf(name));
    return it == registry().end() ? nullptr : it->instance.data();
}

bool isLoaded(const QString& name)
{
    return find(name) != nullptr;
}

QWidget* load(const QString& name)
{
    auto it = registry().find(keyOf(name));
    if (it == registry().end() || !it->factory)
        return nullptr;
    if (it->instance)
        return it->instance;
    QWidget* w = it->factory();
    if (!w)
        return nullptr;
    if (w->objectName().isEmpty())
        w->setObjectName(name);
    w->setAttribute(Qt::WA_DeleteOnClose);
    it->instance = w;
    // Without an MDI area, a child window is left as the factory made it.
    if (it->kind == Kind::Child && modGeneral::MainMdiArea) {
        QMdiSubWindow* sub = modGeneral::MainMdiArea->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(w->windowTitle());
        QObject::connect(w, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
        // The frame goes when its window is destroyed.
        QObject::connect(w, &QObject::destroyed, sub, [sub] { sub->close(); });
    }
    return w;
}

QWidget* show(const QString& name)
{
    QWidget* w = load(name);
    if (!w)
        return nullptr;
    // For a child this is the sub-window, so raising and activating act on the frame, not the bare
    // widget.
    QWidget* frame = frameOf(w);
    frame->show();
    w->show();
    frame->raise();
    frame->activateWindow();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        if (modGeneral::MainMdiArea)
            modGeneral::MainMdiArea->setActiveSubWindow(sub);
    return w;
}

void unload(const QString& name)
{
    QWidget* w = find(name);
    if (!w)
        return;
    // The window is deleted even when its close was refused; the guard covers a close that
    // destroyed it already.
    QPointer<QWidget> guard(w);
    w->close();
    if (guard)
        delete guard.data();
}

QWidget* showMainWindow()
{
    if (isRegistered(QStringLiteral("frmMain")))
        return show(QStringLiteral("frmMain"));
    // Used only when no frmMain is registered. It is made once and made again after a close has
    // deleted it.
    static QPointer<QMainWindow> bare;
    if (!bare) {
        bare = new QMainWindow;
        bare->setAttribute(Qt::WA_DeleteOnClose);
        bare->setWindowTitle(QStringLiteral("文件管理"));
        bare->resize(800, 600);
    }
    bare->show();
    return bare;
}

}  // namespace Windows
