#pragma once
// The numbering rule of kd.ini (section No-Rule) and the ready-made number prefixes of every
// type and class (section No-Style): the names that get a code, the sample number of the
// numbering page, and the writing of the codes and prefixes.
#include <QString>
#include <QStringList>

#include <array>

class IniDocument;

namespace NumberingRules {

// The sample of the numbering page for the ticked parts unit, base class, class, serial, end.
QString SampleText(const std::array<bool, 5>& ticked);

// The names in their order without empty ones and without repeats (whole names, letter case
// counting, the same comparison the prefixes are written with).
QStringList UniqueNames(const QStringList& names);
// The first-level names (incoming types, then outgoing types) and the second-level names (the
// class lists of every incoming type up to its count, then of every outgoing type), both
// without repeats.
QStringList FirstLevelNames(const IniDocument& ini);
QStringList SecondLevelNames(const IniDocument& ini);

struct Codes {
    QString comp;        // unit code as typed
    QString inCode;      // incoming code as typed
    QString outCode;     // outgoing code as typed
    QString linkSymbol;  // trimmed
    QStringList typeNames, typeCodes;    // first-level rows
    QStringList classNames, classCodes;  // second-level rows
};
// Writes Comp, In-Out, Type and Class of No-Rule, then the No-Style prefix of every incoming and
// outgoing class of the class lists that ini holds.
void WriteCodes(IniDocument& ini, const Codes& codes);

// A digit count as typed: a whole number from 1 to 32767, else -1.
int DigitCount(const QString& text);

}  // namespace NumberingRules
