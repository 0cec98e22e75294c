/*
 * Declares the modGeneral routines the register windows call for their year, type and class tree,
 * for record-number checks and padding, and for linked files. Tree nodes are found again by the
 * key string each one carries in its first column's Qt::UserRole. Qt widget classes are only
 * forward-declared, so callers include their headers themselves.
 */
#pragma once
// TEMPORARY: stand-ins for routines that the class-tree/number/link core and the main window
// provide on their branches. Removed when those land.
#include "platform/Database.h"

#include <QString>
#include <QVariantList>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace modGeneral {

// A number range with both bounds zero until a caller fills it.
struct NumberRange {
    int Max = 0;
    int Min = 0;
};

// typeSection and countKey give the type list and how many types may have classes; classSection
// plus classKeyPrefix and a type index give that type's class list.
void LoadTypeTree(QTreeWidget* tree, QComboBox* typeCombo, const QString& typeSection, const QString& classSection,
                  const QString& typeKey, const QString& classKeyPrefix, const QString& countKey);
QTreeWidgetItem* FindTreeNode(QTreeWidget* tree, const QString& key);
QString TreeNodeKey(const QTreeWidgetItem* item);
QTreeWidgetItem* AddRecordLeaf(QTreeWidgetItem* parent, const QString& text);
void PopupTreeMenu(QWidget* window);
bool IsNumberTaken(const QString& sql, const QVariantList& params, Db::Error* error);
bool GetClassNumberRange(QTreeWidget* tree, const QString& key, NumberRange* range);
bool PadSerial(const QString& serial, QString* padded);
QString AttachLinkedFiles(QWidget* parent, const QString& folderName);
void ListLinkedFiles(const QString& fileSpec, QTreeWidget* list);
QString BuildLinkString(QTreeWidget* list);
void ShowLinkString(const QString& linkString, QTreeWidget* list);
void ReleaseLaunchLock(const QString& command);

}  // namespace modGeneral
