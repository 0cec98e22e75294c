#include "registers/drawing/DrawingTree.h"

#include "core/modGeneral.h"
#include "registers/common/TextValues.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QTreeWidget>

namespace DrawingTree {

QString CategoryKey(int position)
{
    return QStringLiteral("Root") + QString::number(position);
}

QIcon Image(int image)
{
    static const QIcon images[3] = {
        QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon),
        QApplication::style()->standardIcon(QStyle::SP_FileIcon),
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical),
    };
    return image >= 1 && image <= 3 ? images[image - 1] : QIcon();
}

QString LeafText(const QString& name, const QString& requisitionNo, const QString& drawingNo)
{
    return name + u'【' + requisitionNo + u'<' + drawingNo + QStringLiteral(">】");
}

void LoadDrawingTreeRoots(const QString& listText, QTreeWidget* tree)
{
    tree->clear();
    const QStringList names = modGeneral::TextValues::splitList(listText);
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        auto* node = new QTreeWidgetItem(QStringList{names[i]});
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
    return node->data(0, KeyRole).toString() == CategoryKey(position) ? node : nullptr;
}

QTreeWidgetItem* MakeLeaf(qint64 rowid, const QString& name, const QString& drawingNo, const QString& requisitionNo,
                          bool cancelled)
{
    auto* leaf = new QTreeWidgetItem(QStringList{LeafText(name, requisitionNo, drawingNo)});
    const int image = cancelled ? 3 : 2;
    leaf->setData(0, ImageRole, image);
    leaf->setIcon(0, Image(image));
    leaf->setData(0, RowIdRole, rowid);
    leaf->setData(0, NameRole, name);
    leaf->setData(0, NumberRole, drawingNo);
    leaf->setData(0, RequisitionRole, requisitionNo);
    return leaf;
}

bool IsLeaf(const QTreeWidgetItem* item)
{
    return item && item->data(0, KeyRole).toString().isEmpty() && item->data(0, RowIdRole).isValid();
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
    if (!Db::tableExists(db, QStringLiteral("drawing"))) {
        result.outcome = LoadResult::Failed;
        result.missingTable = true;
        return result;
    }
    // Only what a leaf needs; a cancellation note holding "作废" gives the cancelled picture.
    const QString position = byJobNumber ? QStringLiteral("firsttypeindex") : QStringLiteral("secondtypeindex");
    const auto rs = Db::query(db,
                              QStringLiteral("SELECT rowid, drawingname, drawingno, requisitionno, ") + position +
                                  QStringLiteral(", instr(cancellationinfo, ?) > 0 FROM drawing ORDER BY rowid"),
                              {QStringLiteral("作废")}, &result.error);
    if (!rs) {
        result.outcome = LoadResult::Failed;
        return result;
    }
    result.rowCount = rs->recordCount();
    if (result.rowCount == 0) {
        result.outcome = LoadResult::NoRows;
        return result;
    }
    QHash<QTreeWidgetItem*, QList<QTreeWidgetItem*>> leaves;
    for (int r = 0; r < result.rowCount; ++r) {
        const QVector<QVariant>& row = rs->row(r);
        const QString name = row[1].toString();
        const QString number = row[2].toString();
        if (name.isEmpty() || number.isEmpty())
            continue;
        bool numeric = false;
        const int pos = row[4].toInt(&numeric);
        QTreeWidgetItem* category = numeric && !row[4].isNull() ? Category(tree, pos) : nullptr;
        if (!category) {
            result.missingCategory = true;
            continue;
        }
        leaves[category] << MakeLeaf(row[0].toLongLong(), name, number, row[3].toString(), row[5].toBool());
    }
    // Added per category in one step: far faster than one at a time on a large table.
    for (auto it = leaves.begin(); it != leaves.end(); ++it)
        it.key()->addChildren(it.value());
    return result;
}

}  // namespace DrawingTree
