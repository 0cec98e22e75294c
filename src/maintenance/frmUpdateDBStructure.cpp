/*
 * Brings the four step tables to the current structure when the window is built, or confirms they
 * already have it. At construction it checks whether any table still has the obsolete column. If
 * none does, it writes the structure marker and counts down to close. Otherwise it sets a wait
 * cursor and counts down to the update, which drops the column in one transaction, animates a
 * progress bar over the infile and outfile row counts, and writes the marker. Timer1 drives every
 * countdown at one tick per second, and closeWindow releases the cursor and unloads the window.
 */
#include "maintenance/frmUpdateDBStructure.h"

#include "core/ActionFailure.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>

namespace {

// The same name is set as objectName and passed to Windows::unload, so both must stay equal to the
// registered name.
const QString kUpdateDBStructureName = QStringLiteral("frmUpdateDBStructure");
const Windows::Registrar updateDBStructureRegistrar(kUpdateDBStructureName, Windows::Kind::Child,
                                                    [] { return new frmUpdateDBStructure; });

const QString kObsoleteColumn = QStringLiteral("local-Preview");
const QString kHeading = QStringLiteral("数据库结构更新：\r");

const QString kStructureNotUpdated = QStringLiteral("数据库结构未更新，数据库保持原样");

// Whether the table still has the obsolete column; false also when its columns could not be
// read (error says why).
bool hasObsoleteColumn(const QString& table, Db::Error* error)
{
    return Db::columnNames(modGeneral::DbConnection(), table, error).contains(kObsoleteColumn, Qt::CaseInsensitive);
}

}  // namespace

const QStringList& frmUpdateDBStructure::StepTables()
{
    // Built once on first call; both the opening check and the update walk this list in this
    // order, stopping at the first table that fails.
    static const QStringList tables{QStringLiteral("infile"), QStringLiteral("outfile"), QStringLiteral("labelofinfile"),
                                    QStringLiteral("labelofoutfile")};
    return tables;
}

frmUpdateDBStructure::frmUpdateDBStructure()
{
    setObjectName(kUpdateDBStructureName);
    setFixedSize(Twips::toPixels(5895), Twips::toPixels(2025));
    setAutoFillBackground(true);

    // The two orange outlines that frame the borderless window.
    for (int i = 0; i < 2; ++i) {
        auto* shape = new QFrame(this);
        shape->setObjectName(i == 0 ? QStringLiteral("Shape2") : QStringLiteral("Shape3"));
        // rect() already reflects setFixedSize above, so the outer outline spans the whole window
        // and the inner one is inset 3 pixels on every side.
        shape->setGeometry(i == 0 ? rect() : rect().adjusted(3, 3, -3, -3));
        shape->setStyleSheet(QStringLiteral("border: 1px solid rgb(255,128,0);"));
        // Without this the overlaid frames would swallow clicks meant for the widgets beneath.
        shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    lblTip = new QLabel(this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setWordWrap(true);
    lblTip->setGeometry(Twips::rect(240, 180, 5415, 840));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(240, 1080, 5415, 780));
    Frame1->hide();
    for (int i = 0; i < 2; ++i) {
        Shape1[i] = new QFrame(Frame1);
        Shape1[i]->setObjectName(QStringLiteral("Shape1_") + QString::number(i));
        // Shape1[0] is the grey border (330 twips tall at y 120); Shape1[1] is the white fill 15
        // twips inside it top and bottom (300 tall at y 135).
        Shape1[i]->setGeometry(Twips::rect(0, 120 + i * 15, 5415, 330 - i * 30));
        Shape1[i]->setStyleSheet(i == 0 ? QStringLiteral("border: 1px solid rgb(128,128,128);")
                                        : QStringLiteral("background: rgb(255,255,255);"));
    }
    lblProgress = new QLabel(Frame1);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    // Starts zero wide; ScanRecordsWithProgress widens it as rows are counted.
    lblProgress->setGeometry(Twips::rect(50, 165, 0, 240));
    lblProgress->setStyleSheet(QStringLiteral("background: rgb(0,0,128);"));
    lblPercent = new QLabel(Frame1);
    lblPercent->setObjectName(QStringLiteral("lblPercent"));
    lblPercent->setAlignment(Qt::AlignCenter);
    lblPercent->setGeometry(Twips::rect(0, 480, 5415, 270));

    Timer1 = new Clock::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &Clock::Timer::timeout, this, &frmUpdateDBStructure::Timer1_Timer);

    Form_Load();
}

