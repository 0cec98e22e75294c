#pragma once
// frmReplace (查找替换): replaces a text by another, letter case counting, in the stored records
// of a range: all three registers, one register, or the records whose number equals or contains
// a text. Only text fields change; class names and positions, dates and linked-file lists stay.
// The whole run is one transaction: a failure rolls every table back and is reported.
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmReplace : public QWidget
{
    Q_OBJECT
public:
    frmReplace();

    QComboBox* cobFilter = nullptr;
    QRadioButton* optOpration[2] = {};
    QLineEdit* txtInclude = nullptr;
    QLineEdit* txtFind = nullptr;
    QLineEdit* txtReplace = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdClose = nullptr;

    // The columns a replacement never touches.
    static QStringList KeptColumns();

public Q_SLOTS:
    void cmdOK_Click();
    void cmdClose_Click();
    void cobFilter_Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void txtFind_Change();

    QString m_table;  // the single register last chosen
    bool m_placed = false;
};
