#include "registers/common/LeafItem.h"

LeafItem::LeafItem(int firstRole, int image, const QIcon& picture, qint64 rowid, Texts texts, int textCount, TextOf text)
    : QTreeWidgetItem(UserType),
      m_texts(std::move(texts)),
      m_picture(picture),
      m_rowid(rowid),
      m_text(text),
      m_firstRole(firstRole),
      m_image(image),
      m_textCount(textCount)
{
    // A leaf never has children: the view neither asks nor remembers it as expanded.
    setFlags(flags() | Qt::ItemNeverHasChildren);
}

QVariant LeafItem::data(int column, int role) const
{
    if (column == 0) {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            const QVariant text = QTreeWidgetItem::data(column, role);
            return text.isValid() ? text : QVariant(m_text(m_texts));
        }
        if (role == Qt::DecorationRole)
            return m_picture;
        if (role == m_firstRole)
            return m_image;
        if (role == m_firstRole + 1)
            return m_rowid;
        if (role >= m_firstRole + 2 && role < m_firstRole + 2 + m_textCount)
            return m_texts[role - m_firstRole - 2];
    }
    return QTreeWidgetItem::data(column, role);
}

void LeafItem::setData(int column, int role, const QVariant& value)
{
    if (column == 0) {
        if (role == Qt::DecorationRole)
            m_picture = value.value<QIcon>();
        else if (role == m_firstRole)
            m_image = value.toInt();
        else if (role == m_firstRole + 1)
            m_rowid = value.toLongLong();
        else if (role >= m_firstRole + 2 && role < m_firstRole + 2 + m_textCount)
            m_texts[role - m_firstRole - 2] = value.toString();
        else
            return QTreeWidgetItem::setData(column, role, value);
        emitDataChanged();
        return;
    }
    QTreeWidgetItem::setData(column, role, value);
}
