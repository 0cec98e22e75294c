/*
 * Builds and reads the drawing register tree in two stages. LoadDrawingTree first replaces the
 * tree with one category node per list element, then asks the database which grouping positions
 * hold a row with a leaf, and marks only those categories pending with an expand indicator.
 * PopulateCategory later reads one pending category's leaves, sorts them, adds them and clears the
 * mark. Category relies on the key "Root<i>" matching top-level index i, and Leaf relies on each
 * read category's children being in ascending rowid.
 */
#include "registers/drawing/DrawingTree.h"

#include "core/modGeneral.h"
#include "registers/common/LeafItem.h"
#include "registers/common/TextValues.h"

#include <QApplication>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

namespace DrawingTree {

QString CategoryKey(int position)
{
    // Position 2 gives "Root2"; PopulateCategory recovers the position by dropping the four
    // characters of "Root".
    return QStringLiteral("Root") + QString::number(position);
}

QIcon Image(int image)
{
    // The icons are built once, on the first call, while the application style exists; image 1 to
    // 3 maps to entries 0 to 2, and any other value gets an empty icon.
    static const QIcon images[3] = {
        QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon),
        QApplication::style()->standardIcon(QStyle::SP_FileIcon),
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical),
    };
    return image >= 1 && image <= 3 ? images[image - 1] : QIcon();
}

QString LeafText(QStringView name, QStringView requisitionNo, QStringView drawingNo)
{
    QString text;
    // The extra 4 covers the four delimiters 【 < > 】, so the string is allocated once; "泵", "Q1",
    // "D-7" gives "泵【Q1<D-7>】".
    text.reserve(name.size() + requisitionNo.size() + drawingNo.size() + 4);
    text += name;
    text += u'【';
    text += requisitionNo;
    text += u'<';
    text += drawingNo;
    text += QStringView(u">】");
    return text;
}

void LoadDrawingTreeRoots(const QString& listText, QTreeWidget* tree)
{
    tree->clear();
    const QStringList names = modGeneral::TextValues::splitList(listText);
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        auto* node = new QTreeWidgetItem(QStringList{names[i]});
        // The key is the list position, not the name, so empty or repeated names still give
        // distinct categories.
        node->setData(0, KeyRole, CategoryKey(i));
        node->setData(0, ImageRole, 1);
        node->setIcon(0, Image(1));
        nodes << node;
    }
    tree->addTopLevelItems(nodes);
}

QTreeWidgetItem* Category(QTreeWidget* tree, int position)
{
    // Categories are created in list order, so position i is top-level item i.
    if (position < 0 || position >= tree->topLevelItemCount())
        return nullptr;
    QTreeWidgetItem* node = tree->topLevelItem(position);
    // The key check rejects a top-level item at that index that is not the category made for that
    // position.
    return node->data(0, KeyRole).toString() == CategoryKey(position) ? node : nullptr;
}

namespace {

// A leaf of the row with its texts (name, drawing number, requisition number).
QTreeWidgetItem* makeLeaf(qint64 rowid, LeafItem::Texts texts, bool cancelled)
{
    // Only ImageRole is passed below, so the positions of the four roles after it are fixed here
    // at compile time; reordering the enum fails the build.
    static_assert(RowIdRole == ImageRole + 1 && NameRole == ImageRole + 2 && NumberRole == ImageRole + 3 &&
                  RequisitionRole == ImageRole + 4);
    static const QIcon pictures[2] = {Image(2), Image(3)};
    // Texts are held as (name, drawing number, requisition number) but shown with the requisition
    // first, hence t[0], t[2], t[1].
    return LeafItem::make(ImageRole, cancelled ? 3 : 2, pictures[cancelled ? 1 : 0], rowid, std::move(texts),
                          [](const LeafItem::Texts& t) { return LeafText(t[0], t[2], t[1]); });
}

}  // namespace

QTreeWidgetItem* MakeLeaf(qint64 rowid, const QString& name, const QString& drawingNo, const QString& requisitionNo,
                          bool cancelled)
{
    return makeLeaf(rowid, {name, drawingNo, requisitionNo}, cancelled);
}

bool IsLeaf(const QTreeWidgetItem* item)
{
    // Categories carry a key and leaves have none; the rowid check excludes any other keyless
    // item.
    return item && item->data(0, KeyRole).toString().isEmpty() && item->data(0, RowIdRole).isValid();
}

QTreeWidgetItem* Leaf(const QTreeWidgetItem* category, qint64 rowid)
{
    // Binary search for the first child whose rowid is not below the target. For children 3, 8, 12
    // and target 8: middle 1 holds 8, so high becomes 1; middle 0 holds 3, so low becomes 1, and
    // child 1 matches.
    int low = 0;
    int high = category->childCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (category->child(middle)->data(0, RowIdRole).toLongLong() < rowid)
            low = middle + 1;
        else
            high = middle;
    }
    // When low equals childCount, which includes an empty category, child returns nullptr and the
    // lookup fails.
    QTreeWidgetItem* leaf = category->child(low);
    return leaf && leaf->data(0, RowIdRole).toLongLong() == rowid ? leaf : nullptr;
}

