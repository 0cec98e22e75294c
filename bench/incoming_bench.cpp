// Speed of the incoming register window on a table of 100,000 infile rows, 10,000 of them in
// the current year (2004), over 5 types of 10 classes:
//   opening the window (tree with its leaves, first number)      goal: under 300 ms
//   saving a new record (row, leaf, count, next number)          goal: under 30 ms
//   viewing a record (lookup, fields, label copy)                goal: under 30 ms
// The opening is measured with the tree reading every year ("ALL", only the listed year 2004
// gets leaves) and with the current year only.
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "registers/incoming/frmInfile.h"
#include "shell/Windows.h"
#include "support/AppFixture.h"
#include "support/TestMainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include <memory>

using namespace modGeneral;

namespace {

constexpr int kTypes = 5;
constexpr int kClasses = 10;
constexpr int kRows = 100000;
constexpr int kCurrentYearRows = 10000;

class Installation : public AppFixture
{
public:
    Installation()
    {
        SetUp();
        writeDefaultSettings();
        openDatabase();
        QStringList types;
        for (int t = 0; t < kTypes; ++t) {
            types << QStringLiteral("类型%1").arg(t);
            QStringList classes;
            for (int c = 0; c < kClasses; ++c)
                classes << QStringLiteral("类别%1").arg(c);
            WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-%1").arg(t), classes.join(u','));
        }
        WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), types.join(u','));
        WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QString::number(kTypes));
        WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("False"));
        WriteIni(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), QStringLiteral("5"));
        fill();
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    ~Installation() override
    {
        Windows::unload(QStringLiteral("frmInfile"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        TearDown();
    }
    void TestBody() override {}

    // Rows of 2004 first (10,000), then 90,000 of the years 1995 to 2003.
    void fill()
    {
        QSqlDatabase db = DbConnection();
        Db::Transaction t(db);
        const QString sql = QStringLiteral(
            "INSERT INTO infile (filetype, inceptno, inceptdate, originalno, filename, issuedepart, issuedate, share, "
            "brief, fileclass, pages, localyear, firsttypeindex, secondtypeindex, SecretLevel, UrgentLevel) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, '1', ?, ?, '1', ?, ?, ?, '普通', '普通')");
        for (int i = 0; i < kRows; ++i) {
            const int year = i < kCurrentYearRows ? 2004 : 1995 + (i - kCurrentYearRows) % 9;
            const int cls = i % (kTypes * kClasses);
            const int tp = cls / kClasses;
            const int c = cls % kClasses;
            const QString number =
                QStringLiteral("Co.-I-R%1-N%2-(%3)%4").arg(tp).arg(c).arg(year).arg(i / (kTypes * kClasses) + 1, 4, 10, QChar(u'0'));
            const QString date = QStringLiteral("%1-03-01 00:00:00").arg(year);
            Db::exec(db, sql,
                     {QStringLiteral("类型%1").arg(tp), number, date, QStringLiteral("原%1").arg(i), QStringLiteral("文件%1").arg(i),
                      QStringLiteral("来文单位%1").arg(i % 97), date, QStringLiteral("摘要"), QStringLiteral("类别%1").arg(c),
                      QString::number(year), tp, c});
        }
        t.commit();
    }

    frmInfile* open()
    {
        auto* w = qobject_cast<frmInfile*>(Windows::show(QStringLiteral("frmInfile")));
        QCoreApplication::processEvents();
        return w;
    }
    void close()
    {
        Windows::unload(QStringLiteral("frmInfile"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TestMainWindow> main;
};

void BM_OpenIncomingWindow(benchmark::State& state)
{
    Installation inst;
    WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"),
             state.range(0) ? QStringLiteral("ALL") : QStringLiteral("LocalYear"));
    int leaves = 0;
    for (auto _ : state) {
        frmInfile* w = inst.open();
        state.PauseTiming();
        leaves = w ? w->TreeView1->topLevelItem(0)->child(0)->child(0)->childCount() : 0;
        inst.close();
        state.ResumeTiming();
    }
    if (leaves != kCurrentYearRows / (kTypes * kClasses))
        state.SkipWithError("the current year's leaves are missing");
}
BENCHMARK(BM_OpenIncomingWindow)->Arg(1)->Arg(0)->ArgName("all_years")->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SaveNewRecord(benchmark::State& state)
{
    Installation inst;
    frmInfile* w = inst.open();
    int saved = 0;
    for (auto _ : state) {
        w->txtInput[4]->setText(QStringLiteral("原文"));
        w->txtInput[5]->setText(QStringLiteral("新收文件"));
        w->cmdSave_Click();
        ++saved;
    }
    const int stored = Db::scalar(DbConnection(), QStringLiteral("SELECT COUNT(*) FROM infile")).toInt();
    if (stored != kRows + saved)
        state.SkipWithError("not every record was stored");
}
BENCHMARK(BM_SaveNewRecord)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ViewRecord(benchmark::State& state)
{
    Installation inst;
    frmInfile* w = inst.open();
    int i = 0;
    for (auto _ : state) {
        const int row = (i++ * 7919) % kCurrentYearRows;
        const int cls = row % (kTypes * kClasses);
        QueryRecordName = QStringLiteral("文件%1").arg(row);
        QueryRecordNo = QStringLiteral("Co.-I-R%1-N%2-(2004)%3").arg(cls / kClasses).arg(cls % kClasses).arg(row / (kTypes * kClasses) + 1, 4, 10, QChar(u'0'));
        w->cmdRefresh_Click();
    }
    if (GetStatusText(2) != QStringLiteral("浏览记录"))
        state.SkipWithError("the record was not shown");
}
BENCHMARK(BM_ViewRecord)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
