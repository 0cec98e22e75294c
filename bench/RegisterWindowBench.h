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

#include <QCoreApplication>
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

}  // namespace RegisterWindowBench
