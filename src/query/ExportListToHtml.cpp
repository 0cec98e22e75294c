/*
 * Builds the query list's HTML page as one text: pageParts makes the head and the header row,
 * rowBlock adds each row whose checked flag equals saveChecked, and kFooter closes the table.
 * BuildHtmlPage returns that text at once. ExportListToHtml builds the same text under a wait
 * cursor, moves the progress strip through the optional HtmlProgress callbacks with set pauses and
 * event pumping, then writes it in the code page through Files::writeAtomically. Both refuse when
 * the columns before the last add up to 10 twips or less. The Restore guard undoes the list shrink
 * and the cursor on every return.
 */
#include "query/ExportListToHtml.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Dialogs.h"
#include "platform/Database.h"

#include <QApplication>

#include <cmath>

namespace modGeneral {
namespace {

const QString CRLF = QStringLiteral("\r\n");

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// Whether the list's column is written: the first always, the last (the match column) never,
// the others while wider than 10 twips.
QVector<int> writtenColumns(const QVector<ResultList::Column>& columns)
{
    QVector<int> written;
    const int n = static_cast<int>(columns.size());
    // The bound n − 1 leaves the last column out. A column exactly 10 twips wide is not written.
    // With one column or none the result would be empty, but pageParts refuses those first, since
    // their total is 0.
    for (int i = 0; i < n - 1; ++i)
        if (i == 0 || columns[i].width > 10)
            written << i;
    return written;
}

// A caption that merely contains one of these words counts. Such columns are left-aligned in the
// body; every other column is centred.
bool leftAligned(const QString& caption)
{
    for (const char* word : {"主题", "处理结果", "提要", "图纸发放", "作废回收"})
        if (caption.contains(QString::fromUtf8(word)))
            return true;
    return false;
}

// Page layout items 1 to 14.
QString pageHead(const HtmlPageInput& in)
{
    // Formatted once because either branch below states the window of days.
    const QString days = QString::number(in.days);
    QString s;
    s += QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF;
    s += QStringLiteral("<title>") + esc(in.title) + QStringLiteral("</title>") + CRLF;
    s += QStringLiteral("<meta http-equiv=Content-Type content=text/html; charset=gb2312>") + CRLF;
    s += QStringLiteral("<style type=text/css>") + CRLF + QStringLiteral("<!--") + CRLF;
    s += QStringLiteral(".FontStyle {  font-family: 宋体; font-size: 9pt; font-style: normal; Color: #000000; "
                        "text-decoration: none}") +
         CRLF;
    s += QStringLiteral("-->") + CRLF + QStringLiteral("</style></head>") + CRLF;
    s += QStringLiteral("<body bgColor=#FFFFFF>") + CRLF;
    // The version is shown as major.minor, so 3 and 12 give "3.12".
    s += QStringLiteral("<p align=right><td bgColor=#ffffff><font class=fontstyle><font Color=#339900>Ledgerkeeper ") +
         QString::number(in.majorVersion) + u'.' + QString::number(in.minorVersion) +
         QStringLiteral("</font></font></td></p>") + CRLF;
    s += QStringLiteral("<p align=center><td bgColor=#FFFFFF><font face=黑体 size=+3 Color=#000000>") + esc(in.heading) +
         QStringLiteral("</font></td></p>") + CRLF;
    s += QStringLiteral("<p align=center><td bgColor=#FFFFFF><font face=宋体 size=3 Color=#00000>（截至 ") +
         in.today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("）</font></td></p>") + CRLF;
    s += QStringLiteral("<p font face=宋体 class=fontstyle>    &nbsp;&nbsp;&nbsp;&nbsp;本网页由 Ledgerkeeper 自动生成。"
                        "下表各列宽度取决于查询列表中相应列的宽度，隐藏某列仅需将该列宽度设为零！<br>&nbsp;&nbsp;&nbsp;&nbsp;软件对"
                        "<font Color=#000000> 新记录 </font>可以采取 <font Color=#339900>图像或字体颜色</font> "
                        "两种方式进行标记。当前系统设置如下：</font><br>");
    // markByImage picks which explanation of the marking follows. Both texts state the same window
    // of days.
    if (in.markByImage)
        s += QStringLiteral("<font face=宋体 class=fontstyle><font Color=#339900>&nbsp;&nbsp;&nbsp;&nbsp;● 标记方式：图像标记。"
                            "<br>&nbsp;&nbsp;&nbsp;&nbsp;● 新记录范围：新记录下限日期为当前日期前推 ") +
             days + QStringLiteral(" 天。</font></font></p>");
    else
        s += QStringLiteral("<font face=宋体 class=fontstyle><font Color=#339900>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                            "● 标记方式：字体颜色(蓝色)标记。&nbsp;&nbsp;● 新记录范围：新记录下限日期为当前日期前推 ") +
             days + QStringLiteral(" 天。</font></font></p>");
    // rowCount is printed as given. It is not counted from the rows written below, so it can
    // differ from them when saveChecked filters rows out.
    s += QStringLiteral("<div><p align=right><font face=宋体 class=fontstyle><font Color=#000000>下表记录共 ") +
         QString::number(in.rowCount) + QStringLiteral(" 条。</font></p></div>");
    s += QStringLiteral("<table width=100% border=1 cellspacing=0 cellpadding=0 height=22>") + CRLF;
    return s;
}

// A row is new when its date is on or after today − N + 1; a date that cannot be read is not new.
bool isNew(const HtmlPageInput& in, const ResultList::Row& row)
{
    // A list with 8 columns or fewer carries its date at index 3, a wider one at index 4. With
    // days 7 and today on day 10, the bound is day 10 − 7 + 1 = day 4, so days 4 to 10 (seven
    // days) are new.
    const int dateColumn = in.columns.size() <= 8 ? 3 : 4;
    // value() yields an empty text when the row is shorter than the date column. Whatever
    // Db::parseDate returns then, only a valid result can make the row new.
    const QDateTime d = Db::parseDate(row.cells.value(dateColumn).trimmed());
    return d.isValid() && d.date() >= in.today.addDays(-in.days + 1);
}

QString rowBlock(const HtmlPageInput& in, const QVector<int>& written, const ResultList::Row& row)
{
    const bool fresh = isNew(in, row);
    // Blue is used only when new rows are marked by colour. In image mode, only the first cell
    // carries the marker.
    const bool blue = fresh && !in.markByImage;
    QString s = QStringLiteral("<tr>") + CRLF;
    const QString first = esc(row.cells.value(0).trimmed());
    // The first column is always written here, so an empty first cell stays empty instead of
    // becoming "/".
    if (!fresh)
        s += QStringLiteral("<td height=24 class=FontStyle>") + first + QStringLiteral("</td>") + CRLF;
    else if (in.markByImage)
        s += QStringLiteral("<td height=24 class=FontStyle>") + first + QStringLiteral(" <img src=\"") + esc(in.markerImage) +
             QStringLiteral("\" width=36 height=12></td>") + CRLF;
    else
        s += QStringLiteral("<td height=24 class=FontStyle><font Color=#3333FF>") + first + QStringLiteral("</font></td>") +
             CRLF;
    for (int i : written) {
        if (i == 0)
            continue;
        QString text = row.cells.value(i).trimmed();
        // An empty cell becomes "/", so that no body cell is left blank.
        if (text.isEmpty())
            text = QStringLiteral("/");
        s += QStringLiteral("<td height=24 class=FontStyle align=") +
             (leftAligned(in.columns[i].caption) ? QStringLiteral("Left") : QStringLiteral("Center")) +
             (blue ? QStringLiteral(" ><font Color=#3333FF>") : QStringLiteral(" >")) + esc(text) +
             (blue ? QStringLiteral("</font></td>") : QStringLiteral("</td>")) + CRLF;
    }
    s += QStringLiteral("</tr>") + CRLF;
    return s;
}

QString shareText(int width, int total)
{
    // Up to 15 significant digits. A width of 1000 out of 3000 gives "33.3333333333333". Hidden
    // columns count in the total but are not written, so the written shares can add up to less
    // than 100.
    return QString::number(double(width) / double(total) * 100.0, 'g', 15);
}

// Computed once and shared by BuildHtmlPage and ExportListToHtml, so both produce the same head,
// header and column choice.
struct PageParts {
    QString head;
    QString header;
    QVector<int> written;
};

std::optional<PageParts> pageParts(const HtmlPageInput& in)
{
    PageParts parts;
    parts.head = pageHead(in);
    const int n = static_cast<int>(in.columns.size());
    int total = 0;
    for (int i = 0; i < n - 1; ++i)
        total += in.columns[i].width;
    // This refusal also keeps the division in shareText away from a zero total.
    if (total <= 10)
        return std::nullopt;
    parts.written = writtenColumns(in.columns);
    parts.header = QStringLiteral("<tr>") + CRLF + QStringLiteral("<tr bgColor=#FFFFFF>");
    for (int i : parts.written)
        parts.header += QStringLiteral("<td height=28 width=") + shareText(in.columns[i].width, total) +
                        QStringLiteral("% class=FontStyle align=center>") + esc(in.columns[i].caption) +
                        QStringLiteral("</td>");
    parts.header += QStringLiteral("</tr></tr>") + CRLF;
    return parts;
}

// Closes the table opened at the end of pageHead, then ends the body and the document.
const QString kFooter = QStringLiteral("</table>") + CRLF +
                        QStringLiteral("<br><br><div><p align=center><font class=fontstyle ><font Color=#339900>"
                                       "建议采用网页浏览器 800×600分辨率 进行浏览<br><br></font></p></tr></div>"
                                       "</body>") +
                        CRLF + QStringLiteral("</html>") + CRLF;

}  // namespace

std::optional<QString> BuildHtmlPage(const HtmlPageInput& input)
{
    const auto parts = pageParts(input);
    if (!parts)
        return std::nullopt;
    QString page = parts->head + parts->header;
    // With saveChecked false, only the unchecked rows go onto the page.
    for (const ResultList::Row& row : input.rows)
        if (row.checked == input.saveChecked)
            page += rowBlock(input, parts->written, row);
    return page + kFooter;
}

bool ExportListToHtml(const HtmlPageInput& input, const QString& path, const HtmlProgress& progress, QString* error)
{
    // Set before anything can fail, so a failed write leaves it true. Only the hidden-column
    // refusal clears it.
    HtmlPageWritten = true;
    auto info = [&](const QString& text) {
        if (progress.setInfo)
            progress.setInfo(text);
    };
    auto bar = [&](int twips) {
        if (progress.setBarWidth)
            progress.setBarWidth(twips);
    };
    // Restore's destructor puts the cursor back on each of the three returns below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // However the writer ends, the list gets its height back and the pointer is normal.
    struct Restore {
        const HtmlProgress& progress;
        ~Restore()
        {
            if (progress.shrinkList)
                progress.shrinkList(false);
            QApplication::restoreOverrideCursor();
        }
    } restore{progress};

    bar(0);
    if (progress.shrinkList)
        progress.shrinkList(true);
    info(QStringLiteral("正在连接查询记录集，并从中采集数据源……"));
    // The pauses hold each message on screen for a set time. No work is done during them.
    Clock::pause(2000);
    info(QStringLiteral("数据采集已完成，正在准备磁盘缓冲区……"));
    Clock::pause(1000);
    const auto parts = pageParts(input);
    if (!parts) {
        Dialogs::msgBox(QStringLiteral("无法保存：不能隐藏所有列。   "), Dialogs::Style::Information, QStringLiteral("错误"));
        HtmlPageWritten = false;
        // True is returned so that the caller tells this refusal apart from a write failure by
        // HtmlPageWritten.
        return true;
    }
    QString page = parts->head + parts->header;
    const int m = static_cast<int>(input.rows.size());
    // With the default strip width of 9000, a full bar is 8850 twips.
    const int full = progress.stripWidth - 150;
    for (int r = 0; r < m; ++r) {
        const ResultList::Row& row = input.rows[r];
        if (row.checked == input.saveChecked)
            page += rowBlock(input, parts->written, row);
        // The strip moves on every 256 rows and at the end; the page comes from the snapshot.
        if ((r & 255) == 0 || r == m - 1) {
            // With 600 rows, updates happen at r = 0, 256, 512 and 599. At r = 256 the bar is
            // lround(8850 × 257 / 600) = 3791. The text shows floor(257/600×100 − 1) = 41%, and
            // 99% at the last row. With no rows the loop never runs, so nothing divides by zero.
            bar(static_cast<int>(std::lround(double(full) * (r + 1) / m)));
            info(QStringLiteral("正在将数据写入磁盘缓冲区，当前完成进度 ") +
                 QString::number(static_cast<int>(std::floor(double(r + 1) / m * 100.0 - 1.0))) + u'%');
            // Window events run here. The list can change meanwhile, but the page is built from
            // the input snapshot.
            Clock::doEvents();
        }
    }
    page += kFooter + CRLF;  // the file ends with one more line break than the page
    info(QStringLiteral("正在写入文件……"));
    Clock::pause(2000);

    // On failure, error is filled and false returned. HtmlPageWritten stays true and Restore still
    // runs.
    if (!Files::writeAtomically(path, CodePage::fromUnicode(page), error))
        return false;
    // The bar goes 50 twips past the loop's full width, to 8900 by default.
    bar(full + 50);
    info(QStringLiteral("已成功写入文件，已完成 100%"));
    Clock::pause(500);
    info(QStringLiteral("正在清除文件缓冲区……"));
    Clock::pause(1000);
    return true;
}

}  // namespace modGeneral
