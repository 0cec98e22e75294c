#include "registers/common/RecordNumber.h"

#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "registers/common/ClassTree.h"
#include "registers/common/TextValues.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <algorithm>

namespace modGeneral {
namespace {

const QString kNoRule = QStringLiteral("No-Rule");

struct SerialRule {
    QString endSymbol;
    QString linkSymbol;
    bool insertYear = true;
};

// Reads the numbering symbols afresh (and keeps them where the register windows look).
SerialRule readSerialRule()
{
    SerialRule rule;
    rule.endSymbol = ReadIni(kNoRule, QStringLiteral("NoEndSymbol"));
    rule.linkSymbol = ReadIni(kNoRule, QStringLiteral("LinkSymbol"));
    CachedEndSymbol = rule.endSymbol;
    CachedLinkSymbol = rule.linkSymbol;
    rule.insertYear = InsertYearInNumber();
    return rule;
}

std::optional<int> serialFromText(QString& nodeText, const SerialRule& rule)
{
    const qsizetype open = nodeText.indexOf(QStringLiteral("【"));
    QString text = open < 0 ? nodeText : nodeText.mid(open + 1);
    if (text.isEmpty())
        return std::nullopt;
    text.chop(1);  // the closing "】"

    if (rule.insertYear) {
        const qsizetype close = text.indexOf(u')');
        if (close >= 0)
            text = text.mid(close + 1);
    } else if (!rule.linkSymbol.isEmpty()) {
        text = text.split(rule.linkSymbol).constLast();
    } else {
        // No symbol to cut at: the serial is the last run of digits and what follows it.
        auto isDigit = [&](qsizetype i) { return text[i] >= u'0' && text[i] <= u'9'; };
        qsizetype last = text.size() - 1;
        while (last >= 0 && !isDigit(last))
            --last;
        if (last >= 0) {
            qsizetype first = last;
            while (first > 0 && isDigit(first - 1))
                --first;
            text = text.mid(first);
        }
    }

    if (text.size() < rule.endSymbol.size())
        return std::nullopt;
    text.chop(rule.endSymbol.size());
    nodeText = text;
    return TextValues::toInt16(TextValues::leadingValue(text.trimmed()));
}

// A register window is shown maximized in the main window: the main window's caption then
// carries the register's caption (also checked on the maximized child itself, since whether the
// caption is carried over depends on the style).
bool registerShown()
{
    QStringList captions;
    if (MainWindow)
        captions << MainWindow->windowTitle();
    if (MainMdiArea) {
        if (QMdiSubWindow* sub = MainMdiArea->currentSubWindow(); sub && sub->isMaximized())
            captions << sub->windowTitle() << (sub->widget() ? sub->widget()->windowTitle() : QString());
    }
    for (const QString& c : captions) {
        if (c.contains(QStringLiteral("图纸")) || c.contains(QStringLiteral("发放")) || c.contains(QStringLiteral("接收")))
            return true;
    }
    return false;
}

// Whether the table holds the trimmed number; none when the query fails (error filled).
std::optional<bool> storedNumber(const RegisterInfo& reg, const QString& number, Db::Error* error)
{
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(Db::quote(reg.table), Db::quote(reg.numberColumn));
    Db::Error err;
    const auto rs = Db::query(DbConnection(), sql, {number.trimmed()}, &err);
    if (!rs) {
        if (error)
            *error = err;
        return std::nullopt;
    }
    return !rs->isEmpty();
}

}  // namespace

bool IsNumberTaken(const RegisterInfo& reg, const QString& number, Db::Error* error)
{
    if (GetStatusText(2) == QStringLiteral("浏览记录"))
        return false;
    const std::optional<bool> stored = storedNumber(reg, number, error);
    if (!stored || !*stored)
        return false;
    Dialogs::msgBox(QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"), Dialogs::Style::Exclamation,
                    QStringLiteral("错误"));
    return true;
}

std::optional<NumberRange> GetClassNumberRange(QTreeWidget* tree, const QString& classNodeKey)
{
    const bool shown = registerShown();
    QTreeWidgetItem* node = FindNode(tree, classNodeKey);
    if (!node)
        return std::nullopt;
    EnsureRecordLeaves(node);
    const QString around = ReadIni(kNoRule, QStringLiteral("AroundSetNo")).toLower();
    const int leaves = node->childCount();

    NumberRange range;
    if (leaves == 0) {
        if (around == QStringLiteral("true") &&
            ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")).contains(u',') && !BrowsingRecord && shown) {
            Dialogs::msgBox(QStringLiteral("您已设置跨年度编号，请指定该类初始编号！"), Dialogs::Style::Information,
                            QStringLiteral("提示"));
        }
        return range;
    }

    // The range comes from every leaf's serial, not from the first and last leaf: a number
    // typed by hand or saved out of order must not make the next number repeat an older one.
    const SerialRule rule = readSerialRule();
    bool any = false;
    for (int i = 0; i < leaves; ++i) {
        const QTreeWidgetItem* leaf = node->child(i);
        QString text = IsRecordLeaf(leaf) ? LeafTextOf(QString(), LeafRecordNumber(leaf)) : leaf->text(0);
        const auto serial = serialFromText(text, rule);
        if (!serial)
            continue;  // a serial that cannot be read cannot be continued from
        range.Max = any ? std::max(range.Max, *serial) : *serial;
        range.Min = any ? std::min(range.Min, *serial) : *serial;
        any = true;
    }
    if (!any)
        return std::nullopt;

    if (BrowsingRecord)
        return range;
    const auto expected = around == QStringLiteral("false") ? std::optional<int>(range.Max)
                                                            : TextValues::toInt16(double(range.Max) - range.Min + 1);
    if (!expected)
        return std::nullopt;
    if (leaves >= *expected)
        return range;
    if (ReadIni(QStringLiteral("Other"), QStringLiteral("AlarmOnEmptyNo")).toLower() == QStringLiteral("true") && shown) {
        Dialogs::msgBox(QStringLiteral("记录编号存在漏号现象，可能某些记录已被删除！\r\n空缺的具体编号建议借助查询列排序功能查找！"),
                        Dialogs::Style::Information, QStringLiteral("提示"));
    }
    return range;
}

std::optional<int> GetSerialFromNodeText(QString& nodeText)
{
    return serialFromText(nodeText, readSerialRule());
}

std::optional<QString> PadSerial(const QString& serial)
{
    const auto count = TextValues::numericValue(ReadIni(kNoRule, QStringLiteral("NoDigitsCount")));
    const auto width = count ? TextValues::toInt16(*count) : std::nullopt;
    if (!width)
        return std::nullopt;
    const QString s = serial.trimmed();
    if (s.size() > *width)
        return std::nullopt;
    return QString(*width - s.size(), u'0') + s;
}

bool InsertYearInNumber()
{
    return TextValues::truthValue(ReadIni(kNoRule, QStringLiteral("BoolInsertYear"))).value_or(true);
}

QString FoldNumberHyphens(QString number)
{
    while (number.contains(QStringLiteral("--")))
        number.replace(QStringLiteral("--"), QStringLiteral("-"));
    if (number.startsWith(u'-'))
        number.remove(0, 1);
    return number;
}

QString ComposeRecordNumber(const QString& prefix, const QString& linkSymbol, const QString& yearPart,
                            const QString& paddedSerial, const QString& endSymbol)
{
    return FoldNumberHyphens(prefix + linkSymbol + yearPart + paddedSerial + endSymbol);
}

QString MakeRecordNumber(const RegisterInfo& reg, QTreeWidget* tree, const QString& classNodeKey, int typePos,
                         int classPos, const QString& noStartText, bool skipStored, Db::Error* error)
{
    const auto range = GetClassNumberRange(tree, classNodeKey);
    const int max = range ? range->Max : 0;
    const double first = max + TextValues::leadingValue(noStartText.trimmed()) + 1;
    const QString yearPart = InsertYearInNumber()
                                 ? QStringLiteral("(") + QString::number(Clock::today().year()).rightJustified(4, u'0') + u')'
                                 : QString();
    const QString prefix =
        ReadIni(QStringLiteral("No-Style"), reg.noStylePrefix + QString::number(typePos) + u'-' + QString::number(classPos));
    CachedLinkSymbol = ReadIni(kNoRule, QStringLiteral("LinkSymbol"));
    CachedEndSymbol = ReadIni(kNoRule, QStringLiteral("NoEndSymbol"));
    for (double next = first;; ++next) {
        // A serial beyond 16 bits or beyond the configured width ends the search: no number.
        const auto serial = TextValues::toInt16(next);
        const auto padded = serial ? PadSerial(QString::number(*serial)) : std::nullopt;
        if (!padded)
            return {};
        const QString number = ComposeRecordNumber(prefix, CachedLinkSymbol, yearPart, *padded, CachedEndSymbol);
        if (!skipStored)
            return number;
        const std::optional<bool> stored = storedNumber(reg, number, error);
        if (!stored)
            return {};
        if (!*stored)
            return number;
    }
}

QString NextRecordNumber(const RegisterInfo& reg, int typePos, int classPos, Db::Error* error)
{
    // The class node of the current year with one leaf per record, as the register window
    // builds it, on a tree that is never shown.
    QTreeWidget tree;
    const QString key = ClassNodeKey(typePos, classPos, CurrentYear);
    auto* node = new QTreeWidgetItem(&tree);
    node->setData(0, NodeKeyRole, key);
    const auto rows = Db::query(DbConnection(),
                                QStringLiteral("SELECT rowid, filename, %1 FROM %2 WHERE localyear = ? AND firsttypeindex = ? "
                                               "AND secondtypeindex = ?")
                                    .arg(Db::quote(reg.numberColumn), Db::quote(reg.table)),
                                {CurrentYear, typePos, classPos}, error);
    if (!rows)
        return {};
    for (int r = 0; r < rows->recordCount(); ++r)
        AddRecordLeaf(node, rows->value(r, 0).toLongLong(), rows->text(r, QStringLiteral("filename")),
                      rows->value(r, 2).toString());
    // Records moved in from another year, or numbered by hand, are not among these leaves and
    // may hold the numbers they call for: those numbers are skipped, as the window skips them.
    return MakeRecordNumber(reg, &tree, key, typePos, classPos, QStringLiteral("0"), true, error);
}

}  // namespace modGeneral
