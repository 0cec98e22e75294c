// The class page of the settings window: the class tree and the commands that edit it.
#include "config/ClassLists.h"
#include "config/OptionPages.h"
#include "config/UserBackup.h"

#include "core/ClassListNames.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/Profile.h"
#include "shell/frmMain.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

using namespace modGeneral;

namespace {

const QString kNamePrompt =
    QStringLiteral("请输入新节点的名称，可以是数字、字母、汉字、下划线的组合，但不能输入其它非法符号。");

// Where the records keep a renamed node's name: the table, its kind text, and the column with
// the position columns that identify the class. No column: the records do not hold the name.
struct RecordColumn {
    QString table;
    QString kind;
    QString column;
    QStringList positionColumns;
    QList<int> positions;
};

RecordColumn recordColumnOf(const QString& key)
{
    const QStringList parts = key.split(u'-');
    QList<int> positions;
    for (int i = 1; i < parts.size(); ++i)
        positions << parts[i].toInt();
    const QString head = parts.first().toUpper();
    if (head == QLatin1String("IN") || head == QLatin1String("OUT")) {
        RecordColumn r{head == QLatin1String("IN") ? QStringLiteral("infile") : QStringLiteral("outfile"),
                       head == QLatin1String("IN") ? QStringLiteral("收文记录") : QStringLiteral("发文记录"),
                       {}, {}, positions};
        if (positions.size() == 1) {
            r.column = QStringLiteral("filetype");
            r.positionColumns = {QStringLiteral("firsttypeindex")};
        } else if (positions.size() == 2) {
            r.column = QStringLiteral("fileclass");
            r.positionColumns = {QStringLiteral("firsttypeindex"), QStringLiteral("secondtypeindex")};
        }
        return r;
    }
    // Drawing items: job numbers and specialists are held by the records; receiving units are not.
    RecordColumn r{QStringLiteral("drawing"), QStringLiteral("图纸记录"), {}, {}, {}};
    if (positions.size() == 2 && positions[0] == 0) {
        r.column = QStringLiteral("drawinglocation");
        r.positionColumns = {QStringLiteral("firsttypeindex")};
        r.positions = {positions[1]};
    } else if (positions.size() == 2 && positions[0] == 1) {
        r.column = QStringLiteral("specialist");
        r.positionColumns = {QStringLiteral("secondtypeindex")};
        r.positions = {positions[1]};
    }
    return r;
}

// What a rename that records hold leaves undone when it stops before the commit.
const QString kNotRenamed = QStringLiteral("分类未重命名，记录未作更改");

// Sets the class name in the records of that class (whole values only), inside the caller's
// transaction; changed gets the number of records changed. False when the update failed (error
// says why).
bool renameInRecords(const QSqlDatabase& db, const RecordColumn& rc, const QString& oldName, const QString& newName,
                     int* changed, Db::Error* error)
{
    QString sql = QStringLiteral("UPDATE ") + Db::quote(rc.table) + QStringLiteral(" SET ") + Db::quote(rc.column) +
                  QStringLiteral(" = ? WHERE ") + Db::quote(rc.column) + QStringLiteral(" = ? COLLATE BINARY");
    QVariantList params{newName, oldName};
    for (int i = 0; i < rc.positionColumns.size(); ++i) {
        sql += QStringLiteral(" AND ") + Db::quote(rc.positionColumns[i]) + QStringLiteral(" = ?");
        params << rc.positions.value(i);
    }
    return Db::exec(db, sql, params, changed, error);
}

}  // namespace

