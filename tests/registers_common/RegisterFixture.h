#pragma once
// Fixture of the registers' shared code: default settings, the open database, the date set to
// 2004-08-28, and on demand a stand-in main window with status panel 2 and an MDI area in which
// a register window can be shown maximized.
#include "core/modGeneral.h"
#include "support/AppFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <ostream>

// Texts readable in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A text written as UTF-8 in the test's source.
inline QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class RegisterFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        writeDefaultSettings();
        openDatabase();
        clock.set(QDateTime(QDate(2004, 8, 28), QTime(9, 5)));
    }

    void TearDown() override
    {
        modGeneral::MainWindow = nullptr;
        modGeneral::MainMdiArea = nullptr;
        AppFixture::TearDown();
    }

    static void set(const QString& section, const QString& key, const QString& value)
    {
        ASSERT_TRUE(modGeneral::WriteIni(section, key, value));
    }
    static void setChunked(const QString& section, const QString& key, const QString& value)
    {
        ASSERT_TRUE(modGeneral::WriteChunkedIni(section, key, value));
    }

    // The main window with its status panel 2; the register window captioned caption shown in
    // it, maximized or not.
    void showMainWindow()
    {
        if (m_main)
            return;
        m_main = new QMainWindow;
        m_main->setWindowTitle(QStringLiteral("Ledgerkeeper"));
        auto* mdi = new QMdiArea(m_main);
        m_main->setCentralWidget(mdi);
        auto* panel = new QLabel(m_main);
        panel->setObjectName(QStringLiteral("StatusBar1Panel2"));
        modGeneral::MainWindow = m_main;
        modGeneral::MainMdiArea = mdi;
        m_main->show();
    }
    void showRegister(const QString& caption, bool maximized)
    {
        showMainWindow();
        modGeneral::MainMdiArea->closeAllSubWindows();
        auto* w = new QWidget;
        w->setWindowTitle(caption);
        QMdiSubWindow* sub = modGeneral::MainMdiArea->addSubWindow(w);
        if (maximized)
            sub->showMaximized();
        else
            sub->showNormal();
        modGeneral::MainMdiArea->setActiveSubWindow(sub);
    }
    void setStatus(const QString& text)
    {
        showMainWindow();
        m_main->findChild<QLabel*>(QStringLiteral("StatusBar1Panel2"))->setText(text);
    }

private:
    QMainWindow* m_main = nullptr;  // deleted with the other top-level windows
};
