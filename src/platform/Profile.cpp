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

int IniDocument::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    QString name;
    for (int i = 0; i < lines.size(); ++i)
        if (isSectionLine(lines[i], &name) && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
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
    const QString wanted = key.trimmed();
    const int end = sectionEnd(sectionLine);
    QString k;
    for (int i = sectionLine + 1; i < end; ++i)
        if (splitKeyLine(lines[i], &k, nullptr) && k.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    return valueAt(findSection(section), key);
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    // Line breaks would split the entry; they become blanks.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString line = key.trimmed() + u'=' + v;
    int s = findSection(section);
    if (s < 0) {
        lines.append(u'[' + section.trimmed() + u']');
        lines.append(line);
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        lines[k] = line;
        return;
    }
    // After the section's last non-blank line.
    int insertAt = sectionEnd(s);
    while (insertAt > s + 1 && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    lines.insert(insertAt, line);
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
    return true;
}

bool IniDocument::removeSection(const QString& section)
{
    const int s = findSection(section);
    if (s < 0)
        return false;
    const int end = sectionEnd(s);
    lines.erase(lines.begin() + s, lines.begin() + end);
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
