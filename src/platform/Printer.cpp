/*
 * Reaches the system printer through QPrinter and the spooler program lp, behind a Backend that
 * can be replaced: every public function goes through backend(), which is the built-in
 * SystemBackend unless a test installed another. The orientation accepted by setOrientation is
 * kept in a file-wide value and applied to each printer that systemPrinter and dialogPrinter hand
 * out. Having no printer (kNoPrinter) is tolerated along the way: the orientation is still kept,
 * and the dialog falls back to PDF output. Every failure passes through setError, which logs all
 * but kNoPrinter and fills the caller's Error when one is given.
 */
#include "platform/Printer.h"

#include "platform/Log.h"
#include "platform/Process.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Printer {
namespace {

const QString kNoPrinterText = QStringLiteral("系统中没有可用的打印机");

// The default printer, else the first one the system lists; null when there is none.
QPrinterInfo findPrinter()
{
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
        if (!all.isEmpty())
            info = all.first();
    }
    return info;
}

class SystemBackend : public Backend
{
public:
    // The printer is built only to learn whether it accepts the orientation and is dropped on
    // return; storing the value is left to Printer::setOrientation.
    bool setOrientation(QPageLayout::Orientation orientation, Error* error) override
    {
        std::unique_ptr<QPrinter> printer = createPrinter(error);
        if (!printer)
            return false;
        if (!printer->setPageOrientation(orientation)) {
            setError(error, kSettingRefused, QStringLiteral("打印机不支持指定的纸张方向"));
            return false;
        }
        return true;
    }

    std::unique_ptr<QPrinter> createPrinter(Error* error) override
    {
        const QPrinterInfo info = findPrinter();
        if (info.isNull()) {
            setError(error, kNoPrinter, kNoPrinterText);
            return nullptr;
        }
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (!printer->isValid()) {
            setError(error, kJobFailed, QStringLiteral("无法连接打印机“%1”").arg(info.printerName()));
            return nullptr;
        }
        return printer;
    }
};

// The backend in use while no test has installed one (g_backend null).
SystemBackend g_system;

// How long the spooler may take to accept one file.
constexpr int kSpoolTimeoutMs = 60000;
// Not owned: whatever setBackend was last given, kept only as a pointer.
Backend* g_backend = nullptr;
// Changed only by setOrientation and resetForTests; applied to every printer handed out
// afterwards.
QPageLayout::Orientation g_orientation = QPageLayout::Portrait;

}  // namespace

Backend& backend()
{
    return g_backend ? *g_backend : g_system;
}

void setBackend(Backend* b)
{
    g_backend = b;
}

bool Backend::printFile(const QString& pdf, const QString& title, Error* error)
{
    // The printer is looked up again on each call, so a queue added or removed since the program
    // started is seen.
    const QPrinterInfo info = findPrinter();
    if (info.isNull()) {
        setError(error, kNoPrinter, kNoPrinterText);
        return false;
    }
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (lp.isEmpty()) {
        setError(error, kJobFailed, QStringLiteral("找不到打印假脱机程序 lp"));
        return false;
    }
    return spool(lp, info.printerName(), pdf, title, error);
}

bool spool(const QString& lp, const QString& printerName, const QString& pdf, const QString& title, Error* error)
{
    // An argument list, no shell: the file name and title reach lp as they are. The window goes
    // on meanwhile: a slow spooler never freezes it.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    const Process::Outcome outcome = Process::runToEnd(
        process, lp, {QStringLiteral("-d"), printerName, QStringLiteral("-t"), title, QStringLiteral("--"), pdf},
        kSpoolTimeoutMs);
    if (outcome != Process::Outcome::Finished) {
        setError(error, kJobFailed,
                 outcome == Process::Outcome::FailedToStart ? QStringLiteral("找不到打印假脱机程序 lp")
                                                            : QStringLiteral("打印假脱机程序没有响应"));
        return false;
    }
    // A crash counts as a refusal as well as any nonzero exit code; with the channels merged, what
    // lp wrote to its error output is in readAll.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
        qCWarning(lkPrint).noquote() << lp << "-d" << printerName << "ended with" << process.exitCode() << "for" << pdf
                                     << ':' << said;
        // The message ends with the spooler's own words after a full-width colon, or with nothing
        // when it printed nothing.
        setError(error, kJobFailed, QStringLiteral("打印机“%1”拒绝了打印作业%2").arg(printerName,
                                                                                 said.isEmpty() ? QString() : u'：' + said));
        return false;
    }
    return true;
}

bool printFile(const QString& pdf, const QString& title, Error* error)
{
    // A local Error is always passed down, so the kNoPrinter check below works even when the
    // caller gave no error.
    Error own;
    const bool printed = backend().printFile(pdf, title, &own);
    if (own.number == kNoPrinter)
        qCInfo(lkPrint) << "a print found no printer";
    if (error)
        *error = own;
    return printed;
}

bool setOrientation(QPageLayout::Orientation orientation, Error* error)
{
    Error refused;
    // Only a refusal from an existing printer fails; with no printer the value is still kept, e.g.
    // setOrientation(Landscape) on a system without queues returns true and later dialog PDFs
    // print landscape.
    if (!backend().setOrientation(orientation, &refused) && refused.number != kNoPrinter) {
        if (error)
            *error = refused;
        return false;
    }
    g_orientation = orientation;
    return true;
}

QPageLayout::Orientation orientation()
{
    return g_orientation;
}

std::unique_ptr<QPrinter> systemPrinter(Error* error)
{
    Error own;
    std::unique_ptr<QPrinter> printer = backend().createPrinter(&own);
    if (printer)
        printer->setPageOrientation(g_orientation);
    else if (own.number == kNoPrinter)
        qCInfo(lkPrint) << "a print found no printer";
    if (error)
        *error = own;
    return printer;
}

std::unique_ptr<QPrinter> dialogPrinter(const QString& docName, Error* error)
{
    Error own;
    std::unique_ptr<QPrinter> printer = systemPrinter(&own);
    // Only the no-printer case falls back to a PDF printer; a printer that exists but cannot be
    // connected (kJobFailed) yields null with its error.
    if (!printer && own.number == kNoPrinter) {
        // The file output the print dialog offers whether or not a queue exists; the dialog
        // proposes a file named after the document.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setPageOrientation(g_orientation);
    }
    if (!printer) {
        if (error)
            *error = own;
        return nullptr;
    }
    // Applied to the system printer and the PDF fallback alike; the dialog proposes a file named
    // after it.
    printer->setDocName(docName);
    return printer;
}

void setError(Error* error, int number, const QString& description)
{
    // Having no printer is a normal, reported condition; everything else is a fault.
    if (number != kNoPrinter)
        qCWarning(lkPrint).noquote() << "printing failed (" << number << "):" << description;
    if (error) {
        error->number = number;
        error->description = description;
    }
}

void resetForTests()
{
    g_orientation = QPageLayout::Portrait;
}

}  // namespace Printer
