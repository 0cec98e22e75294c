// Speed of the outgoing register window on a table of 100,000 outfile rows, 10,000 of them in
// the current year (2004), over 5 types of 10 classes, each row with two main recipients and
// two annex rows:
//   opening the window (tree with its leaves, first number)      goal: under 300 ms
//   saving a new record (row, leaf, count, next number)          goal: under 30 ms
//   viewing a record (lookup, fields, annex rows, label copy)    goal: under 30 ms
// The opening is measured with the tree reading every year ("ALL", only the listed year 2004
// gets leaves) and with the current year only.
#include "RegisterWindowBench.h"

#include "registers/outgoing/frmOutfile.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>

using namespace modGeneral;
using namespace RegisterWindowBench;

namespace {

// Rows with two main recipients and two annex rows each.
QVariantList outgoingRow(int i)
{
    const RowPlace p = placeOf(i, QStringLiteral("O"));
    return {QStringLiteral("类型%1").arg(p.type), p.number, QStringLiteral("%1-03-01 00:00:00").arg(p.year),
            QStringLiteral("主送单位%1,主送单位%2").arg(i % 97).arg(i % 89), QStringLiteral("文件%1").arg(i),
            QStringLiteral("类别%1").arg(p.cls), QString::number(p.year), p.type, p.cls};
}

class OutgoingInstallation : public Installation
{
public:
    static constexpr const char* kTable = "outfile";
    static constexpr const char* kNumberCode = "O";
    static void fillNewRecord(RecordWindowBase* w)
    {
        w->txtInput[4]->setText(QStringLiteral("甲单位，乙单位"));
        w->txtInput[5]->setText(QStringLiteral("新发文件"));
        w->txtInput[15]->setText(QStringLiteral("附件"));
    }

    OutgoingInstallation()
        : Installation(QStringLiteral("frmOutfile"), OutgoingRegister(),
                       QStringLiteral("INSERT INTO outfile (filetype, issueno, issuedate, issuedepart, inceptunit, filename, "
                                      "share, brief, fileclass, pages, Copyto, AnnexTopic, AnnexNo, AnnexPages, copyshare, "
                                      "localyear, firsttypeindex, secondtypeindex, secretlevel, urgentlevel) "
                                      "VALUES (?, ?, ?, '工程部', ?, ?, '1,2', '摘要', ?, '1', '档案室', '图纸,说明,', "
                                      "'T-1,S-1,', '5,2,', '1', ?, ?, ?, '普通', '普通')"),
                       outgoingRow)
    {
        WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("某市建设局"));  // the issuing department
    }
};

BENCHMARK_TEMPLATE(OpenWindow, OutgoingInstallation)
    ->Name("BM_OpenOutgoingWindow")
    ->Arg(1)
    ->Arg(0)
    ->ArgName("all_years")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_TEMPLATE(SaveNewRecord, OutgoingInstallation)->Name("BM_SaveNewRecord")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(ViewRecord, OutgoingInstallation)->Name("BM_ViewRecord")->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
