#pragma once
// The item delegate of a register's tree whose column is sized to its contents. The view
// measures the rows in view and those nearest them again whenever its layout or scroll range changes (a category
// that opens does so three times), and laying out a text is the dearest part of it. The
// delegate remembers the size of each text it has measured, so a row is laid out once and the
// column comes out exactly as before. What it remembers is forgotten when the font, the picture
// size or the style of the rows changes, and when it grows large.
#include <QFont>
#include <QHash>
#include <QSize>
#include <QStyledItemDelegate>

class RememberedSizeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Texts remembered at most; a tree of a million leaves is never measured whole.
    static constexpr qsizetype kMostTexts = 100000;

    mutable QHash<QString, QSize> m_sizes;  // by text, a mark after it for a row with a picture
    mutable QFont m_font;
    mutable QSize m_decorationSize;
    mutable const QStyle* m_style = nullptr;
};
