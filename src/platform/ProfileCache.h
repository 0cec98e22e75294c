#pragma once
// The parsed copy of each INI file read lately, so that a window that looks up a hundred values
// of a large settings file reads and decodes it once instead of once per value.
//
// A copy is used while the file's signature (device, inode, size, change and modification
// times) is the one it was read with. A change whose times fall in the same tick of the file
// system's clock as the read would leave the signature as it was: until a read at least that
// tick later has found the same bytes, each use reads the file again and compares the bytes
// (without decoding them). Within a Profile::ReadScope a copy checked once is used as it stands
// while its signature holds. The program's own writes through IniDocument::save put what they
// wrote in place of the copy.
// Internal to the profile layer: callers use IniDocument::load and Profile.
#include "platform/Files.h"
#include "platform/Profile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace ProfileCache {

// What IniDocument::load returns for path: the kept copy when it is still the file's content,
// else the file read and decoded by decode (and kept). A kept copy goes through prepare once
// before it is first handed out. readable as IniDocument::load sets it: false when the file is
// there but could not be read (Files::lastFailure() says why; the empty document returned then is
// not its content).
IniDocument load(const QString& path, bool* readable, const std::function<IniDocument(const QByteArray&)>& decode,
                 const std::function<void(const IniDocument&)>& prepare);
// Why the last load of path could not read it; none when it was read (or is missing). It stays
// until a load reads the file: until then no write of path is made from what the program holds.
std::optional<Files::Failure> readFailure(const QString& path);

// After doc was written to path as bytes: the copy becomes doc (writtenAsRead: doc is what a
// load of bytes gives), or is dropped.
void written(const QString& path, const IniDocument& doc, const QByteArray& bytes, bool writtenAsRead);
// After path was written otherwise: the copy is dropped.
void forget(const QString& path);

Profile::FileReads reads(const QString& path);

}  // namespace ProfileCache
