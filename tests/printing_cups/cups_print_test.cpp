// Printing for real: a private print server (its own configuration, spool and socket in a
// temporary folder) with a PDF-writing queue as the default printer. The handling label, the
// outgoing transfer sheet, the drawing notice and a document template go through the program's
// own printer layer; the PDFs that come out of the queue hold the record's values.
#include "support/AppFixture.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Office.h"
#include "platform/Printer.h"
#include "printing/word/modPrint2doc.h"
#include "registers/drawing/rptInceptDrawing_2.h"
#include "registers/incoming/rptInceptDispose_1.h"
#include "registers/outgoing/rptIssueDispose_2.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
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

// The PDF files in the queue's output folder, each with what tells a rewritten file from the one
// that was there before under the same name.
using PdfFiles = QHash<QString, QString>;
PdfFiles pdfsNow()
{
    PdfFiles files;
    for (const QFileInfo& f : QDir(outputFolder()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        files.insert(f.absoluteFilePath(),
                     QStringLiteral("%1/%2").arg(f.size()).arg(f.lastModified().toMSecsSinceEpoch()));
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
        // The PDF queue writes every program's jobs into one folder.
        m_turn.setStaleLockTime(0);
        ASSERT_TRUE(m_turn.lock());
        m_known = pdfsNow();
    }
    void TearDown() override
    {
        for (const QString& f : m_ours)
            QFile::remove(f);
        m_turn.unlock();
        AppFixture::TearDown();
    }

    // Waits for the queue to write this test's next PDF, told apart by a text it holds, and gives
    // its text. Files that were there before, also under the same name, and PDFs that other
    // programs print meanwhile are passed over (and left alone).
    QString nextPdfText(const QString& marker)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 90000) {
            // The queue writes the file, then the job ends: look once this server's queue is empty.
            if (run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed().isEmpty()) {
                const PdfFiles now = pdfsNow();
                for (auto it = now.begin(); it != now.end(); ++it) {
                    if (m_known.value(it.key()) == it.value())
                        continue;
                    m_known.insert(it.key(), it.value());
                    const QString text = run(QStringLiteral("pdftotext"), {it.key(), QStringLiteral("-")});
                    if (!text.contains(marker))
                        continue;
                    m_ours.insert(it.key());
                    m_lastPdf = it.key();
                    EXPECT_EQ(FakePrinter::pdfPageCount(it.key()), 1);
                    return text;
                }
            }
            QCoreApplication::processEvents();
            QThread::msleep(200);
        }
        return QStringLiteral("<no PDF holding ") + marker + QStringLiteral(" came out>");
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

    // Test programs that run at the same time take turns, so that one never rewrites a file of
    // the same name that another is about to read.
    QLockFile m_turn{QDir::tempPath() + QStringLiteral("/lk-cups-output.lock")};
    PdfFiles m_known;     // the files looked at, as they were then
    QSet<QString> m_ours;  // the files that held this test's output
    QString m_lastPdf;
};

TEST_F(CupsPrintTest, ReportLayoutsPrintThroughThePrintServer)
{
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("inceptno"), QStringLiteral("LBL-2004-0417")},
                                                  {QStringLiteral("filename"), QStringLiteral("Handling label record")},
                                                  {QStringLiteral("inceptdate"), QStringLiteral("2004-08-28 00:00:00")}}});
    printReport<rptInceptDispose_1>("rptInceptDispose_1");
    const QString label = nextPdfText(QStringLiteral("LBL-2004-0417"));
    EXPECT_TRUE(label.contains(QStringLiteral("LBL-2004-0417"))) << label.toStdString();

    insertRows(QStringLiteral("labelofoutfile"), {{{QStringLiteral("issueno"), QStringLiteral("OUT-2004-0815")},
                                                   {QStringLiteral("filename"), QStringLiteral("Transfer sheet record")}}});
    printReport<rptIssueDispose_2>("rptIssueDispose_2");
    const QString sheet = nextPdfText(QStringLiteral("OUT-2004-0815"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("OUT-2004-0815"))) << sheet.toStdString();

    insertRows(QStringLiteral("labelofdrawing"), {{{QStringLiteral("RequisitionNo"), QStringLiteral("TZ-2004-0999")},
                                                   {QStringLiteral("drawingname"), QStringLiteral("Pump house plan")},
                                                   {QStringLiteral("drawingno"), QStringLiteral("JS-07")}}});
    printReport<rptInceptDrawing_2>("rptInceptDrawing_2");
    const QString notice = nextPdfText(QStringLiteral("TZ-2004-0999"));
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
    const QString text = nextPdfText(QStringLiteral("DOC-2004-0321"));
    EXPECT_TRUE(text.contains(QStringLiteral("DOC-2004-0321"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("关于年度总结的通知"))) << text.toStdString();
}

// The daemon numbers its jobs from 1 again and names its output after the job: a file that an
// earlier print left under that name, and a PDF that another program prints meanwhile, never
// hide this test's own output.
TEST_F(CupsPrintTest, ItsOwnOutputIsFoundWhateverTheOutputFolderHolds)
{
    const auto print = [this](const QString& number) {
        Db::exec(DbConnection(), QStringLiteral("DELETE FROM labelofinfile"));
        insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("inceptno"), number},
                                                      {QStringLiteral("filename"), QStringLiteral("Folder check record")}}});
        modPrint2doc::PrintRecordToWord(QStringLiteral("inceptno,filename"), home() + QStringLiteral("/sample template/kd_in.docx"),
                                        QStringLiteral("labelofinfile"), false);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        return nextPdfText(number);
    };
    const QString first = print(QStringLiteral("FIRST-0001"));
    ASSERT_TRUE(first.contains(QStringLiteral("FIRST-0001"))) << first.toStdString();
    const QString own = m_lastPdf;
    const QString firstCopy = home() + QStringLiteral("/first.pdf");
    ASSERT_TRUE(QFile::copy(own, firstCopy));

    // A new run finds stale files under the names its jobs get (the queue numbers its output
    // after the daemon's job number)...
    QStringList staleNames{own};
    static const QRegularExpression job(QStringLiteral("job_(\\d+)"));
    if (const QRegularExpressionMatch m = job.match(own); m.hasMatch())
        staleNames << QString(own).replace(m.capturedStart(1), m.capturedLength(1), QString::number(m.captured(1).toInt() + 1));
    for (const QString& name : staleNames) {
        QFile stale(name);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("%PDF-1.4 left behind by an earlier print\n");
        stale.close();
        m_ours.insert(name);  // removed at the end
    }
    m_known = pdfsNow();
    // ...and another program's PDF comes out while its own job prints.
    const QString other = outputFolder() + QStringLiteral("/other-program-%1.pdf").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::copy(firstCopy, other));

    const QString second = print(QStringLiteral("SECOND-0002"));
    EXPECT_TRUE(second.contains(QStringLiteral("SECOND-0002"))) << second.toStdString();
    EXPECT_TRUE(QFileInfo::exists(other));
    QFile::remove(other);
}
