/*
 * Turns the plain help text into a PDF. helpHtml converts its line markup to HTML, and makeHelpPdf
 * lays that HTML out in a QTextDocument and prints it to an A4 PDF in the program folder's help
 * folder. A blank line, heading or title ends both the open paragraph and the open list, while a
 * list item ends only the paragraph.
 */
#include "helppdf.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

// The help text's simple markup: "# " a title, "## " a heading, "- " a list item, a blank line
// between paragraphs; other lines join the paragraph they stand in.
QString helpHtml(const QString& text)
{
    QString html = QStringLiteral("<html><body>");
    QString paragraph;
    bool inList = false;
    // flush writes out the gathered paragraph, escaped, and empties it; closeList ends an open
    // list. Each does nothing when nothing is open, so both can be called at every break.
    auto flush = [&] {
        if (!paragraph.isEmpty())
            html += QStringLiteral("<p>") + paragraph.toHtmlEscaped() + QStringLiteral("</p>");
        paragraph.clear();
    };
    auto closeList = [&] {
        if (inList)
            html += QStringLiteral("</ul>");
        inList = false;
    };
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            flush();
            closeList();
        } else if (line.startsWith(QStringLiteral("## "))) {
            flush();
            closeList();
            html += QStringLiteral("<h2>") + line.mid(3).toHtmlEscaped() + QStringLiteral("</h2>");
        } else if (line.startsWith(QStringLiteral("# "))) {
            flush();
            closeList();
            html += QStringLiteral("<h1 align=\"center\">") + line.mid(2).toHtmlEscaped() + QStringLiteral("</h1>");
        } else if (line.startsWith(QStringLiteral("- "))) {
            flush();
            if (!inList)
                html += QStringLiteral("<ul>");
            inList = true;
            html += QStringLiteral("<li>") + line.mid(2).toHtmlEscaped() + QStringLiteral("</li>");
        } else {
            paragraph += line;
        }
    }
    // The text may end without a blank line, so whatever is still open is closed here.
    flush();
    closeList();
    return html + QStringLiteral("</body></html>");
}

int fail(const QString& message)
{
    std::fprintf(stderr, "lk_buildtool: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int makeHelpPdf(int argc, char** argv)
{
    if (argc != 3)
        return 0;  // the tool's own usage check reports it
    // Only the program name reaches the GUI application. appArgc must outlive app because Qt keeps
    // a reference to the count.
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    const QString resources = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/help");

    QFile source(resources + QStringLiteral("/help/help.txt"));
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read help/help.txt"));
    const QString text = QString::fromUtf8(source.readAll());
    QDir().mkpath(out);

    QPdfWriter writer(out + QStringLiteral("/help.pdf"));
    writer.setTitle(QStringLiteral("Ledgerkeeper 帮助"));
    writer.setCreator(QStringLiteral("Ledgerkeeper"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setResolution(300);

    QTextDocument doc;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(11);
    doc.setDefaultFont(font);
    doc.setDefaultStyleSheet(QStringLiteral("h1 { font-size: 20pt; } h2 { font-size: 14pt; } p { line-height: 140%; }"));
    doc.setHtml(helpHtml(text));
    doc.print(&writer);
    // print returns nothing, so the file's existence is the only check that writing worked.
    if (!QFile::exists(out + QStringLiteral("/help.pdf")))
        return fail(QStringLiteral("help.pdf was not written"));
    return 0;
}
