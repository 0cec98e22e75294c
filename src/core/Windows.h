#pragma once
// The program's windows by name. Each window class registers a factory under its name
// ("frmInfile", "frmQuery" …); menus, toolbar buttons and other windows load and show windows
// through here, so a command whose window is not built yet is simply a no-op.
// A loaded window is found by its name; one instance per name.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace Windows {

enum class Kind {
    Child,     // an MDI child of the main window
    TopLevel,  // a free window of its own
};

using Factory = std::function<QWidget*()>;

void registerFactory(const QString& name, Kind kind, Factory factory);
bool isRegistered(const QString& name);

// What is registered under a name (tests put a stand-in there and restore the original).
struct Registration {
    Kind kind = Kind::Child;
    Factory factory;
};
std::optional<Registration> registration(const QString& name);
void unregisterFactory(const QString& name);

// The loaded window of that name, or nullptr.
QWidget* find(const QString& name);
template <typename T>
T* find(const QString& name)
{
    return dynamic_cast<T*>(find(name));
}
bool isLoaded(const QString& name);
// Creates the window when not loaded (a child goes into the main window's MDI area), without
// showing it; nullptr when no factory is registered.
QWidget* load(const QString& name);
// Loads and shows the window, brings it to the front; nullptr when not registered.
QWidget* show(const QString& name);
// Closes the window when loaded: its close handlers run at once and it is no longer loaded
// (a later load makes a new one). A window whose close handler refuses stays loaded.
// The object itself is deleted when control returns to the event loop, so a window may
// unload itself from its own handlers.
void unload(const QString& name);

// LaunchLock: shows the window and keeps the commands (menu items, toolbar buttons) disabled
// until that window is unloaded or destroyed, or releaseLock is called for it. When the window
// is not registered nothing is shown and nothing is disabled.
QWidget* showLocked(const QString& name, const QList<QAction*>& commands);
// Enables the commands locked for the window again (a window that re-enables its command
// itself before it closes calls this).
void releaseLock(const QString& name);

// Shows the main window (the factory registered as "frmMain"; a bare frame until one is).
QWidget* showMainWindow();

// Registration from a static initialiser in the window's own source file:
//   static const Windows::Registrar reg(QStringLiteral("frmAbout"), Windows::Kind::Child,
//                                       [] { return new frmAbout; });
struct Registrar {
    Registrar(const QString& name, Kind kind, Factory factory) { registerFactory(name, kind, std::move(factory)); }
};

}  // namespace Windows
