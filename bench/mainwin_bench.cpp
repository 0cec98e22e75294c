// Main window load with 100,000 rows in each register table and 200 alarm events in the alarm
// file (100 already past, 60 still to come today, 40 on later days): the load opens the
// database, purges the past events and lists today's.
#include "BenchHome.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Profile.h"
#include "shell/frmMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {

// Writes 100,000 rows into table in one transaction, all in year 2004, with names "记录名称 0" to
// "记录名称 99999" and numbers "No-0" to "No-99999". The table and column names are joined into the
// SQL text as given. The statement is prepared once and bound positionally for each row.
void fillRegister(const QString& table, const QString& nameColumn, const QString& numberColumn)
{
    QSqlDatabase db = modGeneral::DbConnection();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO ") + table + u'(' + nameColumn + u',' + numberColumn +
              QStringLiteral(", localyear) VALUES (?, ?, '2004')"));
    for (int i = 0; i < 100000; ++i) {
        q.addBindValue(QStringLiteral("记录名称 ") + QString::number(i));
        q.addBindValue(QStringLiteral("No-") + QString::number(i));
        q.exec();
    }
    db.commit();
}

// Builds the alarm file for 2004-05-07 with 200 events, Count set to 200 and sections numbered
// from Event_1. The first 100 are 5 minutes apart from midnight, the last at 99 × 300 s = 08:15.
// The next 60 are 10 minutes apart from 10:00, the last at 19:50. The last 40 fall at 09:00 on
// each of the next 40 days.
QByteArray alarmFile()
{
    IniDocument doc;
    const QDate today(2004, 5, 7);
    QList<QDateTime> times;
    for (int i = 0; i < 100; ++i)
        times << QDateTime(today, QTime(0, 0)).addSecs(i * 300);  // up to 08:15, before 09:30
    for (int i = 0; i < 60; ++i)
        times << QDateTime(today, QTime(10, 0)).addSecs(i * 600);
    for (int i = 0; i < 40; ++i)
        times << QDateTime(today.addDays(1 + i), QTime(9, 0));
    doc.setValue(QStringLiteral("General"), QStringLiteral("Count"), QString::number(times.size()));
    doc.setValue(QStringLiteral("General"), QStringLiteral("Music"), QStringLiteral("info.mid"));
    for (int i = 0; i < times.size(); ++i) {
        const QString section = QStringLiteral("Event_") + QString::number(i + 1);
        doc.setValue(section, QStringLiteral("Time"), times[i].toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        doc.setValue(section, QStringLiteral("Content"), QStringLiteral("提醒事项 ") + QString::number(i + 1));
    }
    return doc.toBytes();
}

void BM_MainWindowLoad(benchmark::State& state)
{
    BenchHome home;
    home.up();
    home.writeDefaultSettings();
    modGeneral::WriteIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"),
                         QStringLiteral("040404，25，30，28"));
    home.openDatabase();
    fillRegister(QStringLiteral("infile"), QStringLiteral("filename"), QStringLiteral("inceptno"));
    fillRegister(QStringLiteral("outfile"), QStringLiteral("filename"), QStringLiteral("issueno"));
    fillRegister(QStringLiteral("drawing"), QStringLiteral("drawingname"), QStringLiteral("drawingno"));
    // Closed after filling, so each timed load opens the database itself.
    modGeneral::CloseDbConnection();
    const QByteArray alarms = alarmFile();
    const QString alarmPath = home.home() + QStringLiteral("/kdnotice.ini");

    int listed = 0;
    for (auto _ : state) {
        // The load purges past events from the file, so it is rewritten before every iteration,
        // outside the timing. Each load then starts from the same 200 events.
        state.PauseTiming();
        Profile::writeFileAtomically(alarmPath, alarms);
        state.ResumeTiming();

        // Only the main window's load is timed.
        auto* main = qobject_cast<frmMain*>(Windows::showMainWindow());

        state.PauseTiming();
        listed = main->lvw1->topLevelItemCount();
        // The window is deleted, the connection closed and deferred deletions handled, so the next
        // iteration loads from nothing.
        delete main;
        modGeneral::CloseDbConnection();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["alarms_listed"] = listed;
    home.down();
}
// The count is fixed at 20 iterations.
BENCHMARK(BM_MainWindowLoad)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
