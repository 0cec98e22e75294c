#pragma once
// Document templates: DOCX and ODT files whose bookmarks we fill ourselves. The format is told by
// the file's content, never by its name. Every fill works on a private copy: the template itself
// is only read, and the copy loses the template's macro and script parts, and whatever it would
// load from outside, before anything else reads it. Packages are read within fixed limits
// (entries, sizes, compression ratio), so a crafted archive cannot exhaust the memory.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace WordProcessor {

enum class Format {
    Unknown,  // anything else (or unreadable)
    Docx,     // an OOXML word-processing package (document or template, with or without macros)
    Odt,      // an OpenDocument text or text template (by the exact type its mimetype entry names)
    Doc,      // an old binary document or template (compound file); converted before filling
};
Format detectFormat(const QString& path);
// The file names a template chooser lists: every kind of file a template may be. DOCX with its
// macro and template forms, ODT with its template form (.ott, the office suite's own template
// file), and the old binary documents and templates, converted before filling. The format itself
// is still told by content.
QStringList templateNamePatterns();

// One entry of a zip package, in the package's order.
struct Part {
    QString name;
    QByteArray data;
};

// Limits on what a package may unpack to.
struct Limits {
    int maxEntries = 2000;
    qint64 maxEntryBytes = 64LL * 1024 * 1024;
    qint64 maxTotalBytes = 160LL * 1024 * 1024;
    // Uncompressed over compressed size, checked for entries above 1 MiB, and for all that a
    // template unpacks to (compressed pictures and packages inside it included) above
    // freeUnpackBytes.
    qint64 maxRatio = 200;
    qint64 freeUnpackBytes = 16LL * 1024 * 1024;
};
Limits defaultLimits();

// Reads every entry of a zip package within limits; false with a message otherwise (the file
// layer's, when the file could not be read), and when two entries share a name (without regard
// to case, backslashes or a leading "/" or "./").
bool readPackage(const QString& path, QList<Part>* parts, QString* error, const Limits& limits = defaultLimits());
// Writes the entries in order (an ODT's "mimetype" stays first and uncompressed). The archive is
// written under a temporary name and renamed, so a failure leaves no half-written file.
bool writePackage(const QString& path, const QList<Part>& parts, QString* error);

// Removes macro and script parts from a DOCX or ODT package, and every reference to them, wherever
// they lie; and everything the office suite would load from outside the package or run: external
// relationships (pictures, linked objects, sub-documents, the attached template, with a part that
// only the template's relationship named), fields that include files or pictures, talk to other
// programs or run macros, an ODT's template, reload, linked sections and pictures and macro
// fields, links that run scripts or open files, menu and toolbar entries that run macros, and
// every link out of an SVG picture. Web and mail hyperlinks stay. A document embedded in the
// package is cleaned by the same rules however deep; an embedded object that cannot be (another
// kind of package, an object of the older binary formats) goes and leaves its preview picture.
// What a part is, is told by its content. Every step takes time linear in the size of a part.
// Gives the names of the parts that were removed, and for a reference taken out of a part that
// stays "part → target" (inside an embedded document "part → part → target"). Entry names count
// as one whatever their case, slashes or leading "/" or "./". False with a message when a part
// cannot be read for sure (unreadable, nested too deep, no text of the encoding it declares or in
// an encoding whose markup could read otherwise), declares entities or attribute defaults of its
// own in an internal DTD subset, which the office suite would apply unseen, or is an SVG picture
// whose style sheet loads from outside; and when the package holds both a DOCX's and an ODT's
// parts, which the office suite could read as either.
bool stripMacrosAndLinks(Format format, QList<Part>* parts, QStringList* removed, QString* error);
// Tests that show the office suite's sandbox holding by itself turn the cleaning above off (it
// then removes nothing); nothing else does.
void setCleaningSkippedForTests(bool skipped);

// One value for one bookmark. Line breaks ("\n") in the value become line breaks in the document.
struct Field {
    QString bookmark;
    QString value;
};
struct FillResult {
    bool ok = false;
    QString error;            // why nothing was written (shown to the user)
    QStringList missing;      // bookmarks of fields that the document does not have
    QStringList strippedParts;  // what the copy lost (see stripMacrosAndLinks)
};
// Copies the DOCX or ODT template at templatePath to target without its macro parts and outside
// references, with each field's value in place of its bookmark's content. The template is never
// written. Every step takes time linear in what the template holds, and all it unpacks counts
// against one budget (see Limits); a template over it is refused.
FillResult fillTemplate(const QString& templatePath, const QString& target, const QList<Field>& fields);
// The same fill in a child process held to the fill's bounds (see fillBounds), as a print runs
// it: a fill that runs past them is stopped with a message and leaves no target, whatever the
// template makes it do. The calling thread waits for it.
FillResult fillTemplateBounded(const QString& templatePath, const QString& target, const QList<Field>& fields);

// How long one fill may take, and how much memory it may take on top of what the program holds:
// the installation settings "FillTimeLimit" (seconds) and "FillMemoryLimit" (MiB) when set to a
// number above 0, else 60 seconds and 1024 MiB.
struct FillBounds {
    int timeoutMs = 60 * 1000;
    qint64 memoryBytes = 1024LL * 1024 * 1024;
};
FillBounds fillBounds();
// For tests: these bounds instead of the installation's, until reset.
void setFillBoundsForTests(const FillBounds& bounds);
void resetFillBoundsForTests();

// The bookmark names of a DOCX or ODT document in document order (empty when unreadable).
QStringList bookmarkNames(const QString& path);
// The paragraphs' texts of a DOCX or ODT document (line breaks as "\n").
QStringList paragraphTexts(const QString& path);

// A simple new document: paragraphs of one run each.
struct Paragraph {
    QString text;
    bool bold = false;
    double points = 10.5;
};
bool writeDocx(const QString& path, const QList<Paragraph>& paragraphs, QString* error);

}  // namespace WordProcessor
