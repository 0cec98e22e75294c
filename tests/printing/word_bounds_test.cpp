// The work on a template is bounded: hostile templates are filled or refused at once, a gzip'd
// picture is judged as a lenient reader reads it, all a template unpacks to counts against one
// budget, and a print's fill that runs past its time limit or memory ceiling stops with a message.
#include "WordFixtures.h"
#include "WordHostile.h"

#include "support/AppFixture.h"

#include "core/modGeneral.h"
#include "platform/Process.h"
#include "platform/WordProcessor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace WordProcessor;
using namespace WordFixtures;

namespace {

// A fill that never ends must fail its test, not hang the run: each case runs in a child that
// an alarm ends after this long, far beyond what any of them takes.
constexpr unsigned kGuardSeconds = 30;

struct Guarded {
    bool ended = false;     // the check ran to its end before the alarm
    std::string failure;    // what the check found wrong, empty when nothing
    double peakMegabytes = 0;  // the child's peak resident memory, what it shares with this process included
};

Guarded runGuarded(const std::function<std::string()>& check)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {false, "no pipe", 0};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        ::alarm(kGuardSeconds);
        const std::string failure = check();
        const bool written = ::write(fds[1], failure.data(), failure.size()) == static_cast<ssize_t>(failure.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    Guarded guarded;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        guarded.failure.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    guarded.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    guarded.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return guarded;
}

// What a gzip stream holds, read with every check zlib makes; empty when one fails.
QByteArray strictGunzip(const QByteArray& in)
{
    z_stream stream{};
    inflateInit2(&stream, 16 + MAX_WBITS);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    stream.avail_in = static_cast<uInt>(in.size());
    QByteArray out;
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    return rc == Z_STREAM_END && stream.avail_in == 0 ? out : QByteArray();
}

QByteArray odtStylesWithBackground(const QByteArray& picture)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:styles><draw:fill-image "
           "draw:name=\"page\"><office:binary-data>" +
           picture.toBase64() + "</office:binary-data></draw:fill-image></office:styles></office:document-styles>";
}

QByteArray backgroundOf(const QByteArray& styles)
{
    const qsizetype from = styles.indexOf("<office:binary-data>") + 20;
    return QByteArray::fromBase64(styles.mid(from, styles.indexOf('<', from) - from));
}

}  // namespace

TEST(WordBounds, HostileTemplatesAreFilledOrRefusedAtOnce)
{
    const struct {
        const char* label;
        QList<Part> (*make)();
        const char* refusal;  // a piece of the refusal; nullptr when the template is filled
    } cases[] = {
        {"two document type declarations, the second never ended", WordHostile::twoDoctypes, "结构部分无法读取"},
        {"20,000 data: links in one style attribute", WordHostile::manyCssLinks, nullptr},
        // The sizes below are smaller than those first reported, to keep the test quick, and
        // still far beyond what a template of that size may unpack to.
        {"100 parts that start like gzip and unpack to 32 MiB each", [] { return WordHostile::manyGzipParts(32); },
         nullptr},
        {".svgz of a 20 MiB picture", [] { return WordHostile::bigSvgzPicture(20); }, "解压后总量过大"},
        {"the same .svgz two documents deep", [] { return WordHostile::bigSvgzEmbedded(20); }, "解压后总量过大"},
        {"an ODT manifest naming 100,000 embedded documents", WordHostile::manyObjectFolders, nullptr},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString source = dir.filePath(QStringLiteral("hostile.docx"));
        const QString target = dir.filePath(QStringLiteral("filled.docx"));
        QFile::remove(target);
        ASSERT_TRUE(write(source, c.make()));
        ASSERT_LT(QFile(source).size(), 1024 * 1024);
        const Guarded run = runGuarded([&]() -> std::string {
            const FillResult r = fillTemplate(source, target, {});
            if (!c.refusal)
                return r.ok ? std::string() : "refused: " + r.error.toStdString();
            if (r.ok)
                return "filled, not refused";
            return r.error.contains(QString::fromUtf8(c.refusal)) ? std::string() : "refused with " + r.error.toStdString();
        });
        EXPECT_TRUE(run.ended) << "the fill did not end within " << kGuardSeconds << " s";
        EXPECT_EQ(run.failure, "");
        // The sanitizers' shadow memory would count here too.
        if (Process::childMemoryBounded()) {
            EXPECT_LT(run.peakMegabytes, 300.0);
        }
    }
}

