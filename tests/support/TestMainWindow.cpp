/*
 * Builds a 1024×768 main window with an MDI area at its centre and a status bar of eight permanent
 * labels named StatusBar1Panel1 to StatusBar1Panel8. While it lives, it publishes itself and its
 * area through modGeneral's globals. panel(n) looks a label up by that name and returns null when
 * no label has it.
 */
#include "support/TestMainWindow.h"

#include "core/modGeneral.h"

#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>

TestMainWindow::TestMainWindow()
{
    setObjectName(QStringLiteral("TestMainWindow"));
    setWindowTitle(QStringLiteral("文件管理"));
    resize(1024, 768);
    m_area = new QMdiArea(this);
    setCentralWidget(m_area);
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(bar);
    for (int i = 1; i <= 8; ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusBar1Panel") + QString::number(i));
        bar->addPermanentWidget(l);
    }
    modGeneral::MainWindow = this;
    modGeneral::MainMdiArea = m_area;
}

TestMainWindow::~TestMainWindow()
{
    // The globals are cleared only if they still name this window, so a window registered later
    // stays registered.
    if (modGeneral::MainWindow == this) {
        modGeneral::MainWindow = nullptr;
        modGeneral::MainMdiArea = nullptr;
    }
}

QLabel* TestMainWindow::panel(int number) const
{
    return findChild<QLabel*>(QStringLiteral("StatusBar1Panel") + QString::number(number));
}
