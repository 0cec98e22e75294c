// Speed of the incoming register window on tables of 100,000 and 1,000,000 infile rows, a tenth of
// them in the current year (2004), the others over 1995 to 2003, 5 types of 10 classes:
//   opening the window with Phase listing every year and every year loaded ("ALL")
//                                  goal: under 150 ms at 100,000 rows, under 1 s at 1,000,000;
//                                  peak memory growth under 30 MB / 150 MB
//   opening with the current year only       goal: within 2x the raw tree query of its rows
//   saving a new record (row, leaf, count, next number)   goal: under 30 ms at 1,000,000 rows
//   viewing a record (lookup, fields, label copy)          goal: under 30 ms at 1,000,000 rows
//   opening one class of the current year (its leaves read, laid out and shown), beside the raw
//                                  statement of its leaves
//   展开所有节点 with every year loaded    goal: under 1 s and within 2x the plain-tree anchor at
//                                  100,000 rows, under 10 s and under 1 GB peak memory growth at
//                                  1,000,000; then collapsing all, scrolling, clicking a leaf
//                                  under 50 ms each
// The raw anchors and the memory counters are described in RegisterWindowBench.h.
#include "RegisterWindowBench.h"

#include "registers/incoming/frmInfile.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>

using namespace modGeneral;
using namespace RegisterWindowBench;

namespace {

QVariantList incomingRow(int i, int rows)
{
    const RowPlace p = placeOf(i, QStringLiteral("I"), rows);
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

    explicit IncomingInstallation(int rows = kRows)
        : Installation(QStringLiteral("frmInfile"), IncomingRegister(),
                       QStringLiteral("INSERT INTO infile (filetype, inceptno, inceptdate, originalno, filename, issuedepart, "
                                      "issuedate, share, brief, fileclass, pages, localyear, firsttypeindex, secondtypeindex, "
                                      "SecretLevel, UrgentLevel) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?, '1', ?, ?, '1', ?, ?, ?, '普通', '普通')"),
                       incomingRow, rows)
    {
    }
};

const bool registered = (registerWindowBenchmarks<IncomingInstallation>("BM_OpenIncomingWindow"),
                         registerExpandAllBenchmark<IncomingInstallation>("BM_ExpandAllIncoming"), true);

}  // namespace
