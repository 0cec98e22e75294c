#include "core/modResizeForm.h"

#include "core/Twips.h"
#include "platform/ScreenArea.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QList>
#include <QMargins>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <QTreeView>
#include <QMenuBar>
#include <QObject>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QVariant>
#include <QWidget>

#include <cmath>
#include <utility>
#include <vector>

namespace modResizeForm {
namespace {

const char* const kTwipsProperty = "lkTwipsGeometry";
// The font a box placed by a layout had before its title was fitted to its width.
const char* const kUnfittedTitleFont = "lkUnfittedTitleFont";
// How far a window's controls are pulled up to keep inside it (1: as the scaling placed them).
const char* const kPulledUp = "lkPulledUp";
// Set on a control the pull-up placed: where the pull-up alone would have put it, and where it
// was put (lower where it would cover its box's title), so a later pull starts from the former.
const char* const kUnkeptTwips = "lkUnkeptTwips";
const char* const kKeptTwips = "lkKeptTwips";
// Set on a layout on a page: its own margins and spacing (horizontal, vertical), before the
// page's fit closed them up.
const char* const kOwnMargins = "lkOwnMargins";
const char* const kOwnSpacing = "lkOwnSpacing";
// Set on a widget on a page: the font the scaling gave it, before the page's fit made it smaller.
const char* const kUnfittedPageFont = "lkUnfittedPageFont";
// Set on a page whose contents are kept within its height: the step of the fit it is at.
const char* const kPageFitStep = "lkPageFitStep";
// Set on a window that comes back inside its screen whenever it returns to its normal state.
const char* const kKeptOnScreen = "lkKeptOnScreen";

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

// A bar placed by a layout with a height of its own (tool bar, status bar) keeps that height,
// so the window's other controls keep their room; its texts keep their font, or they would not
// fit in it.
bool inFixedBar(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (p->minimumHeight() > 0 && p->minimumHeight() == p->maximumHeight() && PlacedByLayout(p))
            return true;
    return false;
}

// The room a control's text needs in the font it has: its widest line and its lines' height,
// with the check box's or option's indicator beside it.
QSize textRoom(const QWidget* w, const QString& text)
{
    QString plain = text;
    if (qobject_cast<const QAbstractButton*>(w))
        plain.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const QFontMetrics fm(w->font());
    const QStringList lines = plain.split(u'\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    QSize room(width, fm.height() * int(lines.size()));
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        const QStyle::PixelMetric indicator =
            qobject_cast<const QCheckBox*>(w) ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth;
        room.rwidth() += w->style()->pixelMetric(indicator, nullptr, w) +
                         w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    } else if (qobject_cast<const QAbstractButton*>(w)) {
        room += QSize(4, 2);  // the button's frame
    }
    return room;
}

// The text a fitted control shows, or empty when it shows none that could be clipped.
QString shownText(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->wordWrap() || label->textFormat() == Qt::RichText ? QString() : label->text();
    if (qobject_cast<const QToolButton*>(w))
        return QString();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    return QString();
}

// A box title that no longer fits its box gets a smaller font, down to half of font; what the
// box holds keeps the font it has (a font set on the box would pass to its contents).
void fitTitleToWidth(QGroupBox* group, QFont font)
{
    const QString title = group->title();
    const int room = group->width() - Twips::toPixels(180);
    if (!title.trimmed().isEmpty() && QFontMetrics(font).horizontalAdvance(title) > room) {
        for (QWidget* inside : group->findChildren<QWidget*>())
            if (!inside->testAttribute(Qt::WA_SetFont))
                inside->setFont(inside->font());
        const double floor = font.pointSizeF() / 2;
        while (font.pointSizeF() > floor && QFontMetrics(font).horizontalAdvance(title) > room)
            font.setPointSizeF(std::max(floor, font.pointSizeF() - 0.5));
    }
    if (group->font() != font)
        group->setFont(font);
}

// A box that a layout places has its width only once the layout has run (at its first show,
// and anew at every resize): its title is fitted then, from the font the scaling gave it.
class modResizeFormTitleFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            if (auto* group = qobject_cast<QGroupBox*>(watched))
                fitTitleToWidth(group, group->property(kUnfittedTitleFont).value<QFont>());
        return false;
    }
};

// A text that no longer fits its control after scaling gets a smaller font, down to half its
// size; the control keeps its place so the window's design is unchanged.
void fitGroupTitle(QGroupBox* group)
{
    if (!PlacedByLayout(group)) {
        fitTitleToWidth(group, group->font());
        return;
    }
    if (!group->property(kUnfittedTitleFont).isValid()) {
        group->setProperty(kUnfittedTitleFont, group->font());
        group->installEventFilter(new modResizeFormTitleFit(group));
    }
    fitTitleToWidth(group, group->property(kUnfittedTitleFont).value<QFont>());
}

