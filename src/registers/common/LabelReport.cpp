/*
 * Keeps a report window's label rows: they are read once through the window's own environment
 * connection, handed to the layout, and the connection is closed in QueryClose.
 */
#include "registers/common/LabelReport.h"

#include "core/modGeneral.h"

LabelReport::LabelReport(const Report::Layout& layout, const QString& labelTable, QWidget* parent)
    : PreviewWindow(layout, parent), m_labelTable(labelTable)
{
}

LabelReport::~LabelReport() = default;

bool LabelReport::readLabelTable()
{
    Db::Error error;
    // If opening fails, the table is not read and m_rows stays empty, so error describes the
    // failed open.
    if (m_environment.isOpen() || m_environment.open(&error))
        m_rows = m_environment.table(m_labelTable, &error);
    if (m_rows)
        return true;
    modGeneral::TellDatabaseFailure(error, QStringLiteral("未打印"));
    return false;
}

std::optional<Db::Recordset> LabelReport::labelRows()
{
    return m_rows;
}

Db::Recordset LabelReport::dataMember()
{
    // With no rows read, the layout gets an empty recordset.
    return m_rows.value_or(Db::Recordset());
}

void LabelReport::QueryClose()
{
    m_environment.close();
}
