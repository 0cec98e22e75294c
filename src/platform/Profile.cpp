#include "platform/Profile.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/ProfileCache.h"

#include <QFile>
#include <QFileInfo>
#include <QStringBuilder>
#include <QStringView>

#include <memory>
#include <utility>

namespace {

// The form names are compared in: trimmed and case-folded. Names are almost always ASCII,
// folded here without the Unicode tables that a file of tens of thousands of keys would
// otherwise go through for every key.
QString foldedName(QStringView name)
{
    const QStringView t = name.trimmed();
    QString folded(t.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= 0x80)
            return t.toString().toCaseFolded();
        out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c);
    }
    return folded;
}

// Both look at views of the line: indexing a file of tens of thousands of lines then copies
// only the folded names it keeps.
bool isSectionLine(QStringView line, QStringView* name)
{
    const QStringView t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool isSectionLine(QStringView line, QString* name = nullptr)
{
    QStringView view;
    if (!isSectionLine(line, &view))
        return false;
    if (name)
        *name = view.toString();
    return true;
}

// Splits a key line; false for lines that hold no key (comments, blank lines, an empty name).
// A line without "=" is a key with an empty value.
bool keyOfLine(QStringView line, QStringView* key)
{
    const qsizetype eq = line.indexOf(u'=');
    *key = (eq < 0 ? line : line.left(eq)).trimmed();
    return !key->isEmpty() && !key->startsWith(u';');
}

bool splitKeyLine(QStringView line, QString* key, QString* value)
{
    QStringView k;
    if (!keyOfLine(line, &k))
        return false;
    if (key)
        *key = k.toString();
    if (value) {
        const qsizetype eq = line.indexOf(u'=');
        *value = eq < 0 ? QString() : line.mid(eq + 1).toString();
    }
    return true;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Trimmed, and one pair of the same quote character around the whole value removed.
QString cleanValue(const QString& raw)
{
    QString v = raw.trimmed();
    if (v.size() >= 2 && isQuote(v.front()) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

// A value the trimmed, unquoting read would change goes between double quotes.
QString quotedIfNeeded(const QString& value)
{
    if (value.isEmpty())
        return value;
    if (value.front().isSpace() || value.back().isSpace() ||
        (value.size() >= 2 && isQuote(value.front()) && isQuote(value.back())))
        return u'"' + value + u'"';
    return value;
}

// The lines of the file's bytes or text; CR LF, LF and CR alone each end a line, and a last
// line without a line end counts.
template <typename Text, typename Char>
QList<Text> splitLinesOf(const Text& text)
{
    QList<Text> out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const Char c = text[i];
        if (c != Char(u'\r') && c != Char(u'\n'))
            continue;
        out << text.mid(start, i - start);
        if (c == Char(u'\r') && i + 1 < n && text[i + 1] == Char(u'\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        out << text.mid(start);
    return out;
}

QList<QByteArray> splitLines(const QByteArray& bytes)
{
    return splitLinesOf<QByteArray, char>(bytes);
}

QStringList splitLines(const QString& text)
{
    return splitLinesOf<QString, QChar>(text);
}

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

QString decode(const QByteArray& bytes, bool utf8)
{
    return utf8 ? QString::fromUtf8(bytes) : CodePage::toUnicode(bytes);
}

QByteArray encode(const QString& text, bool utf8)
{
    return utf8 ? text.toUtf8() : CodePage::fromUnicode(text);
}

// Line breaks would split the entry; they become blanks.
QString singleLine(const QString& value)
{
    QString v = value;
    return v.replace(u'\r', u' ').replace(u'\n', u' ');
}

bool undecodable(const QString& text)
{
    return text.contains(QChar(0xFFFD)) || text.contains(QChar(u'\0'));
}

}  // namespace

IniDocument IniDocument::load(const QString& path, bool* readable)
{
    // The copy kept of the file, indexed whole once: every copy handed out shares lines and
    // index, and a lookup in a copy changes nothing.
    bool read = true;
    IniDocument doc = ProfileCache::load(
        path, &read, [](const QByteArray& bytes) { return fromBytes(bytes); },
        [](const IniDocument& kept) { kept.indexEveryKey(); });
    if (readable)
        *readable = read;
    if (!read)
        doc.m_unread = std::make_shared<const Files::Failure>(Files::lastFailure());
    return doc;
}

IniDocument IniDocument::loadToChange(const QString& path, bool* readable)
{
    if (!Files::settleSetsHolding(path)) {
        if (readable)
            *readable = false;
        IniDocument doc;
        doc.m_unread = std::make_shared<const Files::Failure>(Files::lastFailure());
        return doc;
    }
    return load(path, readable);
}

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument doc;
    QByteArray body = bytes;
    if (body.startsWith(kUtf8Mark)) {
        doc.m_utf8 = true;
        body.remove(0, kUtf8Mark.size());
    }
    if (body.isEmpty())
        return doc;
    const QString text = decode(body, doc.m_utf8);
    if (!undecodable(text)) {
        // A line end never occurs inside a character, so the text splits as the bytes do.
        doc.lines = splitLines(text);
        return doc;
    }
    // Line by line, keeping each damaged line's bytes.
    for (const QByteArray& raw : splitLines(body)) {
        QString line = decode(raw, doc.m_utf8);
        if (undecodable(line)) {
            line.replace(QChar(u'\0'), QChar(u' '));
            while (doc.m_raw.size() < doc.lines.size())
                doc.m_raw.append(RawLine{});
            doc.m_raw.append(RawLine{line, raw, true});
        }
        doc.lines << line;
    }
    return doc;
}

void IniDocument::ensureIndex() const
{
    if (indexCurrent())
        return;
    m_sections.clear();
    m_sectionByName.clear();
    indexLinesFrom(0);
}

bool IniDocument::indexCurrent() const
{
    return m_indexed && lines.constData() == m_indexedData && lines.size() == m_indexedSize;
}

void IniDocument::indexLinesFrom(int first) const
{
    QStringView name;
    QStringView key;
    for (int i = first; i < lines.size(); ++i) {
        if (isSectionLine(lines[i], &name)) {
            // A name that occurs twice is found at its first section.
            const QString folded = foldedName(name);
            if (!m_sectionByName.contains(folded))
                m_sectionByName.insert(folded, static_cast<int>(m_sections.size()));
            IndexedSection section;
            section.start = i;
            m_sections.append(section);
            continue;
        }
        if (m_sections.isEmpty())
            continue;
        IndexedSection& current = m_sections.last();
        current.length = i - current.start + 1;
        // The keys of a section are indexed when it is first looked into, so that sections
        // appended whole (thousands of number prefixes) cost no lookup table until then.
        if (current.keyed && keyOfLine(lines[i], &key)) {
            const QString folded = foldedName(key);
            if (!current.keys.contains(folded))
                current.keys.insert(folded, i - current.start);
        }
    }
    m_indexed = true;
    indexSynced();
}

const QHash<QString, int>& IniDocument::keysOf(int s) const
{
    if (!std::as_const(m_sections)[s].keyed) {
        IndexedSection& section = m_sections[s];
        QStringView key;
        for (int i = section.start + 1; i < section.start + section.length; ++i) {
            if (!keyOfLine(lines[i], &key))
                continue;
            const QString folded = foldedName(key);
            if (!section.keys.contains(folded))
                section.keys.insert(folded, i - section.start);
        }
        section.keyed = true;
    }
    return std::as_const(m_sections)[s].keys;
}

void IniDocument::indexEveryKey() const
{
    ensureIndex();
    for (int s = 0; s < m_sections.size(); ++s)
        keysOf(s);
}

void IniDocument::appendLines(const QStringList& added)
{
    // Lines added at the end extend an index that is current instead of making the next lookup
    // index the whole file again.
    const bool current = indexCurrent();
    const int first = static_cast<int>(lines.size());
    lines += added;
    if (current)
        indexLinesFrom(first);
}

void IniDocument::indexSynced() const
{
    m_indexedData = lines.constData();
    m_indexedSize = lines.size();
}

int IniDocument::sectionIndex(const QString& section) const
{
    ensureIndex();
    return m_sectionByName.value(foldedName(section), -1);
}

int IniDocument::findSection(const QString& section) const
{
    const int s = sectionIndex(section);
    return s < 0 ? -1 : m_sections[s].start;
}

int IniDocument::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < lines.size() && !isSectionLine(lines[i]))
        ++i;
    return i;
}

int IniDocument::findKey(int sectionLine, const QString& key) const
{
    ensureIndex();
    const QVector<IndexedSection>& sections = m_sections;
    for (int s = 0; s < sections.size(); ++s)
        if (sections[s].start == sectionLine) {
            const int offset = keysOf(s).value(foldedName(key), -1);
            return offset < 0 ? -1 : sectionLine + offset;
        }
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    return valueAt(findSection(section), key);
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    putLine(section, key, key.trimmed() + u'=' + quotedIfNeeded(singleLine(value)), true);
}

void IniDocument::setLineAsWritten(const QString& section, const QString& key, const QString& value)
{
    putLine(section, key, key + u'=' + singleLine(value), false);
}

void IniDocument::putLine(const QString& section, const QString& key, const QString& line, bool keepStoredKey)
{
    const QString folded = foldedName(key);
    const int s = sectionIndex(section);
    if (s < 0) {
        IndexedSection added;
        added.start = static_cast<int>(lines.size());
        added.length = 2;
        added.keys.insert(folded, 1);
        added.keyed = true;
        lines.append(u'[' + section.trimmed() + u']');
        lines.append(line);
        m_sectionByName.insert(foldedName(section), static_cast<int>(m_sections.size()));
        m_sections.append(added);
        indexSynced();
        return;
    }
    const int offset = keysOf(s).value(folded, -1);
    IndexedSection& target = m_sections[s];
    if (offset >= 0) {
        const int k = target.start + offset;
        // The key keeps the spelling it is stored under.
        QString stored;
        if (keepStoredKey && splitKeyLine(lines[k], &stored, nullptr))
            lines[k] = stored + line.mid(line.indexOf(u'='));
        else
            lines[k] = line;
        if (k < m_raw.size())
            m_raw[k] = RawLine{};
        indexSynced();
        return;
    }
    // After the section's last non-blank line.
    int insertAt = target.start + target.length;
    while (insertAt > target.start + 1 && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    insertLine(insertAt, line);
    target.keys.insert(folded, insertAt - target.start);
    ++target.length;
    for (int i = s + 1; i < m_sections.size(); ++i)
        ++m_sections[i].start;
    indexSynced();
}

void IniDocument::insertLine(int at, const QString& line)
{
    lines.insert(at, line);
    if (at < m_raw.size())
        m_raw.insert(at, RawLine{});
}

void IniDocument::removeLines(int from, int to)
{
    lines.erase(lines.begin() + from, lines.begin() + to);
    reindex();
    if (from < m_raw.size())
        m_raw.erase(m_raw.begin() + from, m_raw.begin() + qMin<qsizetype>(to, m_raw.size()));
}

bool IniDocument::removeKey(const QString& section, const QString& key)
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    const int k = findKey(s, key);
    if (k < 0)
        return false;
    removeLines(k, k + 1);
    return true;
}

bool IniDocument::removeSection(const QString& section)
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    removeLines(s, sectionEnd(s));
    return true;
}

bool IniDocument::hasSection(const QString& section) const
{
    return sectionIndex(section) >= 0;
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    QString name;
    for (const QString& l : lines)
        if (isSectionLine(l, &name))
            names << name;
    return names;
}

QStringList IniDocument::keyNames(const QString& section) const
{
    QStringList names;
    const int s = findSection(section);
    if (s < 0)
        return names;
    const int end = sectionEnd(s);
    QString k;
    for (int i = s + 1; i < end; ++i)
        if (splitKeyLine(lines[i], &k, nullptr))
            names << k;
    return names;
}

bool IniDocument::damaged() const
{
    for (const RawLine& r : m_raw)
        if (r.damaged)
            return true;
    return false;
}

QList<IniDocument::SectionRange> IniDocument::sectionRanges() const
{
    QList<SectionRange> ranges;
    QString name;
    for (int i = 0; i < lines.size(); ++i) {
        if (!isSectionLine(lines[i], &name))
            continue;
        if (!ranges.isEmpty())
            ranges.last().end = i;
        ranges.append({name, i, static_cast<int>(lines.size())});
    }
    return ranges;
}

std::optional<QString> IniDocument::valueAt(int sectionLine, const QString& key) const
{
    if (sectionLine < 0 || sectionLine >= lines.size() || !isSectionLine(lines[sectionLine]))
        return std::nullopt;
    const int k = findKey(sectionLine, key);
    if (k < 0)
        return std::nullopt;
    QString raw;
    splitKeyLine(lines[k], nullptr, &raw);
    return cleanValue(raw);
}

int IniDocument::removeSections(const std::function<bool(const QString& name)>& which)
{
    QStringList keptLines;
    QList<RawLine> keptRaw;
    int removed = 0;
    bool dropping = false;
    QString name;
    for (int i = 0; i < lines.size(); ++i) {
        if (isSectionLine(lines[i], &name)) {
            dropping = which(name);
            removed += dropping ? 1 : 0;
        }
        if (dropping)
            continue;
        keptLines << lines[i];
        if (i < m_raw.size()) {
            while (keptRaw.size() < keptLines.size() - 1)
                keptRaw.append(RawLine{});
            keptRaw.append(m_raw[i]);
        }
    }
    lines = keptLines;
    m_raw = keptRaw;
    return removed;
}

void IniDocument::appendSection(const QString& section, const QList<QPair<QString, QString>>& values)
{
    QStringList keyLines;
    keyLines.reserve(values.size());
    for (const auto& [key, value] : values)
        keyLines.append(keyLine(key, value));
    appendSectionLines(section, keyLines);
}

QString IniDocument::keyLine(QStringView key, QStringView value)
{
    // Most values need neither blanks nor quotes changed: the line is made in one piece.
    const bool plain = !value.contains(u'\r') && !value.contains(u'\n') &&
                       (value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace() &&
                                            !(value.size() >= 2 && isQuote(value.front()) && isQuote(value.back()))));
    if (plain)
        return key.trimmed() % u'=' % value;
    return key.trimmed() % u'=' % quotedIfNeeded(singleLine(value.toString()));
}

