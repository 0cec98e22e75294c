#pragma once
// Test fixture: a temporary program folder and data root (LEDGERKEEPER_HOME) with the seed
// database and resources of the build, a user store with the default user, that user's folder
// with file.dat and kd.ini, and the fake dialogs, clock, shell and sound installed.
#include "support/FakeOffice.h"
#include "support/FakePrinter.h"
#include "support/Fakes.h"

#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Closes and deletes every window left open (TearDown does it first of all).
    static void closeAllWindows();

    // Paths inside the temporary installation.
    QString home() const { return m_home->path(); }
    QString userFolder() const;
    QString kdIni() const;
    QString dbPath() const;

    // Writes a kd.ini with the settings a new installation gets (one type, one class, etc.).
    void writeDefaultSettings();
    // A second user "Second" beside the default one (after writeDefaultSettings): a folder with a
    // copy of file.dat and settings of seven issue types, both users in the store, each with the
    // stamp of their own settings. Returns Second's settings.
    IniDocument addSecondUser();
    // Opens the program-wide connection on the user's file.dat (as the main window's load does).
    void openDatabase();
    // Inserts rows into a table: each row maps column name to value.
    void insertRows(const QString& table, const QList<QVariantMap>& rows);

    // Window helpers.
    static void typeInto(QWidget* field, const QString& text);  // focus, clear, type like a user
    static void click(QAbstractButton* button);
    template <typename T>
    static T* child(QWidget* window, const QString& name)
    {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << "no child " << name.toStdString();
        return w;
    }

    FakeDialogs dialogs;
    FakeClock clock;
    FakeShell shell;
    FakeSound sound;
    FakePrinter printer;  // installed for the fixture's lifetime
    FakeOffice office;    // no test starts the real office suite unless it says so

private:
    std::unique_ptr<QTemporaryDir> m_home;
};

// The build's program folder (seed file.dat, resources).
QString builtAppFolder();
// Copies a folder tree.
bool copyTree(const QString& from, const QString& to);
