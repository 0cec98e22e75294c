/*
 * Describes the drawing handling label as a report layout and prints it over the rows of
 * labelofdrawing. NoticeLayout builds a page header, a tall detail band of captions, data boxes
 * and blank writing space, and empty report and page bands. The registrar makes the window
 * openable by name through LabelReport::make. The receive date is the only computed cell.
 * formatDetail fills Label15 from each row's indate. Initialize fills it once from the first row
 * before the preview opens, or shows the empty-table report and stops.
 */
#include "registers/drawing/rptInceptDrawing_2.h"

#include "core/Windows.h"
#include "platform/report/Logo.h"
#include "registers/common/SheetLook.h"

namespace {

// One name serves as the layout name, the registrar key and the window's object name, so Show and
// Windows::show find the same window.
const QString kInceptDrawing2Name = QStringLiteral("rptInceptDrawing_2");

// Used only for the remarks box; the other values use SheetLook fonts.
const Report::FontSpec kFangSong{QStringLiteral("仿宋_GB2312"), 10.5};

const Windows::Registrar inceptDrawing2Registrar(kInceptDrawing2Name, Windows::Kind::TopLevel,
                                                 &LabelReport::make<rptInceptDrawing_2>);

}  // namespace

// Bands are added top to bottom: report header, page header, detail, page footer, report footer.
Report::Layout rptInceptDrawing_2::NoticeLayout()
{
    using Report::SectionKind;
    Report::Layout l;
    l.name = kInceptDrawing2Name;
    l.width = 8805;
    l.margins = QMargins(1440, 1000, 1440, 1440);
    l.orientation = QPageLayout::Portrait;
    l.font = {QStringLiteral("宋体"), 9};

    l.addSection(SectionKind::ReportHeader, QStringLiteral("Section4"), 0);

    // The page header, 870 high, holds the logo, two title lines and a grey rule under them at
    // 705.
    auto& head = l.addSection(SectionKind::PageHeader, QStringLiteral("Section2"), 870);
    head.image(QStringLiteral("Image1"), {330, 75, 660, 525}, Report::logoPicture());
    head.label(QStringLiteral("Label32"), {1095, 75, 7125, 270}, QStringLiteral("The General Template for Ledgerkeeper"))
        .font({QStringLiteral("Arial"), 9});
    head.label(QStringLiteral("Label13"), {1095, 360, 7080, 285}, QStringLiteral("Ledgerkeeper通用处理标签"))
        .font({QStringLiteral("仿宋_GB2312"), 12.75})
        .grows();
    head.rule(QStringLiteral("Shape1"), {345, 705, 8205, 30}, SheetLook::kDarkGrey);

    auto& d = l.addSection(SectionKind::Detail, QStringLiteral("Section1"), 14430);
    // Title and record block.
    d.label(QStringLiteral("Label28"), {480, 330, 8040, 390}, QStringLiteral("图纸处理标签 "))
        .font({QStringLiteral("楷体_GB2312"), 21.75})
        .centred();
    // Each caption runs from x 4860 with width 1080, so every caption ends at 5940, just left of
    // its value box at about 6015 to 6060.
    d.label(QStringLiteral("Label20"), {4860, 1290, 1080, 240}, QStringLiteral("登 记 号:"))
        .font(SheetLook::kCaption)
        .rightAligned();
    d.textBox(QStringLiteral("txtRequisitionNo"), {6015, 1275, 2595, 240}, QStringLiteral("RequisitionNo"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label1"), {4860, 1680, 1080, 240}, QStringLiteral("图纸名称:"))
        .font(SheetLook::kCaption)
        .rightAligned();
    d.textBox(QStringLiteral("txtDrawingName"), {6030, 1665, 2595, 240}, QStringLiteral("DrawingName"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label14"), {4860, 2055, 1080, 240}, QStringLiteral("收 图 人:"))
        .font(SheetLook::kCaption)
        .rightAligned();
    d.textBox(QStringLiteral("txtSignMan"), {6060, 2040, 1440, 240}, QStringLiteral("SignMan")).font(SheetLook::kValue);
    d.label(QStringLiteral("Label7"), {4860, 2385, 1080, 240}, QStringLiteral("收图日期:"))
        .font(SheetLook::kCaption)
        .rightAligned();
    // Label15 is created without text; formatDetail and Initialize write the receive date into it.
    d.label(QStringLiteral("Label15"), {6060, 2385, 1470, 255}).font(SheetLook::kValue);
    d.rule(QStringLiteral("Shape4"), {4950, 2715, 3720, 15}, Qt::black);
    d.line(QStringLiteral("Line3"), {4950, 2760, 3735, 0});

    // Drawing block.
    d.label(QStringLiteral("Label3"), {570, 2955, 990, 240}, QStringLiteral("图    号:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtDrawingNo"), {1650, 2955, 6870, 240}, QStringLiteral("DrawingNo"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label5"), {570, 3360, 1005, 240}, QStringLiteral("版    次:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtDrawingVer"), {1650, 3360, 3885, 240}, QStringLiteral("DrawingVer"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label8"), {6195, 3360, 615, 240}, QStringLiteral("套数:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtInCopy"), {6810, 3345, 405, 240}, QStringLiteral("InCopy")).font(SheetLook::kValue);
    d.label(QStringLiteral("Label9"), {7425, 3375, 720, 240}, QStringLiteral("张/套:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtInPages"), {8115, 3360, 435, 240}, QStringLiteral("InPages")).font(SheetLook::kValue);
    d.label(QStringLiteral("Label4"), {570, 3765, 1065, 240}, QStringLiteral("图 来 源:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtDrawingFrom"), {1650, 3780, 4395, 240}, QStringLiteral("DrawingFrom"))
        .font(SheetLook::kValue);
    d.label(QStringLiteral("Label35"), {6195, 3780, 780, 240}, QStringLiteral("发图人:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtIssueMan"), {7050, 3765, 1485, 240}, QStringLiteral("IssueMan"))
        .font(SheetLook::kValue);
    d.label(QStringLiteral("Label36"), {570, 4170, 1290, 240}, QStringLiteral("备    注：")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtBriefInfo"), {1635, 4170, 6930, 240}, QStringLiteral("BriefInfo")).font(kFangSong).grows();
    d.line(QStringLiteral("Line2"), {540, 4560, 8100, 0});
    d.rule(QStringLiteral("Shape3"), {525, 4590, 8100, 15}, SheetLook::kDarkGrey);

    // Distribution, signature and notes; the blank space is left for handwriting.
    d.label(QStringLiteral("Label21"), {540, 4860, 1170, 240}, QStringLiteral("送阅部门：")).font(SheetLook::kCaption);
    // The spaces in the caption leave room to write in how many sets are kept.
    d.label(QStringLiteral("Label11"), {1710, 4860, 5445, 240},
            QStringLiteral("请将上述图纸自存     套，其余下发至以下单位（人）："))
        .font(SheetLook::kCaption);
    d.label(QStringLiteral("Label6"), {6060, 6150, 1125, 345}, QStringLiteral("签发人："))
        .font(SheetLook::kCaption)
        .grows();
    // Year, month and day marks with gaps between them for a handwritten signing date.
    d.label(QStringLiteral("Label23"), {6795, 6660, 300, 195}, QStringLiteral("年")).font(SheetLook::kCaption);
    d.label(QStringLiteral("Label24"), {7485, 6660, 300, 195}, QStringLiteral("月")).font(SheetLook::kCaption);
    d.label(QStringLiteral("Label25"), {8205, 6630, 300, 195}, QStringLiteral("日")).font(SheetLook::kCaption);
    d.rule(QStringLiteral("Shape7"), {540, 7140, 4575, 15}, SheetLook::kDarkGrey);
    d.rule(QStringLiteral("Shape2"), {585, 11745, 2850, 15}, SheetLook::kDarkGrey);
    d.line(QStringLiteral("Line1"), {585, 11790, 2865, 0});
    d.label(QStringLiteral("Label19"), {600, 11880, 2835, 315}, QStringLiteral("补充记录（图纸回收/作废）："));

    l.addSection(SectionKind::PageFooter, QStringLiteral("Section3"), 360);
    l.addSection(SectionKind::ReportFooter, QStringLiteral("Section5"), 0);

    // Each notice shows its own record's receive date (several rows in a batch print).
    l.formatDetail = [](Report::Section& band, const Report::Row& row) {
        band.control(QStringLiteral("Label15"))->caption = ReceiveDateText(row.text(QStringLiteral("indate")));
    };
    return l;
}

QString rptInceptDrawing_2::ReceiveDateText(const QString& indate)
{
    // Surrounding spaces are trimmed before parsing, and the output keeps only the date part, so a
    // stored time is dropped.
    const QDateTime date = Db::parseDate(indate.trimmed());
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// The layout is built before the base is constructed and is paired with the table whose rows it
// prints.
rptInceptDrawing_2::rptInceptDrawing_2() : LabelReport(NoticeLayout(), QStringLiteral("labelofdrawing"))
{
    setObjectName(kInceptDrawing2Name);
    setWindowTitle(QStringLiteral("图纸处理标签 "));
}

rptInceptDrawing_2::~rptInceptDrawing_2() = default;

rptInceptDrawing_2* rptInceptDrawing_2::Show()
{
    return showFresh<rptInceptDrawing_2>(kInceptDrawing2Name);
}

void rptInceptDrawing_2::Initialize()
{
    // Steps that fail are passed over; only the missing row and the printer are reported.
    const std::optional<Db::Recordset> rows = labelRows();
    // A missing recordset and an empty one are treated alike: the empty-table report is shown and
    // the orientation is not set.
    if (!rows || rows->recordCount() < 1) {
        reportNoRows();
        return;
    }
    // Takes the first row's indate here; formatDetail then sets the cell again for each row it
    // formats.
    layout().control(QStringLiteral("Label15"))->caption = ReceiveDateText(rows->text(0, QStringLiteral("indate")));
    setPrinterOrientation(QPageLayout::Portrait);
}

