/*
 * Builds the repair window's list items, each prefixed with its position's digits, and joins their
 * names only while each item's prefix matches its index.
 */
#include "config/RepairLists.h"

namespace RepairLists {

void AddRow(QStringList& items, int position, const QString& name)
{
    if (position < 0)
        return;  // a record saved without that class chosen names no list position
    const int n = static_cast<int>(items.size());
    // Past the end, a gap item and then the item itself are appended: with two items and position
    // 5 they land at indices 2 and 3, so the "5" item sits at 3 and the order check stops there.
    if (position > n) {
        items << QString::number(n) + kUnknown;
        items << QString::number(position) + name;
    } else {
        items.insert(position, QString::number(position) + name);
    }
}

bool InOrder(const QString& item, int p)
{
    return item.startsWith(QString::number(p));
}

QString NameOf(const QString& item, int p)
{
    return item.mid(QString::number(p).size());
}

QString JoinOrderedListItems(const QStringList& items, int* firstOutOfOrder)
{
    if (firstOutOfOrder)
        *firstOutOfOrder = -1;
    QStringList names;
    for (int p = 0; p < items.size(); ++p) {
        if (!InOrder(items[p], p)) {
            if (firstOutOfOrder)
                *firstOutOfOrder = p;
            return {};
        }
        names << NameOf(items[p], p);
    }
    return names.join(u',');
}

}  // namespace RepairLists
