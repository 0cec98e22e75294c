/*
 * Keeps a long list of names and codes on screen with a fixed pool of label-and-box pairs. The
 * constructor builds the viewport, the hidden bar and enough pairs for one screenful. setRows
 * replaces the data and resets the bar. layoutRows runs on every change of the bar's value and
 * binds pairs to the rows now under the viewport through bind. Typed text flows back into m_codes
 * through each box's textChanged handler, which m_binding silences while bind or setCode write
 * data into a box. The event filter on the viewport, labels and boxes turns Tab, Shift+Tab and
 * Enter into moves from row to row, leaves the list at either end and sends every wheel event to
 * the bar.
 */
#include "config/CodeRowList.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"

#include <QColor>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The distance of one row from the next (twips).
constexpr int kRowPitch = 350;

}  // namespace

CodeRowList::CodeRowList(int index, const Look& look, const QRect& rect, int viewLeft, QWidget* parent)
    : QWidget(parent)
    , m_look(look)
{
    setObjectName(modGeneral::ArrayName("pic1", index));
    setGeometry(Twips::rect(rect.x(), rect.y(), rect.width(), rect.height()));
    // The list is one tab stop: entering it gives the focus to its first row (its last one
    // when entered backwards).
    setFocusPolicy(Qt::TabFocus);
    pic2 = new QWidget(this);
    pic2->setObjectName(modGeneral::ArrayName("pic2", index));
    // The viewport starts viewLeft twips in and reaches across to 3240 twips at the list's full
    // height; the bar sits to its right.
    pic2->setGeometry(Twips::rect(viewLeft, 0, 3240 - viewLeft, rect.height()));
    FlatScrollBar = new QScrollBar(Qt::Vertical, this);
    FlatScrollBar->setObjectName(modGeneral::ArrayName("FlatScrollBar", index));
    FlatScrollBar->setGeometry(Twips::rect(3270, 0, 270, rect.height()));
    // One arrow step on the bar moves by exactly one row pitch.
    FlatScrollBar->setSingleStep(Twips::toPixels(kRowPitch));
    // The bar stays hidden until setRows finds content taller than the viewport.
    FlatScrollBar->hide();
    // Filtering the viewport itself catches wheel events over its empty space between and below
    // the rows.
    pic2->installEventFilter(this);
    // Every scroll, whether from the bar, the wheel or ensureVisible, rebinds the pool to the rows
    // now in view.
    connect(FlatScrollBar, &QScrollBar::valueChanged, this, [this] { layoutRows(); });

    // Enough pairs for every row that can show at once, and one more for a row with the focus
    // that was scrolled away.
    const int pairs = pic2->height() / Twips::toPixels(kRowPitch) + 3;
    // Example: a viewport 10.5 pitches tall gives 10 + 3 = 13 pairs, which is up to 12 rows partly
    // or wholly in view plus the kept focus row.
    for (int i = 0; i < pairs; ++i) {
        Slot s;
        s.label = new QLabel(pic2);
        // Plain text, as the window's loader leaves every label it finds.
        s.label->setTextFormat(Qt::PlainText);
        s.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette labelColours = s.label->palette();
        labelColours.setColor(QPalette::WindowText, QColor(128, 0, 0));
        s.label->setPalette(labelColours);
        s.label->installEventFilter(this);
        s.box = new QLineEdit(pic2);
        QPalette boxColours = s.box->palette();
        boxColours.setColor(QPalette::Text, QColor(128, 128, 0));
        boxColours.setColor(QPalette::Base, Qt::white);
        s.box->setPalette(boxColours);
        // Reached by a click, or by Tab and Enter from row to row through this list.
        s.box->setFocusPolicy(Qt::ClickFocus);
        s.box->installEventFilter(this);
        // i is the pair's fixed place in m_slots, and its row is read at the time of the edit, so
        // a pair that was rebound writes to its current row. Text set by bind or setCode comes
        // while m_binding is true and is not written back.
        connect(s.box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            const int row = m_slots[i].row;
            if (!m_binding && row >= 0 && row < m_codes.size())
                m_codes[row] = text;
        });
        s.label->hide();
        s.box->hide();
        m_slots << s;
    }
}

// Row 0 starts at boxTop, not at zero. Example: with boxTop 60, row 3 lies at 60 + 3 × 350 = 1110
// twips before conversion to pixels.
int CodeRowList::rowTop(int row) const
{
    return Twips::toPixels(m_look.boxTop + kRowPitch * row);
}

