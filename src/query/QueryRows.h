#pragma once
// The column sets and row contents of the query and batch-print lists, per kind of record.
#include "query/KeywordQuery.h"
#include "query/ResultList.h"

namespace QueryRows {

// The query list's columns; atLoad gives the incoming set as the window loads ("文件主题").
QVector<ResultList::Column> QueryColumns(KeywordQuery::Kind kind, bool atLoad = false);
// The batch-print list's three columns (number, name, date).
QVector<ResultList::Column> PrintColumns(KeywordQuery::Kind kind, bool atLoad = false);

// The record columns the rows are made of (what a run needs to read).
QStringList QueryColumnsRead(KeywordQuery::Kind kind);
QStringList PrintColumnsRead(KeywordQuery::Kind kind);

// The list rows of the found records, in the order found.
QVector<ResultList::Row> QueryListRows(KeywordQuery::Kind kind, const KeywordQuery::Run& run);
QVector<ResultList::Row> PrintListRows(KeywordQuery::Kind kind, const KeywordQuery::Run& run);

// A stored date as the lists show it: yyyy-mm-dd; empty for NULL, the text itself when it is
// no date.
QString ListDate(const QVariant& value);

}  // namespace QueryRows
