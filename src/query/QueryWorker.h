#pragma once
// Runs a keyword query away from the window thread, on a read-only connection of its own to
// the user's database, so the window stays responsive. The rows found come back to the receiver
// on the window thread in parts as they are read (a first screenful at once, then larger
// parts), already made into list rows by toRows on the worker thread; then the end of the run.
// Both are dropped when the receiver is gone by then.
#include "query/KeywordQuery.h"
#include "query/ResultList.h"

#include <QObject>

#include <functional>

namespace QueryWorker {

// The list rows of a part of a run (its rows and what was found in them).
using ToRows = std::function<QVector<ResultList::Row>(const KeywordQuery::Run&)>;

// done receives the run's outcome (refused, failed with its error, or neither); its rows and
// found records are those of the last part only.
void Start(QObject* receiver, KeywordQuery::Kind kind, const QString& line, KeywordQuery::Dialect dialect,
           bool currentYearOnly, const QString& currentYear, const QStringList& wanted, ToRows toRows,
           std::function<void(QVector<ResultList::Row>)> rows, std::function<void(KeywordQuery::Run)> done);

// Opens the read-only connection a run goes on, named connection, to the database at path.
bool OpenRunConnection(const QString& connection, const QString& path, Db::Error* error);

// Rows in the first part and in the second one; each later part holds twice the one before,
// up to the largest part, which the window takes in without a noticeable pause.
constexpr int kFirstPartRows = 100;
constexpr int kPartRows = 2000;
constexpr int kLargestPartRows = 16000;

// Frees the rows on a thread of its own: a list of a million rows takes a third of a second to
// free, which a closing window would otherwise hold the clerk for. The heap is held until they
// are freed. WaitForAll waits for it too.
void FreeRows(QVector<ResultList::Row> rows);

// Waits until every started query, and every freeing of rows, has ended (program exit, tests).
void WaitForAll();

// The query window holds the heap while it is open, and a run while it goes on (window thread
// only). While held, the C library's allocator keeps freed memory, large row buffers included,
// for the next run: touching fresh memory for the first time is slow, on a virtual machine
// above all, and a run that grew its memory afresh would pay for it every time. Once the last hold ends and the events posted until then are handled
// (the rows they carry freed), the allocator goes back to its own settings and hands what is
// free back to the system, so other windows neither keep that memory nor pay for it.
void HoldHeap();
void ReleaseHeap();
// What the allocator is told: keep freed memory (true), or its own settings and freed memory
// handed back (false). A test may replace it.
extern void (*ApplyHeapSettings)(bool keep);

}  // namespace QueryWorker
