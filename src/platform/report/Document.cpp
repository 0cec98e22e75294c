/*
 * Turns a Layout and its recordset into pages of placed items, then paints those pages. The
 * constructor runs build. build breaks text into lines through a Measurer cache and lays out each
 * section for a row into a Band with layoutBand, where grown text boxes push lower controls down.
 * It then flows the bands onto Pages between page headers and footers and picks m_scale. Every
 * rectangle stays in unscaled twips; only paintPage applies dpi and m_scale, and pageImage, print
 * and writePdf all paint through it.
 */
#include "platform/report/Document.h"

#include "platform/Files.h"
#include "platform/report/Fonts.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Report {
namespace {

constexpr double kTwipsPerPoint = 20.0;
constexpr double kTwipsPerInch = 1440.0;
// Lines and outlines are one pixel of a 96-dpi screen wide.
constexpr double kPenTwips = 15.0;

// The result of breaking one text for one font and width: its lines, plus the line height and
// baseline ascent in the font's units, which reportFont sizes as twips.
struct Measured {
    QList<TextLine> lines;
    qreal lineHeight = 0;
    qreal ascent = 0;
};

// Line breaking is the costly part of a layout; fixed captions repeat on every band.
class Measurer
{
public:
    // Returns the cached result for the same font, width and text, so the text is broken only on
    // the first request. The 0x1f separators keep the parts of the key apart, so width 12 with
    // text "3…" cannot match width 123 with text "…".
    const Measured& measure(const QString& text, const QFont& font, int width)
    {
        const QString key = font.key() + QChar(0x1f) + QString::number(width) + QChar(0x1f) + text;
        auto it = m_cache.find(key);
        if (it != m_cache.end())
            return *it;
        return *m_cache.insert(key, breakLines(text, font, width));
    }

private:
    static Measured breakLines(const QString& text, const QFont& font, int width)
    {
        Measured m;
        const QFontMetricsF fm(font);
        // Line height is ascent plus descent with no leading, so lines sit exactly that far apart.
        // Empty text yields no lines but still carries these metrics.
        m.lineHeight = fm.ascent() + fm.descent();
        m.ascent = fm.ascent();
        if (text.isEmpty())
            return m;
        // CRLF is listed first so that it counts as one break rather than two.
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        QTextOption option;
        // Breaks at word boundaries where it can, and inside a word that is wider than the
        // control.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (const QString& paragraph : text.split(breaks)) {
            // A blank paragraph keeps its place as an empty line, so the text after it stays one
            // line lower.
            if (paragraph.isEmpty()) {
                m.lines.append(TextLine());
                continue;
            }
            QTextLayout layout(paragraph, font);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // A zero or negative control width is treated as 1.
                line.setLineWidth(std::max(1, width));
                // Each line keeps its slice of the paragraph and its natural width, which
                // paintText uses to centre or right-align it.
                m.lines.append({paragraph.mid(line.textStart(), line.textLength()), line.naturalTextWidth()});
            }
            layout.endLayout();
        }
        return m;
    }

    QHash<QString, Measured> m_cache;
};

// One section laid out for one row: its height after growth, and its items in band-local twips.
struct Band {
    int height = 0;
    QList<PlacedItem> items;
};

bool isText(ControlKind k)
{
    return k == ControlKind::Label || k == ControlKind::TextBox;
}

