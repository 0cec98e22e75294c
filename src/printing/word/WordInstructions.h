#pragma once
// The document that the template editor opens when the user starts a new document template: what
// to do, and one marker "  [caption]" per chosen field, all markers in one paragraph.
#include "platform/WordProcessor.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace WordInstructions {

// The paragraphs: the field list file's name, the two bold 12-point paragraphs of instructions
// (naming the user's template folder), an empty paragraph, and the 10.5-point markers.
QList<WordProcessor::Paragraph> paragraphs(const QString& fieldFileName, const QString& userFolder,
                                           const QStringList& captions);

}  // namespace WordInstructions
