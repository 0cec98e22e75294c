#pragma once
// A tree node whose leaves are read from the database only when it is first opened: both
// register trees (the class tree and the drawing tree) mark such a node with the same role, so
// what asks whether a node has leaves (the tree menu, the expand-all) sees the ones still to
// be read as well. The value is the tree's own (where the leaves are found); none once read.
#include <QTreeWidgetItem>

namespace PendingLeaves {

// Far above the trees' other roles, which count up from Qt::UserRole.
constexpr int Role = Qt::UserRole + 64;

inline bool isPending(const QTreeWidgetItem* node)
{
    return node && node->data(0, Role).isValid();
}

}  // namespace PendingLeaves
