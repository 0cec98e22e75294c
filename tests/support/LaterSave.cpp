/*
 * Arms a one-shot timer that runs sql on a connection of its own and keeps SQLite's result code.
 */
#include "support/LaterSave.h"

#include <QFile>

#include <sqlite3.h>

LaterSave::LaterSave(const QString& path, const QByteArray& sql, int delayMs)
{
    QObject::connect(&m_timer, &Clock::Timer::timeout, [this, path, sql] {
        m_timer.setEnabled(false);
        sqlite3* db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK)
            m_result = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        // Closed even after a failed open, which may still give back a handle.
        sqlite3_close(db);
    });
    m_timer.setInterval(delayMs);
    m_timer.setEnabled(true);
}
