/*
 * Builds and tears down the environment each test runs in. SetUp makes a temporary folder and
 * points the program's paths at it. It copies the build's program folder into it, leaving out the
 * executables, creates the Default user with a copy of the seed database, sets the program-wide
 * user state and installs the fake backends. TearDown undoes this, closing every window first and
 * removing the fakes only after that. Further helpers add settings, a second user, an open
 * connection and rows, and drive widgets with simulated keys and clicks. The path helpers read
 * m_home, so they work only between SetUp and TearDown.
 */
#include "support/AppFixture.h"

#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/InstallationSetting.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QTest>

QString builtAppFolder()
{
    return QStringLiteral(LK_TEST_APP_DIR);
}

bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Hidden is included so that dot-files are copied as well.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // The relative path keeps the tree's shape: with from "/app/res" and src
        // "/app/res/img/a.png", rel is "img/a.png".
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + u'/' + rel;
        if (it.fileInfo().isDir()) {
            QDir().mkpath(dst);
        } else {
            // The parent is made for each file as well, so the copy is right whatever order the
            // iterator yields folders and files in.
            QDir().mkpath(QFileInfo(dst).absolutePath());
            // QFile::copy does not overwrite, so an existing target is removed first.
            QFile::remove(dst);
            if (!QFile::copy(src, dst))
                return false;
            // Copies get owner read and write, so tests can change them even when the build's
            // files are read-only.
            QFile::setPermissions(dst, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    return true;
}

void AppFixture::SetUp()
{
    // Each test gets a fresh folder. Resetting it in TearDown removes the folder together with
    // everything the test wrote.
    m_home = std::make_unique<QTemporaryDir>();
    // A failed ASSERT in SetUp returns from SetUp, and gtest then does not run the test body.
    ASSERT_TRUE(m_home->isValid());
    qputenv("LEDGERKEEPER_HOME", m_home->path().toUtf8());
    // Paths, Shell, Files and modGeneral keep process-wide state. They are reset here so that
    // nothing from an earlier test carries over.
    Paths::resetForTests();
    // The fixture's folder is both the program folder (a copy of the built one) and the data root.
    Paths::setProgramFolderForTests(m_home->path());
    // The machine's own installation settings never reach a test.
    Paths::setSystemSettingsFolderForTests(m_home->path() + QStringLiteral("/etc-ledgerkeeper"));
    Shell::resetForTests();
    Files::forgetPendingSetsForTests();
    modGeneral::ResetState();

    // The program folder as the build lays it out, minus the executables (the program and the
    // account-setup program beside it).
    const QString app = builtAppFolder();
    for (const QFileInfo& fi : QDir(app).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (fi.isDir()) {
            // An ASSERT inside the loop returns from SetUp at the first copy that fails.
            ASSERT_TRUE(copyTree(fi.absoluteFilePath(), home() + u'/' + fi.fileName()));
        } else if (fi.fileName() != QLatin1String("ledgerkeeper") && fi.fileName() != QLatin1String("kduserset")) {
            ASSERT_TRUE(QFile::copy(fi.absoluteFilePath(), home() + u'/' + fi.fileName()));
        }
    }

    // The default user: store entry, folder, database.
    QDir().mkpath(home() + QStringLiteral("/system"));
    QDir().mkpath(userFolder());
    // The seed file.dat copied from the build becomes the default user's database, so each test
    // starts from the same rows.
    ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/file.dat"), dbPath()));
    QFile::setPermissions(dbPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    modGeneral::WriteUserList({QStringLiteral("Default")});
    modGeneral::WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), QString());

    modGeneral::CurrentUser = QStringLiteral("default");
    modGeneral::UserFolder = userFolder();
    // CurrentYear matches the Phase that writeDefaultSettings writes.
    modGeneral::CurrentYear = QStringLiteral("2004");

    // The backends are installed last. TearDown removes them only after closing windows, so no
    // window calls into a fake that is already gone.
    Dialogs::setBackend(&dialogs);
    Clock::setBackend(&clock);
    Shell::setBackend(&shell);
    Sound::setBackend(&sound);
}

