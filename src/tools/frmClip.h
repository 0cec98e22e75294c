#pragma once
// The clipboard history: while open it takes every new text from the system clipboard (leaving
// the clipboard as it is), keeps the last eight in memory only, and pastes one into the focused
// register field on a double-click. It parks at the right edge of the screen, a thin strip
// showing, until the pointer comes over it.
#include "platform/Clock.h"

#include <QWidget>

#include <array>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QScrollBar;

class frmClip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kEntries = 8;

    frmClip();

    QLabel* Image1 = nullptr;
    QLabel* lblDel = nullptr;
    QLabel* lblCloseMe = nullptr;
    QFrame* Shape1 = nullptr;
    QWidget* Pic1 = nullptr;
    QWidget* Pic2 = nullptr;
    std::array<QLabel*, kEntries> lblClip{};
    QScrollBar* fsBar = nullptr;
    QLabel* lblActiveID = nullptr;
    QLabel* lblID = nullptr;
    Clock::Timer* Timer2 = nullptr;
    QMenu* m_del = nullptr;
    QAction* M_Del_CurItem = nullptr;
    QAction* m_del_all = nullptr;

    // The text of entry k and whether it was pasted since it arrived.
    QString entry(int k) const;
    bool isUsed(int k) const;

    void CaptureClipboard();
    void DeleteClipEntry(int k);
    void lblClip_DblClick(int k);
    // A right-button press on entry k: remembers it and pops the menu up at the pointer.
    void lblClip_RightClick(int k);
    void M_Del_CurItem_Click();
    void ClearAll();
    void lblCloseMe_Click();
    // Shows the whole window while the pointer is in its band, else parks it.
    void Timer2_Timer();

    int parkedLeft() const;
    int shownLeft() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void setEntry(int k, const QString& text, bool used);
    void hoverEntry(int k);
    void hoverNothing();
    int mainInnerWidth() const;
    // Out in full at shownLeft(), or parked as the thin strip at parkedLeft(); top is the top edge.
    void place(bool shown, int top);

    int m_fullWidth = 0;     // the width when out in full
    bool m_shown = false;    // out in full, not parked
    int m_lastUsed = 0;      // number (1 to 8) of the entry pasted last; 0 = none
    int m_rightClicked = -1;
    bool m_unloaded = false;
};
