#pragma once
// ResultList: the checked result list of the query and batch-print windows (their ListView1).
// A table of rows with a check box in front of each, columns with a caption and a width in
// twips (the width follows the user's dragging), a tooltip on the further columns, and a sort
// by the text of one column that stays in force for rows added later.
//
// Checks changed by the user through the box are announced by userCheckChanged; checks set by
// the windows themselves (setChecked, invertAll) are not.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

class QTreeView;

class ResultList : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString caption;
        int width = 0;  // twips
    };
    struct Row {
        QStringList cells;  // first column, then the further columns
        QString tooltip;    // shown on the further columns
        bool checked = false;
    };

    explicit ResultList(QObject* parent = nullptr);

    // A report-view list on this model, named ListView1, inside parent.
    QTreeView* createView(QWidget* parent);

    // ---- columns ----
    void setColumns(const QVector<Column>& columns);  // removes the rows too
    void clearColumns();
    const QVector<Column>& columns() const { return m_columns; }
    void setCaption(int column, const QString& caption);
    void setWidth(int column, int twips);

    // Whether the rows carry their check box (on by default; a plain message line has none).
    void setCheckable(bool checkable);

    // ---- rows ----
    void clearRows();
    // Empties the list and hands its rows to the caller, who frees them where it suits.
    QVector<Row> takeRows();
    // Appends rows; while a sort is in force they take their places in it.
    void addRows(QVector<Row> rows);
    int count() const { return static_cast<int>(m_rows.size()); }
    const Row& row(int r) const { return m_rows[r]; }
    const QVector<Row>& rows() const { return m_rows; }
    // Column text of a row: column 0 the first column, 1… the further columns.
    QString text(int r, int column) const { return m_rows[r].cells.value(column); }
    // Removes every checked row.
    void removeChecked();
    void setChecked(int r, bool checked);
    void invertAll();
    // Checks every row (or none).
    void setAllChecked(bool checked);
    int checkedCount() const;

    // ---- sorting ----
    // Sorts by the column's text (stable, letter case counting) and keeps that order for rows
    // added later.
    void sortBy(int column, Qt::SortOrder order);
    bool sorted() const { return m_sortColumn >= 0; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // The user ticked or unticked the box of row r (0-based).
    void userCheckChanged(int r);

private:
    void applySort();
    // Widens columns to show their headers and the dates and numbers from row firstRow on.
    void widenToShow(int firstRow);

    QVector<Column> m_columns;
    QVector<Row> m_rows;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QTreeView* m_view = nullptr;
    bool m_checkable = true;
};

// Rows move in memory as they are: a long list grows without copying each row.
Q_DECLARE_TYPEINFO(ResultList::Row, Q_RELOCATABLE_TYPE);
