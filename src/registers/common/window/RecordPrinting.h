#pragma once
// Entry points of the printing subsystem that the register windows' print command calls for the
// designed-template and document-template print styles. The printing subsystem sets them when it
// is part of the program; while a hook is empty the print command reports that no print
// template is set, as it does for a missing template path.
#include <QString>

#include <functional>

namespace RecordPrinting {

// Prints the first row of the kind's label table through the designed template
// (kind 1 incoming, 2 outgoing, 3 drawings). Returns at once; the designer window prints.
inline std::function<void(int kind)> PrintWithTemplate;
// Prints the one record of table into the document template at templatePath, filling the
// columns named in the comma list fieldList; returns when printing has finished.
inline std::function<void(const QString& fieldList, const QString& templatePath, const QString& table, bool visible)>
    PrintRecordToWord;

}  // namespace RecordPrinting
