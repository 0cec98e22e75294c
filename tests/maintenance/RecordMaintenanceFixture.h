/*
 * Prepares record window tests on top of AppFixture: default settings are written, the database is
 * opened, the current year is set to 2004 and the clipboard is cleared. Then a TestMainWindow is
 * created and shown, and TearDown releases it before the base teardown runs. Tests open windows by
 * name with open, build record maps for inserting with in, and read tables back as lists of column
 * maps through rows, count and column.
 */
#pragma once
// Fixture of the record maintenance window tests (delete, replace, move): default settings, the database open with records of
// the three registers, a stand-in main window, and helpers to read the tables.
#include "support/AppFixture.h"
#include "support/RecordWindowTesting.h"
#include "support/TestMainWindow.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Shell.h"
#include "query/ResultList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

class RecordMaintenanceFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        openDatabase();
        modGeneral::CurrentYear = QStringLiteral("2004");
        // Clearing the clipboard means a check on copied text never sees text left over from an
        // earlier test.
        Shell::setClipboardText(QString());
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    void TearDown() override
    {
        // The main window is released first, the reverse of the order SetUp built things in.
        main.reset();
        AppFixture::TearDown();
    }

    template <typename T>
    T* open(const QString& name)
    {
        // qobject_cast gives null when the window isn't a T. EXPECT_NE records the failure but
        // still returns that null, so callers must check it before use.
        auto* w = qobject_cast<T*>(Windows::show(name));
        EXPECT_NE(w, nullptr);
        return w;
    }

    // The dates are built from year, so "2004" gives an inceptdate of "2004-03-01 00:00:00". Each
    // key in more replaces the matching default, so passing {"filetype": "X"} overrides Root1.
    static QVariantMap in(const QString& name, const QString& number, const QString& year, const QVariantMap& more = {})
    {
        QVariantMap m{{QStringLiteral("filename"), name},
                      {QStringLiteral("inceptno"), number},
                      {QStringLiteral("localyear"), year},
                      {QStringLiteral("inceptdate"), year + QStringLiteral("-03-01 00:00:00")},
                      {QStringLiteral("issuedate"), year + QStringLiteral("-02-27 00:00:00")},
                      {QStringLiteral("filetype"), QStringLiteral("Root1")},
                      {QStringLiteral("fileclass"), QStringLiteral("Node1")},
                      {QStringLiteral("firsttypeindex"), 0},
                      {QStringLiteral("secondtypeindex"), 0}};
        for (auto it = more.begin(); it != more.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }
    static QList<QVariantMap> rows(const QString& table, const QString& where = QString(), const QVariantList& params = {})
    {
        return RecordWindowTesting::tableRows(table, where, params);
    }
    static int count(const QString& table) { return static_cast<int>(rows(table).size()); }
    static QStringList column(const QString& table, const char* name)
    {
        QStringList out;
        // The column name is looked up in lower case, so "FileName" reads the key "filename". A
        // row without that key adds an empty string.
        for (const QVariantMap& r : rows(table))
            out << r.value(QString::fromLatin1(name).toLower()).toString();
        return out;
    }

    std::unique_ptr<TestMainWindow> main;
};

