#pragma once
// The cleaning of a template's private copy, one routine per format: macro and script parts go,
// with every reference to them, and so does everything that would load or link something from
// outside the package or run something. Internal to the word-processor layer;
// stripMacrosAndLinks is its face.
#include "platform/WordProcessor.h"

#include <pugixml.hpp>

namespace WordProcessor::Strip {

bool stripDocx(QList<Part>* parts, QStringList* removed, QString* error);
bool stripOdt(QList<Part>* parts, QStringList* removed, QString* error);

// Neutralises the fields of a DOCX part that load a file or a picture, talk to another program,
// query a database, run a macro or link anywhere but the web or mail: the field goes with its
// instruction, its last result stays as plain text. Each is reported as "part → instruction".
bool neutraliseFields(pugi::xml_document& doc, const QString& partName, QStringList* removed);

}  // namespace WordProcessor::Strip
