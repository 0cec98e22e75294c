/*
 * Builds the incoming register's transfer sheet as a data layout and as a LabelReport subclass
 * over labelofinfile, registered as a top-level window under its own name. SheetLayout describes a
 * page header with the logo and the template titles. It then describes a detail band of captions,
 * bound text boxes, tick boxes and signing lines, followed by a page footer. Its formatDetail puts
 * each row's receive date into label14 through ReceiveDateText. Initialize stops with reportNoRows
 * when labelofinfile yields nothing; otherwise it pre-fills label14 from the first row and sets
 * portrait printing.
 */
#include "registers/incoming/rptInceptDispose_2.h"

#include "registers/common/SheetLook.h"
#include "registers/common/window/RecordControls.h"

#include "core/Windows.h"
#include "platform/report/Logo.h"

namespace {

// Shared by the layout name, the object name, the registrar and Show, so all of them refer to the
// same window.
const QString kInceptDispose2Name = QStringLiteral("rptInceptDispose_2");

const Report::FontSpec kSmall{QStringLiteral("宋体"), 9};

// Lets the window registry create the sheet by name as a top-level window through
// LabelReport::make.
const Windows::Registrar inceptDispose2Registrar(kInceptDispose2Name, Windows::Kind::TopLevel,
                                                 &LabelReport::make<rptInceptDispose_2>);

}  // namespace

