#pragma once
// The program-wide notice that stored records of a register table were changed by a command
// outside the register windows (a replacement, a bulk delete, a move, an import). A register
// window listens and shows what is stored now for the record it shows.
#include <QObject>
#include <QString>

class RecordChanges : public QObject
{
    Q_OBJECT
public:
    static RecordChanges& instance();
    // Tells every listener that rows of table ("infile", "outfile" or "drawing") were changed,
    // added or deleted; sent after the change has committed.
    static void notify(const QString& table);

Q_SIGNALS:
    void changed(const QString& table);
};
