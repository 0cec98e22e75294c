// Settings store of modGeneral and the settings' stamp in the user store (the store's own file is
// UserStoreFile.cpp).
#include "core/modGeneral.h"
#include "core/CommitMarks.h"
#include "core/UserStore.h"
#include "core/UserStoreFile.h"

#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace modGeneral {
namespace {

constexpr int kMaxWrittenChars = 350;
constexpr int kChunkChars = 30;

QString resolve(const QString& path)
{
    return path.isEmpty() ? SettingsPath() : Paths::findCaseInsensitive(path);
}

// A 16-bit whole number from the leading number of a text, rounded half to even (as the
// stored counts have always been read); no number gives 0.
int leadingNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return 0;
    const double v = m.captured(1).toDouble();
    const double r = std::nearbyint(v);  // default rounding mode: half to even
    if (r > 32767 || r < -32768)
        return 0;
    return static_cast<int>(r);
}

// The first max characters of text; a character outside the BMP is never split in two.
QString leftChars(const QString& text, int max)
{
    if (text.size() <= max)
        return text;
    QString cut = text.left(max);
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// The pieces of a chunked value: 30 characters each (a character outside the BMP counts as
// one and is never split).
QStringList chunkPieces(const QString& value)
{
    QStringList pieces;
    pieces.reserve(value.size() / kChunkChars + 1);
    qsizetype start = 0;
    int chars = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i).isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate())
            ++i;
        if (++chars == kChunkChars) {
            pieces << value.mid(start, i + 1 - start);
            start = i + 1;
            chars = 0;
        }
    }
    if (start < value.size())
        pieces << value.mid(start);
    return pieces;
}

// Whether a file may be replaced: it does not exist yet, or its owner may write it (a file made
// read-only is not replaced behind its owner's back, as single writes keep it too).
bool replaceable(const QString& path, QString* error = nullptr)
{
    return Files::mayReplace(path, error);
}

}  // namespace

QString SettingsPath()
{
    return Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("kd.ini")));
}

QString SettingsUnreadText(const QString& notSaved)
{
    const QString told = Profile::readFailureText(SettingsPath(), notSaved + QStringLiteral("，原配置文件保持不变"));
    return told.isEmpty() ? QStringLiteral("无法读取配置文件，%1！    ").arg(notSaved) : told;
}

QString ReadIni(const QString& section, const QString& key, const QString& path)
{
    QString p = path;
    return ReadIni(section, key, &p);
}

QString ReadIni(const QString& section, const QString& key, QString* path)
{
    if (path->isEmpty())
        *path = SettingsPath();
    // Blanks that quotes kept in the file are still removed here.
    const QString value = Profile::read(Paths::findCaseInsensitive(*path), section, key).trimmed();
    // What WriteIni stores is at most 350 characters; a longer hand-edited value is cut there.
    return leftChars(value, kMaxWrittenChars);
}

bool WriteIni(const QString& section, const QString& key, const QString& value, const QString& path)
{
    return Profile::write(resolve(path), section, key, leftChars(value, kMaxWrittenChars));
}

bool WriteChunkedIni(const QString& section, const QString& key, const QString& value, const QString& path)
{
    const QString file = resolve(path);
    // All pieces and the count go into the file in one write.
    bool readable = true;
    IniDocument doc = IniDocument::loadToChange(file, &readable);
    if (!readable)
        return false;
    SetChunkedValue(doc, section, key, value);
    return doc.save(file);
}

QString ReadChunkedIni(const QString& section, const QString& key, const QString& path)
{
    return ChunkedValueOf(IniDocument::load(resolve(path)), section, key);
}

QString IniValueOf(const IniDocument& doc, const QString& section, const QString& key)
{
    // As ReadIni: blanks that quotes kept in the file are removed.
    return leftChars(doc.value(section, key).value_or(QString()).trimmed(), kMaxWrittenChars);
}

void SetIniValue(IniDocument& doc, const QString& section, const QString& key, const QString& value)
{
    doc.setValue(section, key, leftChars(value, kMaxWrittenChars));
}

void SetChunkedValue(IniDocument& doc, const QString& section, const QString& key, const QString& value)
{
    const QStringList pieces = chunkPieces(value);
    for (int i = 0; i < pieces.size(); ++i)
        doc.setValue(section, key + u'^' + QString::number(i + 1), pieces[i]);
    doc.setValue(section, key + QStringLiteral("^Count"), QString::number(pieces.size()));
}

QString ChunkedValueOf(const IniDocument& doc, const QString& section, const QString& key)
{
    const int n = leadingNumber(doc.value(section, key + QStringLiteral("^Count")).value_or(QString()));
    if (n <= 0)
        return {};
    QString result;
    for (int i = 1; i <= n; ++i)
        result += leftChars(doc.value(section, key + u'^' + QString::number(i)).value_or(QString()), kMaxWrittenChars);
    return result;
}

