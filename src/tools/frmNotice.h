#pragma once
// The alarm pop-up: shows the first pending alarm's note, takes that alarm out of the alarm file
// and today's alarm list (TodaysAlarms), slides up from below the bottom edge of the screen into its bottom
// right corner, stays on top and plays the alarm tune until a click closes it.
#include "platform/Clock.h"

#include <QWidget>

class QFrame;
class QLabel;

class frmNotice : public QWidget
{
    Q_OBJECT
public:
    frmNotice();

    QLabel* Label1 = nullptr;
    QLabel* lblTip = nullptr;
    QLabel* lblClose = nullptr;
    QFrame* Shape1 = nullptr;
    Clock::Timer* Timer2 = nullptr;

    // Shows the first alarm of today's alarm list and removes that alarm from the file.
    void PopFirstNotice();
    // Plays the tune of the alarm file; five beeps when no tune can play.
    void PlayNoticeMusic();
    void Timer2_Timer();
    void lblClose_Click();

    // Where the slide ends: the window's top when it rests.
    int restingTop() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();

    bool m_unloaded = false;
};
