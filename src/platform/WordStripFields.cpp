#include "platform/WordStrip.h"
#include "platform/WordXml.h"

#include <cstring>
#include <vector>

namespace WordProcessor::Strip {
namespace {

using namespace WordProcessor::Xml;

// The field's type: the first word of its instruction, in upper case.
QString fieldKeyword(const QString& instruction)
{
    qsizetype i = 0;
    while (i < instruction.size() && (instruction[i].isSpace() || instruction[i] == u'"'))
        ++i;
    qsizetype j = i;
    while (j < instruction.size() && !instruction[j].isSpace() && instruction[j] != u'\\' && instruction[j] != u'"')
        ++j;
    return instruction.mid(i, j - i).toUpper();
}

// The words of an instruction after its type: quoted texts whole, switches as they stand.
QStringList fieldArguments(const QString& instruction)
{
    QStringList words;
    qsizetype i = 0;
    while (i < instruction.size()) {
        if (instruction[i].isSpace()) {
            ++i;
        } else if (instruction[i] == u'"') {
            const qsizetype end = instruction.indexOf(u'"', i + 1);
            words.append(instruction.mid(i + 1, (end < 0 ? instruction.size() : end) - i - 1));
            i = end < 0 ? instruction.size() : end + 1;
        } else {
            qsizetype j = i;
            while (j < instruction.size() && !instruction[j].isSpace() && instruction[j] != u'"')
                ++j;
            words.append(instruction.mid(i, j - i));
            i = j;
        }
    }
    if (!words.isEmpty())
        words.removeFirst();
    return words;
}

// Where a HYPERLINK field leads: its first argument that is neither a switch nor the value of one
// (\l names a bookmark, \o a tip, \t a frame); empty for a link inside the document.
QString hyperlinkTarget(const QString& instruction)
{
    const QStringList words = fieldArguments(instruction);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString word = words[i].toLower();
        if (word == QLatin1String("\\l") || word == QLatin1String("\\o") || word == QLatin1String("\\t"))
            ++i;
        else if (!word.startsWith(u'\\'))
            return words[i];
    }
    return {};
}

// Fields that bring in another file or picture, talk to another program (DDE, linked objects),
// query a database, list another document's entries or run a macro when clicked; and hyperlinks
// to anything but a web or mail address.
bool isActiveField(const QString& instruction)
{
    const QString keyword = fieldKeyword(instruction);
    for (const char* active : {"INCLUDETEXT", "INCLUDE", "INCLUDEPICTURE", "IMPORT", "DDE", "DDEAUTO", "LINK",
                               "MACROBUTTON", "DATABASE", "RD"})
        if (keyword == QLatin1String(active))
            return true;
    if (keyword == QLatin1String("HYPERLINK")) {
        const QString target = hyperlinkTarget(instruction);
        return !target.isEmpty() && !isWebUrl(target.toUtf8().constData());
    }
    return false;
}

struct OpenField {
    pugi::xml_node begin;
    pugi::xml_node separate;
    QString instruction;
    // The instruction starts with a field of its own, whose result would name the type.
    bool computed = false;
    std::vector<pugi::xml_node> codes;
};

struct ClosedField {
    pugi::xml_node begin;
    pugi::xml_node separate;
    pugi::xml_node end;
};

QByteArray attributeValue(pugi::xml_node n, const char* local)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(localName(a.name()), local) == 0)
            return QByteArray(a.value());
    return {};
}

bool isProperties(pugi::xml_node n)
{
    return localIs(n, "pPr") || localIs(n, "rPr");
}

// Takes a field mark or instruction out, with its run when the run holds nothing else.
void removeMark(pugi::xml_node mark)
{
    pugi::xml_node run = mark.parent();
    bool alone = localIs(run, "r");
    for (pugi::xml_node c = run.first_child(); c && alone; c = c.next_sibling())
        alone = c == mark || isProperties(c);
    if (alone)
        run.parent().remove_child(run);
    else
        run.remove_child(mark);
}

}  // namespace

bool neutraliseFields(pugi::xml_document& doc, const QString& partName, QStringList* removed)
{
    std::vector<OpenField> open;
    std::vector<ClosedField> closed;
    std::vector<pugi::xml_node> simple;
    for (pugi::xml_node n = doc.first_child(); n; n = nextInto(n)) {
        if (localIs(n, "fldSimple")) {
            const QString instruction = QString::fromUtf8(attributeValue(n, "instr"));
            if (isActiveField(instruction)) {
                removed->append(removedReference(partName, instruction.simplified()));
                simple.push_back(n);
            }
        } else if (localIs(n, "instrText") || localIs(n, "delInstrText")) {
            if (!open.empty() && !open.back().separate) {
                open.back().instruction += QString::fromUtf8(n.child_value());
                open.back().codes.push_back(n);
            }
        } else if (localIs(n, "fldChar")) {
            const QByteArray type = attributeValue(n, "fldCharType");
            if (type == "begin") {
                if (!open.empty() && !open.back().separate && open.back().instruction.trimmed().isEmpty())
                    open.back().computed = true;
                open.push_back({n, {}, {}, false, {}});
            } else if (type == "separate") {
                if (!open.empty() && !open.back().separate)
                    open.back().separate = n;
            } else if (type == "end" && !open.empty()) {
                const OpenField field = open.back();
                open.pop_back();
                if (field.computed || isActiveField(field.instruction)) {
                    removed->append(removedReference(partName, field.instruction.simplified()));
                    closed.push_back({field.begin, field.separate, n});
                }
            }
        }
    }
    for (pugi::xml_node n : simple)
        unwrap(n);
    // Inner fields come first, so an outer field's instruction is taken out after what lay in it.
    // The properties of a paragraph or run that holds the rest stay as they are.
    for (const ClosedField& field : closed) {
        for (pugi::xml_node n : nodesBetween(field.begin, field.separate ? field.separate : field.end,
                                             [](pugi::xml_node) { return true; }))
            if (!isProperties(n))
                n.parent().remove_child(n);
        removeMark(field.begin);
        if (field.separate)
            removeMark(field.separate);
        removeMark(field.end);
    }
    // A field left open to the end of the part loses its start and its instruction.
    bool unclosed = false;
    for (const OpenField& field : open) {
        if (!field.computed && !isActiveField(field.instruction))
            continue;
        removed->append(removedReference(partName, field.instruction.simplified()));
        for (pugi::xml_node code : field.codes)
            removeMark(code);
        removeMark(field.begin);
        if (field.separate)
            removeMark(field.separate);
        unclosed = true;
    }
    return !simple.empty() || !closed.empty() || unclosed;
}

}  // namespace WordProcessor::Strip
