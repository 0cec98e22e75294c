#pragma once
// Quick fill: a small list of stock phrases (the quick-fill list of the user's settings) and
// eight symbols, filled into the focused register field. It closes as soon as another window of
// the program becomes active, after a phrase is filled in, or on a right click in its list.
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class frmFastFill : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSymbols = 8;

    frmFastFill();

    QLineEdit* Text1 = nullptr;
    QListWidget* List1 = nullptr;
    std::array<QPushButton*, kSymbols> cmdInsertSymbol{};
    QLabel* Label1 = nullptr;
    QPushButton* cmdCopy = nullptr;

    void List1_Click(QListWidgetItem* item);
    void List1_DblClick(QListWidgetItem* item);
    void cmdInsertSymbol_Click(int k);
    void cmdCopy_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Form_Load();
    void unloadMe();
    void showHint();
};
