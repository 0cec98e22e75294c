#pragma once
// Reads that fail, as on a disk with bad sectors or a network folder that dropped out: the file
// opens, and then its read answers with an input/output error. While a FailingReads lives, every
// read that the file layer makes (Files::readWhole, Files::readHead and the reads built on them:
// settings files, the user store, journals, the alarm notes, templates...) of a file whose path
// ends in one of the given names fails with EIO; reads of other files go through. A file named
// with a first number of bytes gives those and then fails, as a read that breaks off midway.
//
//     FailingReads bad({QStringLiteral("kd.ini")});   // every read of any kd.ini fails
//     FailingReads all;                                // every read of the file layer fails
//     FailingReads cut({QStringLiteral("QX200.swz")}, 10);  // its first 10 bytes, then EIO
//
// It goes through Files::setReadForTests and finds the file of a descriptor by its link in
// /proc/self/fd, so it sees only reads of the file layer: a read that bypasses the layer is one
// that scripts/check_reads.sh refuses.
#include <QString>
#include <QStringList>

#include <sys/types.h>

class FailingReads
{
public:
    // endings: the ends of the paths whose reads fail (a file name, or a name with its folder:
    // "system/QX200.swz"); none makes every read fail.
    explicit FailingReads(QStringList endings = {}, qint64 firstBytes = 0);
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // How many reads failed so far, and the files they were of (in full, once each, in order).
    int failed() const;
    QStringList failedFiles() const;

private:
    static ssize_t read(int fd, void* buffer, size_t size);
};
