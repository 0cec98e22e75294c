// Document templates: filling a DOCX template with 20 fields, filling small hostile templates
// whose cleaning once took time quadratic in their size, for ever or past a gigabyte, and
// printing one record to PDF through the office suite next to a bare headless conversion of the
// same filled file.
#include "platform/Office.h"
#include "platform/WordProcessor.h"
#include "printing/WordHostile.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray documentWith20Bookmarks()
{
    QByteArray body;
    for (int i = 0; i < 20; ++i)
        body += "<w:p><w:r><w:t>字段" + QByteArray::number(i) + "：</w:t></w:r><w:bookmarkStart w:id=\"" + QByteArray::number(i) +
                "\" w:name=\"书签" + QByteArray::number(i) + "\"/><w:r><w:t>占位</w:t></w:r><w:bookmarkEnd w:id=\"" +
                QByteArray::number(i) + "\"/></w:p>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
}

QString writeTemplate(const QTemporaryDir& dir, const QByteArray& document = documentWith20Bookmarks())
{
    const QString path = dir.filePath(QStringLiteral("t.docx"));
    QString error;
    WordProcessor::writePackage(
        path,
        {{QStringLiteral("[Content_Types].xml"),
          "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
         {QStringLiteral("_rels/.rels"),
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"word/document.xml\"/></Relationships>"},
         {QStringLiteral("word/document.xml"), document}},
        &error);
    return path;
}

QList<WordProcessor::Field> twentyFields()
{
    QList<WordProcessor::Field> fields;
    for (int i = 0; i < 20; ++i)
        fields.append({QStringLiteral("书签%1").arg(i), QStringLiteral("值 %1 <&>\n第二行").arg(i)});
    return fields;
}

void BM_FillDocx20Fields(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = writeTemplate(dir);
    const QList<WordProcessor::Field> fields = twentyFields();
    const QString target = dir.filePath(QStringLiteral("filled.docx"));
    for (auto _ : state) {
        const WordProcessor::FillResult r = WordProcessor::fillTemplate(source, target, fields);
        if (!r.ok)
            state.SkipWithError("fill failed");
    }
}
BENCHMARK(BM_FillDocx20Fields)->Unit(benchmark::kMillisecond);

// The same fill as a print runs it: in a child process held to the fill's time limit and memory
// ceiling. The difference to the one above is what the child costs.
void BM_FillDocx20FieldsBounded(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = writeTemplate(dir);
    const QList<WordProcessor::Field> fields = twentyFields();
    const QString target = dir.filePath(QStringLiteral("filled.docx"));
    for (auto _ : state) {
        const WordProcessor::FillResult r = WordProcessor::fillTemplateBounded(source, target, fields);
        if (!r.ok)
            state.SkipWithError("fill failed");
    }
}
BENCHMARK(BM_FillDocx20FieldsBounded)->Unit(benchmark::kMillisecond);

// 4,500 nested INCLUDETEXT fields whose separators and ends lie at the bottom of a chain of 990
// nested elements: a template of a few kilobytes whose every field's instruction spans the chain.
// With PAGE fields instead, the same document keeps every field: what the cleaning itself costs.
QByteArray documentWithNestedFields(const QByteArray& keyword)
{
    constexpr int kFields = 4500;
    constexpr int kDepth = 990;
    QByteArray body = "<w:p>";
    for (int i = 0; i < kFields; ++i)
        body += "<w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText> " + keyword + " \"x.docx\" </w:instrText></w:r>";
    body += QByteArray("<w:smartTag>").repeated(kDepth);
    for (int i = 0; i < kFields; ++i)
        body += "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    body += QByteArray("</w:smartTag>").repeated(kDepth) + "</w:p>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
}

void BM_FillNestedFieldsTemplate(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString source = writeTemplate(dir, documentWithNestedFields(state.range(0) ? "INCLUDETEXT" : "PAGE"));
    const QString target = dir.filePath(QStringLiteral("filled.docx"));
    state.counters["template_bytes"] = static_cast<double>(QFileInfo(source).size());
    for (auto _ : state) {
        const WordProcessor::FillResult r = WordProcessor::fillTemplate(source, target, {});
        if (!r.ok)
            state.SkipWithError("fill failed");
    }
}
BENCHMARK(BM_FillNestedFieldsTemplate)->ArgName("active")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// The hostile templates, each filled once in a child process of its own, so that one that never
// ends is stopped after a while and the child's peak memory is its own: the seconds, the peak
// resident megabytes of the child (what it shares with this process included), and whether the
// fill succeeded (1), was refused (0) or was stopped from outside (-1).
void BM_FillHostileTemplate(benchmark::State& state)
{
    constexpr int kGiveUpSeconds = 200;
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("hostile.docx"));
    QList<WordProcessor::Part> parts;
    switch (state.range(0)) {
    case 0: parts = WordHostile::twoDoctypes(); break;
    case 1: parts = WordHostile::manyCssLinks(); break;
    case 2: parts = WordHostile::manyGzipParts(); break;
    case 3: parts = WordHostile::bigSvgzPicture(); break;
    case 4: parts = WordHostile::bigSvgzEmbedded(); break;
    default: parts = WordHostile::manyObjectFolders(); break;
    }
    QString error;
    if (!WordProcessor::writePackage(source, parts, &error)) {
        state.SkipWithError("template not written");
        return;
    }
    parts.clear();
    state.counters["template_kB"] = static_cast<double>(QFileInfo(source).size()) / 1024.0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const pid_t child = ::fork();
        if (child == 0) {
            const WordProcessor::FillResult r =
                WordProcessor::fillTemplate(source, dir.filePath(QStringLiteral("filled.docx")), {});
            ::_exit(r.ok ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        while (::wait4(child, &status, WNOHANG, &usage) == 0) {
            if (clock.elapsed() > kGiveUpSeconds * 1000)
                ::kill(child, SIGKILL);
            ::usleep(2000);
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        state.counters["seconds"] = static_cast<double>(clock.elapsed()) / 1000.0;
        state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
        state.counters["filled"] = WIFEXITED(status) ? (WEXITSTATUS(status) == 0 ? 1 : 0) : -1;
    }
}
BENCHMARK(BM_FillHostileTemplate)
    ->ArgName("kind")  // 0 two DOCTYPEs, 1 CSS links, 2 gzip parts, 3 .svgz, 4 .svgz embedded, 5 ODT objects
    ->DenseRange(0, 5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The conversion of one filled copy through the program's office layer (private profile,
// time limit), after one warm-up conversion.
void BM_PrintRecordToPdf(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString filled = dir.filePath(QStringLiteral("filled.docx"));
    WordProcessor::fillTemplate(writeTemplate(dir), filled, twentyFields());
    QString pdf;
    QString error;
    if (!Office::convert(filled, QStringLiteral("pdf"), dir.path(), &pdf, &error)) {
        state.SkipWithError("office suite not available");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir work;
        WordProcessor::fillTemplate(writeTemplate(work), work.filePath(QStringLiteral("filled.docx")), twentyFields());
        if (!Office::convert(work.filePath(QStringLiteral("filled.docx")), QStringLiteral("pdf"), work.path(), &pdf, &error))
            state.SkipWithError("conversion failed");
    }
}
BENCHMARK(BM_PrintRecordToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

// A bare "soffice --headless --convert-to pdf" of the same filled file, after one warm-up run.
void BM_BareHeadlessConversion(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString filled = dir.filePath(QStringLiteral("filled.docx"));
    WordProcessor::fillTemplate(writeTemplate(dir), filled, twentyFields());
    const QStringList args{QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                           QStringLiteral("--outdir"), dir.path(), filled};
    auto convert = [&args] {
        QProcess p;
        p.start(QStringLiteral("soffice"), args);
        return p.waitForFinished(120000) && p.exitCode() == 0;
    };
    if (!convert()) {
        state.SkipWithError("soffice not available");
        return;
    }
    for (auto _ : state)
        convert();
}
BENCHMARK(BM_BareHeadlessConversion)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
