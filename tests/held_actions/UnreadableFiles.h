#pragma once
// Files that the disk no longer gives back, as on bad sectors. While an UnreadableFiles lives,
// every read that the file layer makes (Files::readWhole, Files::readHead) of one of the named
// files fails with an input/output error; other files read as usual. SQLite's reads of a database
// fail through FailingDisk instead.
#include <QStringList>

class UnreadableFiles
{
public:
    explicit UnreadableFiles(const QStringList& paths);
    ~UnreadableFiles();
    UnreadableFiles(const UnreadableFiles&) = delete;
    UnreadableFiles& operator=(const UnreadableFiles&) = delete;
};
