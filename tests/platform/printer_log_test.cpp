// A print that finds no printer leaves a line in the log; probing the printer for a setting
// does not.
#include "platform/Log.h"
#include "platform/Printer.h"
#include "support/FakePrinter.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QStringList>

namespace {

QStringList g_printLines;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "lk.print") == 0)
        g_printLines << message;
    g_previous(type, context, message);
}

TEST(PrinterLogTest, APrintWithoutPrinterIsLogged)
{
    FakePrinter printer;
    printer.available = false;
    g_printLines.clear();
    g_previous = qInstallMessageHandler(capture);

    Printer::setOrientation(QPageLayout::Landscape);
    const QStringList afterProbe = g_printLines;
    Printer::Error error;
    const bool noSystemPrinter = !Printer::systemPrinter(&error);
    const bool dialogPrinter = bool(Printer::dialogPrinter(QStringLiteral("doc")));
    const bool spooled = Printer::printFile(QStringLiteral("/nonexistent.pdf"), QStringLiteral("doc"));

    qInstallMessageHandler(g_previous);
    Printer::resetForTests();
    EXPECT_TRUE(afterProbe.isEmpty());
    EXPECT_TRUE(noSystemPrinter);
    EXPECT_EQ(error.number, Printer::kNoPrinter);
    EXPECT_TRUE(dialogPrinter) << "the print dialog still offers a PDF file";
    EXPECT_FALSE(spooled);
    EXPECT_EQ(g_printLines, QStringList(3, QStringLiteral("a print found no printer")));
}

}  // namespace
