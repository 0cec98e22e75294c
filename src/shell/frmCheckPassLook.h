#pragma once
// The look that the two password windows share: a grey, borderless child window with a title
// strip (the title between two rows of ":" above a grey line) and two drawn buttons. A drawn
// button is a frame (shaCmd) with a caption (lbl) under a transparent label (lblButton) that
// receives the mouse; the frame and caption change colour as the mouse moves and presses.
#include <QColor>
#include <QObject>
#include <QRect>

#include <array>

class QFrame;
class QLabel;
class QWidget;

namespace frmCheckPassLook {

// Sizes the window (twips), gives it the grey background and the title strip, and the title as
// its name; returns the title label (sized to its text, centred on the strip).
QLabel* setUpWindow(QWidget* window, int widthTwips, int heightTwips, const QString& titleName, const QString& title);

// Makes the window's MDI frame borderless, fixed to the window's size and kept in front of the
// other child windows, and centres it in the main window. Called when the window is first shown.
void placeInMainWindow(QWidget* window);

class DrawnButtons : public QObject
{
    Q_OBJECT
public:
    // Index 0 is OK ("确  定"), 1 Cancel ("取  消"); rectangles in twips. With captionsClick the
    // captions (lbl) take clicks and presses of their own, as the special-operation window's do.
    // Esc in the window clicks Cancel.
    DrawnButtons(QWidget* window, const QRect& okTwips, const QRect& cancelTwips, bool captionsClick);

    std::array<QFrame*, 2> shaCmd{};
    std::array<QLabel*, 2> lbl{};
    std::array<QLabel*, 2> lblButton{};

    static QColor normalFrame() { return QColor(128, 128, 128); }
    static QColor hoverColour() { return QColor(0, 0, 255); }
    static QColor pressedColour() { return QColor(224, 224, 224); }

Q_SIGNALS:
    void clicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLook(int index, const QColor& frame, const QColor& caption);
    void resetLook();

    QWidget* m_window;
    bool m_captionsClick;
};

}  // namespace frmCheckPassLook
