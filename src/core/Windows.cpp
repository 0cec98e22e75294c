#include "core/Windows.h"

#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Profile.h"

#include <QAction>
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
    // LaunchLock: the commands kept disabled while this window is open.
    QList<QPointer<QAction>> locked;
    const QObject* lockedWindow = nullptr;
};

// Function-local so registration from static initialisers in any order is safe.
QHash<QString, Entry>& registry()
{
    static QHash<QString, Entry> r;
    return r;
}

QString keyOf(const QString& name)
{
    return name.toLower();
}

// Brings a window's frame to the front. In the main window's area a frame that stays on top (a
// password window that waits) stays in front of it, as the area keeps it when it activates a
// window.
void raiseFrame(QWidget* frame)
{
    frame->raise();
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    if (!sub || !sub->mdiArea() || sub->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    for (QMdiSubWindow* other : sub->mdiArea()->subWindowList())
        if (other->isVisible() && other->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            other->raise();
}

QWidget* frameOf(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        return sub;
    return w;
}

void enable(QList<QPointer<QAction>>& commands)
{
    for (const QPointer<QAction>& a : commands)
        if (a)
            a->setEnabled(true);
    commands.clear();
}

}  // namespace

void registerFactory(const QString& name, Kind kind, Factory factory)
{
    Entry& e = registry()[keyOf(name)];
    e.kind = kind;
    e.factory = std::move(factory);
}

bool isRegistered(const QString& name)
{
    auto it = registry().find(keyOf(name));
    return it != registry().end() && it->factory;
}

std::optional<Registration> registration(const QString& name)
{
    auto it = registry().find(keyOf(name));
    if (it == registry().end() || !it->factory)
        return std::nullopt;
    return Registration{it->kind, it->factory};
}

void unregisterFactory(const QString& name)
{
    auto it = registry().find(keyOf(name));
    if (it != registry().end())
        it->factory = nullptr;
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
    // A window reads its settings while it is built: from one reading of each file.
    const Profile::ReadScope settingsRead;
    QWidget* w = it->factory();
    if (!w)
        return nullptr;
    if (w->objectName().isEmpty())
        w->setObjectName(name);
    w->setAttribute(Qt::WA_DeleteOnClose);
    modGeneral::PlainTextLabels(w);
    modGeneral::FitLabelHeights(w);
    // The factory may have loaded or unloaded other windows meanwhile.
    it = registry().find(keyOf(name));
    it->instance = w;
    if (it->kind == Kind::Child && modGeneral::MainMdiArea) {
        QMdiSubWindow* sub = modGeneral::MainMdiArea->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        modGeneral::PlaceInMainArea(sub);
        sub->setWindowTitle(w->windowTitle());
        QObject::connect(w, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
        // The frame goes when its window is destroyed. Queued: when the frame itself is being
        // destroyed (and takes its window with it) the call is dropped with the frame.
        QObject::connect(w, &QObject::destroyed, sub, [sub] { sub->close(); }, Qt::QueuedConnection);
    }
    return w;
}

QWidget* show(const QString& name)
{
    // Showing runs the window's show handlers, which read settings too.
    const Profile::ReadScope settingsRead;
    QWidget* w = load(name);
    if (!w)
        return nullptr;
    QWidget* frame = frameOf(w);
    frame->show();
    w->show();
    raiseFrame(frame);
    frame->activateWindow();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        if (QMdiArea* area = modGeneral::MainMdiArea) {
            area->setActiveSubWindow(sub);
            // The keyboard focus goes into the window shown, where the area may have left it
            // outside: the main window gives the focus back there when it is active again (after
            // a box, or another program), and with the focus its area gives the activation.
            const QWidget* focus = area->window()->focusWidget();
            if (area->activeSubWindow() == sub && focus != sub && !sub->isAncestorOf(focus))
                sub->setFocus(Qt::OtherFocusReason);
        }
    return w;
}

void unload(const QString& name)
{
    auto it = registry().find(keyOf(name));
    if (it == registry().end() || !it->instance)
        return;
    QWidget* w = it->instance;
    // An MDI child is closed through its frame, which closes the window first and leaves the
    // area's window list at once.
    QWidget* frame = frameOf(w);
    QPointer<QWidget> guard(w);
    const bool closed = frame->close();
    if (!closed && guard)
        return;  // the window refused to close
    it = registry().find(keyOf(name));
    if (it != registry().end() && it->instance == guard) {
        it->instance = nullptr;
        if (it->lockedWindow == guard.data())
            releaseLock(name);
    }
    if (guard && !guard->testAttribute(Qt::WA_DeleteOnClose))
        guard->deleteLater();
}

QWidget* showLocked(const QString& name, const QList<QAction*>& commands)
{
    if (!isRegistered(name))
        return nullptr;
    QPointer<QWidget> w = show(name);
    // A window that closed itself while loading leaves its commands as they were.
    if (!w)
        return nullptr;
    Entry& e = registry()[keyOf(name)];
    enable(e.locked);
    for (QAction* a : commands) {
        if (!a)
            continue;
        a->setEnabled(false);
        e.locked << a;
    }
    e.lockedWindow = w.data();
    const QString key = keyOf(name);
    QObject::connect(w.data(), &QObject::destroyed, w.data(), [key](QObject* gone) {
        auto it = registry().find(key);
        // Only the window the lock was taken for releases it, not an older instance.
        if (it != registry().end() && it->lockedWindow == gone)
            releaseLock(key);
    });
    return w;
}

void releaseLock(const QString& name)
{
    auto it = registry().find(keyOf(name));
    if (it == registry().end())
        return;
    it->lockedWindow = nullptr;
    enable(it->locked);
}

QWidget* showMainWindow()
{
    if (isRegistered(QStringLiteral("frmMain")))
        return show(QStringLiteral("frmMain"));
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
