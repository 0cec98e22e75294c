#include "support/RecordWindowTesting.h"

#include "core/modGeneral.h"
#include "platform/Database.h"
#include "registers/common/ClassTree.h"
#include "registers/common/window/RecordWindowBase.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace RecordWindowTesting {

QList<QVariantMap> tableRows(const QString& table, const QString& where, const QVariantList& params)
{
    QList<QVariantMap> out;
    const auto rs = Db::query(modGeneral::DbConnection(),
                              QStringLiteral("SELECT rowid AS lk_rowid, * FROM ") + table + where + QStringLiteral(" ORDER BY rowid"),
                              params);
    if (!rs)
        return out;
    for (int r = 0; r < rs->recordCount(); ++r) {
        QVariantMap m;
        for (int c = 0; c < rs->columns().size(); ++c)
            m.insert(rs->columns()[c].toLower(), rs->value(r, c));
        out << m;
    }
    return out;
}

QTreeWidgetItem* findLeaf(RecordWindowBase* w, const QString& text)
{
    // Leaves are made when their class is expanded; the user would expand it first.
    modGeneral::EnsureAllRecordLeaves(w->TreeView1);
    for (QTreeWidgetItemIterator it(w->TreeView1); *it; ++it)
        if ((*it)->childCount() == 0 && (*it)->text(0) == text)
            return *it;
    return nullptr;
}

void clickNode(RecordWindowBase* w, QTreeWidgetItem* node)
{
    w->TreeView1->scrollToItem(node);
    w->TreeView1->setCurrentItem(node);
    emit w->TreeView1->itemClicked(node, 0);
}

}  // namespace RecordWindowTesting
