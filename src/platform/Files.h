#pragma once
// The file layer: files the program writes in steps. Each is first written under a temporary name
// beside its target and then renamed into place, so a crash never leaves a half-written file where
// the program looks for a whole one. Files the program creates are private (0600), folders that
// hold user data too (0700). Everything lives in the namespace Files; the rest of the program
// includes this header, the one entry point, and no piece's own.
//
// The pieces stand in layers, each with a header of its own; a piece includes only pieces below
// it (README.md's folder map gives the same order, and scripts/check_includes.sh holds the
// includes to it). From the bottom up:
//   FileNames.h        the names' rules: temporaries and journals, and whether their owner is gone
//   FileFolders.h      making a private folder, for those below FileSteps that need one
//   (DiskSpace.h, Log.h and Paths.h, not of the layer, stand here: the failures' wording, the log
//   and the data root, which the pieces above use)
//   FileFailure.h      the last failure of this thread and its wording for the clerk
//   FileBounds.h       what stays inside the data root: links out of a folder, the data root's folders
//   FileSteps.h        the raw durable steps (temporary, flush, rename) and the single-file steps
//   CommitJournal.h    the commit journal's format
//   PendingSets.h      settling the sets a crash or a failed rename left half replaced
//   FileWrites.h       the checked writes of one file, which refuse a file of a pending set
//   FileSweep.h        the removal of the leftovers a dead copy left, after settling its sets
//   Commit.h           several files replaced as one (class Commit)
// FileWrites and FileSweep stand side by side: neither includes the other. What a piece's header
// declares in namespace Files::detail is for the pieces above it, not for the rest of the program.
#include "platform/Commit.h"
#include "platform/CommitJournal.h"
#include "platform/FileBounds.h"
#include "platform/FileFailure.h"
#include "platform/FileNames.h"
#include "platform/FileSteps.h"
#include "platform/FileSweep.h"
#include "platform/FileWrites.h"
#include "platform/PendingSets.h"
