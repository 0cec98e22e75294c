// Speed of the maintenance windows on 100,000 infile rows (10,000 a year): a bulk delete of one
// year through frmDelRecord (search, tick all, delete; goal under 1 s), a find and replace over
// all text columns of the register through frmReplace's helper (goal under 1 s), and a batch
// print of 100 checked rows to PDF through frmMultiPrint (goal under 3 s). Each has its raw
// anchor measured in the same run: the hand-written statements that do the same work.
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "maintenance/frmDelRecord.h"
#include "maintenance/frmReplace.h"
#include "query/ResultList.h"
#include "query/frmMultiPrint.h"
#include "registers/incoming/rptInceptDispose_1.h"
#include "support/BenchInstallation.h"
#include "support/SampleData.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

using namespace modGeneral;

namespace {

class Installation : public BenchInstallation
{
public:
    Installation()
    {
        dialogs.setDefaultAnswer(Dialogs::Answer::Yes);
        fillInfile(DbConnection(), 100000);
        // Ten years of 10,000 rows; a copy to restore deleted rows from.
        Db::exec(DbConnection(), QStringLiteral("UPDATE infile SET localyear = CAST(1995 + rowid % 10 AS TEXT)"));
        Db::exec(DbConnection(), QStringLiteral("CREATE TABLE keep AS SELECT * FROM infile"));
    }

    void restoreYear(const QString& year)
    {
        Db::exec(DbConnection(), QStringLiteral("INSERT INTO infile SELECT * FROM keep WHERE localyear = ?"), {year});
    }
};

Installation& installation()
{
    static Installation inst;
    return inst;
}

void BM_DeleteYear_Raw(benchmark::State& state)
{
    Installation& inst = installation();
    for (auto _ : state) {
        Db::Transaction t(DbConnection());
        Db::exec(DbConnection(), QStringLiteral("DELETE FROM infile WHERE localyear = ?"), {QStringLiteral("2004")});
        t.commit();
        state.PauseTiming();
        inst.restoreYear(QStringLiteral("2004"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteYear_Raw)->Unit(benchmark::kMillisecond);

void BM_DeleteYear_Window(benchmark::State& state)
{
    Installation& inst = installation();
    auto* w = qobject_cast<frmDelRecord*>(Windows::show(QStringLiteral("frmDelRecord")));
    int deleted = 0;
    for (auto _ : state) {
        w->cobDelStyle->setCurrentIndex(1);
        w->cobDelStyle->activated(1);
        w->Text1->setText(QStringLiteral("2004"));
        w->lblOK_Click();
        w->Check1->setChecked(false);
        w->Check1->setChecked(true);
        deleted = w->list->checkedCount();
        w->cmdDel_Click();
        state.PauseTiming();
        inst.restoreYear(QStringLiteral("2004"));
        state.ResumeTiming();
    }
    state.counters["rows"] = deleted;
    Windows::unload(QStringLiteral("frmDelRecord"));
}
BENCHMARK(BM_DeleteYear_Window)->Unit(benchmark::kMillisecond);

// Replaces a unit name found in a quarter of the rows, then back, alternately.
void BM_Replace_Raw(benchmark::State& state)
{
    installation();
    const QSqlDatabase db = DbConnection();
    const QStringList columns = Db::columnNames(db, QStringLiteral("infile"));
    const QStringList types = Db::columnTypes(db, QStringLiteral("infile"));
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i)
        if (types[i].startsWith(QStringLiteral("TEXT")))
            sets << Db::quote(columns[i]) + QStringLiteral(" = replace(") + Db::quote(columns[i]) + QStringLiteral(", :f, :r)");
    const QString sql = QStringLiteral("UPDATE infile SET ") + sets.join(QStringLiteral(", "));
    bool forth = true;
    for (auto _ : state) {
        QSqlQuery q(db);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":f"), forth ? QStringLiteral("省交通厅") : QStringLiteral("省交通局"));
        q.bindValue(QStringLiteral(":r"), forth ? QStringLiteral("省交通局") : QStringLiteral("省交通厅"));
        Db::Transaction t(db);
        q.exec();
        t.commit();
        forth = !forth;
    }
}
BENCHMARK(BM_Replace_Raw)->Unit(benchmark::kMillisecond);

void BM_Replace_AllTextColumns(benchmark::State& state)
{
    installation();
    bool forth = true;
    int changed = 0;
    for (auto _ : state) {
        Db::Transaction t(DbConnection());
        changed = ReplaceInTable(QStringLiteral("infile"), forth ? QStringLiteral("省交通厅") : QStringLiteral("省交通局"),
                                 forth ? QStringLiteral("省交通局") : QStringLiteral("省交通厅"), {}, frmReplace::KeptColumns());
        t.commit();
        forth = !forth;
    }
    state.counters["fields"] = changed;
}
BENCHMARK(BM_Replace_AllTextColumns)->Unit(benchmark::kMillisecond);

// The raw anchor of the batch print: the 100 rows copied by number and the layout's pages
// written to PDF, without the window.
void BM_BatchPrint_Raw(benchmark::State& state)
{
    Installation& inst = installation();
    const QString pdf = inst.home() + QStringLiteral("/raw.pdf");
    for (auto _ : state) {
        Db::Transaction t(DbConnection());
        Db::exec(DbConnection(), QStringLiteral("DELETE FROM labelofinfile"));
        Db::exec(DbConnection(), QStringLiteral("INSERT INTO labelofinfile SELECT * FROM infile WHERE rowid <= 100"));
        t.commit();
        auto* report = rptInceptDispose_1::Show();
        report->document()->writePdf(pdf);
        Windows::unload(QStringLiteral("rptInceptDispose_1"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_BatchPrint_Raw)->Unit(benchmark::kMillisecond);

void BM_BatchPrint_100Rows(benchmark::State& state)
{
    Installation& inst = installation();
    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("style1"));
    auto* w = qobject_cast<frmMultiPrint*>(Windows::show(QStringLiteral("frmMultiPrint")));
    w->txtQueryKeyWord->setText(QStringLiteral("%2004-01-01,%2004-01-01"));
    w->cmdQuery_Click();
    const QString pdf = inst.home() + QStringLiteral("/batch.pdf");
    int pages = 0;
    for (auto _ : state) {
        for (int r = 0; r < w->list->count(); ++r)
            w->list->setChecked(r, r < 100);
        w->cmdPrint_Click();
        auto* report = Windows::find<rptInceptDispose_1>(QStringLiteral("rptInceptDispose_1"));
        report->document()->writePdf(pdf);
        pages = report->document()->pageCount();
        Windows::unload(QStringLiteral("rptInceptDispose_1"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["pages"] = pages;
    Windows::unload(QStringLiteral("frmMultiPrint"));
}
BENCHMARK(BM_BatchPrint_100Rows)->Unit(benchmark::kMillisecond);

}  // namespace
