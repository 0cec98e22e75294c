#include "printing/LabelColumns.h"

#include "registers/common/LinkedFiles.h"

#include <QRegularExpression>

namespace LabelColumns {

QStringList entries(const QString& list)
{
    QStringList result;
    for (const QString& e : list.split(u','))
        if (!e.trimmed().isEmpty())
            result << e.trimmed();
    return result;
}

std::optional<QString> realColumn(const QStringList& tableColumns, const QString& storedName)
{
    QString name = storedName.trimmed();
    if (name.size() >= 2 && name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty())
        return std::nullopt;
    for (const QString& c : tableColumns)
        if (c.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

bool resolve(const QStringList& tableColumns, const QStringList& storedNames, QStringList* realNames, QString* bad)
{
    QStringList out;
    for (const QString& n : storedNames) {
        const std::optional<QString> real = realColumn(tableColumns, n);
        if (!real) {
            if (bad)
                *bad = n;
            return false;
        }
        out << *real;
    }
    if (realNames)
        *realNames = out;
    return true;
}

std::optional<Db::Recordset> firstRow(const QSqlDatabase& db, const QString& table, const QStringList& realNames,
                                      Db::Error* error)
{
    if (realNames.isEmpty())
        return Db::Recordset();
    QStringList quoted;
    for (const QString& n : realNames)
        quoted << Db::quote(n);
    return Db::query(db,
                     QStringLiteral("SELECT ") + quoted.join(u',') + QStringLiteral(" FROM ") + Db::quote(table) +
                         QStringLiteral(" LIMIT 1"),
                     {}, error);
}

QString printedText(const QString& realColumn, const QVariant& value)
{
    const QString stored = value.isNull() ? QString() : value.toString();
    if (realColumn.compare(QLatin1String("Attachments"), Qt::CaseInsensitive) == 0) {
        QStringList names;
        for (const modGeneral::LinkItem& item : modGeneral::ListedLinks(stored))
            names << item.name;
        return names.join(u'、');
    }
    static const QRegularExpression midnight(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) 00:00:00$"));
    const QRegularExpressionMatch m = midnight.match(stored);
    QString text = m.hasMatch() ? m.captured(1) : stored;
    return text.replace(u',', u'\n');
}

QString badColumnText()
{
    return QStringLiteral("在读取打印配置文件的数据字段时出现未预期错误，无法将     \r\n"
                          "当前记录内容打印到模板。建议重新定义打印模板。");
}

QString badColumnTitle()
{
    return QStringLiteral("出错了");
}

}  // namespace LabelColumns
