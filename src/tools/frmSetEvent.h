#pragma once
// The alarm editor: a note, its date and minute and its tune are stored in the alarm file; the
// list view shows the stored alarms and removes one. After every change today's alarm list
// (TodaysAlarms), and with it the main window's watch, follows the file.
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmSetEvent : public QWidget
{
    Q_OBJECT
public:
    frmSetEvent();

    QLabel* Label1 = nullptr;
    QPlainTextEdit* txtEvent = nullptr;
    QCheckBox* Check1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtTime = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtMusic = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdSet = nullptr;
    QPushButton* cmdClose = nullptr;
    QPushButton* cmdList = nullptr;
    QPushButton* cmdRemove = nullptr;
    QGroupBox* frame2 = nullptr;
    QTreeWidget* ListView1 = nullptr;

    bool inListView() const;

    void txtEvent_Change();
    void cmdBrowse_Click();
    void cmdSet_Click();
    void cmdList_Click();
    void ListView1_ItemClick(QTreeWidgetItem* item);
    void cmdRemove_Click();
    void cmdClose_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void fillList();
    static void rebuildTodaysAlarms();

    int m_selected = 0;       // the list item clicked last, from 1; 0 before any
    QString m_chosenTune;     // the tune picked last in the chooser
    bool m_centred = false;
    bool m_inChange = false;
};
