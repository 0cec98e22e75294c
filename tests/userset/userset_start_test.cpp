// The program kduserset as a process: its command line and its start without a graphical session,
// answered as the main program answers them; and where its window opens.
#include "UserSetFixture.h"

#include "shell/WindowPlace.h"
#include "support/StandInScreen.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <optional>

namespace {

const QString kUserSetProgram = QStringLiteral(LK_TEST_APP_DIR "/kduserset");

struct UserSetRun {
    int status = -1;
    QByteArray output;
    QByteArray errors;
};

// One run of the built program on a data root of its own, without a display; a null value in
// environment removes that variable.
UserSetRun runUserSet(const QStringList& arguments, const QMap<QString, QString>& environment = {})
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LEDGERKEEPER_HOME"), dir.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir.path() + QStringLiteral("/state"));
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(kUserSetProgram, arguments);
    UserSetRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + process.exitCode();
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

}  // namespace

// Without a window system it says in one line that it needs a graphical session and ends with
// status 1, never with the toolkit's abort; the command line is checked first, with the main
// program's strictness, and help and version answer without a display.
TEST(UserSetProgram, TheCommandLineAndAStartWithoutADisplayAreAnsweredAsTheProgramAnswersThem)
{
    const struct {
        const char* name;
        QStringList arguments;
        int status;
        QByteArray said;       // on stderr, or on stdout for status 0
        QString display = {};  // null: unset
    } cases[] = {
        {"no display",
         {},
         1,
         "kduserset: 本程序需要图形界面会话 (needs a graphical session): neither DISPLAY nor "
         "WAYLAND_DISPLAY is set, nor --display given\n"},
        {"a display that is not there", {}, 1, "needs a graphical session", QStringLiteral(":247")},
        {"an unknown platform",
         {QStringLiteral("--platform"), QStringLiteral("bogus")},
         1,
         "unknown platform): bogus; available: ",
         QStringLiteral(":247")},
        {"an unknown option", {QStringLiteral("--bogus")}, 1, "kduserset: Unknown option: --bogus\n"},
        {"a refusal outweighs help", {QStringLiteral("--help"), QStringLiteral("x")}, 1, "Unknown option: x"},
        {"a value version does not take", {QStringLiteral("--version=1")}, 1, "Unexpected value after '--version'."},
        {"a place that is no rectangle",
         {QStringLiteral("--place-over=1,2,3")},
         1,
         "Invalid value for '--place-over': 1,2,3"},
        {"version", {QStringLiteral("--version")}, 0, "kduserset 3.1.0\n"},
        {"help", {QStringLiteral("-h")}, 0, "--place-over <x,y,width,height>"},
        {"help with the toolkit's options", {QStringLiteral("--help-all")}, 0, "--platform <name>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UserSetRun run = runUserSet(c.arguments, {{QStringLiteral("DISPLAY"), c.display}});
        EXPECT_EQ(run.status, c.status) << run.errors.toStdString();
        // The answers name the program as it was started, here by its full path.
        QByteArray said = c.status == 0 ? run.output : run.errors;
        said.replace(kUserSetProgram.toUtf8(), "kduserset");
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_FALSE(run.errors.contains("Reinstalling")) << run.errors.toStdString();
        if (c.status == 1 && !c.said.contains("option") && !c.said.contains("value")) {
            EXPECT_EQ(run.errors.count('\n'), 1) << run.errors.toStdString();
        }
    }
}

// The value of --place-over: four whole numbers, a width and a height above 0.
TEST(UserSetProgram, APlaceIsFourWholeNumbers)
{
    const struct {
        QByteArray value;
        std::optional<QRect> rect;
    } cases[] = {
        {"10,20,300,200", QRect(10, 20, 300, 200)},
        {"-1280,-40,800,600", QRect(-1280, -40, 800, 600)},
        {" 1, 2 ,3,4", QRect(1, 2, 3, 4)},
        {"1,2,3", std::nullopt},
        {"1,2,3,4,5", std::nullopt},
        {"1,2,0,4", std::nullopt},
        {"1,2,3,-4", std::nullopt},
        {"a,2,3,4", std::nullopt},
        {"1.5,2,3,4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(WindowPlace::fromValue(c.value), c.rect);
    }
    // The main window's argument reads back as the rectangle it names.
    const QString argument = WindowPlace::argumentOf(QRect(-5, 7, 640, 480));
    ASSERT_TRUE(argument.startsWith(QStringLiteral("--place-over=")));
    EXPECT_EQ(WindowPlace::fromValue(argument.section(u'=', 1).toLatin1()), QRect(-5, 7, 640, 480));
}

class UserSetPlaceTest : public UserSetFixture
{
};

// Over the main window that started it its middle is the main window's middle; started by hand,
// it is in the middle of the screen; over a main window partly off the screen it stays on it. (The
// window's own area is placed: the frame around it is the window system's.)
TEST_F(UserSetPlaceTest, TheWindowOpensOverTheMainWindowOrInTheMiddleOfTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    frmUserSet w;
    WindowPlace::centre(&w, QRect(area.left() + 100, area.top() + 60, 620, 460));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint overMiddle = QRect(area.left() + 100, area.top() + 60, 620, 460).center();
    EXPECT_LE((w.geometry().center() - overMiddle).manhattanLength(), 1) << w.x() << ',' << w.y();
    ASSERT_LT(w.width(), area.width());

    frmUserSet byHand;
    WindowPlace::centre(&byHand);
    byHand.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&byHand));
    EXPECT_LE((byHand.geometry().center() - area.center()).manhattanLength(), 1) << byHand.x() << ',' << byHand.y();

    // A main window mostly off the screen's right and bottom edges: the window keeps inside.
    frmUserSet atTheEdge;
    WindowPlace::centre(&atTheEdge, QRect(area.right() - 300, area.bottom() - 200, 400, 300));
    atTheEdge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&atTheEdge));
    EXPECT_TRUE(area.contains(atTheEdge.geometry())) << atTheEdge.x() << ',' << atTheEdge.y();
}

// A window larger than its screen's free area is made as small as the area, never left partly off
// the screen: its own area before it shows, its frame too once the window system has told it.
TEST_F(UserSetPlaceTest, AWindowLargerThanTheScreenIsMadeAsSmallAsItsFreeArea)
{
    const StandInScreen screen(QSize(640, 480));
    struct Large : QWidget {
        QSize sizeHint() const override { return QSize(900, 700); }
    } large;
    WindowPlace::centre(&large);
    EXPECT_TRUE(screen.available().contains(large.geometry())) << large.width() << 'x' << large.height();
    large.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&large));
    WindowPlace::centre(&large);
    const QRect outer = large.frameGeometry();
    EXPECT_TRUE(screen.available().contains(outer))
        << outer.x() << ',' << outer.y() << ' ' << outer.width() << 'x' << outer.height();
}

// The program holds the user store and its own window, none of the main program's windows: it
// links the user store's library and the start it shares with the program, not the core.
TEST(UserSetProgram, TheProgramHoldsNoneOfTheMainProgramsWindows)
{
    QFile program(kUserSetProgram);
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    const QByteArray bytes = program.readAll();
    EXPECT_TRUE(bytes.contains("frmUserSet"));
    for (const char* window : {"frmMain", "frmLogin", "frmInfile", "frmQuery", "frmOptions", "frmBackup"})
        EXPECT_FALSE(bytes.contains(window)) << window;
}
