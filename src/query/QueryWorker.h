#pragma once
// Runs a keyword query away from the window thread, on a read-only connection of its own to
// the user's database, so the window stays responsive; the result comes back to the receiver
// on the window thread, and is dropped when the receiver is gone by then.
#include "query/KeywordQuery.h"

#include <QObject>

#include <functional>

namespace QueryWorker {

void Start(QObject* receiver, KeywordQuery::Kind kind, const QString& line, KeywordQuery::Dialect dialect,
           bool currentYearOnly, const QString& currentYear, const QStringList& wanted,
           std::function<void(KeywordQuery::Run)> done);

// Waits until every started query has ended (program exit, tests).
void WaitForAll();

}  // namespace QueryWorker
