#pragma once
// The import window: appends every row of an old register table (infile1, outfile1 or drawing1,
// put into the user's database beforehand) to the matching register table.
#include <QWidget>

class QLabel;
class QPushButton;
class QRadioButton;

class frmUpdateTable : public QWidget
{
    Q_OBJECT
public:
    frmUpdateTable();

    QLabel* Label1 = nullptr;
    QRadioButton* optTable[3] = {};
    QPushButton* cmdAppendRec = nullptr;
    QPushButton* cmdClose = nullptr;

    void cmdAppendRec_Click();
    void cmdClose_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_centred = false;
};