void IniDocument::appendSectionLines(const QString& section, const QStringList& keyLines)
{
    QStringList added;
    added.reserve(keyLines.size() + 1);
    added.append(u'[' + section.trimmed() + u']');
    added += keyLines;
    appendLines(added);
}

void IniDocument::appendSectionCopy(const IniDocument& from, int sectionLine, const QString& section)
{
    if (sectionLine < 0 || sectionLine >= from.lines.size())
        return;
    const int end = from.sectionEnd(sectionLine);
    const qsizetype first = lines.size();
    QStringList added;
    added.append(u'[' + section.trimmed() + u']');
    for (int i = sectionLine + 1; i < end; ++i) {
        if (i < from.m_raw.size() && from.m_raw[i].damaged) {
            while (m_raw.size() < first + added.size())
                m_raw.append(RawLine{});
            m_raw.append(from.m_raw[i]);
        }
        added.append(from.lines[i]);
    }
    appendLines(added);
}

QByteArray IniDocument::toBytes() const
{
    QByteArray out = m_utf8 ? kUtf8Mark : QByteArray();
    // The lines between damaged ones are encoded in one piece with their line ends: the code
    // page has no state across characters, so the bytes are those of line by line, made by one
    // conversion instead of one per line.
    QString run;
    // Room for the whole text at once: growing a text of megabytes step by step copies it again
    // and again.
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    run.reserve(size);
    const auto flush = [&] {
        out += encode(run, m_utf8);
        run.resize(0);  // keeps its room
    };
    for (int i = 0; i < lines.size(); ++i) {
        if (i < m_raw.size() && m_raw[i].damaged && m_raw[i].text == lines[i]) {
            flush();
            out += m_raw[i].bytes;
            out += "\r\n";
            continue;
        }
        run += lines[i];
        run += QLatin1String("\r\n");
    }
    flush();
    return out;
}

