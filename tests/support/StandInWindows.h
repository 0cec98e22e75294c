#pragma once
// Plain stand-in windows registered under real window names for the length of a test; the
// registrations they replaced come back when the object goes.
#include "core/Windows.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

class StandInWindows
{
public:
    ~StandInWindows();
    // A plain widget named name; what opened it is appended to the log. setUp may add controls.
    void add(const QString& name, Windows::Kind kind, std::function<void(QWidget*)> setUp = {});
    // No window at all under this name.
    void remove(const QString& name);
    // The real window under this name again.
    void restore(const QString& name);

    QStringList log;  // names in the order their windows were created

private:
    void save(const QString& name);
    QMap<QString, std::optional<Windows::Registration>> m_saved;
};
