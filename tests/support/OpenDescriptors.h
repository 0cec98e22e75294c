#pragma once
// What this process holds open, as the system tells it (/proc/self/fd): a test that has to act
// while the program waits on a file it opened (a lock file it waits for) looks here.
#include <QString>

// How many descriptors of this process, on any thread, are open on the file at path.
int descriptorsOpenOn(const QString& path);
