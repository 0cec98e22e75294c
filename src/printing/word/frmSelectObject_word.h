#pragma once
// The document-template field chooser: the user picks the record kind and the fields; OK stores
// the kind's field list file, opens the template editor on a new document that tells the user
// which bookmarks to make, and watches the editor process every 2 seconds. When the editor has
// ended, the chooser says where to set the template's path and hands over to the settings
// window (behind the special-operation password). Closing the chooser ends the watch silently.
#include "platform/Clock.h"
#include "platform/Office.h"

#include <QWidget>

#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class frmSelectObject_word : public QWidget
{
    Q_OBJECT
public:
    frmSelectObject_word();
    ~frmSelectObject_word() override;

    QLabel* Image1 = nullptr;
    std::array<QLabel*, 2> Label1{};
    QLabel* Label2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 3> optSource{};
    QGroupBox* Frame2 = nullptr;
    QListWidget* lstAllField = nullptr;
    QListWidget* lstSelectField = nullptr;
    std::array<QPushButton*, 4> cmdAdd{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    Clock::Timer* Timer1 = nullptr;

    void optSource_Click(int index);
    void cmdAdd_Click(int index);
    void lstAllField_Click();
    void lstSelectField_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void Timer1_Timer();
    // Writes the chosen kind's field list file with fieldList.
    void WriteWordFieldsFile(const QString& fieldList);

    // The instruction document of the last OK (empty before).
    QString instructionDocument() const { return m_document; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void setMoveButtons(bool adding);
    int chosenKind() const;

    int m_kind = -1;  // the kind of the last OK
    void dropInstructionDocument();

    QString m_folder;  // the private folder of the instruction document
    QString m_document;
    std::unique_ptr<Office::Editor> m_editor;
    QPoint m_dragOffset;
    bool m_unloaded = false;
};
