/*
 * Builds and writes a document-template field list file. head() lays out a boxed banner, a line
 * stamped with the creation time, and blank lines. write() uses that head to replace the file,
 * then adds the field list as a chunked INI value under the given section. The INI write comes
 * second, so the section always follows the head.
 */
#include "printing/word/WordFieldListFile.h"

#include "core/modGeneral.h"
#include "platform/CodePage.h"
#include "platform/Files.h"

#include <QFileInfo>

namespace WordFieldListFile {
namespace {

// Every banner line is padded or filled to 53 characters, then indented by 15 spaces.
constexpr int kWidth = 53;
constexpr int kIndent = 15;

QString padded(const QString& text)
{
    // leftJustified pads with spaces to 53 characters but never cuts a longer line short.
    return text.leftJustified(kWidth, u' ');
}

// The general date format: the date alone at midnight, else the date and the time.
QString generalDate(const QDateTime& when)
{
    // Midnight shows as the date alone; any other time adds H:mm:ss, with the hour not
    // zero-padded.
    if (when.time() == QTime(0, 0))
        return when.toString(QStringLiteral("yyyy-M-d"));
    return when.toString(QStringLiteral("yyyy-M-d H:mm:ss"));
}

}  // namespace

QString head(const QDateTime& when)
{
    const QString indent(kIndent, u' ');
    const QString crlf = QStringLiteral("\r\n");
    const QStringList boxed{
        QString(kWidth, u'#'),
        QString(kWidth, u' '),
        padded(QStringLiteral("     Ledgerkeeper Print Designer")),
        QStringLiteral("     Base on Ledgerkeeper 3.1"),
        padded(QStringLiteral("     Version 1.0")),
        QString(kWidth, u' '),
        QString(kWidth, u'#'),
    };
    QString text;
    for (const QString& line : boxed)
        text += indent + line + crlf;
    // The line count is seven boxed lines, one blank line, the stamp line and two blank lines,
    // which gives the eleven lines the header promises.
    text += crlf;
    text += QStringLiteral("Created or modified in ") + generalDate(when) + crlf;
    text += crlf + crlf;
    return text;
}

bool write(const QString& path, const QString& section, const QString& fieldList, const QDateTime& when)
{
    // A missing parent folder fails here, before any file is made.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return false;
    // The head is encoded by CodePage before writing.
    if (!Files::writeAtomically(path, CodePage::fromUnicode(head(when))))
        return false;
    // The overall result is whatever the INI write returns.
    return modGeneral::WriteChunkedIni(section, QStringLiteral("Fields"), fieldList, path);
}

}  // namespace WordFieldListFile
