#pragma once
// A screen of a chosen size stands in for every screen while the object lives: the windows fit
// themselves to it and keep inside its free area (platform/ScreenArea), as on a clerk's screen of
// that size that the program started on. The test platform's own screen has one size only.
#include "core/modResizeForm.h"
#include "platform/ScreenArea.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class StandInScreen
{
public:
    // A desktop panel of this height runs along the bottom of the screen, and a window system's
    // title bar of this height tops a maximised window: both as small as common desktops have them.
    static constexpr int kPanel = 32;
    static constexpr int kTitleBar = 24;

    explicit StandInScreen(const QSize& size)
        : m_whole(QPoint(), size),
          m_startedOn(modResizeForm::StartupResolution)
    {
        ScreenArea::standInForTests(m_whole, available());
        // The splash notes the screen the program starts on: a window rescales its controls
        // anew only on another one.
        modResizeForm::StartupResolution = modResizeForm::GetScreenResolution(nullptr);
    }
    ~StandInScreen()
    {
        ScreenArea::standInForTests(QRect());
        modResizeForm::StartupResolution = m_startedOn;
    }
    StandInScreen(const StandInScreen&) = delete;
    StandInScreen& operator=(const StandInScreen&) = delete;

    QRect whole() const { return m_whole; }
    QRect available() const { return m_whole.adjusted(0, 0, 0, -kPanel); }

    // Gives window the place and size that the window system gives it maximised on this screen:
    // the free area under the title bar. (The test platform's own maximised size is its screen's.)
    void maximise(QWidget* window) const
    {
        window->setWindowState(Qt::WindowNoState);
        window->setGeometry(available().adjusted(0, kTitleBar, 0, 0));
    }

private:
    QRect m_whole;
    QString m_startedOn;
};
