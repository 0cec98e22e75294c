/*
 * Installs an SQLite VFS layered over the default one. It can make database reads, writes,
 * truncations or syncs fail on demand, and it can call a hook at each write that changes what a
 * kill leaves on disk. Each open file is a FailingDiskFile followed in memory by the default VFS's
 * file, and each method passes on to that inner file unless a global flag says it should fail.
 * FailingDisk objects set the flags, the path filter and the read budget, and destruction clears
 * these. The layer stays registered as the default, and it only wraps files opened after it was
 * registered.
 */
#include "support/FailingDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Set by a FailingDisk built with Fails::Writes; when true, writes, truncations and syncs fail.
std::atomic<bool> g_diskFailing{false};
std::atomic<bool> g_readsFailing{false};
// The files and folders (ending in '/') whose reads fail; none: every database file's.
std::mutex g_onlyLock;
// Entries are stored after realpath, so the paths compared in readFails both have links resolved.
// The mutex is needed because connections on other threads may read while a test changes the list.
std::vector<std::string> g_only;
// The reads of database files still to go through before they fail.
std::atomic<int> g_readsThrough{0};
// Called at each write step while set. The destructor leaves this hook and g_syncing as they are.
void (*g_writeStep)() = nullptr;
// When false, syncs report success without reaching the disk, unless the disk is failing.
std::atomic<bool> g_syncing{true};
// The default VFS found by the first install; null means the layer is not installed yet.
sqlite3_vfs* g_diskBase = nullptr;
// Static storage, because SQLite keeps a pointer to it after registration.
sqlite3_vfs g_diskLayer;

