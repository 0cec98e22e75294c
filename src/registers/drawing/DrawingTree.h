#pragma once
// The drawing register's tree: one category node per element of the grouping list (job numbers
// or specialists), each with one leaf per stored drawing of that category.
//
// Category keys are "Root" and the element's 0-based list position. Leaves have no key; they
// carry their record's three keys (drawing name, drawing number, requisition number) and rowid
// in item data, so a name holding "【" or a number holding "<" is found as stored. Their text
// "name【requisition<number>】" is only shown.
#include "platform/Database.h"
#include "registers/common/PendingLeaves.h"

#include <QIcon>
#include <QString>
#include <QStringView>

class QTreeWidget;
class QTreeWidgetItem;

namespace DrawingTree {

// Item data of the tree's nodes (column 0).
enum Role : int {
    KeyRole = Qt::UserRole,  // category key "Root<i>"; none on leaves
    ImageRole,               // 1 category, 2 drawing, 3 cancelled drawing
    RowIdRole,               // leaves: the row's rowid
    NameRole,                // leaves: drawingname as stored
    NumberRole,              // leaves: drawingno as stored
    RequisitionRole,         // leaves: requisitionno as stored
    // Categories: set while their stored rows are not read (the role both register trees share).
    PendingRole = PendingLeaves::Role,
};

QString CategoryKey(int position);
QIcon Image(int image);
QString LeafText(QStringView name, QStringView requisitionNo, QStringView drawingNo);

// Replaces the tree's content by one category node per element of the comma list (empty
// elements included; an empty list gives none).
void LoadDrawingTreeRoots(const QString& listText, QTreeWidget* tree);
// The category node at list position, or nullptr.
QTreeWidgetItem* Category(QTreeWidget* tree, int position);
// A new leaf (not yet placed).
QTreeWidgetItem* MakeLeaf(qint64 rowid, const QString& name, const QString& drawingNo, const QString& requisitionNo,
                          bool cancelled);
bool IsLeaf(const QTreeWidgetItem* item);
// The leaf of the row under a read category (its leaves are in storage order), or nullptr.
QTreeWidgetItem* Leaf(const QTreeWidgetItem* category, qint64 rowid);

// What the loader found.
struct LoadResult {
    enum Outcome { Loaded, NoCategories, NoRows, Failed } outcome = Loaded;
    int rowCount = 0;              // stored rows (with or without a leaf)
    bool missingCategory = false;  // some row with a leaf has a position that is not in the list
    Db::Error error;               // Failed: what went wrong
    bool missingTable = false;     // Failed because the database has no drawing table
};

// Builds the tree from the grouping list and counts the stored drawings. Every row that has a
// name and a drawing number has a leaf under the category of its job number position
// (byJobNumber) or specialist position; a category's leaves are read when it is first expanded
// (PopulateCategory), so a table of any size opens at once.
LoadResult LoadDrawingTree(QTreeWidget* tree, const QString& listText, bool byJobNumber);
// Reads the leaves of a category whose stored rows are not shown yet (nothing otherwise).
// Returns false when the query fails (the category then stays unread).
bool PopulateCategory(QTreeWidgetItem* category, bool byJobNumber, Db::Error* error = nullptr);
// Whether the category has stored rows that are not read yet.
bool IsPending(const QTreeWidgetItem* category);

}  // namespace DrawingTree