int CodeRowList::contentHeight() const
{
    // With no rows this gives a range of 0 in setRows, so the bar hides.
    if (m_names.isEmpty())
        return 0;
    // The last row ends the content, with the gap between two rows below it.
    return Twips::toPixels(m_look.boxTop + kRowPitch * count());
}

void CodeRowList::setRows(const QStringList& names, const QStringList& codes)
{
    m_names = names;
    // Codes are cut or padded to the names' length, and a missing code defaults to its row's name.
    // Example: three names with one code give [c0, name1, name2].
    m_codes = codes.mid(0, names.size());
    while (m_codes.size() < m_names.size())
        m_codes << m_names[m_codes.size()];
    // Every pair is unbound, so bind rewrites texts even where a pair lands on the same row number
    // with new data.
    for (Slot& s : m_slots)
        s.row = -1;
    const int range = std::max(0, contentHeight() - pic2->height());
    {
        // Blocking keeps layoutRows from running on a half-set range; it runs once at the end
        // instead.
        const QSignalBlocker quiet(FlatScrollBar);
        FlatScrollBar->setRange(0, range);
        FlatScrollBar->setPageStep(pic2->height());
        FlatScrollBar->setValue(0);
    }
    FlatScrollBar->setVisible(range > 0);
    layoutRows();
}

void CodeRowList::setCode(int row, const QString& code)
{
    if (row < 0 || row >= count())
        return;
    m_codes[row] = code;
    // Only a pair bound to this row needs new text; an unbound row takes its code from m_codes
    // when it is bound later.
    for (Slot& s : m_slots)
        if (s.row == row) {
            m_binding = true;
            s.box->setText(code);
            m_binding = false;
        }
}

QLineEdit* CodeRowList::box(int row)
{
    if (row < 0 || row >= count())
        return nullptr;
    // ensureVisible's setValue runs layoutRows through valueChanged before shownBox looks for the
    // pair.
    ensureVisible(row);
    return shownBox(row);
}

QLineEdit* CodeRowList::shownBox(int row) const
{
    const int scroll = FlatScrollBar->value();
    // A row counts as shown when any part of its box overlaps the viewport. A focus row moved
    // above the viewport is bound but fails this test.
    if (row < 0 || row >= count() || rowTop(row) >= scroll + pic2->height() ||
        rowTop(row) + Twips::toPixels(m_look.boxHeight) <= scroll)
        return nullptr;
    for (const Slot& s : m_slots)
        if (s.row == row)
            return s.box;
    return nullptr;
}

void CodeRowList::ensureVisible(int row)
{
    if (row < 0 || row >= count())
        return;
    const int scroll = FlatScrollBar->value();
    const int top = rowTop(row);
    // The bottom is one pitch below the top, capped at contentHeight so that the last row never
    // asks for more than the bar's range.
    const int bottom = std::min(top + Twips::toPixels(kRowPitch), contentHeight());
    // Scroll values are measured from row 0's top, so a row scrolled up to sits at boxTop like row
    // 0. Example: with boxTop 60, row 5 at 1810 twips gets a scroll of 1750 twips.
    if (top - rowTop(0) < scroll)
        FlatScrollBar->setValue(top - rowTop(0));
    else if (bottom > scroll + pic2->height())
        FlatScrollBar->setValue(bottom - pic2->height());
}

void CodeRowList::focusRow(int row, Qt::FocusReason reason)
{
    if (QLineEdit* b = box(row))
        b->setFocus(reason);
}

void CodeRowList::bind(Slot& slot, int row)
{
    const int y = rowTop(row) - FlatScrollBar->value();
    slot.box->setGeometry(Twips::toPixels(m_look.boxLeft), y, Twips::toPixels(m_look.boxWidth),
                          Twips::toPixels(m_look.boxHeight));
    slot.label->setGeometry(0, y + Twips::toPixels(m_look.labelTop - m_look.boxTop), Twips::toPixels(m_look.boxLeft - 60),
                            Twips::toPixels(300));
    // Geometry follows every scroll. Texts and names change only when the pair moves to another
    // row, so a box being edited is not reset while scrolling.
    if (slot.row != row) {
        slot.row = row;
        slot.label->setObjectName(modGeneral::ArrayName(m_look.labelName, row));
        slot.label->setText(m_names[row] + u':');
        slot.box->setObjectName(modGeneral::ArrayName(m_look.boxName, row));
        m_binding = true;
        slot.box->setText(m_codes[row]);
        m_binding = false;
    }
    slot.label->show();
    slot.box->show();
}

