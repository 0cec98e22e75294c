// Tree leaves and the memory they take: their texts read back as made and as changed later,
// whatever their length, while leaves are made and deleted in any order across many blocks.
#include "registers/common/LeafItem.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kFirstRole = Qt::UserRole;

LeafItem* leaf(qint64 rowid, const QString& name, const QString& number)
{
    return LeafItem::make(kFirstRole, 2, QIcon(), rowid, {name, number},
                          [](const LeafItem::Texts& t) { return t[0].toString() + u'【' + t[1].toString() + u'】'; });
}

QString nameOf(qint64 rowid)
{
    // Lengths from none to beyond a block's 2 MiB, so that some leaves need memory of their own.
    const int length = rowid % 20000 == 19999 ? (3 << 20) / 2 : int(rowid % 37);
    return QString(length, QChar(char16_t(u'图' + rowid % 7)));
}

}  // namespace

TEST(LeafItemTest, TextsReadBackAsMadeAndAsChangedAcrossManyLeavesMadeAndDeletedInAnyOrder)
{
    QTreeWidget tree;
    std::vector<LeafItem*> leaves;
    for (qint64 rowid = 0; rowid < 60000; ++rowid)
        leaves.push_back(leaf(rowid, nameOf(rowid), QString::number(rowid)));
    // A text changed after the leaf was made takes a string of its own; the others stay.
    leaves[5]->setData(0, kFirstRole + 2, QStringLiteral("改名"));
    leaves[6]->setData(0, kFirstRole + 3, QString(5000, u'号'));
    // Half are deleted, in a shuffled order, and as many made again in the freed room.
    std::shuffle(leaves.begin(), leaves.end(), std::mt19937(7));
    for (int i = 0; i < 30000; ++i)
        delete leaves[i];
    leaves.erase(leaves.begin(), leaves.begin() + 30000);
    for (qint64 rowid = 60000; rowid < 90000; ++rowid)
        leaves.push_back(leaf(rowid, nameOf(rowid), QString::number(rowid)));
    // Placed in a tree, which deletes them with itself.
    QList<QTreeWidgetItem*> placed(leaves.begin(), leaves.end());
    tree.addTopLevelItems(placed);
    int checked = 0;
    for (const LeafItem* l : leaves) {
        const qint64 rowid = l->rowid();
        ASSERT_EQ(l->data(0, kFirstRole + 1).toLongLong(), rowid);
        const QString name = rowid == 5 ? QStringLiteral("改名") : nameOf(rowid);
        const QString number = rowid == 6 ? QString(5000, u'号') : QString::number(rowid);
        ASSERT_EQ(l->data(0, kFirstRole + 2).toString(), name) << rowid;
        ASSERT_EQ(l->data(0, kFirstRole + 3).toString(), number) << rowid;
        ASSERT_EQ(l->text(0), name + u'【' + number + u'】') << rowid;
        ++checked;
    }
    EXPECT_EQ(checked, 60000);
}