ClassTreePage::ClassTreePage(QWidget* parent)
    : OptionsPage(1, QStringLiteral("分类设置"), parent)
{
    auto* hint = new QLabel(QStringLiteral("对节点进行操作，请首先选择一个节点。"), this);
    hint->setGeometry(Twips::rect(300, 250, 4000, 300));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setGeometry(Twips::rect(300, 600, 4300, 3950));
    TreeView1->setHeaderHidden(true);
    // Every row is one line of text; the view then lays out tens of thousands of classes
    // without asking each row for its height.
    TreeView1->setUniformRowHeights(true);
    TreeView1->setToolTip(QStringLiteral("从右键菜单选择相应操作"));
    TreeView1->viewport()->installEventFilter(this);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->hide();
    auto* help1 = new QLabel(QStringLiteral("在高亮节点上单击右键选择相应菜单项以增加、删除或重命名分类名称。"), this);
    help1->setGeometry(Twips::rect(4800, 700, 3000, 900));
    help1->setWordWrap(true);
    auto* help2 = new QLabel(
        QStringLiteral("除图纸分类外，为收文、发文添加的一二级分类名称将直接反映在“文件分类识别码”页中。您必须为每个分类指定一个伪码"
                       "该伪码将代入自动编号前缀。如果您在后期增加了分类或修改了某个分类名，您也必须重新检查或设置所有分类伪码。"),
        this);
    help2->setGeometry(Twips::rect(4800, 1700, 3000, 2600));
    help2->setWordWrap(true);

    auto hidden = [this](QPushButton*& b, const char* name, const QString& caption, void (ClassTreePage::*slot)()) {
        b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->hide();
        connect(b, &QPushButton::clicked, this, slot);
    };
    hidden(cmdAddCurrGradeNode, "cmdAddCurrGradeNode", QStringLiteral("新增节点"), &ClassTreePage::cmdAddCurrGradeNode_Click);
    hidden(cmdAddNextGradeNode, "cmdAddNextGradeNode", QStringLiteral("新增子节点"), &ClassTreePage::cmdAddNextGradeNode_Click);
    hidden(cmdDelNode, "cmdDelNode", QStringLiteral("删除节点"), &ClassTreePage::cmdDelNode_Click);
    hidden(cmdRenameNode, "cmdRenameNode", QStringLiteral("重 命 名"), &ClassTreePage::cmdRenameNode_Click);
    hidden(cmdSaveSorts, "cmdSaveSorts", QStringLiteral("保存分类"), &ClassTreePage::cmdSaveSorts_Click);

    // Any change of the tree's nodes changes the class lists.
    const QAbstractItemModel* model = TreeView1->model();
    const auto changed = [this] { sortsChanged = true; };
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::dataChanged, this, changed);
}

bool ClassTreePage::eventFilter(QObject* watched, QEvent* event)
{
    const QMouseEvent* mouse = MouseEvent(event);
    if (watched == TreeView1->viewport() && mouse) {
        // A right click does not change the selected node: the commands act on the last left click.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton)
            return true;
        if (event->type() == QEvent::MouseButtonRelease)
            TreeView1_MouseUp(mouse->button(), mouse->globalPosition().toPoint());
    }
    return OptionsPage::eventFilter(watched, event);
}

void ClassTreePage::TreeView1_MouseUp(Qt::MouseButton button, const QPoint& pos)
{
    QTreeWidgetItem* current = TreeView1->currentItem();
    if (current && !current->parent()) {
        current->setExpanded(true);
        return;
    }
    if (button == Qt::RightButton)
        if (frmMain* main = frmMain::instance(); main && main->M_Option)
            main->M_Option->popup(pos);
}

QString ClassTreePage::askName(const QString& title, const QString& text)
{
    const QString answer = Dialogs::inputBox(kNamePrompt, title, text, this);
    QString message;
    if (!answer.isEmpty() && !ClassLists::IsStorableName(answer, &message)) {
        Dialogs::msgBox(message, Dialogs::Style::Information, QStringLiteral("提示"), this);
        return {};
    }
    return answer;
}

void ClassTreePage::addUnder(QTreeWidgetItem* parent)
{
    const QString name = askName(QStringLiteral("新节点名称"), QString());
    if (name.isEmpty())
        return;
    const QString parentKey = ClassLists::NodeKey(parent);
    const QString prefix = parentKey == QLatin1String("DRAWING") ? QStringLiteral("Draw") : parentKey;
    const QString key = prefix + u'-' + QString::number(parent->childCount());
    ClassLists::AddNode(TreeView1, parent, key, name);
    parent->setExpanded(true);
    List1->addItem(key);
}

