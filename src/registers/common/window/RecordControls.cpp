/*
 * Helpers for the register windows' entry controls. Locking sets a dynamic property on the
 * control: text edits also turn read-only, while combos get one shared event filter that swallows
 * input whenever the nearest combo ancestor carries the property. Combos can show a text missing
 * from their list as placeholder with no entry selected. List-choice tracking keeps the chosen
 * position in another property, set from selection signals and reset to -1 by typing. Dates are
 * parsed with one regular expression and written back in a fixed format.
 */
#include "registers/common/window/RecordControls.h"

#include "platform/Database.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>


namespace RecordControls {
namespace {

// Set on every control setLocked is given; isLocked and the combo filter read it.
const char* const kLocked = "lkLocked";

// Swallows the input events of a locked combo (and of its line edit and list).
class ComboLock : public QObject
{
public:
    // One filter object shared by all combos, made on first use and never deleted; it holds no
    // state of its own.
    static ComboLock* instance()
    {
        static ComboLock* lock = new ComboLock;
        return lock;
    }

protected:
    // Only mouse, wheel, key and input-method events are judged; paint, focus and hover pass, so a
    // locked combo keeps its look.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
            break;
        default:
            return false;
        }
        // Walks up to the owning combo, so typing in its line edit is judged by the combo's
        // property; returning true swallows the event.
        QObject* o = watched;
        while (o && !qobject_cast<QComboBox*>(o))
            o = o->parent();
        return o && o->property(kLocked).toBool();
    }
};

}  // namespace

void setLocked(QWidget* control, bool locked)
{
    if (!control)
        return;
    control->setProperty(kLocked, locked);
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setReadOnly(locked);
    } else if (auto* t = qobject_cast<QTextEdit*>(control)) {
        t->setReadOnly(locked);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        p->setReadOnly(locked);
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        // The marker keeps repeated locking from installing the filter twice; after unlocking the
        // filter stays and lets everything through.
        if (!c->property("lkLockInstalled").toBool()) {
            c->installEventFilter(ComboLock::instance());
            if (c->lineEdit())
                c->lineEdit()->installEventFilter(ComboLock::instance());
            c->setProperty("lkLockInstalled", true);
        }
        if (c->lineEdit())
            c->lineEdit()->setReadOnly(locked);
        // An open list is closed so nothing can be picked from it while locked.
        if (locked)
            c->hidePopup();
    }
}

bool isLocked(const QWidget* control)
{
    return control && control->property(kLocked).toBool();
}

QString comboText(const QComboBox* combo)
{
    if (!combo)
        return {};
    if (combo->isEditable())
        return combo->currentText();
    // A non-editable combo with nothing selected shows its placeholder, which showStoredText sets
    // to the stored text.
    return combo->currentIndex() >= 0 ? combo->currentText() : combo->placeholderText();
}

bool showStoredText(QComboBox* combo, const QString& text)
{
    // Exact and case-sensitive: "abc" does not select "ABC".
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        combo->setPlaceholderText(QString());
        combo->setCurrentIndex(index);
        return true;
    }
    // Clearing the selection emits currentIndexChanged(-1) when an entry was selected.
    combo->setCurrentIndex(-1);
    combo->setPlaceholderText(text);
    return false;
}

void clearStoredText(QComboBox* combo)
{
    combo->setPlaceholderText(QString());
}

void selectListIndex(QComboBox* combo, int index, const std::function<void()>& handler)
{
    // A different index leaves the handler to the connected currentIndexChanged slot; only an
    // unchanged index calls it here, so it runs once either way.
    if (combo->currentIndex() != index) {
        combo->setCurrentIndex(index);  // the connected handler runs
        return;
    }
    if (handler)
        handler();
}

namespace {
const char* const kChosen = "lkChosen";
}

void trackListChoice(QComboBox* combo)
{
    combo->setProperty(kChosen, combo->currentIndex());
    // Both signals record the position: activated also covers the clerk picking the entry already
    // current, which emits no change.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo](int i) { combo->setProperty(kChosen, i); });
    QObject::connect(combo, &QComboBox::activated, combo, [combo](int i) { combo->setProperty(kChosen, i); });
    // textEdited comes only from typing, so text set by code keeps the recorded position.
    if (QLineEdit* edit = combo->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, combo, [combo] { combo->setProperty(kChosen, -1); });
}

int listPosition(const QComboBox* combo)
{
    const QVariant chosen = combo->property(kChosen);
    // A combo never armed has no property and falls back to its current index.
    return chosen.isValid() ? chosen.toInt() : combo->currentIndex();
}

void setTypedText(QComboBox* combo, const QString& text)
{
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
    // Set last and explicitly, so the position reads -1 even on an unarmed combo.
    combo->setProperty(kChosen, -1);
}

QDateTime parseFieldDate(const QString& text)
{
    // Groups 1 to 3 are year, month and day, 4 to 6 the optional time; each separator is matched
    // on its own, so mixed separators are accepted as well.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})\\s*(?:[-/.]|年)\\s*(\\d{1,2})\\s*(?:[-/.]|月)\\s*(\\d{1,2})\\s*日?"
        "(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Numbers in range for the pattern but not a real day, such as a thirteenth month, give an
    // invalid QDate and so an invalid result.
    if (!date.isValid())
        return {};
    // Without a time the result is midnight, so an explicit "0:00" cannot be told from none.
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        // "25:00" matches the pattern but makes an invalid QTime, so the whole text is rejected.
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time);
}

QString fieldDateText(const QDateTime& value, bool withTime)
{
    if (!value.isValid())
        return {};
    return withTime ? value.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : value.date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool storedDateHasTime(const QString& stored)
{
    const QDateTime d = Db::parseDate(stored);
    // Midnight counts as no time, so a stored value at 00:00 reads as date-only.
    return d.isValid() && d.time() != QTime(0, 0);
}

}  // namespace RecordControls