Report::Layout rptInceptDispose_2::SheetLayout()
{
    using Report::SectionKind;
    Report::Layout l;
    l.name = kInceptDispose2Name;
    l.width = 8760;
    l.margins = QMargins(1440, 1000, 1440, 1440);
    l.orientation = QPageLayout::Portrait;
    l.font = {QStringLiteral("宋体"), 9};

    // The header holds the picture from Report::logoPicture and the English and Chinese template
    // titles. Shape1 rules the header off from the sheet body.
    auto& head = l.addSection(SectionKind::PageHeader, QStringLiteral("PageHeader"), 1080);
    head.image(QStringLiteral("Image1"), {285, 135, 630, 525}, Report::logoPicture());
    head.label(QStringLiteral("Label20"), {1125, 120, 7125, 270}, QStringLiteral("The General Template for Ledgerkeeper"))
        .font({QStringLiteral("Arial"), 10.5});
    head.label(QStringLiteral("Label21"), {1110, 420, 7080, 285}, QStringLiteral("Ledgerkeeper通用打印模板"))
        .font({QStringLiteral("仿宋_GB2312"), 12.75})
        .grows();
    head.rule(QStringLiteral("Shape1"), {300, 765, 8205, 30}, SheetLook::kDarkGrey);

    // The detail band is tall enough to fill the page body, so each row of labelofinfile prints as
    // a sheet of its own. The text boxes take the column named by their third argument.
    auto& d = l.addSection(SectionKind::Detail, QStringLiteral("Detail"), 14430);
    d.label(QStringLiteral("Label1"), {480, 210, 8040, 390}, QStringLiteral("文  件  传  递"))
        .font({QStringLiteral("楷体_GB2312"), 21.75})
        .centred();
    d.label(QStringLiteral("Label2"), {525, 660, 7935, 405}, QStringLiteral("Documents Transfer"))
        .font({QStringLiteral("Arial"), 18})
        .centred();
    d.label(QStringLiteral("Label3"), {4590, 1725, 1290, 240}, QStringLiteral("接收编号:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtInceptNo"), {5670, 1725, 2820, 240}, QStringLiteral("InceptNo"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label4"), {4590, 2100, 1065, 240}, QStringLiteral("来 文 号:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtOriginalNo"), {5670, 2100, 2820, 240}, QStringLiteral("OriginalNo"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label5"), {4605, 2475, 1290, 240}, QStringLiteral("来文份数:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtShare"), {5685, 2490, 735, 240}, QStringLiteral("Share")).font(SheetLook::kValue);
    d.label(QStringLiteral("Label6"), {6510, 2490, 1560, 240}, QStringLiteral("每份总计页数："))
        .font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtPages"), {7980, 2475, 510, 240}, QStringLiteral("Pages")).font(SheetLook::kValue);
    d.rule(QStringLiteral("Shape2"), {4590, 2925, 3915, 0}, SheetLook::kDarkGrey);
    d.rule(QStringLiteral("Shape3"), {4590, 2955, 3915, 15}, SheetLook::kDarkGrey);
    d.label(QStringLiteral("Label7"), {510, 3615, 1290, 240}, QStringLiteral("收文日期:")).font(SheetLook::kCaption);
    d.label(QStringLiteral("label14"), {1680, 3615, 2265, 285}).font(SheetLook::kValue);
    d.label(QStringLiteral("Label8"), {6930, 3615, 930, 240}, QStringLiteral("发件人：")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtIssueMan"), {7725, 3600, 825, 240}, QStringLiteral("IssueMan"))
        .font(SheetLook::kValue);
    d.label(QStringLiteral("Label9"), {495, 4065, 1320, 240}, QStringLiteral("文件来自:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtIssueDepart"), {1680, 4080, 4800, 240}, QStringLiteral("IssueDepart"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label10"), {6915, 4065, 945, 240}, QStringLiteral("收件人：")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtInceptMan"), {7710, 4050, 840, 240}, QStringLiteral("InceptMan"))
        .font(SheetLook::kValue);
    d.label(QStringLiteral("Label11"), {495, 4575, 1200, 240}, QStringLiteral("文件主题:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtFileName"), {1680, 4560, 6795, 240}, QStringLiteral("FileName"))
        .font(SheetLook::kValue)
        .grows();
    d.line(QStringLiteral("Line1"), {495, 5085, 8010, 0});
    d.rule(QStringLiteral("Shape4"), {495, 5115, 7995, 15}, SheetLook::kDarkGrey);
    d.label(QStringLiteral("Label12"), {480, 5355, 1170, 240}, QStringLiteral("送阅部门：")).font(SheetLook::kCaption);
    // Shape5 and Shape6 are empty boxes beside the 传阅 and 印发 captions, for ticking by hand.
    d.box(QStringLiteral("Shape5"), {1965, 5385, 195, 195});
    d.label(QStringLiteral("Label13"), {2250, 5385, 810, 180}, QStringLiteral("传阅")).font(kSmall);
    d.box(QStringLiteral("Shape6"), {2970, 5385, 195, 195});
    d.label(QStringLiteral("Label15"), {3255, 5385, 2730, 180}, QStringLiteral("印发    给下列单位/部门/人员")).font(kSmall);
    d.label(QStringLiteral("Label16"), {5640, 6885, 1125, 315}, QStringLiteral("签发人："))
        .font(SheetLook::kCaption)
        .grows();
    // The 年, 月 and 日 captions stand with gaps between them, so a date can be written by hand under
    // the signer.
    d.label(QStringLiteral("Label17"), {6750, 7410, 300, 195}, QStringLiteral("年")).font(SheetLook::kCaption);
    d.label(QStringLiteral("Label18"), {7440, 7410, 300, 195}, QStringLiteral("月")).font(SheetLook::kCaption);
    d.label(QStringLiteral("Label19"), {8160, 7380, 300, 195}, QStringLiteral("日")).font(SheetLook::kCaption);
    d.rule(QStringLiteral("Shape7"), {480, 7815, 3855, 15}, SheetLook::kDarkGrey);
    d.label(QStringLiteral("Label22"), {525, 7920, 1515, 240}, QStringLiteral("签阅/签收：")).font(SheetLook::kCaption);
    // The rest of the band is left for signatures.
    l.addSection(SectionKind::PageFooter, QStringLiteral("PageFooter"), 360);

    l.formatDetail = [](Report::Section& band, const Report::Row& row) {
        // This runs for every row and overwrites the value Initialize put into label14 from the
        // first row, so each sheet shows its own receive date.
        band.control(QStringLiteral("label14"))->caption = ReceiveDateText(row.text(QStringLiteral("inceptdate")));
    };
    return l;
}

QString rptInceptDispose_2::ReceiveDateText(const QString& stored)
{
    // The same trimmed text decides both the parsed date and whether the time of day is kept, so
    // trailing blanks change neither.
    const QDateTime date = Db::parseDate(stored.trimmed());
    return RecordControls::fieldDateText(date, RecordControls::storedDateHasTime(stored.trimmed()));
}

rptInceptDispose_2::rptInceptDispose_2() : LabelReport(SheetLayout(), QStringLiteral("labelofinfile"))
{
    setObjectName(kInceptDispose2Name);
    setWindowTitle(QStringLiteral("文件传递"));
}

rptInceptDispose_2::~rptInceptDispose_2() = default;

rptInceptDispose_2* rptInceptDispose_2::Show()
{
    // showFresh is called with the registered name, so an open sheet under that name is replaced.
    return showFresh<rptInceptDispose_2>(kInceptDispose2Name);
}

void rptInceptDispose_2::Initialize()
{
    const std::optional<Db::Recordset> rows = labelRows();
    // An unread table and an empty one are treated alike. The clerk is told through reportNoRows,
    // and neither the date nor the orientation is set.
    if (!rows || rows->recordCount() < 1) {
        reportNoRows();
        return;
    }
    // Row 0 gives the starting caption. formatDetail replaces it row by row during the print.
    layout().control(QStringLiteral("label14"))->caption = ReceiveDateText(rows->text(0, QStringLiteral("inceptdate")));
    setPrinterOrientation(QPageLayout::Portrait);
}

