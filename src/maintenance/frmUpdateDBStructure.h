#pragma once
// The structure window: brings an older database to the current table structure on its own
// (announcement, countdown, the change, a progress display) and records that it was done.
#include "platform/Database.h"

#include <QWidget>

class QFrame;
class QLabel;
namespace Clock {
class Timer;
}

class frmUpdateDBStructure : public QWidget
{
    Q_OBJECT
public:
    frmUpdateDBStructure();
    ~frmUpdateDBStructure() override;

    QLabel* lblTip = nullptr;
    QFrame* Frame1 = nullptr;
    QFrame* Shape1[2] = {};
    QLabel* lblProgress = nullptr;
    QLabel* lblPercent = nullptr;
    Clock::Timer* Timer1 = nullptr;

    void Timer1_Timer();
    // Drops the obsolete column from the tables that still have it, in one transaction, then
    // shows the walk over the registers and writes the structure marker; false (having
    // reported) when the database refused the change, which then leaves everything as it was.
    bool ApplyStructureUpdate040404();
    void ScanRecordsWithProgress(const QString& table, const QString& caption);

    // The tables of the structure step, in their order.
    static const QStringList& StepTables();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void setTip(const QString& text);
    void closeWindow();

    int m_count = 0;
    Db::Error m_readError;  // the structure could not be read at the opening
    bool m_alreadyCurrent = false;
    bool m_busyCursor = false;
    bool m_centred = false;
};
