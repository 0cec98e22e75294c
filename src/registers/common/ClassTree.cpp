#include "registers/common/ClassTree.h"

#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Profile.h"
#include "registers/common/LeafItem.h"
#include "registers/common/TextValues.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QStringBuilder>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

namespace modGeneral {
namespace {

using TextValues::splitList;

const QString kLeafOpen = QStringLiteral("【");
const QString kLeafClose = QStringLiteral("】");

void showMissingTypes()
{
    Dialogs::msgBox(QStringLiteral("配置文件中找不到期望值，初始化失败！\r"
                                   "请从工具菜单中运行 配置文件修复 进行修复！\r"
                                   "或从系统菜单中运行 系统设置 重新配置系统。"),
                    Dialogs::Style::Exclamation, QStringLiteral("错误"));
}

void showLoadError()
{
    Dialogs::msgBox(QStringLiteral("加载数据库记录到树视图出错：\r配置文件被非法更改或记录内容被不正常删除！"),
                    Dialogs::Style::Exclamation, QStringLiteral("加载错误"));
}

// A year, type or class node. A register with ten thousand classes makes as many nodes at every
// opening: the key, the picture's number and the picture are members, not item data stored role
// by role.
class KeyedNodeItem final : public QTreeWidgetItem
{
public:
    KeyedNodeItem(const QString& key, const QString& text, int image)
        : m_key(key), m_picture(TreeImage(image)), m_image(image)
    {
        setText(0, text);
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            if (role == NodeKeyRole)
                return m_key;
            if (role == NodeImageRole)
                return m_image;
            if (role == Qt::DecorationRole)
                return m_picture;
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        if (column != 0 || (role != NodeKeyRole && role != NodeImageRole && role != Qt::DecorationRole))
            return QTreeWidgetItem::setData(column, role, value);
        if (role == NodeKeyRole)
            m_key = value.toString();
        else if (role == NodeImageRole)
            m_image = value.toInt();
        else
            m_picture = value.value<QIcon>();
        emitDataChanged();
    }

private:
    QString m_key;
    QIcon m_picture;
    int m_image;
};

QTreeWidgetItem* makeNode(const QString& key, const QString& text, int image)
{
    return new KeyedNodeItem(key, text, image);
}

// A record leaf: its picture 4, rowid, name and number under NodeImageRole onwards.
QTreeWidgetItem* makeLeaf(qint64 rowid, const QString& fileName, const QString& number)
{
    static_assert(RecordIdRole == NodeImageRole + 1 && RecordNameRole == NodeImageRole + 2 &&
                  RecordNumberRole == NodeImageRole + 3);
    static const QIcon picture = TreeImage(4);
    return LeafItem::make(NodeImageRole, 4, picture, rowid, {fileName, number},
                          [](const LeafItem::Texts& t) { return LeafTextOf(t[0].toString(), t[1].toString()); });
}

// The class node of type position t and class position c under the year node keyed yearKey:
// found where LoadTypeTree puts it (the t-th type, its c-th class) and checked by its key.
QTreeWidgetItem* classNodeAt(const QHash<QString, QTreeWidgetItem*>& years, int t, int c, const QString& year)
{
    QTreeWidgetItem* yearNode = years.value(year);
    if (!yearNode || t < 0 || c < 0 || t >= yearNode->childCount())
        return nullptr;
    QTreeWidgetItem* type = yearNode->child(t);
    if (c >= type->childCount())
        return nullptr;
    QTreeWidgetItem* cls = type->child(c);
    return NodeKey(cls) == ClassNodeKey(t, c, year) ? cls : nullptr;
}

// Tree properties naming the record table and number column of its leaves.
const char* const kLeafTable = "lkLeafTable";
const char* const kLeafNumberColumn = "lkLeafNumberColumn";

// Leaves are made when a class node is expanded.
void hookLeafMaking(QTreeWidget* tree)
{
    if (tree->property("lkLeafHook").toBool())
        return;
    tree->setProperty("lkLeafHook", true);
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [tree](QTreeWidgetItem* item) {
        // While every node is being opened (ExpandAllNodes), a class whose records could not be
        // read ends the reading: the classes after it are not read (each read would wait for
        // the lock again, or fail on the same disk), and the clerk is told once.
        const bool expandingAll = tree->property(kExpandingAllNodes).toBool();
        if (expandingAll && tree->property(kExpandAllStopped).toBool() &&
            item->data(0, PendingLeavesRole).toList().size() == 3) {
            item->setExpanded(false);
            return;
        }
        Db::Error error;
        if (EnsureRecordLeaves(item, &error))
            return;
        // Closed again: an open class without its records would look empty.
        item->setExpanded(false);
        if (expandingAll)
            tree->setProperty(kExpandAllStopped, true);
        // Whatever the cause (another program's lock, a disk that fails to read), a class that
        // closes again says why.
        TellDatabaseFailure(error,
                            expandingAll ? QStringLiteral("未能展开所有节点，部分类的记录暂未显示")
                                         : QStringLiteral("该类的记录暂未显示"),
                            tree->window());
    });
}

// Shows the hourglass on a window while it lives.
class WaitCursor
{
public:
    explicit WaitCursor(QWidget* w) : m_window(w ? w->window() : nullptr)
    {
        if (m_window)
            m_window->setCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_window)
            m_window->unsetCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    QWidget* m_window;
};

// The steps both record-tree loaders share. stopOnFailure: the incoming loader ends at a failure
// of the type tree or of the remembered type position; the outgoing one goes on.
bool loadRecordTree(const RegisterInfo& reg, const RecordTreeControls& c, int& TreeRecordCount,
                    QString& TreeCountPrefix, bool stopOnFailure)
{
    QTreeWidget* tree = c.TreeView1;
    if (!tree)
        return false;
    if (!LoadTypeTree(tree, c.cobFileType, reg) && stopOnFailure)
        return false;

    // The type chosen before a reload is chosen again (its handler fills the class combo).
    if (c.txtTypeListIndex && c.cobFileType) {
        if (const auto v = TextValues::numericValue(c.txtTypeListIndex->text())) {
            const auto pos = TextValues::toInt16(*v);
            if (pos && *pos >= 0 && *pos < c.cobFileType->count()) {
                {
                    const QSignalBlocker quiet(c.cobFileType);  // the handler runs once, below
                    c.cobFileType->setCurrentIndex(*pos);
                }
                if (c.cobFileType_Click)
                    c.cobFileType_Click();
            } else if (stopOnFailure) {
                return false;
            }
        }
    }

    const bool allYears =
        ReadIni(QStringLiteral("Load"), QStringLiteral("LoadingYear")).compare(QStringLiteral("ALL"), Qt::CaseInsensitive) == 0;
    TreeCountPrefix = allYears ? reg.countPrefixAll : reg.countPrefixYear;
    const QString table = Db::quote(reg.table);
    // A read that fails ends the load there: each further read would wait for another program's
    // lock again, or fail on the same disk, and a tree without its records must not pass for an
    // empty register.
    Db::Error error;
    const auto unread = [&c, &error] {
        if (!error.isSet())
            return false;
        if (c.readError)
            *c.readError = error;
        return true;
    };
    // The count: every row, or every row of the current year.
    const QVariant count =
        allYears ? Db::scalar(DbConnection(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table), {}, &error)
                 : Db::scalar(DbConnection(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE localyear = ?").arg(table),
                              {CurrentYear}, &error);
    if (unread())
        return false;
    // The class nodes that get leaves: a row with a name under a class node of its year. Only
    // the years that have a node are read (the current one when only it is loaded).
    QStringList marks;
    QVariantList years;
    for (int y = 0; y < tree->topLevelItemCount(); ++y) {
        const QString year = NodeKey(tree->topLevelItem(y)).mid(1);
        if (allYears || year == CurrentYear) {
            marks << QStringLiteral("?");
            years << year;
        }
    }
    const auto classes = marks.isEmpty()
                             ? std::optional<Db::Recordset>()
                             : Db::query(DbConnection(),
                                         QStringLiteral("SELECT DISTINCT localyear, firsttypeindex, secondtypeindex FROM %1 "
                                                        "WHERE localyear IN (%2) AND filename <> ''")
                                             .arg(table, marks.join(u',')),
                                         years, &error);
    if (unread())
        return false;

    if (count.isValid() && count.toInt() > 0) {
        TreeRecordCount = count.toInt();
        ShowTreeCount(c.Frame4, TreeCountPrefix, TreeRecordCount);
    } else if (count.isValid()) {
        TreeRecordCount = 0;
    }
    tree->setProperty(kLeafTable, reg.table);
    tree->setProperty(kLeafNumberColumn, reg.numberColumn);
    hookLeafMaking(tree);
    if (classes) {
        QHash<QString, QTreeWidgetItem*> yearNodes;
        for (int y = 0; y < tree->topLevelItemCount(); ++y)
            yearNodes.insert(NodeKey(tree->topLevelItem(y)).mid(1), tree->topLevelItem(y));
        for (int r = 0; r < classes->recordCount(); ++r) {
            const auto& row = classes->row(r);
            bool typeOk = false;
            bool classOk = false;
            const int t = row[1].toInt(&typeOk);
            const int cls = row[2].toInt(&classOk);
            if (!typeOk || !classOk)
                continue;
            const QString year = row[0].toString();
            if (QTreeWidgetItem* node = classNodeAt(yearNodes, t, cls, year)) {
                node->setData(0, PendingLeavesRole, QVariantList{year, t, cls});
                node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            }
        }
    }

    if (QTreeWidgetItem* year = FindNode(tree, YearNodeKey(CurrentYear)))
        year->setExpanded(true);
    return true;
}

}  // namespace

QString YearNodeKey(const QString& year)
{
    return QStringLiteral("Y") + year;
}

QString TypeNodeKey(int typePos, const QString& year)
{
    return QStringLiteral("FileType") + QString::number(typePos) + u'-' + year;
}

QString ClassNodeKey(int typePos, int classPos, const QString& year)
{
    return QStringLiteral("FileClass") % QString::number(typePos) % u'.' % QString::number(classPos) % u'-' % year;
}

QString LeafTextOf(const QString& fileName, const QString& number)
{
    return fileName + kLeafOpen + number + kLeafClose;
}

QIcon TreeImage(int image)
{
    static const QIcon images[4] = {
        QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon),
        QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon),
        QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon),
        QApplication::style()->standardIcon(QStyle::SP_FileIcon),
    };
    return image >= 1 && image <= 4 ? images[image - 1] : QIcon();
}

QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& key)
{
    if (!tree || key.isEmpty())
        return nullptr;
    // Keys live on the three upper levels only; record leaves are never walked.
    for (int y = 0; y < tree->topLevelItemCount(); ++y) {
        QTreeWidgetItem* year = tree->topLevelItem(y);
        if (NodeKey(year) == key)
            return year;
        for (int t = 0; t < year->childCount(); ++t) {
            QTreeWidgetItem* type = year->child(t);
            if (NodeKey(type) == key)
                return type;
            for (int c = 0; c < type->childCount(); ++c) {
                if (NodeKey(type->child(c)) == key)
                    return type->child(c);
            }
        }
    }
    return nullptr;
}

QString NodeKey(const QTreeWidgetItem* item)
{
    return item ? item->data(0, NodeKeyRole).toString() : QString();
}

bool IsRecordLeaf(const QTreeWidgetItem* item)
{
    return item && NodeKey(item).isEmpty() && item->data(0, NodeImageRole).toInt() == 4;
}

qint64 LeafRecordId(const QTreeWidgetItem* item)
{
    const QVariant v = item ? item->data(0, RecordIdRole) : QVariant();
    return v.isValid() ? v.toLongLong() : -1;
}

QString LeafRecordName(const QTreeWidgetItem* item)
{
    return item ? item->data(0, RecordNameRole).toString() : QString();
}

