#pragma once
// frmMoveTo (移动记录): moves one stored record to another first- and second-level class and gives
// it a new number. With automatic numbering an incoming or outgoing record gets the next number
// of the target class (read from the database: no register window is loaded, so none loses its
// input; numbers already stored are skipped) and a drawing keeps its number; otherwise the new
// number is typed. A move without both classes, or to a number another record bears, is refused;
// the move runs in one transaction, after which the open register windows follow it
// (RecordChanges.h).
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class frmMoveTo : public QWidget
{
    Q_OBJECT
public:
    frmMoveTo();

    QRadioButton* optSort[3] = {};
    QLineEdit* txtFromNo = nullptr;
    QComboBox* cobFirstType = nullptr;
    QComboBox* cobSecondType = nullptr;
    QLineEdit* txtToNo = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QFrame* fraHideShow = nullptr;
    QLabel* lblTip = nullptr;

    void LoadMoveFirstTypes(const QString& section, const QString& key);
    // Moves the record; false when the database failed (the clerk was told why), so that the
    // choices stay for another try.
    bool MoveRecord(const QString& table, const QString& numberColumn);

public Q_SLOTS:
    void optSort_Click(int index);
    void cobFirstType_Click();
    void cobSecondType_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int selectedKind() const;  // 0 to 2, -1 when none

    QStringList m_firstTypes;
    bool m_placed = false;
};
