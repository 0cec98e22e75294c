#pragma once
// A scripted system printer for tests. Jobs print for real, into PDF files in a temporary
// folder, so a test can count pages or look at them; "no printer" and refusals are scripted.
#include "platform/Printer.h"

#include <QStringList>
#include <QTemporaryDir>

class FakePrinter : public Printer::Backend
{
public:
    // Installs itself as the printer backend; the destructor restores the system printer.
    FakePrinter();
    ~FakePrinter() override;

    bool available = true;             // false: the system has no printer (error 482)
    Printer::Error orientationError;   // when set, setting the orientation fails with it
    bool jobsFail = false;             // jobs cannot start (their output cannot be opened)

    QStringList jobs;                  // the PDF file of every printer object handed out
    QList<QPageLayout::Orientation> orientationsSet;
    // Files handed to the spooler: a copy of each and its job title.
    struct Spooled {
        QString copy;
        QString title;
    };
    QList<Spooled> spooled;
    bool spoolFails = false;           // the spooler refuses files (error 484)

    bool setOrientation(QPageLayout::Orientation orientation, Printer::Error* error) override;
    std::unique_ptr<QPrinter> createPrinter(Printer::Error* error) override;
    bool printFile(const QString& pdf, const QString& title, Printer::Error* error) override;

    // Pages of a PDF file, read with pdfinfo (0 when it was not written).
    static int pdfPageCount(const QString& pdf);

private:
    QTemporaryDir m_dir;
};
