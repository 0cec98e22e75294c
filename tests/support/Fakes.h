#pragma once
// Scripted stand-ins for the platform layers: message boxes and dialogs, the clock and its
// timers, the desktop shell and the sound.
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"
#include "platform/Sound.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QWidget>

// Records every box and dialog; answers from a script, else with the default answer.
class FakeDialogs : public Dialogs::Backend
{
public:
    struct Shown {
        QString text;
        Dialogs::Style style;
        QString title;
        // The window the box belongs to, as the dialogs layer chose it (the window manager
        // stacks the box above it).
        QPointer<QWidget> parent;
    };

    // The answer for the next message box (queued in order).
    void answerNext(Dialogs::Answer answer) { m_answers.enqueue(answer); }
    // What Yes/No boxes answer when nothing is queued (Ok boxes always answer Ok).
    void setDefaultAnswer(Dialogs::Answer answer) { m_default = answer; }
    void fileNext(const QString& path) { m_files.enqueue(path); }
    // The answer of the next multi-file open dialog.
    void filesNext(const QStringList& paths) { m_fileLists.enqueue(paths); }
    // The print dialog's answer; pdfFile is the file the clerk names there when the dialog offers
    // only its PDF output (no printer).
    void printerAnswer(bool accept, const QString& pdfFile = QString())
    {
        m_printerAccept = accept;
        m_printerFile = pdfFile;
    }
    // The text the next input box gives (empty = Cancel); with none queued it gives Cancel.
    void inputNext(const QString& text) { m_inputs.enqueue(text); }
    // Forgets the input answers that no box has taken.
    void dropInputs() { m_inputs.clear(); }
    struct Asked {
        QString prompt;
        QString title;
        QString text;  // the default text offered
    };
    QList<Asked> inputsAsked;
    // The choice of the next font dialog (cancelled when nothing is queued).
    void fontNext(const QFont& font, const QColor& colour) { m_fonts.enqueue({true, font, colour}); }

    QList<Shown> shown;
    QStringList fileDialogCaptions;
    QStringList fileDialogFilters;  // the filter each open or save dialog offered
    // Whether the entry of a dialog filter ("标签 (*.a *.b);;…") whose label is label lists a
    // pattern that matches fileName (as the dialog would match it).
    static bool filterEntryMatches(const QString& filter, const QString& label, const QString& fileName);
    QStringList saveDialogPaths;  // the folder and proposed name each save dialog started with
    int printerDialogs = 0;
    QStringList printerDocNames;  // the document name each print dialog was opened for

    // The last box's text, or empty.
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    // Whether some box shown so far contains the text.
    bool sawText(const QString& part) const;
    void clear() { shown.clear(); }
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

    Dialogs::Answer message(QWidget* parent, const QString& text, Dialogs::Style style, const QString& title) override;
    QString openFile(QWidget*, const QString& caption, const QString&, const QString&) override;
    QStringList openFiles(QWidget*, const QString& caption, const QString&, const QString&) override;
    QString saveFile(QWidget*, const QString& caption, const QString&, const QString&) override;
    QString folder(QWidget*, const QString& caption, const QString&) override;
    Dialogs::FontChoice font(QWidget*, const QFont& initial, const QColor& colour) override;
    QColor colour(QWidget*, const QColor& initial) override;
    bool printer(QWidget*, QPrinter*) override;
    QString input(QWidget*, const QString& prompt, const QString& title, const QString& text) override;

    // Called when a box is shown, before it answers (a test may act "while the box is open").
    std::function<void(const Shown&)> onMessage;
    // Called while the print dialog is open, before it answers.
    std::function<void()> onPrinterDialog;

private:
    QQueue<Dialogs::Answer> m_answers;
    QQueue<QString> m_files;
    QQueue<QStringList> m_fileLists;
    QQueue<QString> m_inputs;
    QQueue<Dialogs::FontChoice> m_fonts;
    Dialogs::Answer m_default = Dialogs::Answer::No;
    bool m_printerAccept = false;
    QString m_printerFile;
};

// A clock set by the test. pause() and advance() move the time on and fire the timers that fall
// due, in order; nothing waits for real.
class FakeClock : public Clock::Backend
{
public:
    FakeClock();
    ~FakeClock() override;

    void set(const QDateTime& now) { m_now = now; }
    // Moves the time on by ms, firing due timers in order.
    void advance(qint64 ms);
    qint64 pausedMs() const { return m_pausedMs; }

    QDateTime now() override { return m_now; }
    void pause(int ms) override;
    void doEvents() override;
    bool realTimers() const override { return false; }
    void timerStarted(Clock::Timer* t) override;
    void timerStopped(Clock::Timer* t) override;

private:
    QDateTime m_now;
    QList<Clock::Timer*> m_timers;
    qint64 m_pausedMs = 0;
    int m_depth = 0;
};

class FakeShell : public Shell::Backend
{
public:
    QStringList opened;
    QList<QStringList> started;  // program followed by its arguments
    bool openResult = true;
    bool startResult = true;
    int endCount = 0;
    int lastExitCode = 0;

    bool openWithDefault(const QString& path) override
    {
        opened << path;
        return openResult;
    }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        started << (QStringList{program} + arguments);
        return startResult;
    }
    void endProgram(int exitCode) override
    {
        ++endCount;
        lastExitCode = exitCode;
    }
};

// Records the tunes asked for and the beeps; plays nothing.
class FakeSound : public Sound::Backend
{
public:
    QStringList played;   // paths, in order
    int stops = 0;
    int beeps = 0;
    // What play() answers for a file that is a MIDI file (other files always fail).
    bool deviceAvailable = true;

    bool play(const QString& path, bool) override
    {
        played << path;
        m_playing = deviceAvailable && Sound::isMidiFile(path);
        return m_playing;
    }
    void stop() override
    {
        ++stops;
        m_playing = false;
    }
    bool isPlaying() const override { return m_playing; }
    void beep() override { ++beeps; }

private:
    bool m_playing = false;
};
