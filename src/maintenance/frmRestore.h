#pragma once
// The restore window: puts a backup copy of the database (and, on request, its settings copy) in
// place of the user's file.dat. A free window: it also works after the main window has closed.
#include "platform/Files.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmRestore : public QWidget
{
    Q_OBJECT
public:
    frmRestore();

    QLabel* Label1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtRestoreMdb = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QCheckBox* chkRestoreIni = nullptr;
    QLabel* lblTip = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdClose = nullptr;

    void cmdBrowse_Click();
    void cmdOK_Click();
    void cmdClose_Click();

    // The last step of a restore: the checked copy and the settings copy are placed as one
    // pair. Tests replace it to see a restore fail at that moment.
    static inline bool (*commitRestore)(Files::Commit& pair, QString* error) = nullptr;

private:
    void Form_Load();
    void txtRestoreMdb_Change();
    // Restores from path; false (having reported) when nothing was changed.
    bool restoreFrom(const QString& path);
};
