#pragma once
// The HTML page of a query result list: an index of the found records with their columns at
// the list's widths (as shares of the page), the saved rows in the list's order, and a mark on
// records newer than a number of days. The page is written in the GBK code page (GB18030
// bytes) and declares gb2312.
#include "query/ResultList.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace modGeneral {

// What the page is made from: a snapshot of the list taken when the save starts, so that
// sorting or checking rows while the page is written changes nothing on it.
struct HtmlPageInput {
    QString title;
    QString heading;
    QVector<ResultList::Column> columns;
    QVector<ResultList::Row> rows;
    bool saveChecked = true;  // the checked rows are saved, else the unchecked ones
    int rowCount = 0;         // the count the page states
    int days = 7;             // N: a row dated on or after today − N + 1 is new
    QString markerImage;      // the marker image's bare file name
    bool markByImage = true;  // else new rows are written in blue
    QDate today;
    int majorVersion = 0;
    int minorVersion = 0;
};

// The page's text (the file written adds one more line break). None when every written column is hidden
// (their widths add up to 10 twips or less). Texts from the list, the title and the heading
// are HTML-escaped; a text without "<", ">", "&" or '"' stands as it is.
std::optional<QString> BuildHtmlPage(const HtmlPageInput& input);

// The query window's progress strip while the page is written.
struct HtmlProgress {
    std::function<void(const QString&)> setInfo;      // lblInfo
    std::function<void(int twips)> setBarWidth;       // lblProgress
    std::function<void(bool shrunk)> shrinkList;      // ListView1 at 3135 (true) or 3575 twips
    int stripWidth = 9000;                            // width of Shape1 in twips
};

// Set True when ExportListToHtml starts, False when it refuses because every column is hidden.
inline bool HtmlPageWritten = false;

// Writes the page to path through a temporary file renamed into place, driving the progress
// strip with its pauses. Returns false with error filled when the file could not be written
// (HtmlPageWritten stays True then, as the caller reports the failure itself); a refusal for
// hidden columns shows its message and returns true with HtmlPageWritten False.
bool ExportListToHtml(const HtmlPageInput& input, const QString& path, const HtmlProgress& progress,
                      QString* error = nullptr);

}  // namespace modGeneral
