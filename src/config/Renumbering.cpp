/*
 * Widens the serial part of every stored incoming and outgoing record number to a new digit count,
 * as one all-or-nothing change. SplitRecordNumber finds the last run of digits in a number, and
 * WidenedNumber zero-pads that run. RenumberAllRecords works out every changed number for both
 * tables before it opens a transaction, then updates those rows by rowid and hands the commit to
 * the caller's save callback, so the new count and the new numbers are stored together. A progress
 * window shows each pass.
 */
#include "config/Renumbering.h"

#include "core/frmShowInfo.h"
#include "core/modGeneral.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QVector>

namespace Renumbering {
namespace {

// One table's renumbering; both loops index changes by the order of kPasses, incoming first.
struct Pass {
    const char* table;
    const char* column;
    const char* busy;      // the progress text before the pass
    const char* progress;  // followed by the percentage
    const char* misfit;    // the message when a number does not fit
};

const Pass kPasses[] = {
    {"infile", "inceptno", "正在更新收文记录编号……", "正在更新收文记录编号，已完成 ",
     "数据库收文编号或配置文件存在错误，更新失败！准备启动数据库恢复功能！"},
    {"outfile", "issueno", "正在更新发文记录编号……", "正在更新发文记录编号，已完成 ",
     "数据库发文编号或配置文件存在错误，更新失败！"},
};

// A row's new number, addressed by rowid so the update needs no other key.
struct Change {
    qint64 rowid;
    QString number;
};

// What a renumbering that stops before its commit leaves: the whole Apply.
const QString kRenumberNotDone = QStringLiteral("设置未保存，记录编号未作更改");

}  // namespace

// The serial is the last run of digits in the trimmed number, and Head and Tail are the text
// around it. With oldDigitCount 2, "IN-2023-07" gives SerialDigits "07", Head "IN-2023-", empty
// Tail, AllDigits true and TrimmedSerial "7". A number without any digit returns with only
// StoredNumber set.
NumberParts SplitRecordNumber(const QString& number, int oldDigitCount)
{
    NumberParts parts;
    parts.StoredNumber = number;
    const QString t = number.trimmed();
    int end = static_cast<int>(t.size()) - 1;
    while (end >= 0 && !(t[end] >= u'0' && t[end] <= u'9'))
        --end;
    if (end < 0)
        return parts;
    int start = end;
    while (start > 0 && t[start - 1] >= u'0' && t[start - 1] <= u'9')
        --start;
    parts.SerialDigits = t.mid(start, end - start + 1);
    parts.SerialStart = start;
    parts.Head = t.left(start);
    parts.Tail = t.mid(end + 1);
    // A serial shorter than the old count marks a number the old rule did not produce.
    parts.AllDigits = parts.SerialDigits.size() >= oldDigitCount;
    int zeros = 0;
    while (zeros < parts.SerialDigits.size() && parts.SerialDigits[zeros] == u'0')
        ++zeros;
    parts.TrimmedSerial = parts.SerialDigits.mid(zeros);
    return parts;
}

// A serial already at least newDigitCount long keeps the stored text. Otherwise "IN-2023-07" going
// from 2 to 4 digits becomes "IN-2023-0007". The rebuilt text comes from the trimmed number, so
// surrounding spaces are dropped.
std::optional<QString> WidenedNumber(const QString& number, int oldDigitCount, int newDigitCount)
{
    const NumberParts p = SplitRecordNumber(number, oldDigitCount);
    if (!p.AllDigits)
        return std::nullopt;
    if (p.SerialDigits.size() >= newDigitCount)
        return number;
    return p.Head + p.TrimmedSerial.rightJustified(newDigitCount, u'0') + p.Tail;
}

Outcome RenumberAllRecords(int oldDigitCount, int newDigitCount, const SaveWithRecords& save, QWidget* parent)
{
    using namespace modGeneral;
    QSqlDatabase db = DbConnection();
    frmShowInfo& info = frmShowInfo::instance();
    // Every return goes through done, so the progress window is unloaded whatever the outcome.
    auto done = [&](Outcome outcome) {
        frmShowInfo::unload();
        return outcome;
    };

    // Every row of both tables is checked before anything changes.
    QVector<Change> changes[2];
    for (int p = 0; p < 2; ++p) {
        const Pass& pass = kPasses[p];
        info.setTip(QString::fromUtf8(pass.busy));
        info.showBar(true);
        Clock::doEvents();
        Db::Error error;
        const auto rows = Db::query(db, QStringLiteral("SELECT rowid, ") + Db::quote(QLatin1String(pass.column)) +
                                            QStringLiteral(" FROM ") + Db::quote(QLatin1String(pass.table)),
                                    {}, &error);
        if (!rows) {
            // Never read on: one wait for another program's lock at most.
            TellDatabaseFailure(error, kRenumberNotDone, parent);
            return done(Outcome::Failed);
        }
        // The first misfit ends the call before the transaction opens, so no row has changed yet.
        // Numbers that stay the same are not queued.
        for (int r = 0; r < rows->recordCount(); ++r) {
            const QString number = rows->value(r, 1).toString();
            const auto widened = WidenedNumber(number, oldDigitCount, newDigitCount);
            if (!widened) {
                Dialogs::msgBox(QString::fromUtf8(pass.misfit), Dialogs::Style::Exclamation, QStringLiteral("提示"), parent);
                return done(Outcome::Misfit);
            }
            if (*widened != number)
                changes[p].append({rows->value(r, 0).toLongLong(), *widened});
        }
    }

    Db::Transaction transaction(db);
    if (!transaction.ok()) {
        Dialogs::msgBox(QStringLiteral("更新记录编号失败，记录编号未作更改！"), Dialogs::Style::Exclamation,
                        QStringLiteral("提示"), parent);
        return done(Outcome::Failed);
    }
    Db::Error error;
    const auto failed = [&] {
        transaction.rollback();
        TellDatabaseFailure(error, kRenumberNotDone, parent);
        return done(Outcome::Failed);
    };
    for (int p = 0; p < 2; ++p) {
        const Pass& pass = kPasses[p];
        info.setTip(QString::fromUtf8(pass.busy));
        Db::Statement update(db,
                             QStringLiteral("UPDATE ") + Db::quote(QLatin1String(pass.table)) + QStringLiteral(" SET ") +
                                 Db::quote(QLatin1String(pass.column)) + QStringLiteral(" = ? WHERE rowid = ?"),
                             &error);
        if (!update.ok())
            return failed();
        // With no changes the loop is skipped, so total is never used as a zero divisor.
        const int total = static_cast<int>(changes[p].size());
        int shownPercent = -1;
        for (int i = 0; i < total; ++i) {
            if (!update.exec({changes[p][i].number, changes[p][i].rowid}, nullptr, &error))
                return failed();
            // With total 3 the percentages are 33, 66 and 100. The tip and event processing run
            // only when the whole percentage changes, not once per row.
            const int percent = static_cast<int>(static_cast<qint64>(i + 1) * 100 / total);
            if (percent != shownPercent) {
                shownPercent = percent;
                info.setProgress(i + 1, total);
                info.setTip(QString::fromUtf8(pass.progress) + QString::number(percent) + u'%');
                Clock::doEvents();
            }
        }
    }
    // The settings with the new count are placed and the numbers committed at one moment.
    Db::Error commitError;
    // save runs the commit through the callback. RecordsUnchanged with a set commitError means the
    // commit itself failed, and that failure is told by its cause.
    if (const SettingsSave saved = save([&] { return transaction.commit(&commitError); }); !saved) {
        // A commit that failed (another program's lock, the disk) is told by its cause: the
        // settings went back with it.
        if (saved.outcome == SettingsSave::RecordsUnchanged && commitError.isSet())
            TellDatabaseFailure(commitError, kRenumberNotDone, parent);
        else
            Dialogs::msgBox(saved.text(QStringLiteral("设置未保存")), Dialogs::Style::Exclamation,
                            QStringLiteral("错误"), parent);
        return done(Outcome::Failed);
    }
    info.setTip(QStringLiteral("记录编号已更新完成！"));
    Clock::doEvents();
    // The finished message stays two seconds before done unloads the window.
    Clock::pause(2000);
    return done(Outcome::Renumbered);
}

}  // namespace Renumbering