void AppFixture::closeAllWindows()
{
    // Popups of combo boxes and menus are top-level widgets owned by their window: only windows
    // without a parent are closed and deleted here, each guarded, since closing one window may
    // delete another. Windows that unload themselves are deleted later: that is flushed first.
    QList<QPointer<QWidget>> windows;
    // The windows are collected first because closing them changes the list of top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        if (w)
            w->close();
    // A window closed with delete-on-close posts a deferred delete. Flushing it here clears its
    // QPointer, so the loop below does not delete it twice.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QWidget>& w : windows)
        if (w)
            delete w.data();
    // Events handled here can post further deletions, and the last flush carries them out.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void AppFixture::TearDown()
{
    // Every window the test left open goes before the fakes do.
    closeAllWindows();
    // Both connections are closed before the folder is removed, so no database file inside it
    // stays open.
    modGeneral::CloseDbConnection();
    Db::close(QStringLiteral("Connect2mdb"));
    Dialogs::setBackend(nullptr);
    Clock::setBackend(nullptr);
    Shell::setBackend(nullptr);
    Sound::setBackend(nullptr);
    modGeneral::ResetState();
    Files::forgetPendingSetsForTests();
    // Resetting m_home removes the temporary folder; home() must not be called after this.
    m_home.reset();
    qunsetenv("LEDGERKEEPER_HOME");
    Paths::resetForTests();
}

QString AppFixture::userFolder() const
{
    return home() + QStringLiteral("/Default");
}

QString AppFixture::kdIni() const
{
    return userFolder() + QStringLiteral("/kd.ini");
}

QString AppFixture::dbPath() const
{
    return userFolder() + QStringLiteral("/file.dat");
}

void AppFixture::writeDefaultSettings()
{
    using namespace modGeneral;
    WriteIni(QStringLiteral("Load"), QStringLiteral("Phase"), QStringLiteral("2004"));
    WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"), QStringLiteral("ALL"));
    WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), QStringLiteral("Root1"));
    WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("IssueType"), QStringLiteral("Root1"));
    WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QStringLiteral("1"));
    WriteIni(QStringLiteral("FileType"), QStringLiteral("IssueTypeCount"), QStringLiteral("1"));
    WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-0"), QStringLiteral("Node1"));
    WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("Out-0"), QStringLiteral("Node1"));
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("Comp"), QStringLiteral("Co."));
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("In-Out"), QStringLiteral("I,O"));
    WriteChunkedIni(QStringLiteral("No-Rule"), QStringLiteral("Type"), QStringLiteral("R1"));
    WriteChunkedIni(QStringLiteral("No-Rule"), QStringLiteral("Class"), QStringLiteral("N1"));
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("AroundSetNo"), QStringLiteral("False"));
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("LinkSymbol"), QStringLiteral("-"));
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("NoEndSymbol"), QString());
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), QStringLiteral("3"));
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("BoolInsertYear"), QStringLiteral("True"));
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("Locked"), QStringLiteral("True"));
    WriteIni(QStringLiteral("No-Style"), QStringLiteral("In-0-0"), QStringLiteral("Co.-I-R1-N1"));
    WriteIni(QStringLiteral("No-Style"), QStringLiteral("Out-0-0"), QStringLiteral("Co.-O-R1-N1"));
    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("style1"));
    WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("True"));
    WriteIni(QStringLiteral("Tips"), QStringLiteral("Show"), QStringLiteral("0"));
    WriteIni(QStringLiteral("Other"), QStringLiteral("AutoCompressDB"), QStringLiteral("False"));
    WriteIni(QStringLiteral("Other"), QStringLiteral("AlarmOnEmptyNo"), QStringLiteral("True"));
    WriteIni(QStringLiteral("Other"), QStringLiteral("DelayMinutes"), QStringLiteral("0"));
    WriteIni(QStringLiteral("Other"), QStringLiteral("ViewFileWithMe"), QStringLiteral("True"));
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), QStringLiteral("11"));
}

IniDocument AppFixture::addSecondUser()
{
    // The EXPECT checks in this method record a failure but let it go on and return.
    const QString other = home() + QStringLiteral("/Second");
    EXPECT_TRUE(QDir().mkpath(other));
    // Second starts from a copy of Default's database, with the same rows.
    EXPECT_TRUE(QFile::copy(dbPath(), other + QStringLiteral("/file.dat")));
    IniDocument settings = IniDocument::load(kdIni());
    // Only the copy in memory changes. Default's kd.ini keeps its count of 1, so the two users'
    // settings differ.
    modGeneral::SetIniValue(settings, QStringLiteral("FileType"), QStringLiteral("IssueTypeCount"), QStringLiteral("7"));
    EXPECT_TRUE(Files::writeAtomically(other + QStringLiteral("/kd.ini"), settings.toBytes()));
    modGeneral::WriteUserList({QStringLiteral("Default"), QStringLiteral("Second")});
    // Each user's stamp is taken from that user's own settings. Default's is read back from disk
    // after Second's file has been written.
    modGeneral::WriteUserInfo(QStringLiteral("Second"), QStringLiteral("UserSN"), modGeneral::SettingsStamp(settings));
    modGeneral::WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"),
                              modGeneral::SettingsStamp(IniDocument::load(kdIni())));
    return settings;
}

void AppFixture::openDatabase()
{
    ASSERT_TRUE(Db::open(modGeneral::DbConnectionName, dbPath(), false));
}

void AppFixture::insertRows(const QString& table, const QList<QVariantMap>& rows)
{
    QSqlDatabase db = modGeneral::DbConnection();
    ASSERT_TRUE(db.isOpen());
    // All rows go in under one transaction, which is committed only after every row has been
    // inserted.
    Db::Transaction t(db);
    for (const QVariantMap& row : rows) {
        QStringList cols, marks;
        QVariantList values;
        // The key and value of each entry are appended together, so column names, placeholders and
        // bound values stay in the same order.
        for (auto it = row.begin(); it != row.end(); ++it) {
            cols << Db::quote(it.key());
            marks << QStringLiteral("?");
            values << it.value();
        }
        Db::Error e;
        // A failed insert stops the method and reports the database's error description with the
        // failure.
        ASSERT_TRUE(Db::exec(db,
                             QStringLiteral("INSERT INTO ") + Db::quote(table) + u'(' + cols.join(u',') +
                                 QStringLiteral(") VALUES (") + marks.join(u',') + u')',
                             values, nullptr, &e))
            << e.description.toStdString();
    }
    ASSERT_TRUE(t.commit());
}

void AppFixture::typeInto(QWidget* field, const QString& text)
{
    // The field gets focus first so that the key clicks reach it. Only a QLineEdit is cleared; any
    // other widget keeps its text and the keys are added to it.
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->selectAll();
        edit->del();
    }
    QTest::keyClicks(field, text);
}

void AppFixture::click(QAbstractButton* button)
{
    // QTest clicks at the button's centre when no position is given.
    QTest::mouseClick(button, Qt::LeftButton);
}
