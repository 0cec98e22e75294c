#pragma once
// One scrolling list of the class-code page: a row per name, its label and its code box. Only
// the rows in view exist as widgets: a small pool of label-and-box pairs is bound to the rows
// under the viewport as the list scrolls, while the names and codes are the list's data. So a
// list of twenty thousand names opens, scrolls, shows and closes as fast as one of twenty, and
// Tab, Enter and the wheel move through it as through any list.
#include <QStringList>
#include <QVector>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollBar;

class CodeRowList : public QWidget
{
    Q_OBJECT
public:
    // Object names of a row's label and box (the row number is added) and their places (twips)
    // in the viewport, for the first row; each next row lies one pitch lower.
    struct Look {
        const char* labelName;
        const char* boxName;
        int boxLeft, boxTop, boxWidth, boxHeight, labelTop;
    };
    // A list at rect (twips) of parent, named pic1(index), its viewport pic2(index) offset by
    // viewLeft (twips), its bar FlatScrollBar(index).
    CodeRowList(int index, const Look& look, const QRect& rect, int viewLeft, QWidget* parent);

    // One row per name with its code; the list shows its first row.
    void setRows(const QStringList& names, const QStringList& codes);
    const QStringList& names() const { return m_names; }
    const QStringList& codes() const { return m_codes; }
    int count() const { return static_cast<int>(m_names.size()); }
    void setCode(int row, const QString& code);
    // Scrolls the row into view and returns the box that shows it; nullptr beyond the rows.
    QLineEdit* box(int row);
    // The box that shows the row while it is in view, else nullptr.
    QLineEdit* shownBox(int row) const;
    // Scrolls as little as needed for the whole row to show.
    void ensureVisible(int row);
    // Scrolls the row into view and gives its box the focus.
    void focusRow(int row, Qt::FocusReason reason);

    QWidget* pic2 = nullptr;  // the viewport the rows are placed in
    QScrollBar* FlatScrollBar = nullptr;

protected:
    // The rows' Tab, Shift+Tab and Enter, and the wheel over the rows.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The wheel over the list scrolls it as over its bar.
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    struct Slot {
        QLabel* label = nullptr;
        QLineEdit* box = nullptr;
        int row = -1;  // -1: not bound
    };
    int rowTop(int row) const;  // pixels from the top of the content
    int contentHeight() const;
    // Binds the pool to the rows in view; a box with the focus keeps its row, out of view when
    // the wheel or the bar moved the row away.
    void layoutRows();
    void bind(Slot& slot, int row);
    int rowOfBox(const QObject* box) const;
    // Gives the focus to the next tab stop after the list, or the one before it.
    void leave(bool forward);

    Look m_look;
    QStringList m_names;
    QStringList m_codes;
    QVector<Slot> m_slots;
    bool m_binding = false;  // a box's text is set from the data, not typed
};
