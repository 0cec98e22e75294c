#pragma once
// The installation the register window benchmarks run on: the test fixture's temporary
// installation with kTypes types of kClasses classes, kRows record rows of which
// kCurrentYearRows lie in the current year (2004; the others in 1995 to 2003, spread over the
// classes), no label question, and a stand-in main window to open the window in.
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "registers/common/RegisterInfo.h"
#include "registers/common/window/RecordWindowBase.h"
#include "shell/Windows.h"
#include "support/AppFixture.h"
#include "support/TestMainWindow.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <QStringList>

#include <functional>
#include <memory>

namespace RegisterWindowBench {

constexpr int kTypes = 5;
constexpr int kClasses = 10;
constexpr int kRows = 100000;
constexpr int kCurrentYearRows = 10000;

// Where row i lies: its year, type and class, and its number (prefix "Co.-<code>-R<t>-N<c>").
struct RowPlace {
    int year;
    int type;
    int cls;
    QString number;
};
inline RowPlace placeOf(int i, const QString& code)
{
    RowPlace p;
    p.year = i < kCurrentYearRows ? 2004 : 1995 + (i - kCurrentYearRows) % 9;
    const int cls = i % (kTypes * kClasses);
    p.type = cls / kClasses;
    p.cls = cls % kClasses;
    p.number = QStringLiteral("Co.-%1-R%2-N%3-(%4)%5")
                   .arg(code)
                   .arg(p.type)
                   .arg(p.cls)
                   .arg(p.year)
                   .arg(i / (kTypes * kClasses) + 1, 4, 10, QChar(u'0'));
    return p;
}

class Installation : public AppFixture
{
public:
    // Stores kRows rows through insertSql, row i with the values rowValues(i), in one transaction.
    Installation(const QString& windowName, const modGeneral::RegisterInfo& reg, const QString& insertSql,
                 const std::function<QVariantList(int i)>& rowValues)
        : m_windowName(windowName)
    {
        using namespace modGeneral;
        SetUp();
        writeDefaultSettings();
        openDatabase();
        if (!reg.typeSection.isEmpty()) {  // registers with a class tree
            QStringList types;
            for (int t = 0; t < kTypes; ++t) {
                types << QStringLiteral("类型%1").arg(t);
                QStringList classes;
                for (int c = 0; c < kClasses; ++c)
                    classes << QStringLiteral("类别%1").arg(c);
                WriteChunkedIni(reg.classSection, reg.classKeyPrefix + QString::number(t), classes.join(u','));
            }
            WriteChunkedIni(reg.typeSection, reg.typeKey, types.join(u','));
            WriteIni(reg.typeSection, reg.countKey, QString::number(kTypes));
        }
        WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("False"));
        WriteIni(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), QStringLiteral("5"));
        {
            Db::Transaction t(DbConnection());
            Db::Statement insert(DbConnection(), insertSql);
            for (int i = 0; i < kRows; ++i)
                insert.exec(rowValues(i));
            t.commit();
        }
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    ~Installation() override
    {
        close();
        main.reset();
        TearDown();
    }
    void TestBody() override {}

    RecordWindowBase* open()
    {
        auto* w = dynamic_cast<RecordWindowBase*>(Windows::show(m_windowName));
        QCoreApplication::processEvents();
        return w;
    }
    void close()
    {
        Windows::unload(m_windowName);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<TestMainWindow> main;

private:
    QString m_windowName;
};

// The three measurements, shared by the register windows. W is an installation type with:
//   static constexpr const char* kTable;      the record table ("infile")
//   static constexpr const char* kNumberCode; the code of its numbers ("I")
//   static void fillNewRecord(RecordWindowBase*); what the clerk types before a save

// Opening the window; state.range(0): the tree reads every year (1) or the current year (0).
template <typename W>
void OpenWindow(benchmark::State& state)
{
    W inst;
    modGeneral::WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"),
                         state.range(0) ? QStringLiteral("ALL") : QStringLiteral("LocalYear"));
    int leaves = 0;
    for (auto _ : state) {
        RecordWindowBase* w = inst.open();
        state.PauseTiming();
        leaves = w ? w->TreeView1->topLevelItem(0)->child(0)->child(0)->childCount() : 0;
        inst.close();
        state.ResumeTiming();
    }
    if (leaves != kCurrentYearRows / (kTypes * kClasses))
        state.SkipWithError("the current year's leaves are missing");
}

// Saving a new record: the row, its leaf, the count and the next number.
template <typename W>
void SaveNewRecord(benchmark::State& state)
{
    W inst;
    RecordWindowBase* w = inst.open();
    int saved = 0;
    for (auto _ : state) {
        W::fillNewRecord(w);
        w->cmdSave_Click();
        ++saved;
    }
    const int stored =
        Db::scalar(modGeneral::DbConnection(), QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(W::kTable)).toInt();
    if (stored != kRows + saved)
        state.SkipWithError("not every record was stored");
}

// Viewing a record as the query window opens it: lookup, fields, label copy.
template <typename W>
void ViewRecord(benchmark::State& state)
{
    W inst;
    RecordWindowBase* w = inst.open();
    int i = 0;
    for (auto _ : state) {
        const int row = (i++ * 7919) % kCurrentYearRows;
        modGeneral::QueryRecordName = QStringLiteral("文件%1").arg(row);
        modGeneral::QueryRecordNo = placeOf(row, QLatin1String(W::kNumberCode)).number;
        w->cmdRefresh_Click();
    }
    if (modGeneral::GetStatusText(2) != QStringLiteral("浏览记录"))
        state.SkipWithError("the record was not shown");
}

}  // namespace RegisterWindowBench
