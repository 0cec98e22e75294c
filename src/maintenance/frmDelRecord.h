#pragma once
// frmDelRecord (记录删除): deletes stored records in bulk: records of one kind found by a
// partial number, a year or a month and ticked in the list; every record of the kind; or every
// record of the three registers. Opened only through the special-operation password. Every
// delete runs in one transaction; a failure rolls back and is reported.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class ResultList;

class frmDelRecord : public QWidget
{
    Q_OBJECT
public:
    frmDelRecord();

    QRadioButton* optDelSort[3] = {};
    QComboBox* cobDelStyle = nullptr;
    QFrame* fraHideShow = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLabel* lblOK = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* cmdDel = nullptr;
    QPushButton* cmdClose = nullptr;
    QGroupBox* Frame1 = nullptr;
    ResultList* list = nullptr;
    QTreeView* ListView1 = nullptr;

    // The kind's table and the columns the search reads (number, name, date).
    struct DeleteSource {
        QString table;
        QString numberColumn;
        QString nameColumn;
        QString dateColumn;
    };
    DeleteSource GetDeleteSource() const;
    // The selected mode: 0 to 4, or -1 when the text typed into the mode box is none of them.
    int deleteMode() const;
    // Whether the list shows records (report view) rather than one message line.
    bool reportView() const { return m_reportView; }

public Q_SLOTS:
    void lblOK_Click();
    void cmdDel_Click();
    void cmdClose_Click();
    void cobDelStyle_Click();
    void optDelSort_Click(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void plainLine(const QString& text);
    void reportColumns();
    void keepDatesInView();
    // Runs the statements (each with its values) in one transaction; reports a failure. The
    // open register windows of tables, which the statements change, are told after the commit.
    bool runDelete(const QStringList& tables, const QList<QPair<QString, QVariantList>>& statements);

    QString m_kindWord = QStringLiteral("收文");
    bool m_fromList = true;
    bool m_reportView = false;
    bool m_placed = false;
};
