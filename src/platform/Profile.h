#pragma once
// INI files with the semantics the program has always relied on: section and key names match
// without regard to case, values are read without surrounding blanks (and without one pair of
// surrounding double or single quotes), an existing key is replaced in place under its stored
// spelling, a new key goes to the end of its section and a new section to the end of the file,
// and lines that are neither sections nor keys (a version line, comments) are kept as they are.
// A line inside a section without "=" is a key with an empty value. Lines end in CR LF, LF or CR
// alone; written lines end in CR LF. Files are in the GBK code page; a file that begins with a
// UTF-8 byte order mark is read and written as UTF-8 and keeps its mark.
// Every write replaces the file through a temporary file and a rename, so a crash never leaves
// half a file; a file created here is readable by its owner only.
// A file read lately is kept parsed and read again only when it has changed (ProfileCache.h):
// looking up many values of a large file one by one costs one reading of it.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace Files {
struct Failure;
}

class IniDocument
{
public:
    // Reads the file; a missing or unreadable file gives an empty document. readable (when
    // given) is false only for a file that exists but cannot be read (it could not be opened, or
    // a read failed or broke off, as on a disk with bad sectors), which must not be overwritten
    // from the empty document: the document then says so (unread()), and neither it nor any
    // other document is written to path until a load reads the file (mayWrite).
    static IniDocument load(const QString& path, bool* readable = nullptr);
    // Reads the file as load does for a writer that changes it and writes it back: a set of files
    // holding it that a copy of the program which is gone left half replaced is finished or undone
    // first, as a start would (Files::settleSetsHolding), so that it never places an older file
    // over the change. When such a set cannot be settled now, the document stands for a file that
    // could not be read (readable false, unread()), with that failure as its cause: nothing is
    // written from it.
    static IniDocument loadToChange(const QString& path, bool* readable = nullptr);
    // Damaged lines (bytes that are not GBK, NUL bytes) read as far as they can and, when
    // nothing changes them, are written back byte for byte.
    static IniDocument fromBytes(const QByteArray& bytes);

    std::optional<QString> value(const QString& section, const QString& key) const;
    // A value that begins or ends with a blank, or begins and ends with a quote character, is
    // written between double quotes, so that it reads back whole.
    void setValue(const QString& section, const QString& key, const QString& value);
    // Writes the line key=value exactly as given: no blanks trimmed, no quotes added.
    void setLineAsWritten(const QString& section, const QString& key, const QString& value);
    // Both return whether something was removed.
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);

    bool hasSection(const QString& section) const;
    QStringList sectionNames() const;
    QStringList keyNames(const QString& section) const;

    // Whether some line could not be read as text (bytes outside the code page, NUL bytes).
    bool damaged() const;

    // For callers that walk a large file once instead of looking each section up:
    // every section in file order with its lines [begin, end) (the section line included),
    struct SectionRange {
        QString name;
        int begin = 0;
        int end = 0;
    };
    QList<SectionRange> sectionRanges() const;
    // the value of key in the section whose line is sectionLine, read as value() reads it,
    std::optional<QString> valueAt(int sectionLine, const QString& key) const;
    // every section whose name passes which removed in one pass (the number removed),
    int removeSections(const std::function<bool(const QString& name)>& which);
    // and a new section appended at the end with its keys and values, written as setValue
    // writes them (the caller knows that no section of that name is left),
    void appendSection(const QString& section, const QList<QPair<QString, QString>>& values);
    // or with its lines made by keyLine, for a caller that makes tens of thousands of them,
    void appendSectionLines(const QString& section, const QStringList& keyLines);
    static QString keyLine(QStringView key, QStringView value);
    // and a copy of from's section whose line is sectionLine appended at the end under the name
    // section: its other lines as they stand, damaged ones written back byte for byte.
    void appendSectionCopy(const IniDocument& from, int sectionLine, const QString& section);

    // Whether this document stands for a file that could not be read, and why (null when it was).
    bool unread() const { return m_unread != nullptr; }
    const Files::Failure* unreadCause() const { return m_unread.get(); }
    // Whether this document may replace the file at path: false, with Files::lastFailure() the
    // read's cause, when it stands for a file that could not be read, or when the last load of
    // path could not read it (nothing the program holds of that file is its content then).
    bool mayWrite(const QString& path) const;

    QByteArray toBytes() const;
    // Writes atomically; false when the file cannot be written, or may not be (mayWrite), with
    // Files::lastFailure() saying why (nothing is changed then).
    // The next load of path gives this document without reading the file again.
    bool save(const QString& path) const;
    // After bytes made by toBytes() were put at path otherwise (a set of files replaced
    // together): as after save, the next load of path gives this document.
    void savedAs(const QString& path, const QByteArray& bytes) const;

    // The file's lines without their line ends. Lookups use an index of the sections and keys
    // that the methods above keep up to date; it is rebuilt when the number of lines changes
    // from outside. Code that replaces a line in place must call reindex() afterwards.
    QStringList lines;
    void reindex() { m_indexed = false; }