// Builds the band for one section and row. Each visible control becomes a PlacedItem, and text
// controls get their text measured into lines. Growth of can-grow boxes then pushes lower controls
// down and lengthens the band.
Band layoutBand(const Section& section, const Row& row, const FontSpec& defaultFont, Measurer& measurer)
{
    Band band;
    QList<int> growth;
    for (const Control& c : section.controls) {
        if (!c.visible)
            continue;
        PlacedItem item;
        item.kind = c.kind;
        item.control = c.name;
        item.section = section.name;
        // Only detail items record their row index; header and footer items keep -1.
        item.row = section.kind == SectionKind::Detail ? row.index() : -1;
        item.local = c.rect;
        item.align = c.align;
        item.canGrow = c.canGrow;
        item.opaque = c.opaque;
        item.backColour = c.backColour;
        item.colour = c.colour;
        item.picture = c.picture;
        int grow = 0;
        if (isText(c.kind)) {
            // A text box shows the row's column text, which is empty for an invalid row; a label
            // shows its caption.
            item.text = c.kind == ControlKind::TextBox ? row.text(c.field) : c.caption;
            item.font = reportFont(c.fontSpec.value_or(defaultFont));
            const Measured& m = measurer.measure(item.text, item.font, c.rect.width());
            item.lines = m.lines;
            item.lineHeight = m.lineHeight;
            item.ascent = m.ascent;
            // A single line never grows its box, even when the face is a little taller.
            const int needed = static_cast<int>(std::ceil(m.lineHeight * m.lines.size()));
            // Example: a line height of 250.4 with 3 lines needs ceil(751.2) = 752, so a 240-high
            // can-grow box grows by 512.
            if (c.canGrow && m.lines.size() > 1 && needed > c.rect.height())
                grow = needed - c.rect.height();
        }
        band.items.append(item);
        growth.append(grow);
    }

    // Controls that start below a grown control move down with it (and with whatever moved it).
    const int n = static_cast<int>(band.items.size());
    QList<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // Sorting by top, then by height, visits upper items first, so the shifts of the items above
    // an item are settled before it is reached.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const QRect& ra = band.items[a].local;
        const QRect& rb = band.items[b].local;
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.height() < rb.height();
    });
    QList<int> shift(n, 0);
    int origBottom = 0, newBottom = 0;
    for (int oi = 0; oi < n; ++oi) {
        const int i = order[oi];
        const QRect& r = band.items[i].local;
        for (int oj = 0; oj < oi; ++oj) {
            const int j = order[oj];
            const QRect& rj = band.items[j].local;
            // An earlier item that ends at or above this one's top pushes it down by that item's
            // own shift plus its growth. Taking the maximum carries growth down a chain. Example:
            // A at 0–240 grows 240, B starts at 300 and C at 600; B shifts 240, and C gets
            // max(240, 240+0) = 240.
            if (rj.top() + rj.height() <= r.top())
                shift[i] = std::max(shift[i], shift[j] + growth[j]);
        }
    }
    for (int i = 0; i < n; ++i) {
        QRect& r = band.items[i].local;
        origBottom = std::max(origBottom, r.top() + r.height());
        r.translate(0, shift[i]);
        r.setHeight(r.height() + growth[i]);
        newBottom = std::max(newBottom, r.top() + r.height());
    }
    // The band grows only by how far the lowest bottom moved, so the empty space below the
    // controls is kept. Example: a 1000 section whose controls ended at 800 and now end at 1100
    // becomes 1300.
    band.height = section.height + std::max(0, newBottom - origBottom);
    return band;
}

// Copies each item, setting rect to its band-local rectangle moved down to y on the page.
void place(Page& page, const Band& band, int y)
{
    for (const PlacedItem& item : band.items) {
        PlacedItem placed = item;
        placed.rect = item.local.translated(0, y);
        page.items.append(placed);
    }
}

