#pragma once
// The field chooser that starts a new designed template: the record kind and the fields to
// print. Each listed entry shows the field's caption and keeps the table's real column name,
// so a caption shared by two columns still names the right one. OK hands the choice to the
// designer, which opens in design mode with one caption label and one value label per field.
#include <QWidget>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

class frmSelectObject : public QWidget
{
    Q_OBJECT
public:
    frmSelectObject();

    QLabel* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* optSource[3] = {};
    QGroupBox* Frame2 = nullptr;
    QListWidget* lstAllField = nullptr;
    QListWidget* lstSelectField = nullptr;
    QPushButton* cmdAdd[4] = {};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    void optSource_Click(int index);
    void cmdAdd_Click(int index);
    void lstAllField_Click();
    void lstSelectField_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Item data of the list entries.
    static constexpr int kPositionRole = Qt::UserRole;      // position in lstAllField when moved across
    static constexpr int kColumnRole = Qt::UserRole + 1;    // the table's real column name

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void setMoveButtons(bool addSide);

    bool m_centred = false;
    bool m_confirmed = false;
    QPoint m_dragFrom;
};
