#pragma once
// Fixture of the incoming register tests: default settings, the database open, a stand-in main
// window with its status bar, and helpers to open frmInfile and drive it.
#include "registers/incoming/frmInfile.h"
#include "support/AppFixture.h"
#include "support/RecordWindowTesting.h"
#include "support/TestMainWindow.h"

#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

class IncomingFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        openDatabase();
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    void TearDown() override
    {
        Windows::unload(QStringLiteral("frmInfile"));
        main.reset();
        AppFixture::TearDown();
    }

    // Opens the incoming window as the main window's command does.
    frmInfile* open()
    {
        auto* w = qobject_cast<frmInfile*>(Windows::show(QStringLiteral("frmInfile")));
        EXPECT_NE(w, nullptr);
        // Fields take the focus only in the active window.
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
        return w;
    }
    static QLineEdit* field(frmInfile* w, int i) { return w->txtInput[i]; }
    QString status() const { return modGeneral::GetStatusText(2); }

    // Rows of a table, each as column → value.
    QList<QVariantMap> rows(const QString& table, const QString& where = QString(), const QVariantList& params = {})
    {
        return RecordWindowTesting::tableRows(table, where, params);
    }
    int count(const QString& table) { return rows(table).size(); }

    // A stored incoming record with sensible values; overrides replace columns.
    QVariantMap record(const QVariantMap& overrides = {}) const
    {
        QVariantMap m{
            {QStringLiteral("filetype"), QStringLiteral("Root1")},
            {QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-(2004)001")},
            {QStringLiteral("inceptdate"), QStringLiteral("2004-03-01 00:00:00")},
            {QStringLiteral("originalno"), QStringLiteral("原001")},
            {QStringLiteral("filename"), QStringLiteral("通知")},
            {QStringLiteral("issuedepart"), QStringLiteral("上级单位")},
            {QStringLiteral("issuedate"), QStringLiteral("2004-02-28 00:00:00")},
            {QStringLiteral("issueman"), QStringLiteral("张三")},
            {QStringLiteral("inceptman"), QStringLiteral("李四")},
            {QStringLiteral("share"), QStringLiteral("2")},
            {QStringLiteral("brief"), QStringLiteral("摘要")},
            {QStringLiteral("topicword"), QStringLiteral("主题")},
            {QStringLiteral("fileclass"), QStringLiteral("Node1")},
            {QStringLiteral("sign"), QStringLiteral("王五")},
            {QStringLiteral("signcontent"), QStringLiteral("同意")},
            {QStringLiteral("performman"), QStringLiteral("赵六")},
            {QStringLiteral("pages"), QStringLiteral("3")},
            {QStringLiteral("localyear"), QStringLiteral("2004")},
            {QStringLiteral("firsttypeindex"), 0},
            {QStringLiteral("secondtypeindex"), 0},
            {QStringLiteral("SecretLevel"), QStringLiteral("秘密")},
            {QStringLiteral("UrgentLevel"), QStringLiteral("加急")},
            {QStringLiteral("Attachments"), QString()},
            {QStringLiteral("DealResult"), QStringLiteral("已办")},
        };
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }

    // Fills the fields a save needs on a freshly opened window.
    void fillRequired(frmInfile* w, const QString& name = QStringLiteral("会议通知"))
    {
        field(w, 4)->setText(QStringLiteral("原文001"));
        field(w, 5)->setText(name);
        field(w, 2)->setText(QStringLiteral("上级单位"));
    }

    std::unique_ptr<TestMainWindow> main;
};

using RecordWindowTesting::clickNode;
using RecordWindowTesting::findLeaf;