QString LeafRecordNumber(const QTreeWidgetItem* item)
{
    return item ? item->data(0, RecordNumberRole).toString() : QString();
}

QTreeWidgetItem* AddRecordLeaf(QTreeWidgetItem* classNode, qint64 rowid, const QString& fileName, const QString& number)
{
    // Leaves that could not be read stay to be made: the row is read with them then.
    if (!classNode || !EnsureRecordLeaves(classNode))
        return nullptr;
    // The row itself may have been read with the others (it is stored already): the new leaf
    // goes last, as it always did.
    for (int i = classNode->childCount() - 1; i >= 0; --i)
        if (IsRecordLeaf(classNode->child(i)) && LeafRecordId(classNode->child(i)) == rowid)
            delete classNode->takeChild(i);
    QTreeWidgetItem* leaf = makeLeaf(rowid, fileName, number);
    classNode->addChild(leaf);
    return leaf;
}

bool EnsureRecordLeaves(QTreeWidgetItem* classNode, Db::Error* error)
{
    if (!classNode)
        return true;
    const QVariantList place = classNode->data(0, PendingLeavesRole).toList();
    QTreeWidget* tree = classNode->treeWidget();
    if (place.size() != 3 || !tree)
        return true;
    const QString number = Db::quote(tree->property(kLeafNumberColumn).toString());
    QList<QTreeWidgetItem*> leaves;
    const bool read = Db::forEachRow(
        DbConnection(),
        QStringLiteral("SELECT rowid, filename, %1 FROM %2 WHERE localyear = ? AND firsttypeindex = ? "
                       "AND secondtypeindex = ? AND filename <> '' ORDER BY %1, rowid")
            .arg(number, Db::quote(tree->property(kLeafTable).toString())),
        place, [&leaves](const Db::RowView& row) { leaves << makeLeaf(row.integer(0), row.text(1), row.text(2)); },
        error);
    if (!read) {
        qDeleteAll(leaves);
        return false;
    }
    classNode->setData(0, PendingLeavesRole, QVariant());
    classNode->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Leaves added before (none, unless a caller added one) stay after the stored ones.
    const QList<QTreeWidgetItem*> earlier = classNode->takeChildren();
    classNode->addChildren(leaves);
    classNode->addChildren(earlier);
    return true;
}