// Draws the optional background, then each line on its own baseline: the first sits one ascent
// below the top, and each next one lineHeight lower.
void paintText(QPainter& p, const PlacedItem& item)
{
    const QRectF r(item.rect);
    if (item.opaque)
        p.fillRect(r, item.backColour);
    if (item.lines.isEmpty())
        return;
    p.save();
    // A single line that is a little taller than its box keeps its descenders.
    p.setClipRect(QRectF(r.left(), r.top(), r.width(), std::max(r.height(), item.lineHeight)), Qt::IntersectClip);
    p.setFont(item.font);
    p.setPen(item.colour);
    qreal y = r.top() + item.ascent;
    for (const TextLine& line : item.lines) {
        qreal x = r.left();
        // Offsets use the measured natural width: a 1200-wide line in a 2000-wide box starts 400
        // in when centred and 800 in when right-aligned.
        if (item.align == Align::Centre)
            x += (r.width() - line.width) / 2;
        else if (item.align == Align::Right)
            x += r.width() - line.width;
        if (!line.text.isEmpty())
            p.drawText(QPointF(x, y), line.text);
        y += item.lineHeight;
    }
    p.restore();
}

void paintItem(QPainter& p, const PlacedItem& item)
{
    const QRectF r(item.rect);
    switch (item.kind) {
    case ControlKind::Label:
    case ControlKind::TextBox:
        paintText(p, item);
        break;
    case ControlKind::Rule:
        // A rule with area is filled; a rule with zero width or height is drawn as a line
        // kPenTwips wide.
        if (r.width() > 0 && r.height() > 0) {
            p.fillRect(r, item.colour);
        } else {
            p.setPen(QPen(item.colour, kPenTwips));
            p.drawLine(r.topLeft(), QPointF(r.left() + r.width(), r.top() + r.height()));
        }
        break;
    case ControlKind::Box:
        p.setPen(QPen(item.colour, kPenTwips));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        break;
    case ControlKind::Line:
        p.setPen(QPen(item.colour, kPenTwips));
        p.drawLine(r.topLeft(), QPointF(r.left() + r.width(), r.top() + r.height()));
        break;
    case ControlKind::Image:
        if (!item.picture.isNull())
            p.drawImage(r, item.picture);
        break;
    }
}

}  // namespace

// The text of each line in order, with an empty string for each blank line.
QStringList PlacedItem::lineTexts() const
{
    QStringList out;
    for (const TextLine& l : lines)
        out << l.text;
    return out;
}

