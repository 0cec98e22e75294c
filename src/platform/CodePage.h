#pragma once
// Conversion between the program's texts and the GBK code page of its files.
// GB18030 is a superset of GBK: every GBK file reads as it stands, every GBK character is
// written as its GBK bytes, and a character that GBK lacks is still written without loss.
#include <QByteArray>
#include <QString>

namespace CodePage {

// Decodes GBK/GB18030 bytes; bytes that are not valid become U+FFFD, never a failure.
QString toUnicode(const QByteArray& bytes);
// Encodes text as GB18030 bytes.
QByteArray fromUnicode(const QString& text);
// Number of bytes the text takes in the code page.
int byteLength(const QString& text);
// The longest prefix of text that fits in maxBytes bytes of the code page, never splitting a character.
QString cutToBytes(const QString& text, int maxBytes);

}  // namespace CodePage
