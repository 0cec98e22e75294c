#pragma once
// The configuration repair window: rebuilds the class lists of kd.ini from the class names and
// positions that the stored records carry, one kind of record at a time, and the digit count.
// It opens only after the special-operation password.
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class frmRepair : public QWidget
{
    Q_OBJECT
public:
    frmRepair();

    std::array<QRadioButton*, 3> optSort{};
    QListWidget* List1 = nullptr;
    QListWidget* List2 = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdBuild = nullptr;
    QPushButton* cmdRename = nullptr;
    QPushButton* cmdMoveUp = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdSaveFirstType = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblNO = nullptr;
    QLineEdit* txtNoCount = nullptr;

    void optSort_Click(int index);
    void cmdSaveFirstType_Click();
    void cmdRefresh_Click();
    void cmdBuild_Click();
    void cmdMoveUp_Click();
    void cmdRemove_Click();
    void cmdRename_Click();
    // The repair's last step: the digit count is checked and stored, after a build the settings
    // are opened to finish the repair, and the window closes; a count that is missing or no
    // whole number keeps the window open.
    void cmdClose_Click();
    // 关 闭: a digit count typed in finishes the repair (cmdClose_Click); without one the window
    // closes, checking and storing nothing (after a build it still opens the settings).
    void cmdClose_Pressed();

    bool ClassListBuilt = false;
    // Why the window cannot open, in the clerk's words: the records could not be read when it
    // was built (empty when they were). The window is then not shown.
    QString LoadRefusal;

private:
    void Form_Load();
    int kind() const;  // the chosen kind 0 to 2, -1 when none
    // Fills list from a query of (position, name) rows; false, having told the clerk why and
    // filled nothing, when the records could not be read.
    bool fill(QListWidget* list, const QString& sql, const QVariantList& params = {});
    // The names of list, or none after the order message.
    bool joined(QListWidget* list, QString* names);
    // Saves the settings file with the list key of section set to names (with the stamp, as
    // every settings save); false, having told the clerk why, when it was not saved.
    bool saveList(const QString& section, const QString& key, const QString& names);
    // After a build: the rest of the settings must be set again, in the settings window.
    void handOverToSettings();

    QString RepairTable;
    bool FirstTypesSaved = false;
    QListWidget* ActiveRepairList = nullptr;
    int List2Type = -1;  // the first-level position List2 was filled for
};
