#pragma once
// The file layer's bottom piece (platform/Files.h is its entry point and gives the order of its
// pieces): the names' rules. Every temporary has the one form "<target>.part-<pid>-<32 hex
// digits>", every commit journal the form "lk-commit.<pid>-<32 hex digits>.journal": the process
// id names the copy of the program that owns it, so leftovers of a copy that died are told apart
// from files a running copy is still writing. It includes no other piece of the layer.
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

class QRegularExpression;

namespace Files {

// A new temporary name beside target, owned by this process.
QString temporarySibling(const QString& target);

// Whether this process holds the single-instance lock of its data root, so that no other copy
// of the program writes there (the program's start-up sets it when it takes the lock).
void setSingleInstanceHeld(bool held);
bool singleInstanceHeld();

}  // namespace Files

// For the pieces of the file layer above this one; the rest of the program uses what lies in
// namespace Files.
namespace Files::detail {

enum class Owner { None, Known, Unknown };
// Whether name is one of the program's temporaries, and what it says about its owner.
Owner temporaryOwner(const QString& name, qint64* pid);
// Whether a process of that id runs (one that belongs to another user counts; one that ended and
// waits to be reaped does not).
bool processAlive(qint64 pid);
// Whether a file of the program's naming is stale: its owner is another copy of the program that
// is gone (or, while this copy holds the single-instance lock, any other copy).
bool ownerGone(qint64 pid);

// The name of a journal file: its capture 1 is the process id of the copy that wrote it.
const QRegularExpression& journalName();
// A new journal's name in folder, owned by this process.
QString newJournalName(const QString& folder);
// The journals in folder (not below it) and the process id each names.
QList<QPair<QString, qint64>> journalsIn(const QString& folder);

}  // namespace Files::detail
