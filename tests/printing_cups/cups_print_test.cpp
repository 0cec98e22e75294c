// Printing for real: a private print server (its own configuration, spool and socket in a
// temporary folder) with a PDF-writing queue as the default printer. The handling label, the
// outgoing transfer sheet, the drawing notice and a document template go through the program's
// own printer layer; the PDFs that come out of the queue hold the record's values.
#include "support/AppFixture.h"

#include "core/modGeneral.h"
#include "platform/Office.h"
#include "platform/Printer.h"
#include "printing/word/modPrint2doc.h"
#include "registers/drawing/rptInceptDrawing_2.h"
#include "registers/incoming/rptInceptDispose_1.h"
#include "registers/outgoing/rptIssueDispose_2.h"
#include "shell/Windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace modGeneral;

namespace {

QString run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// The private print server of this test program.
class PrintServer
{
public:
    bool start(QString* why)
    {
        if (::geteuid() != 0) {
            *why = QStringLiteral("the PDF queue's backend runs only under a print server started as root");
            return false;
        }
        for (const char* tool : {"cupsd", "lpadmin", "lp"})
            if (QStandardPaths::findExecutable(QLatin1String(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}).isEmpty()) {
                *why = QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(QLatin1String(tool));
                return false;
            }
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lk-cups-XXXXXX"));
        const QString d = m_dir->path();
        // The filters run as the print user and read the spool: the folder must be passable.
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                     QFileDevice::ExeOther);
        for (const char* sub : {"spool/tmp", "cache", "state", "log", "ppd"})
            QDir().mkpath(d + u'/' + QLatin1String(sub));
        m_socket = d + QStringLiteral("/cups.sock");
        write(d + QStringLiteral("/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nErrorLog %2/log/error_log\nAccessLog %2/log/access_log\n"
                             "PageLog %2/log/page_log\nWebInterface No\nBrowsing No\nBrowseLocalProtocols none\n"
                             "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(m_socket, d));
        write(d + QStringLiteral("/cups-files.conf"),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                             "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                             "PageLog %1/log/page_log\nSandboxing Relaxed\n")
                  .arg(d));
        // The server ends with this test program, even if the program dies.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        m_daemon.start(QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")}),
                       {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                        d + QStringLiteral("/cups-files.conf")});
        if (!m_daemon.waitForStarted(10000)) {
            *why = QStringLiteral("cupsd did not start");
            return false;
        }
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(m_socket) && t.elapsed() < 20000 && m_daemon.state() == QProcess::Running)
            QThread::msleep(50);
        if (!QFileInfo::exists(m_socket)) {
            *why = QStringLiteral("cupsd did not open its socket");
            return false;
        }
        qputenv("CUPS_SERVER", m_socket.toUtf8());
        int code = 0;
        const QString said = run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QStringLiteral("lkpdf"), QStringLiteral("-E"),
                                                              QStringLiteral("-v"), QStringLiteral("cups-pdf:/"), QStringLiteral("-P"),
                                                              QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"),
                                                              // This renderer keeps the fonts' text, so the PDF's
                                                              // text can be read back.
                                                              QStringLiteral("-o"),
                                                              QStringLiteral("pdftops-renderer-default=pdftocairo")},
                                 &code);
        if (code != 0) {
            *why = QStringLiteral("lpadmin: ") + said;
            return false;
        }
        run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("lkpdf")}, &code);
        return code == 0;
    }

    void stop()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(10000)) {
                m_daemon.kill();
                m_daemon.waitForFinished(5000);
            }
        }
        qunsetenv("CUPS_SERVER");
        m_dir.reset();
    }

    bool running() const { return m_daemon.state() == QProcess::Running; }

private:
    static void write(const QString& path, const QString& text)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_socket;
    QProcess m_daemon;
};

PrintServer* g_server = nullptr;
QString g_skipReason;

// Where the PDF queue writes the jobs of this user.
QString outputFolder()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return QString::fromLocal8Bit(pw ? pw->pw_dir : "/root") + QStringLiteral("/PDF");
}

QSet<QString> pdfsNow()
{
    QSet<QString> files;
    for (const QString& f : QDir(outputFolder()).entryList({QStringLiteral("*.pdf")}, QDir::Files))
        files.insert(outputFolder() + u'/' + f);
    return files;
}

}  // namespace