TEST(WordBounds, AGzipPictureIsJudgedAsALenientReaderReadsIt)
{
    const QByteArray picture = WordHostile::svgWith("<image xlink:href=\"file:///etc/passwd\"/><rect id=\"keep\"/>");
    const QByteArray whole = WordHostile::gzipped(picture);
    QByteArray wrongChecksum = whole;
    wrongChecksum[whole.size() - 8] = static_cast<char>(wrongChecksum[whole.size() - 8] ^ 0x5A);
    const qsizetype split = picture.indexOf("<image");
    const struct {
        const char* label;
        QByteArray data;
    } streams[] = {
        {"wrong checksum", wrongChecksum},
        {"no trailer", whole.chopped(8)},
        {"the link in a second member", WordHostile::gzipped(picture.left(split)) + WordHostile::gzipped(picture.mid(split))},
    };
    QTemporaryDir dir;
    for (const auto& s : streams) {
        SCOPED_TRACE(s.label);
        for (const char* name : {"word/media/image1.svgz", "word/media/image1.svg"}) {
            SCOPED_TRACE(name);
            const Filled f = fillParts(dir, "docx", WordHostile::docxWith(QString::fromUtf8(name), s.data), ".docx");
            EXPECT_EQ(lines(f.result.strippedParts), lines({reference(name, "file:///etc/passwd")}));
            // Written back as it was read and checked: a whole stream, without the link.
            const QByteArray kept = strictGunzip(partData(f.parts, QString::fromUtf8(name)));
            EXPECT_TRUE(kept.contains("id=\"keep\"")) << kept.toStdString();
            EXPECT_FALSE(kept.contains("passwd")) << kept.toStdString();
        }
        QList<Part> odt = withPart(odtParts("<text:p>正文</text:p>"), QStringLiteral("styles.xml"),
                                   odtStylesWithBackground(s.data));
        const Filled f = fillParts(dir, "odt", odt, ".odt");
        EXPECT_EQ(lines(f.result.strippedParts), lines({reference("styles.xml", "file:///etc/passwd")}));
        const QByteArray background = strictGunzip(backgroundOf(partData(f.parts, QStringLiteral("styles.xml"))));
        EXPECT_TRUE(background.contains("id=\"keep\"")) << background.toStdString();
        EXPECT_FALSE(background.contains("passwd")) << background.toStdString();
    }
    // A part that starts like gzip but whose header no reader of ours takes: a laxer reader might
    // still find a picture in it, so it is refused.
    QByteArray badHeader = whole;
    badHeader[3] = static_cast<char>(0xE0);  // flags that no gzip writer sets
    QTemporaryDir refused;
    EXPECT_TRUE(refusal(refused, "bad header", WordHostile::docxWith(QStringLiteral("word/media/a.png"), badHeader), ".docx")
                    .contains(QStringLiteral("无法解压")));
}

TEST(WordBounds, EverythingATemplateUnpacksToCountsAgainstOneBudget)
{
    // Each piece alone is well within the zip's limits, and the .svgz pictures are small parts;
    // together they unpack to 40 MiB from a template of a few kilobytes.
    const QByteArray picture = WordHostile::gzipped(WordHostile::svgWith(QByteArray(4 * 1024 * 1024, ' ')));
    QList<Part> parts = docxParts("<w:p/>");
    for (int i = 0; i < 10; ++i)
        parts.append({QStringLiteral("word/media/image%1.svgz").arg(i), picture});
    QTemporaryDir dir;
    EXPECT_TRUE(refusal(dir, "ten pictures", parts, ".docx").contains(QStringLiteral("解压后总量过大")));
    // Three of them are no burden.
    parts.resize(6);
    const Filled f = fillParts(dir, "three pictures", parts, ".docx");
    EXPECT_TRUE(f.result.ok);
}

class WordBoundsTest : public AppFixture
{
protected:
    void TearDown() override
    {
        resetFillBoundsForTests();
        Process::stopChildren(false);
        AppFixture::TearDown();
    }
};

