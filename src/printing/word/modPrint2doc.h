#pragma once
// Printing the record of a label table through a document template: the template's private copy
// gets each listed column's value at the bookmark named by the column's caption, the word
// processor turns the copy into a PDF, and the PDF goes to the default printer. The register
// windows reach it through RecordPrinting::PrintRecordToWord.
#include <QString>

namespace modPrint2doc {

// Prints the one record of table (labelofinfile, labelofoutfile or labelofdrawing) into the
// template at templatePath, filling the columns of the comma list fieldList. Returns when the
// job is with the spooler or after a message. The conversion always runs without a window, so
// visible has no effect. A call made while a print runs does nothing. When the system has no
// printer, the clerk is offered to save the filled document as a PDF file instead.
void PrintRecordToWord(const QString& fieldList, const QString& templatePath, const QString& table, bool visible);

// True while a print runs (its wait lets window events run).
bool IsPrinting();

// The texts of the progress window and the messages.
QString ProgressText();
// The no-printer message with its question: save the filled document as a PDF file?
QString NoPrinterText();

}  // namespace modPrint2doc
