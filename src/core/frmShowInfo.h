#pragma once
// The progress window: a text line and a bar that grows from left to right, shown by long
// operations (compaction, settings upgrade, renumbering, printing through a document template).
// One instance shared by all its users; the operation sets its text and bar and unloads it.
#include <QLabel>
#include <QWidget>

class QFrame;

class frmShowInfo : public QWidget
{
    Q_OBJECT
public:
    // The one window, loaded (and shown, centred on the main window) on first access.
    static frmShowInfo& instance();
    static bool isLoaded();
    static void unload();

    void setTip(const QString& text);
    QString tip() const { return lblTip->text(); }
    // Shows or hides the bar and its frames.
    void showBar(bool visible);
    // Bar width = (Shape1 width - 100) * done / total twips.
    void setProgress(int done, int total);
    // Text only: hides the bar frames and uses both lines of the text.
    void textOnly();

    int barWidthTwips() const { return m_barTwips; }
    int fullBarTwips() const { return kShape1Width - 100; }

    QLabel* lblTip = nullptr;
    QFrame* Shape1 = nullptr;
    QFrame* Shape2 = nullptr;
    QFrame* Shape3 = nullptr;
    QLabel* lblProgress = nullptr;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit frmShowInfo(QWidget* parent);
    void Form_Activate();
    void placeCentred();

    static constexpr int kShape1Width = 5100;
    int m_barTwips = 0;
};
