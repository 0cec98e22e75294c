/*
 * Builds the one warning text used both by the yes/no question and by the paragraph embedded in
 * another question. It also keeps the linked-file copies made for a record that is not stored yet.
 * copiesMade keeps only links that IsRecordOwnCopy accepts for the number. dropCopies deletes each
 * kept copy and then empties the list, so a second call does nothing.
 */
#include "registers/common/window/UnsavedEdit.h"

#include "core/WindowUtils.h"
#include "platform/Dialogs.h"

using namespace modGeneral;

namespace {

// Example: caption "X", modifying false, consequence "新增记录" gives “X”中正在编辑的新记录尚未保存，新增记录将丢失已输入的内容。
QString warning(const QString& caption, bool modifying, const QString& consequence)
{
    const QString record = modifying ? QStringLiteral("正在修改的记录") : QStringLiteral("正在编辑的新记录");
    return QStringLiteral("“") + caption + QStringLiteral("”中") + record + QStringLiteral("尚未保存，") + consequence +
           QStringLiteral("将丢失已输入的内容。");
}

}  // namespace

bool UnsavedEdit::askDrop(QWidget* parent, const QString& caption, bool modifying, const QString& consequence)
{
    return Dialogs::askYes(warning(caption, modifying, consequence) + QStringLiteral("\r是否放弃？") + Blanks(4),
                           Dialogs::Style::ExclamationYesNo, QStringLiteral("提示"), parent);
}

QString UnsavedEdit::dropNote(const QString& caption, bool modifying, const QString& consequence)
{
    return QStringLiteral("\r\r") + warning(caption, modifying, consequence);
}

void UnsavedEdit::copiesMade(const QList<LinkItem>& links, const QString& number)
{
    for (const LinkItem& link : links)
        if (IsRecordOwnCopy(link, number))
            m_copies.append({link, number});
}

void UnsavedEdit::dropCopies()
{
    for (const auto& [link, number] : std::as_const(m_copies)) {
        DeleteLinkedCopy(link, number);
        RemoveRecordFolder(number);  // only when it is left empty
    }
    m_copies.clear();
}
