#pragma once
// The cleaning of a template's private copy, one routine per format: macro and script parts go,
// with every reference to them, and so does everything that would load or link something from
// outside the package or run something. Internal to the word-processor layer;
// stripMacrosAndLinks is its face.
#include "platform/WordProcessor.h"

#include <QSet>

#include <pugixml.hpp>

namespace WordProcessor::Strip {

// depth counts the packages around this one (0 for the template itself).
bool stripDocx(QList<Part>* parts, QStringList* removed, QString* error, int depth);
bool stripOdt(QList<Part>* parts, QStringList* removed, QString* error, int depth);

// Documents inside the package (embedded objects, a chunk imported from another document,
// objects stored as packages), told by their content: a DOCX or ODT package is cleaned by the
// same rules, however deep, and what it lost is reported as "part → what went". Any other
// package, one that cannot be cleaned and an object of the older binary formats (a compound
// file, whose streams are not read here) go whole: their keys are added to dropped, for the
// caller to take them out with every reference to them. The object's preview picture stays, so
// the printout shows what the document showed.
void cleanEmbedded(QList<Part>* parts, int depth, QSet<QString>* dropped, QStringList* removed);

// Neutralises the fields of a DOCX part that load a file or a picture, talk to another program,
// query a database, run a macro or link anywhere but the web or mail: the field goes with its
// instruction, its last result stays as plain text. Each is reported as "part → instruction".
bool neutraliseFields(pugi::xml_document& doc, const QString& partName, QStringList* removed);

// Whether a part (or a picture written into one) is an SVG picture, told by its content.
bool isSvg(const QByteArray& data);
// Whether a part (or a picture) whose first element is another holds an SVG picture further in:
// XML, compressed or not, with an svg element anywhere. The office suite takes data for an SVG
// picture by marks near its start and then draws every svg element it meets, whatever holds it:
// such data is held to the SVG rule as well as to the rules of what it is.
bool holdsSvg(const QByteArray& data);
// Takes out of an SVG picture every link that leads out of it, whatever the scheme or spelling:
// an element that only shows what its link names goes whole, any other loses the link, and a
// style sheet instruction that loads something refuses the template (a style sheet is not
// rewritten here). Links to a fragment of the picture ("#id") and "data:" links stay; a "data:"
// SVG picture inside is held to the same rule. Each removal is reported as "part → link".
bool cleanSvg(QByteArray& data, const QString& partName, QStringList* removed, QString* error);

}  // namespace WordProcessor::Strip