frmUpdateDBStructure::~frmUpdateDBStructure()
{
    // Covers the case where the window is destroyed before closeWindow released the wait cursor.
    if (m_busyCursor)
        QApplication::restoreOverrideCursor();
}

void frmUpdateDBStructure::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centring and framing happen on the first show only, so a re-shown window keeps its place.
    if (m_centred)
        return;
    m_centred = true;
    modGeneral::FrameAndCenterChildForm(this, Qt::FramelessWindowHint);
}

void frmUpdateDBStructure::setTip(const QString& text)
{
    lblTip->setText(Dialogs::messageText(text));
}

void frmUpdateDBStructure::Form_Load()
{
    // A table whose columns could not be read is not taken for one without the old column: the
    // window says why at its first tick and closes, the marker left as it was.
    bool current = modGeneral::DbConnectionOpen();
    // The && chain stops reading at the first table that still has the column or whose read fails,
    // and m_readError keeps that first error.
    for (const QString& table : StepTables())
        current = current && !hasObsoleteColumn(table, &m_readError) && !m_readError.isSet();
    m_alreadyCurrent = current;
    if (m_readError.isSet()) {
        setTip(kHeading + QStringLiteral("无法读取数据库结构。"));
        // The count is never used here: the first tick takes the error path before decrementing.
        m_count = 0;
    } else if (current) {
        setTip(kHeading + QStringLiteral("数据库结构已更新，2 秒钟后将自动关闭本窗口！"));
        modGeneral::WriteIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"), modGeneral::StructureMarker);
        // With 2, the ticks show 1 and 0, and the third tick reaches -1 and closes.
        m_count = 2;
    } else {
        setTip(kHeading + QStringLiteral("数据库结构尚未更新，5 秒钟后将自动更新！"));
        m_count = 5;
        // m_busyCursor records the override so it is restored exactly once, by closeWindow or the
        // destructor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_busyCursor = true;
    }
    Timer1->setInterval(1000);
    Timer1->setEnabled(true);
}

void frmUpdateDBStructure::Timer1_Timer()
{
    if (m_readError.isSet()) {
        Timer1->setEnabled(false);
        ActionFailure::Tell(m_readError, kStructureNotUpdated, QStringLiteral("数据库结构更新失败，数据库保持原样！"),
                            this);
        closeWindow();
        return;
    }
    --m_count;
    if (m_alreadyCurrent) {
        setTip(kHeading + QStringLiteral("数据库结构已更新，") + QString::number(m_count) +
               QStringLiteral(" 秒钟后将自动关闭本窗口！"));
        // Closing at -1 rather than 0 lets "0" stay visible for a full second.
        if (m_count == -1) {
            Timer1->setEnabled(false);
            closeWindow();
        }
        return;
    }
    setTip(kHeading + QStringLiteral("数据库结构尚未更新，") + QString::number(m_count) +
           QStringLiteral(" 秒钟后将自动更新！"));
    // From 5 the ticks show 4, 3, 2, 1, 0; the sixth reaches -1 and falls through to the update.
    if (m_count != -1)
        return;
    m_count = 0;
    setTip(QStringLiteral("正在更新，请稍候……"));
    // The timer must be off before the update, whose doEvents calls would otherwise let further
    // ticks re-enter this method.
    Timer1->setEnabled(false);
    if (ApplyStructureUpdate040404()) {
        Clock::doEvents();
        lblPercent->setText(QStringLiteral("更新完成！"));
        Clock::pause(2000);
    }
    closeWindow();
}