bool IniDocument::mayWrite(const QString& path) const
{
    std::optional<Files::Failure> failure = ProfileCache::readFailure(path);
    if (!failure && m_unread)
        failure = *m_unread;
    if (!failure)
        return true;
    Files::detail::setLastFailure(*failure);
    return false;
}

bool IniDocument::save(const QString& path) const
{
    if (!mayWrite(path))
        return false;
    const QByteArray bytes = toBytes();
    if (!Files::writeAtomically(path, bytes))
        return false;
    savedAs(path, bytes);
    return true;
}

void IniDocument::savedAs(const QString& path, const QByteArray& bytes) const
{
    ProfileCache::written(path, *this, bytes, readsBackAsItIs());
}

bool IniDocument::readsBackAsItIs() const
{
    // A line end inside a line would split it on reading; a character that does not decode
    // would mark the line damaged.
    for (const QString& line : lines)
        for (const QChar c : line)
            if (c == u'\r' || c == u'\n' || c == QChar(0xFFFD) || c == QChar(u'\0'))
                return false;
    return true;
}

namespace Profile {

QString read(const QString& path, const QString& section, const QString& key)
{
    return find(path, section, key).value_or(QString());
}

std::optional<QString> find(const QString& path, const QString& section, const QString& key)
{
    return IniDocument::load(path).value(section, key);
}

bool write(const QString& path, const QString& section, const QString& key, const QString& value)
{
    bool readable = true;
    IniDocument doc = IniDocument::loadToChange(path, &readable);
    if (!readable)
        return false;
    doc.setValue(section, key, value);
    return doc.save(path);
}

namespace {

// Loads path, applies a removal and saves only when it removed something.
template <typename Remove>
bool removeFrom(const QString& path, Remove remove)
{
    bool readable = true;
    IniDocument doc = IniDocument::loadToChange(path, &readable);
    if (!readable)
        return false;
    return !remove(doc) || doc.save(path);
}

}  // namespace

bool removeKey(const QString& path, const QString& section, const QString& key)
{
    return removeFrom(path, [&](IniDocument& doc) { return doc.removeKey(section, key); });
}

bool removeSection(const QString& path, const QString& section)
{
    return removeFrom(path, [&](IniDocument& doc) { return doc.removeSection(section); });
}

QStringList sections(const QString& path)
{
    return IniDocument::load(path).sectionNames();
}

QStringList keys(const QString& path, const QString& section)
{
    return IniDocument::load(path).keyNames(section);
}

QString readFailureText(const QString& path, const QString& outcome)
{
    const std::optional<Files::Failure> failure = ProfileCache::readFailure(path);
    return failure ? Files::failureText(*failure, outcome) : QString();
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const bool written = Files::writeAtomically(path, bytes);
    ProfileCache::forget(path);
    return written;
}

FileReads fileReads(const QString& path)
{
    return ProfileCache::reads(path);
}

}  // namespace Profile