bool HasChildNodes(const QTreeWidgetItem* item)
{
    return item && (item->childCount() > 0 || PendingLeaves::isPending(item));
}

void EnsureAllRecordLeaves(QTreeWidget* tree)
{
    if (!tree)
        return;
    for (int y = 0; y < tree->topLevelItemCount(); ++y) {
        QTreeWidgetItem* year = tree->topLevelItem(y);
        for (int t = 0; t < year->childCount(); ++t)
            for (int c = 0; c < year->child(t)->childCount(); ++c)
                EnsureRecordLeaves(year->child(t)->child(c));
    }
}

void AddTreeYears(const QStringList& years)
{
    const QString phase = ReadIni(QStringLiteral("Load"), QStringLiteral("Phase"));
    QStringList listed = splitList(phase);
    bool added = false;
    for (const QString& raw : years) {
        const QString year = raw.trimmed();
        const bool fourDigits =
            year.size() == 4 && std::all_of(year.begin(), year.end(), [](QChar c) { return c.isDigit(); });
        if (!fourDigits ||
            std::any_of(listed.begin(), listed.end(), [&year](const QString& y) { return y.trimmed() == year; }))
            continue;
        const auto above =
            std::find_if(listed.begin(), listed.end(), [&year](const QString& y) { return y.trimmed() > year; });
        listed.insert(above, year);
        added = true;
    }
    if (added)
        WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), listed.join(u','));
}

