/*
 * Carries values between the settings window's controls and an IniDocument, following the key
 * table. Controls are looked up by object name anywhere under the window on every read and write.
 * A missing control is skipped when read; when written it gives empty text or an unchecked state.
 * Load reads the rows of one group that have a reading position, sorted by that position. Apply
 * walks the whole table in its own order: it writes the rows whose group was loaded and copies the
 * old file's value for the rest. Report style and loading year span several radio buttons, so they
 * are handled by fixed object names rather than through the row's control.
 */
#include "config/OptionKeys.h"

#include "core/modGeneral.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "registers/common/TextValues.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

namespace OptionKeys {
namespace {

using R = Reading;
using W = Writing;
using G = Group;

// findChild searches all descendants, not only direct children. A null name, as in the rows that
// have no control, returns nullptr without searching.
template <typename T>
T* control(QWidget* window, const char* name)
{
    return name ? window->findChild<T*>(QLatin1String(name)) : nullptr;
}

// A missing box reads as empty text, so Trimmed and AsTyped rows then store an empty value.
QString textOf(QWidget* window, const char* name)
{
    auto* box = control<QLineEdit>(window, name);
    return box ? box->text() : QString();
}

// A missing button counts as unchecked, so a Bool row writes "False".
bool isChecked(QWidget* window, const char* name)
{
    auto* b = control<QAbstractButton>(window, name);
    return b && b->isChecked();
}

void setChecked(QWidget* window, const char* name, bool on)
{
    if (auto* b = control<QAbstractButton>(window, name))
        b->setChecked(on);
}

void setText(QWidget* window, const char* name, const QString& text)
{
    if (auto* box = control<QLineEdit>(window, name))
        box->setText(text);
}

// The custom style wins: when optPrintStyle(1) is checked, only optCust_WORD decides between
// Manual_Word and Manual_Draw. Otherwise the result is style1 only when optPreStyle(0) is checked,
// so a pair with neither option checked writes style2. optPrintStyle(0) itself is never tested.
QString reportStyle(QWidget* window)
{
    if (isChecked(window, "optPrintStyle(1)"))
        return isChecked(window, "optCust_WORD") ? QStringLiteral("Manual_Word") : QStringLiteral("Manual_Draw");
    return isChecked(window, "optPreStyle(0)") ? QStringLiteral("style1") : QStringLiteral("style2");
}

// The Manual_ test matches letter case exactly, but the choice inside each branch ignores case.
// "Manual_Word" checks optPrintStyle(1) and optCust_WORD. A value matching no sub-option checks
// only the print-style option and leaves the sub-options as they were.
void readReportStyle(QWidget* window, const QString& value)
{
    const QString lower = value.toLower();
    if (value.contains(QLatin1String("Manual_"))) {
        setChecked(window, "optPrintStyle(1)", true);
        if (lower == QLatin1String("manual_draw"))
            setChecked(window, "optCust_DRAW", true);
        else if (lower == QLatin1String("manual_word"))
            setChecked(window, "optCust_WORD", true);
    } else {
        setChecked(window, "optPrintStyle(0)", true);
        if (lower == QLatin1String("style1"))
            setChecked(window, "optPreStyle(0)", true);
        else if (lower == QLatin1String("style2"))
            setChecked(window, "optPreStyle(1)", true);
    }
}

// The path Apply stores for a document-template key, or none when the key is left out. The
// paths are kept whatever print style is chosen: a clerk who tries another style and comes back
// to the document templates finds them as they were. (The designed templates are found by their
// register, not through these keys.)
std::optional<QString> templatePath(QWidget* window, const KeyRow& row)
{
    const QString path = textOf(window, row.control);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// The plain value is read once for every kind of reading. The List case reads again through
// ChunkedValueOf because lists are stored in chunks.
void readRow(QWidget* window, const KeyRow& row, const IniDocument& ini)
{
    const QString value = modGeneral::IniValueOf(ini, QLatin1String(row.section), QLatin1String(row.key));
    // loadControl lets a row be read into a different control from the one Apply writes from;
    // every row in the table passes nullptr, so both are the same.
    const char* target = row.loadControl ? row.loadControl : row.control;
    switch (row.reading) {
    case R::None:
        break;
    case R::Text:
        setText(window, target, value);
        break;
    case R::TextOrZero:
        setText(window, target, value.isEmpty() ? QStringLiteral("0") : value);
        break;
    case R::TwoBoxes:
        // A missing count keeps the default the class-code page put there: the box takes no
        // typing, so an empty one could never be applied.
        if (!value.isEmpty()) {
            setText(window, target, value);
            setText(window, row.secondControl, value);
        }
        break;
    case R::BoolReading:
        if (const auto b = modGeneral::TextValues::truthValue(value))
            setChecked(window, target, *b);
        break;
    case R::TrueTest:
        setChecked(window, target, modGeneral::IniIsTrue(value));
        break;
    case R::NotEmpty:
        setChecked(window, target, !value.isEmpty());
        break;
    case R::NotComma:
        // An empty or missing value is not ",", so it checks the box.
        setChecked(window, target, value != QLatin1String(","));
        break;
    case R::LeadingNumber:
        setChecked(window, target, modGeneral::TextValues::leadingValue(value) != 0);
        break;
    case R::ReportStyle:
        readReportStyle(window, value);
        break;
    case R::Template:
        setText(window, target, value);
        break;
    case R::LoadingYear:
        // "all" in any case picks option 0. Anything else, an empty value included, picks option
        // 1. The two options share one group box, so checking one clears the other.
        setChecked(window, value.toUpper() == QLatin1String("ALL") ? "optLoadingYear(0)" : "optLoadingYear(1)", true);
        break;
    case R::List:
        // The list is cleared first, so reading twice does not duplicate the items. A missing list
        // box skips the row.
        if (auto* list = control<QListWidget>(window, target)) {
            list->clear();
            list->addItems(modGeneral::TextValues::splitList(
                modGeneral::ChunkedValueOf(ini, QLatin1String(row.section), QLatin1String(row.key))));
        }
        break;
    }
}

// Every case except ListIfAny writes through SetIniValue. A case that puts nothing leaves the key
// in ini as ini already held it.
void writeRow(QWidget* window, const KeyRow& row, IniDocument& ini)
{
    const QString section = QLatin1String(row.section);
    const QString key = QLatin1String(row.key);
    auto put = [&](const QString& value) { modGeneral::SetIniValue(ini, section, key, value); };
    switch (row.writing) {
    case W::None:
        break;
    case W::Trimmed:
        put(textOf(window, row.control).trimmed());
        break;
    case W::AsTyped:
        put(textOf(window, row.control));
        break;
    case W::Bool:
        put(isChecked(window, row.control) ? QStringLiteral("True") : QStringLiteral("False"));
        break;
    case W::CheckNumber:
        put(isChecked(window, row.control) ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    case W::ReportStyle:
        put(reportStyle(window));
        break;
    case W::Template:
        if (const auto path = templatePath(window, row))
            put(*path);
        break;
    case W::LoadingYear:
        put(isChecked(window, "optLoadingYear(0)") ? QStringLiteral("All") : QStringLiteral("LocalYear"));
        break;
    case W::ListIfAny:
        // An empty list writes nothing, so the key keeps what ini held. Otherwise the items are
        // joined with commas and stored in chunks.
        if (auto* list = control<QListWidget>(window, row.control); list && list->count() > 0) {
            QStringList items;
            for (int i = 0; i < list->count(); ++i)
                items << list->item(i)->text();
            modGeneral::SetChunkedValue(ini, section, key, items.join(u','));
        }
        break;
    case W::AbsoluteNumber:
        // Text that is not a number writes nothing. The sign is dropped: "-7" is stored as "7".
        // Whole values below 1e15 are printed through qint64, so 1000000 is stored as "1000000"
        // rather than the "1e+06" that QString::number(double) would give. "2.5" stays "2.5".
        if (const auto v = modGeneral::TextValues::numericValue(textOf(window, row.control))) {
            const double a = std::abs(*v);
            put(a == std::floor(a) && a < 1e15 ? QString::number(static_cast<qint64>(a)) : QString::number(a));
        }
        break;
    case W::CompressDate:
        // The date is written only when the box is checked and ini has no such key at all. An
        // existing date, whatever its value, is kept. The format is yyyy-MM-dd.
        if (isChecked(window, row.control) && !ini.value(section, key))
            put(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
        break;
    }
}

}  // namespace

// The two Always rows, LinkSymbol and LastCompressDate, have reading position 0, so Load never
// reads them. The four W::None rows at the end are read but never written here. The three template
// rows share position 10 and are read in table order. chkAutoCompressMDB feeds two rows: a Bool
// row and the CompressDate row.
const QVector<KeyRow>& Rows()
{
    static const QVector<KeyRow> rows = {
        {"No-Rule", "LinkSymbol", "txtLinkSymbol", W::Trimmed, 0, nullptr, R::None, G::Always},
        {"No-Rule", "NoEndSymbol", "txtNoEndSymbol", W::Trimmed, 8, "chk(4)", R::NotEmpty, G::Full},
        {"no-rule", "BoolInsertYear", "chkInsertYear", W::Bool, 3, nullptr, R::BoolReading, G::Full},
        {"no-rule", "Locked", "chkAutoSet", W::Bool, 4, nullptr, R::BoolReading, G::Full},
        {"Report", "ReportStyle", nullptr, W::ReportStyle, 9, nullptr, R::ReportStyle, G::Full},
        {"Report", "In_T", "txtTemplate(0)", W::Template, 10, nullptr, R::Template, G::Full},
        {"Report", "Out_T", "txtTemplate(1)", W::Template, 10, nullptr, R::Template, G::Full},
        {"Report", "Draw_T", "txtTemplate(2)", W::Template, 10, nullptr, R::Template, G::Full},
        {"Report", "AlwaysPrintLabel", "chkAlwaysPrint", W::Bool, 11, nullptr, R::TrueTest, G::Full},
        {"drawing", "DrawingRequisitionNoStyle", "txtDrawingRequisitionNoStyle", W::Trimmed, 1, nullptr, R::Text, G::Full},
        {"Login", "UserCo", "txtUnitName", W::Trimmed, 12, nullptr, R::Text, G::Login},
        {"Login", "UserName", "txtUser", W::Trimmed, 13, nullptr, R::Text, G::Login},
        {"Login", "Pass", "chkLogin", W::Bool, 14, nullptr, R::BoolReading, G::Login},
        {"Tips", "Show", "chkDayTip", W::CheckNumber, 15, nullptr, R::LeadingNumber, G::Login},
        {"Login", "FirstSendTo", "txtSendTo(0)", W::Trimmed, 17, nullptr, R::Text, G::Login},
        {"Login", "CopyTo", "txtSendTo(1)", W::Trimmed, 18, nullptr, R::Text, G::Login},
        {"Login", "DrawingVisible", "chkShowDrawing", W::Bool, 16, nullptr, R::BoolReading, G::Login},
        {"Load", "LoadingYear", nullptr, W::LoadingYear, 19, nullptr, R::LoadingYear, G::Login},
        {"AutoFillItem", "List", "lstAutoFill", W::ListIfAny, 20, nullptr, R::List, G::Full},
        {"Other", "AlarmOnEmptyNo", "chkEmptyNoAlarm", W::Bool, 26, nullptr, R::TrueTest, G::Full},
        {"Other", "IntervalDate", "chkIntervalDate", W::Bool, 25, nullptr, R::TrueTest, G::Full},
        {"Other", "DefineTimeForIncept", "chkDefineTime(0)", W::Bool, 27, nullptr, R::TrueTest, G::Full},
        {"Other", "DefineTimeForIssue", "chkDefineTime(1)", W::Bool, 28, nullptr, R::TrueTest, G::Full},
        {"Other", "AutoCompressDB", "chkAutoCompressMDB", W::Bool, 29, nullptr, R::TrueTest, G::Full},
        {"Other", "CompressDBIntervaldate", "txtAutoCompressMDB", W::AbsoluteNumber, 34, nullptr, R::TextOrZero, G::Full},
        {"Other", "LastCompressDate", "chkAutoCompressMDB", W::CompressDate, 0, nullptr, R::None, G::Always},
        {"Other", "AutoCopyInQuery", "chkEnableAutoCopyInQuery", W::Bool, 30, nullptr, R::TrueTest, G::Full},
        {"Other", "ViewFileWithMe", "chkViewLinkfile", W::Bool, 31, nullptr, R::TrueTest, G::Full},
        {"Other", "IntervalDateCount", "txtIntervalDate", W::AsTyped, 32, nullptr, R::Text, G::Full},
        {"Other", "DelayMinutes", "txtDelayMinutes", W::AsTyped, 33, nullptr, R::TextOrZero, G::Full},
        {"Other", "nNewRecordDate", "txtnDate", W::Trimmed, 23, nullptr, R::Text, G::Full},
        {"Other", "NewRecordImgDir", "txtNewRecordImgDir", W::Trimmed, 24, nullptr, R::Text, G::Full},
        {"Other", "TagByFontColor", "optTagByFontColor", W::Bool, 21, nullptr, R::BoolReading, G::Full},
        {"Other", "TagByImage", "optTagByImage", W::Bool, 22, nullptr, R::BoolReading, G::Full},
        // Read by the window, written by the numbering save.
        {"no-rule", "Nodigitscount", "txtNoDigitsCount", W::None, 2, nullptr, R::TwoBoxes, G::Full, "txtOriginalDigitsCount"},
        {"No-Rule", "AroundSetNo", "chkAroundSetNo", W::None, 5, nullptr, R::BoolReading, G::Full},
        {"no-rule", "comp", "chk(0)", W::None, 6, nullptr, R::NotEmpty, G::Full},
        {"no-rule", "in-out", "chk(1)", W::None, 7, nullptr, R::NotComma, G::Full},
    };
    return rows;
}

// Eight section and key pairs; this function only lists them.
const QVector<CarriedKey>& CarriedKeys()
{
    static const QVector<CarriedKey> keys = {
        {"Load", "Phase"},          {"Other", "DataStructureUpdate"}, {"Other", "LastCompressDate"},
        {"Other", "EnableAnnexInfo"}, {"Login", "DumpData"},          {"backup", "dir"},
        {"Query", "SaveDir"},       {"Query", "AutoCopyColumn"},
    };
    return keys;
}

// Rows with position 0 are left out. Because no Always row has a position, Load with Group::Always
// reads nothing. The stable sort keeps table order among equal positions, so In_T, Out_T and
// Draw_T (all 10) are read in that order.
void Load(QWidget* window, const IniDocument& ini, Group group)
{
    QVector<const KeyRow*> order;
    for (const KeyRow& row : Rows())
        if (row.group == group && row.loadOrder > 0)
            order << &row;
    std::stable_sort(order.begin(), order.end(), [](const KeyRow* a, const KeyRow* b) { return a->loadOrder < b->loadOrder; });
    for (const KeyRow* row : order)
        readRow(window, *row, ini);
}

// Always rows are written on every call. Full and Login rows are written only when their flag is
// set. A loaded W::None row reaches writeRow and writes nothing.
void Apply(QWidget* window, IniDocument& ini, const IniDocument& old, bool fullLoaded, bool loginLoaded)
{
    for (const KeyRow& row : Rows()) {
        const bool loaded = row.group == G::Always || (row.group == G::Full && fullLoaded) ||
                            (row.group == G::Login && loginLoaded);
        if (loaded) {
            writeRow(window, row, ini);
            continue;
        }
        // Not shown from the file: the stored value stays as it was.
        const QString section = QLatin1String(row.section);
        const QString key = QLatin1String(row.key);
        // For a chunked list, the presence of key^Count in the old file decides whether anything
        // is carried; the whole chunked value is then copied.
        if (row.writing == W::ListIfAny) {
            if (old.value(section, key + QStringLiteral("^Count")))
                modGeneral::SetChunkedValue(ini, section, key, modGeneral::ChunkedValueOf(old, section, key));
        } else if (row.writing != W::None) {
            if (const auto v = old.value(section, key))
                ini.setValue(section, key, *v);
        }
    }
}

}  // namespace OptionKeys
