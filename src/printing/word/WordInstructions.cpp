#include "printing/word/WordInstructions.h"

#include "platform/Paths.h"

namespace WordInstructions {

QList<WordProcessor::Paragraph> paragraphs(const QString& fieldFileName, const QString& userFolder,
                                           const QStringList& captions)
{
    const QString product = QStringLiteral("Ledgerkeeper");
    // The user's template folder as it is spelt on disk (the samples live in "Template").
    const QString templates = Paths::findCaseInsensitive(Paths::join(userFolder, QStringLiteral("Template")));
    // The editor is LibreOffice Writer: its menus are named, and the file types it saves that the
    // template chooser lists. Its "save as template" files a template in its own template manager,
    // away from the user's folder, so the guide asks for 另存为 with a file type instead.
    const QString guide =
        QStringLiteral("请在本文档中根据您自己的需要编排文档模板，并在适当的位置插入以下面") +
        QStringLiteral("所列出的字段为名称的书签（菜单 插入 → 书签；每个方括弧内的字符串为一个字段，") +
        QStringLiteral("书签名不能包含方括弧）。然后用菜单 文件 → 另存为 保存模板，文件类型可选 ") +
        QStringLiteral("ODF 文本文档模板（.ott）、ODF 文本文档（.odt）或 DOCX 文档（.docx）。") +
        QStringLiteral("建议将模板保存在") + templates + QStringLiteral(" 目录中。");
    const QString reminder = QStringLiteral("请确认完成的模板中已经删除了由") + product + QStringLiteral("生成的附加信息。");
    QString markers;
    for (const QString& caption : captions)
        markers += QStringLiteral("  [") + caption + u']';
    return {
        {fieldFileName, false, 10.5},
        {guide, true, 12},
        {reminder, true, 12},
        {QString(), false, 12},
        {markers, false, 10.5},
    };
}

}  // namespace WordInstructions