bool LoadTypeTree(QTreeWidget* tree, QComboBox* typeCombo, const QString& typeSection, const QString& classSection,
                  const QString& typeKey, const QString& classKeyPrefix, const QString& countKey)
{
    // Filling the combo chooses no type and runs no handler; the window chooses one itself.
    const QSignalBlocker quiet(typeCombo);
    struct NoChoice {
        QComboBox* combo;
        ~NoChoice()
        {
            if (combo)
                combo->setCurrentIndex(-1);
        }
    } noChoice{typeCombo};
    if (typeCombo)
        typeCombo->clear();
    // Every list from one reading of the settings.
    const IniDocument ini = IniDocument::load(SettingsPath());
    const QStringList types = splitList(ChunkedValueOf(ini, typeSection, typeKey));
    const QStringList years = splitList(IniValueOf(ini, QStringLiteral("Load"), QStringLiteral("Phase")));
    if (types.isEmpty()) {
        showMissingTypes();
        return true;
    }
    if (!tree)
        return false;

    // The year and type nodes by key. A class node's key holds its year's and its type's, so
    // it is new when they are.
    QHash<QString, QTreeWidgetItem*> nodes;
    bool classAdded = false;
    // A failure after the first class node ends the build silently; before it, the caller hears.
    auto fail = [&] { return classAdded; };
    auto add = [&](QTreeWidgetItem* parent, const QString& key, const QString& text, int image) -> QTreeWidgetItem* {
        if (nodes.contains(key))
            return nullptr;
        QTreeWidgetItem* item = makeNode(key, text, image);
        if (parent)
            parent->addChild(item);
        else
            tree->addTopLevelItem(item);
        nodes.insert(key, item);
        return item;
    };

    for (int y = 0; y < years.size(); ++y) {
        const QString& year = years[y];
        QTreeWidgetItem* yearNode = add(nullptr, YearNodeKey(year), year + QStringLiteral(" 年度"), 1);
        if (!yearNode)
            return fail();
        for (int t = 0; t < types.size(); ++t) {
            if (y == 0 && typeCombo)
                typeCombo->addItem(types[t]);
            if (!add(yearNode, TypeNodeKey(t, year), types[t], 2))
                return fail();
        }
        const auto count = TextValues::numericValue(IniValueOf(ini, typeSection, countKey));
        const auto last = count ? TextValues::toInt16(*count - 1) : std::nullopt;
        if (!last)
            return fail();
        for (int t = 0; t <= *last; ++t) {
            const QStringList classes = splitList(ChunkedValueOf(ini, classSection, classKeyPrefix + QString::number(t)));
            if (classes.isEmpty())
                continue;
            QTreeWidgetItem* typeNode = nodes.value(TypeNodeKey(t, year));
            if (!typeNode) {
                showLoadError();
                return true;
            }
            // A type's classes join the tree in one step: one by one, each would be announced
            // to the view on its own (ten thousand classes and more).
            QList<QTreeWidgetItem*> classNodes;
            classNodes.reserve(classes.size());
            for (int c = 0; c < classes.size(); ++c)
                classNodes << makeNode(ClassNodeKey(t, c, year), classes[c], 3);
            typeNode->addChildren(classNodes);
            classAdded = true;
        }
    }

    if (IniValueOf(ini, QStringLiteral("Load"), QStringLiteral("LoadingYear")).compare(QStringLiteral("LOCALYEAR"), Qt::CaseInsensitive) == 0) {
        for (int y = 0; y + 1 < years.size(); ++y) {
            QTreeWidgetItem* yearNode = FindNode(tree, YearNodeKey(years[y]));
            if (!yearNode) {
                showLoadError();
                return true;
            }
            delete yearNode;
        }
    }
    return true;
}

bool LoadTypeTree(QTreeWidget* tree, QComboBox* typeCombo, const RegisterInfo& reg)
{
    return LoadTypeTree(tree, typeCombo, reg.typeSection, reg.classSection, reg.typeKey, reg.classKeyPrefix, reg.countKey);
}

bool LoadInceptTree(const RecordTreeControls& controls, int& TreeRecordCount, QString& TreeCountPrefix)
{
    WaitCursor wait(controls.TreeView1);
    return loadRecordTree(IncomingRegister(), controls, TreeRecordCount, TreeCountPrefix, true);
}

bool LoadIssueTree(const RecordTreeControls& controls, int& TreeRecordCount, QString& TreeCountPrefix)
{
    // Without stopping at a failure, only another program's lock ends it early.
    return loadRecordTree(OutgoingRegister(), controls, TreeRecordCount, TreeCountPrefix, false);
}

void ShowTreeCount(QGroupBox* frame, const QString& prefix, int count)
{
    if (frame)
        frame->setTitle(prefix + QString::number(count) + QStringLiteral(" 条"));
}

}  // namespace modGeneral
