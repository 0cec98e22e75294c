#pragma once
// The file layer: files the program writes in steps. Each is first written under a temporary name
// beside its target and then renamed into place, so a crash never leaves a half-written file where
// the program looks for a whole one. Files the program creates are private (0600), folders that
// hold user data too (0700). Everything lives in the namespace Files; this header is the one entry
// point for the rest of the program and includes its pieces, each with a header of its own:
//   FileWrites.h       durable writes of one file, and the other single-file steps
//   FileBounds.h       what stays inside the data root: links out of a folder, the data root's folders
//   FileFailure.h      the last failure of this thread and its wording for the clerk
//   FileTemporaries.h  the temporaries' names and the removal of those a dead copy left
//   Commit.h           several files replaced as one (class Commit)
//   PendingSets.h      settling the sets a crash or a failed rename left half replaced
// Internal to the layer, not for other callers: FilesInternal.h (helpers the pieces share) and
// CommitJournal.h (the commit journal's format).
#include "platform/Commit.h"
#include "platform/FileBounds.h"
#include "platform/FileFailure.h"
#include "platform/FileTemporaries.h"
#include "platform/FileWrites.h"
#include "platform/PendingSets.h"
