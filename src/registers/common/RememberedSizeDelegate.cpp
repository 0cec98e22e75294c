/*
 * Caches the base delegate's size hint by display text, together with a mark for whether the row
 * has a picture. The cache is dropped whenever the measuring conditions change.
 */
#include "registers/common/RememberedSizeDelegate.h"

#include <QWidget>

QSize RememberedSizeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only a row sized by its text and picture alone is remembered.
    if (index.data(Qt::SizeHintRole).isValid() || index.data(Qt::FontRole).isValid() ||
        index.data(Qt::CheckStateRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const QStyle* style = option.widget ? option.widget->style() : nullptr;
    // A change of font, picture size or style makes every stored size wrong. Reaching kMostTexts
    // entries also clears the hash, so it never holds more than that many.
    if (option.font != m_font || option.decorationSize != m_decorationSize || style != m_style ||
        m_sizes.size() >= kMostTexts) {
        m_sizes.clear();
        m_font = option.font;
        m_decorationSize = option.decorationSize;
        m_style = style;
    }
    QString key = index.data(Qt::DisplayRole).toString();
    // The mark keeps a row with a picture apart from a row without one that has the same text: "A"
    // plus '\x01' versus "A" plus '\x00'.
    key += index.data(Qt::DecorationRole).isValid() ? u'\x01' : u'\x00';
    const auto known = m_sizes.constFind(key);
    if (known != m_sizes.constEnd())
        return *known;
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    m_sizes.insert(key, size);
    return size;
}
