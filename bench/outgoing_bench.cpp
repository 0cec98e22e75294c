// Speed of the outgoing register window on tables of 100,000 and 1,000,000 outfile rows, a tenth of
// them in the current year (2004), the others over 1995 to 2003, 5 types of 10 classes, each row with two main recipients and
// two annex rows:
//   opening the window with Phase listing every year and every year loaded ("ALL")
//                                  goal: under 150 ms at 100,000 rows, under 1 s at 1,000,000;
//                                  peak memory growth under 30 MB / 150 MB
//   opening with the current year only       goal: within 2x the raw tree query of its rows
//   saving a new record (row, leaf, count, next number)   goal: under 30 ms at 1,000,000 rows
//   viewing a record (lookup, fields, label copy)          goal: under 30 ms at 1,000,000 rows
//   opening one class of the current year (its leaves read, laid out and shown), beside the raw
//                                  statement of its leaves
// The raw anchors and the memory counters are described in RegisterWindowBench.h.
#include "RegisterWindowBench.h"

#include "registers/outgoing/frmOutfile.h"

#include <benchmark/benchmark.h>

#include <QLineEdit>

using namespace modGeneral;
using namespace RegisterWindowBench;

namespace {

// Rows with two main recipients and two annex rows each.
QVariantList outgoingRow(int i, int rows)
{
    const RowPlace p = placeOf(i, QStringLiteral("O"), rows);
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

    explicit OutgoingInstallation(int rows = kRows)
        : Installation(QStringLiteral("frmOutfile"), OutgoingRegister(),
                       QStringLiteral("INSERT INTO outfile (filetype, issueno, issuedate, issuedepart, inceptunit, filename, "
                                      "share, brief, fileclass, pages, Copyto, AnnexTopic, AnnexNo, AnnexPages, copyshare, "
                                      "localyear, firsttypeindex, secondtypeindex, secretlevel, urgentlevel) "
                                      "VALUES (?, ?, ?, '工程部', ?, ?, '1,2', '摘要', ?, '1', '档案室', '图纸,说明,', "
                                      "'T-1,S-1,', '5,2,', '1', ?, ?, ?, '普通', '普通')"),
                       outgoingRow, rows)
    {
        WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("某市建设局"));  // the issuing department
    }
};

const bool registered = (registerWindowBenchmarks<OutgoingInstallation>("BM_OpenOutgoingWindow"), true);

}  // namespace
