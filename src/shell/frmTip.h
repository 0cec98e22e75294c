#pragma once
// The tip of the day: one tip at a time from tip.txt in the program folder, and the switch that
// decides whether the window opens after start-up.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStringList>
#include <QWidget>

class frmTip : public QWidget
{
    Q_OBJECT
public:
    frmTip();

    // Fills the tip list from the file and shows a random tip; false when path is empty, no file
    // is there, or it could not be read (unread then says why, for the clerk).
    bool LoadTips(const QString& path, QString* unread = nullptr);
    // Shows the tip at the current number when the list is not empty.
    void DisplayCurrentTip();

    QWidget* Picture1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblTipText = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdNextTip = nullptr;
    QCheckBox* chkLoadTipsAtStartup = nullptr;

    const QStringList& tips() const { return m_tips; }
    int currentTip() const { return m_current; }

public Q_SLOTS:
    void cmdOK_Click();
    void cmdNextTip_Click();
    void chkLoadTipsAtStartup_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void ShowRandomTip();

    QStringList m_tips;
    int m_current = 0;
    QRandomGenerator m_random;
    bool m_centred = false;
};
