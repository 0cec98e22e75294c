#pragma once
// The lines logged under one category while the object lives (e.g. "lk.db"). Each message
// still goes on to the handler that was installed before, so the log and the console see it
// as ever. One collects at a time.
#include <QStringList>

class LoggedLines
{
public:
    explicit LoggedLines(const char* category);
    ~LoggedLines();
    LoggedLines(const LoggedLines&) = delete;
    LoggedLines& operator=(const LoggedLines&) = delete;

    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
};
