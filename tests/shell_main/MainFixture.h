#pragma once
// Fixture for the main window and the password windows: the temporary installation of
// AppFixture with default settings, and stand-in windows registered under the names of the
// windows that the main window opens (restored afterwards), so the main window's commands can
// be watched without the real subsystems.
#include "support/AppFixture.h"
#include "support/StandInWindows.h"

#include "core/Windows.h"

#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class frmMain;
class QMdiSubWindow;

// Puts stand-ins under window names and restores what was registered there before.
class MainFixture : public AppFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Shows the main window as the splash does, which runs its load.
    frmMain* openMain();
    // Deletes the windows that were closed (their deletion waits for the event loop).
    static void flushDeletes();
    // The MDI frame of a loaded child window.
    static QMdiSubWindow* frameOf(QWidget* child);
    // Sets the current user's special-operation password (and a login password).
    void setPasswords(const QString& login, const QString& modify);
    // Writes the alarm file: Count and the events' Time/Content, in order.
    void writeAlarms(const QList<QPair<QString, QString>>& events);
    QString alarmFile() const;

    StandInWindows standIns;
};

// The first 15 bytes of a file.
QByteArray fileSignature(const QString& path);