// A file of the layer: its own methods, followed by the file of SQLite's layer it passes on to.
struct FailingDiskFile {
    sqlite3_file base;
    int kind;             // SQLITE_OPEN_MAIN_DB, SQLITE_OPEN_MAIN_JOURNAL or another file's
    char path[PATH_MAX];  // the file's path without links, empty for a file without a name
    // The inner file sits in the same block that SQLite allocates with szOsFile bytes, which
    // install sizes as this struct plus the base VFS's file.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// A path without links, as realpath gives it; as it stands when it has none.
std::string withoutLinks(const std::string& path)
{
    // realpath fails for a path that does not exist yet, so such a path is compared exactly as
    // given.
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? std::string(real) : path;
}

bool readFails(sqlite3_file* f)
{
    const auto* file = reinterpret_cast<FailingDiskFile*>(f);
    // Only main database files can fail on reads; journals and temporary files always read
    // through.
    if (!g_readsFailing || file->kind != SQLITE_OPEN_MAIN_DB)
        return false;
    const std::lock_guard<std::mutex> hold(g_onlyLock);
    const std::string_view path(file->path);
    // An entry ending in '/' matches any file under that folder by prefix, for example "/tmp/x/"
    // matches "/tmp/x/Default/file.dat". Any other entry matches only the same path. An empty list
    // matches every database file.
    for (const std::string& only : g_only)
        if (only.back() == '/' ? path.starts_with(only) : path == only)
            return true;
    return g_only.empty();
}

// The writes that change what a kill leaves behind: every write to a database file, and the
// writes of a journal's header, which make the journal hot once complete (the copies of pages
// written into the journal before it change nothing for a start).
void writeStep(sqlite3_file* f, sqlite3_int64 offset)
{
    const int kind = reinterpret_cast<FailingDiskFile*>(f)->kind;
    // A header write sits at offset 0. Truncation also passes offset 0, so each truncation of a
    // database or journal file counts as a step too.
    if (g_writeStep && (kind == SQLITE_OPEN_MAIN_DB || (kind == SQLITE_OPEN_MAIN_JOURNAL && offset == 0)))
        g_writeStep();
}

sqlite3_file* realFileOf(sqlite3_file* f)
{
    return reinterpret_cast<FailingDiskFile*>(f)->real();
}

int layerClose(sqlite3_file* f)
{
    return realFileOf(f)->pMethods->xClose(realFileOf(f));
}
int layerRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    // The budget is only used up by reads that the filter would fail.
    if (readFails(f) && g_readsThrough.fetch_sub(1) <= 0) {
        errno = EIO;  // what the system says of a bad sector, and SQLite passes on as the read's cause
        return SQLITE_IOERR_READ;
    }
    return realFileOf(f)->pMethods->xRead(realFileOf(f), buffer, amount, offset);
}
int layerWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    // The step runs before the failure check, so a hook also sees write attempts while the disk is
    // failing.
    writeStep(f, offset);
    if (g_diskFailing)
        return SQLITE_IOERR_WRITE;
    return realFileOf(f)->pMethods->xWrite(realFileOf(f), buffer, amount, offset);
}
int layerTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    writeStep(f, 0);
    if (g_diskFailing)
        return SQLITE_IOERR_TRUNCATE;
    return realFileOf(f)->pMethods->xTruncate(realFileOf(f), size);
}
int layerSync(sqlite3_file* f, int flags)
{
    // A failing disk is checked before syncing is switched off, so it still reports the sync
    // failure.
    if (g_diskFailing)
        return SQLITE_IOERR_FSYNC;
    if (!g_syncing)
        return SQLITE_OK;
    return realFileOf(f)->pMethods->xSync(realFileOf(f), flags);
}
int layerFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realFileOf(f)->pMethods->xFileSize(realFileOf(f), size);
}
int layerLock(sqlite3_file* f, int lock)
{
    return realFileOf(f)->pMethods->xLock(realFileOf(f), lock);
}
int layerUnlock(sqlite3_file* f, int lock)
{
    return realFileOf(f)->pMethods->xUnlock(realFileOf(f), lock);
}
int layerCheckReservedLock(sqlite3_file* f, int* out)
{
    return realFileOf(f)->pMethods->xCheckReservedLock(realFileOf(f), out);
}
int layerFileControl(sqlite3_file* f, int op, void* arg)
{
    return realFileOf(f)->pMethods->xFileControl(realFileOf(f), op, arg);
}
int layerSectorSize(sqlite3_file* f)
{
    return realFileOf(f)->pMethods->xSectorSize(realFileOf(f));
}
int layerDeviceCharacteristics(sqlite3_file* f)
{
    return realFileOf(f)->pMethods->xDeviceCharacteristics(realFileOf(f));
}
int layerShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    return realFileOf(f)->pMethods->xShmMap(realFileOf(f), page, size, extend, out);
}
int layerShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return realFileOf(f)->pMethods->xShmLock(realFileOf(f), offset, n, flags);
}
void layerShmBarrier(sqlite3_file* f)
{
    realFileOf(f)->pMethods->xShmBarrier(realFileOf(f));
}
int layerShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return realFileOf(f)->pMethods->xShmUnmap(realFileOf(f), deleteFlag);
}
// Memory-mapped reads are left to the real file's methods, which the layer does not offer.
const sqlite3_io_methods kLayerMethods = {
    2,
    layerClose,
    layerRead,
    layerWrite,
    layerTruncate,
    layerSync,
    layerFileSize,
    layerLock,
    layerUnlock,
    layerCheckReservedLock,
    layerFileControl,
    layerSectorSize,
    layerDeviceCharacteristics,
    layerShmMap,
    layerShmLock,
    layerShmBarrier,
    layerShmUnmap,
    nullptr,
    nullptr,
};

int layerOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<FailingDiskFile*>(f);
    // pMethods stays null until the inner open succeeds, so SQLite does not call xClose on a file
    // that failed to open.
    file->base.pMethods = nullptr;
    // Only the two flags are kept, so any other kind of file gets 0. It is never failed on reads,
    // and its writes are not steps.
    file->kind = flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL);
    file->path[0] = 0;
    const int rc = g_diskBase->xOpen(g_diskBase, name, file->real(), flags, outFlags);
    if (rc == SQLITE_OK) {
        file->base.pMethods = &kLayerMethods;
        // Files opened without a name keep an empty path.
        if (name) {
            const std::string path = withoutLinks(name);
            // strncpy leaves no terminator when the path is too long, so the last byte is set to
            // zero, which truncates the path at PATH_MAX - 1 characters.
            std::strncpy(file->path, path.c_str(), sizeof file->path - 1);
            file->path[sizeof file->path - 1] = 0;
        }
    }
    return rc;
}
int layerDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    const size_t length = std::strlen(name);
    // Deleting the journal is what ends a rollback-journal commit, so it counts as a step. The
    // length > 8 check keeps name + length - 8 inside the string.
    if (g_writeStep && length > 8 && std::strcmp(name + length - 8, "-journal") == 0)
        g_writeStep();
    return g_diskBase->xDelete(g_diskBase, name, syncDir);
}
int layerAccess(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_diskBase->xAccess(g_diskBase, name, flags, out);
}
int layerFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_diskBase->xFullPathname(g_diskBase, name, size, out);
}
void* layerDlOpen(sqlite3_vfs*, const char* name)
{
    return g_diskBase->xDlOpen(g_diskBase, name);
}
void layerDlError(sqlite3_vfs*, int size, char* out)
{
    g_diskBase->xDlError(g_diskBase, size, out);
}
void (*layerDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_diskBase->xDlSym(g_diskBase, handle, symbol);
}
void layerDlClose(sqlite3_vfs*, void* handle)
{
    g_diskBase->xDlClose(g_diskBase, handle);
}
int layerRandomness(sqlite3_vfs*, int size, char* out)
{
    return g_diskBase->xRandomness(g_diskBase, size, out);
}
int layerSleep(sqlite3_vfs*, int microseconds)
{
    return g_diskBase->xSleep(g_diskBase, microseconds);
}
int layerCurrentTime(sqlite3_vfs*, double* out)
{
    return g_diskBase->xCurrentTime(g_diskBase, out);
}
int layerGetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_diskBase->xGetLastError(g_diskBase, size, out);
}
int layerCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out)
{
    return g_diskBase->xCurrentTimeInt64(g_diskBase, out);
}

}  // namespace

