#pragma once
// The start-up windows' fixture: the harness installation plus helpers to open the login window,
// work its user popup and find what the start-up showed.
#include "support/AppFixture.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "core/modResizeForm.h"
#include "platform/CodePage.h"
#include "shell/Application.h"
#include "shell/frmLogin.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>

class StartupFixture : public AppFixture
{
protected:
    void TearDown() override
    {
        // The windows go before the lock they hold.
        closeAllWindows();
        Application::releaseSingleInstance();
        AppFixture::TearDown();
        modResizeForm::StartupResolution.clear();
    }

    QString storePath() const { return home() + QStringLiteral("/system/QX200.swz"); }
    void removeStore() { QFile::remove(storePath()); }
    void removeDefaultFolder() { QDir(userFolder()).removeRecursively(); }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file's lines, decoded from the code page, without line ends.
    static QStringList fileLines(const QString& path)
    {
        QStringList lines = CodePage::toUnicode(readFile(path)).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Opens the login window as the program does and makes it the active window.
    frmLogin* openLogin()
    {
        auto* w = dynamic_cast<frmLogin*>(Windows::show(QStringLiteral("frmLogin")));
        EXPECT_NE(w, nullptr);
        if (w) {
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        }
        return w;
    }
    static void clickArrow(frmLogin* w)
    {
        w->m_pop_loginuser->hide();
        QTest::mouseClick(w->Image1, Qt::LeftButton);
    }
    static QStringList captions(frmLogin* w)
    {
        QStringList list;
        for (QAction* a : w->M_User)
            list << (a->isEnabled() ? a->text() : QStringLiteral("(disabled)") + a->text());
        return list;
    }
    // Chooses a popup item as the user does: the name box has the focus, the item is clicked.
    static void chooseUser(frmLogin* w, const QString& caption)
    {
        for (QAction* a : w->M_User)
            if (a->text() == caption) {
                a->trigger();
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no popup item " << caption.toStdString();
    }
    static void clickCheckBox(QWidget* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    static void typePasswordAndEnter(frmLogin* w, const QString& password)
    {
        typeInto(w->txtPassword, password);
        QTest::keyClick(w->txtPassword, Qt::Key_Return);
    }

    static QMainWindow* shownMainWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMainWindow*>(w); m && m->isVisible())
                return m;
        return nullptr;
    }
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
