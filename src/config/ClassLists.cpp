/*
 * Builds the class tree from a settings document held in memory and writes the tree back into it.
 * Type lists and class lists are kept as comma-joined chunked values, while type counts are kept
 * as plain values. Each node's key records its path of positions, so FindNode can walk straight
 * down by index instead of searching. LoadSortTree must run before LoadDrawingSortNodes, because
 * the drawing groups hang under the empty "DRAWING" root it adds. SaveSortTree refuses through
 * CheckSortTree before it writes anything, so a refused root leaves the document unchanged.
 */
#include "config/ClassLists.h"

#include "core/modGeneral.h"
#include "platform/Profile.h"
#include "registers/common/TextValues.h"

#include <QTreeWidget>

namespace ClassLists {
namespace {

const QString kFileType = QStringLiteral("FileType");
const QString kFileClass = QStringLiteral("FileClass");
const QString kDrawing = QStringLiteral("Drawing");

struct RootInfo {
    QString nodePrefix;  // "IN-" / "OUT-"
    QString listKey;     // type list
    QString classPrefix; // class list of type t: prefix + t
};

RootInfo rootInfo(const QString& root)
{
    // Any root other than "OUT", including a misspelt one, is treated as "IN".
    if (root == QLatin1String("OUT"))
        return {QStringLiteral("OUT-"), QStringLiteral("IssueType"), QStringLiteral("out-")};
    return {QStringLiteral("IN-"), QStringLiteral("InceptType"), QStringLiteral("in-")};
}

QStringList childTexts(const QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// A node not yet in a tree; nodes are made apart and added to the tree in whole lists, which
// costs the tree's model one insertion per list instead of one per node.
QTreeWidgetItem* detachedNode(const QString& key, const QString& text)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, NodeKeyRole, key);
    return item;
}

// Children keyed parentKey-0, parentKey-1, … for texts, added to parent at once.
void addChildNodes(QTreeWidgetItem* parent, const QString& parentKey, const QStringList& texts)
{
    QList<QTreeWidgetItem*> children;
    children.reserve(texts.size());
    const QString head = parentKey + u'-';
    for (int i = 0; i < texts.size(); ++i)
        children << detachedNode(head + QString::number(i), texts[i]);
    parent->addChildren(children);
}

// Adds the types of one root (not yet in the tree) and returns whether every one of its class
// lists found its type.
bool loadRoot(QTreeWidgetItem* rootNode, const IniDocument& ini, const RootInfo& info, int count)
{
    const QStringList types = modGeneral::TextValues::splitList(modGeneral::ChunkedValueOf(ini, kFileType, info.listKey));
    addChildNodes(rootNode, NodeKey(rootNode), types);
    // The stored count and the list can disagree. For example, a count of 3 with the list "a,b"
    // marks the root incomplete, and index 2 then finds no type below. With a count of 1 and the
    // list "a,b", both types are shown, but the classes of "b" are never read.
    bool complete = count == types.size();
    for (int t = 0; t < count; ++t) {
        const QStringList classes =
            modGeneral::TextValues::splitList(modGeneral::ChunkedValueOf(ini, kFileClass, info.classPrefix + QString::number(t)));
        // An empty class list adds nothing and does not make the root incomplete.
        if (classes.isEmpty())
            continue;
        QTreeWidgetItem* type = rootNode->child(t);
        if (!type) {
            // A class list without its type: shown nowhere, and the tree is not saved from here.
            complete = false;
            continue;
        }
        addChildNodes(type, NodeKey(type), classes);
    }
    return complete;
}

}  // namespace

QString NodeKey(const QTreeWidgetItem* item)
{
    return item ? item->data(0, NodeKeyRole).toString() : QString();
}

QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& key)
{
    if (!tree || key.isEmpty())
        return nullptr;
    // Walk down by the key's parts: "IN-2-0" is child 0 of child 2 of the root "IN".
    const QStringList parts = key.split(u'-');
    // The key's first part names a top-level node, and every later part is a child index.
    QString rootKey = parts.first();
    int first = 1;
    // Drawing keys start with "Draw", but their root is keyed "DRAWING", so "Draw-1-3" walks
    // children 1 and then 3 of that root.
    if (rootKey == QLatin1String("Draw")) {
        rootKey = QStringLiteral("DRAWING");
        first = 1;
    }
    QTreeWidgetItem* node = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (NodeKey(tree->topLevelItem(i)) == rootKey)
            node = tree->topLevelItem(i);
    for (int p = first; node && p < parts.size(); ++p) {
        bool ok = false;
        const int index = parts[p].toInt(&ok);
        // A part that is not a number ends the walk with no result, and so does an index out of
        // range, because child() returns null for it.
        node = ok ? node->child(index) : nullptr;
    }
    // Finding the node by position is not enough: its stored key must also equal the key asked
    // for. A node whose key is out of date is therefore not found.
    return node && NodeKey(node) == key ? node : nullptr;
}

QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& key, const QString& text)
{
    // The new item is owned by its parent or by the tree.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, text);
    item->setData(0, NodeKeyRole, key);
    return item;
}

void RekeyChildren(QTreeWidgetItem* parent, const std::function<void(const QString&, const QString&)>& renamed)
{
    const QString parentKey = NodeKey(parent);
    // The drawing groups hang under "DRAWING" with keys "Draw-k".
    const QString prefix = parentKey == QLatin1String("DRAWING") ? QStringLiteral("Draw") : parentKey;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        const QString key = prefix + u'-' + QString::number(i);
        if (NodeKey(child) != key) {
            // The caller is told each old and new key before the change, and only for keys that
            // actually change.
            if (renamed)
                renamed(NodeKey(child), key);
            child->setData(0, NodeKeyRole, key);
        }
        // The walk recurses into the child so that its own children take the child's new key as
        // their prefix.
        RekeyChildren(child, renamed);
    }
}

