#include "printing/word/WordInstructions.h"

#include "platform/Paths.h"

namespace WordInstructions {

QList<WordProcessor::Paragraph> paragraphs(const QString& fieldFileName, const QString& userFolder,
                                           const QStringList& captions)
{
    const QString product = QStringLiteral("Ledgerkeeper");
    // The user's template folder as it is spelt on disk (the samples live in "Template").
    const QString templates = Paths::findCaseInsensitive(Paths::join(userFolder, QStringLiteral("Template")));
    const QString guide =
        QStringLiteral("请在本文档中根据您自己的需要建立一个word模板，并在适当的位置插入以下面") +
        QStringLiteral("所列出的字段为名称的书签（每个方括弧内的字符串为一个字段，书签名不能包") +
        QStringLiteral("含方括弧）。然后另存为模板。建议将模板保存在") + templates + QStringLiteral(" 目录中。");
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