// A page whose contents a layout places (a tab's page) gets its height from the scaling, while
// its layout needs room for margins and spacing that do not grow with the screen and for texts
// whose lines grow with their fonts: a page that lacks the height would squeeze its texts below
// their lines' height, cutting their tops. Its layouts close up their margins and spacing first,
// to a half and then a quarter; if that is not enough its texts take a smaller font, a twentieth
// at a time down to half. Each fit starts from the page as the scaling left it, so a page given
// more height gets back as much as it has room for.
struct PageFitStep {
    double margins;
    double fonts;
};
constexpr int kPageFitSteps = 13;

PageFitStep pageFitStep(int i)
{
    if (i < 3)
        return {i == 0 ? 1.0 : i == 1 ? 0.5 : 0.25, 1.0};
    return {0.25, 1.0 - 0.05 * (i - 2)};
}

// The layouts on a page: its own, those nested in it, and those of the boxes it holds.
std::vector<QLayout*> layoutsOn(QWidget* page)
{
    std::vector<QLayout*> all;
    auto add = [&all](QLayout* layout) {
        if (!layout)
            return;
        all.push_back(layout);
        for (QLayout* inner : layout->findChildren<QLayout*>())
            all.push_back(inner);
    };
    add(page->layout());
    for (QWidget* w : page->findChildren<QWidget*>())
        if (!w->isWindow())
            add(w->layout());
    return all;
}

void closeUp(QLayout* layout, double by)
{
    if (!layout->property(kOwnMargins).isValid()) {
        layout->setProperty(kOwnMargins, QVariant::fromValue(layout->contentsMargins()));
        auto* grid = qobject_cast<QGridLayout*>(layout);
        layout->setProperty(kOwnSpacing, grid ? QPoint(grid->horizontalSpacing(), grid->verticalSpacing())
                                              : QPoint(layout->spacing(), layout->spacing()));
    }
    const QMargins margins = layout->property(kOwnMargins).value<QMargins>() * by;
    if (layout->contentsMargins() != margins)
        layout->setContentsMargins(margins);
    const QPoint own = layout->property(kOwnSpacing).toPoint();
    auto spaced = [by](int spacing) { return spacing < 0 ? spacing : static_cast<int>(std::nearbyint(spacing * by)); };
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        grid->setHorizontalSpacing(spaced(own.x()));
        grid->setVerticalSpacing(spaced(own.y()));
    } else if (own.y() >= 0) {
        layout->setSpacing(spaced(own.y()));
    }
}

void applyPageFitStep(QWidget* page, int i)
{
    const PageFitStep step = pageFitStep(i);
    for (QLayout* layout : layoutsOn(page))
        closeUp(layout, step.margins);
    // The page's font, and those set on what it holds (the others follow them).
    QList<QWidget*> texts = page->findChildren<QWidget*>();
    texts.prepend(page);
    for (QWidget* w : texts) {
        if (w->isWindow())
            continue;
        if (!w->property(kUnfittedPageFont).isValid()) {
            if (step.fonts == 1.0 || (w != page && !w->testAttribute(Qt::WA_SetFont)))
                continue;
            w->setProperty(kUnfittedPageFont, w->font());
        }
        const QFont font = scaledFont(w->property(kUnfittedPageFont).value<QFont>(), step.fonts);
        auto* group = qobject_cast<QGroupBox*>(w);
        if (group && group->property(kUnfittedTitleFont).isValid()) {
            // A box's title is then fitted to the box's width from that font.
            group->setProperty(kUnfittedTitleFont, font);
            fitTitleToWidth(group, font);
        } else if (w->font() != font) {
            w->setFont(font);
        }
    }
    page->setProperty(kPageFitStep, i);
}

// The height the page's layout needs at the page's width.
int pageNeeds(QWidget* page)
{
    QLayout* layout = page->layout();
    layout->invalidate();
    return layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(page->width())
                                       : layout->totalMinimumSize().height();
}

void fitPage(QWidget* page)
{
    if (!page->layout() || page->width() <= 0 || page->height() <= 0)
        return;
    int at = page->property(kPageFitStep).toInt();
    for (int i = 0; i < kPageFitSteps; ++i) {
        if (i != at)
            applyPageFitStep(page, i);
        at = i;
        if (pageNeeds(page) <= page->height())
            return;
    }
}

