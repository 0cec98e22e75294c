#include "platform/WordStrip.h"
#include "platform/WordXml.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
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

// The active fields of the streams of text of a part, their marks paired in document order, each
// reported once however many readings find it.
struct FieldScan {
    std::vector<pugi::xml_node> simple;
    std::vector<ClosedField> closed;
    std::vector<OpenField> open;  // left open to the end of their stream
    std::unordered_set<pugi::xml_node_struct*> seen;  // the fields' first nodes

    void report(pugi::xml_node first, const QString& partName, const QString& instruction, QStringList* removed)
    {
        if (seen.insert(first.internal_object()).second)
            removed->append(removedReference(partName, instruction.simplified()));
    }
};

// Reads one stream. With boxes, the stream runs through the text boxes inside root; without, it
// passes them over.
void scanFields(pugi::xml_node root, bool boxes, const QString& partName, QStringList* removed, FieldScan* scan)
{
    std::vector<OpenField> open;
    for (pugi::xml_node n = nextInStream(root, root, boxes); n; n = nextInStream(n, root, boxes)) {
        if (localIs(n, "fldSimple")) {
            const QString instruction = QString::fromUtf8(attributeOf(n, "instr"));
            if (isActiveField(instruction)) {
                scan->report(n, partName, instruction, removed);
                scan->simple.push_back(n);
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
                if (open.back().computed || isActiveField(open.back().instruction)) {
                    scan->report(open.back().begin, partName, open.back().instruction, removed);
                    scan->closed.push_back({open.back().begin, open.back().separate, n});
                }
                open.pop_back();
            }
        }
    }
    for (OpenField& field : open) {
        if (field.computed || isActiveField(field.instruction)) {
            scan->report(field.begin, partName, field.instruction, removed);
            scan->open.push_back(std::move(field));
        }
    }
}

// The nodes of a part numbered in document order, with the last number inside each one, so that
// whether a node holds another is a comparison. Numbered once before anything is taken out.
struct DocumentOrder {
    std::vector<pugi::xml_node> nodes;
    std::vector<int> last;
    std::unordered_map<pugi::xml_node_struct*, int> index;

    explicit DocumentOrder(pugi::xml_node root)
    {
        pugi::xml_node node = root.first_child();
        while (node) {
            index.emplace(node.internal_object(), static_cast<int>(nodes.size()));
            nodes.push_back(node);
            last.push_back(0);
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node && node != root) {
                last[index.at(node.internal_object())] = static_cast<int>(nodes.size()) - 1;
                if (node.next_sibling()) {
                    node = node.next_sibling();
                    break;
                }
                node = node.parent();
            }
            if (node == root)
                break;
        }
    }
    int at(pugi::xml_node n) const { return index.at(n.internal_object()); }
};

// Takes the fields of a scan out in one walk over the part: a simple field's content stays in its
// place, a complex field loses its marks and its instruction (with what lies in it) and keeps its
// result; a field left open loses its start and its instruction. The properties of a paragraph
// or run that holds the rest stay as they are.
bool neutralise(pugi::xml_node root, const FieldScan& scan)
{
    if (scan.simple.empty() && scan.closed.empty() && scan.open.empty())
        return false;
    const DocumentOrder order(root);
    const int count = static_cast<int>(order.nodes.size());
    // An instruction spans from after its field's start to its separator (or end). Each node in
    // such a span goes whole unless it holds where the span ends: then it is entered. By number:
    // a node goes when a span started before it ends after its last descendant.
    std::vector<int> spanEnd(static_cast<size_t>(count) + 1, -1);
    for (const ClosedField& field : scan.closed) {
        const int from = order.last[order.at(field.begin)] + 1;
        const int to = order.at(field.separate ? field.separate : field.end);
        if (from < to)
            spanEnd[from] = std::max(spanEnd[from], to);
    }
    std::unordered_set<pugi::xml_node_struct*> gone;
    int reach = -1;
    int skipTo = -1;
    for (int i = 0; i < count; ++i) {
        reach = std::max(reach, spanEnd[i]);
        if (i <= skipTo || reach <= order.last[i])
            continue;
        if (!isProperties(order.nodes[i]))
            gone.insert(order.nodes[i].internal_object());
        skipTo = order.last[i];
    }
    // The marks, each with its run when the run keeps nothing else.
    std::unordered_set<pugi::xml_node_struct*> marks;
    for (const ClosedField& field : scan.closed)
        for (pugi::xml_node mark : {field.begin, field.separate, field.end})
            if (mark)
                marks.insert(mark.internal_object());
    for (const OpenField& field : scan.open) {
        for (pugi::xml_node mark : field.codes)
            marks.insert(mark.internal_object());
        for (pugi::xml_node mark : {field.begin, field.separate})
            if (mark)
                marks.insert(mark.internal_object());
    }
    std::unordered_set<pugi::xml_node_struct*> runs;
    for (pugi::xml_node_struct* m : marks) {
        const pugi::xml_node run = pugi::xml_node(m).parent();
        if (!runs.insert(run.internal_object()).second)
            continue;
        bool alone = localIs(run, "r");
        for (pugi::xml_node c = run.first_child(); c && alone; c = c.next_sibling())
            alone = marks.count(c.internal_object()) || gone.count(c.internal_object()) || isProperties(c);
        if (alone)
            gone.insert(run.internal_object());
    }
    gone.insert(marks.cbegin(), marks.cend());
    // What goes is taken out outermost only, after the simple fields outside it are unwrapped.
    const std::unordered_set<pugi::xml_node_struct*> simple = [&scan] {
        std::unordered_set<pugi::xml_node_struct*> set;
        for (pugi::xml_node n : scan.simple)
            set.insert(n.internal_object());
        return set;
    }();
    std::vector<pugi::xml_node> outermost;
    std::vector<pugi::xml_node> unwrapped;
    for (int i = 0; i < count; ++i) {
        if (gone.count(order.nodes[i].internal_object())) {
            outermost.push_back(order.nodes[i]);
            i = order.last[i];
        } else if (simple.count(order.nodes[i].internal_object())) {
            unwrapped.push_back(order.nodes[i]);
        }
    }
    for (pugi::xml_node n : unwrapped)
        unwrap(n);
    for (pugi::xml_node n : outermost)
        n.parent().remove_child(n);
    return true;
}

}  // namespace

bool neutraliseFields(pugi::xml_document& doc, const QString& partName, QStringList* removed)
{
    // The fields are read as one stream through the whole part, text boxes included; then, since
    // the office suite may read a text box as a stream of its own, the part without its boxes and
    // each box alone. A field that any reading finds goes. Every reading is done before anything
    // is taken out, so a box goes with the instruction around it only once it has been read.
    FieldScan scan;
    scanFields(doc, true, partName, removed, &scan);
    std::vector<pugi::xml_node> streams{doc};
    for (pugi::xml_node n = doc.first_child(); n; n = nextInto(n))
        if (localIs(n, "txbxContent"))
            streams.push_back(n);
    for (pugi::xml_node stream : streams)
        scanFields(stream, false, partName, removed, &scan);
    return neutralise(doc, scan);
}

}  // namespace WordProcessor::Strip
