// Speed of the incoming register window on a table of 100,000 infile rows, 10,000 of them in
// the current year (2004), over 5 types of 10 classes:
//   opening the window (tree with its leaves, first number)      goal: under 300 ms
//   saving a new record (row, leaf, count, next number)          goal: under 30 ms
//   viewing a record (lookup, fields, label copy)                goal: under 30 ms
// The opening is measured with the tree reading every year ("ALL", only the listed year 2004
// gets leaves) and with the current year only.
#include "RegisterWindowBench.h"

#include "registers/incoming/frmInfile.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>

using namespace modGeneral;
using namespace RegisterWindowBench;

namespace {

QVariantList incomingRow(int i)
{
    const RowPlace p = placeOf(i, QStringLiteral("I"));
    const QString date = QStringLiteral("%1-03-01 00:00:00").arg(p.year);
    return {QStringLiteral("类型%1").arg(p.type), p.number, date, QStringLiteral("原%1").arg(i), QStringLiteral("文件%1").arg(i),
            QStringLiteral("来文单位%1").arg(i % 97), date, QStringLiteral("摘要"), QStringLiteral("类别%1").arg(p.cls),
            QString::number(p.year), p.type, p.cls};
}

class IncomingInstallation : public Installation
{
public:
    static constexpr const char* kTable = "infile";
    static constexpr const char* kNumberCode = "I";
    static void fillNewRecord(RecordWindowBase* w)
    {
        w->txtInput[4]->setText(QStringLiteral("原文"));
        w->txtInput[5]->setText(QStringLiteral("新收文件"));
    }

    IncomingInstallation()
        : Installation(QStringLiteral("frmInfile"), IncomingRegister(),
                       QStringLiteral("INSERT INTO infile (filetype, inceptno, inceptdate, originalno, filename, issuedepart, "
                                      "issuedate, share, brief, fileclass, pages, localyear, firsttypeindex, secondtypeindex, "
                                      "SecretLevel, UrgentLevel) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, '1', ?, ?, '1', ?, ?, ?, '普通', '普通')"),
                       incomingRow)
    {
    }
};

BENCHMARK_TEMPLATE(OpenWindow, IncomingInstallation)
    ->Name("BM_OpenIncomingWindow")
    ->Arg(1)
    ->Arg(0)
    ->ArgName("all_years")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_TEMPLATE(SaveNewRecord, IncomingInstallation)->Name("BM_SaveNewRecord")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(ViewRecord, IncomingInstallation)->Name("BM_ViewRecord")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
