#pragma once
// Waiting for a window as the clerk sees it: paints counted, events handled until none follow.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

// Counts the paint events a widget receives.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Handles events in rounds until a round paints nothing more.
inline void settle(PaintCount& painted)
{
    for (int round = 0, last = -1; round < 10 && painted.paints != last; ++round) {
        last = painted.paints;
        QCoreApplication::processEvents();
    }
}
