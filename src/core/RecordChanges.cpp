/*
 * One process-wide instance carries the changed signal; notify emits through it.
 */
#include "core/RecordChanges.h"

RecordChanges& RecordChanges::instance()
{
    static RecordChanges notice;
    return notice;
}

void RecordChanges::notify(const QString& table)
{
    Q_EMIT instance().changed(table);
}
