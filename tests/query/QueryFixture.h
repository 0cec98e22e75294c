#pragma once
// Fixture of the query window tests: default settings, the database open with a few records of
// each kind on known dates, a stand-in main window, and helpers to open frmQuery and run a query.
#include "query/KeywordQuery.h"
#include "query/QueryWorker.h"
#include "query/ResultList.h"
#include "query/frmQuery.h"
#include "support/AppFixture.h"
#include "support/RecordWindowTesting.h"
#include "support/TestMainWindow.h"

#include "core/Windows.h"
#include "core/modGeneral.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <memory>

class QueryFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        openDatabase();
        modGeneral::CurrentYear = QStringLiteral("2004");
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    void TearDown() override
    {
        QueryWorker::WaitForAll();
        QCoreApplication::processEvents();
        main.reset();
        // A window that closed with its list frees the rows on a thread and hands the heap back
        // after it: the next test starts with the heap as the program starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QueryWorker::WaitForAll();
        QCoreApplication::processEvents();
        AppFixture::TearDown();
    }

    static QVariantMap in(const QString& name, const QString& number, const QString& date,
                          const QVariantMap& more = {})
    {
        QVariantMap m{{QStringLiteral("filename"), name},
                      {QStringLiteral("inceptno"), number},
                      {QStringLiteral("inceptdate"), date},
                      {QStringLiteral("originalno"), QStringLiteral("原") + number.right(3)},
                      {QStringLiteral("issuedate"), date},
                      {QStringLiteral("localyear"), date.left(4)},
                      {QStringLiteral("filetype"), QStringLiteral("Root1")},
                      {QStringLiteral("fileclass"), QStringLiteral("Node1")},
                      {QStringLiteral("firsttypeindex"), 0},
                      {QStringLiteral("secondtypeindex"), 0}};
        for (auto it = more.begin(); it != more.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }

    frmQuery* open()
    {
        auto* w = qobject_cast<frmQuery*>(Windows::show(QStringLiteral("frmQuery")));
        EXPECT_NE(w, nullptr);
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
        return w;
    }
    // Types the line and presses the query button; waits until the list is filled.
    void run(frmQuery* w, const QString& line)
    {
        w->txtQueryKeyWord->setText(line);
        w->cmdQuery->click();
        // QTRY_VERIFY's failure would only return from here: GoogleTest must see a timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->busy() && w->cmdQuery->isEnabled(); }));
    }
    // The texts of one column, in list order.
    static QStringList column(frmQuery* w, int c)
    {
        QStringList out;
        for (int r = 0; r < w->list->count(); ++r)
            out << w->list->text(r, c);
        return out;
    }
    static QList<bool> checks(frmQuery* w)
    {
        QList<bool> out;
        for (const ResultList::Row& r : w->list->rows())
            out << r.checked;
        return out;
    }

    std::unique_ptr<TestMainWindow> main;
};

using RecordWindowTesting::tableRows;
