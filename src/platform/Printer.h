#pragma once
// The system printer, through QPrinter (CUPS on Debian). Having no printer at all is a normal
// condition here: previews still open, a print through the print dialog can still go to a PDF
// file, and a print that needs the spooler reports error 482. Tests install
// a fake backend (tests/support/FakePrinter.h) so that no test needs a real printer.
#include <QPageLayout>
#include <QString>

#include <memory>

class QPrinter;

namespace Printer {

// The error number that means "the system has no printer".
inline constexpr int kNoPrinter = 482;
// The printer refused a page setting (orientation, paper).
inline constexpr int kSettingRefused = 483;
// A print job could not be started or finished.
inline constexpr int kJobFailed = 484;

struct Error {
    int number = 0;
    QString description;
    bool isSet() const { return number != 0; }
};

class Backend
{
public:
    virtual ~Backend() = default;
    // Applies an orientation to the system's default printer; error 482 when there is none.
    virtual bool setOrientation(QPageLayout::Orientation orientation, Error* error) = 0;
    // A printer object for one job on the system's default printer; nullptr with error 482 when
    // there is none. The print dialog may still change it before the job starts.
    virtual std::unique_ptr<QPrinter> createPrinter(Error* error) = 0;
    // Hands a finished PDF file to the system's default printer as one job named title; returns
    // once the spooler has taken the file (it may be deleted then). Error 482 when there is no
    // printer, 484 when the spooler refused the job.
    virtual bool printFile(const QString& pdf, const QString& title, Error* error);
};

Backend& backend();
// Installs a backend (not owned); nullptr restores the system printer.
void setBackend(Backend* backend);

// Sets the orientation the reports print in, as the system printer's own setting was set.
// Without a printer the orientation is only kept, for the PDF output of the print dialog. Fails
// (error set) with the printer's own refusal; the orientation in force stays as it was then.
bool setOrientation(QPageLayout::Orientation orientation, Error* error = nullptr);
QPageLayout::Orientation orientation();

// The system's default printer, set to the orientation in force; nullptr and error 482 when the
// system has no printer.
std::unique_ptr<QPrinter> systemPrinter(Error* error = nullptr);

// For a print that goes through the print dialog: the system's default printer as above, or,
// when the system has none, a printer that writes a PDF file (the dialog always offers that
// output and lets the clerk choose the file), named docName. Null only when a printer the
// system has cannot be used (error set).
std::unique_ptr<QPrinter> dialogPrinter(const QString& docName, Error* error = nullptr);

// Hands a PDF file to the default printer (see Backend::printFile).
bool printFile(const QString& pdf, const QString& title, Error* error = nullptr);
// Hands a PDF file to printerName through the spooler program lp as one job named title, while
// window events go on (a busy pointer shows meanwhile); error 484 when the spooler refused the
// job, did not start or did not answer within a minute.
bool spool(const QString& lp, const QString& printerName, const QString& pdf, const QString& title,
           Error* error = nullptr);
// Sets an error (when error is given).
void setError(Error* error, int number, const QString& description);

// For tests: back to portrait.
void resetForTests();

}  // namespace Printer
