#pragma once
// Helpers for tests of the register windows (frmInfile, frmOutfile): the rows of a table as
// column → value maps, the record leaves of a window's tree, a node click as the user makes it.
#include "registers/common/window/RecordPrinting.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <ostream>
#include <utility>

class RecordWindowBase;
class QTreeWidgetItem;

namespace RecordWindowTesting {

// Rows of a table in rowid order, each as lower-case column name → value (with "lk_rowid").
QList<QVariantMap> tableRows(const QString& table, const QString& where = QString(), const QVariantList& params = {});
// The record leaf whose text is text, or nullptr.
QTreeWidgetItem* findLeaf(RecordWindowBase* w, const QString& text);
// Clicks a tree node as the user does.
void clickNode(RecordWindowBase* w, QTreeWidgetItem* node);
// Opens a node of a shown tree as a click on its indicator does and handles the events that
// follow; returns how many times each text was measured (laid out for its size) meanwhile.
QHash<QString, int> textMeasuresOpening(QTreeWidgetItem* node);
// Opens a class node (its year expanded first) and expects each text of its leaves to have been
// measured once, though the column, sized to its contents, is measured at every relayout.
void expectOpeningMeasuresEachTextOnce(QTreeWidgetItem* cls, int leaves);

// The printing subsystem's entry points set aside while the object lives, so that a test sees
// the register window's own calls (or its "no template" path); put back when it goes.
class PrintingHooksSetAside
{
public:
    PrintingHooksSetAside()
        : m_template(std::exchange(RecordPrinting::PrintWithTemplate, nullptr)),
          m_word(std::exchange(RecordPrinting::PrintRecordToWord, nullptr))
    {
    }
    ~PrintingHooksSetAside()
    {
        RecordPrinting::PrintWithTemplate = m_template;
        RecordPrinting::PrintRecordToWord = m_word;
    }
    PrintingHooksSetAside(const PrintingHooksSetAside&) = delete;
    PrintingHooksSetAside& operator=(const PrintingHooksSetAside&) = delete;

private:
    decltype(RecordPrinting::PrintWithTemplate) m_template;
    decltype(RecordPrinting::PrintRecordToWord) m_word;
};

}  // namespace RecordWindowTesting

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
