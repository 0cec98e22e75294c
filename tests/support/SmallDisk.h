#pragma once
// A folder of the test installation moved onto a small file system of its own (a memory file
// system of a few MiB mounted over it, its content copied back in), which the test then fills
// to the last byte, the full disk a clerk meets, or turns read-only. Mounting needs the right to
// (the test machines run as root); where it is missing, mounted() is false and the test skips.
#include <QString>

class SmallDisk
{
public:
    explicit SmallDisk(const QString& folder, int megabytes = 8);
    // Unmounts (lazily, so files still open there do not stop it); the folder shows what it
    // held before the mount again.
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    // Writes a filler file until the file system takes no further byte; false when it could not.
    bool fill();
    // Mounts it again read-only, as a disk that turned read-only or a read-only medium; false
    // when that could not be done (a file on it is still open for writing).
    bool makeReadOnly();

private:
    QString m_folder;
    bool m_mounted = false;
};
