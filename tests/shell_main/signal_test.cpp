// SIGTERM, SIGHUP and SIGINT end the program through the main window's exit steps, asking nothing.
#include "MainFixture.h"

#include "core/modGeneral.h"
#include "registers/incoming/frmInfile.h"
#include "shell/Termination.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <csignal>

using namespace modGeneral;

namespace {

class SignalTest : public MainFixture
{
protected:
    void SetUp() override
    {
        MainFixture::SetUp();
        Termination::install();
    }
    void TearDown() override
    {
        Termination::resetForTests();
        MainFixture::TearDown();
    }
};

// A clerk with a login password (the exit would ask for the special-operation password) and a
// new record with an unsaved choice: the signal asks neither, and the exit steps run in full.
TEST_F(SignalTest, TermHangUpAndInterruptTakeTheExitStepsWithoutQuestions)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        setPasswords(QStringLiteral("login"), QStringLiteral("secret"));
        QFile::remove(userFolder() + QStringLiteral("/Backup/file.aub"));
        QFile::remove(userFolder() + QStringLiteral("/file.dat.closed"));
        QPointer<frmMain> main(openMain());
        ASSERT_TRUE(main);
        insertRows(QStringLiteral("infile"), {{{QStringLiteral("filename"), QStringLiteral("kept row")}}});
        standIns.restore(QStringLiteral("frmInfile"));
        main->M_Rec_Incept->trigger();
        auto* infile = Windows::find<frmInfile>(QStringLiteral("frmInfile"));
        ASSERT_NE(infile, nullptr);
        infile->cmdAdd_Click();
        infile->cobSecretLevel->setCurrentIndex(2);
        Q_EMIT infile->cobSecretLevel->activated(2);
        ASSERT_TRUE(infile->hasUnsavedChanges());

        ASSERT_EQ(std::raise(signal), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.isNull(); }));
        flushDeletes();

        EXPECT_TRUE(Termination::requested());
        EXPECT_TRUE(dialogs.shown.isEmpty());
        EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));
        EXPECT_FALSE(DbConnectionOpen());
        EXPECT_EQ(shell.endCount, 0);
        EXPECT_EQ(fileSignature(dbPath()), QByteArray("format 3 sqlite"));
        EXPECT_EQ(fileSignature(userFolder() + QStringLiteral("/Backup/file.aub")), QByteArray("format 3 sqlite"));
        // The next start takes it for a clean exit.
        EXPECT_TRUE(QFile::exists(userFolder() + QStringLiteral("/file.dat.closed")));
        EXPECT_TRUE(CheckDatabase());

        Termination::resetForTests();
        Termination::install();
        ExitChecked = false;
        openDatabase();
        standIns.add(QStringLiteral("frmInfile"), Windows::Kind::Child);
    }
}

}  // namespace
