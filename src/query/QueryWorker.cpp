#include "query/QueryWorker.h"

#include "core/modGeneral.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace QueryWorker {
namespace {

QAtomicInt g_serial;
QList<QPointer<QThread>> g_threads;
int g_heapHolds = 0;  // window thread only

void applyAllocatorSettings(bool keep)
{
#ifdef __GLIBC__
    if (keep) {
        // Freed list texts stay in the heap rather than going back a page at a time. Fixing the
        // trim threshold stops the library from raising its mapping threshold by itself, so that
        // is set to the raised value: the run's large row buffers stay in the heap too.
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    } else {
        // The thresholds the library starts with (its raising them by itself cannot be turned
        // back on), then what is free handed back.
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        malloc_trim(0);
    }
#else
    Q_UNUSED(keep);
#endif
}

}  // namespace

void Start(QObject* receiver, KeywordQuery::Kind kind, const QString& line, KeywordQuery::Dialect dialect,
           bool currentYearOnly, const QString& currentYear, const QStringList& wanted, ToRows toRows,
           std::function<void(QVector<ResultList::Row>)> rows, std::function<void(KeywordQuery::Run)> done)
{
    const QString path = modGeneral::DatabasePath();
    const QString connection = QStringLiteral("lk_query_") + QString::number(g_serial.fetchAndAddRelaxed(1));
    QPointer<QObject> target(receiver);
    // A query still running when the program ends is waited for before Qt goes.
    static const bool waitAtExit = [] {
        qAddPostRoutine(&WaitForAll);
        return true;
    }();
    Q_UNUSED(waitAtExit);
    HoldHeap();
    // Calls f on the window thread unless the receiver is gone.
    const auto post = [target](auto f) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, f = std::move(f)]() mutable {
                if (target)
                    f();
            },
            Qt::QueuedConnection);
    };
    QThread* thread = QThread::create([=] {
        KeywordQuery::Run run;
        {
            Db::Error error;
            if (OpenRunConnection(connection, path, &error)) {
                run = KeywordQuery::ExecuteInParts(Db::connection(connection), kind, line, dialect, currentYearOnly,
                                                   currentYear, wanted, kFirstPartRows, kPartRows, kLargestPartRows,
                                                   [&](const KeywordQuery::Run& part) {
                                                       post([rows, listed = toRows(part)]() mutable {
                                                           rows(std::move(listed));
                                                       });
                                                   });
            } else {
                run.failed = true;
                run.error = error;
            }
        }
        Db::close(connection);
        post([done, run = std::move(run)]() mutable { done(std::move(run)); });
        ReleaseHeap();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    g_threads.removeAll(nullptr);
    g_threads << thread;
    thread->start();
}

void FreeRows(QVector<ResultList::Row> rows)
{
    if (rows.isEmpty())
        return;
    HoldHeap();
    QThread* thread = QThread::create([rows = std::move(rows)]() mutable {
        rows = {};
        ReleaseHeap();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    g_threads.removeAll(nullptr);
    g_threads << thread;
    thread->start(QThread::LowPriority);
}

bool OpenRunConnection(const QString& connection, const QString& path, Db::Error* error)
{
    if (!Db::open(connection, path, true, error))
        return false;
    // The run reads each page once and the connection ends with it: a page cache as large as the
    // program's own connection keeps would only cost its filling.
    Db::exec(Db::connection(connection), QStringLiteral("PRAGMA cache_size = -2000"));
    return true;
}

void (*ApplyHeapSettings)(bool keep) = &applyAllocatorSettings;

void HoldHeap()
{
    if (g_heapHolds++ == 0)
        ApplyHeapSettings(true);
}

void ReleaseHeap()
{
    // Queued behind what was posted so far; from a worker thread, behind its last rows. Once the
    // application object has gone there is nothing left to hand back to.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            if (g_heapHolds > 0 && --g_heapHolds == 0)
                ApplyHeapSettings(false);
        },
        Qt::QueuedConnection);
}

void WaitForAll()
{
    for (const QPointer<QThread>& t : std::as_const(g_threads))
        if (t)
            t->wait();
    g_threads.removeAll(nullptr);
}

}  // namespace QueryWorker
