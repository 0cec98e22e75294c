// Handing a finished file to the spooler: the window goes on (repaints, runs its timers) under a
// busy pointer while a slow spooler works, the job carries its title, and a refusal is reported.
#include "platform/Printer.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace {

class CountingWindow : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

QString writeScript(const QString& path, const QString& body)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body.toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

}  // namespace

TEST(PrinterSpoolTest, ASlowSpoolerNeverFreezesTheWindow)
{
    QTemporaryDir dir;
    const QString ticked = dir.filePath(QStringLiteral("ticked"));
    const QString argsFile = dir.filePath(QStringLiteral("args"));
    // A spooler that notes its arguments, then finishes only after the window's timer has run
    // (and gives up after ten seconds, as it would when the window is frozen).
    const QString lp = writeScript(
        dir.filePath(QStringLiteral("lp")),
        QStringLiteral("printf '%s\\n' \"$@\" > '%1'\ni=0\nwhile [ ! -e '%2' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                       "[ -e '%2' ] || exit 3\necho 'request id is lkpdf-7'\n")
            .arg(argsFile, ticked));

    CountingWindow window;
    window.resize(100, 100);
    window.show();
    QCoreApplication::processEvents();
    int paintsBefore = -1;
    Qt::CursorShape pointer = Qt::ArrowCursor;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &window, [&] {
        paintsBefore = window.paints;
        window.repaint();
        if (const QCursor* c = QGuiApplication::overrideCursor())
            pointer = c->shape();
        QFile(ticked).open(QIODevice::WriteOnly);
    });
    timer.start(100);

    Printer::Error error;
    const QString pdf = dir.filePath(QStringLiteral("记录 1.pdf"));
    EXPECT_TRUE(Printer::spool(lp, QStringLiteral("lkpdf"), pdf, QStringLiteral("kd_in"), &error))
        << error.description.toStdString();
    EXPECT_GE(paintsBefore, 0) << "the window's timer did not run while the spooler worked";
    EXPECT_GT(window.paints, paintsBefore);
    EXPECT_EQ(pointer, Qt::BusyCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QFile args(argsFile);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("-d"), QStringLiteral("lkpdf"), QStringLiteral("-t"), QStringLiteral("kd_in"),
                           QStringLiteral("--"), pdf}));
}

TEST(PrinterSpoolTest, ARefusedOrMissingSpoolerIsReportedAsAFailedJob)
{
    QTemporaryDir dir;
    struct Case {
        QString lp;
        const char* said;  // part of the description
    };
    const Case cases[] = {
        {writeScript(dir.filePath(QStringLiteral("refusing")), QStringLiteral("echo 'lp: The printer is not accepting jobs.'\nexit 1\n")),
         "not accepting jobs"},
        {dir.filePath(QStringLiteral("no-such-lp")), "lp"},
    };
    for (const Case& c : cases) {
        Printer::Error error;
        EXPECT_FALSE(Printer::spool(c.lp, QStringLiteral("lkpdf"), dir.filePath(QStringLiteral("a.pdf")), QStringLiteral("t"), &error));
        EXPECT_EQ(error.number, Printer::kJobFailed);
        EXPECT_TRUE(error.description.contains(QLatin1String(c.said))) << error.description.toStdString();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}
