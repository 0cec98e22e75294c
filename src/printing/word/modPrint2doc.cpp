#include "printing/word/modPrint2doc.h"

#include "core/ExportFolder.h"
#include "core/WindowUtils.h"
#include "core/frmShowInfo.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Office.h"
#include "platform/Paths.h"
#include "platform/Printer.h"
#include "platform/Process.h"
#include "platform/WordProcessor.h"
#include "platform/WorkFolder.h"
#include "platform/report/PreviewWindow.h"
#include "printing/word/WordBookmarks.h"
#include "printing/LabelColumns.h"
#include "registers/common/LinkedFiles.h"
#include "registers/common/RegisterInfo.h"
#include "registers/common/window/RecordPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace modPrint2doc {
namespace {

bool g_printing = false;

const struct Hook {
    Hook() { RecordPrinting::PrintRecordToWord = &PrintRecordToWord; }
} g_hook;

// The progress panel goes before any box or dialog of the print: left up, it would stand blank
// over them, since the work it tells of waits for the clerk's answer.
void endProgress()
{
    frmShowInfo::unload();
}

void warn(const QString& text, const QString& title)
{
    endProgress();
    Dialogs::msgBox(text, Dialogs::Style::Exclamation, title);
}

// A failure of ours after the checks: what went wrong, under one head line.
void reportFailure(const QString& reason)
{
    warn(QStringLiteral("无法将当前记录打印到文档模板。") + modGeneral::Blanks(4) + QStringLiteral("\r\n") + reason,
         QStringLiteral("出错了"));
}

// The number of the record in the label table, for the name proposed for the PDF file: empty when
// it has none or cannot be read now (the document is filled already; the name is the template's).
QString labelRecordNumber(const QString& table)
{
    for (const modGeneral::RegisterInfo* info :
         {&modGeneral::IncomingRegister(), &modGeneral::OutgoingRegister(), &modGeneral::DrawingRegister()}) {
        if (info->labelTable.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        const LabelColumns::LabelRecord record =
            LabelColumns::readRecord(modGeneral::DbConnection(), table, {info->numberColumn});
        const bool read = record.outcome == LabelColumns::LabelRecord::Outcome::Read && !record.row.isEmpty();
        return read ? record.row.value(0, 0).toString().trimmed() : QString();
    }
    return {};
}

// Without a print queue the converted document is not lost: as the print dialog of the previews
// offers its PDF output, the clerk may keep the filled document as a PDF file. The dialog starts
// where the query's HTML page is saved, with a name that tells the records apart: the template's
// name and the record's number, made one safe file name as for the record's folder of links.
void offerPdf(const QString& pdf, const QString& templatePath, const QString& number)
{
    endProgress();
    if (!Dialogs::askYes(NoPrinterText(), Dialogs::Style::ExclamationYesNo, QStringLiteral("打印错误")))
        return;
    QString proposed = QFileInfo(templatePath).completeBaseName();
    if (const auto name = modGeneral::RecordFolderName(number))
        proposed += u'-' + *name;
    QString target =
        Dialogs::backend().saveFile(nullptr, QStringLiteral("另存为 PDF 文件"),
                                    Paths::join(modGeneral::ExportStartFolder(), proposed + QStringLiteral(".pdf")),
                                    QStringLiteral("PDF 文件 (*.pdf)"));
    if (target.isEmpty())
        return;
    target = Paths::normalize(target);
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".pdf");
    QString error;
    if (!Files::copyAtomically(pdf, target, &error)) {
        reportFailure(error.isEmpty() ? QStringLiteral("无法保存 PDF 文件。") : error);
        return;
    }
    modGeneral::RememberExportFolder(target);
}

class ProgressWindow
{
public:
    ProgressWindow()
    {
        frmShowInfo& w = frmShowInfo::instance();
        w.textOnly();
        w.setTip(ProgressText());
    }
    ~ProgressWindow() { endProgress(); }
};

// Reads the record; false after its message.
bool readValues(const QString& table, const QStringList& entries, QList<WordProcessor::Field>* fields)
{
    const LabelColumns::LabelRecord record = LabelColumns::readRecord(modGeneral::DbConnection(), table, entries);
    switch (record.outcome) {
    case LabelColumns::LabelRecord::Outcome::Read:
        break;
    case LabelColumns::LabelRecord::Outcome::BadColumn:
        warn(LabelColumns::badColumnText(), LabelColumns::badColumnTitle());
        return false;
    case LabelColumns::LabelRecord::Outcome::Unreadable:
        endProgress();
        modGeneral::TellDatabaseFailure(record.error, QStringLiteral("未打印"));
        return false;
    }
    if (record.row.isEmpty()) {
        endProgress();
        Dialogs::msgBox(Report::noRowsText(), Dialogs::Style::Information, QStringLiteral("打印"));
        return false;
    }
    for (int i = 0; i < entries.size(); ++i) {
        fields->append({WordBookmarks::bookmarkOf(entries[i]),
                        LabelColumns::printedText(table, record.columns[i], record.row.value(0, i))});
    }
    return true;
}

// The template as DOCX or ODT inside the work folder: old binary templates are converted first.
bool fillableTemplate(const QString& templatePath, const QString& work, QString* fillable)
{
    switch (WordProcessor::detectFormat(templatePath)) {
    case WordProcessor::Format::Docx:
    case WordProcessor::Format::Odt:
        *fillable = templatePath;
        return true;
    case WordProcessor::Format::Doc: {
        // The converter reads a copy, named by us, so the template's own name never reaches it.
        const QString copy = Paths::join(work, QStringLiteral("template.doc"));
        QString error;
        if (!QFile::copy(templatePath, copy)) {
            reportFailure(QStringLiteral("无法读取模板文件。"));
            return false;
        }
        const QString converted = Paths::join(work, QStringLiteral("converted"));
        if (!QDir().mkpath(converted) || !Office::convert(copy, QStringLiteral("docx"), converted, fillable, &error)) {
            reportFailure(error.isEmpty() ? QStringLiteral("无法转换模板文件。") : error);
            return false;
        }
        return true;
    }
    case WordProcessor::Format::Unknown:
        break;
    }
    reportFailure(QStringLiteral("模板文件不是可识别的文档格式（DOCX、ODT 或 DOC），请重新指定模板。"));
    return false;
}

}  // namespace

