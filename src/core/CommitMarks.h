#pragma once
// Marks that tie a set of files (Files::Commit::decideByRecords) to the records' transaction it
// goes with: the mark is written in that transaction, so a start that finds the set interrupted
// finishes it when the mark is in the user's database and undoes it when it is not. The table
// holds only the marks of sets not yet settled.
#include <QSqlDatabase>
#include <QString>

namespace CommitMarks {

// Writes mark in db's open transaction (the table is made on first use). False when it failed.
bool write(const QSqlDatabase& db, const QString& mark);
// Removes a mark once its set is settled; a mark left behind does no harm.
void remove(const QSqlDatabase& db, const QString& mark);

}  // namespace CommitMarks
