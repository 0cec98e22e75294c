/*
 * A flat table model behind a single QTreeView: columns with captions and widths in twips, and
 * rows of text cells with a tooltip and a check mark. Rows arrive in batches through addRows. An
 * unsorted list appends them with insert signals; a sorted one re-sorts them under a model reset.
 * Each batch may widen columns so dates and numbers are not cut. createView records the view in
 * m_view; width changes and widening act on it, and without a view only the stored widths change.
 * Check marks live in column 0 and show only while the list is checkable.
 */
#include "query/ResultList.h"

#include "core/Twips.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <utility>

ResultList::ResultList(QObject* parent) : QAbstractTableModel(parent) {}

// The view is parented to the given widget. Its rows are picked one at a time and never edited.
QTreeView* ResultList::createView(QWidget* parent)
{
    auto* view = new QTreeView(parent);
    view->setObjectName(QStringLiteral("ListView1"));
    view->setModel(this);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionsMovable(false);
    view->header()->setSectionsClickable(true);
    // A width dragged by the user becomes the column's width in twips; one set by the window
    // stays exactly as given.
    connect(view->header(), &QHeaderView::sectionResized, this, [this](int section, int, int pixels) {
        // When the new pixel width equals the stored width's conversion, the stored twips are
        // kept. A width the window set is thus never replaced by one rounded through pixels.
        if (section < m_columns.size() && Twips::toPixels(m_columns[section].width) != pixels)
            m_columns[section].width = Twips::fromPixels(pixels);
    });
    m_view = view;
    return view;
}

// New columns drop every row. The sort column survives only if it still exists; otherwise it
// becomes -1, which means unsorted.
void ResultList::setColumns(const QVector<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_rows.clear();
    m_sortColumn = m_sortColumn < columns.size() ? m_sortColumn : -1;
    endResetModel();
    // Widening from row 0 with no rows yet only makes room for the captions.
    if (m_view) {
        for (int i = 0; i < m_columns.size(); ++i)
            m_view->header()->resizeSection(i, Twips::toPixels(m_columns[i].width));
        widenToShow(0);
    }
}

// Only up to 50 rows from firstRow are measured. For example, 80 rows added to 120 measure rows
// 120 to 169.
void ResultList::widenToShow(int firstRow)
{
    if (!m_view)
        return;
    // A date or a number is never cut: a column is widened (never narrowed) to show its header
    // and the dates and numbers of the first rows of a batch, the rest of a long list being
    // alike.
    static const QRegularExpression dateOrNumber(QStringLiteral("^[0-9][0-9 :./-]*$"));
    QHeaderView* header = m_view->header();
    QStyle* style = m_view->style();
    const int headerMargin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                             style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    const int cellMargin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1) + 2;
    const QFontMetrics headerText(header->font());
    const QFontMetrics cellText(m_view->font());
    const int lastRow = std::min<int>(m_rows.size(), firstRow + 50);
    for (int c = 0; c < m_columns.size(); ++c) {
        // A blank caption asks for no width of its own.
        int need = m_columns[c].caption.trimmed().isEmpty()
                       ? 0
                       : headerText.horizontalAdvance(m_columns[c].caption) + headerMargin;
        for (int r = firstRow; r < lastRow; ++r) {
            // QVector::value gives an empty text for a row with fewer cells than columns.
            const QString cell = m_rows[r].cells.value(c);
            if (dateOrNumber.match(cell.trimmed()).hasMatch())
                need = std::max(need, cellText.horizontalAdvance(cell) + cellMargin);
        }
        // Columns only grow, so a width the user dragged wider is kept.
        if (need > header->sectionSize(c))
            header->resizeSection(c, need);
    }
}

// The reset makes the view ask again for flags and check states of every cell.
void ResultList::setCheckable(bool checkable)
{
    beginResetModel();
    m_checkable = checkable;
    endResetModel();
}

void ResultList::clearColumns()
{
    setColumns({});
}

