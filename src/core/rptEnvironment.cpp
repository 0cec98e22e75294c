/*
 * Wraps one named connection, Connect2mdb, to the file at modGeneral::DatabasePath(), and serves
 * the three label tables as whole recordsets through table(), which the three named getters call
 * with fixed names. Queries use the connection by name, so open must succeed first; the destructor
 * closes it.
 */
#include "core/rptEnvironment.h"

#include "core/modGeneral.h"

const QString rptEnvironment::ConnectionName = QStringLiteral("Connect2mdb");

bool rptEnvironment::open(Db::Error* error)
{
    return Db::open(ConnectionName, modGeneral::DatabasePath(), true, error);
}

void rptEnvironment::close()
{
    Db::close(ConnectionName);
}

bool rptEnvironment::isOpen() const
{
    return Db::connection(ConnectionName).isOpen();
}

rptEnvironment::~rptEnvironment()
{
    close();
}

// The name is matched case-insensitively, but the query uses the known lowercase spelling, quoted,
// so the caller's text never reaches the SQL; ORDER BY rowid keeps stored order.
std::optional<Db::Recordset> rptEnvironment::table(const QString& labelTable, Db::Error* error) const
{
    // Only the three label tables are served.
    for (const char* known : {"labelofinfile", "labelofoutfile", "labelofdrawing"})
        if (labelTable.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return Db::query(Db::connection(ConnectionName),
                             QStringLiteral("SELECT * FROM ") + Db::quote(QLatin1String(known)) +
                                 QStringLiteral(" ORDER BY rowid"),
                             {}, error);
    // Any other name gives nullopt, with error number -1 and a message naming it.
    if (error) {
        error->number = -1;
        error->description = QStringLiteral("未知的表：") + labelTable;
    }
    return std::nullopt;
}

std::optional<Db::Recordset> rptEnvironment::OpneInTabel(Db::Error* error) const
{
    return table(QStringLiteral("labelofinfile"), error);
}

std::optional<Db::Recordset> rptEnvironment::OpenOutTable(Db::Error* error) const
{
    return table(QStringLiteral("labelofoutfile"), error);
}

std::optional<Db::Recordset> rptEnvironment::OpenDrawingTable(Db::Error* error) const
{
    return table(QStringLiteral("labelofdrawing"), error);
}
