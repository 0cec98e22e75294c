#pragma once
// The indexes added since the first files were made: the record trees' covering indexes and the
// drawings' requisition numbers by their serial's stem. A file made before them gains them at
// a start, in a step of the splash that tells the clerk (at a million records this takes
// seconds), before the main window opens the file.
//
// A disk too full to hold them is told at each try: the room they need is estimated from a
// sample of the file's rows and noted in the user's settings, and a later start tries again only
// when the disk has that much room, since with less it could only fail again (each such try
// costs a pass over the table). The file opens either way; what the indexes serve is only slower
// without them.
#include <QString>

namespace LaterIndexes {

// Whether the file at path lacks one of the indexes and a start should make them now: not
// while the disk holds less room than they were found to need when they last could not be made.
bool due(const QString& path);

// Makes the missing indexes in the file at path, on a connection of its own. Returns the
// message for the clerk when they could not be made for want of room, with the room they need
// (empty otherwise: made, or failed for another cause; the log has it).
QString make(const QString& path);

}  // namespace LaterIndexes
