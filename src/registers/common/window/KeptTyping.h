#pragma once
// What a window's entry controls hold (line edits, text boxes, the texts of combos and the rows
// of list views), taken when a modify begins and again before the stored record is shown anew:
// the controls the clerk had changed get the clerk's values back, the others keep what is stored.
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class KeptTyping
{
public:
    // The values of controls as they are now.
    static KeptTyping take(const QList<QWidget*>& controls);
    // Puts back each value of typed that differs from the value in base (both taken of the same
    // controls); false when the clerk had changed none.
    static bool putBackChanges(const KeptTyping& base, const KeptTyping& typed);
    // Puts back every value of typed.
    static void putBack(const KeptTyping& typed);

    bool isEmpty() const { return m_values.isEmpty(); }

private:
    struct Value {
        QPointer<QWidget> control;
        QList<QStringList> texts;  // one text, or a list view's rows with their columns
    };
    static Value valueOf(QWidget* control);
    static void setValue(const Value& value);

    QList<Value> m_values;
};
