#include "support/MainWindowFixture.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>

void MainWindowFixture::SetUp()
{
    AppFixture::SetUp();
    writeDefaultSettings();
    modGeneral::WriteIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"),
                         QStringLiteral("040404，25，30，28"));
    for (const char* name : {"frmAbout", "frmUpdateDBStructure", "frmTip"})
        standIns.add(QLatin1String(name), Windows::Kind::Child);
    main = qobject_cast<frmMain*>(Windows::showMainWindow());
    ASSERT_NE(main, nullptr);
    QApplication::processEvents();
}

QMdiSubWindow* MainWindowFixture::frameOf(QWidget* child)
{
    return qobject_cast<QMdiSubWindow*>(child->parentWidget());
}

QString MainWindowFixture::caption(const QAction* item)
{
    // Removes a parenthesised access key such as (&S) whole, or else a bare ampersand: "系统(&S)"
    // becomes 系统 and "&File" becomes File.
    static const QRegularExpression accessKey(QStringLiteral("\\(&.\\)|&"));
    return QString(item->text()).remove(accessKey).trimmed();
}

QString MainWindowFixture::caption(const QMenu* menu)
{
    return caption(menu->menuAction());
}
