/*
 * Implements the scripted dialogs and the fake clock. Each dialog call first records what it was
 * asked, then takes its answer from the queue for its kind, or else gives an empty or cancelled
 * one. openFile, saveFile and folder share one queue of paths. The clock holds the time and the
 * timers started on it; advance() fires those that fall due in order of their due time, letting
 * the event loop run after each.
 */
#include "support/Fakes.h"

#include <QPrinter>

#include <QCoreApplication>
#include <QDir>

bool FakeDialogs::sawText(const QString& part) const
{
    for (const Shown& s : shown)
        if (s.text.contains(part))
            return true;
    return false;
}

bool FakeDialogs::filterEntryMatches(const QString& filter, const QString& label, const QString& fileName)
{
    // With filter "Images (*.png *.jpg);;All (*)" and label Images, the patterns *.png and *.jpg
    // are tried, so photo.jpg matches; only the first entry with that label counts, and entries
    // without parentheses are skipped.
    for (const QString& entry : filter.split(QStringLiteral(";;"))) {
        const qsizetype open = entry.indexOf(u'(');
        if (open < 0 || !entry.endsWith(u')') || entry.left(open).trimmed() != label)
            continue;
        const QStringList patterns = entry.mid(open + 1).chopped(1).split(u' ', Qt::SkipEmptyParts);
        return QDir::match(patterns, fileName);
    }
    return false;
}

Dialogs::Answer FakeDialogs::message(QWidget* parent, const QString& text, Dialogs::Style style, const QString& title)
{
    shown.append({text, style, title, parent});
    // Runs after the box is recorded, so the callback finds it as shown.last().
    if (onMessage)
        onMessage(shown.last());
    const bool yesNo = style == Dialogs::Style::QuestionYesNo || style == Dialogs::Style::ExclamationYesNo ||
                       style == Dialogs::Style::QuestionYesNoCancel;
    // Boxes without Yes/No always answer Ok; an Ok at the head of the queue is taken so the
    // answers behind it stay in line, while any other answer waits for the next Yes/No box.
    if (!yesNo) {
        if (!m_answers.isEmpty() && m_answers.head() == Dialogs::Answer::Ok)
            m_answers.dequeue();
        return Dialogs::Answer::Ok;
    }
    return m_answers.isEmpty() ? m_default : m_answers.dequeue();
}

QString FakeDialogs::input(QWidget*, const QString& prompt, const QString& title, const QString& text)
{
    inputsAsked.append({prompt, title, text});
    return m_inputs.isEmpty() ? QString() : m_inputs.dequeue();
}

QString FakeDialogs::openFile(QWidget*, const QString& caption, const QString&, const QString& filter)
{
    fileDialogCaptions << caption;
    fileDialogFilters << filter;
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QStringList FakeDialogs::openFiles(QWidget*, const QString& caption, const QString&, const QString& filter)
{
    fileDialogCaptions << caption;
    fileDialogFilters << filter;
    return m_fileLists.isEmpty() ? QStringList() : m_fileLists.dequeue();
}

QString FakeDialogs::saveFile(QWidget*, const QString& caption, const QString& dir, const QString& filter)
{
    fileDialogCaptions << caption;
    fileDialogFilters << filter;
    saveDialogPaths << dir;
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

QString FakeDialogs::folder(QWidget*, const QString& caption, const QString&)
{
    fileDialogCaptions << caption;
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}

Dialogs::FontChoice FakeDialogs::font(QWidget*, const QFont& initial, const QColor& colour)
{
    return m_fonts.isEmpty() ? Dialogs::FontChoice{false, initial, colour} : m_fonts.dequeue();
}

QColor FakeDialogs::colour(QWidget*, const QColor&)
{
    return {};
}

bool FakeDialogs::printer(QWidget*, QPrinter* printer)
{
    ++printerDialogs;
    printerDocNames << printer->docName();
    if (onPrinterDialog)
        onPrinterDialog();
    // An output file already set by the code under test is kept; the scripted file fills only an
    // empty one, and only when the dialog is accepted.
    if (m_printerAccept && printer->outputFileName().isEmpty() && !m_printerFile.isEmpty())
        printer->setOutputFileName(m_printerFile);
    return m_printerAccept;
}

FakeClock::FakeClock() : m_now(QDate(2004, 5, 7), QTime(9, 30, 0))
{
}

FakeClock::~FakeClock() = default;

void FakeClock::timerStarted(Clock::Timer* t)
{
    // A timer started again while already listed is kept once.
    if (!m_timers.contains(t))
        m_timers.append(t);
}

void FakeClock::timerStopped(Clock::Timer* t)
{
    m_timers.removeAll(t);
}

void FakeClock::advance(qint64 ms)
{
    const QDateTime end = m_now.addMSecs(ms);
    ++m_depth;
    for (;;) {
        Clock::Timer* next = nullptr;
        // Picks the running timer with the earliest due time not after end; on ties the first in
        // the list wins.
        for (Clock::Timer* t : m_timers)
            if (t->isRunning() && t->dueAt().isValid() && t->dueAt() <= end && (!next || t->dueAt() < next->dueAt()))
                next = t;
        if (!next)
            break;
        // Time never moves back: a timer already overdue fires at the current time.
        if (next->dueAt() > m_now)
            m_now = next->dueAt();
        next->fire();
        // The list is scanned afresh after each firing, so a timer that fire() sets due again
        // before end fires again in the same call; a 100 ms repeating timer would fire three times
        // in advance(350) if it re-arms 100 ms on.
        QCoreApplication::processEvents();
    }
    --m_depth;
    // The clock ends at start plus ms even when no timer fell due.
    if (end > m_now)
        m_now = end;
}

void FakeClock::pause(int ms)
{
    // pausedMs sums all pauses, so a test can check how long the code meant to wait without
    // waiting.
    m_pausedMs += ms;
    advance(ms);
    QCoreApplication::processEvents();
}

void FakeClock::doEvents()
{
    // Lets queued events run without moving the time.
    QCoreApplication::processEvents();
}
