#pragma once
// Part of the file layer (platform/Files.h is its entry point and gives the order of its pieces):
// the commit journal's format, what a Commit writes into its journal folder at the moment of
// decision, and how a start reads it back, every form the program ever wrote included. It is for
// the pieces of the layer above this one (PendingSets, FileSweep, Commit), not for the rest of the
// program, which meets only Journal::File, as Commit::File.
//
// A journal is the file "lk-commit.<pid>-<32 hex digits>.journal" in its folder. The form written
// now: "lk-commit 4", place or undo, the deciding database (a name in the journal's folder) and
// mark (empty lines when none), then four lines a file: temporary, target, old file, and what the
// placed target holds ("b2:" and a hash of its content). A journal names its files relative to its
// own folder ("kd.ini"), elsewhere in the data root relative to the data root after an "@"
// ("@system/QX200.swz"), outside the data root (a folder the clerk chose) in full; names are
// percent-encoded, so an "@" never stands for itself.
// The earlier forms: "lk-commit 1", then temporary and target, placed only; "lk-commit 2", place
// or undo, then temporary, target and old file; "lk-commit 3" as the current form with every name
// in full and the placed file told by device, inode, size and time.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

class QCryptographicHash;

namespace Files::detail {

// A decided set as its journal names it: the files, and whether it is being placed or undone.
struct Journal
{
    // A file of the set.
    struct File {
        QString temp;
        QString target;
        QString old;        // a second name of the target's old content (empty: there was none)
        QByteArray placed;  // what the target is once placed (empty in the journal's first form)
    };
    QList<File> files;
    bool undoing = false;
    bool undoable = true;  // false for a journal of the first form, which keeps no old files
    QString database;      // the database whose transaction decides the set (empty: none does)
    QString mark;
    // A place outside the data root that a journal of an earlier form names, come here with a
    // copy of the data root from another place: this copy of the program leaves it alone.
    QString elsewhere;
    // A deciding database outside the journal's folder (another user's): never opened.
    bool databaseElsewhere = false;
};

// The journal at path, each of its names checked to be a temporary of the program's naming
// beside its target, and its database to lie in the journal's folder; false when it is not one
// the program wrote. unread (when given) says whether it is there and could not be read (a disk
// that failed): such a journal is no stranger's, and what it names is kept.
bool readJournal(const QString& path, Journal* journal, bool* unread = nullptr);
// Writes the journal's text under name in one step, replacing what stood there.
bool writeJournal(const QString& name, const Journal& journal, QString* error);

// What a hash of a file's content is written as.
QByteArray identityText(const QCryptographicHash& hash);
// What a file holds, as a copy keeps it: a hash of its content; empty when there is no regular
// file at path, or when it could not be read: readError (when given) then gets the errno.
QByteArray contentIdentity(const QString& path, int* readError = nullptr);
// What a file is for this process while it stages it: inode, size and time of last change.
QByteArray stagedFileOf(const QString& path);
// Whether the target of a file whose temporary is gone holds what was staged for it. False also
// when the target could not be read to tell: readError (when given) then gets the errno.
bool isPlaced(const Journal::File& f, int* readError = nullptr);

// The temporaries and old files that the journals of folder and of the data root's folders still
// need: a user's set may stage a file in a folder every user shares (the user store's), while its
// journal lies in that user's own folder, which another user's start does not settle. unread
// (when given) says whether one of those journals could not be read: what it needs is unknown.
QSet<QString> namedByJournals(const QString& folder, bool* unread = nullptr);

}  // namespace Files::detail
