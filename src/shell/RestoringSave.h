#pragma once
// A save that a kill left half written into a database is rolled back by SQLite from its journal
// (Db::rollBackHotJournal) before anything reads the file, and for a large save that takes
// seconds. Wherever the start meets one, a window says so and shows that the program is alive
// meanwhile: the splash in its own status line, its digit running on; before the splash (the
// login's settling of the user's files) a note showing the splash's status strip alone
// (frmRestoring).
#include <QLabel>
#include <QString>

#include <functional>

namespace RestoringSave {

// What the window says while a rollback runs.
inline const QString kText = QStringLiteral("正在恢复上次未完成的保存");

// Runs run on a thread of its own while label says kText; the program's own thread goes on with
// its events meanwhile (timers, painting), the clerk's input waiting until it is done. label then
// says what it said before. Returns run's result.
bool runShowing(QLabel* label, const std::function<bool()>& run);

// While one lives, a rollback that the program's own thread meets runs with an frmRestoring shown
// (Db::setRollbackRunner); afterwards a rollback runs at once again.
class NoteWhileAlive
{
public:
    NoteWhileAlive();
    ~NoteWhileAlive();
    NoteWhileAlive(const NoteWhileAlive&) = delete;
    NoteWhileAlive& operator=(const NoteWhileAlive&) = delete;
};

}  // namespace RestoringSave
