#pragma once
// The field list files of the document-template style (in_W.fmt, out_W.fmt, drw_W.fmt): a free
// text head, then one INI section named by the record kind whose key "Fields" holds the column
// names, comma-joined, as a chunked value. GB18030, lines ended by CR LF.
#include <QDateTime>
#include <QString>

namespace WordFieldListFile {

// The head (eleven lines, each ended by CR LF) stamped with when.
QString head(const QDateTime& when);

// Creates the file anew (head, then the section with fieldList under "Fields"). The head is
// written through a temporary file and a rename. False when the file cannot be written (for
// example when its folder is missing).
bool write(const QString& path, const QString& section, const QString& fieldList, const QDateTime& when);

}  // namespace WordFieldListFile
