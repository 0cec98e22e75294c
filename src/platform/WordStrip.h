#pragma once
// The cleaning of a template's private copy, one routine per format: macro and script parts go,
// with every reference to them. Internal to the word-processor layer; stripMacros is its face.
#include "platform/WordProcessor.h"

namespace WordProcessor::Strip {

bool stripDocx(QList<Part>* parts, QStringList* removed, QString* error);
bool stripOdt(QList<Part>* parts, QStringList* removed, QString* error);

}  // namespace WordProcessor::Strip
