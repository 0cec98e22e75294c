#include "platform/Profile.h"

#include "platform/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool isSectionLine(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Splits a key line; false for lines that hold no key (no '=', comments, blank lines).
bool splitKeyLine(const QString& line, QString* key, QString* value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    const QString k = line.left(eq).trimmed();
    if (k.isEmpty() || k.startsWith(u';'))
        return false;
    if (key)
        *key = k;
    if (value)
        *value = line.mid(eq + 1);
    return true;
}

QString cleanValue(const QString& raw)
{
    QString v = raw.trimmed();
    if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

}  // namespace

IniDocument IniDocument::load(const QString& path, bool* readable)
{
    if (readable)
        *readable = true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (readable)
            *readable = !f.exists();
        return {};
    }
    return fromBytes(f.readAll());
}

IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument doc;
    if (bytes.isEmpty())
        return doc;
    const QString text = CodePage::toUnicode(bytes);
    const bool damaged = text.contains(QChar(0xFFFD)) || text.contains(QChar(u'\0'));
    if (!damaged) {
        doc.lines = text.split(u'\n');
        for (QString& l : doc.lines)
            if (l.endsWith(u'\r'))
                l.chop(1);
    } else {
        // Line by line, keeping each damaged line's bytes. A line end never occurs inside a
        // GBK character, so splitting the bytes first reads the same text.
        for (QByteArray raw : bytes.split('\n')) {
            if (raw.endsWith('\r'))
                raw.chop(1);
            QString line = CodePage::toUnicode(raw);
            if (line.contains(QChar(0xFFFD)) || line.contains(QChar(u'\0'))) {
                line.replace(QChar(u'\0'), QChar(u' '));
                doc.m_rawLines.insert(line, raw);
            }
            doc.lines << line;
        }
    }
    if (!doc.lines.isEmpty() && doc.lines.last().isEmpty())
        doc.lines.removeLast();
    return doc;
}

void IniDocument::ensureIndex() const
{
    if (m_indexed && lines.constData() == m_indexedData && lines.size() == m_indexedSize)
        return;
    m_sections.clear();
    m_sectionByName.clear();
    QString name;
    QString key;
    for (int i = 0; i < lines.size(); ++i) {
        if (isSectionLine(lines[i], &name)) {
            IndexedSection section;
            section.start = i;
            // A name that occurs twice is found at its first section.
            const QString folded = name.toCaseFolded();
            if (!m_sectionByName.contains(folded))
                m_sectionByName.insert(folded, static_cast<int>(m_sections.size()));
            m_sections.append(section);
            continue;
        }
        if (m_sections.isEmpty())
            continue;
        IndexedSection& current = m_sections.last();
        current.length = i - current.start + 1;
        if (splitKeyLine(lines[i], &key, nullptr)) {
            const QString folded = key.toCaseFolded();
            if (!current.keys.contains(folded))
                current.keys.insert(folded, i - current.start);
        }
    }
    m_indexed = true;
    indexSynced();
}

void IniDocument::indexSynced() const
{
    m_indexedData = lines.constData();
    m_indexedSize = lines.size();
}

int IniDocument::sectionIndex(const QString& section) const
{
    ensureIndex();
    return m_sectionByName.value(section.trimmed().toCaseFolded(), -1);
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
    for (const IndexedSection& section : m_sections)
        if (section.start == sectionLine) {
            const int offset = section.keys.value(key.trimmed().toCaseFolded(), -1);
            return offset < 0 ? -1 : sectionLine + offset;
        }
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const int s = sectionIndex(section);
    if (s < 0)
        return std::nullopt;
    const int offset = m_sections[s].keys.value(key.trimmed().toCaseFolded(), -1);
    if (offset < 0)
        return std::nullopt;
    QString raw;
    splitKeyLine(lines[m_sections[s].start + offset], nullptr, &raw);
    return cleanValue(raw);
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    // Line breaks would split the entry; they become blanks.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString line = key.trimmed() + u'=' + v;
    const QString folded = key.trimmed().toCaseFolded();
    const int s = sectionIndex(section);
    if (s < 0) {
        IndexedSection added;
        added.start = static_cast<int>(lines.size());
        added.length = 2;
        added.keys.insert(folded, 1);
        lines.append(u'[' + section.trimmed() + u']');
        lines.append(line);
        m_sectionByName.insert(section.trimmed().toCaseFolded(), static_cast<int>(m_sections.size()));
        m_sections.append(added);
        indexSynced();
        return;
    }
    IndexedSection& target = m_sections[s];
    const int offset = target.keys.value(folded, -1);
    if (offset >= 0) {
        lines[target.start + offset] = line;
        indexSynced();
        return;
    }
    // After the section's last non-blank line.
    int insertAt = target.start + target.length;
    while (insertAt > target.start + 1 && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    lines.insert(insertAt, line);
    target.keys.insert(folded, insertAt - target.start);
    ++target.length;
    for (int i = s + 1; i < m_sections.size(); ++i)
        ++m_sections[i].start;
    indexSynced();
}

bool IniDocument::removeKey(const QString& section, const QString& key)
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    const int k = findKey(s, key);
    if (k < 0)
        return false;
    lines.removeAt(k);
    reindex();
    return true;
}

bool IniDocument::removeSection(const QString& section)
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    const int end = sectionEnd(s);
    lines.erase(lines.begin() + s, lines.begin() + end);
    reindex();
    return true;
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

QByteArray IniDocument::toBytes() const
{
    QByteArray out;
    for (const QString& l : lines) {
        const auto raw = m_rawLines.constFind(l);
        out += raw != m_rawLines.constEnd() ? *raw : CodePage::fromUnicode(l);
        out += "\r\n";
    }
    return out;
}

bool IniDocument::save(const QString& path) const
{
    return Profile::writeFileAtomically(path, toBytes());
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
    IniDocument doc = IniDocument::load(path, &readable);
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
    IniDocument doc = IniDocument::load(path, &readable);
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

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const bool existed = QFileInfo::exists(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A new file is private from its first byte on (an existing one keeps its mode).
    if (!existed)
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

}  // namespace Profile
