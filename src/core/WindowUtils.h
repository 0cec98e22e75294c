#pragma once
// Window utilities of modGeneral shared by many windows.
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <Qt>

class QEvent;
class QLabel;
class QMdiSubWindow;
class QPushButton;
class QMouseEvent;
class QTreeWidget;
class QWidget;

namespace modGeneral {

// Panels of the main window's status bar are numbered from 1. The main window's status bar
// StatusBar1 holds its panels as QLabel children named "StatusBar1Panel1" … "StatusBar1Panel8".
void SetStatusText(int panel, const QString& text);
QString GetStatusText(int panel);
// Centres a child window in the main window's inner area (negative when the child is larger).
void CenterChildForm(QWidget* mainWindow, QWidget* child);
// For a child window's first show: once the window sits in the main window, gives its frame
// these flags (a borderless or fixed frame) and centres it there (deferred to the event loop,
// since the frame is made after the window). The window keeps that size: it is never left
// maximised beside a maximised register window.
void FrameAndCenterChildForm(QWidget* child, Qt::WindowFlags frameFlags);
// For every child window the main window's area takes in: the window lies wholly inside the
// area whenever it is shown, placed, sized or restored and whenever the area changes size (a
// window larger than the area is made as small as the area, or shows its top left corner), and
// a window that becomes active never takes over the maximised state of another (the windows
// that fill the area maximise themselves).
void PlaceInMainArea(QMdiSubWindow* sub);
// A fixed-size dialog child window (the query and maintenance windows) on its first show: a
// fixed single frame with a close box, centred in the main window. placed guards the once.
void PlaceFixedChildForm(QWidget* child, bool& placed);
// A window's close command: unloads it through the window registry when it is the loaded
// window of that name, else just closes it.
void UnloadChildForm(QWidget* child, const QString& name);
// Names a control as the system names it (object name = member name) and hands it back.
template <typename T>
T* Named(T* control, const QString& name)
{
    control->setObjectName(name);
    return control;
}

// A label named as the system names it, showing text at rect (in pixels).
QLabel* NamedLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect);
// A button named as the system names it, with its caption, placed at rect (in pixels).
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption, const QRect& rect);
// A word-wrapped label showing text at rect (in pixels).
QLabel* WrappedLabel(QWidget* parent, const QString& text, const QRect& rect);
// The name of a member of a control array: base(index).
QString ArrayName(const char* base, int index);
// n spaces: the messages pad their last line with blanks.
inline QString Blanks(int n)
{
    return QString(n, u' ');
}

// A path as a word-wrapped label shows it: it may break after any "/" (a zero-width space there),
// so a long path wraps inside the label instead of running out of it.
inline QString BreakablePath(QString path)
{
    return path.replace(u'/', QStringLiteral("/\u200B"));
}

// A window that may hold typing not saved yet (hasUnsavedChanges()). A command that closes it
// asks it first: mayDiscardChanges() is true when the window has nothing unsaved or the clerk
// agrees to drop it (or has it saved, where the window offers that).
class DiscardGuard
{
public:
    virtual bool hasUnsavedChanges() const = 0;
    virtual bool mayDiscardChanges() = 0;

protected:
    ~DiscardGuard() = default;
};

// Closes the named windows, in this order, each when loaded. A window with unsaved changes is
// asked first; when the clerk keeps its changes nothing is closed and the result is false, so
// the command that wanted the windows gone does not go on.
bool UnloadWindowsAsking(const QStringList& names);
// True while UnloadWindowsAsking closes windows whose changes the clerk agreed to drop: their
// close handlers do not ask again.
bool DiscardAgreed();
// UnloadWindowsAsking for the incoming, outgoing and drawing windows.
bool UnloadRecordForms();
// The same for leaving the program: the print designer, whose design may not be saved yet, and
// the settings window are asked and closed with the register windows. A window whose changes
// the clerk agreed to drop for this exit (AgreeToDropFormsForExit) is not asked again.
bool UnloadFormsForExit();
// The first step of leaving the program: asks the windows that the exit closes about their
// unsaved changes, before the exit is confirmed. One whose changes the clerk has saved in
// answer closes; the others stay open, with whatever the clerk agreed to drop still in them,
// until the exit is confirmed (UnloadFormsForExit), so a declined exit leaves them as they
// were. False, with nothing closed, when the clerk keeps a window's changes.
bool AgreeToDropFormsForExit();
// The exit under way does not go on: a later close asks those windows again.
void ForgetExitAgreement();
// An exit asked for that does not go on (the question declined, its password window cancelled):
// a restore asked for with it is dropped, the windows kept open for it ask again when they close,
// and a later exit takes its own look at file.dat (PendingExitLook).
void GiveUpExit();
// The free area of the screen that the free windows place themselves in: the screen less the
// desktop's panels, so that a window resting at an edge is never under a panel (800×600 when
// there is no screen).
QRect ScreenRect();
// Fills the widget's background with colour.
void SetBackColor(QWidget* widget, const QColor& colour);
// Every label inside root that would guess its text format shows its text as plain text, so a
// record value or a user's text holding markup is shown as typed and never loads anything.
// Labels set to rich text on purpose keep it.
void PlainTextLabels(QWidget* root);
// Every label inside window that shows a text gets the height the text needs in the label's
// font (one line at least; a word-wrapped text all its lines at the label's width). The
// windows are laid out in twips for a face whose line is about one em high; a face with taller
// lines would cut a line off. What the grown label would reach moves down (see growDown in
// the source), so nothing is covered. Labels placed by a layout, labels without a text and
// labels marked with kKeepsItsHeight (objects of a document, sized as the document says) are
// left alone.
void FitLabelHeights(QWidget* window);
inline constexpr char kKeepsItsHeight[] = "keepsItsHeight";
// The event as a mouse event when it is a button press, release, double click or move, else
// null: an event filter looks at the type before it reads the button or the position.
QMouseEvent* MouseEvent(QEvent* event);

// Expands every node of a tree that has child nodes, made or still to be made (a node showing
// the expand mark before its children exist gets them from the tree's own expand handler, as
// when the user opens it), under the hourglass. The view lays itself out once for the whole
// tree instead of once per node. Meanwhile the tree carries the property kExpandingAllNodes, so
// that its expand handler, once a node's children could not be made, sets kExpandAllStopped and
// leaves the remaining nodes closed, telling the clerk once rather than once a node.
void ExpandAllNodes(QTreeWidget* tree);
inline constexpr char kExpandingAllNodes[] = "lkExpandingAllNodes";
inline constexpr char kExpandAllStopped[] = "lkExpandAllStopped";
// Collapses every node of a tree.
void CollapseAllNodes(QTreeWidget* tree);

// The hourglass pointer for as long as the object lives (nothing without a window system).
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool m_set = false;
};

}  // namespace modGeneral
