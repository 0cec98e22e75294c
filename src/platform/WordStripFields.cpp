#include "platform/WordStrip.h"
#include "platform/WordXml.h"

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

// The next node after node in document order that lies inside root; text boxes are passed over
// when boxes is false.
pugi::xml_node nextInStream(pugi::xml_node node, pugi::xml_node root, bool boxes)
{
    if (node.first_child() && (boxes || !localIs(node, "txbxContent") || node == root))
        return node.first_child();
    for (; node && node != root; node = node.parent())
        if (node.next_sibling())
            return node.next_sibling();
    return {};
}

// The active fields of one stream of text, their marks paired in document order, each reported.
// With boxes, the stream runs through the text boxes inside root; without, it passes them over.
struct FieldScan {
    std::vector<pugi::xml_node> simple;
    std::vector<ClosedField> closed;  // inner fields first
    std::vector<OpenField> open;      // left open to the end of the stream
};

FieldScan scanFields(pugi::xml_node root, bool boxes, const QString& partName, QStringList* removed)
{
    FieldScan scan;
    std::vector<OpenField> open;
    for (pugi::xml_node n = nextInStream(root, root, boxes); n; n = nextInStream(n, root, boxes)) {
        if (localIs(n, "fldSimple")) {
            const QString instruction = QString::fromUtf8(attributeOf(n, "instr"));
            if (isActiveField(instruction)) {
                removed->append(removedReference(partName, instruction.simplified()));
                scan.simple.push_back(n);
            }
        } else if (localIs(n, "instrText") || localIs(n, "delInstrText")) {
            if (!open.empty() && !open.back().separate) {
                open.back().instruction += QString::fromUtf8(n.child_value());
                open.back().codes.push_back(n);
            }
        } else if (localIs(n, "fldChar")) {
            const QByteArray type(attributeOf(n, "fldCharType"));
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
                    scan.closed.push_back({field.begin, field.separate, n});
                }
            }
        }
    }
    for (const OpenField& field : open) {
        if (field.computed || isActiveField(field.instruction)) {
            removed->append(removedReference(partName, field.instruction.simplified()));
            scan.open.push_back(field);
        }
    }
    return scan;
}

// Takes the fields of a scan out: a simple field's content stays in its place, a complex field
// loses its marks and its instruction (with what lies in it) and keeps its result; a field left
// open loses its start and its instruction.
bool neutralise(const FieldScan& scan)
{
    for (pugi::xml_node n : scan.simple)
        unwrap(n);
    // The properties of a paragraph or run that holds the rest stay as they are.
    for (const ClosedField& field : scan.closed) {
        for (pugi::xml_node n : nodesBetween(field.begin, field.separate ? field.separate : field.end,
                                             [](pugi::xml_node) { return true; }))
            if (!isProperties(n))
                n.parent().remove_child(n);
        removeMark(field.begin);
        if (field.separate)
            removeMark(field.separate);
        removeMark(field.end);
    }
    for (const OpenField& field : scan.open) {
        for (pugi::xml_node code : field.codes)
            removeMark(code);
        removeMark(field.begin);
        if (field.separate)
            removeMark(field.separate);
    }
    return !scan.simple.empty() || !scan.closed.empty() || !scan.open.empty();
}

}  // namespace

bool neutraliseFields(pugi::xml_document& doc, const QString& partName, QStringList* removed)
{
    // The fields are read as one stream through the whole part, text boxes included; then, since
    // the office suite may read a text box as a stream of its own, the part without its boxes and
    // each box alone. A field that either reading finds goes.
    bool changed = neutralise(scanFields(doc, true, partName, removed));
    std::vector<pugi::xml_node> streams{doc};
    for (pugi::xml_node n = doc.first_child(); n; n = nextInto(n))
        if (localIs(n, "txbxContent"))
            streams.push_back(n);
    // Later boxes first: a box inside another comes after it, and the outer box's (or the part's)
    // fields may take it away with their instructions only once it has been read.
    for (auto stream = streams.crbegin(); stream != streams.crend(); ++stream)
        changed = neutralise(scanFields(*stream, false, partName, removed)) || changed;
    return changed;
}

}  // namespace WordProcessor::Strip
