/*
 * Builds and fills the printed document-transfer sheet for outgoing records, one detail band per
 * record row. SheetLayout describes the page header, the detail band and the footer, and hands
 * FillSheet to the layout as its per-row hook. FillSheet then looks up the band's cells by name
 * and writes the date, the file name, the three annex rows, the receipt grid and the signing-box
 * caption. Initialize runs once before the pages are built: it reports when there are no rows,
 * warns once when a row has more units than the grid's three columns, and sets portrait
 * orientation.
 */
#include "registers/outgoing/rptIssueDispose_2.h"

#include "core/Windows.h"
#include "platform/Dialogs.h"
#include "platform/report/Logo.h"
#include "registers/common/SheetLook.h"
#include "registers/common/TextValues.h"
#include "registers/common/IssueLists.h"

#include <algorithm>

namespace {

using modGeneral::TextValues::leadingValue;
using modGeneral::TextValues::splitList;
using modGeneral::TextValues::toInt16;

// One name ties together the layout, the window's object name, the registrar entry and the lookup
// in Show, so all four must use this constant.
const QString kIssueDispose2Name = QStringLiteral("rptIssueDispose_2");

const Report::FontSpec kSong105{QStringLiteral("宋体"), 10.5};
const Report::FontSpec kHei105{QStringLiteral("黑体"), 10.5};
const Report::FontSpec kHei9{QStringLiteral("黑体"), 9};
const Report::FontSpec kArial9{QStringLiteral("Arial"), 9};

const QString kSchemeCaption = QStringLiteral("施工方案最终批复版签收栏：");
const QString kContactCaption = QStringLiteral("技术联系单/签证批复版签收栏：");

// Registers the report as a top-level window under its name, with LabelReport::make as the factory
// that creates it.
const Windows::Registrar issueDispose2Registrar(kIssueDispose2Name, Windows::Kind::TopLevel,
                                                &LabelReport::make<rptIssueDispose_2>);

// The sheet's three rows of documents sent: row-number, topic, number and pages cells.
struct AnnexRow {
    const char* rowNumber;
    const char* topic;
    const char* number;
    const char* pages;
};
// Each entry names the cells of one sheet row, in row order; index i of the topic, number and
// pages lists goes to entry i.
const AnnexRow kAnnexRows[] = {
    {"Label59", "Label37", "Label42", "Label45"},
    {"Label60", "Label38", "Label43", "Label46"},
    {"Label61", "Label39", "Label44", "Label47"},
};
// Keeps the cell table the same length as the lists IssueLists::ThreeRows produces, since the fill
// loops index this table by list position.
static_assert(sizeof(kAnnexRows) / sizeof(kAnnexRows[0]) == IssueLists::kAnnexRows);

// The receipt grid's columns A, B and C: unit, copies and pages-per-copy cells.
struct ReceiptColumn {
    const char* unit;
    const char* copies;
    const char* pages;
};
// Entry c holds the cells of grid column c (A, B, C from left to right in the layout), indexed by
// fillReceiptGrid's grid slots.
const ReceiptColumn kReceiptColumns[] = {
    {"Label64", "Label65", "Label53"},
    {"Label17", "Label30", "Label54"},
    {"Label19", "Label40", "Label55"},
};
// Sizes the grid slots in fillReceiptGrid and sets the limit exceedsReceiptGrid tests against; it
// must match the length of kReceiptColumns.
constexpr int kReceiptColumnCount = 3;

// Precondition: the name must belong to a control in the band's layout. The assert catches a
// misspelt name in debug builds, and the returned reference lets callers change the caption,
// visibility and position in place.
Report::Control& cell(Report::Section& band, const char* name)
{
    Report::Control* c = band.control(QLatin1String(name));
    Q_ASSERT(c);
    return *c;
}

// Unit and count lists: stored lists normally have their full-width commas replaced already,
// but a view stores the count fields as typed.
using IssueLists::UnitItems;

// The pages of every document sent: each item counts the number it starts with, the sum kept
// as a 16-bit integer (rounded half to even at each step; a step out of range is skipped).
int pagesTotal(const QStringList& items)
{
    // Starts at zero, so an empty list gives 0 pages per copy. For example, the items "3" and "12"
    // give 3 and then 15.
    int total = 0;
    for (const QString& item : items)
        if (const std::optional<int> sum = toInt16(total + leadingValue(item)))
            total = *sum;
    return total;
}

// Count n belongs to unit n; a list of one count holds for every unit of its list.
QString countFor(const QStringList& counts, int n)
{
    // With counts {"2"}, every n gives "2". With counts {"1","3"}, n = 2 gives an empty string
    // because there is no third count.
    if (counts.size() == 1)
        return counts.first();
    return n < counts.size() ? counts[n] : QString();
}

// The list cells: every unit between carriage returns ("\r甲\r\r乙\r").
QString unitListText(const QStringList& units)
{
    // An empty unit list gives an empty caption.
    QString text;
    for (const QString& unit : units)
        text += QLatin1Char('\r') + unit + QLatin1Char('\r');
    return text;
}

QString issueDateText(const QString& stored)
{
    // Trims the stored value first, so surrounding spaces do not make the parse fail. An
    // unparsable or empty value leaves the date cell blank.
    const QDateTime date = Db::parseDate(stored.trimmed());
    if (!date.isValid())
        return {};
    // Midnight means the record has no time of day.
    return date.toString(date.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

void fillAnnexRows(Report::Section& band, const Report::Row& row)
{
    // The three topics fill rows 1 to 3 in order, and the row number is written only beside a
    // non-empty topic.
    const QStringList topics = IssueLists::ThreeRows(splitList(row.text(QStringLiteral("annextopic"))));
    for (int i = 0; i < topics.size(); ++i) {
        const AnnexRow& r = kAnnexRows[i];
        cell(band, r.topic).caption = topics[i];
        Report::Control& number = cell(band, r.rowNumber);
        if (!topics[i].isEmpty())
            number.caption = QString::number(i + 1);
        // The row number is moved to its topic's top so the number lines up with its topic. In the
        // layout the number, code and pages cells sit a few units off the topic cell.
        number.rect.moveTop(cell(band, r.topic).rect.top());
    }
    // The document numbers and pages are each split and fitted to three rows on their own, so row
    // i pairs topic i, number i and pages i purely by position.
    const QStringList numbers = IssueLists::ThreeRows(splitList(row.text(QStringLiteral("annexno"))));
    for (int i = 0; i < numbers.size(); ++i) {
        Report::Control& c = cell(band, kAnnexRows[i].number);
        c.caption = numbers[i];
        c.rect.moveTop(cell(band, kAnnexRows[i].topic).rect.top());
    }
    const QStringList pages = IssueLists::ThreeRows(splitList(row.text(QStringLiteral("annexpages"))));
    for (int i = 0; i < pages.size(); ++i) {
        Report::Control& c = cell(band, kAnnexRows[i].pages);
        c.caption = pages[i];
        // The same alignment to the topic's top as for the row number, so the code and pages cells
        // do not drift from their topic.
        c.rect.moveTop(cell(band, kAnnexRows[i].topic).rect.top());
    }
}

// Columns A, B and C: the first main unit; the second main unit (heading "主送:") or else the
// first copy unit; the next copy unit. Column A is a main unit's only, so without main units
// the copy units start in column B. Units beyond the grid appear only in the two lists.
void fillReceiptGrid(Report::Section& band, const Report::Row& row, int pages)
{
    // The counts are read with the same item splitter as the units, so count n is matched to unit
    // n by position.
    const QStringList mainUnits = UnitItems(row.text(QStringLiteral("inceptunit")));
    const QStringList copyUnits = UnitItems(row.text(QStringLiteral("copyto")));
    const QStringList mainCounts = UnitItems(row.text(QStringLiteral("share")));
    const QStringList copyCounts = UnitItems(row.text(QStringLiteral("copyshare")));

    // The two list cells show every unit, including those the three grid columns cannot hold.
    cell(band, "Label63").caption = unitListText(mainUnits);
    cell(band, "Label57").caption = unitListText(copyUnits);

    struct Entry {
        QString unit;
        QString copies;
    };
    Entry grid[kReceiptColumnCount];
    int next = 0;
    // At most two main units enter the grid. With main units {A, B, C} and copy units {X}, the
    // columns become A, B, X, and C appears only in the list cell.
    for (int i = 0; i < mainUnits.size() && i < 2; ++i)
        grid[next++] = {mainUnits[i], countFor(mainCounts, i)};
    // With two or more main units, column B holds a main unit, so its heading is changed from
    // "抄送:" to "主送:".
    if (mainUnits.size() > 1)
        cell(band, "Label16").caption = QStringLiteral("主送:");
    // Column A is kept for a main unit. With no main units and copy units {X, Y, Z}, X goes to
    // column B, Y goes to column C, column A stays empty, and Z appears only in the list.
    next = std::max(next, 1);
    for (int i = 0; i < copyUnits.size() && next < kReceiptColumnCount; ++i)
        grid[next++] = {copyUnits[i], countFor(copyCounts, i)};

    // A column without a unit prints nothing.
    for (int c = 0; c < kReceiptColumnCount; ++c) {
        if (grid[c].unit.isEmpty())
            continue;
        cell(band, kReceiptColumns[c].unit).caption = grid[c].unit;
        cell(band, kReceiptColumns[c].copies).caption = grid[c].copies;
        // Each filled column shows the same pages-per-copy value: the total of all annex pages,
        // passed in by FillSheet.
        cell(band, kReceiptColumns[c].pages).caption = QString::number(pages);
    }
}

void fillSigningBox(Report::Section& band, const QString& fileName)
{
    Report::Control& box = cell(band, "Label66");
    auto has = [&](const char* word) { return fileName.contains(QString::fromUtf8(word)); };
    // The contact and visa words are tested first, so a file name that contains both "签证" and
    // "施工方案" gets the contact caption.
    if (has("联系单") || has("联络笺") || has("签证")) {
        box.visible = true;
        box.caption = kContactCaption;
    } else if (has("施工方案")) {
        box.visible = true;
        box.caption = kSchemeCaption;
    } else {
        // When no keyword matches, the box is hidden. Its layout caption is the scheme text, so
        // each branch must set visibility explicitly.
        box.visible = false;
    }
}

bool exceedsReceiptGrid(const Db::Recordset& rows, int r)
{
    // Counts main and copy units together. For example, two main units and two copy units give 4,
    // which is above 3, so the row is flagged.
    return UnitItems(rows.text(r, QStringLiteral("inceptunit"))).size() +
               UnitItems(rows.text(r, QStringLiteral("copyto"))).size() >
           kReceiptColumnCount;
}

}  // namespace

Report::Layout rptIssueDispose_2::SheetLayout()
{
    using Report::SectionKind;
    Report::Layout l;
    l.name = kIssueDispose2Name;
    // The page width and margins use the same units as every control rectangle below, so changing
    // one means rescaling the others.
    l.width = 8775;
    l.margins = QMargins(1440, 1000, 1440, 1440);
    l.orientation = QPageLayout::Portrait;
    l.font = {QStringLiteral("宋体"), 9};

    // The report header and footer have zero height; they appear only so that the layout has all
    // five section kinds.
    l.addSection(SectionKind::ReportHeader, QStringLiteral("Section4"), 0);

    auto& head = l.addSection(SectionKind::PageHeader, QStringLiteral("Section2"), 915);
    // The logo sits at the left of the page header, and the two title labels start just to its
    // right.
    head.image(QStringLiteral("Image1"), {330, 90, 645, 525}, Report::logoPicture());
    // Both header labels grow, so a longer text pushes the height down instead of being cut off.
    head.label(QStringLiteral("Label32"), {1065, 90, 7125, 270}, QStringLiteral("THE General Print Template For Ledgerkeeper"))
        .font(kArial9)
        .grows();
    head.label(QStringLiteral("Label13"), {1065, 360, 7080, 285}, QStringLiteral("Ledgerkeeper通用文件处理标签"))
        .font({QStringLiteral("仿宋_GB2312"), 12.75})
        .grows();
    head.rule(QStringLiteral("Shape1"), {345, 720, 8205, 30}, SheetLook::kDarkGrey);

    auto& d = l.addSection(SectionKind::Detail, QStringLiteral("Section1"), 12585);
    // Title and header fields.
    d.label(QStringLiteral("Label28"), {480, 210, 8040, 390}, QStringLiteral("文  件  传  递"))
        .font({QStringLiteral("楷体_GB2312"), 21.75})
        .centred();
    d.label(QStringLiteral("Label33"), {540, 660, 7920, 405}, QStringLiteral("Documents Transfer"))
        .font({QStringLiteral("Arial"), 18})
        .centred();
    d.label(QStringLiteral("Label1"), {5085, 1455, 885, 240}, QStringLiteral("传递号：")).font(kSong105);
    // This field and the two other text boxes are bound by field name. Every other data cell is an
    // unbound label that FillSheet fills.
    d.textBox(QStringLiteral("txtIssueNo"), {6045, 1470, 2625, 240}, QStringLiteral("IssueNo")).font(kHei105).grows();
    d.label(QStringLiteral("Label2"), {5085, 1860, 945, 240}, QStringLiteral("日  期：")).font(kSong105);
    // Stays empty in the layout; FillSheet writes the formatted issue date here.
    d.label(QStringLiteral("Label62"), {6075, 1860, 2580, 240}).font(kHei105);
    d.label(QStringLiteral("Label3"), {480, 2385, 1365, 240}, QStringLiteral("主送单位：")).font(kSong105);
    d.label(QStringLiteral("Label63"), {1590, 2370, 7065, 270}).font(kHei105).grows();
    d.label(QStringLiteral("Label4"), {480, 2745, 1425, 240}, QStringLiteral("抄送单位：")).font(kSong105);
    // The copy-recipient list is set in a smaller bold font than the main list, which leaves more
    // room for many copy units.
    d.label(QStringLiteral("Label57"), {1635, 2730, 7050, 270}).font(kHei9).grows();
    d.label(QStringLiteral("Label5"), {495, 3165, 1410, 240}, QStringLiteral("文件发自：")).font(kSong105);
    d.textBox(QStringLiteral("txtIssueDepart"), {1635, 3135, 7065, 240}, QStringLiteral("IssueDepart"))
        .font(kHei105)
        .grows();
    d.label(QStringLiteral("Label31"), {480, 3525, 1425, 240}, QStringLiteral("传递文件名：")).font(kSong105);
    // FillSheet writes the file name here, and fillSigningBox uses the same name to pick the
    // caption of the signing box.
    d.label(QStringLiteral("Label58"), {1665, 3495, 7005, 270}).font(kHei105).grows();
    d.rule(QStringLiteral("Shape3"), {465, 3870, 8190, 15}, SheetLook::kDarkGrey);
    d.line(QStringLiteral("Line1"), {465, 3915, 8205, 0});

    // Documents sent: captions and three rows.
    d.label(QStringLiteral("Label6"), {495, 4125, 1320, 255}, QStringLiteral("文件主题列表："));
    d.label(QStringLiteral("Label34"), {855, 4395, 4125, 240}, QStringLiteral("主题"));
    d.label(QStringLiteral("Label35"), {5160, 4365, 2805, 240}, QStringLiteral("编号"));
    d.label(QStringLiteral("Label36"), {8085, 4365, 495, 240}, QStringLiteral("页数")).centred();
    // The row-number cells have no caption in the layout, so a row without a topic prints no
    // number.
    d.label(QStringLiteral("Label59"), {540, 4725, 255, 270});
    d.label(QStringLiteral("Label37"), {855, 4725, 4125, 255}).font(kHei9).grows();
    d.label(QStringLiteral("Label42"), {5190, 4710, 2805, 255}).font(kHei9).grows();
    d.label(QStringLiteral("Label45"), {8100, 4725, 495, 225}).font(kHei9).centred();
    d.label(QStringLiteral("Label60"), {540, 5070, 255, 270});
    d.label(QStringLiteral("Label38"), {855, 5085, 4125, 255}).font(kHei9).grows();
    d.label(QStringLiteral("Label43"), {5190, 5070, 2805, 255}).font(kHei9).grows();
    d.label(QStringLiteral("Label46"), {8100, 5085, 480, 255}).font(kHei9).centred();
    d.label(QStringLiteral("Label61"), {540, 5385, 255, 270});
    d.label(QStringLiteral("Label39"), {855, 5415, 4125, 255}).font(kHei9).grows();
    d.label(QStringLiteral("Label44"), {5190, 5415, 2805, 255}).font(kHei9).grows();
    d.label(QStringLiteral("Label47"), {8100, 5430, 495, 255}).font(kHei9).centred();

    // Action asked of the recipient, and the issuer's signature.
    d.label(QStringLiteral("Label9"), {885, 6375, 1710, 255}, QStringLiteral("请贵方对上述文件："));
    // The five boxes and their labels are plain drawing with no data; the recipient ticks one of
    // them by hand.
    d.box(QStringLiteral("Shape11"), {1140, 6825, 195, 195});
    d.label(QStringLiteral("Label27"), {1425, 6840, 615, 180}, QStringLiteral("答复"));
    d.box(QStringLiteral("Shape8"), {2460, 6825, 195, 195});
    d.label(QStringLiteral("Label24"), {2985, 6840, 615, 180}, QStringLiteral("批准"));
    d.box(QStringLiteral("Shape10"), {4260, 6825, 195, 195});
    d.label(QStringLiteral("Label26"), {4545, 6840, 615, 180}, QStringLiteral("确认"));
    d.box(QStringLiteral("Shape9"), {5625, 6825, 195, 195});
    d.label(QStringLiteral("Label25"), {5910, 6840, 435, 240}, QStringLiteral("存档"));
    d.box(QStringLiteral("Shape2"), {7065, 6825, 195, 195});
    d.label(QStringLiteral("Label8"), {7410, 6840, 615, 180}, QStringLiteral("其他"));
    d.label(QStringLiteral("Label7"), {6150, 7575, 795, 225}, QStringLiteral("签发人："));
    d.label(QStringLiteral("Label10"), {6135, 8040, 810, 300}, QStringLiteral("日  期："));

    // Receipt grid: the box, its two dividers, and five lines per column.
    d.rule(QStringLiteral("Shape4"), {600, 8670, 7995, 15});
    d.rule(QStringLiteral("Shape5"), {600, 11400, 7995, 15});
    d.rule(QStringLiteral("Shape12"), {600, 8670, 15, 2715});
    d.rule(QStringLiteral("Shape6"), {3345, 8670, 15, 2730});
    d.rule(QStringLiteral("Shape7"), {6060, 8670, 15, 2715});
    d.rule(QStringLiteral("Shape13"), {8580, 8685, 15, 2730});
    // Column A's heading is fixed at "主送:", because fillReceiptGrid places only a main unit there.
    d.label(QStringLiteral("Label15"), {720, 8835, 570, 240}, QStringLiteral("主送:"));
    d.label(QStringLiteral("Label64"), {1275, 8820, 1950, 270}).font(kHei105).grows();
    d.label(QStringLiteral("Label14"), {735, 9495, 555, 240}, QStringLiteral("份数:"));
    d.label(QStringLiteral("Label65"), {1350, 9510, 945, 210}).font(kHei105);
    d.label(QStringLiteral("Label48"), {750, 9855, 735, 270}, QStringLiteral("页/份:")).grows();
    d.label(QStringLiteral("Label53"), {1350, 9840, 1470, 255}).font(kHei9);
    d.label(QStringLiteral("Label20"), {765, 10410, 525, 240}, QStringLiteral("签收:"));
    d.label(QStringLiteral("Label21"), {735, 10890, 525, 240}, QStringLiteral("日期:"));
    // Column B's heading defaults to "抄送:". fillReceiptGrid changes it to "主送:" when column B
    // holds the second main unit.
    d.label(QStringLiteral("Label16"), {3450, 8835, 585, 240}, QStringLiteral("抄送:"));
    d.label(QStringLiteral("Label17"), {4035, 8835, 1950, 255}).font(kHei9).grows();
    d.label(QStringLiteral("Label18"), {3450, 9495, 555, 240}, QStringLiteral("份数:"));
    d.label(QStringLiteral("Label30"), {4095, 9510, 1065, 225}).font(kHei9);
    d.label(QStringLiteral("Label49"), {3465, 9855, 630, 240}, QStringLiteral("页/份:"));
    d.label(QStringLiteral("Label54"), {4095, 9855, 1425, 240}).font(kHei9);
    d.label(QStringLiteral("Label22"), {3465, 10410, 525, 240}, QStringLiteral("签收:"));
    d.label(QStringLiteral("Label23"), {3450, 10890, 525, 240}, QStringLiteral("日期:"));
    d.label(QStringLiteral("Label29"), {6165, 8850, 585, 240}, QStringLiteral("抄送:"));
    d.label(QStringLiteral("Label19"), {6735, 8835, 1785, 270}).font(kHei9).grows();
    d.label(QStringLiteral("Label41"), {6180, 9480, 555, 240}, QStringLiteral("份数:"));
    d.label(QStringLiteral("Label40"), {6810, 9465, 1350, 225}).font(kHei9);
    d.label(QStringLiteral("Label50"), {6195, 9855, 630, 240}, QStringLiteral("页/份:"));
    d.label(QStringLiteral("Label55"), {6795, 9855, 1425, 225}).font(kHei9);
    d.label(QStringLiteral("Label51"), {6165, 10410, 525, 240}, QStringLiteral("签收:"));
    d.label(QStringLiteral("Label52"), {6180, 10890, 525, 240}, QStringLiteral("日期:"));

    // Sender and signing box.
    d.label(QStringLiteral("Label56"), {7065, 11595, 945, 240}, QStringLiteral("发件人：")).font(kHei105);
    d.textBox(QStringLiteral("txtIssueMan"), {7215, 11580, 1380, 240}, QStringLiteral("IssueMan"))
        .font(kHei105)
        .rightAligned();
    // The layout default is the scheme caption, in bold. fillSigningBox replaces it or hides the
    // box for each row.
    d.label(QStringLiteral("Label66"), {600, 12180, 2985, 270}, kSchemeCaption)
        .font({QStringLiteral("宋体"), 10.5, true});

    auto& foot = l.addSection(SectionKind::PageFooter, QStringLiteral("Section3"), 1065);
    foot.rule(QStringLiteral("Shape14"), {570, 45, 3990, 15});
    // The grey bar comes before its text so that the text prints over it.
    foot.label(QStringLiteral("Label12"), {645, 75, 4080, 285}).background(QColor(192, 192, 192));
    foot.label(QStringLiteral("Label11"), {630, 135, 4200, 225}, QStringLiteral("请贵方在合同规定时限内对上述文件作出响应。"))
        .font({QStringLiteral("宋体"), 9, true});

    l.addSection(SectionKind::ReportFooter, QStringLiteral("Section5"), 0);

    // The layout calls this hook once per detail band, so every record row gets its own filled
    // sheet.
    l.formatDetail = &rptIssueDispose_2::FillSheet;
    return l;
}

void rptIssueDispose_2::FillSheet(Report::Section& band, const Report::Row& row)
{
    // The fill order does not matter, because each helper writes its own set of cells.
    cell(band, "Label62").caption = issueDateText(row.text(QStringLiteral("issuedate")));
    const QString fileName = row.text(QStringLiteral("filename"));
    cell(band, "Label58").caption = fileName;
    fillAnnexRows(band, row);
    // The pages-per-copy figure for the grid is the sum over the annex pages list, not a stored
    // per-copy field.
    fillReceiptGrid(band, row, pagesTotal(splitList(row.text(QStringLiteral("annexpages")))));
    fillSigningBox(band, fileName);
}

QString rptIssueDispose_2::TooManyUnitsText()
{
    // The "\r" starts a second line in the message box.
    return QStringLiteral("主送及抄送单位超过 3 个，打印初始化失败！\r部分信息将无法显示并打印！");
}

// The layout is built once for each window the constructor creates.
rptIssueDispose_2::rptIssueDispose_2() : LabelReport(SheetLayout(), QStringLiteral("labelofoutfile"))
{
    setObjectName(kIssueDispose2Name);
    setWindowTitle(QStringLiteral("文件传递"));
}

rptIssueDispose_2::~rptIssueDispose_2() = default;

rptIssueDispose_2* rptIssueDispose_2::Show()
{
    // Looks the report up by its registered name; whether a new window is made comes from
    // showFresh.
    return showFresh<rptIssueDispose_2>(kIssueDispose2Name);
}

void rptIssueDispose_2::Initialize()
{
    // The cells are filled per row as the pages are built (FillSheet); here only what is
    // reported once: no row, more units than the receipt grid holds, the printer.
    const std::optional<Db::Recordset> rows = labelRows();
    // A missing result and an empty result are both reported as no rows, and the printer
    // orientation is then left unchanged.
    if (!rows || rows->recordCount() < 1) {
        reportNoRows();
        return;
    }
    // Stops at the first row that has too many units, so the warning appears once however many
    // rows overflow. Printing goes on, and the extra units show only in the list cells.
    for (int r = 0; r < rows->recordCount(); ++r)
        if (exceedsReceiptGrid(*rows, r)) {
            Dialogs::msgBox(TooManyUnitsText(), Dialogs::Style::Information, QStringLiteral("提示"), this);
            break;
        }
    // The printer orientation is set after the checks, so it matches the portrait orientation
    // declared in SheetLayout.
    setPrinterOrientation(QPageLayout::Portrait);
}

void rptIssueDispose_2::reportPrinterError(const Printer::Error& error)
{
    // A missing printer is left to the base class handler. Every other error shows its number, its
    // description and the shared printer-error text.
    if (error.number == Printer::kNoPrinter) {
        PreviewWindow::reportPrinterError(error);
        return;
    }
    Dialogs::msgBox(QString::number(error.number) + error.description + QLatin1Char(':') + Report::printerErrorText(),
                    Dialogs::Style::Exclamation, QStringLiteral("打印错误"), this);
}