bool LoadSortTree(QTreeWidget* tree, const IniDocument& ini)
{
    // Both counts are checked before any node is made, so a bad count leaves the tree empty.
    const int inCount = StoredCount(modGeneral::IniValueOf(ini, kFileType, QStringLiteral("InceptTypeCount")));
    const int outCount = StoredCount(modGeneral::IniValueOf(ini, kFileType, QStringLiteral("IssueTypeCount")));
    if (inCount < 0 || outCount < 0)
        return false;
    QTreeWidgetItem* in = detachedNode(QStringLiteral("IN"), QStringLiteral("收文类"));
    QTreeWidgetItem* out = detachedNode(QStringLiteral("OUT"), QStringLiteral("发文类"));
    const bool inComplete = loadRoot(in, ini, rootInfo(QStringLiteral("IN")), inCount);
    const bool outComplete = loadRoot(out, ini, rootInfo(QStringLiteral("OUT")), outCount);
    // All three roots go in with one insertion. "DRAWING" is left empty here and filled by
    // LoadDrawingSortNodes.
    tree->addTopLevelItems({in, out, detachedNode(QStringLiteral("DRAWING"), QStringLiteral("图纸类"))});
    // Expanding only works once the item is in a tree, so this has to come after the insertion.
    in->setExpanded(true);
    out->setExpanded(true);
    return inComplete && outComplete;
}

bool LoadDrawingSortNodes(QTreeWidget* tree, const IniDocument& ini)
{
    QTreeWidgetItem* drawing = FindNode(tree, QStringLiteral("DRAWING"));
    if (!drawing)
        return false;
    const struct {
        const char* text;
        const char* key;
    } groups[] = {{"工号", "DrawingLocal"}, {"专业", "DrawingSpecialist"}, {"领图单位", "InceptDrawingUnit"}};
    for (int k = 0; k < 3; ++k) {
        const QString key = QStringLiteral("Draw-") + QString::number(k);
        // Each group gets its children while it is still detached, so every group costs the tree
        // one insertion.
        QTreeWidgetItem* group = detachedNode(key, QString::fromUtf8(groups[k].text));
        addChildNodes(group, key,
                      modGeneral::TextValues::splitList(modGeneral::ChunkedValueOf(ini, kDrawing, QLatin1String(groups[k].key))));
        drawing->addChild(group);
    }
    return true;
}

bool CheckSortTree(QTreeWidget* tree, const QString& root, QString* message)
{
    QTreeWidgetItem* rootNode = FindNode(tree, root);
    if (!rootNode)
        return false;
    // The check stops at the first type that has no class, and only that type is named in the
    // message.
    for (int t = 0; t < rootNode->childCount(); ++t) {
        if (rootNode->child(t)->childCount() == 0) {
            if (message)
                *message = rootNode->child(t)->text(0) + QStringLiteral("至少必须设置一个二级节点。    ");
            return false;
        }
    }
    return true;
}

bool SaveSortTree(QTreeWidget* tree, const QString& root, IniDocument& ini, QString* message)
{
    if (!CheckSortTree(tree, root, message))
        return false;
    const RootInfo info = rootInfo(root);
    // This cannot be null here, because CheckSortTree has just found the same root.
    QTreeWidgetItem* rootNode = FindNode(tree, root);
    for (int t = 0; t < rootNode->childCount(); ++t)
        modGeneral::SetChunkedValue(ini, kFileClass, info.classPrefix + QString::number(t),
                                    childTexts(rootNode->child(t)).join(u','));
    modGeneral::SetChunkedValue(ini, kFileType, info.listKey, childTexts(rootNode).join(u','));
    // The count is taken from the tree itself, so it always matches the type list written on the
    // line above.
    modGeneral::SetIniValue(ini, kFileType, info.listKey + QStringLiteral("Count"), QString::number(rootNode->childCount()));
    return true;
}

QString JoinChildNodeTexts(QTreeWidget* tree, const QString& key)
{
    const QTreeWidgetItem* node = FindNode(tree, key);
    return node ? childTexts(node).join(u',') : QString();
}

void SaveDrawingSorts(QTreeWidget* tree, IniDocument& ini)
{
    // The node keys follow the group order used when loading: Draw-0 is DrawingLocal, Draw-1 is
    // DrawingSpecialist, and Draw-2 is InceptDrawingUnit.
    modGeneral::SetChunkedValue(ini, kDrawing, QStringLiteral("InceptDrawingUnit"), JoinChildNodeTexts(tree, QStringLiteral("Draw-2")));
    modGeneral::SetChunkedValue(ini, kDrawing, QStringLiteral("DrawingLocal"), JoinChildNodeTexts(tree, QStringLiteral("Draw-0")));
    modGeneral::SetChunkedValue(ini, kDrawing, QStringLiteral("DrawingSpecialist"), JoinChildNodeTexts(tree, QStringLiteral("Draw-1")));
}

int StoredCount(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Surrounding spaces are ignored, so " 12 " gives 12. An empty text, "-1" or "40000" each give
    // -1.
    return ok && n >= 0 && n <= 32767 ? n : -1;
}

}  // namespace ClassLists
