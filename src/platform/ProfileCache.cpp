#include "platform/ProfileCache.h"

#include "platform/Files.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>

namespace {

using SteadyClock = std::chrono::steady_clock;

// What tells one content of a file from another without reading it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
    // The longest time in which a write may leave the times as they were: a tick of the kernel's
    // clock where times are kept to the nanosecond, two seconds and more where they are kept to
    // the second (or two, as on FAT).
    SteadyClock::duration tick() const
    {
        const bool wholeSeconds = modified.tv_nsec == 0 && changed.tv_nsec == 0;
        return wholeSeconds ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(100);
    }
};

// The stamp of a regular file; none for a missing file, a folder, a device or a pipe.
std::optional<FileStamp> stampOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

struct KeptFile {
    FileStamp stamp;
    IniDocument doc;
    QByteArray bytes;                // what doc was read from, kept until the stamp alone decides
    SteadyClock::time_point since;   // when the file was first seen with this content
    bool settled = false;            // a later change of the content changes the stamp
    bool prepared = false;           // went through the loader's prepare
    quint64 scope = 0;               // the read scope that last checked the copy
    quint64 used = 0;                // for dropping the least recently used copy
};

constexpr int kKeptFiles = 8;

QMutex g_keptLock;
QHash<QString, KeptFile> g_kept;
QHash<QString, Profile::FileReads> g_keptReads;
// The files whose last read failed, with the cause: none of them is written until a read of it
// succeeds, since what the program holds of it is not its content.
QHash<QString, Files::Failure> g_unread;
quint64 g_uses = 0;

std::atomic<quint64> g_lastScope{0};
thread_local quint64 t_scope = 0;
thread_local int t_scopeDepth = 0;

// The file's bytes, counted as a read; false when it cannot be opened or read whole (a missing
// file too), with Files::lastFailure() saying why.
bool readBytes(const QString& path, QByteArray* bytes)
{
    if (!Files::readWhole(path, bytes))
        return false;
    ++g_keptReads[path].opened;
    return true;
}

void keepCopy(const QString& path, KeptFile kept)
{
    kept.used = ++g_uses;
    g_kept.insert(path, std::move(kept));
    while (g_kept.size() > kKeptFiles) {
        auto oldest = g_kept.begin();
        for (auto it = g_kept.begin(); it != g_kept.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        g_kept.erase(oldest);
    }
}

}  // namespace

namespace ProfileCache {

IniDocument load(const QString& path, bool* readable, const std::function<IniDocument(const QByteArray&)>& decode,
                 const std::function<void(const IniDocument&)>& prepare)
{
    if (readable)
        *readable = true;
    const SteadyClock::time_point now = SteadyClock::now();
    const std::optional<FileStamp> stamp = stampOf(path);
    const QMutexLocker lock(&g_keptLock);
    auto it = g_kept.find(path);
    if (it != g_kept.end() && (!stamp || !(it->stamp == *stamp))) {
        g_kept.erase(it);
        it = g_kept.end();
    }
    const auto handOut = [&prepare](KeptFile& kept) {
        if (!kept.prepared) {
            prepare(kept.doc);
            kept.prepared = true;
        }
        kept.used = ++g_uses;
        return kept.doc;
    };
    if (it != g_kept.end() && (it->settled || (t_scope != 0 && it->scope == t_scope)))
        return handOut(*it);
    QByteArray bytes;
    if (!readBytes(path, &bytes)) {
        g_kept.remove(path);
        const Files::Failure failure = Files::lastFailure();
        // A missing file is an empty one; any other failure leaves the file unread.
        if (failure.code == ENOENT && !QFile::exists(path)) {
            g_unread.remove(path);
            return {};
        }
        g_unread.insert(path, failure);
        if (readable)
            *readable = false;
        return {};
    }
    g_unread.remove(path);
    if (it != g_kept.end() && it->bytes == bytes) {
        // Read a tick after the content was first seen, the same bytes mean that a later write
        // falls in a later tick and changes the stamp.
        if (now - it->since >= it->stamp.tick()) {
            it->settled = true;
            it->bytes.clear();
        }
        it->scope = t_scope;
        return handOut(*it);
    }
    IniDocument doc = decode(bytes);
    ++g_keptReads[path].decoded;
    prepare(doc);
    // Bytes read after the stamp was taken are at least as new as it: kept under that stamp,
    // a newer content is read again at the next load.
    if (stamp)
        keepCopy(path, KeptFile{*stamp, doc, bytes, now, false, true, t_scope, 0});
    return doc;
}

void written(const QString& path, const IniDocument& doc, const QByteArray& bytes, bool writtenAsRead)
{
    const SteadyClock::time_point now = SteadyClock::now();
    const std::optional<FileStamp> stamp = stampOf(path);
    const QMutexLocker lock(&g_keptLock);
    if (!writtenAsRead || !stamp || stamp->size != bytes.size()) {
        g_kept.remove(path);
        return;
    }
    keepCopy(path, KeptFile{*stamp, doc, bytes, now, false, false, t_scope, 0});
}

std::optional<Files::Failure> readFailure(const QString& path)
{
    const QMutexLocker lock(&g_keptLock);
    const auto it = g_unread.constFind(path);
    if (it == g_unread.constEnd())
        return std::nullopt;
    return *it;
}

void forget(const QString& path)
{
    const QMutexLocker lock(&g_keptLock);
    g_kept.remove(path);
}

Profile::FileReads reads(const QString& path)
{
    const QMutexLocker lock(&g_keptLock);
    return g_keptReads.value(path);
}

}  // namespace ProfileCache

namespace Profile {

ReadScope::ReadScope()
{
    if (t_scopeDepth++ == 0)
        t_scope = ++g_lastScope;
}

ReadScope::~ReadScope()
{
    if (--t_scopeDepth == 0)
        t_scope = 0;
}

}  // namespace Profile