FailingDisk::FailingDisk(Fails fails, std::vector<std::string> only)
{
    // Each entry ending in '/' is resolved without its slash, because realpath drops it, and the
    // slash is then added back so the entry still matches as a folder.
    install();
    for (std::string& path : only)
        path = path.ends_with('/') ? withoutLinks(path.substr(0, path.size() - 1)) + '/' : withoutLinks(path);
    {
        const std::lock_guard<std::mutex> hold(g_onlyLock);
        g_only = std::move(only);
    }
    (fails == Fails::Writes ? g_diskFailing : g_readsFailing) = true;
}

FailingDisk::FailingDisk(Fails fails, int readsThrough)
{
    install();
    // The path filter is not changed here; once an earlier FailingDisk has been destroyed it is
    // empty, so every database file's reads count. With Fails::Writes the budget is stored but no
    // write path reads it.
    g_readsThrough = readsThrough;
    (fails == Fails::Writes ? g_diskFailing : g_readsFailing) = true;
}

void FailingDisk::setSyncing(bool syncing)
{
    g_syncing = syncing;
}

void FailingDisk::setWriteStep(void (*step)())
{
    g_writeStep = step;
}

FailingDisk::~FailingDisk()
{
    // Every failure stops, and the read budget and the path filter return to their starting
    // values.
    g_diskFailing = false;
    g_readsFailing = false;
    g_readsThrough = 0;
    const std::lock_guard<std::mutex> hold(g_onlyLock);
    g_only.clear();
}

void FailingDisk::install()
{
    // The layer is registered once per process, and later objects reuse it.
    if (g_diskBase)
        return;
    // A null name gives the current default VFS, which the layer wraps and passes each call on to.
    g_diskBase = sqlite3_vfs_find(nullptr);
    std::memset(&g_diskLayer, 0, sizeof g_diskLayer);
    // Version 2 ends at xCurrentTimeInt64; the memset leaves every later field zero.
    g_diskLayer.iVersion = 2;
    g_diskLayer.szOsFile = static_cast<int>(sizeof(FailingDiskFile)) + g_diskBase->szOsFile;
    g_diskLayer.mxPathname = g_diskBase->mxPathname;
    g_diskLayer.zName = "lk-failing-disk";
    g_diskLayer.xOpen = layerOpen;
    g_diskLayer.xDelete = layerDelete;
    g_diskLayer.xAccess = layerAccess;
    g_diskLayer.xFullPathname = layerFullPathname;
    g_diskLayer.xDlOpen = layerDlOpen;
    g_diskLayer.xDlError = layerDlError;
    g_diskLayer.xDlSym = layerDlSym;
    g_diskLayer.xDlClose = layerDlClose;
    g_diskLayer.xRandomness = layerRandomness;
    g_diskLayer.xSleep = layerSleep;
    g_diskLayer.xCurrentTime = layerCurrentTime;
    g_diskLayer.xGetLastError = layerGetLastError;
    g_diskLayer.xCurrentTimeInt64 = layerCurrentTimeInt64;
    // The 1 makes the layer the default, so each connection opened afterwards without naming a VFS
    // goes through it.
    sqlite3_vfs_register(&g_diskLayer, 1);
}
