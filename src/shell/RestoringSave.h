#pragma once
// A save that a kill left half written into a database is rolled back by SQLite from its journal
// (Db::rollBackHotJournal) before anything reads the file, and for a large save that takes
// seconds. Wherever the start meets one, a window says so and shows that the program is alive
// meanwhile: the splash in its own status line, its digit running on; before the splash (the
// login's settling of the user's files) a note of the splash's look with a running digit of its
// own.
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>

namespace Clock {
class Timer;
}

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

// The note of a rollback met before the splash: the splash's status line and its digit, which
// runs down every 200 ms as the splash's does, in a frameless window in the middle of the screen.
class frmRestoring : public QWidget
{
    Q_OBJECT
public:
    frmRestoring();

    QLabel* lblCount = nullptr;
    QLabel* lblLoading = nullptr;
    Clock::Timer* Timer3 = nullptr;
    int CountdownDigit = 6;

private:
    void Timer3_Timer();
};
