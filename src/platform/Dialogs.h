#pragma once
// Message boxes and the common dialogs. Every window reaches them through this layer, so tests
// can script the answers and read what was shown.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;
class QPrinter;

namespace Dialogs {

// The four message-box styles of the program.
enum class Style {
    Information,          // information icon, OK
    Exclamation,          // exclamation icon, OK
    QuestionYesNo,        // question icon, Yes and No
    ExclamationYesNo,     // exclamation icon, Yes and No
    QuestionYesNoCancel,  // question icon, Yes, No and Cancel
};

enum class Answer { Ok, Yes, No, Cancel };

struct FontChoice {
    bool accepted = false;
    QFont font;
    QColor colour;
};

class Backend
{
public:
    virtual ~Backend() = default;
    virtual Answer message(QWidget* parent, const QString& text, Style style, const QString& title) = 0;
    // File dialogs give an empty text when cancelled. filter uses Qt's "Name (*.ext)" form.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) = 0;
    // Several files at once; an empty list when cancelled.
    virtual QStringList openFiles(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString folder(QWidget* parent, const QString& caption, const QString& dir) = 0;
    virtual FontChoice font(QWidget* parent, const QFont& initial, const QColor& colour) = 0;
    // An invalid colour when cancelled.
    virtual QColor colour(QWidget* parent, const QColor& initial) = 0;
    // The print dialog for printer; false when cancelled.
    virtual bool printer(QWidget* parent, QPrinter* printer) = 0;
    // A modal one-line text box: prompt, title and default text in; the typed text out, or the
    // empty text on Cancel.
    virtual QString input(QWidget* parent, const QString& prompt, const QString& title, const QString& text) = 0;
};

// The backend in use: the real Qt dialogs unless a test installed another one.
Backend& backend();
// Installs a backend (not owned); nullptr restores the real dialogs.
void setBackend(Backend* backend);

// True while a message box or dialog of this layer is open (windows that close themselves when
// they lose the activation ignore that loss then).
bool isDialogOpen();

// Shorthands used by the windows.
Answer msgBox(const QString& text, Style style, const QString& title, QWidget* parent = nullptr);
// The text as a message box shows it: every CR LF, LF or lone CR is a line break, and a number
// (a short run of letters, digits and signs, such as a record number) is never broken across lines.
QString messageText(const QString& text);
inline bool askYes(const QString& text, Style style, const QString& title, QWidget* parent = nullptr)
{
    return msgBox(text, style, title, parent) == Answer::Yes;
}

// The text-input box: the typed text, or the empty text on Cancel.
QString inputBox(const QString& prompt, const QString& title, const QString& text = QString(),
                 QWidget* parent = nullptr);

}  // namespace Dialogs
