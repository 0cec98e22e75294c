#pragma once
// File modes as an ordinary user meets them. The tests run as root in CI, and root ignores
// file modes; while an OrdinaryUser lives, this thread checks file access as the user
// "nobody", who first receives the files under the given folder. Without root it does nothing,
// since modes already apply.
#include <QString>

class OrdinaryUser
{
public:
    explicit OrdinaryUser(const QString& tree);
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // Sets a file's or folder's mode bits (e.g. 0555 for a read-only folder).
    static bool setMode(const QString& path, unsigned mode);
    // A file's or folder's mode bits (0600 for a private file); 0 when it does not exist.
    static unsigned modeOf(const QString& path);

private:
    bool m_switched = false;
};
