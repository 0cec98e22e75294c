#include "support/StandInWindows.h"

#include <QWidget>

StandInWindows::~StandInWindows()
{
    for (auto it = m_saved.begin(); it != m_saved.end(); ++it) {
        if (it.value())
            Windows::registerFactory(it.key(), it.value()->kind, it.value()->factory);
        else
            Windows::unregisterFactory(it.key());
    }
}

void StandInWindows::save(const QString& name)
{
    // Only the first save of a name is kept, so repeated add or remove calls still restore the
    // registration from before the test.
    if (!m_saved.contains(name))
        m_saved.insert(name, Windows::registration(name));
}

void StandInWindows::add(const QString& name, Windows::Kind kind, std::function<void(QWidget*)> setUp)
{
    save(name);
    Windows::registerFactory(name, kind, [this, name, setUp] {
        auto* w = new QWidget;
        w->setObjectName(name);
        w->setWindowTitle(name);
        w->resize(300, 200);
        log << name;
        if (setUp)
            setUp(w);
        return w;
    });
}

void StandInWindows::remove(const QString& name)
{
    save(name);
    Windows::unregisterFactory(name);
}

void StandInWindows::restore(const QString& name)
{
    const auto it = m_saved.find(name);
    if (it == m_saved.end())
        return;
    if (it.value())
        Windows::registerFactory(name, it.value()->kind, it.value()->factory);
    else
        Windows::unregisterFactory(name);
    m_saved.erase(it);
}
