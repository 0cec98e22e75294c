/*
 * Reads and writes the settings document's numbering data: the first- and second-level names
 * stored for the in and out sides, their codes, and the No-Style prefix of each class.
 * StoredLists::read gathers each side's type names and class lists, and FirstLevelNames and
 * SecondLevelNames derive the names the code page lists. CodesByName matches codes to names by
 * name through rename chains. The page uses it to follow name changes, and AlignCodes uses it to
 * keep stored codes on their names between two documents. WriteCodes stores the codes and rebuilds
 * every prefix through forEachPrefix and writePrefixes.
 */
#include "config/NumberingRules.h"

#include "core/modGeneral.h"
#include "platform/Profile.h"
#include "registers/common/RecordNumber.h"
#include "registers/common/TextValues.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringBuilder>

#include <functional>

namespace NumberingRules {
namespace {

const QString kNoRule = QStringLiteral("No-Rule");

QStringList listOf(const IniDocument& ini, const QString& section, const QString& key)
{
    return modGeneral::TextValues::splitList(modGeneral::ChunkedValueOf(ini, section, key));
}

int countOf(const IniDocument& ini, const QString& key)
{
    bool ok = false;
    const int n = modGeneral::IniValueOf(ini, QStringLiteral("FileType"), key).trimmed().toInt(&ok);
    // Anything but a positive integer gives 0, and larger values are capped at 32767.
    return ok && n > 0 ? qMin(n, 32767) : 0;
}

// Calls add(key, value) with the No-Style prefix of every class of the side's types that has a
// code row, in the order the prefixes are written. key and value are views of texts reused from
// one call to the next (tens of thousands of prefixes).
// classRow: the row of each class name.
void forEachPrefix(const Codes& codes, const QHash<QString, int>& classRow, const StoredLists::Side& side,
                   const QString& stylePrefix, const QString& sideCode,
                   const std::function<void(QStringView key, QStringView value)>& add)
{
    // A prefix joins comp, side code, type code and class code with the link symbol, and its key
    // is style prefix, type position and class position. Example: link '-', comp 'A', side 'I',
    // type 'T', class 'C' give 'A-I-T-C' under 'In-2-5'.
    const QString& l = codes.linkSymbol;
    QString key;
    QString value;
    QStringList positions;  // the class positions as text, made once for every type
    // Every type row is matched by name against every stored type of the side, so a name stored
    // twice gets prefixes under each position.
    for (int r = 0; r < codes.typeNames.size(); ++r) {
        // What every prefix of the type begins with, made once for all its classes.
        const QString head = codes.comp % l % sideCode % l % codes.typeCodes.value(r) % l;
        for (int t = 0; t < side.types.size(); ++t) {
            if (side.types[t] != codes.typeNames[r] || t >= side.classes.size())
                continue;
            const QString keyHead = stylePrefix % QString::number(t) % u'-';
            const QStringList& classes = side.classes[t];
            // positions grows to the longest class list met so far and is reused.
            while (positions.size() < classes.size())
                positions << QString::number(positions.size());
            for (int c = 0; c < classes.size(); ++c) {
                const int k = classRow.value(classes[c], -1);
                if (k < 0 || classes[c].isEmpty())
                    continue;
                // resize(0) keeps the buffers' capacity, so no allocation happens per prefix.
                key.resize(0);
                key.append(keyHead).append(positions[c]);
                value.resize(0);
                value.append(head).append(codes.classCodes.value(k));
                add(key, value);
            }
        }
    }
}

// Writes the prefixes of both sides into No-Style. A file without that section gets it whole at
// once, which stays fast with tens of thousands of classes; otherwise (or for a value longer
// than a written value may be) each key is set as any other.
void writePrefixes(IniDocument& ini, const Codes& codes, const StoredLists& lists)
{
    QHash<QString, int> classRow;  // each name has one row
    classRow.reserve(codes.classNames.size());
    // insert overwrites, so a repeated name keeps its last row.
    for (int k = 0; k < codes.classNames.size(); ++k)
        classRow.insert(codes.classNames[k], k);
    const auto forEach = [&](const std::function<void(QStringView, QStringView)>& add) {
        forEachPrefix(codes, classRow, lists.in, QStringLiteral("In-"), codes.inCode, add);
        forEachPrefix(codes, classRow, lists.out, QStringLiteral("Out-"), codes.outCode, add);
    };
    const QString section = QStringLiteral("No-Style");
    constexpr int kLongestWritten = 350;
    bool whole = !ini.hasSection(section);
    qsizetype count = 0;
    // This first pass runs only when the section is absent. It counts the prefixes and checks that
    // none exceeds 350 characters; a longer one switches to setting keys one by one.
    if (whole)
        forEach([&](QStringView, QStringView value) {
            whole = whole && value.size() <= kLongestWritten;
            ++count;
        });
    if (whole) {
        QStringList lines;
        lines.reserve(count);
        forEach([&](QStringView key, QStringView value) { lines.append(IniDocument::keyLine(key, value)); });
        // With nothing to write, no empty section is added.
        if (!lines.isEmpty())
            ini.appendSectionLines(section, lines);
        return;
    }
    forEach([&](QStringView key, QStringView value) {
        modGeneral::SetIniValue(ini, section, key.toString(), value.toString());
    });
}

StoredLists::Side readSide(const IniDocument& ini, const QString& typeKey, const QString& classPrefix)
{
    StoredLists::Side side;
    side.types = listOf(ini, QStringLiteral("FileType"), typeKey);
    side.count = countOf(ini, typeKey + QStringLiteral("Count"));
    // Reads as many class lists as the larger of the count and the type names. Example: count 3
    // with two names reads in-0, in-1 and in-2.
    const int lists = qMax(side.count, static_cast<int>(side.types.size()));
    side.classes.reserve(lists);
    for (int t = 0; t < lists; ++t)
        side.classes << listOf(ini, QStringLiteral("FileClass"), classPrefix + QString::number(t));
    return side;
}

}  // namespace

QString SampleText(const std::array<bool, 5>& ticked)
{
    static const char* const parts[] = {"单位", "收", "文件", "XXX", "号"};
    QString text;
    // Every part after the first is preceded by a hyphen, ticked or not, so unticked parts leave
    // runs of hyphens for FoldNumberHyphens. One trailing hyphen left after that is cut.
    for (int i = 0; i < 5; ++i) {
        if (!text.isEmpty())
            text += u'-';
        if (ticked[static_cast<size_t>(i)])
            text += QString::fromUtf8(parts[i]);
    }
    text = modGeneral::FoldNumberHyphens(text);
    if (text.endsWith(u'-'))
        text.chop(1);
    return text;
}

QStringList UniqueNames(const QStringList& names)
{
    QStringList result;
    QSet<QString> seen;
    // Order of first appearance is kept, and empty names are dropped.
    for (const QString& n : names) {
        if (n.isEmpty() || seen.contains(n))
            continue;
        seen.insert(n);
        result << n;
    }
    return result;
}

QStringList FirstLevelNames(const IniDocument& ini)
{
    // In-side names come first, then out-side ones, without repeats.
    return UniqueNames(listOf(ini, QStringLiteral("FileType"), QStringLiteral("InceptType")) +
                       listOf(ini, QStringLiteral("FileType"), QStringLiteral("IssueType")));
}

QStringList SecondLevelNames(const IniDocument& ini)
{
    return StoredLists::read(ini).secondLevelNames();
}

StoredLists StoredLists::read(const IniDocument& ini)
{
    return {readSide(ini, QStringLiteral("InceptType"), QStringLiteral("in-")),
            readSide(ini, QStringLiteral("IssueType"), QStringLiteral("out-"))};
}

QStringList StoredLists::secondLevelNames() const
{
    QStringList names;
    // Only the first count lists of each side are taken, so lists read only because there were
    // more type names are left out.
    for (const Side* side : {&in, &out})
        for (int t = 0; t < side->count; ++t)
            names += side->classes.value(t);
    return UniqueNames(names);
}

void WriteCodes(IniDocument& ini, const Codes& codes, const StoredLists& lists)
{
    using modGeneral::SetIniValue;
    SetIniValue(ini, kNoRule, QStringLiteral("Comp"), codes.comp.trimmed());
    SetIniValue(ini, kNoRule, QStringLiteral("In-Out"), codes.inCode.trimmed() + u',' + codes.outCode.trimmed());
    QStringList types, classes;
    // Codes are stored trimmed and comma-joined, then the prefixes are rebuilt.
    for (const QString& c : codes.typeCodes)
        types << c.trimmed();
    for (const QString& c : codes.classCodes)
        classes << c.trimmed();
    modGeneral::SetChunkedValue(ini, kNoRule, QStringLiteral("Type"), types.join(u','));
    modGeneral::SetChunkedValue(ini, kNoRule, QStringLiteral("Class"), classes.join(u','));
    modGeneral::CachedLinkSymbol = codes.linkSymbol;
    writePrefixes(ini, codes, lists);
}

void Renames::note(const QString& key, const QString& oldName, const QString& newName)
{
    // Only keys starting IN or OUT in any case are noted. One hyphen, as in 'in-2', marks a type
    // and more, as in 'out-2-4', a class. Keyed by new name, a later rename to the same name
    // replaces the earlier one.
    const QString head = key.section(u'-', 0, 0).toUpper();
    if (head != QLatin1String("IN") && head != QLatin1String("OUT"))
        return;
    QHash<QString, QString>& level = key.count(u'-') == 1 ? types : classes;
    level.insert(newName, oldName);
}

QStringList CodesByName(const QStringList& names, const QStringList& knownNames, const QStringList& knownCodes,
                        const QHash<QString, QString>& renamedFrom)
{
    // The names as they are known (the usual case): their codes as they stand.
    if (names == knownNames && knownCodes.size() == knownNames.size() && UniqueNames(names).size() == names.size())
        return knownCodes;
    QHash<QString, QString> known;
    for (int i = 0; i < knownNames.size() && i < knownCodes.size(); ++i)
        if (!known.contains(knownNames[i]))
            known.insert(knownNames[i], knownCodes[i]);
    QStringList codes;
    for (const QString& name : names) {
        QString from = name;
        QSet<QString> seen;  // renames back and forth end here
        // Example: with renames C→B and B→A and A known, C takes A's code. A cycle C→B→C stops at
        // the repeated C, which gets itself as code.
        while (!known.contains(from) && renamedFrom.contains(from) && !seen.contains(from)) {
            seen.insert(from);
            from = renamedFrom.value(from);
        }
        codes << known.value(from, name);
    }
    return codes;
}

void AlignCodes(const IniDocument& before, IniDocument& ini, const Renames& renames)
{
    const auto align = [&](const QString& key, const QStringList& oldNames, const QStringList& newNames,
                           const QHash<QString, QString>& renamedFrom) {
        const QStringList stored = listOf(before, kNoRule, key);
        const QStringList aligned = CodesByName(newNames, oldNames, stored, renamedFrom);
        // What the page would show from the stored list as it is: codes by position, names beyond.
        const QStringList asStored = CodesByName(newNames, newNames, stored, {});
        // A list is rewritten only where matching by name differs from matching by position, so
        // untouched documents keep their stored lists.
        if (aligned != asStored)
            modGeneral::SetChunkedValue(ini, kNoRule, key, aligned.join(u','));
    };
    align(QStringLiteral("Type"), FirstLevelNames(before), FirstLevelNames(ini), renames.types);
    align(QStringLiteral("Class"), SecondLevelNames(before), SecondLevelNames(ini), renames.classes);
}

int DigitCount(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Returns -1 for anything but a whole number from 1 to 32767; surrounding spaces are allowed.
    return ok && n >= 1 && n <= 32767 ? n : -1;
}

}  // namespace NumberingRules
