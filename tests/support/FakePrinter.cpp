/*
 * Scripts the printer backend. It installs itself between two resets of the Printer layer and
 * checks "no printer" before any other scripted failure. It hands out real PDF printers that write
 * into numbered files of its temporary folder, and keeps a numbered copy of every spooled file.
 * pdfPageCount reads PDF files back with the external pdfinfo tool.
 */
#include "support/FakePrinter.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

FakePrinter::FakePrinter()
{
    // Reset before installing so state left by an earlier test does not carry into this one.
    Printer::resetForTests();
    Printer::setBackend(this);
}

FakePrinter::~FakePrinter()
{
    Printer::setBackend(nullptr);
    Printer::resetForTests();
}

bool FakePrinter::setOrientation(QPageLayout::Orientation orientation, Printer::Error* error)
{
    if (!available) {
        Printer::setError(error, Printer::kNoPrinter, QStringLiteral("no printer"));
        return false;
    }
    if (orientationError.isSet()) {
        if (error)
            *error = orientationError;
        return false;
    }
    // Only orientations that were accepted are recorded.
    orientationsSet << orientation;
    return true;
}

std::unique_ptr<QPrinter> FakePrinter::createPrinter(Printer::Error* error)
{
    if (!available) {
        Printer::setError(error, Printer::kNoPrinter, QStringLiteral("no printer"));
        return nullptr;
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    const QString file = m_dir.path() + QStringLiteral("/job%1.pdf").arg(jobs.size() + 1);
    // A folder that does not exist makes the job fail to start, as a broken printer would.
    printer->setOutputFileName(jobsFail ? m_dir.path() + QStringLiteral("/missing/job.pdf") : file);
    // The intended file is listed even when jobsFail sends the output elsewhere, so that entry is
    // never written and pdfPageCount gives 0 for it.
    jobs << file;
    return printer;
}

bool FakePrinter::printFile(const QString& pdf, const QString& title, Printer::Error* error)
{
    if (!available) {
        Printer::setError(error, Printer::kNoPrinter, QStringLiteral("no printer"));
        return false;
    }
    if (spoolFails) {
        Printer::setError(error, Printer::kJobFailed, QStringLiteral("打印机拒绝了打印作业"));
        return false;
    }
    const QString copy = m_dir.path() + QStringLiteral("/spooled%1.pdf").arg(spooled.size() + 1);
    // The copy keeps the file as it was when spooled; the numbers start at spooled1.pdf.
    QFile::copy(pdf, copy);
    spooled.append({copy, title});
    return true;
}

int FakePrinter::pdfPageCount(const QString& pdf)
{
    if (!QFile::exists(pdf))
        return 0;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // Needs pdfinfo on the path; a failed start, a wait past 20 seconds or a non-zero exit all
    // give 0.
    if (!info.waitForFinished(20000) || info.exitCode() != 0)
        return 0;
    // Multiline, so ^ matches the start of any output line; a line "Pages:   3" gives 3.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = pages.match(QString::fromLatin1(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}
