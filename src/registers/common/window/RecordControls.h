#pragma once
// Small helpers for the entry controls of the register windows (incoming, outgoing).
//
// - Locking: a locked field shows its text and takes no typing (line edits and text edits
//   become read-only; a locked combo keeps its look but ignores mouse, wheel and keys).
// - Combos whose stored text is no longer in their list show that text all the same
//   (as the placeholder of an unselected combo); comboText() gives what the combo shows.
// - Date texts as the register windows read and write them.
#include <QDateTime>
#include <QString>

#include <functional>

class QComboBox;
class QWidget;

namespace RecordControls {

// Locks or unlocks a QLineEdit, QTextEdit/QPlainTextEdit or QComboBox.
void setLocked(QWidget* control, bool locked);
bool isLocked(const QWidget* control);

// The text a combo shows: its current entry, or the stored text shown while no entry is selected.
QString comboText(const QComboBox* combo);
// Selects the entry whose text equals text (exact). When there is none, nothing is selected and
// the combo shows text as a stored value. Returns whether an entry was found. Selection signals
// fire as usual.
bool showStoredText(QComboBox* combo, const QString& text);
// Forgets a shown stored text (the combo shows its entry, or nothing).
void clearStoredText(QComboBox* combo);

// Sets a drop-down list to position index and makes sure its selection handler runs once,
// also when the combo already showed that position (Qt emits no change then).
void selectListIndex(QComboBox* combo, int index, const std::function<void()>& handler);

// Editable combos: the list position chosen from the list, which typing into the combo ends
// (Qt keeps currentIndex while the text is edited). trackListChoice() arms a combo once;
// listPosition() gives the chosen position, or -1 when the text was typed or none was chosen.
void trackListChoice(QComboBox* combo);
int listPosition(const QComboBox* combo);
// Shows text in an editable combo with no list entry chosen.
void setTypedText(QComboBox* combo, const QString& text);

// A date typed into a date field: "yyyy-MM-dd", "yyyy/M/d", "yyyy.M.d", "yyyy年M月d日",
// each optionally followed by a blank and "H:mm" or "H:mm:ss". Invalid when not a date.
QDateTime parseFieldDate(const QString& text);
// "yyyy-MM-dd", with " HH:mm" when withTime.
QString fieldDateText(const QDateTime& value, bool withTime);
// Whether a stored date text carries a time of day (it has a time other than midnight).
bool storedDateHasTime(const QString& stored);

}  // namespace RecordControls
