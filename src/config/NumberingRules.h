#pragma once
// The numbering rule of kd.ini (section No-Rule) and the ready-made number prefixes of every
// type and class (section No-Style): the names that get a code, the sample number of the
// numbering page, and the writing of the codes and prefixes.
#include <QHash>
#include <QList>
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

// The type and class lists of kd.ini read once, for the steps that each walk all of them.
struct StoredLists {
    struct Side {
        QStringList types;
        int count = 0;                 // the stored type count
        QList<QStringList> classes;    // of every type up to its list or its count
    };
    Side in, out;
    static StoredLists read(const IniDocument& ini);
    QStringList secondLevelNames() const;  // as SecondLevelNames
};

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
// lists: those of ini as StoredLists::read reads them.
void WriteCodes(IniDocument& ini, const Codes& codes, const StoredLists& lists);

// Class renames made in the settings window, new name → old name, for the first level (types)
// and the second level (classes). A code belongs to a name: a renamed class keeps its code.
struct Renames {
    QHash<QString, QString> types;
    QHash<QString, QString> classes;
    // Records a rename of the node keyed key ("IN-t", "OUT-t-c" …; drawing nodes have no code).
    void note(const QString& key, const QString& oldName, const QString& newName);
};

// The code of each name: the code it has among the known rows (names and codes by position),
// else that of the name it was renamed from (followed back over several renames), else the name
// itself, as a row without a stored code shows.
QStringList CodesByName(const QStringList& names, const QStringList& knownNames, const QStringList& knownCodes,
                        const QHash<QString, QString>& renamedFrom);

// After the class lists of ini were rewritten (before: the document as it was), the stored type
// and class codes of No-Rule, kept by position, are put in the order of the new names, so that
// every name keeps its code. A list whose stored order still fits is left as it is.
void AlignCodes(const IniDocument& before, IniDocument& ini, const Renames& renames);

// A digit count as typed: a whole number from 1 to 32767, else -1.
int DigitCount(const QString& text);

}  // namespace NumberingRules