bool frmUpdateDBStructure::ApplyStructureUpdate040404()
{
    Frame1->show();
    lblPercent->setText(QStringLiteral("正在更新数据库结构……"));
    {
        const QSqlDatabase db = modGeneral::DbConnection();
        Db::Transaction transaction(db);
        Db::Error error;
        bool ok = transaction.ok();
        // The first read or change that fails ends the update.
        for (const QString& table : StepTables()) {
            if (!ok)
                break;
            const bool obsolete = hasObsoleteColumn(table, &error);
            ok = !error.isSet();
            if (ok && obsolete)
                ok = Db::exec(db,
                              QStringLiteral("ALTER TABLE ") + Db::quote(table) + QStringLiteral(" DROP COLUMN ") +
                                  Db::quote(kObsoleteColumn),
                              {}, nullptr, &error);
        }
        // Commit is tried only when every read and drop succeeded; either failure rolls back, so
        // no table is left half changed.
        if (!ok || !transaction.commit(&error)) {
            // The marker stays as it was, so the window comes again at the next start.
            transaction.rollback();
            ActionFailure::Tell(error, kStructureNotUpdated, QStringLiteral("数据库结构更新失败，数据库保持原样！"),
                                this);
            return false;
        }
    }
    // Lets the new labels paint before the pause, since the scan below runs on the GUI thread.
    Clock::doEvents();
    setTip(QStringLiteral("正在更新，请稍候……"));
    lblPercent->setText(QStringLiteral("数据库结构更新完成！准备更新记录集……"));
    Clock::pause(1000);
    ScanRecordsWithProgress(QStringLiteral("infile"), QStringLiteral("收文"));
    ScanRecordsWithProgress(QStringLiteral("outfile"), QStringLiteral("发文"));
    setTip(QStringLiteral("完成更新！\r2 秒钟后自动关闭本窗口！"));
    modGeneral::WriteIni(QStringLiteral("Other"), QStringLiteral("DataStructureUpdate"), modGeneral::StructureMarker);
    return true;
}

void frmUpdateDBStructure::ScanRecordsWithProgress(const QString& table, const QString& caption)
{
    // lblProgress sits 50 twips in from the frame's left, so subtracting 100 twips leaves an equal
    // margin on the right when the bar is full.
    const int length = Shape1[0]->width() - Twips::toPixels(100);
    // The walk only shows how far the update has come: the rows are counted, not read.
    const qint64 rows =
        Db::scalar(modGeneral::DbConnection(), QStringLiteral("SELECT COUNT(*) FROM ") + Db::quote(table)).toLongLong();
    if (rows <= 0)
        return;
    lblProgress->resize(0, lblProgress->height());
    int shown = -1;
    for (qint64 i = 1; i <= rows; ++i) {
        // For 250 rows, i 1 and 2 give 0% and i 3 gives 1%. Repainting only when the percent
        // changes caps the updates at about 100 per table.
        const int percent = int(i * 100 / rows);
        if (percent == shown)
            continue;
        shown = percent;
        // The width is proportional to rows counted: with length 300 and i 125 of 250 the bar is
        // 150 pixels wide.
        lblProgress->resize(int(length * i / rows), lblProgress->height());
        lblPercent->setText(QStringLiteral("正在更新") + caption + QStringLiteral("记录集，已完成 ") +
                            QString::number(percent) + u'%');
        Clock::doEvents();
    }
    Clock::pause(1000);
}

void frmUpdateDBStructure::closeWindow()
{
    if (m_busyCursor) {
        QApplication::restoreOverrideCursor();
        m_busyCursor = false;
    }
    // The window is closed through the window registry by its registered name, not by close().
    Windows::unload(kUpdateDBStructureName);
}
