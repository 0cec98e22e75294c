#pragma once
// The backup window: copies the user's database (masked) and, on request, the settings file into a
// chosen folder under names stamped with the date and time, compacting the database first when
// asked.
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmBackup : public QWidget
{
    Q_OBJECT
public:
    frmBackup();

    QGroupBox* Frame1 = nullptr;
    QCheckBox* chkRecordDir = nullptr;
    QCheckBox* chkBackupIni = nullptr;
    QCheckBox* chkAutoCompress = nullptr;
    QLabel* Label1[2] = {};
    QLineEdit* txtDir[2] = {};
    QPushButton* cmdBrowse = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdBrowse_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // The folder with a "/" at its end.
    static QString ValidateDir(const QString& path);
    // Creates and removes a test file of its own in the folder; false (with its message) when the
    // folder cannot be written.
    bool TestTargetWritable(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void txtDir_Change(int index);
    void CopyDatabaseToBackup();
    // Compacts file.dat in place: the compacted copy replaces it only once complete.
    void compactInPlace();

    bool m_centred = false;
};