// An out-of-range column is ignored. The header signal repaints the caption without resetting the
// rows.
void ResultList::setCaption(int column, const QString& caption)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].caption = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void ResultList::setWidth(int column, int twips)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].width = twips;
    if (m_view)
        m_view->header()->resizeSection(column, Twips::toPixels(twips));
}

void ResultList::clearRows()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// Hands the rows out without copying and leaves the list empty, so the caller decides where they
// are freed.
QVector<ResultList::Row> ResultList::takeRows()
{
    if (m_rows.isEmpty())
        return {};
    beginResetModel();
    QVector<Row> taken = std::exchange(m_rows, {});
    endResetModel();
    return taken;
}

void ResultList::addRows(QVector<Row> rows)
{
    if (rows.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    if (m_sortColumn < 0) {
        // Appended at the end: the view keeps its scroll position, selection and current row.
        beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
        // Moving the batch into an empty list avoids copying it.
        if (m_rows.isEmpty())
            m_rows = std::move(rows);
        else
            m_rows.append(std::move(rows));
        endInsertRows();
        widenToShow(first);
        return;
    }
    // In a sorted list the new rows may land anywhere, so the model is reset and measuring starts
    // again from the top.
    beginResetModel();
    m_rows.append(std::move(rows));
    applySort();
    endResetModel();
    widenToShow(m_sortColumn >= 0 ? 0 : first);
}

void ResultList::removeChecked()
{
    beginResetModel();
    m_rows.removeIf([](const Row& r) { return r.checked; });
    endResetModel();
}

// An out-of-range row or an unchanged mark emits nothing. Unlike setData, this never emits
// userCheckChanged.
void ResultList::setChecked(int r, bool checked)
{
    if (r < 0 || r >= m_rows.size() || m_rows[r].checked == checked)
        return;
    m_rows[r].checked = checked;
    const QModelIndex i = index(r, 0);
    Q_EMIT dataChanged(i, i, {Qt::CheckStateRole});
}

// One dataChanged spans column 0 of every row instead of one signal per row.
void ResultList::invertAll()
{
    for (Row& row : m_rows)
        row.checked = !row.checked;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(count() - 1, 0), {Qt::CheckStateRole});
}

void ResultList::setAllChecked(bool checked)
{
    for (Row& row : m_rows)
        row.checked = checked;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(count() - 1, 0), {Qt::CheckStateRole});
}

int ResultList::checkedCount() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.checked; }));
}

void ResultList::sortBy(int column, Qt::SortOrder order)
{
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    applySort();
    endResetModel();
}

// The sort is stable, so rows with equal cells keep their arrival order. Cells compare as text, so
// "10" sorts before "9".
void ResultList::applySort()
{
    const int c = m_sortColumn;
    if (m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [c](const Row& a, const Row& b) { return a.cells.value(c) < b.cells.value(c); });
    else
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [c](const Row& a, const Row& b) { return b.cells.value(c) < a.cells.value(c); });
}

int ResultList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int ResultList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ResultList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.cells.value(index.column());
    case Qt::CheckStateRole:
        return index.column() == 0 && m_checkable ? QVariant(row.checked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::ToolTipRole:
        // Column 0 shows no tooltip; the others show the row's tooltip.
        return index.column() > 0 ? QVariant(row.tooltip) : QVariant();
    default:
        return {};
    }
}

QVariant ResultList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].caption;
    return {};
}

Qt::ItemFlags ResultList::flags(const QModelIndex& index) const
{
    // A flat list: the view need not look for children row by row as rows join.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0 && m_checkable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Only a user check in column 0 of a checkable list is accepted. The value is compared with
// Qt::Checked, and userCheckChanged tells the window which row the user changed.
bool ResultList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !m_checkable || !index.isValid() || index.column() != 0 || index.row() >= m_rows.size())
        return false;
    m_rows[index.row()].checked = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT userCheckChanged(index.row());
    return true;
}