private:
    int findSection(const QString& section) const;           // index of the section line, -1 if none
    int sectionEnd(int sectionLine) const;                    // index after the section's last line
    int findKey(int sectionLine, const QString& key) const;   // index of the key line, -1 if none
    void putLine(const QString& section, const QString& key, const QString& line, bool keepStoredKey);
    void insertLine(int at, const QString& line);
    void removeLines(int from, int to);

    // The original bytes of a damaged line, at the line's index; written back while the line's
    // text is still the one read.
    struct RawLine {
        QString text;
        QByteArray bytes;
        bool damaged = false;
    };
    QList<RawLine> m_raw;
    bool m_utf8 = false;  // the file began with a UTF-8 byte order mark
    std::shared_ptr<const Files::Failure> m_unread;  // why the file it stands for could not be read

    struct IndexedSection {
        int start = 0;             // line of the section header
        int length = 1;            // lines from the header up to the next section
        QHash<QString, int> keys;  // case-folded key -> offset of its first line from start
        bool keyed = false;        // keys holds the section's keys (made on first use)
    };
    void ensureIndex() const;
    const QHash<QString, int>& keysOf(int s) const;  // the keys of m_sections[s], indexed on first use
    void indexEveryKey() const;  // for a document whose copies share one index
    bool indexCurrent() const;
    void indexLinesFrom(int first) const;  // indexes lines [first, end) after what is indexed
    void appendLines(const QStringList& added);
    int sectionIndex(const QString& section) const;  // index into m_sections, -1 if none
    void indexSynced() const;
    bool readsBackAsItIs() const;  // whether a load of toBytes() gives these lines

    mutable bool m_indexed = false;
    mutable const QString* m_indexedData = nullptr;
    mutable qsizetype m_indexedSize = -1;
    mutable QVector<IndexedSection> m_sections;
    mutable QHash<QString, int> m_sectionByName;  // case-folded name -> first section of that name
};

namespace Profile {

// The value of section/key, trimmed; empty when the file, section or key is missing.
QString read(const QString& path, const QString& section, const QString& key);
std::optional<QString> find(const QString& path, const QString& section, const QString& key);
// False when the file cannot be written, or exists but cannot be read (it is left alone then),
// with Files::lastFailure() saying why. It and the removals read the file as
// IniDocument::loadToChange does.
bool write(const QString& path, const QString& section, const QString& key, const QString& value);
// Removing from a missing file, section or key changes nothing and creates nothing.
bool removeKey(const QString& path, const QString& section, const QString& key);
bool removeSection(const QString& path, const QString& section);
QStringList sections(const QString& path);
QStringList keys(const QString& path, const QString& section);

// The clerk's message for the file at path when its last load could not read it: the read's
// cause followed by outcome (what stays unchanged, "设置未保存，原配置文件保持不变") and what to
// do; empty while it was read. The read failure of any load is told this way, so that a window
// never says "cannot read" without the cause.
QString readFailureText(const QString& path, const QString& outcome);

// Writes bytes to path atomically (temporary file, then rename). A new file gets mode 0600.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

// How often this process has read the file at path (the path as given) from the disk, and how
// often it decoded what it read into lines: what tests and benchmarks watch settings reads by.
struct FileReads {
    int opened = 0;
    int decoded = 0;
};
FileReads fileReads(const QString& path);

// While one lives on a thread, a file that a load on this thread has read or checked is taken
// as it was for the rest of the scope as long as its size, inode and times stay the same, without
// reading it again to compare: a window reads what it needs from one reading of its settings.
// Scopes nest; the outermost one decides.
class ReadScope
{
public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
};

}  // namespace Profile
