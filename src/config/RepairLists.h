#pragma once
// The lists of the configuration repair window: items "position digits + name" rebuilt from the
// class positions that stored records carry, the order check, and the names they give.
#include <QString>
#include <QStringList>

namespace RepairLists {

// The gap name of a position no record names.
inline const QString kUnknown = QStringLiteral("未知");

// Adds the item of one row: a position beyond the next free one is preceded by one gap item and
// appended; any other is inserted at its position. A negative position is passed over.
void AddRow(QStringList& items, int position, const QString& name);
// Whether item p starts with the digits of p.
bool InOrder(const QString& item, int p);
// The name of item p: the item without the digits of p.
QString NameOf(const QString& item, int p);
// The names of all items joined by ",", or none (-1 in *firstOutOfOrder) when an item is out
// of order. An empty list gives an empty text.
QString JoinOrderedListItems(const QStringList& items, int* firstOutOfOrder = nullptr);

}  // namespace RepairLists
