/*
 * Test helpers that read table rows through the program-wide connection, find and click record
 * leaves in a register window's tree, and count which item texts the tree measures while a node
 * opens. textMeasuresOpening puts a counting proxy style on the tree, lets the relayout from the
 * style change settle, clears the counts, expands the node and returns what was measured;
 * expectOpeningMeasuresEachTextOnce builds its assertions on those counts.
 */
#include "support/RecordWindowTesting.h"

#include "core/modGeneral.h"
#include "platform/Database.h"
#include "registers/common/ClassTree.h"
#include "registers/common/window/RecordWindowBase.h"

#include <QCoreApplication>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace RecordWindowTesting {

QList<QVariantMap> tableRows(const QString& table, const QString& where, const QVariantList& params)
{
    QList<QVariantMap> out;
    // The rowid is aliased lk_rowid so it sits beside the table's own columns. where is appended
    // as it stands, so it must begin with a space, as in " WHERE x = ?".
    const auto rs = Db::query(modGeneral::DbConnection(),
                              QStringLiteral("SELECT rowid AS lk_rowid, * FROM ") + table + where + QStringLiteral(" ORDER BY rowid"),
                              params);
    // A failed query gives an empty list rather than an error.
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
    // Scrolling to the node and making it current leaves the tree as a real click would, before
    // itemClicked reaches the window's handlers.
    w->TreeView1->scrollToItem(node);
    w->TreeView1->setCurrentItem(node);
    emit w->TreeView1->itemClicked(node, 0);
}

namespace {

// The application's style, counting the measures of item texts.
class TextMeasureCount : public QProxyStyle
{
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_ItemViewItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
                ++measures[item->text];
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    mutable QHash<QString, int> measures;
};

}  // namespace

QHash<QString, int> textMeasuresOpening(QTreeWidgetItem* node)
{
    QTreeWidget* tree = node->treeWidget();
    const auto handleEvents = [] {
        // Several passes, so that events posted while earlier ones were handled are handled too.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    // The tree relays itself out with the new style first.
    TextMeasureCount style;
    tree->setStyle(&style);
    handleEvents();
    // Counts from the relayout after the style change are dropped, so only the expansion's
    // measures are returned.
    style.measures.clear();
    node->setExpanded(true);
    handleEvents();
    // The style is detached before the local style object is destroyed on return.
    tree->setStyle(nullptr);
    return style.measures;
}

void expectOpeningMeasuresEachTextOnce(QTreeWidgetItem* cls, int leaves)
{
    cls->parent()->setExpanded(true);
    // The class node must still be closed, or opening it would lay out nothing new.
    ASSERT_FALSE(cls->isExpanded());
    const QHash<QString, int> measures = textMeasuresOpening(cls);
    ASSERT_EQ(cls->childCount(), leaves);
    // The last leaf having been measured shows that the opening really laid out the new children.
    EXPECT_TRUE(measures.contains(cls->child(leaves - 1)->text(0)));
    for (auto it = measures.begin(); it != measures.end(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
}

}  // namespace RecordWindowTesting
