#pragma once
// Folders of the program's own in the temporary folder that another program writes into: the
// office suite's sandbox writes its results and its profile there, and a suite taken over by a
// document may leave anything it can make: names that are no text, folders nested past any path
// length, folders closed to their owner, links to elsewhere. Such a folder is removed by
// descriptor (removeTree), never by path and never through a link, and it is locked while its
// run lives, so that the start of a later run removes what an ended run left (removeStale)
// without touching the folders of a copy still running, on this data root or another.
#include <QString>

namespace WorkFolders {

// The folder the program's temporary folders are made in: the temporary folder (TMPDIR, /tmp
// when it is unset), and /tmp when TMPDIR names no folder or the root folder (Qt's temporary
// path is then empty, and a folder made under it would land in the root folder; the log says
// so). Empty, with the log saying why, when /tmp is no folder either: then none is made.
QString temporaryFolder();

// A new private folder (0700) "<prefix>XXXXXX" in temporaryFolder(), for a folder that outlives
// the block that makes it (an editor's profile, a template's instructions) and that the caller
// removes (removeTree). Empty when it cannot be made (the log says why).
QString makeTemporaryFolder(const QString& prefix);

// Removes path and everything under it. Works on descriptors and on names as bytes: no path
// longer than one name is ever formed, so neither the depth of the tree nor a name that is no
// text stops it. A link is removed as a name, never followed; a mount point (another file
// system, or a bind mount of the same one) is neither entered nor emptied, and what lies beside
// it still goes; a folder of the tree's owner that is closed to its owner is opened up (0700)
// before it is entered. A folder is removed only while its name still leads to the folder that
// was emptied. Nothing there is success. False when something stays (the log says what).
bool removeTree(const QString& path);

// Removes the work folders of this user that runs no longer alive left in the temporary folder
// (the folders WorkFolder makes there: "lk-print-" or "lk-office-" and six letters or digits,
// in exactly that case). A folder whose run still holds its lock is kept, and so is a mount
// point. What is removed is the folder that was checked, through its descriptor, never
// another one put under its name meanwhile. The number of folders removed.
int removeStale();

// Tests only: called by removeStale between the check of a folder (ours, its run ended) and
// its removal, with the folder's path; nullptr stops the calls.
using StaleCheckedFunction = void (*)(const QString& path);
void setStaleCheckedForTests(StaleCheckedFunction checked);

}  // namespace WorkFolders

// A private folder (0700) that lives as long as this object: made new, locked for this run, and
// removed with everything in it (WorkFolders::removeTree) when the object goes.
class WorkFolder
{
public:
    enum class Kind {
        Print,   // a print through a document template: the filled copy and what the suite made of it
        Office,  // the office suite's profiles for the conversions
    };
    // A new folder "lk-<kind>-XXXXXX" in parent, WorkFolders::temporaryFolder() when parent is
    // empty (only there are the folders of ended runs looked for). isValid() tells whether it
    // was made.
    explicit WorkFolder(Kind kind, const QString& parent = QString());
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_lock = -1;  // the folder itself, opened and flock()ed while it lives
};
