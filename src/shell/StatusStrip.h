#pragma once
// The splash's status strip: a line saying what the start is doing and, left of it, a digit that
// runs down every 200 ms (5, 4 … 0, then 5 again) so the clerk sees the program is alive. The
// splash shows it under its bar; the note of a rollback met before the splash shows it alone.
#include <QFrame>
#include <QString>

class QColor;
class QLabel;
namespace Clock {
class Timer;
}

class StatusStrip : public QFrame
{
    Q_OBJECT
public:
    // A white strip of 3780 × 570 twips at the top left of parent, its line saying text. The
    // digit stands still until Timer3 is enabled.
    StatusStrip(QWidget* parent, const QString& text);

    // A 1-pixel line of colour round the strip, for a window that is nothing but the strip.
    void setOutline(const QColor& colour);

    QLabel* lblCount = nullptr;
    QLabel* lblLoading = nullptr;
    Clock::Timer* Timer3 = nullptr;
    int CountdownDigit = 6;

private:
    void Timer3_Timer();
};
