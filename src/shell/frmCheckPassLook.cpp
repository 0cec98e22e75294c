/*
 * Builds the look shared by the password windows and runs their drawn buttons. setUpWindow sizes
 * and paints a window and returns its centred title label; frmCheckPass then calls
 * placeInMainWindow on its first show, once it sits in its MDI frame. DrawnButtons makes a frame,
 * a caption and a top label for each index, filters mouse and key events of those labels and of
 * the window, recolours frame and caption, and emits clicked(index). It is parented to the window,
 * so it lives as long as the window does.
 */
#include "shell/frmCheckPassLook.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/modGeneral.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMouseEvent>

namespace frmCheckPassLook {
namespace {

QString frameStyle(const QColor& c)
{
    // QColor::name() gives the "#rrggbb" form, so normalFrame() becomes "border: 1px solid
    // #808080; …".
    return QStringLiteral("border: 1px solid %1; background: transparent;").arg(c.name());
}

QString captionStyle(const QColor& c)
{
    return QStringLiteral("color: %1; background: transparent;").arg(c.name());
}

}  // namespace

QLabel* setUpWindow(QWidget* window, int widthTwips, int heightTwips, const QString& titleName, const QString& title)
{
    // The frame draws no title: the window's name is for the main window's window list.
    window->setWindowTitle(title.trimmed());
    // The window gets its fixed size before the border below reads width() and height(), so the
    // border matches it.
    window->setFixedSize(Twips::toPixels(widthTwips), Twips::toPixels(heightTwips));
    window->setAutoFillBackground(true);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    window->setPalette(p);

    // The fixed single border.
    auto* border = new QFrame(window);
    border->setFrameStyle(QFrame::Box | QFrame::Plain);
    border->setGeometry(0, 0, window->width(), window->height());
    // The border covers the whole window, so without this the window itself would get no mouse
    // moves, and DrawnButtons could not reset the buttons' look.
    border->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The two rows sit at 60 and 150 twips, each widthTwips − 120 wide, so 4110 twips for the
    // 4230-twip special-operation window.
    const QString colons(120, u':');
    for (int i = 0; i < 2; ++i) {
        auto* row = new QLabel(colons, window);
        row->setObjectName(QStringLiteral("Label2_") + QString::number(i));
        row->setGeometry(Twips::rect(60, 60 + i * 90, widthTwips - 120, 150));
        row->setStyleSheet(QStringLiteral("color: rgb(128,128,128); font-size: 7px;"));
        // A pattern that fills its strip and is cut at the strip's edge on purpose.
        row->setProperty("decorativePattern", true);
    }
    auto* line = new QFrame(window);
    line->setObjectName(QStringLiteral("Line1"));
    line->setGeometry(Twips::rect(60, 360, widthTwips - 120, 15));
    line->setStyleSheet(QStringLiteral("background: rgb(128,128,128);"));

    // The strip fills no background, so the colon rows show through it, while the caption fills
    // its own background and covers them only behind its text.
    auto* strip = new QWidget(window);
    strip->setGeometry(Twips::rect(60, 30, widthTwips - 120, 300));
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(title, strip);
    caption->setObjectName(titleName);
    caption->setAutoFillBackground(true);
    // Stretches on both sides keep the caption at its text width, centred on the strip.
    layout->addStretch();
    layout->addWidget(caption);
    layout->addStretch();
    return caption;
}

void placeInMainWindow(QWidget* window)
{
    // Only a window inside an MDI frame gets the frame changes; any window is centred.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        // While it waits for the password it stays in front of the main window's other windows,
        // so a window opened meanwhile never hides it.
        sub->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        sub->setFixedSize(window->size());
    }
    modGeneral::CenterChildForm(modGeneral::MainWindow, window);
}

DrawnButtons::DrawnButtons(QWidget* window, const QRect& okTwips, const QRect& cancelTwips, bool captionsClick)
    : QObject(window), m_window(window), m_captionsClick(captionsClick)
{
    const QRect rects[] = {okTwips, cancelTwips};
    const QString captions[] = {QStringLiteral("确  定"), QStringLiteral("取  消")};
    for (int i = 0; i < 2; ++i) {
        const QRect r = Twips::rect(rects[i].x(), rects[i].y(), rects[i].width(), rects[i].height());
        const QString index = QString::number(i);
        // The frame, caption and top label share one rectangle; lblButton is created last, so it
        // lies on top and takes the mouse.
        shaCmd[i] = new QFrame(window);
        shaCmd[i]->setObjectName(QStringLiteral("shaCmd_") + index);
        shaCmd[i]->setGeometry(r);
        lbl[i] = new QLabel(captions[i], window);
        lbl[i]->setObjectName(QStringLiteral("lbl_") + index);
        lbl[i]->setGeometry(r);
        lbl[i]->setAlignment(Qt::AlignCenter);
        lbl[i]->installEventFilter(this);
        lblButton[i] = new QLabel(window);
        lblButton[i]->setObjectName(QStringLiteral("lblButton_") + index);
        lblButton[i]->setGeometry(r);
        // Tracking lets MouseMove arrive with no button held, which the hover look needs.
        lblButton[i]->setMouseTracking(true);
        lblButton[i]->setCursor(Qt::PointingHandCursor);
        lblButton[i]->installEventFilter(this);
    }
    // Moving from a button onto the window's own area sends MouseMove to the window, and the
    // filter then puts both buttons back to their normal look.
    window->setMouseTracking(true);
    window->installEventFilter(this);
    resetLook();
}

void DrawnButtons::setLook(int index, const QColor& frame, const QColor& caption)
{
    shaCmd[index]->setStyleSheet(frameStyle(frame));
    lbl[index]->setStyleSheet(captionStyle(caption));
}

void DrawnButtons::resetLook()
{
    for (int i = 0; i < 2; ++i)
        setLook(i, normalFrame(), Qt::black);
}

bool DrawnButtons::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_window) {
        if (type == QEvent::MouseMove)
            resetLook();
        // Esc, pressed anywhere in the window, is its Cancel button.
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            Q_EMIT clicked(1);
            return true;
        }
        // Other window events, mouse moves included, still reach the window.
        return false;
    }
    // The mouse events of the buttons are taken here, so they do not reach the background too.
    const bool mouse = type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
                       type == QEvent::MouseButtonRelease;
    for (int i = 0; i < 2; ++i) {
        if (watched == lblButton[i] && mouse) {
            auto* e = static_cast<QMouseEvent*>(event);
            // Hover shows only while no button is held; a press shows the pressed colour, which
            // stays until the mouse next moves over the window.
            if (type == QEvent::MouseMove && !e->buttons())
                setLook(i, hoverColour(), hoverColour());
            else if (type == QEvent::MouseButtonPress)
                setLook(i, pressedColour(), pressedColour());
            else if (type == QEvent::MouseButtonRelease && lblButton[i]->rect().contains(e->position().toPoint()))
                Q_EMIT clicked(i);
            return true;
        }
        // With captionsClick false, caption events fall through to the final return and reach the
        // caption.
        if (watched == lbl[i] && m_captionsClick && mouse) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (type == QEvent::MouseButtonPress) {
                setLook(i, hoverColour(), hoverColour());
            } else if (type == QEvent::MouseButtonRelease) {
                setLook(i, normalFrame(), Qt::black);
                if (lbl[i]->rect().contains(e->position().toPoint()))
                    Q_EMIT clicked(i);
            }
            return true;
        }
    }
    return false;
}

}  // namespace frmCheckPassLook
