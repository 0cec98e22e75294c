/*
 * Sets up a database test on top of AppFixture: default settings are written, the database is
 * opened, the backup folder is created and the clock is fixed. The helpers insert numbered
 * incoming records, count a table's rows and read or write whole files, all against that one open
 * database connection.
 */
#pragma once
// The database maintenance windows' fixture: the harness installation with its database open,
// a few records, and helpers to read files and count rows.
#include "support/AppFixture.h"

#include "core/modGeneral.h"
#include "platform/Database.h"

#include <QDir>
#include <QFile>

class MaintenanceFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        openDatabase();
        QDir().mkpath(backupFolder());  // as the main window's load makes it
        // Fixing the clock keeps date-dependent output the same on every run.
        clock.set(QDateTime(QDate(2004, 8, 28), QTime(10, 30)));
    }

    // Rows are numbered from zero: a count of 3 with the default prefix gives inceptno values
    // prefix+"0" to prefix+"2", all in localyear 2004.
    void addIncoming(int count, const QString& prefix = QStringLiteral("收文"))
    {
        QList<QVariantMap> rows;
        for (int i = 0; i < count; ++i)
            rows.append({{QStringLiteral("inceptno"), prefix + QString::number(i)},
                         {QStringLiteral("filename"), QStringLiteral("文件") + QString::number(i)},
                         {QStringLiteral("localyear"), QStringLiteral("2004")}});
        insertRows(QStringLiteral("infile"), rows);
    }
    static qint64 rowCount(const QString& table)
    {
        return Db::scalar(modGeneral::DbConnection(), QStringLiteral("SELECT COUNT(*) FROM ") + Db::quote(table))
            .toLongLong();
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        // A file that can't be opened reads as an empty array, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // On failure this fatal assertion returns from this helper only, so the calling test goes
        // on running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString backupFolder() const { return userFolder() + QStringLiteral("/Backup"); }
};
