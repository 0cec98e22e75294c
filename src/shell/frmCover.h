#pragma once
// The splash window: shown by the login window, it refuses a second running copy, offers a
// default settings file when the user has none, runs nine timed checks with a status line and a
// growing bar (one of them gives a file made by an older version the indexes added since),
// hands over to the main window and closes itself 1.5 s later.
#include <QLabel>
#include <QWidget>

#include <functional>

class QFrame;
class StatusStrip;
namespace Clock {
class Timer;
}

class frmCover : public QWidget
{
    Q_OBJECT
public:
    frmCover();
    ~frmCover() override;

    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* lblVersion = nullptr;
    QFrame* Line1 = nullptr;
    QLabel* lblUser = nullptr;
    StatusStrip* Frame1 = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* lblProgress = nullptr;
    QFrame* Shape2 = nullptr;
    Clock::Timer* Timer1 = nullptr;
    Clock::Timer* Timer2 = nullptr;
    // The status strip's line, its running digit and the digit's timer.
    QLabel* lblLoading = nullptr;
    QLabel* lblCount = nullptr;
    Clock::Timer* Timer3 = nullptr;

    // Window state.
    int CheckStep = 0;
    bool DatabaseFound = false;
    bool SettingsFileValid = false;

    // Width of the bar in twips.
    int progressTwips() const { return m_progressTwips; }
    bool startupFailed() const { return m_startupFailed; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void Timer1_Timer();
    void Timer2_Timer();
    // A box of the start: the splash's timers hold while it is open, so no step, closing or end
    // of the program runs on before the clerk answers, and go on afterwards.
    void startBox(const QString& text, const QString& title);
    // A refusal of the start: every timer stops for good, the box stays until answered, and the
    // program ends with the status of a refused start.
    void refuseStart(const QString& text, const QString& title);
    void setTimersEnabled(bool timer1, bool timer2, bool timer3);
    void makeLaterIndexes();
    // Runs a rollback of a save killed while it wrote a database (Db::setRollbackRunner), which
    // for a large save takes seconds: the splash says so, its countdown keeps running, and its
    // steps wait until the rollback is done and then go on at their own pace.
    bool rollBackShowingIt(const std::function<bool()>& run);
    void setLoading(const QString& text);

    int m_progressTwips = 0;
    bool m_startupFailed = false;
};