namespace {

QString PositionColumn(bool byJobNumber)
{
    return byJobNumber ? QStringLiteral("firsttypeindex") : QStringLiteral("secondtypeindex");
}

// A row gets a leaf when it has a name and a drawing number (a missing value counts as empty).
const QString kHasLeaf = QStringLiteral("(drawingname <> '' AND drawingno <> '')");

}  // namespace

bool IsPending(const QTreeWidgetItem* category)
{
    return PendingLeaves::isPending(category);
}

LoadResult LoadDrawingTree(QTreeWidget* tree, const QString& listText, bool byJobNumber)
{
    LoadResult result;
    LoadDrawingTreeRoots(listText, tree);
    if (tree->topLevelItemCount() == 0) {
        result.outcome = LoadResult::NoCategories;
        return result;
    }
    const QSqlDatabase db = modGeneral::DbConnection();
    if (!Db::tableExists(db, QStringLiteral("drawing"), &result.error)) {
        result.outcome = LoadResult::Failed;
        // A false result with no error set means the table is absent rather than the check
        // failing.
        result.missingTable = !result.error.isSet();
        return result;
    }
    // The count, then each stored position once, found by seeking along the position's index
    // (one step per position, not per row), with whether one of its rows has a leaf; NULL comes
    // first. The table itself is never scanned.
    const QString column = PositionColumn(byJobNumber);
    const QVariant count = Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM drawing"), {}, &result.error);
    // The positions query runs only when the count succeeded; otherwise rs is empty and the Failed
    // branch reports the count's error.
    const auto rs = result.error.isSet()
                        ? std::nullopt
                        : Db::query(db,
                                    QStringLiteral("WITH RECURSIVE positions(p) AS ("
                                                   "SELECT (SELECT MIN(%1) FROM drawing) "
                                                   "UNION ALL SELECT (SELECT MIN(%1) FROM drawing WHERE %1 > p) FROM positions "
                                                   "WHERE p IS NOT NULL) "
                                                   "SELECT NULL, EXISTS (SELECT 1 FROM drawing WHERE %1 IS NULL AND %2) "
                                                   "UNION ALL SELECT p, EXISTS (SELECT 1 FROM drawing WHERE %1 = p AND %2) "
                                                   "FROM positions WHERE p IS NOT NULL")
                                        .arg(column, kHasLeaf),
                                    {}, &result.error);
    if (!rs) {
        result.outcome = LoadResult::Failed;
        return result;
    }
    result.rowCount = count.toInt();
    for (int r = 0; r < rs->recordCount(); ++r) {
        const QVariant position = rs->value(r, 0);
        // The first result row is always the NULL position; any position whose rows all lack a
        // leaf gets no pending mark.
        if (rs->value(r, 1).toInt() == 0)
            continue;
        bool numeric = false;
        const int pos = position.toInt(&numeric);
        // A NULL, non-numeric or out-of-range position has no category, so its rows are reported
        // through missingCategory rather than shown.
        QTreeWidgetItem* category = numeric && !position.isNull() ? Category(tree, pos) : nullptr;
        if (!category) {
            result.missingCategory = true;
            continue;
        }
        category->setData(0, PendingRole, true);
        category->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // Only an empty table gives NoRows; a table whose rows all lack leaves still reports Loaded,
    // with no category pending.
    if (result.rowCount == 0)
        result.outcome = LoadResult::NoRows;
    return result;
}

bool PopulateCategory(QTreeWidgetItem* category, bool byJobNumber, Db::Error* error)
{
    // A category that was already read or was never marked needs no query and counts as success.
    if (!IsPending(category))
        return true;
    // "Root5" gives 5.
    const int position = category->data(0, KeyRole).toString().mid(4).toInt();
    // Only what a leaf needs; a cancellation note holding "作废" gives the cancelled picture.
    // The leaves are made as the rows are read, in the order of the grouping's index, which
    // holds all they need; they are put in storage order here, at a fraction of what a sort in
    // the statement costs.
    QList<QTreeWidgetItem*> leaves;
    const bool read = Db::forEachRow(
        modGeneral::DbConnection(),
        QStringLiteral("SELECT rowid, drawingname, drawingno, requisitionno, instr(cancellationinfo, ?) > 0 "
                       "FROM drawing WHERE ") +
            PositionColumn(byJobNumber) + QStringLiteral(" = ? AND ") + kHasLeaf,
        {QStringLiteral("作废"), position},
        [&leaves](const Db::RowView& row) {
            leaves.append(makeLeaf(row.integer(0), LeafItem::Texts::fromUtf8({row.utf8(1), row.utf8(2), row.utf8(3)}),
                                   row.integer(4) != 0));
        },
        error);
    // The leaves are not yet in the tree, so they are deleted here; the category stays pending and
    // a later expansion retries the read.
    if (!read) {
        qDeleteAll(leaves);
        return false;
    }
    // Ascending rowid is storage order and is the order that Leaf's binary search needs.
    std::sort(leaves.begin(), leaves.end(), [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        return static_cast<const LeafItem*>(a)->rowid() < static_cast<const LeafItem*>(b)->rowid();
    });
    category->setData(0, PendingRole, QVariant());
    // With the mark cleared, a category whose rows disappeared since the load shows no expand
    // arrow.
    category->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    category->addChildren(leaves);
    return true;
}

}  // namespace DrawingTree