// A page is fitted whenever it takes a size: a tab's page only gets one once it is shown.
class modResizeFormPageFit : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && !m_fitting) {
            m_fitting = true;
            fitPage(static_cast<QWidget*>(watched));
            m_fitting = false;
        }
        return false;
    }

private:
    bool m_fitting = false;
};

// Whether the scaling gives w its height while a layout places what it holds: a widget with a
// layout that no layout places, or that is a page of a stack (a tab's page).
bool isPage(const QWidget* w)
{
    if (!w->layout())
        return false;
    return !PlacedByLayout(w) || qobject_cast<QStackedLayout*>(w->parentWidget()->layout());
}

void watchPage(QWidget* page)
{
    if (!page->property(kPageFitStep).isValid()) {
        page->setProperty(kPageFitStep, 0);
        page->installEventFilter(new modResizeFormPageFit(page));
    }
    fitPage(page);
}

void fitText(QWidget* w)
{
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        fitGroupTitle(group);
        return;
    }
    const QString text = shownText(w);
    if (text.trimmed().isEmpty())
        return;
    const QSize box = w->contentsRect().size();
    QFont font = w->font();
    const double floor = font.pointSizeF() / 2;
    while (font.pointSizeF() > floor) {
        const QSize room = textRoom(w, text);
        if (room.width() <= box.width() && room.height() <= box.height())
            return;
        font.setPointSizeF(std::max(floor, font.pointSizeF() - 0.5));
        w->setFont(font);
    }
}

// A window fitted to its screen comes back inside the screen's free area whenever it returns to
// its normal state (the title bar's restore button): the window system tells the window's frame
// only once it is shown, so the size given at the fit may still leave the frame past the area's
// edge. The window system gives the normal size after it has told the state: the window is kept
// inside at the state's change and again at the first size it takes in the normal state.
class modResizeFormKeepOnScreen : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        const bool normal =
            !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
        if (event->type() == QEvent::WindowStateChange) {
            m_restoring = normal;
            if (normal)
                keepInsideSoon(window);
        } else if (event->type() == QEvent::Resize && m_restoring && normal) {
            m_restoring = false;
            keepInsideSoon(window);
        }
        return false;
    }

private:
    // After the event: the window system may still be placing the window.
    static void keepInsideSoon(QWidget* window)
    {
        QMetaObject::invokeMethod(
            window, [window] { ScreenArea::keepInside(window); }, Qt::QueuedConnection);
    }

    bool m_restoring = false;
};

void keepOnScreenWhenRestored(QWidget* window)
{
    if (window->property(kKeptOnScreen).toBool())
        return;
    window->setProperty(kKeptOnScreen, true);
    window->installEventFilter(new modResizeFormKeepOnScreen(window));
}

void scaleColumns(QHeaderView* header, double x)
{
    const int last = header->count() - 1;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || (i == last && header->stretchLastSection()) ||
            header->sectionResizeMode(i) != QHeaderView::Interactive)
            continue;
        header->resizeSection(i, std::max(1, static_cast<int>(std::nearbyint(header->sectionSize(i) * x))));
    }
}

// The bottom of a box's title, in the box's pixels: 0 for a box without one.
int titleBottom(const QGroupBox* group)
{
    if (group->title().trimmed().isEmpty())
        return 0;
    QStyleOptionGroupBox opt;
    opt.initFrom(group);
    opt.text = group->title();
    opt.textAlignment = group->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.lineWidth = 1;
    if (group->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
    return std::max(label.bottom() + 1, group->fontMetrics().height());
}

// Where the pull-up last put a control, as the pull-up alone would have put it.
QRectF pulledTwips(const QWidget* w)
{
    const QVariant kept = w->property(kKeptTwips);
    if (kept.isValid() && pixelsOf(kept.toRectF()) == w->geometry())
        return w->property(kUnkeptTwips).toRectF();
    return ControlTwips(w);
}

}  // namespace

