/*
 * Prepares each outgoing-register test and gives it short helpers over frmOutfile. SetUp runs the
 * base fixture, writes the default settings and the login organisation, opens the database and
 * shows a TestMainWindow, in that order, so a window opened later finds its settings, data and
 * main window already there. TearDown unloads the report and outgoing windows before it releases
 * the main window and runs the base teardown. Tests seed rows built by record(), open the window
 * with open(), find tree leaves through leafOf(), and read back the table and the status bar
 * through rows(), count() and status().
 */
#pragma once
// Fixture of the outgoing register tests: default settings, the database open, a stand-in main
// window with its status bar, and helpers to open frmOutfile and drive it.
#include "registers/outgoing/frmOutfile.h"
#include "support/AppFixture.h"
#include "support/RecordWindowTesting.h"
#include "support/TestMainWindow.h"

#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

using RecordWindowTesting::clickNode;
using RecordWindowTesting::findLeaf;

class OutgoingFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        // The organisation written here is what a freshly opened window shows in field 2, as the
        // new-record tests expect.
        modGeneral::WriteIni(QStringLiteral("Login"), QStringLiteral("UserCo"), QStringLiteral("某市建设局"));
        openDatabase();
        // Kept in the member main so open() can make it the active window and TearDown can destroy
        // it after the windows are unloaded.
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    void TearDown() override
    {
        // Both unloads run in every test, including tests that never opened the report window, and
        // they run before main is reset.
        Windows::unload(QStringLiteral("rptIssueDispose_2"));
        Windows::unload(QStringLiteral("frmOutfile"));
        main.reset();
        AppFixture::TearDown();
    }

    // Opens the outgoing window as the main window's command does.
    frmOutfile* open()
    {
        // Windows::show returns a generic window, so the cast gives nullptr if that name is not a
        // frmOutfile. EXPECT_NE reports this without stopping the test, so a caller can still
        // receive nullptr.
        auto* w = qobject_cast<frmOutfile*>(Windows::show(QStringLiteral("frmOutfile")));
        EXPECT_NE(w, nullptr);
        // Fields take the focus only in the active window.
        QApplication::setActiveWindow(main.get());
        // Processing events lets the activation and focus changes take effect before the caller
        // acts on the window.
        QApplication::processEvents();
        return w;
    }
    // Indexes follow txtInput as the tests use them. For example, 0 holds the issue number, 1 the
    // issue date, 4 the recipients, 5 the file name and 14 the copy-to list.
    static QLineEdit* field(frmOutfile* w, int i) { return w->txtInput[i]; }
    // Reads slot 2 of the status bar, where the window reports whether it is browsing, modifying
    // or editing a new record.
    QString status() const { return modGeneral::GetStatusText(2); }

    QList<QVariantMap> rows(const QString& table, const QString& where = QString(), const QVariantList& params = {})
    {
        return RecordWindowTesting::tableRows(table, where, params);
    }
    // Calls rows() with no filter, so it fetches the whole table on each call just to count it.
    int count(const QString& table) { return rows(table).size(); }

    // A stored outgoing record with sensible values; overrides replace columns.
    static QVariantMap record(const QVariantMap& overrides = {})
    {
        // The annex columns are parallel comma lists, each ending in a comma, so the topics,
        // numbers and pages here describe two annex rows. filetype Root1 and fileclass Node1 go
        // with both type indexes at 0.
        QVariantMap m{
            {QStringLiteral("filetype"), QStringLiteral("Root1")},
            {QStringLiteral("issueno"), QStringLiteral("Co.-O-R1-N1-(2004)001")},
            {QStringLiteral("issuedate"), QStringLiteral("2004-03-01 00:00:00")},
            {QStringLiteral("issuedepart"), QStringLiteral("工程部")},
            {QStringLiteral("draftsman"), QStringLiteral("王五")},
            {QStringLiteral("inceptunit"), QStringLiteral("甲单位,乙单位")},
            {QStringLiteral("fileclass"), QStringLiteral("Node1")},
            {QStringLiteral("filename"), QStringLiteral("通知")},
            {QStringLiteral("topicword"), QStringLiteral("主题")},
            {QStringLiteral("share"), QStringLiteral("2,3")},
            {QStringLiteral("brief"), QStringLiteral("摘要")},
            {QStringLiteral("ratifier"), QStringLiteral("赵六")},
            {QStringLiteral("ratify-content"), QStringLiteral("同意")},
            {QStringLiteral("performman"), QStringLiteral("孙七")},
            {QStringLiteral("issueman"), QStringLiteral("张三")},
            {QStringLiteral("inceptman"), QStringLiteral("李四")},
            {QStringLiteral("pages"), QStringLiteral("4")},
            {QStringLiteral("Copyto"), QStringLiteral("丙单位")},
            {QStringLiteral("AnnexTopic"), QStringLiteral("图纸,说明,")},
            {QStringLiteral("AnnexNo"), QStringLiteral("T-1,S-1,")},
            {QStringLiteral("AnnexPages"), QStringLiteral("5,2,")},
            {QStringLiteral("copyshare"), QStringLiteral("1")},
            {QStringLiteral("localyear"), QStringLiteral("2004")},
            {QStringLiteral("firsttypeindex"), 0},
            {QStringLiteral("secondtypeindex"), 0},
            {QStringLiteral("secretlevel"), QStringLiteral("秘密")},
            {QStringLiteral("urgentlevel"), QStringLiteral("加急")},
            {QStringLiteral("Attachments"), QString()},
            {QStringLiteral("DealResult"), QStringLiteral("已办")},
        };
        // QMap::insert replaces a key that already exists, so an override changes a default column
        // and an unknown key adds a column. Keys are case-sensitive, so "annextopic" would sit
        // beside "AnnexTopic" instead of replacing it.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }
    static QString leafOf(const QVariantMap& r)
    {
        // For the default record this gives 通知【Co.-O-R1-N1-(2004)001】, the leaf text that findLeaf
        // matches in the tree.
        return r.value(QStringLiteral("filename")).toString() + QStringLiteral("【") + r.value(QStringLiteral("issueno")).toString() +
               QStringLiteral("】");
    }

    // Fills the fields a save needs on a freshly opened window (the defaults give the rest).
    static void fillRequired(frmOutfile* w, const QString& name = QStringLiteral("会议通知"))
    {
        // Only the recipients and the file name are set. The default name is the one later tests
        // pass to viewByQuery to find the saved record.
        field(w, 4)->setText(QStringLiteral("甲单位"));
        field(w, 5)->setText(name);
    }

    // Shows a stored record through the query jump.
    static void viewByQuery(frmOutfile* w, const QString& name, const QString& number)
    {
        // The query jump reads these two globals, so they must be set before cmdRefresh_Click. The
        // name and the number together select the stored row.
        modGeneral::QueryRecordName = name;
        modGeneral::QueryRecordNo = number;
        w->cmdRefresh_Click();
    }

    std::unique_ptr<TestMainWindow> main;
};
