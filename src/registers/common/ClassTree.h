#pragma once
// The class tree of the incoming and outgoing registers: per year a node, under it the
// first-level types, under each type its second-level classes, under each class one leaf per
// stored record.
//
// Node keys are internal to the program: "Y" and the year; "FileType", t, "-", year;
// "FileClass", t, ".", c, "-", year (t and c are the 0-based list positions, so type 1 class 10
// and type 11 class 0 never meet). Build them only through the functions below. Record leaves
// have no key; they carry the row's identity (rowid), file name and number in item data, and
// their text "name【number】" is only shown.
//
// Record leaves are made when their class node is first expanded (or when code needs them:
// EnsureRecordLeaves), so a register of any size opens at once; until then a class node that
// has records shows the expand mark only. The tree looks the same as with every leaf made at
// load: the same leaves in the same order.
#include "platform/Database.h"
#include "registers/common/PendingLeaves.h"
#include "registers/common/RegisterInfo.h"

#include <QIcon>
#include <QString>
#include <Qt>

#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace modGeneral {

// Item data of the tree's nodes (column 0).
enum ClassTreeRole : int {
    NodeKeyRole = Qt::UserRole,  // key of a year, type or class node; none on record leaves
    NodeImageRole,               // 1 year, 2 type, 3 class, 4 record (the picture shown)
    RecordIdRole,                // record leaves: the row's rowid (qint64; -1 when unknown)
    RecordNameRole,              // record leaves: the file name
    RecordNumberRole,            // record leaves: the record number
    // Class nodes whose leaves are not made yet: {year, type, class}.
    PendingLeavesRole = PendingLeaves::Role,
};

QString YearNodeKey(const QString& year);
QString TypeNodeKey(int typePos, const QString& year);
QString ClassNodeKey(int typePos, int classPos, const QString& year);
// The shown text of a record leaf: name, "【", number, "】".
QString LeafTextOf(const QString& fileName, const QString& number);
// The pictures 1 to 4: year, type, class, record.
QIcon TreeImage(int image);

// The year, type or class node carrying key, or nullptr.
QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& key);
QString NodeKey(const QTreeWidgetItem* item);
bool IsRecordLeaf(const QTreeWidgetItem* item);
qint64 LeafRecordId(const QTreeWidgetItem* item);
QString LeafRecordName(const QTreeWidgetItem* item);
QString LeafRecordNumber(const QTreeWidgetItem* item);
// Appends a record leaf as the last child of classNode (its other leaves made first; a leaf of
// the same row made with them gives way); nullptr when classNode is nullptr, or when its other
// leaves could not be read (the row is read with them later).
QTreeWidgetItem* AddRecordLeaf(QTreeWidgetItem* classNode, qint64 rowid, const QString& fileName,
                               const QString& number);
// Makes the record leaves of a class node whose leaves are still to be made (nothing otherwise).
// False when they could not be read (error, when given, says why): the node then keeps them to
// be made, rather than showing a class without its records. A node that the clerk opens says why
// (TellDatabaseFailure: another program's lock, a disk that fails) and closes again.
bool EnsureRecordLeaves(QTreeWidgetItem* classNode, Db::Error* error = nullptr);
// Whether a node has child nodes, made or still to be made.
bool HasChildNodes(const QTreeWidgetItem* item);
// Makes every leaf still to be made in the tree.
void EnsureAllRecordLeaves(QTreeWidget* tree);

// Adds the years not listed yet to the years the class trees show ([Load] Phase), such as the
// years of imported rows: each goes before the first listed year above it, so a list in
// ascending order stays so. Only four-digit years are taken.
void AddTreeYears(const QStringList& years);

// Builds the year, type and class nodes of a register from kd.ini and fills the type combo with
// the type names (list position = type position), leaving no type chosen and emitting no signal. The tree must be empty. Shows "错误" when the
// type list is missing and "加载错误" when a class list has no type node. Returns false for a
// failure that its caller must know of (a type count that is not a number, a repeated year)
// when no class node has been added yet.
bool LoadTypeTree(QTreeWidget* tree, QComboBox* typeCombo, const QString& typeSection, const QString& classSection,
                  const QString& typeKey, const QString& classKeyPrefix, const QString& countKey);
bool LoadTypeTree(QTreeWidget* tree, QComboBox* typeCombo, const RegisterInfo& reg);

// The controls of a register window that its tree loader works on.
struct RecordTreeControls {
    QTreeWidget* TreeView1 = nullptr;
    QComboBox* cobFileType = nullptr;
    QLineEdit* txtTypeListIndex = nullptr;  // the type chosen before a reload, as decimal text
    QGroupBox* Frame4 = nullptr;            // its title shows the record count
    // The window's type-combo handler; run once after the loader selects a type by code (the
    // selection itself emits no signal).
    std::function<void()> cobFileType_Click;
    // Receives why the records could not be read (another program holds the database, the disk
    // fails to read it): the loader then stops at that first read, its tree holding the class
    // nodes only.
    Db::Error* readError = nullptr;
};

// Builds the incoming tree with one leaf per row of infile ("ALL" years or the current year's
// rows; the leaves are made when their class node is expanded), the record count in Frame4's
// title, the current year expanded. TreeRecordCount and
// TreeCountPrefix receive the count and the caption prefix. Returns false when a failure of
// the type tree, a stored type position outside the type list, or a read of the records that
// failed (controls.readError) ended it early.
bool LoadInceptTree(const RecordTreeControls& controls, int& TreeRecordCount, QString& TreeCountPrefix);
// The outgoing twin over outfile: a failing step is skipped and the loader goes on; true unless
// a read of the records that failed ended it (controls.readError).
bool LoadIssueTree(const RecordTreeControls& controls, int& TreeRecordCount, QString& TreeCountPrefix);

// Frame4's title: prefix, count, " 条".
void ShowTreeCount(QGroupBox* frame, const QString& prefix, int count);

}  // namespace modGeneral