class CupsPrintTest : public AppFixture
{
protected:
    static void SetUpTestSuite()
    {
        g_server = new PrintServer;
        if (!g_server->start(&g_skipReason)) {
            g_server->stop();
            delete g_server;
            g_server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        if (g_server) {
            g_server->stop();
            delete g_server;
            g_server = nullptr;
        }
    }
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_NE(g_server, nullptr) << g_skipReason.toStdString();
        // The program's real printer layer and office suite.
        Printer::setBackend(nullptr);
        Office::setBackend(nullptr);
        dialogs.printerAnswer(true);
        openDatabase();
        // The PDF queue writes every test program's jobs into one folder: test programs that run
        // at the same time take turns, so each one sees only its own PDFs.
        m_turn.setStaleLockTime(0);
        ASSERT_TRUE(m_turn.lock());
        m_before = pdfsNow();
    }
    void TearDown() override
    {
        for (const QString& f : pdfsNow() - m_before)
            QFile::remove(f);
        m_turn.unlock();
        AppFixture::TearDown();
    }

    // Waits for the queue to write the next PDF and gives its text.
    QString nextPdfText()
    {
        QElapsedTimer t;
        t.start();
        QSet<QString> fresh;
        while (t.elapsed() < 90000) {
            fresh = pdfsNow() - m_before - m_seen;
            // The queue writes the file, then the job ends: wait until it is complete.
            if (!fresh.isEmpty() && run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed().isEmpty())
                break;
            QCoreApplication::processEvents();
            QThread::msleep(200);
        }
        if (fresh.isEmpty())
            return QStringLiteral("<no PDF came out>");
        const QString pdf = *fresh.begin();
        m_seen.insert(pdf);
        EXPECT_EQ(FakePrinter::pdfPageCount(pdf), 1);
        return run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    }

    template <typename Report>
    void printReport(const char* name)
    {
        Report* report = Report::Show();
        ASSERT_NE(report, nullptr);
        report->cmdPrint_Click();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        Windows::unload(QLatin1String(name));
    }

    QLockFile m_turn{QDir::tempPath() + QStringLiteral("/lk-cups-output.lock")};
    QSet<QString> m_before;
    QSet<QString> m_seen;
};

TEST_F(CupsPrintTest, ReportLayoutsPrintThroughThePrintServer)
{
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("inceptno"), QStringLiteral("LBL-2004-0417")},
                                                  {QStringLiteral("filename"), QStringLiteral("Handling label record")},
                                                  {QStringLiteral("inceptdate"), QStringLiteral("2004-08-28 00:00:00")}}});
    printReport<rptInceptDispose_1>("rptInceptDispose_1");
    const QString label = nextPdfText();
    EXPECT_TRUE(label.contains(QStringLiteral("LBL-2004-0417"))) << label.toStdString();

    insertRows(QStringLiteral("labelofoutfile"), {{{QStringLiteral("issueno"), QStringLiteral("OUT-2004-0815")},
                                                   {QStringLiteral("filename"), QStringLiteral("Transfer sheet record")}}});
    printReport<rptIssueDispose_2>("rptIssueDispose_2");
    const QString sheet = nextPdfText();
    EXPECT_TRUE(sheet.contains(QStringLiteral("OUT-2004-0815"))) << sheet.toStdString();

    insertRows(QStringLiteral("labelofdrawing"), {{{QStringLiteral("RequisitionNo"), QStringLiteral("TZ-2004-0999")},
                                                   {QStringLiteral("drawingname"), QStringLiteral("Pump house plan")},
                                                   {QStringLiteral("drawingno"), QStringLiteral("JS-07")}}});
    printReport<rptInceptDrawing_2>("rptInceptDrawing_2");
    const QString notice = nextPdfText();
    EXPECT_TRUE(notice.contains(QStringLiteral("TZ-2004-0999"))) << notice.toStdString();
}

TEST_F(CupsPrintTest, ADocumentTemplatePrintsThroughThePrintServer)
{
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("filetype"), QStringLiteral("上级来文")},
                                                  {QStringLiteral("inceptno"), QStringLiteral("DOC-2004-0321")},
                                                  {QStringLiteral("filename"), QStringLiteral("关于年度总结的通知")}}});
    modPrint2doc::PrintRecordToWord(QStringLiteral("filetype,inceptno,filename"),
                                    home() + QStringLiteral("/sample template/kd_in.docx"), QStringLiteral("labelofinfile"), false);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    const QString text = nextPdfText();
    EXPECT_TRUE(text.contains(QStringLiteral("DOC-2004-0321"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("关于年度总结的通知"))) << text.toStdString();
}