void CodeRowList::layoutRows()
{
    const int scroll = FlatScrollBar->value();
    const int boxHeight = Twips::toPixels(m_look.boxHeight);
    // The box with the focus keeps its row.
    QWidget* focus = window()->focusWidget();
    Slot* kept = nullptr;
    for (Slot& s : m_slots)
        if (s.box == focus && s.row >= 0 && s.row < count())
            kept = &s;
    // This first estimates in twips the first row whose box reaches below the scroll value, and
    // the loop corrects the rounding. Example: boxTop 60, boxHeight 315 and a scroll of about 1000
    // twips give (1000−60−315)/350 = 1. Row 1's box ends at 725, so first becomes 2, whose box
    // ends at 1075.
    int first = std::max(0, (Twips::fromPixels(scroll) - m_look.boxTop - m_look.boxHeight) / kRowPitch);
    while (first < count() && rowTop(first) + boxHeight <= scroll)
        ++first;
    QVector<Slot*> free;
    // Pairs already on a row in view stay out of the free list, so their texts need no rewrite.
    for (Slot& s : m_slots)
        if (&s != kept && !(s.row >= first && rowTop(s.row) < scroll + pic2->height() && s.row < count()))
            free << &s;
    // Pairs already showing a row in view keep it; the others take the rows newly in view.
    for (int row = first; row < count() && rowTop(row) < scroll + pic2->height(); ++row) {
        Slot* slot = nullptr;
        for (Slot& s : m_slots)
            if (s.row == row) {
                slot = &s;
                break;
            }
        if (!slot) {
            // Rows beyond the pool's reach are left unshown.
            if (free.isEmpty())
                break;
            slot = free.takeFirst();
        }
        bind(*slot, row);
    }
    // Leftover pairs are unbound and hidden.
    for (Slot* s : free) {
        s->row = -1;
        s->label->hide();
        s->box->hide();
    }
    // A row with the focus scrolled out of view keeps its box above the viewport, unseen; typing
    // into it brings it back.
    if (kept && (kept->row < first || rowTop(kept->row) >= scroll + pic2->height())) {
        kept->box->move(kept->box->x(), -2 * boxHeight);
        kept->label->move(kept->label->x(), -2 * boxHeight);
    }
}

int CodeRowList::rowOfBox(const QObject* box) const
{
    for (const Slot& s : m_slots)
        if (s.box == box)
            return s.row;
    return -1;
}

void CodeRowList::leave(bool forward)
{
    QWidget* w = this;
    // Walks the focus chain, skipping the list's own children and any widget without Tab focus or
    // that is hidden or disabled. Coming back round to the list stops the walk, so the focus stays
    // where it is.
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w && w != this &&
             (isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()));
    if (w && w != this)
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool CodeRowList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // The wheel scrolls the list wherever the pointer is over it, as over the bar.
        QCoreApplication::sendEvent(FlatScrollBar, event);
        // The event is consumed so that a box under the pointer does not also act on it.
        return true;
    }
    const int row = rowOfBox(watched);
    if (row < 0)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab can arrive as Backtab or as Tab with Shift.
        const bool back =
            key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        const bool forward =
            !back && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
        if (forward || back) {
            const int next = row + (forward ? 1 : -1);
            if (next >= 0 && next < count())
                focusRow(next, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            else
                leave(forward);
            // The key is consumed so that neither QLineEdit nor the window's own Tab handling
            // moves the focus again.
            return true;
        }
        // Typing into a row scrolled away brings it back into view first.
        ensureVisible(row);
    } else if (event->type() == QEvent::FocusIn) {
        // A box reached by a click or by focusRow is scrolled fully into view.
        ensureVisible(row);
    }
    return QWidget::eventFilter(watched, event);
}

void CodeRowList::wheelEvent(QWheelEvent* event)
{
    // This covers the list's own area outside the viewport.
    QCoreApplication::sendEvent(FlatScrollBar, event);
}

void CodeRowList::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The list takes the focus only by Tab and hands it straight to a row: the last on Shift+Tab,
    // otherwise the first. An empty list passes it on in the same direction.
    const bool back = event->reason() == Qt::BacktabFocusReason;
    if (m_names.isEmpty())
        leave(!back);
    else
        focusRow(back ? count() - 1 : 0, event->reason());
}
