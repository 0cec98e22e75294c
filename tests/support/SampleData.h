#pragma once
// Realistic record rows in bulk, for tests and benchmarks that need a full table.
#include <QSqlDatabase>
#include <QString>

// Appends count rows to infile (or labelofinfile) in one transaction. Row i (from 0) has the
// receive number "Co.-I-R1-N1-<serial>" with its 5-digit serial i + 1, a receive date in
// 2004, Chinese texts in the name, unit and summary columns, and the class positions 0/0.
// Returns false when an insert failed.
bool fillInfile(const QSqlDatabase& db, int count, const QString& table = QStringLiteral("infile"));

// Overwrites one page in the middle of a database file, keeping its length (the file must hold
// more than ten pages). keepTime sets its modification time back to what it was, else it is set
// one second later. Returns false when the file could not be damaged so.
bool damageMiddlePage(const QString& path, bool keepTime);
