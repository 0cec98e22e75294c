#pragma once
// Another program that saves into a database while this one is busy with it: once delayMs have
// passed on the program's clock (a timer, so it fires while the busy step keeps the event loop
// turning), it opens the file with SQLite on a connection of its own and runs sql, once.
#include "platform/Clock.h"

#include <QByteArray>
#include <QString>

class LaterSave
{
public:
    LaterSave(const QString& path, const QByteArray& sql, int delayMs);
    LaterSave(const LaterSave&) = delete;
    LaterSave& operator=(const LaterSave&) = delete;

    // SQLite's result code of the save, or -1 while it has not been tried.
    int result() const { return m_result; }

private:
    Clock::Timer m_timer;
    int m_result = -1;
};
