// TEMPORARY stand-ins, see PendingCommon.h.
#include "registers/common/window/PendingCommon.h"

#include "core/modGeneral.h"

#include <QComboBox>
#include <QTreeWidget>

namespace modGeneral {

// One top-level node per year under Load/Phase, one child per type, and class nodes under types
// below the count. Keys are "Y"+year, "FileType<t>-<year>" and "FileClass<t><c>-<year>": type 0,
// class 2 in year 2021 gives "FileClass02-2021".
void LoadTypeTree(QTreeWidget* tree, QComboBox* typeCombo, const QString& typeSection, const QString& classSection,
                  const QString& typeKey, const QString& classKeyPrefix, const QString& countKey)
{
    // Only the combo is emptied; new nodes are appended to whatever the tree already holds.
    typeCombo->clear();
    const QStringList types = ReadChunkedIni(typeSection, typeKey).split(u',');
    // Years skip empty parts, so an empty Phase builds no nodes; types do not, so an empty type
    // text still yields one type named "".
    const QStringList years = ReadIni(QStringLiteral("Load"), QStringLiteral("Phase")).split(u',', Qt::SkipEmptyParts);
    const int count = ReadIni(typeSection, countKey).toInt();
    for (const QString& y : years) {
        auto* yn = new QTreeWidgetItem(tree, {y + QStringLiteral(" 年度")});
        yn->setData(0, Qt::UserRole, QStringLiteral("Y") + y);
        for (int t = 0; t < types.size(); ++t) {
            // Types go into the combo only while the first year is built, so each is listed once
            // whatever the number of years.
            if (y == years.first())
                typeCombo->addItem(types[t]);
            auto* tn = new QTreeWidgetItem(yn, {types[t]});
            tn->setData(0, Qt::UserRole, QStringLiteral("FileType%1-%2").arg(t).arg(y));
            // Types at or past the configured count get a node but no classes.
            if (t >= count)
                continue;
            const QString v = ReadChunkedIni(classSection, classKeyPrefix + QString::number(t));
            if (v.isEmpty())
                continue;
            const QStringList cls = v.split(u',');
            for (int c = 0; c < cls.size(); ++c) {
                auto* cn = new QTreeWidgetItem(tn, {cls[c]});
                cn->setData(0, Qt::UserRole, QStringLiteral("FileClass%1%2-%3").arg(t).arg(c).arg(y));
            }
        }
    }
}

// Walks every item depth-first and returns the first whose key matches, or nullptr; the cost grows
// with the whole tree.
QTreeWidgetItem* FindTreeNode(QTreeWidget* tree, const QString& key)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key)
            return *it;
    return nullptr;
}

QString TreeNodeKey(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole).toString();
}

QTreeWidgetItem* AddRecordLeaf(QTreeWidgetItem* parent, const QString& text)
{
    return new QTreeWidgetItem(parent, {text});
}

void PopupTreeMenu(QWidget*) {}

// True only when the query ran and returned a row. A failed query also gives false, so callers
// must check error to tell it apart from a free number.
bool IsNumberTaken(const QString& sql, const QVariantList& params, Db::Error* error)
{
    auto rs = Db::query(DbConnection(), sql, params, error);
    return rs && !rs->isEmpty();
}

// False when key names no node; otherwise both bounds are reset to zero.
bool GetClassNumberRange(QTreeWidget* tree, const QString& key, NumberRange* range)
{
    QTreeWidgetItem* n = FindTreeNode(tree, key);
    if (!n)
        return false;
    *range = {};
    return true;
}

// Trims, then left-pads with zeros to three characters: " 7 " becomes "007", while "1234" stays as
// it is. It never reports failure.
bool PadSerial(const QString& serial, QString* padded)
{
    *padded = serial.trimmed().rightJustified(3, u'0');
    return true;
}

QString AttachLinkedFiles(QWidget*, const QString&) { return {}; }
void ListLinkedFiles(const QString&, QTreeWidget*) {}
QString BuildLinkString(QTreeWidget*) { return {}; }
void ShowLinkString(const QString&, QTreeWidget*) {}
void ReleaseLaunchLock(const QString&) {}

}  // namespace modGeneral
