#include "core/WindowUtils.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "core/modResizeForm.h"
#include "platform/ScreenArea.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QPointer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QHeaderView>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace modGeneral {
namespace {

QList<QWidget*> placedSiblings(const QWidget* w)
{
    QList<QWidget*> siblings;
    for (QWidget* s : w->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (s != w && !s->isWindow())
            siblings << s;
    return siblings;
}

int lowestBottom(const QList<QWidget*>& widgets)
{
    int bottom = INT_MIN;
    for (const QWidget* w : widgets)
        bottom = std::max(bottom, w->geometry().bottom());
    return bottom;
}

// Makes w grow taller by d pixels at its bottom without covering anything: the controls below
// it in its container that it would reach move down as far as that needs, and everything else
// below its old bottom with them, so rows stay in line. A container whose contents grew at
// their bottom grows as much, and so on up to the window (a fixed-size window stays fixed at
// its new height). A container placed by a layout is left as the layout sizes it.
void growDown(QWidget* w, int d, QWidget* window)
{
    if (w == window || !w->parentWidget()) {
        if (w->minimumHeight() == w->maximumHeight())
            w->setFixedHeight(w->height() + d);
        else
            w->resize(w->width(), w->height() + d);
        return;
    }
    const QRect old = w->geometry();
    const QList<QWidget*> siblings = placedSiblings(w);
    const int lowestBefore = std::max(lowestBottom(siblings), old.bottom());
    w->resize(w->width(), w->height() + d);
    int shift = 0;
    for (const QWidget* s : siblings)
        if (s->y() > old.bottom() && s->x() <= old.right() && s->geometry().right() >= old.left())
            shift = std::max(shift, old.bottom() + d + 1 - s->y());
    if (shift > 0)
        for (QWidget* s : siblings)
            if (s->y() > old.bottom())
                s->move(s->x(), s->y() + shift);
    const int lowestAfter = std::max(lowestBottom(siblings), w->geometry().bottom());
    QWidget* container = w->parentWidget();
    if (lowestAfter > lowestBefore && (container == window || !modResizeForm::PlacedByLayout(container)))
        growDown(container, lowestAfter - lowestBefore, window);
}

QLabel* statusPanel(int panel)
{
    if (!MainWindow)
        return nullptr;
    return MainWindow->findChild<QLabel*>(QStringLiteral("StatusBar1Panel") + QString::number(panel));
}

// The MDI area hands the maximised state of a register window on to the window activated next;
// a window framed at its own size goes back to that size at once instead of filling the area
// with its controls laid out for the small window.
void keepOwnSize(QMdiSubWindow* sub)
{
    if (sub->property("keepsOwnSize").toBool())
        return;
    sub->setProperty("keepsOwnSize", true);
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub, [sub](Qt::WindowStates, Qt::WindowStates now) {
        if (now & Qt::WindowMaximized)
            QMetaObject::invokeMethod(sub, &QMdiSubWindow::showNormal, Qt::QueuedConnection);
    });
    if (sub->isMaximized())
        sub->showNormal();
}

// Keeps a child window of the main window's area, in its normal state, wholly inside the area
// whenever it is shown, placed, sized or restored and whenever the area changes size. A window
// larger than the area is made as small as the area where it may be sized, else its top left
// corner is kept in view. A window made smaller here grows back to the size it was given (by its
// own code or by the clerk) as the area grows: at the first start the windows that open by
// themselves are placed while the main window is still taking its maximised size. While the
// clerk holds a mouse button (dragging the window by its title bar or its border) it goes where
// it is taken.
class KeepInside : public QObject
{
public:
    explicit KeepInside(QMdiSubWindow* sub) : QObject(sub), m_sub(sub)
    {
        sub->installEventFilter(this);
        if (sub->parentWidget())
            sub->parentWidget()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        bool check = false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WindowStateChange:
            check = watched == m_sub;
            break;
        case QEvent::Move:
            check = watched == m_sub && QApplication::mouseButtons() == Qt::NoButton;
            break;
        case QEvent::Resize:
            check = watched != m_sub || QApplication::mouseButtons() == Qt::NoButton;
            break;
        default:
            break;
        }
        if (check && m_sub && !m_placing) {
            m_placing = true;
            place();
            m_placing = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void place()
    {
        QWidget* inner = m_sub->parentWidget();
        if (!inner || !m_sub->isVisible() || m_sub->isMaximized() || m_sub->isMinimized())
            return;
        const QSize room = inner->size();
        if (room.isEmpty())
            return;
        // A size that this filter did not give the window is the size it wants from now on.
        if (m_sub->size() != m_given)
            m_wanted = m_sub->size();
        const QSize fit = m_wanted.boundedTo(room).expandedTo(m_sub->minimumSize());
        if (fit != m_sub->size())
            m_sub->resize(fit);
        m_given = m_sub->size();
        const QRect r = m_sub->geometry();
        const QPoint inside(std::clamp(r.x(), 0, std::max(0, room.width() - r.width())),
                            std::clamp(r.y(), 0, std::max(0, room.height() - r.height())));
        if (inside != r.topLeft())
            m_sub->move(inside);
    }

    QPointer<QMdiSubWindow> m_sub;
    QSize m_wanted;
    QSize m_given;
    bool m_placing = false;
};

// Keeps a child window centred while the area it sits in changes size, until the clerk moves
// it: at the first start the settings window opens while the main window is still taking its
// maximised size, and a place reckoned in the smaller area would leave its title bar under the
// tool bar.
class KeepCentred : public QObject
{
public:
    KeepCentred(QWidget* frame, QWidget* child, QWidget* area)
        : QObject(frame), m_frame(frame), m_child(child), m_placed(frame->pos())
    {
        area->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && m_frame && m_child && m_frame->pos() == m_placed) {
            const QSize size = m_frame->size();
            CenterChildForm(MainWindow, m_child);
            // Moved into the larger area, a window made smaller for the smaller one grows back
            // to its own size (KeepInside): it is centred again at that size.
            if (m_frame->size() != size)
                CenterChildForm(MainWindow, m_child);
            m_placed = m_frame->pos();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_frame;
    QPointer<QWidget> m_child;
    QPoint m_placed;
};

}  // namespace

void SetStatusText(int panel, const QString& text)
{
    if (QLabel* l = statusPanel(panel))
        l->setText(text);
}

QString GetStatusText(int panel)
{
    QLabel* l = statusPanel(panel);
    return l ? l->text() : QString();
}

void CenterChildForm(QWidget* mainWindow, QWidget* child)
{
    if (!child)
        return;
    if (!mainWindow)
        mainWindow = MainWindow;
    // A child inside the MDI area is placed by its frame, relative to the area.
    QWidget* frame = child;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
        frame = sub;
    // The main window's inner area: its MDI area when it has one, else its client area.
    QWidget* inner = nullptr;
    if (frame != child && frame->parentWidget())
        inner = frame->parentWidget();
    else if (MainMdiArea && mainWindow == MainWindow)
        inner = MainMdiArea->viewport();
    else
        inner = mainWindow;
    if (!inner)
        return;
    const QSize outer = frame->isWindow() ? frame->frameGeometry().size() : frame->size();
    // Halves go to the even neighbour; a child larger than the area gets a negative place.
    QPoint pos(static_cast<int>(std::nearbyint((inner->width() - outer.width()) / 2.0)),
               static_cast<int>(std::nearbyint((inner->height() - outer.height()) / 2.0)));
    if (frame->isWindow())
        pos += inner->mapToGlobal(QPoint(0, 0));
    else if (frame->parentWidget() != inner)
        pos = frame->parentWidget()->mapFromGlobal(inner->mapToGlobal(pos));
    frame->move(pos);
}

void FrameAndCenterChildForm(QWidget* child, Qt::WindowFlags frameFlags)
{
    if (!child)
        return;
    QPointer<QWidget> guard(child);
    QMetaObject::invokeMethod(
        child,
        [guard, frameFlags] {
            if (!guard)
                return;
            if (auto* sub = qobject_cast<QMdiSubWindow*>(guard->parentWidget())) {
                sub->setWindowFlags(frameFlags);
                sub->adjustSize();
                sub->show();
                keepOwnSize(sub);
            }
            CenterChildForm(MainWindow, guard);
            if (auto* sub = qobject_cast<QMdiSubWindow*>(guard->parentWidget()))
                if (sub->parentWidget() && !sub->property("keepsCentred").toBool()) {
                    sub->setProperty("keepsCentred", true);
                    new KeepCentred(sub, guard, sub->parentWidget());
                }
        },
        Qt::QueuedConnection);
}

void PlaceInMainArea(QMdiSubWindow* sub)
{
    // The windows that fill the area maximise themselves when they become active; one that
    // takes the activation with its own size leaves the maximised window under it as it is.
    if (QMdiArea* area = sub->mdiArea())
        area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    new KeepInside(sub);
}

void PlaceFixedChildForm(QWidget* child, bool& placed)
{
    if (placed)
        return;
    placed = true;
    FrameAndCenterChildForm(child, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

void UnloadChildForm(QWidget* child, const QString& name)
{
    if (Windows::find(name) == child)
        Windows::unload(name);
    else
        child->close();
}

namespace {
bool discardAgreed = false;

const QStringList kRecordForms{QStringLiteral("frmInfile"), QStringLiteral("frmOutfile"), QStringLiteral("frmDrawing")};
const QStringList kExitForms = kRecordForms + QStringList{QStringLiteral("frmPrint"), QStringLiteral("frmOptions")};

// The windows whose unsaved changes the clerk agreed to drop for the exit under way.
QList<QPointer<QWidget>> droppedForExit;

// Asks every loaded window of names, except those in agreed, whether its changes may go; false
// as soon as the clerk keeps one.
bool mayDropAll(const QStringList& names, const QList<QPointer<QWidget>>& agreed)
{
    for (const QString& name : names) {
        QWidget* w = Windows::find(name);
        if (w && agreed.contains(w))
            continue;
        if (auto* guard = dynamic_cast<DiscardGuard*>(w); guard && !guard->mayDiscardChanges())
            return false;
    }
    return true;
}

void unloadAgreed(const QStringList& names)
{
    const bool outer = discardAgreed;
    discardAgreed = true;
    for (const QString& name : names)
        Windows::unload(name);
    discardAgreed = outer;
}
}  // namespace

bool UnloadWindowsAsking(const QStringList& names)
{
    // Every window agrees before any closes, so a kept window leaves the others as they are.
    if (!mayDropAll(names, {}))
        return false;
    unloadAgreed(names);
    return true;
}

bool DiscardAgreed()
{
    return discardAgreed;
}

bool UnloadRecordForms()
{
    return UnloadWindowsAsking(kRecordForms);
}

bool AgreeToDropFormsForExit()
{
    droppedForExit.clear();
    QList<QPointer<QWidget>> saved;
    for (const QString& name : kExitForms) {
        QWidget* w = Windows::find(name);
        auto* guard = dynamic_cast<DiscardGuard*>(w);
        if (!guard)
            continue;
        const bool unsaved = guard->hasUnsavedChanges();
        if (!guard->mayDiscardChanges())
            return false;
        if (unsaved && !guard->hasUnsavedChanges())
            saved << w;
    }
    const bool outer = discardAgreed;
    discardAgreed = true;
    for (const QString& name : kExitForms) {
        QWidget* w = Windows::find(name);
        if (w && saved.contains(w))
            Windows::unload(name);
        else if (auto* guard = dynamic_cast<DiscardGuard*>(w); guard && guard->hasUnsavedChanges())
            droppedForExit << w;
    }
    discardAgreed = outer;
    return true;
}

void ForgetExitAgreement()
{
    droppedForExit.clear();
}

void GiveUpExit()
{
    RestoreAfterExit = false;
    ForgetExitAgreement();
    PendingExitLook = {};
}

bool UnloadFormsForExit()
{
    const QList<QPointer<QWidget>> agreed = std::exchange(droppedForExit, {});
    if (!mayDropAll(kExitForms, agreed))
        return false;
    unloadAgreed(kExitForms);
    return true;
}

QRect ScreenRect()
{
    return ScreenArea::available(nullptr);
}

void PlainTextLabels(QWidget* root)
{
    if (!root)
        return;
    QList<QLabel*> labels = root->findChildren<QLabel*>();
    if (auto* self = qobject_cast<QLabel*>(root))
        labels << self;
    for (QLabel* label : labels)
        if (label->textFormat() == Qt::AutoText)
            label->setTextFormat(Qt::PlainText);
}

void FitLabelHeights(QWidget* window)
{
    if (!window)
        return;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isWindow() || label->text().trimmed().isEmpty() || label->textFormat() == Qt::RichText ||
            label->property("decorativePattern").toBool() || label->property(kKeepsItsHeight).toBool() ||
            modResizeForm::PlacedByLayout(label))
            continue;
        label->ensurePolished();
        const int need = label->heightForWidth(label->width());
        if (need > label->height())
            growDown(label, need - label->height(), window);
    }
}

void SetBackColor(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
}

BusyCursor::BusyCursor()
    : m_set(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
{
    if (m_set)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

QMouseEvent* MouseEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return static_cast<QMouseEvent*>(event);
    default:
        return nullptr;
    }
}

BusyCursor::~BusyCursor()
{
    if (m_set)
        QApplication::restoreOverrideCursor();
}

namespace {

// Opens the collapsed nodes under parent (the top level when nullptr) whose children are still
// to be made, so their expand handlers make them.
void makePendingChildren(QTreeWidget* tree, QTreeWidgetItem* parent)
{
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
        if (item->childCount() == 0 && item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
            item->setExpanded(true);
        if (item->childCount() > 0)
            makePendingChildren(tree, item);
    }
}

}  // namespace

void ExpandAllNodes(QTreeWidget* tree)
{
    if (!tree)
        return;
    BusyCursor busy;
    const bool updates = tree->updatesEnabled();
    tree->setUpdatesEnabled(false);
    // A column sized to its contents measures rows again at every node that opens: it is held
    // at its width meanwhile and measured once at the end.
    QHeaderView* header = tree->header();
    QList<int> measured;
    for (int i = 0; i < header->count(); ++i)
        if (header->sectionResizeMode(i) == QHeaderView::ResizeToContents) {
            header->setSectionResizeMode(i, QHeaderView::Interactive);
            measured << i;
        }
    // With every node collapsed, opening a node lays out nothing: only the few top nodes are
    // shown. The single expandAll below then lays out the whole tree once.
    tree->collapseAll();
    tree->setProperty(kExpandingAllNodes, true);
    tree->setProperty(kExpandAllStopped, false);
    makePendingChildren(tree, nullptr);
    tree->expandAll();
    // A node whose children could not be made stays closed: open but empty, it would look as if
    // it had none.
    if (tree->property(kExpandAllStopped).toBool())
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->childCount() == 0 && (*it)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
                (*it)->setExpanded(false);
    tree->setProperty(kExpandingAllNodes, QVariant());
    tree->setProperty(kExpandAllStopped, QVariant());
    for (int i : measured)
        header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    tree->setUpdatesEnabled(updates);
}

void CollapseAllNodes(QTreeWidget* tree)
{
    if (tree)
        tree->collapseAll();
}

QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(rect);
    return label;
}

QLabel* WrappedLabel(QWidget* parent, const QString& text, const QRect& rect)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setWordWrap(true);
    return label;
}

QString ArrayName(const char* base, int index)
{
    return QLatin1String(base) + u'(' + QString::number(index) + u')';
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption, const QRect& rect)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(rect);
    return button;
}

}  // namespace modGeneral
