// The print designer's speed: loading a template of 40 labels and printing one record through
// it to PDF (the test printer writes PDF files), and one mouse move while a line is being drawn
// on the canvas (the handler and the repaint it causes).
#include "BenchHome.h"
#include "support/TestMainWindow.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "printing/designer/DesignerState.h"
#include "printing/designer/TemplateFile.h"
#include "printing/designer/frmPrint.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>

namespace {

// Twenty column names, one per value label. They are also the keys of the sample row, so each
// value label has data to print.
const char* const kColumns[] = {"filetype", "inceptno", "inceptdate", "originalno", "filename", "issuedepart",
                                "issuedate", "issueman", "inceptman", "share", "brief", "topicword",
                                "fileclass", "sign", "signcontent", "performman", "pages", "localyear",
                                "SecretLevel", "DealResult"};

// 20 caption labels and 20 value labels, a shown picture, and a drawn background.
void writeTemplate()
{
    // Caption i sits at left 1807.39 twips, top 1950.18 + 600·i, size 1170 × 210; for i = 3 the
    // top is 3750.18. Its value label is a copy moved to left 3127.39 and widened to 6000, so its
    // right edge is at 9127.39. Even-numbered values wrap words.
    modPrint::DesignTemplate design;
    for (int i = 0; i < 20; ++i) {
        modPrint::TemplateLabel caption;
        caption.text = QStringLiteral("标题%1：").arg(i + 1);
        caption.twips = QRectF(1807.39, 1950.18 + i * 600, 1170, 210);
        modPrint::TemplateLabel value = caption;
        value.text = QLatin1String(kColumns[i]);
        value.twips.moveLeft(3127.39);
        value.twips.setWidth(6000);
        value.wordWrap = i % 2 == 0;
        design.captions << caption;
        design.values << value;
    }
    design.picture.shown = true;
    // A white 794 × 1123 picture with black horizontal lines at y = 100, 140 … 1060 (25 lines),
    // each from x = 80 to 719.
    QImage background(794, 1123, QImage::Format_RGB32);
    background.fill(Qt::white);
    for (int y = 100; y < 1100; y += 40)
        for (int x = 80; x < 720; ++x)
            background.setPixel(x, y, qRgb(0, 0, 0));
    modPrint::TemplateKind kind;
    // Kind 1 is the same number the benchmark passes to PrintWithTemplate.
    modPrint::printKind(1, &kind);
    QString error;
    modPrint::saveTemplateFiles(kind, modPrint::templateDocument(kind, design, QDateTime::currentDateTime()),
                                modPrint::jpegBytes(background), &error);
}

void BM_LoadTemplateAndPrintToPdf(benchmark::State& state)
{
    BenchHome home;
    home.up();
    home.openDatabase();
    new TestMainWindow;  // closed and deleted with the other windows by down()
    QVariantMap row;
    for (const char* c : kColumns)
        row.insert(QLatin1String(c), QStringLiteral("记录内容 %1，第二部分,另一行").arg(QLatin1String(c)));
    // One row in labelofinfile: the record the template prints.
    home.insertRows(QStringLiteral("labelofinfile"), {row});
    writeTemplate();
    home.dialogs.printerAnswer(true);

    int values = 0;
    for (auto _ : state) {
        // Timed: opening the designer with the template and pressing toolbar button 2.
        modPrint::PrintWithTemplate(1);
        auto* w = Windows::find<frmPrint>(QStringLiteral("frmPrint"));
        w->tbPrinting_ButtonClick(2);

        state.PauseTiming();
        // The value labels on the paper are counted outside the timing. The window is then
        // unloaded and deferred deletions handled, so the next iteration loads the template again.
        values = int(w->picPaper->values.size());
        Windows::unload(QStringLiteral("frmPrint"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["value_labels"] = values;
    // Jobs recorded by the test printer over every iteration run, not per iteration.
    state.counters["pdf_jobs"] = double(home.printer.jobs.size());
    home.down();
}
BENCHMARK(BM_LoadTemplateAndPrintToPdf)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_MouseMoveWhileDrawingALine(benchmark::State& state)
{
    BenchHome home;
    home.up();
    home.openDatabase();
    new TestMainWindow;  // closed and deleted with the other windows by down()
    modGeneral::MainWindow->show();
    // Designer state set before the window is shown. ResetDesignerState clears it at the end.
    modPrint::DesignMode = true;
    modPrint::FieldsPending = true;
    modPrint::SelectedFields = {{QStringLiteral("接收号"), QStringLiteral("inceptno")},
                                {QStringLiteral("文件名称"), QStringLiteral("filename")}};
    modPrint::TemplateSection = QStringLiteral("Infile");
    modPrint::TemplatePrefix = QStringLiteral("in-");
    modPrint::TemplateFile = QStringLiteral("in_d.fmt");
    auto* w = qobject_cast<frmPrint*>(Windows::show(QStringLiteral("frmPrint")));
    // Lets the shown window settle before positions are mapped to the screen.
    QApplication::processEvents();
    w->cmdLine_Click();
    QWidget* paper = w->picPaper;
    // The press at (100, 100) after cmdLine_Click starts the line. Each timed move then drags its
    // other end.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), paper->mapToGlobal(QPointF(100, 100)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(paper, &press);

    int i = 0;
    for (auto _ : state) {
        // Positions cycle over x 200–499 and y 150–649; for example, i = 301 gives (201, 451).
        const QPointF at(200 + (i % 300), 150 + (i % 500));
        ++i;
        // No button changes, but the left button is reported held, as in a drag.
        QMouseEvent move(QEvent::MouseMove, at, paper->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(paper, &move);
        // repaint paints at once, so the redraw falls inside the timed iteration.
        paper->repaint();
    }
    Windows::unload(QStringLiteral("frmPrint"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modPrint::ResetDesignerState();
    home.down();
}
BENCHMARK(BM_MouseMoveWhileDrawingALine)->Unit(benchmark::kMillisecond);

}  // namespace
