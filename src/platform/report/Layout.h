#pragma once
// The report engine's layout model: a banded report described as data.
//
// How a layout is built and shown (the whole API in four steps):
//
//  1. Describe the layout as data, in twips (1440 to the inch), each control relative to the
//     top-left corner of its section. The builders return the new control for chained settings:
//
//       Report::Layout l;
//       l.name = "rptExample"; l.width = 8805; l.margins = {1440, 1000, 1440, 1440};
//       l.font = {"宋体", 9};                                  // report default font
//       auto& head = l.addSection(Report::SectionKind::PageHeader, "Section2", 870);
//       head.image("Image1", {330, 75, 660, 525}, Report::logoPicture());
//       head.rule("Shape1", {345, 705, 8205, 30}, QColor(64, 64, 64));
//       auto& d = l.addSection(Report::SectionKind::Detail, "Section1", 14430);
//       d.label("Label28", {480, 330, 8040, 390}, "标题").font({"楷体_GB2312", 21.75}).centred();
//       d.textBox("txtNo", {6015, 1275, 2595, 240}, "RequisitionNo").font(hei).grows();
//       d.box("Shape11", {1140, 6825, 195, 195});             // tick box
//       d.line("Line1", {585, 11790, 2865, 0});
//       d.label("Label15", {6060, 2385, 1470, 255});          // filled at run time
//
//     Sections print in the order report header, page header, detail (once per row),
//     page footer, report footer, whatever order they were added in. Text boxes show the
//     column of the same name of the row, found without regard to case.
//
//  2. Hooks for the layout's own code. An initialise step simply changes the layout before the
//     pages are built: layout.control("Label15")->caption = …; ->visible = false; ->rect.moveTop(…).
//     Cells computed per row go in formatDetail, which gets each detail band (a copy of the
//     detail section) with its row, so a report printed for several rows shows each row's own
//     values:
//
//       l.formatDetail = [](Report::Section& band, const Report::Row& row) {
//           band.control("Label15")->caption = row.text("indate").left(10);
//       };
//
//  3. Build the pages: Report::Document doc(layout, recordset) (Document.h) lays every band out
//     (growing cells, page breaks, shrinking a layout taller than the page so that each detail
//     band fits one page) and keeps the placed items of every page: what text, in which twips
//     rectangle. Paint them with doc.pageImage(), doc.print(printer) or doc.writePdf(path).
//
//  4. Show it: derive the report window from Report::PreviewWindow (PreviewWindow.h), which runs
//     the Initialize hook, builds the document from the window's data member and shows the
//     pages with a Print command, closing itself when another window becomes active.
//
// Fonts name the faces the layouts were drawn with (宋体, 黑体, 楷体_GB2312, 仿宋_GB2312, Arial,
// Arial Black); Fonts.h maps them to installed faces.
#include "platform/Database.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPageLayout>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace Report {

enum class SectionKind { ReportHeader, PageHeader, Detail, PageFooter, ReportFooter };

enum class ControlKind {
    Label,    // fixed text, or text the layout's code writes
    TextBox,  // shows a column of the row
    Rule,     // a rectangle filled with the control's colour
    Box,      // a rectangle outline (a box to tick)
    Line,     // a thin line from the rectangle's top-left to its bottom-right corner
    Image,    // a picture scaled into its rectangle
};

enum class Align { Left, Centre, Right };

struct FontSpec {
    QString family;  // as the layout names it; Fonts.h substitutes an installed face
    double points = 9;
    bool bold = false;
};

struct Control {
    QString name;
    ControlKind kind = ControlKind::Label;
    QRect rect;                     // twips, relative to the section's top-left corner
    QString caption;                // Label: its text
    QString field;                  // TextBox: the column it shows (any letter case)
    std::optional<FontSpec> fontSpec;  // none: the report's default font
    Align align = Align::Left;
    bool canGrow = false;           // grows downward to show all its lines instead of cutting them
    bool visible = true;
    bool opaque = false;            // back style: the rectangle is filled with backColour first
    QColor backColour = Qt::white;
    QColor colour = Qt::black;      // text, line, outline and fill colour
    QImage picture;

    // Chained settings for layout tables.
    Control& font(const FontSpec& f)
    {
        fontSpec = f;
        return *this;
    }
    Control& centred()
    {
        align = Align::Centre;
        return *this;
    }
    Control& rightAligned()
    {
        align = Align::Right;
        return *this;
    }
    Control& grows()
    {
        canGrow = true;
        return *this;
    }
    Control& hidden()
    {
        visible = false;
        return *this;
    }
    Control& background(const QColor& c)
    {
        opaque = true;
        backColour = c;
        return *this;
    }
    Control& withColour(const QColor& c)
    {
        colour = c;
        return *this;
    }
};

struct Section {
    SectionKind kind = SectionKind::Detail;
    QString name;
    int height = 0;  // twips
    QList<Control> controls;

    // Builders; each returns the new control (valid until the next control is added).
    Control& label(const QString& name, const QRect& rect, const QString& caption = QString());
    Control& textBox(const QString& name, const QRect& rect, const QString& field);
    Control& rule(const QString& name, const QRect& rect, const QColor& fill = Qt::black);
    Control& box(const QString& name, const QRect& rect);
    Control& line(const QString& name, const QRect& rect);
    Control& image(const QString& name, const QRect& rect, const QImage& picture);

    // A control by name, without regard to case; nullptr when absent.
    Control* control(const QString& name);
    const Control* control(const QString& name) const;
};

// One row of the report's data, as the hooks see it.
class Row
{
public:
    Row() = default;
    Row(const Db::Recordset* rows, int index) : m_rows(rows), m_index(index) {}
    bool isValid() const { return m_rows && m_index >= 0 && m_index < m_rows->recordCount(); }
    int index() const { return m_index; }
    // A column by name without regard to case; invalid/empty when absent or NULL.
    QVariant value(const QString& column) const;
    QString text(const QString& column) const;

private:
    const Db::Recordset* m_rows = nullptr;
    int m_index = -1;
};

struct Layout {
    QString name;
    int width = 0;                    // twips
    QMargins margins;                 // twips: left, top, right, bottom
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    FontSpec font{QStringLiteral("宋体"), 9};
    QList<Section> sections;

    // Per-row computed cells: called for every detail band with a copy of the detail section.
    std::function<void(Section& band, const Row& row)> formatDetail;

    // Adds a section (at most one of each kind; adding a kind again replaces it).
    Section& addSection(SectionKind kind, const QString& name, int height);
    Section* section(SectionKind kind);
    const Section* section(SectionKind kind) const;
    // A control of any section by name, without regard to case; nullptr when absent.
    Control* control(const QString& name);
    const Control* control(const QString& name) const;
};

}  // namespace Report
