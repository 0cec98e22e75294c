// What a register window does when records it shows were changed outside it: by a bulk command
// (RecordChanges) while it is open, or found at the save of a modified record.
#include "registers/common/window/RecordWindowBase.h"

#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextEdit>
#include <QTreeWidget>

#include <utility>

using namespace modGeneral;

QList<QWidget*> RecordWindowBase::entryControls() const
{
    QList<QWidget*> controls;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w == TreeView1 || outsideRecord(w))
            continue;
        // A combo's own line edit goes with its combo.
        if (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget()))
            controls << w;
        else if (qobject_cast<QTextEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QTreeWidget*>(w))
            controls << w;
    }
    return controls;
}

std::optional<Db::Recordset> RecordWindowBase::storedRow(qint64 rowid, Db::Error* error) const
{
    return Db::query(DbConnection(),
                     QStringLiteral("SELECT rowid AS lk_rowid, * FROM ") + Db::quote(m_kind.reg->table) +
                         QStringLiteral(" WHERE rowid = ?"),
                     {rowid}, error);
}

void RecordWindowBase::showStoredRow(const Db::Recordset& rs)
{
    viewRecord(rs.text(0, m_kind.nameColumn), rs.text(0, m_kind.reg->numberColumn));
}

void RecordWindowBase::followStoredRecords(const QString& table)
{
    if (m_unloaded || table.compare(m_kind.reg->table, Qt::CaseInsensitive) != 0)
        return;
    rebuildTree();
    // A new record, or one being modified, keeps what the clerk typed; the save of a modified
    // one finds out whether its row changed.
    if (m_modeText != kBrowseText || m_viewedRowId < 0)
        return;
    const auto stored = storedRow(m_viewedRowId);
    if (!stored)
        return;  // unreadable now: the record stays as shown, its next view says why
    if (!stored->isEmpty()) {
        showStoredRow(*stored);
        return;
    }
    // Deleted: the window goes on as 新增 does (a browsed record has nothing unsaved).
    newRecord();
    restoreTypeAndClass();
    makeNumber();
}

void RecordWindowBase::rowChangedUnderModify()
{
    const QString record = QStringLiteral("“") + ModifyKeys.value(0) + QStringLiteral("”（编号 ") + ModifyKeys.value(1) +
                           QStringLiteral("）");
    const auto say = [this](const QString& text) {
        Dialogs::msgBox(QStringLiteral("保存错误：\r") + text + Blanks(m_kind.requiredMessageBlanks),
                        Dialogs::Style::Exclamation, QStringLiteral("保存"), this);
    };
    Db::Error error;
    const auto stored = storedRow(m_modifyRowId >= 0 ? m_modifyRowId : m_viewedRowId, &error);
    if (!stored) {
        say(QStringLiteral("正在修改的记录") + record + QStringLiteral("已被更改，且无法重新读取：") + error.description +
            QStringLiteral("\r修改未保存！窗口中仍保留已输入的内容。"));
        return;
    }
    if (stored->isEmpty()) {
        say(QStringLiteral("正在修改的记录") + record + QStringLiteral("已被删除，修改未保存！\r窗口中仍保留已输入的内容。"));
        return;
    }
    // The record as stored now, modified anew, with the clerk's changes put back over it. The
    // copies made for the typing and the copies whose links were removed stay with it.
    const KeptTyping base = m_modifyBase;
    const KeptTyping typed = KeptTyping::take(entryControls());
    UnsavedEdit unsaved = std::exchange(m_unsaved, UnsavedEdit());
    auto droppedCopies = std::exchange(m_droppedCopies, {});
    const int tab = SSTab1->currentIndex();
    ModifyMode = false;
    showStoredRow(*stored);
    const bool shown = m_modeText == kBrowseText;
    if (shown)
        ModifyRecord();
    else
        ModifyMode = true;  // the view said why it failed; the screen goes on being modified
    m_unsaved = std::move(unsaved);
    m_droppedCopies = std::move(droppedCopies);
    SSTab1->setCurrentIndex(tab);
    if (!shown) {
        KeptTyping::putBack(typed);
        return;
    }
    if (KeptTyping::putBackChanges(base, typed))
        noteChange();
    say(QStringLiteral("正在修改的记录") + record +
        QStringLiteral("已被其他操作更改，修改未保存！\r窗口现显示该记录已存储的内容，并保留了您修改过的内容，请核对后再保存。"));
}