void ClassTreePage::cmdAddCurrGradeNode_Click()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    if (!node->parent()) {
        Dialogs::msgBox(QStringLiteral("不能增加顶级节点。     "), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    if (ClassLists::NodeKey(node->parent()) == QLatin1String("DRAWING")) {
        Dialogs::msgBox(QStringLiteral("不能增加此节点的同级节点。     "), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    addUnder(node->parent());
}

void ClassTreePage::cmdAddNextGradeNode_Click()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    const QString key = ClassLists::NodeKey(node);
    if (!node || !key.contains(u'-'))
        return;
    if (key.count(u'-') >= 2) {
        Dialogs::msgBox(QStringLiteral("不能在此级节点下新增节点。    "), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    addUnder(node);
}

void ClassTreePage::cmdDelNode_Click()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node || !node->parent())
        return;
    if (node->childCount() > 0) {
        Dialogs::msgBox(QStringLiteral("不能删除带有子节点的节点！     "), Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    if (List1->count() == 0) {
        Dialogs::msgBox(QStringLiteral("禁止删除已写入配置文件的节点。      \r您可以重命名该节点以适应您的需要。  "),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    const QString key = ClassLists::NodeKey(node);
    const auto found = List1->findItems(key, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty()) {
        Dialogs::msgBox(QStringLiteral("禁止删除已写入配置文件的节点。     "), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    delete List1->takeItem(List1->row(found.first()));
    QTreeWidgetItem* parent = node->parent();
    delete node;
    // The siblings after it move up one key, so the keys under the parent stay without a gap.
    ClassLists::RekeyChildren(parent, [this](const QString& from, const QString& to) {
        for (QListWidgetItem* item : List1->findItems(from, Qt::MatchExactly | Qt::MatchCaseSensitive))
            item->setText(to);
    });
}

void ClassTreePage::cmdRenameNode_Click()
{
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node)
        return;
    const QString key = ClassLists::NodeKey(node);
    if (!node->parent() || ClassLists::NodeKey(node->parent()) == QLatin1String("DRAWING")) {
        Dialogs::msgBox(QStringLiteral("不能重命名此节点。     "), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    // Lists read while a set of files is left half replaced may be of either side of it.
    if (RefusedWhileFilesPending(kNotRenamed, this))
        return;
    const QString old = node->text(0).trimmed();
    const QString answer = askName(QStringLiteral("重命名选定节点"), old);
    if (answer.isEmpty() || answer == old)
        return;
    const RecordColumn rc = recordColumnOf(key);
    // Whether records may hold the name. A count that could not be read is no answer: the
    // records might hold it, and a rename of the lists alone would part them from their class.
    Db::Error countError;
    const int count = rc.column.isEmpty() ? 0 : CountRecords(rc.table, {}, &countError);
    if (count < 0) {
        TellDatabaseFailure(countError, kNotRenamed, this);
        return;
    }
    if (count == 0) {
        // No record holds the name: the rename waits for the next save of the lists.
        node->setText(0, answer);
        renames.note(key, old, answer);
        return;
    }

    // Stored records follow a rename at once, so the settings part of it is written at once too,
    // in the same step: records and class lists never disagree, and 取消 cannot undo one of them.
    QString message;
    const QString root = key.section(u'-', 0, 0).toUpper();
    if (!treeComplete) {
        Dialogs::msgBox(QStringLiteral("配置文件中的分类未能完整读入，重命名无法保存，记录未作更改！    "),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    if (root != QLatin1String("DRAW") && !ClassLists::CheckSortTree(TreeView1, root, &message)) {
        Dialogs::msgBox(message, Dialogs::Style::Information, QStringLiteral("错误"), this);
        return;
    }
    // One backup before the first such rename in this window (also in the settings window of the
    // first run, which may be reopened once records exist).
    if (!RenameBackedUp) {
        if (!Dialogs::askYes(QStringLiteral("警告：\r该操作将同步更新数据库和配置文件，并立即生效（“取消”不能撤销），"
                                            "有可能引起数据错误，\r请更新前备份（同时备份配置文件）！"),
                             Dialogs::Style::QuestionYesNo, QStringLiteral("警告"), this))
            return;
        // The records change only after a whole copy of them was made.
        QString why;
        if (const UserBackup::Copy copy = UserBackup::CopyUserFiles(&why); copy != UserBackup::Copy::Made) {
            if (copy == UserBackup::Copy::DatabaseUnreadable)
                Dialogs::msgBox(why, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
            else
                Dialogs::msgBox(why, Dialogs::Style::Information, QStringLiteral("提示"), this);
            return;
        }
        Dialogs::msgBox(QStringLiteral("数据库已备份至 ") + UserFolder +
                            QStringLiteral("/Backup 文件夹，\r\n请在发现错误时通过此备份进行恢复！    "),
                        Dialogs::Style::Information, QStringLiteral("提示"), this);
        RenameBackedUp = true;
    }

    const NumberingRules::Renames renamesBefore = renames;
    node->setText(0, answer);
    renames.note(key, old, answer);
    auto undoRename = [&] {
        node->setText(0, old);
        renames = renamesBefore;
    };
    // The records change in a transaction whose commit is the one moment at which the records
    // and the lists change together: interrupted before it, the next start undoes the lists;
    // after it, the next start finishes them.
    int changed = 0;
    QStringList refusedRoots;
    QSqlDatabase db = DbConnection();
    Db::Transaction transaction(db);
    if (!transaction.ok()) {
        undoRename();
        Dialogs::msgBox(QStringLiteral("更新") + rc.kind + QStringLiteral("失败，记录未作更改！    "),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    if (Db::Error error; !renameInRecords(db, rc, old, answer, &changed, &error)) {
        undoRename();
        TellDatabaseFailure(error, kNotRenamed, this);
        return;
    }
    Db::Error commitError;
    if (!writeSorts(&refusedRoots, [&] { return transaction.commit(&commitError); }, &commitError)) {
        undoRename();
        return;  // writeSorts said why; the records are as they were
    }
    forgetWrittenNodes(refusedRoots);
    Dialogs::msgBox(QStringLiteral("在") + rc.kind + QStringLiteral("中进行了 ") + QString::number(changed) +
                        QStringLiteral(" 处替换。    "),
                    Dialogs::Style::Information, QStringLiteral("提示"), this);
}

void ClassTreePage::cmdSaveSorts_Click()
{
    // A tree that does not show everything stored would lose the rest: it is not saved. A tree
    // as last written or read is not written again.
    if (!treeComplete || !sortsChanged)
        return;
    QStringList refusedRoots;
    if (writeSorts(&refusedRoots))
        forgetWrittenNodes(refusedRoots);
}

bool ClassTreePage::writeSorts(QStringList* refusedRoots, const std::function<bool()>& commitRecords,
                               const Db::Error* commitError)
{
    bool readable = true;
    IniDocument ini = IniDocument::load(SettingsPath(), &readable);
    if (!readable) {
        Dialogs::msgBox(SettingsUnreadText(QStringLiteral("分类未保存")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return false;
    }
    const IniDocument before = ini;
    for (const QString& root : {QStringLiteral("IN"), QStringLiteral("OUT")}) {
        QString message;
        if (!ClassLists::SaveSortTree(TreeView1, root, ini, &message)) {
            *refusedRoots << root + u'-';
            if (!message.isEmpty())
                Dialogs::msgBox(message, Dialogs::Style::Information, QStringLiteral("错误"), this);
        }
    }
    ClassLists::SaveDrawingSorts(TreeView1, ini);
    // The numbering codes stay with their names (stored by position, they would move).
    NumberingRules::AlignCodes(before, ini, renames);
    // The stamp the login compares with the type counts is written in the same replacement.
    if (const SettingsSave saved = commitRecords ? SaveSettingsWithRecords(ini, commitRecords) : SaveSettingsWithStamp(ini);
        !saved) {
        // A commit that another program's lock kept out is told as that; the lists went back.
        if (saved.outcome == SettingsSave::RecordsUnchanged && commitError && commitError->held)
            TellDatabaseFailure(*commitError, kNotRenamed, this);
        else
            Dialogs::msgBox(saved.text(QStringLiteral("分类未保存")), Dialogs::Style::Exclamation,
                            QStringLiteral("错误"), this);
        return false;
    }
    // A refused root is tried again at the next page change.
    if (refusedRoots->isEmpty())
        sortsChanged = false;
    ++sortsWritten;
    return true;
}

void ClassTreePage::forgetWrittenNodes(const QStringList& refusedRoots)
{
    // What was written can no longer be deleted; new nodes of a refused side still can.
    for (int i = List1->count() - 1; i >= 0; --i) {
        const QString k = List1->item(i)->text();
        bool keep = false;
        for (const QString& r : refusedRoots)
            keep = keep || k.startsWith(r);
        if (!keep)
            delete List1->takeItem(i);
    }
}
