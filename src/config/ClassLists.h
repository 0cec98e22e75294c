#pragma once
// The class lists of kd.ini shown as one tree: the incoming and outgoing types with their
// classes (sections FileType and FileClass) and the three drawing lists (section Drawing).
// Node keys: the roots "IN", "OUT", "DRAWING"; a child of the node keyed K is keyed K-0, K-1 …
// in the order of its siblings ("IN-2" type 2, "IN-2-0" its first class, "Draw-1-3" the fourth
// specialist). The lists are read from and written into a settings document in memory, so a
// caller writes the whole result in one file write.
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class IniDocument;
class QTreeWidget;
class QTreeWidgetItem;

namespace ClassLists {

inline constexpr int NodeKeyRole = Qt::UserRole;

QString NodeKey(const QTreeWidgetItem* item);
QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& key);
// Appends a node as the last child of parent (a root when parent is nullptr).
QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& key, const QString& text);
// Gives the children of parent the keys parentKey-0, parentKey-1 … in their order, and their
// children likewise; renamed keys are reported to renamed(oldKey, newKey).
void RekeyChildren(QTreeWidgetItem* parent, const std::function<void(const QString&, const QString&)>& renamed);

// The roots and the incoming and outgoing types and classes; expands "IN" and "OUT". Returns
// whether everything stored was shown: false when a type count is not a whole number from 0 to
// 32767 (then no node is added), differs from its type list, or a class list has no type.
bool LoadSortTree(QTreeWidget* tree, const IniDocument& ini);
// The three drawing groups under "DRAWING" and their items; false when there is no "DRAWING".
bool LoadDrawingSortNodes(QTreeWidget* tree, const IniDocument& ini);

// Whether every type under root ("IN" or "OUT") has a class; otherwise the refusal text
// (the type's name followed by "至少必须设置一个二级节点。    ").
bool CheckSortTree(QTreeWidget* tree, const QString& root, QString* message);
// Writes root's class lists ("in-" t / "out-" t), its type list and its count. Writes nothing
// and returns false with the refusal text when CheckSortTree refuses, or the root is missing.
bool SaveSortTree(QTreeWidget* tree, const QString& root, IniDocument& ini, QString* message);
// The texts of the children of the node keyed key, in their order, joined by ",".
QString JoinChildNodeTexts(QTreeWidget* tree, const QString& key);
// The three drawing lists: InceptDrawingUnit, DrawingLocal, DrawingSpecialist in this order.
void SaveDrawingSorts(QTreeWidget* tree, IniDocument& ini);

// A type count as stored: a whole number from 0 to 32767, else none (-1).
int StoredCount(const QString& text);

}  // namespace ClassLists