TEST_F(WordBoundsTest, APrintsFillPastItsBoundsStopsWithAMessageAndLeavesNoCopy)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("t.docx"));
    const QString target = dir.filePath(QStringLiteral("filled.docx"));
    ASSERT_TRUE(write(source, docxParts("<w:p><w:bookmarkStart w:id=\"1\" w:name=\"编号\"/><w:r><w:t>占位</w:t></w:r>"
                                        "<w:bookmarkEnd w:id=\"1\"/></w:p>")));
    const FillResult filled = fillTemplateBounded(source, target, {{QStringLiteral("编号"), QStringLiteral("N-7")},
                                                                   {QStringLiteral("没有"), QStringLiteral("x")}});
    ASSERT_TRUE(filled.ok) << filled.error.toStdString();
    EXPECT_EQ(filled.missing, QStringList{QStringLiteral("没有")});
    EXPECT_EQ(paragraphTexts(target), QStringList{QStringLiteral("N-7")});

    const struct {
        const char* label;
        std::function<void()> arrange;
        const char* message;
    } cases[] = {
        {"past the time limit", [] { setFillBoundsForTests({0, 1LL << 30}); }, "用时超过了 0 秒的上限"},
        {"the program ends", [] { Process::stopChildren(); }, "程序正在退出"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(target);
        c.arrange();
        const FillResult r = fillTemplateBounded(source, target, {});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.message))) << r.error.toStdString();
        EXPECT_FALSE(QFile::exists(target));
        resetFillBoundsForTests();
        Process::stopChildren(false);
    }
}

TEST_F(WordBoundsTest, AFillPastItsMemoryCeilingStopsWithAMessage)
{
    if (!Process::childMemoryBounded())
        GTEST_SKIP() << "the address sanitizer's shadow memory is beyond any ceiling of a child's own";
    // Memory that this test program freed before counts as taken and may be used beyond the
    // ceiling: the case runs in a fresh copy of the program, which has freed little.
    if (qEnvironmentVariableIsEmpty("LK_FRESH_CEILING_RUN")) {
        QProcess fresh;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LK_FRESH_CEILING_RUN"), QStringLiteral("1"));
        fresh.setProcessEnvironment(environment);
        fresh.setProcessChannelMode(QProcess::MergedChannels);
        fresh.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=WordBoundsTest.AFillPastItsMemoryCeilingStopsWithAMessage")});
        ASSERT_TRUE(fresh.waitForFinished(120000));
        EXPECT_EQ(fresh.exitCode(), 0) << fresh.readAll().toStdString();
        return;
    }
    // 3 MB of text that compresses as little as real text does, within every limit of the zip.
    QByteArray text;
    text.reserve(3 * 1024 * 1024 + 16);
    quint32 seed = 7;
    while (text.size() < 3 * 1024 * 1024) {
        seed = seed * 1103515245u + 12345u;
        text += QByteArray::number(seed >> 8) + ' ';
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("big.docx"));
    const QString target = dir.filePath(QStringLiteral("filled.docx"));
    ASSERT_TRUE(write(source, docxParts("<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>")));
    text.clear();
    setFillBoundsForTests({60 * 1000, 1LL * 1024 * 1024});
    const FillResult r = fillTemplateBounded(source, target, {});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("1 MB"))) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(WordBoundsTest, TheBoundsAreInstallationSettings)
{
    const FillBounds defaults;
    EXPECT_EQ(fillBounds().timeoutMs, defaults.timeoutMs);
    EXPECT_EQ(fillBounds().memoryBytes, defaults.memoryBytes);
    const QString ini = home() + QStringLiteral("/ledgerkeeper.ini");
    modGeneral::WriteIni(QStringLiteral("Installation"), QStringLiteral("FillTimeLimit"), QStringLiteral("7"), ini);
    modGeneral::WriteIni(QStringLiteral("Installation"), QStringLiteral("FillMemoryLimit"), QStringLiteral("300"), ini);
    EXPECT_EQ(fillBounds().timeoutMs, 7000);
    EXPECT_EQ(fillBounds().memoryBytes, 300LL * 1024 * 1024);
    modGeneral::WriteIni(QStringLiteral("Installation"), QStringLiteral("FillTimeLimit"), QStringLiteral("-1"), ini);
    modGeneral::WriteIni(QStringLiteral("Installation"), QStringLiteral("FillMemoryLimit"), QStringLiteral("many"), ini);
    EXPECT_EQ(fillBounds().timeoutMs, defaults.timeoutMs);
    EXPECT_EQ(fillBounds().memoryBytes, defaults.memoryBytes);
}
