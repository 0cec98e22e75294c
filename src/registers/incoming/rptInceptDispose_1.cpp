/*
 * Builds the incoming register's handling label as a data layout and as a LabelReport subclass
 * over the labelofinfile table, registered as a top-level window under its own name. LabelLayout
 * holds the fixed captions and the text boxes bound to columns. Its formatDetail callback fills
 * the receive date, issue date, archive index and date-in-words cells for each row through
 * DateText and DateInWords. Initialize writes the organisation name into label16 once for the
 * whole print. dataMember hands over the stored rows, or a single row of null values when there
 * are none.
 */
#include "registers/incoming/rptInceptDispose_1.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "registers/common/SheetLook.h"

namespace {

// One name serves as the layout name, the object name, the registrar key and the key Show passes
// to showFresh, so all of them refer to the same window.
const QString kInceptDispose1Name = QStringLiteral("rptInceptDispose_1");

const Report::FontSpec kSmallValue{QStringLiteral("黑体"), 9};

// Registered at static initialisation, so the window registry can create the label by name as a
// top-level window through LabelReport::make.
const Windows::Registrar inceptDispose1Registrar(kInceptDispose1Name, Windows::Kind::TopLevel,
                                                 &LabelReport::make<rptInceptDispose_1>);

}  // namespace

