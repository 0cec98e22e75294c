#pragma once
// The splash window: shown by the login window, it refuses a second running copy, offers a
// default settings file when the user has none, runs nine timed checks with a status line and a
// growing bar (one of them gives a file made by an older version the indexes added since),
// hands over to the main window and closes itself 1.5 s later.
#include <QLabel>
#include <QWidget>

class QFrame;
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
    QFrame* Frame1 = nullptr;
    QLabel* lblLoading = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblCount = nullptr;
    QFrame* Shape2 = nullptr;
    Clock::Timer* Timer1 = nullptr;
    Clock::Timer* Timer2 = nullptr;
    Clock::Timer* Timer3 = nullptr;

    // Window state.
    int CheckStep = 0;
    int CountdownDigit = 0;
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
    void Timer3_Timer();
    // Stops the checks; the program then ends with exitStatus.
    void stopChecks(int exitStatus = 0);
    void makeLaterIndexes();
    void setLoading(const QString& text);

    int m_progressTwips = 0;
    bool m_startupFailed = false;
    int m_exitStatus = 0;
};
