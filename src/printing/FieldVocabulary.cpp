/*
 * Holds the fixed table pairing table column names with their captions, and looks names up in both
 * directions by a linear scan in table order. Some column names stand twice, and drawingfrom and
 * drawingFrom differ only in case. Some captions also stand twice. Because the first matching row
 * is returned, a later duplicate is never reached by that lookup; for example,
 * FieldCaptionOf("drawingFrom") matches the earlier drawingfrom row.
 */
#include "printing/FieldVocabulary.h"

#include <iterator>

namespace modPrint {
namespace {

const VocabularyRow kRows[] = {
    {"filetype", "一级分类"},
    {"inceptno", "接收号"},
    {"inceptdate", "接收日期"},
    {"originalno", "原文号"},
    {"filename", "文件名称"},
    {"issuedepart", "发文部门"},
    {"issueno", "发文编号"},
    {"issuedate", "发文日期"},
    {"issueman", "发文人"},
    {"inceptman", "收件人"},
    {"share", "份数"},
    {"pages", "页数"},
    {"brief", "内容摘要"},
    {"topicword", "主题词"},
    {"[local-preview]", "存档位置"},
    {"fileclass", "二级分类"},
    {"sign", "签发"},
    {"signcontent", "签发内容"},
    {"performman", "经办人"},
    {"issueno", "发文号"},
    {"inceptunit", "收件单位"},
    {"draftsman", "拟稿人"},
    {"[Ratify-content]", "批准内容"},
    {"ratifier", "批准"},
    {"localyear", "登记时间"},
    {"requisitionno", "来图登记号"},
    {"specialist", "专业"},
    {"drawinglocation", "工号"},
    {"originalrequisitionno", "发图编号"},
    {"drawingname", "图纸名称"},
    {"drawingfrom", "来图单位"},
    {"drawingno", "图号"},
    {"drawingver", "版次"},
    {"incopy", "收图套数"},
    {"inpages", "每套张数"},
    {"drawingFrom", "发图单位"},
    {"indate", "收图日期"},
    {"issueman", "发图人"},
    {"signman", "收图人"},
    {"cancellationinfo", "作废信息"},
    {"briefinfo", "备注"},
    {"inceptunit", "发往单位"},
    {"inceptcopy", "发图套数"},
    {"inceptpages", "每套张数"},
    {"inceptdate", "签收日期"},
    {"inceptman", "签收人"},
    {"inceptbrief", "图号备注"},
    {"copyto", "抄送"},
    {"copyshare", "抄送份数"},
    {"annextopic", "附件主题"},
    {"annexno", "附件编号"},
    {"annexpages", "附件页数"},
    {"secretlevel", "密级"},
    {"urgentlevel", "加急"},
    {"attachments", "附件"},
    {"dealresult", "处理结果"},
    {"signedby", "签发人"},
    {"signedcontent", "签发内容"},
    {"signeddate", "签发日期"},
    {"CallbackInfo", "回收信息"},
};

// The lookup key of a row: its column name in lower case without the enclosing brackets.
QString lookupKey(const char* columnName)
{
    // Column names in the table are plain ASCII, so the Latin-1 conversion keeps them exact.
    QString key = QString::fromLatin1(columnName).toLower();
    // Brackets are stripped only when both ends carry one, so "[Ratify-content]" is keyed as
    // "ratify-content".
    if (key.startsWith(QLatin1Char('[')) && key.endsWith(QLatin1Char(']')))
        key = key.mid(1, key.size() - 2);
    return key;
}

}  // namespace

const VocabularyRow* vocabularyRows(int* count)
{
    // The count is optional; a null pointer just skips it.
    if (count)
        *count = int(std::size(kRows));
    return kRows;
}

QString FieldCaptionOf(const QString& fieldName)
{
    const QString wanted = fieldName.toLower();
    for (const VocabularyRow& row : kRows) {
        // The key is recomputed for each row on every call; with 60 rows the scan stays short.
        if (lookupKey(row.columnName) == wanted)
            return QString::fromUtf8(row.caption);
    }
    return fieldName;
}

QString FieldNameOf(const QString& caption)
{
    // Lower-casing leaves the Chinese characters of the captions unchanged, so a caption must
    // match the stored text exactly.
    const QString wanted = caption.toLower();
    for (const VocabularyRow& row : kRows) {
        // The name comes back as written in the table, brackets and capitals included.
        if (QString::fromUtf8(row.caption) == wanted)
            return QString::fromLatin1(row.columnName);
    }
    return caption;
}

}  // namespace modPrint