bool IniIsTrue(const QString& value)
{
    return value.trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

// ---- user store ----

QString SettingsStamp(const IniDocument& settings)
{
    return IniValueOf(settings, QStringLiteral("FileType"), QStringLiteral("InceptTypeCount")) +
           IniValueOf(settings, QStringLiteral("FileType"), QStringLiteral("IssueTypeCount"));
}

bool StageSettingsStamp(Files::Commit& set, const IniDocument& settings, const UserStoreHold& held, QString* error)
{
    // Read without the lock, the store could be another program's older copy by the time the set
    // places it.
    if (!held.held()) {
        if (error)
            *error = QStringLiteral("用户信息未锁定。");
        return false;
    }
    // Settings that could not be read give no stamp: it would be the stamp of nothing.
    if (const Files::Failure* unread = settings.unreadCause()) {
        if (error)
            *error = Files::causeText(*unread) + u'。';
        return false;
    }
    const QString path = Paths::userStorePath();
    IniDocument store;
    // A store that cannot be read is never rewritten: the other users' entries would be lost.
    if (!ReadUserStore(&store, error) || !replaceable(path, error))
        return false;
    const QString stamp = SettingsStamp(settings);
    if (store.value(CurrentUser, kUserStoreStampKey).value_or(QString()).trimmed() == stamp)
        return true;
    store.setValue(CurrentUser, kUserStoreStampKey, stamp);
    MakeStoreFolderPrivate(path);
    return set.stageBytes(path, store.toBytes(), error);
}

QString SettingsSave::text(const QString& notSaved) const
{
    if (outcome == Pending)
        return QStringLiteral("设置保存未能完成：配置文件已是新的版本，用户信息尚未更新。程序下次启动时将完成或撤销"
                              "这次保存，请退出并重新启动程序！\r原因：") +
               Files::causeText(failure) + u'。';
    if (outcome == PendingUndo)
        return notSaved + QStringLiteral("，记录未作更改：配置文件与用户信息尚未全部复原，程序下次启动时将撤销"
                                         "这次保存，请退出并重新启动程序！\r原因：") +
               Files::causeText(failure) + u'。';
    const QString unchanged = notSaved + QStringLiteral("，原配置文件保持不变");
    if (outcome == RecordsUnchanged)
        return QStringLiteral("更新记录失败，记录未作更改，") + unchanged + QStringLiteral("！");
    // Refused before anything was written, as every command is while a set of files is left half
    // replaced.
    if (!refusedFor.isEmpty())
        return PendingRefusalText(unchanged, refusedFor);
    return Files::failureText(failure, unchanged);
}

namespace {

// The checks and the staging that every save of the settings with their stamp starts with: false,
// with result saying why, when the save ends there and nothing was written. bytes: the file's
// new content. The store stays locked by hold until the set is placed, or given back whole when
// the records refuse it: nobody changes it in between, so its old copy is this save's own.
bool stageSettingsSave(Files::Commit& set, const IniDocument& settings, UserStoreHold& hold, SettingsSave* result,
                       QByteArray* bytes)
{
    // A commit would settle a set this copy left pending before placing these settings, which
    // may have been read from the other side of it.
    if (const QList<Files::PendingSet> sets = UserPendingSets(); !sets.isEmpty()) {
        *result = {SettingsSave::Unchanged, {}, sets};
        return false;
    }
    if (Files::Failure busy; !hold.take(&busy)) {
        *result = {SettingsSave::Unchanged, busy, {}};
        return false;
    }
    const QString path = SettingsPath();
    *bytes = settings.toBytes();
    // Settings made from a file that could not be read would replace content nobody saw.
    if (!settings.mayWrite(path) || !replaceable(path) || !set.stageBytes(path, *bytes) ||
        !StageSettingsStamp(set, settings, hold)) {
        // Why a step failed, read from the failure itself; the log keeps the system's words.
        *result = {SettingsSave::Unchanged, Files::lastFailure(), {}};
        return false;
    }
    return true;
}

SettingsSave failedSave(SettingsSave::Outcome outcome)
{
    return {outcome, Files::lastFailure(), {}};
}

}  // namespace

SettingsSave SaveSettingsWithStamp(const IniDocument& settings)
{
    UserStoreHold hold;
    Files::Commit set(UserFolder);
    SettingsSave result;
    QByteArray bytes;
    if (!stageSettingsSave(set, settings, hold, &result, &bytes))
        return result;
    if (!set.commit())
        return failedSave(set.pending() ? SettingsSave::Pending : SettingsSave::Unchanged);
    // The next reading of the settings takes them from here instead of decoding the file.
    settings.savedAs(SettingsPath(), bytes);
    return result;
}

SettingsSave SaveSettingsWithRecords(const IniDocument& settings, const std::function<bool()>& commitRecords)
{
    UserStoreHold hold;
    Files::Commit set(UserFolder);
    set.decideByRecords(DatabasePath());
    SettingsSave result;
    QByteArray bytes;
    if (!stageSettingsSave(set, settings, hold, &result, &bytes))
        return result;
    // The mark goes in with the records: committed, it tells a later start to finish the files.
    if (!CommitMarks::write(DbConnection(), set.mark()))
        return {SettingsSave::RecordsUnchanged, {}, {}};
    // The files left pending here are undone by the next start: the records are not committed.
    if (!set.commit())
        return failedSave(set.pending() ? SettingsSave::PendingUndo : SettingsSave::Unchanged);
    const bool committed = commitRecords();
    if (!set.finishWithRecords(committed))
        return failedSave(SettingsSave::PendingUndo);
    if (!committed)
        return {SettingsSave::RecordsUnchanged, {}, {}};
    // The mark goes only after the journal: a journal left without its mark would be undone.
    if (!set.pending())
        CommitMarks::remove(DbConnection(), set.mark());
    settings.savedAs(SettingsPath(), bytes);
    return result;
}

void FinishInterruptedUserWrites()
{
    if (!UserFolder.isEmpty())
        Files::completeInterruptedCommits(UserFolder);
}

}  // namespace modGeneral