Report::Layout rptInceptDispose_1::LabelLayout()
{
    using Report::SectionKind;
    Report::Layout l;
    l.name = kInceptDispose1Name;
    l.width = 8715;
    l.margins = QMargins(1440, 1440, 1440, 1440);
    l.orientation = QPageLayout::Portrait;
    l.font = {QStringLiteral("宋体"), 9};

    // One detail band per row. Text boxes take the column named by their third argument, for
    // example txtInceptNo shows InceptNo, while the uncaptioned labels 12 to 16 get their text at
    // run time.
    auto& d = l.addSection(SectionKind::Detail, QStringLiteral("Detail"), 6495);
    d.label(QStringLiteral("label16"), {540, 195, 8055, 285}).font({QStringLiteral("楷体_GB2312"), 14.25}).centred().grows();
    d.label(QStringLiteral("Label1"), {525, 585, 8130, 345}, QStringLiteral("收  文  处  理  标  签"))
        .font({QStringLiteral("楷体_GB2312"), 18})
        .centred();
    d.rule(QStringLiteral("Shape1"), {495, 1290, 8070, 30}, SheetLook::kDarkGrey);
    d.line(QStringLiteral("Line1"), {495, 1365, 8085, 0});
    d.label(QStringLiteral("Label2"), {570, 1605, 1290, 240}, QStringLiteral("接收号:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtInceptNo"), {1605, 1605, 3675, 240}, QStringLiteral("InceptNo"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label3"), {5610, 1590, 1290, 240}, QStringLiteral("收文日期:")).font(SheetLook::kCaption);
    d.label(QStringLiteral("label13"), {6660, 1590, 1875, 285}).font(kSmallValue);
    d.label(QStringLiteral("Label4"), {5610, 1950, 1290, 240}, QStringLiteral("存档索引:")).font(SheetLook::kCaption);
    d.label(QStringLiteral("label15"), {6675, 1950, 1875, 255}).font(kSmallValue).grows();
    d.rule(QStringLiteral("Shape2"), {495, 2385, 8070, 15}, SheetLook::kDarkGrey);
    d.label(QStringLiteral("Label5"), {585, 2520, 855, 240}, QStringLiteral("原文号:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtOriginalNo"), {1620, 2535, 3660, 240}, QStringLiteral("OriginalNo"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label6"), {5610, 2565, 1290, 240}, QStringLiteral("来文份数:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtShare"), {6675, 2550, 690, 240}, QStringLiteral("Share")).font(SheetLook::kValue);
    d.label(QStringLiteral("Label7"), {7410, 2550, 675, 240}, QStringLiteral("页数：")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtPages"), {8010, 2550, 525, 240}, QStringLiteral("Pages")).font(SheetLook::kValue);
    d.label(QStringLiteral("Label8"), {585, 2985, 1095, 240}, QStringLiteral("来文单位:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtIssueDepart"), {1635, 2970, 3660, 240}, QStringLiteral("IssueDepart"))
        .font(SheetLook::kValue)
        .grows();
    d.label(QStringLiteral("Label9"), {5610, 2985, 1305, 240}, QStringLiteral("来文日期:")).font(SheetLook::kCaption);
    d.label(QStringLiteral("label14"), {6720, 2970, 1830, 255}).font(kSmallValue);
    d.label(QStringLiteral("Label10"), {585, 3435, 1020, 240}, QStringLiteral("文件名称:")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtFileName"), {1635, 3420, 6870, 240}, QStringLiteral("FileName"))
        .font(SheetLook::kValue)
        .grows();
    d.line(QStringLiteral("Line2"), {510, 3885, 8085, 0});
    d.rule(QStringLiteral("Shape3"), {510, 3930, 8070, 15}, SheetLook::kDarkGrey);
    d.label(QStringLiteral("Label11"), {795, 4035, 1065, 240}, QStringLiteral("送阅情况：")).font(SheetLook::kCaption);
    d.textBox(QStringLiteral("txtSignContent"), {1965, 4050, 6450, 240}, QStringLiteral("SignContent"))
        .font(SheetLook::kValue)
        .grows();
    d.textBox(QStringLiteral("txtSign"), {6765, 4515, 1545, 240}, QStringLiteral("Sign"))
        .font(SheetLook::kValue)
        .centred();
    d.label(QStringLiteral("label12"), {6720, 4860, 1650, 240}).font(SheetLook::kValue).centred();
    d.rule(QStringLiteral("Shape4"), {510, 5295, 4005, 15}, SheetLook::kDarkGrey);
    d.label(QStringLiteral("Label17"), {795, 5385, 1440, 240}, QStringLiteral("阅批情况：")).font(SheetLook::kCaption);
    // The space below is left for handwritten remarks.
    l.addSection(SectionKind::ReportFooter, QStringLiteral("ReportFooter"), 15);

    // Each label shows its own record's dates and class (several rows in a batch print).
    l.formatDetail = [](Report::Section& band, const Report::Row& row) {
        // An invalid row leaves every run-time cell untouched.
        if (!row.isValid())
            return;
        // Computed once because it is used twice: it fills label13 here, and label12 derives from
        // it in words below.
        const QString receive = DateText(row.text(QStringLiteral("inceptdate")));
        band.control(QStringLiteral("label13"))->caption = receive;
        band.control(QStringLiteral("label14"))->caption = DateText(row.text(QStringLiteral("issuedate")));
        // The index is written only when at least one of the two columns holds a value, and it is
        // shown as type, hyphen, class.
        if (!row.value(QStringLiteral("filetype")).isNull() || !row.value(QStringLiteral("fileclass")).isNull())
            band.control(QStringLiteral("label15"))->caption =
                row.text(QStringLiteral("filetype")) + u'-' + row.text(QStringLiteral("fileclass"));
        // For example, a receive date of 2004-08-28 prints as 2004年08月28日, and an empty receive
        // date gives an empty caption.
        band.control(QStringLiteral("label12"))->caption = DateInWords(receive);
    };
    return l;
}

QString rptInceptDispose_1::DateText(const QString& stored)
{
    // Surrounding blanks are dropped before parsing, so a padded stored value reads like its
    // trimmed form. Anything Db::parseDate rejects yields an empty string rather than a malformed
    // date.
    const QDateTime date = Db::parseDate(stored.trimmed());
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString rptInceptDispose_1::DateInWords(const QString& dateText)
{
    // An empty date stays empty instead of becoming a lone 日.
    if (dateText.isEmpty())
        return {};
    QString words = dateText;
    // Traced for 2004-08-28: the hyphen at index 4 becomes 年, giving 2004年08-28. The next search
    // then finds the remaining hyphen at index 7 and replaces it with 月, and 日 is appended. Text
    // without hyphens only gets 日 appended.
    const int first = words.indexOf(u'-');
    if (first >= 0)
        words.replace(first, 1, QStringLiteral("年"));
    const int second = words.indexOf(u'-');
    if (second >= 0)
        words.replace(second, 1, QStringLiteral("月"));
    return words + QStringLiteral("日");
}

// The base class receives both the layout and the name of the table whose rows it prints.
rptInceptDispose_1::rptInceptDispose_1() : LabelReport(LabelLayout(), QStringLiteral("labelofinfile"))
{
    setObjectName(kInceptDispose1Name);
    setWindowTitle(QStringLiteral("收文处理标签"));
}

rptInceptDispose_1::~rptInceptDispose_1() = default;

rptInceptDispose_1* rptInceptDispose_1::Show()
{
    // showFresh is called with the same registered name, so any label already open under it is
    // replaced rather than reused.
    return showFresh<rptInceptDispose_1>(kInceptDispose1Name);
}

void rptInceptDispose_1::Initialize()
{
    // Each step on its own: a failing one leaves its cell empty.
    layout().control(QStringLiteral("label16"))->caption = modGeneral::ReadIni(QStringLiteral("Login"), QStringLiteral("UserCo"));
    setPrinterOrientation(QPageLayout::Portrait);
}

Db::Recordset rptInceptDispose_1::dataMember()
{
    // A present, non-empty set is used as it is.
    const std::optional<Db::Recordset> rows = labelRows();
    if (rows && rows->recordCount() > 0)
        return *rows;
    // Without a record the label still prints its fixed captions and the organisation line.
    const QStringList columns = rows ? rows->columns() : QStringList{QStringLiteral("inceptno")};
    // The single row holds as many default, null QVariants as there are columns, so the detail
    // band prints exactly once. When the table could not be read at all, the columns fall back to
    // inceptno alone.
    return Db::Recordset(columns, {QVector<QVariant>(columns.size())});
}

