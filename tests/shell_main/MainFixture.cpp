#include "MainFixture.h"

#include "support/AlarmFile.h"

#include "core/modGeneral.h"
#include "platform/Profile.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QMdiSubWindow>

void MainFixture::SetUp()
{
    AppFixture::SetUp();
    writeDefaultSettings();
    modGeneral::WriteIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"),
                         QStringLiteral("040404，25，30，28"));
    using Windows::Kind;
    // Children are placed in the MDI area, so frameOf() finds a QMdiSubWindow for them; the
    // top-level ones below have no such frame.
    for (const char* name : {"frmUpdateDBStructure", "frmOptions", "frmInfile", "frmOutfile", "frmDrawing",
                             "frmQuery", "frmBackup", "frmDelRecord", "frmSetEvent", "frmRepair", "frmReplace",
                             "frmMoveTo", "frmUpdateTable", "frmMultiPrint", "frmSelectObject",
                             "frmSelectObject_word", "frmTip", "frmAbout"})
        standIns.add(QLatin1String(name), Kind::Child);
    for (const char* name : {"frmRestore", "frmClip", "frmFastFill", "frmNotice"})
        standIns.add(QLatin1String(name), Kind::TopLevel);
}

void MainFixture::TearDown()
{
    AppFixture::TearDown();
    // Runs after the base teardown so that windows closed during it are also deleted before the
    // next test starts.
    flushDeletes();
}

frmMain* MainFixture::openMain()
{
    auto* main = qobject_cast<frmMain*>(Windows::showMainWindow());
    EXPECT_NE(main, nullptr);
    return main;
}

void MainFixture::flushDeletes()
{
    // processEvents() does not deliver DeferredDelete events posted at the current loop level, so
    // they are sent explicitly. The second pass catches deletions posted by events handled in
    // between.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QMdiSubWindow* MainFixture::frameOf(QWidget* child)
{
    // Returns null for a null child and for a window whose parent is not an MDI frame, such as a
    // top-level one.
    return child ? qobject_cast<QMdiSubWindow*>(child->parentWidget()) : nullptr;
}

void MainFixture::setPasswords(const QString& login, const QString& modify)
{
    // Both passwords are stored encoded by EncodePassword, under the Default user's Login and
    // Modify keys.
    modGeneral::WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), modGeneral::EncodePassword(login));
    modGeneral::WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), modGeneral::EncodePassword(modify));
}

QString MainFixture::alarmFile() const
{
    return home() + QStringLiteral("/kdnotice.ini");
}

void MainFixture::writeAlarms(const QList<QPair<QString, QString>>& events)
{
    // A failed write returns from this helper only; the calling test goes on.
    ASSERT_TRUE(writeAlarmFile(alarmFile(), events));
}

QByteArray fileSignature(const QString& path)
{
    QFile f(path);
    // An unreadable or missing file gives an empty array. A file shorter than 15 bytes gives only
    // what it has, so it never equals a 15-byte signature such as "SQLite format 3".
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(15);
}
