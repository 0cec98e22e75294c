#include "registers/common/LabelReport.h"

LabelReport::LabelReport(const Report::Layout& layout, const QString& labelTable, QWidget* parent)
    : PreviewWindow(layout, parent), m_labelTable(labelTable)
{
}

LabelReport::~LabelReport() = default;

std::optional<Db::Recordset> LabelReport::labelRows()
{
    if (!m_environment.isOpen() && !m_environment.open())
        return std::nullopt;
    return m_environment.table(m_labelTable);
}

Db::Recordset LabelReport::dataMember()
{
    return labelRows().value_or(Db::Recordset());
}

void LabelReport::QueryClose()
{
    m_environment.close();
}