bool IsPrinting()
{
    return g_printing;
}

QString ProgressText()
{
    return QStringLiteral("正在应用您的模板启动 LibreOffice 进行后台打印，") +
           QStringLiteral("请等待打印完成（网络打印机可能有较长时间的延迟）……");
}

QString NoPrinterText()
{
    return Report::noPrinterText() + QStringLiteral("\r\n\r\n是否将填好的文档另存为 PDF 文件？");
}

void PrintRecordToWord(const QString& fieldList, const QString& templatePath, const QString& table, bool visible)
{
    Q_UNUSED(visible);
    if (g_printing)
        return;
    g_printing = true;
    struct Done {
        ~Done() { g_printing = false; }
    } done;

    const QStringList entries = LabelColumns::entries(fieldList);
    if (entries.isEmpty()) {
        warn(QStringLiteral("未找到书签列表。无法打印。") + modGeneral::Blanks(4), QStringLiteral("错误"));
        return;
    }
    if (!QFileInfo(templatePath).isFile()) {
        warn(QStringLiteral("指定位置未找到文档模板，请在系统设置中重新") + QStringLiteral("\r\n") +
                 QStringLiteral("设置模板路径或通过自定义模板设计一个新模板。") + modGeneral::Blanks(4),
             QStringLiteral("错误"));
        return;
    }

    QStringList missing;
    {
        ProgressWindow progress;
        QList<WordProcessor::Field> fields;
        if (!readValues(table, entries, &fields))
            return;

        // The filled copy and its PDF live in a folder only we can read (0700), removed with
        // everything in it, whatever the suite left there, when this block ends.
        const WorkFolder work(WorkFolder::Kind::Print);
        if (!work.isValid()) {
            reportFailure(QStringLiteral("无法建立临时文件夹。"));
            return;
        }
        QString source;
        if (!fillableTemplate(templatePath, work.path(), &source))
            return;
        const bool odt = WordProcessor::detectFormat(source) == WordProcessor::Format::Odt;
        const QString filled = Paths::join(work.path(), odt ? QStringLiteral("record.odt") : QStringLiteral("record.docx"));
        // A large template takes a while to clean and fill: the windows keep answering meanwhile,
        // and the fill is held to its time limit and memory ceiling.
        WordProcessor::FillResult fill;
        Process::runInBackground([&] { fill = WordProcessor::fillTemplateBounded(source, filled, fields); });
        if (!fill.ok) {
            reportFailure(fill.error);
            return;
        }
        QString pdf;
        QString error;
        if (!Office::convert(filled, QStringLiteral("pdf"), work.path(), &pdf, &error)) {
            reportFailure(error);
            return;
        }
        Printer::Error printError;
        if (!Printer::printFile(pdf, QFileInfo(templatePath).completeBaseName(), &printError)) {
            if (printError.number == Printer::kNoPrinter)
                offerPdf(pdf, templatePath, labelRecordNumber(table));
            else
                reportFailure(printError.description);
            return;
        }
        missing = fill.missing;
    }
    if (!missing.isEmpty())
        Dialogs::msgBox(QStringLiteral("文档模板中书签标记不完整,但打印不会因此中止。") + modGeneral::Blanks(5),
                        Dialogs::Style::Information, QStringLiteral("出问题了"));
}

}  // namespace modPrint2doc
