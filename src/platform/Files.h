#pragma once
// File copies that a crash cannot leave half-written: the copy is made beside its target under a
// temporary name and renamed into place when complete.
#include <QString>

namespace Files {

// A temporary name beside target, unique to this call.
QString temporarySibling(const QString& target);
// Copies from to to (replacing to) through a temporary sibling; the copy gets mode 0600.
// False, with nothing changed at to, when the copy or the rename fails.
bool copyAtomically(const QString& from, const QString& to, QString* error = nullptr);
// Renames from over to in one step (the old to is replaced).
bool replace(const QString& from, const QString& to);

}  // namespace Files
