// A print that finds no printer leaves a line in the log; probing the printer for a setting
// does not.
#include "platform/Log.h"
#include "platform/Printer.h"
#include "support/FakePrinter.h"
#include "support/LoggedLines.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QStringList>

namespace {

TEST(PrinterLogTest, APrintWithoutPrinterIsLogged)
{
    FakePrinter printer;
    printer.available = false;
    const LoggedLines printLog("lk.print");

    Printer::setOrientation(QPageLayout::Landscape);
    // Taken after setOrientation alone, so any line logged by that probe is kept apart from those
    // of the print calls below.
    const QStringList afterProbe = printLog.lines();
    Printer::Error error;
    const bool noSystemPrinter = !Printer::systemPrinter(&error);
    const bool dialogPrinter = bool(Printer::dialogPrinter(QStringLiteral("doc")));
    const bool spooled = Printer::printFile(QStringLiteral("/nonexistent.pdf"), QStringLiteral("doc"));

    // The Printer state is reset before any check so that later tests start clean.
    Printer::resetForTests();
    EXPECT_TRUE(afterProbe.isEmpty());
    EXPECT_TRUE(noSystemPrinter);
    EXPECT_EQ(error.number, Printer::kNoPrinter);
    EXPECT_TRUE(dialogPrinter) << "the print dialog still offers a PDF file";
    EXPECT_FALSE(spooled);
    // One line for each of the three print calls, the dialog printer included, though it still
    // succeeds.
    EXPECT_EQ(printLog.lines(), QStringList(3, QStringLiteral("a print found no printer")));
}

}  // namespace
