#pragma once
// A report laid out on pages: the layout (Layout.h) applied to the rows of its data.
//
// Building a Document lays out every band once:
//  - each detail band is a copy of the detail section given to Layout::formatDetail with its
//    row; text boxes take their column's text from that row; the page header and the report
//    header show the first row, the page footer and the report footer the last one;
//  - text is broken into lines inside its control's width; a can-grow control with more lines
//    than fit grows downward, the controls that start below its bottom move down by as much,
//    and its band grows with them;
//  - bands flow down the printable area (paper less the layout's margins): report header,
//    then on every page the page header at the top and the page footer at the bottom, the
//    detail bands in row order, a band that does not fit going to the next page;
//  - a layout wider than the printable area, or whose page header, tallest detail band and
//    page footer together are taller than it, is shrunk evenly (scale()) so that one detail
//    band fits one page.
// The result is a list of pages of placed items: each control that prints, with its text as
// broken into lines and its rectangle in twips, so tests and callers check the content without
// looking at pixels. Painting draws exactly these items, at any resolution.
#include "platform/Printer.h"
#include "platform/report/Layout.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QRect>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;

namespace Report {

struct TextLine {
    QString text;
    qreal width = 0;  // twips
};

struct PlacedItem {
    ControlKind kind = ControlKind::Label;
    QString control;    // the control's name
    QString section;    // the name of the section it belongs to
    int row = -1;       // the detail row it shows; -1 outside the detail bands
    QRect local;        // twips within its band, after growing and moving down
    QRect rect;         // twips on the page, from the top-left corner of the printable area,
                        // before the page's scale is applied
    QString text;       // labels and text boxes: the text shown
    QList<TextLine> lines;  // that text broken into lines
    qreal lineHeight = 0;   // twips
    qreal ascent = 0;       // twips
    QFont font;             // sized in twips (see Fonts.h)
    Align align = Align::Left;
    bool canGrow = false;
    bool opaque = false;
    QColor backColour;
    QColor colour;
    QImage picture;

    QStringList lineTexts() const;
};

struct Page {
    QList<PlacedItem> items;
    // The first item of that control (name without regard to case), or nullptr.
    const PlacedItem* find(const QString& control) const;
    // Every item of that control on the page (one per detail band).
    QList<const PlacedItem*> findAll(const QString& control) const;
};

class Document
{
public:
    // Lays the layout out for the rows on paper of the given size (A4 unless said otherwise),
    // in the layout's orientation.
    Document(const Layout& layout, const Db::Recordset& rows, const QPageSize& paper = QPageSize(QPageSize::A4));

    const Layout& layout() const { return m_layout; }
    const QList<Page>& pages() const { return m_pages; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    // 1, or less when the layout was shrunk to fit the page.
    double scale() const { return m_scale; }
    // Paper, orientation and the layout's margins.
    QPageLayout pageLayout() const;

    // Paints one page; the painter's origin is the top-left corner of the printable area and
    // dpi the device's resolution.
    void paintPage(QPainter& painter, int page, double dpi) const;
    // The whole sheet of one page (paper size, white) at a resolution.
    QImage pageImage(int page, double dpi) const;
    // Prints every page on a paged device (a QPrinter, a QPdfWriter …): sets its page layout
    // (its own paper size is kept, and the pages are laid out again for it when it differs),
    // starts the job and paints. False with the error set when the device refuses the job.
    bool print(QPagedPaintDevice& device, Printer::Error* error = nullptr) const;
    // Writes the pages as a PDF file, atomically (a temporary file renamed when complete); false
    // with the error set when it cannot be written.
    bool writePdf(const QString& path, Printer::Error* error = nullptr) const;

private:
    void build();

    Layout m_layout;
    Db::Recordset m_rows;
    QPageSize m_paper;
    double m_scale = 1.0;
    QList<Page> m_pages;
};

}  // namespace Report
