#include "core/modResizeForm.h"

#include "core/Twips.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <cmath>
#include <utility>
#include <vector>

namespace modResizeForm {
namespace {

const char* const kTwipsProperty = "lkTwipsGeometry";

// Twips to whole pixels, a half going to the even neighbour.
int toPixels(double twips)
{
    return static_cast<int>(std::nearbyint(twips / Twips::kPerPixel));
}

QRect pixelsOf(const QRectF& twips)
{
    return QRect(toPixels(twips.left()), toPixels(twips.top()), toPixels(twips.width()), toPixels(twips.height()));
}

QRectF twipsOf(const QRect& pixels)
{
    return QRectF(Twips::fromPixels(pixels.left()), Twips::fromPixels(pixels.top()), Twips::fromPixels(pixels.width()),
                  Twips::fromPixels(pixels.height()));
}

QScreen* screenOf(const QWidget* window)
{
    QScreen* s = window ? window->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

// What the window is moved and sized as: its MDI frame, or the window itself.
QWidget* frameOf(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return sub;
    return window;
}

QRect outerGeometry(QWidget* window)
{
    QWidget* frame = frameOf(window);
    return frame->isWindow() ? frame->frameGeometry() : frame->geometry();
}

bool layoutHolds(QLayout* layout, const QWidget* w)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item)
            continue;
        if (item->widget() == w)
            return true;
        if (layoutHolds(item->layout(), w))
            return true;
    }
    return false;
}

// Whether the widget's place is set by a layout (it then keeps the place the layout gives it).
bool placedByLayout(const QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (!parent)
        return false;
    if (qobject_cast<QMainWindow*>(parent))
        return true;
    return layoutHolds(parent->layout(), w);
}

// The window's own controls: named widgets that belong to it, not Qt's inner parts of a
// composite widget, not other windows and not the child windows of an MDI area.
bool isControlOf(const QWidget* w, const QWidget* window)
{
    if (w->isWindow() || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
        return false;
    if (qobject_cast<const QMenuBar*>(w))
        return false;
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (p->isWindow() || qobject_cast<const QMdiSubWindow*>(p))
            return false;
    return true;
}

QFont scaledFont(QFont font, double factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, static_cast<int>(std::nearbyint(font.pixelSize() * factor))));
    return font;
}

}  // namespace

float VerticalCorrection(float y)
{
    if (y > 1.0f)
        return 1.05f;
    if (y < 1.0f)
        return 0.95f;
    return 1.0f;
}

QRectF ControlTwips(const QWidget* control)
{
    const QVariant stored = control->property(kTwipsProperty);
    if (stored.isValid()) {
        const QRectF twips = stored.toRectF();
        // Still where the last scaling put it: its exact twips count.
        if (pixelsOf(twips) == control->geometry())
            return twips;
    }
    return twipsOf(control->geometry());
}

void ScaleControls(float x, float y, QWidget* window)
{
    if (!window)
        return;
    const double c = VerticalCorrection(y);
    const double fontFactor = (static_cast<double>(x) + y) / 2;

    std::vector<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (isControlOf(w, window))
            controls.push_back(w);

    // Every new font is taken from the control's font before any is changed, so a control
    // never inherits an already scaled font from its container and is scaled twice.
    std::vector<std::pair<QWidget*, QFont>> fonts;
    fonts.reserve(controls.size());
    for (QWidget* w : controls)
        fonts.emplace_back(w, scaledFont(w->font(), fontFactor));

    for (QWidget* w : controls) {
        if (placedByLayout(w))
            continue;
        const QRectF t = ControlTwips(w);
        QRectF scaled;
        if (qobject_cast<QComboBox*>(w)) {
            // A combo box keeps its height; c is not used.
            scaled = QRectF(t.left() * x, t.top() * y, t.width() * x, t.height());
        } else {
            scaled = QRectF(t.left() * x, t.top() * y * c, t.width() * x, t.height() * y * c);
        }
        QRect px = pixelsOf(scaled);
        if (qobject_cast<QComboBox*>(w))
            px.setHeight(w->height());
        w->setGeometry(px);
        w->setProperty(kTwipsProperty, scaled);
    }
    for (auto& [w, font] : fonts)
        w->setFont(font);

    if (FirstFit) {
        // The window itself, without the correction.
        QWidget* frame = frameOf(window);
        const QRectF t = twipsOf(outerGeometry(window));
        const QRect px = pixelsOf(QRectF(t.left() * x, t.top() * y, t.width() * x, t.height() * y));
        if (frame->isWindow()) {
            const QSize extra = frame->frameGeometry().size() - frame->size();
            frame->move(px.topLeft());
            frame->resize(px.size() - extra);
        } else {
            frame->setGeometry(px);
        }
    }
}

void FitFormToScreen(QWidget* window)
{
    DesignPixelsX = 800;
    DesignPixelsY = 600;
    FirstFit = true;
    ResizeArmed = false;
    ScreenTwipsX = Twips::kPerPixel;
    ScreenTwipsY = Twips::kPerPixel;
    const QSize screen = screenOf(window) ? screenOf(window)->geometry().size() : QSize(800, 600);
    ScreenPixelsY = screen.height() * Twips::kPerPixel / ScreenTwipsY;
    ScreenPixelsX = screen.width() * Twips::kPerPixel / ScreenTwipsX;
    ScaleRatioX = static_cast<float>(ScreenPixelsX) / DesignPixelsX;
    ScaleRatioY = static_cast<float>(ScreenPixelsY) / DesignPixelsY;
    if (!window)
        return;
    ScaleControls(ScaleRatioX, ScaleRatioY, window);
    const QRect outer = outerGeometry(window);
    LastFormHeight = Twips::fromPixels(outer.height());
    LastFormWidth = Twips::fromPixels(outer.width());
}

void RescaleOnResize(QWidget* window)
{
    if (!window)
        return;
    if (!ResizeArmed) {
        // The resize that follows the fit during the window's load is not rescaled.
        ResizeArmed = true;
        return;
    }
    FirstFit = false;
    if (LastFormWidth <= 0 || LastFormHeight <= 0)
        return;
    const QRect outer = outerGeometry(window);
    ScaleRatioX = static_cast<float>(Twips::fromPixels(outer.width())) / LastFormWidth;
    ScaleRatioY = static_cast<float>(Twips::fromPixels(outer.height())) / LastFormHeight;
    ScaleControls(ScaleRatioX, ScaleRatioY, window);
    LastFormHeight = Twips::fromPixels(outer.height());
    LastFormWidth = Twips::fromPixels(outer.width());
}

QString GetScreenResolution(QWidget* window)
{
    QScreen* s = screenOf(window);
    const QSize size = s ? s->geometry().size() : QSize();
    return QString::number(size.width()) + u':' + QString::number(size.height());
}

}  // namespace modResizeForm