bool PlacedByLayout(const QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (!parent)
        return false;
    if (qobject_cast<QMainWindow*>(parent))
        return true;
    return layoutHolds(parent->layout(), w);
}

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
    // The MDI area shows no text of its own; a font set on it would pass to every child window.
    std::vector<std::pair<QWidget*, QFont>> fonts;
    fonts.reserve(controls.size());
    for (QWidget* w : controls) {
        if (qobject_cast<QMdiArea*>(w) || inFixedBar(w, window))
            continue;
        // A text fitted to its page's height or a title to its box's width is scaled from the
        // font it had before the fit.
        QVariant unfitted = w->property(kUnfittedPageFont);
        if (!unfitted.isValid())
            unfitted = w->property(kUnfittedTitleFont);
        fonts.emplace_back(w, scaledFont(unfitted.isValid() ? unfitted.value<QFont>() : w->font(), fontFactor));
    }

    for (QWidget* w : controls) {
        if (PlacedByLayout(w))
            continue;
        const QRectF t = ControlTwips(w);
        // A combo box is scaled as the text boxes it sits with, so it keeps their height.
        const QRectF scaled(t.left() * x, t.top() * y * c, t.width() * x, t.height() * y * c);
        w->setGeometry(pixelsOf(scaled));
        w->setProperty(kTwipsProperty, scaled);
    }
    // A list's columns widen with it and at least as much as its font grows, so what they
    // showed whole stays whole; the last column takes what is left.
    for (QWidget* w : controls)
        if (auto* list = qobject_cast<QTreeView*>(w))
            scaleColumns(list->header(), std::max(static_cast<double>(x), fontFactor));
    for (auto& [w, font] : fonts) {
        // Noted first: the new font may resize the box, which fits its title from this font.
        for (const char* unfitted : {kUnfittedPageFont, kUnfittedTitleFont})
            if (w->property(unfitted).isValid())
                w->setProperty(unfitted, font);
        w->setFont(font);
    }
    for (QWidget* w : controls)
        fitText(w);
    for (QWidget* w : controls)
        if (isPage(w))
            watchPage(w);

    if (FirstFit) {
        // The window itself, without the correction.
        QWidget* frame = frameOf(window);
        const QRectF t = twipsOf(outerGeometry(window));
        const QRect px = pixelsOf(QRectF(t.left() * x, t.top() * y, t.width() * x, t.height() * y));
        if (frame->isWindow()) {
            // A window of its own keeps inside its screen's free area at every scale, with its
            // frame where the window system has told it.
            const QRect inside = ScreenArea::keptInside(px, ScreenArea::available(frame));
            frame->move(inside.topLeft());
            frame->resize(inside.marginsRemoved(ScreenArea::frameOf(frame)).size());
            keepOnScreenWhenRestored(frame);
        } else {
            frame->setGeometry(px);
        }
    }
}

void KeepControlsInside(QWidget* window)
{
    if (!window || window->height() <= 1)
        return;
    // How far the controls are pulled up now: the scaled design's vertical places and heights
    // are theirs divided by it.
    const QVariant pulledBy = window->property(kPulledUp);
    const double now = pulledBy.isValid() ? pulledBy.toDouble() : 1.0;
    std::vector<QWidget*> placed;
    double bottom = 0;  // of the scaled design
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isControlOf(w, window) || PlacedByLayout(w))
            continue;
        placed.push_back(w);
        if (w->parentWidget() == window && w->isVisibleTo(window))
            bottom = std::max(bottom, ControlTwips(w).bottom() / now);
    }
    if (bottom <= 0)
        return;
    // A pixel short of the edge, so rounding each control's top and height never passes it. A
    // window pulled up in a smaller area (a child window framed at its own size before it is
    // maximised) goes back down towards its scaled design as the area grows.
    const double room = Twips::fromPixels(window->height() - 1);
    const double f = std::min(1.0, room / bottom);
    if (std::abs(f - now) < 1e-9)
        return;
    // Only the vertical places and heights change; widths and fonts stay.
    const double step = f / now;
    for (QWidget* w : placed) {
        const QRectF t = pulledTwips(w);
        const QRectF pulled(t.left(), t.top() * step, t.width(), t.height() * step);
        // The title of the box a control sits in keeps its font, so its height: a control pulled
        // up into it would cover its text. It keeps below the title, its bottom where it was.
        QRectF kept = pulled;
        if (auto* group = qobject_cast<QGroupBox*>(w->parentWidget())) {
            const double title = Twips::fromPixels(titleBottom(group));
            if (kept.top() < title)
                kept.setTop(std::min(title, kept.bottom() - Twips::fromPixels(1)));
        }
        w->setGeometry(pixelsOf(kept));
        w->setProperty(kTwipsProperty, kept);
        w->setProperty(kUnkeptTwips, pulled);
        w->setProperty(kKeptTwips, kept);
    }
    window->setProperty(kPulledUp, f);
}

void FitFormToScreen(QWidget* window)
{
    DesignPixelsX = 800;
    DesignPixelsY = 600;
    FirstFit = true;
    ResizeArmed = false;
    ScreenTwipsX = Twips::kPerPixel;
    ScreenTwipsY = Twips::kPerPixel;
    const QSize screen = ScreenArea::whole(window).size();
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
    const QSize size = ScreenArea::whole(window).size();
    return QString::number(size.width()) + u':' + QString::number(size.height());
}

}  // namespace modResizeForm