// Case-insensitive linear search. The pointer refers into items, so it holds only while the page's
// items are unchanged.
const PlacedItem* Page::find(const QString& control) const
{
    for (const PlacedItem& item : items)
        if (item.control.compare(control, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

QList<const PlacedItem*> Page::findAll(const QString& control) const
{
    QList<const PlacedItem*> out;
    for (const PlacedItem& item : items)
        if (item.control.compare(control, Qt::CaseInsensitive) == 0)
            out << &item;
    return out;
}

Document::Document(const Layout& layout, const Db::Recordset& rows, const QPageSize& paper)
    : m_layout(layout), m_rows(rows), m_paper(paper)
{
    build();
}

// Converts twips margins to points (1440 twips, one inch, becomes 72 pt). Minimum margins of zero
// let the layout's own margins stand.
QPageLayout Document::pageLayout() const
{
    const QMargins& m = m_layout.margins;
    return QPageLayout(m_paper, m_layout.orientation,
                       QMarginsF(m.left() / kTwipsPerPoint, m.top() / kTwipsPerPoint, m.right() / kTwipsPerPoint,
                                 m.bottom() / kTwipsPerPoint),
                       QPageLayout::Point, QMarginsF(0, 0, 0, 0));
}

void Document::build()
{
    m_pages.clear();
    // Millimetres keep the paper's exact size (points are rounded to whole points).
    const QRectF printable = pageLayout().paintRect(QPageLayout::Millimeter);
    // Example: A4's 210 mm less two 1440-twip margins leaves 159.2 mm, which is 159.2 × 1440 /
    // 25.4 ≈ 9025.5 twips.
    const double contentWidth = printable.width() * kTwipsPerInch / 25.4;
    const double contentHeight = printable.height() * kTwipsPerInch / 25.4;

    Measurer measurer;
    const int count = m_rows.recordCount();
    // Headers show the first row and footers the last. With no rows both Rows are invalid, so
    // their text boxes show empty text.
    const Row first(&m_rows, 0);
    const Row last(&m_rows, count - 1);
    // A missing section yields an empty band of height 0, which places nothing and takes no space.
    auto bandOf = [&](SectionKind kind, const Row& row) {
        const Section* s = m_layout.section(kind);
        return s ? layoutBand(*s, row, m_layout.font, measurer) : Band();
    };
    const Band reportHeader = bandOf(SectionKind::ReportHeader, first);
    const Band pageHeader = bandOf(SectionKind::PageHeader, first);
    const Band pageFooter = bandOf(SectionKind::PageFooter, last);
    const Band reportFooter = bandOf(SectionKind::ReportFooter, last);

    QList<Band> details;
    int tallest = 0;
    if (const Section* detail = m_layout.section(SectionKind::Detail)) {
        for (int r = 0; r < count; ++r) {
            // Each row gets its own copy of the detail section, so what formatDetail changes for
            // one row never reaches the next.
            Section band = *detail;
            const Row row(&m_rows, r);
            if (m_layout.formatDetail)
                m_layout.formatDetail(band, row);
            details.append(layoutBand(band, row, m_layout.font, measurer));
            tallest = std::max(tallest, details.last().height);
        }
    }

    // Shrink a layout that is wider than the paper, or too tall for one detail band a page.
    m_scale = 1.0;
    if (m_layout.width > contentWidth)
        m_scale = contentWidth / m_layout.width;
    // Example: page header 870 plus tallest detail 14430 with no footer needs 15300 twips. On A4
    // with 1000 top and 1440 bottom margins the content height is about 14397.8, so the scale
    // becomes about 0.941.
    const int needed = pageHeader.height + tallest + pageFooter.height;
    if (needed * m_scale > contentHeight)
        m_scale = contentHeight / needed;
    // Page height is in unscaled twips. The epsilon keeps floating error from flooring the 15300
    // of the example to 15299, which would push a band that exactly fills the page onto a new
    // page.
    const int pageHeight = static_cast<int>(std::floor(contentHeight / m_scale + 1e-6));
    // The page footer always sits at the bottom of the page, however little detail the page holds.
    const int footerTop = pageHeight - pageFooter.height;

    Page page;
    int y = 0;
    bool pageHasDetail = false;
    auto startPage = [&] {
        page = Page();
        y = 0;
        pageHasDetail = false;
    };
    auto finishPage = [&] {
        place(page, pageFooter, footerTop);
        m_pages.append(page);
    };
    // Places a band at y, first closing the page and opening a new one with its page header when
    // the band would run into the footer. A band of height 0 never breaks. A detail band is placed
    // even if it overflows when the page holds no detail yet, so it never leaves a page with only
    // headers.
    auto fit = [&](const Band& band, bool isDetail) {
        if (band.height > 0 && y + band.height > footerTop && (pageHasDetail || !isDetail)) {
            finishPage();
            startPage();
            place(page, pageHeader, y);
            y += pageHeader.height;
        }
        place(page, band, y);
        y += band.height;
        pageHasDetail = pageHasDetail || isDetail;
    };

    // The first page carries the report header above the page header; later pages start with the
    // page header at 0.
    startPage();
    place(page, reportHeader, y);
    y += reportHeader.height;
    place(page, pageHeader, y);
    y += pageHeader.height;
    for (const Band& band : details)
        fit(band, true);
    // The report footer is fitted only when it has height or items, so an absent one adds no page.
    if (reportFooter.height > 0 || !reportFooter.items.isEmpty())
        fit(reportFooter, false);
    // The last page gets its footer here, so there is always at least one page, even with no rows.
    finishPage();
}

void Document::paintPage(QPainter& painter, int page, double dpi) const
{
    if (page < 0 || page >= m_pages.size())
        return;
    painter.save();
    // Maps twips to device pixels, m_scale included: at 600 dpi and scale 1, one twip is 600/1440
    // ≈ 0.417 pixel. save and restore keep the scale from piling up when print paints page after
    // page with one painter.
    const double factor = dpi / kTwipsPerInch * m_scale;
    painter.scale(factor, factor);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    for (const PlacedItem& item : m_pages[page].items)
        paintItem(painter, item);
    painter.restore();
}

QImage Document::pageImage(int page, double dpi) const
{
    const QPageLayout pl = pageLayout();
    // The image covers the whole sheet at the rounded dpi.
    const QRect full = pl.fullRectPixels(static_cast<int>(std::lround(dpi)));
    QImage image(full.size(), QImage::Format_RGB32);
    // Example: 600 dpi is 600 / 0.0254 ≈ 23622 dots per metre.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QRectF paint = pl.paintRect(QPageLayout::Point);
    // Moves the origin to the printable area's corner, converting points to pixels at 72 points
    // per inch.
    painter.translate(paint.left() * dpi / 72.0, paint.top() * dpi / 72.0);
    paintPage(painter, page, dpi);
    return image;
}

bool Document::print(QPagedPaintDevice& device, Printer::Error* error) const
{
    const QPageSize paper = device.pageLayout().pageSize();
    // When the device has a different valid paper, a Document laid out again for that paper prints
    // instead. That Document finds the paper equal and prints itself.
    if (paper.isValid() && !paper.isEquivalentTo(m_paper))
        return Document(m_layout, m_rows, paper).print(device, error);

    // A printer's job is named after the layout it prints.
    if (auto* printer = dynamic_cast<QPrinter*>(&device); printer && printer->docName().isEmpty())
        printer->setDocName(m_layout.name);
    const QPageLayout wanted = pageLayout();
    device.setPageLayout(wanted);  // a printer may keep wider margins of its own: offset below
    QPainter painter;
    if (!painter.begin(&device)) {
        Printer::setError(error, Printer::kJobFailed, QStringLiteral("无法开始打印作业"));
        return false;
    }
    const double dpi = device.logicalDpiX();
    // Where the device keeps larger margins, the painter moves back by the difference so content
    // starts at the layout's margin. Example: wanted 72 pt against the device's 90 pt gives −18
    // pt, which is −150 pixels at 600 dpi.
    const QPointF offset = wanted.paintRect(QPageLayout::Point).topLeft() -
                           device.pageLayout().paintRect(QPageLayout::Point).topLeft();
    painter.translate(offset * dpi / 72.0);
    for (int i = 0; i < m_pages.size(); ++i) {
        // Every page after the first needs newPage; on failure the painter is ended before
        // returning.
        if (i > 0 && !device.newPage()) {
            painter.end();
            Printer::setError(error, Printer::kJobFailed, QStringLiteral("打印机无法换页"));
            return false;
        }
        paintPage(painter, i, dpi);
    }
    // end completes the job, so a failure there is reported too.
    if (!painter.end()) {
        Printer::setError(error, Printer::kJobFailed, QStringLiteral("打印作业未能完成"));
        return false;
    }
    return true;
}

bool Document::writePdf(const QString& path, Printer::Error* error) const
{
    // Made in memory, then written through the file layer: the file appears whole or not at all.
    QByteArray bytes;
    {
        // The writer and buffer live only inside this block, so both are gone before bytes is
        // handed to the file layer.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(m_layout.name);
        // print reads this resolution back as logicalDpiX to scale twips.
        writer.setResolution(600);
        // The writer's paper is m_paper, so print normally keeps these pages instead of laying
        // them out again.
        writer.setPageSize(m_paper);
        if (!print(writer, error))
            return false;
    }
    QString reason;
    if (!Files::writeAtomically(path, bytes, &reason)) {
        Printer::setError(error, Printer::kJobFailed, QStringLiteral("无法写入文件 ") + path + u'\n' + reason);
        return false;
    }
    return true;
}

}  // namespace Report
