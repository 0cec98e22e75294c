#pragma once
// An environment variable set (or unset) for as long as the object lives; the old value, or
// its absence, comes back afterwards.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

class ScopedEnvironment
{
public:
    // Sets name to value; a null value unsets it.
    ScopedEnvironment(const char* name, const QString& value)
        : m_name(name),
          m_wasSet(qEnvironmentVariableIsSet(name)),
          m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~ScopedEnvironment()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};
