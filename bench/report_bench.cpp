// Speed of the report engine on the drawing issue notice:
//   one page to a QImage at 150 dpi (goal under 50 ms),
//   100 rows, one notice each, to a PDF file (goal under 3 s).
// Each iteration lays the notice out afresh and renders it.
#include "registers/drawing/rptInceptDrawing_2.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

Db::Recordset noticeRows(int count)
{
    // Each row appended below lists its values in exactly this column order.
    const QStringList columns = {
        QStringLiteral("requisitionno"), QStringLiteral("drawingname"), QStringLiteral("signman"),
        QStringLiteral("indate"),        QStringLiteral("drawingno"),   QStringLiteral("drawingver"),
        QStringLiteral("incopy"),        QStringLiteral("inpages"),     QStringLiteral("drawingfrom"),
        QStringLiteral("issueman"),      QStringLiteral("briefinfo"),
    };
    QVector<QVector<QVariant>> rows;
    // The requisition number is zero-padded to three digits: i = 7 gives "TZ-2004-007", and i =
    // 100 gives "TZ-2004-100".
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("TZ-2004-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("一层结构平面图"),
                     QStringLiteral("张三"), QStringLiteral("2004-03-07 00:00:00"),
                     QStringLiteral("JG-01,JG-02,JG-03,JG-04,JG-05,JG-06,JG-07,JG-08,JG-09,JG-10,JG-11,JG-12"),
                     QStringLiteral("第 1 版"), QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("市设计院"),
                     QStringLiteral("李四"), QStringLiteral("本套图纸替换上一版全部图纸，旧版请交回资料室登记作废。")});
    return Db::Recordset(columns, rows);
}

void BM_NoticePageToImage150dpi(benchmark::State& state)
{
    const Report::Layout layout = rptInceptDrawing_2::NoticeLayout();
    const Db::Recordset rows = noticeRows(1);
    for (auto _ : state) {
        // Layout and rows are built once before the loop, so only constructing the document and
        // rendering the page are timed.
        const Report::Document doc(layout, rows);
        QImage page = doc.pageImage(0, 150);
        // DoNotOptimize on the pixel data keeps the compiler from discarding the rendered page as
        // unused.
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_NoticePageToImage150dpi)->Unit(benchmark::kMillisecond);

void BM_Notice100RowsToPdf(benchmark::State& state)
{
    const Report::Layout layout = rptInceptDrawing_2::NoticeLayout();
    const Db::Recordset rows = noticeRows(100);
    // Every iteration rewrites the same PDF path; the folder and file are removed when dir leaves
    // scope.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/notices.pdf");
    for (auto _ : state) {
        const Report::Document doc(layout, rows);
        // One page is expected per row, so 100 rows give 100 pages; a different count or a failed
        // write marks the run as an error instead of reporting a time.
        if (doc.pageCount() != 100 || !doc.writePdf(path))
            state.SkipWithError("the notices were not written");
    }
}
BENCHMARK(BM_Notice100RowsToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
