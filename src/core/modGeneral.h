#pragma once
// modGeneral: the program-wide state and the general procedures of the program.
// All state that more than one window needs lives here, never in a window's fields.
#include "core/UserStoreFile.h"
#include "platform/Database.h"
#include "platform/Files.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMainWindow;
class QMdiArea;
class QWidget;
class QTreeWidgetItem;
class IniDocument;

namespace modGeneral {

class UserStoreHold;

// ---- user, folder, year and option values ----
// The logged-in user and their folder (CurrentUser, UserFolder) are declared in UserStoreFile.h.
inline QString CurrentYear;         // year of the system date when the main window loaded, 4 digits
inline bool FirstRunOptions = false;
inline bool DrawingEnabled = false;
inline bool FileViewerOn = false;
inline bool ConfigRepaired = false;
inline QString AboutPageUrl;

// The main window and its MDI area, set by the main window while it exists: child windows are
// placed in it and dialogs are centred on it.
inline QMainWindow* MainWindow = nullptr;
inline QMdiArea* MainMdiArea = nullptr;
// Set by the splash window while it runs: refuses the start when the database cannot be checked
// or opened. Every timer of the splash stops for good, so nothing runs the start on while the box
// (text, title) is open; once the clerk answers it the program ends with the status of a refused
// start.
inline std::function<void(const QString& text, const QString& title)> RefuseStart;

// ---- main window, guarded operations and exit ----
inline QString PendingOperation;    // "delrec", "options", "modifypass", "repairini" or "Exit" (compared without case)
inline bool ExitChecked = false;
inline bool RestoreAfterExit = false;
// The exit's one look at file.dat (the first automatic backup), taken when the exit is asked
// for, or by the exit steps of an exit that skipped that step (the settings' restart, a signal):
// another program that holds the file is waited for once in an exit.
struct ExitLook {
    bool taken = false;
    // Another program held file.dat then: the exit's steps neither copy nor compact it again.
    bool held = false;
    // Why the copy was not made (empty: it was): the exit's steps then tell it instead of
    // waiting for the file again.
    QString notMade;
};
inline ExitLook PendingExitLook;
inline bool ClipWindowShown = false;
inline bool QueryWindowOpen = false;

// ---- register windows ----
inline bool ModifyMode = false;
inline bool BrowsingRecord = false;
inline bool CameFromQuery = false;
inline QString QueryRecordName;
inline QString QueryRecordNo;
inline QString QueryRequisitionNo;
inline int FocusedFieldIndex = 0;
inline QString CurrentReportStyle;
inline QString CachedLinkSymbol;
inline QString CachedEndSymbol;

// ---- working values of the register code ----
inline QString TreeRecordName;
inline QString TreeRecordNo;
inline QString LeafText;
inline QTreeWidgetItem* ScratchNode = nullptr;
inline QStringList TypeNames;
inline QStringList ClassNames;
inline bool NumberTaken = false;
inline int SaveTypeIndex = 0;
inline int SaveClassIndex = 0;
inline QString CopyToList;
inline QString SendToList;
inline QStringList AnnexTopicList;
inline QStringList AnnexNoList;
inline QStringList AnnexPagesList;
inline bool HtmlExportBusy = false;

// ---- the database ----
// Name of the one program-wide connection; DbConnection() gives its handle.
inline const QString DbConnectionName = QStringLiteral("DbConnection");
// [Other] DataStructureUpdate once the database has the current table structure (compared whole).
inline const QString StructureMarker = QStringLiteral("040404，25，30，28");
QSqlDatabase DbConnection();
bool DbConnectionOpen();
void CloseDbConnection();

// Clears every variable above to its start value (program start; tests).
void ResetState();

// ---- settings store (kd.ini and other INI files) ----
// An empty path means the user's kd.ini; the in/out form hands that default path back.
QString SettingsPath();
// The clerk's message when the user's settings file could not be read (its last load failed):
// the read's cause, then notSaved ("设置未保存") and that the file stays as it was, worded as a
// failed save is; without a known cause, that the file could not be read.
QString SettingsUnreadText(const QString& notSaved);
QString ReadIni(const QString& section, const QString& key, const QString& path = QString());
QString ReadIni(const QString& section, const QString& key, QString* path);
bool WriteIni(const QString& section, const QString& key, const QString& value, const QString& path = QString());
bool WriteChunkedIni(const QString& section, const QString& key, const QString& value, const QString& path = QString());
QString ReadChunkedIni(const QString& section, const QString& key, const QString& path = QString());
// The same forms on a settings document held in memory, for a writer that builds the whole
// file and writes it once.
QString IniValueOf(const IniDocument& doc, const QString& section, const QString& key);
void SetIniValue(IniDocument& doc, const QString& section, const QString& key, const QString& value);
void SetChunkedValue(IniDocument& doc, const QString& section, const QString& key, const QString& value);
QString ChunkedValueOf(const IniDocument& doc, const QString& section, const QString& key);
// Truth values as the readers compare them.
bool IniIsTrue(const QString& value);  // "true" in any case

// ---- user store (system/QX200.swz) ----
// Its single values, the user list and the passwords' stored form: UserStoreFile.h (the user
// store's library, which kduserset links without the rest of modGeneral). Here: what the store
// shares with the settings file.
// The stamp that ties a user's store entry (UserSN) to a settings file: its incoming type count
// directly followed by its outgoing one ("21" for two and one). The login of a user with a
// password compares the two, so the settings file and the stamp are only ever written together.
QString SettingsStamp(const IniDocument& settings);
// Stages into set the user store with CurrentUser's stamp made to match settings, so that the set
// places the settings file and its stamp together; stages nothing when the stored stamp already
// matches. The caller holds the store (held, taken) from here until the set is placed or given
// back: the set places the store as read here, and puts it back as read here when it fails. False,
// with error set, when the store is not held or cannot be read or written.
bool StageSettingsStamp(Files::Commit& set, const IniDocument& settings, const UserStoreHold& held,
                        QString* error = nullptr);
// How a save of the settings file with its stamp ended.
struct SettingsSave {
    enum Outcome {
        Saved,
        Unchanged,  // kd.ini and the stamp are both the old ones
        Pending,    // kd.ini is the new one, the stamp not yet: the next start finishes or undoes the save
        RecordsUnchanged,  // saved with records (SaveSettingsWithRecords): their transaction did not
                           // commit, and kd.ini and the stamp are the old ones again
        PendingUndo,       // saved with records whose transaction did not commit, and kd.ini and
                           // the stamp could not all be given back: the next start undoes the save
    };
    Outcome outcome = Saved;
    Files::Failure failure;  // the failed write itself; none when refused while a set is left half replaced
    QList<Files::PendingSet> refusedFor;  // the sets left half replaced that refused it (nothing was written)
    explicit operator bool() const { return outcome == Saved; }
    // The message for the clerk when it failed, in the program's words only; notSaved says what
    // stays unsaved ("设置未保存").
    QString text(const QString& notSaved) const;
};
// Writes settings as the user's kd.ini and the matching stamp as one replacement: after a failure,
// or a kill and the next start, both are the old ones or both the new. An existing kd.ini made
// read-only is left alone (Unchanged), and so is every file while a set of files is left half
// replaced (UserPendingSets): the settings could have been read from either side of it.
SettingsSave SaveSettingsWithStamp(const IniDocument& settings);
// The same save joined with records changed in a transaction that is open on DbConnection():
// commitRecords commits it once kd.ini and the stamp are placed, and that commit is the one
// moment at which records and files change together. A save that fails or is interrupted at any
// step before it leaves records and files old (a kill: after the next start); one interrupted
// after it is finished by the next start. The transaction is not committed unless Saved.
SettingsSave SaveSettingsWithRecords(const IniDocument& settings, const std::function<bool()>& commitRecords);
// Finishes a replacement of the user's files that a copy of the program left half done when it
// was killed (settings and stamp, a restored database), so that the login compares a whole pair.
void FinishInterruptedUserWrites();

// ---- database file ----
QString DatabasePath();              // UserFolder + "/file.dat"
// Opens DbConnection. While a set of the user's files is left half replaced (UserPendingSets) it stays
// closed until the set is settled: the clerk is told and the program goes on. On failure shows
// its cause (DatabaseFailureText: a file another program holds, a journal that cannot be rolled
// back; "数据库格式错误，程序无法运行！" for a file SQLite cannot read as a database, or a message
// saying that it is another program's database) and ends the program. Returns whether the
// connection is open.
bool OpenDatabase();
// Whether the database holds the record tables infile, outfile and drawing with every column
// of the program's own schema (columns of its own may be added). *missing (when given) names
// the first table or column that is not there. False also when the schema could not be read:
// error (when given) then says why, and nothing is missing.
bool HasRecordTables(const QSqlDatabase& db, QString* missing = nullptr, Db::Error* error = nullptr);
// Checks file.dat at start-up; on a file that cannot be read shows the same messages as
// OpenDatabase and ends the program. A save killed while it wrote the file is rolled back from
// its journal first (Db::rollBackHotJournal); a journal that cannot be is told with its cause
// instead, and so is a file that another program holds. Returns
// whether the file is sound. Every page is checked (SQLite's quick check) unless the last run
// ended cleanly and the file is still as that exit left it (its size, modification time and
// inode, noted by MarkCleanExit); then only its header and schema are read. The note is used up
// here, so a run that does not end cleanly leaves none behind.
bool CheckDatabase();
// Notes that the program ends cleanly with file.dat as it now is (the last step of the exit).
bool MarkCleanExit();
// The end of a run that never reached the main window's exit steps (a signal during the
// start-up): a connection still open is closed, and a file that this run took in hand (the
// start-up check used up its clean-exit note and restored its header, or the connection opened
// it) is masked and noted as left cleanly, as the exit leaves it, so the next start need not
// read every page. Does nothing when the run holds no file.
void LeaveDatabaseInOrder();
// The message about the sets of files that this copy of the program left, or found, half replaced
// (the user's, UserPendingSets, or the sets given): lead, then each set's folder and cause.
QString PendingFilesText(const QString& lead);
QString PendingFilesText(const QString& lead, const QList<Files::PendingSet>& sets);
// Its lead at a start that cannot settle such a set: the user's files stay unopened.
inline const QString kUnsettledAtStartLead =
    QStringLiteral("程序启动时未能完成或撤销上次未完成的文件替换，为免丢失记录，程序不打开用户的文件。");
inline const QString kUnsettledAtStart = kUnsettledAtStartLead + QStringLiteral("请检查磁盘或文件夹的权限后重新启动程序！");
// The sets left half replaced that belong to the user who starts: those whose journal lies in
// UserFolder or below it. Another user's set refuses only that user's start; a file of it that
// every user shares (the user store) stays unwritten until it is settled, by the writers' own
// refusal, and readable as it stands, since the other users' entries are the same on either side.
// A set that waits for a folder out of reach and holds none of the user's own files
// (Files::PendingSet::waitsFor, a backup to a removable disk taken out) is not among them: the
// user's files are whole, and only that set's files stay unwritten until the folder is back.
QList<Files::PendingSet> UserPendingSets();
// Those sets of the user's that wait for a folder out of reach, and the start's message about them:
// which folders, that nothing was changed there, and to put the disk back and start again. Empty
// when there are none.
QList<Files::PendingSet> UserWaitingSets();
QString WaitingSetsText(const QList<Files::PendingSet>& sets);
// The refusal of a start or a login while such sets of the user are left: the lead, then each
// set's folder, cause and what to do.
QString UnsettledAtStartText(const QList<Files::PendingSet>& sets);
bool MaskDatabaseHeader(const QString& path);
bool UnmaskDatabaseHeader(const QString& path);
bool IsDatabaseFile(const QString& path);
bool IsMaskedDatabaseFile(const QString& path);
// When the database file at path is a link out of the user folder, which the program neither
// opens, nor reads into a copy, nor writes through: the refusal naming the link, followed by
// outcome ("备份未完成，未做任何更改"); empty otherwise.
QString DatabaseLinkOutText(const QString& path, const QString& outcome);
// Restores the masked header of the database at path before it is opened, unless another
// program holds the file (Db::heldByAnotherProgram, which waits for it briefly): its header is
// then left as it is, and the result is false with error->held set. *unmasked (when given) says
// whether this call restored the header, for a caller that masks it again afterwards. A header
// that could not be read is told as such (false, error->systemCode), never taken for an unmasked
// one, which the open would then find to be no database.
bool UnmaskToOpen(const QString& path, Db::Error* error, bool* unmasked = nullptr);
// Why the database at path could not be opened or read, from the error of Db::open or of a
// routine that opens it, in the program's words: the cause naming the file (and the folder, for
// a journal that could not be rolled back) and what the clerk can do. restart: the advice ends
// in starting the program again, for a refused start; else in trying again.
//   another program holds it   数据库“…”正被其他程序独占使用 (only reads it: …正被其他程序读取)
//                              / 请关闭正在使用它的程序…
//   journal not rolled back    <where and why>，上次中断的保存留下的“…-journal”无法撤销 / what lets it be
//   missing                    找不到数据库“…”
//   damaged (SQLite says so)   数据库“…”已损坏 / 请用…数据库备份…
//   otherwise                  what reading the file says (没有读取“…”的权限 …), or 无法读取数据库“…”
// unreadable: SQLite could not read the file as a database, and no cause outside the file (no
// other program, no right or disk that refused) is known.
struct DatabaseFailure {
    QString cause;
    QString advice;
    bool unreadable = false;
};
DatabaseFailure DatabaseFailureOf(const QString& path, const Db::Error& error, bool restart);
// The message: "<cause>，<outcome>。\r<advice>", outcome for instance "备份未完成，未做任何更改".
QString DatabaseFailureText(const QString& path, const Db::Error& error, const QString& outcome, bool restart);
// For a copy of the database (a backup, a compaction) that the disk stopped: the text that tells
// a disk failing to read the database at source ("读取“…/file.dat”时磁盘出错，<outcome>。\r<advice>"),
// or empty when source reads through. The copy may have failed on the database's disk (SQLite
// reads it whole) as well as on the disk it writes to; the database is read through once more,
// on this failure only, so that the clerk checks the disk that failed.
QString DatabaseUnreadableText(const QString& source, const QString& outcome);
// What a compaction that did not take place says after the cause.
inline const QString kNotCompacted = QStringLiteral("数据库未压缩，原数据库保持不变");
// When error says that another program holds file.dat (Db::Error::held: its lock outlasted the
// lock wait), a window tells the clerk so with DatabaseFailureText (outcome, then the advice to
// close that program and try again) and stops what it was doing, without reading again: one lock
// wait for each command. True when it said so; false, showing nothing, for any other error.
bool ToldDatabaseHeld(const Db::Error& error, const QString& outcome, QWidget* parent = nullptr);
// Before an action that reads file.dat whole or replaces it (a backup, a restore): when another
// program holds it past the lock wait (Db::heldByAnotherProgram, one wait), tells the clerk so as
// ToldDatabaseHeld does and returns true; false, showing nothing, otherwise.
bool RefusedWhileDatabaseHeld(const QString& notDone, QWidget* parent = nullptr);
// Why an action on file.dat failed, by its true cause, and outcome (what was not done): another
// program's lock (a writer's, or a reader's that keeps saves out), a disk that failed, is full or
// read-only, a killed save's journal, a damaged file ("<cause>，<outcome>。\r<advice>"). Never
// SQLite's own words: a failed read or write is never told as a missing table or record.
QString DatabaseActionFailureText(const Db::Error& error, const QString& outcome);
// Shows that text in an exclamation box.
void TellDatabaseFailure(const Db::Error& error, const QString& outcome, QWidget* parent = nullptr);
// Compacts file.dat into target; true only when target was written completely. Refused, with
// RefusedWhileFilesPending's message, while a set of files is left half replaced.
bool CompactDatabase(const QString& target);
// Keeps other programs' saves out of file.dat while something replaces it (a compaction, a
// restore): from its making until it goes, the lock a writer takes first is held on file.dat
// (Db::WriterLock), so no save of another program gets into the old file meanwhile, to be lost
// with it, while readers, this program's own copies of the file among them, go on until
// keepEveryoneOut. Every replacement of file.dat takes one before it reads the file for its copy
// and keeps it until the new file is in place. The program's own connection to file.dat may stay
// open while it is made as long as it holds no lock (no statement under way, no transaction
// open: that lock would be taken for another program's), and is closed before keepEveryoneOut.
class DatabaseReplacementGuard
{
public:
    // Refused when another program has file.dat open past the lock wait, a reader too (the new
    // file could not take its place), or the lock cannot be had: held() is then false and error
    // says why, for DatabaseActionFailureText.
    explicit DatabaseReplacementGuard(Db::Error* error);
    DatabaseReplacementGuard(const DatabaseReplacementGuard&) = delete;
    DatabaseReplacementGuard& operator=(const DatabaseReplacementGuard&) = delete;
    bool held() const { return m_lock.has_value(); }
    // Right before file.dat is replaced: waits (one lock wait) until no other program has it open,
    // readers included, and keeps every other program out until the guard goes; no connection of
    // this program reads the file meanwhile either. False, with error->held, when one kept it
    // open: file.dat is then not to be replaced, and the guard lets it go at once (held() is false).
    bool keepEveryoneOut(Db::Error* error);
    // Why the guard was refused or could not keep everyone out, in the program's words, naming
    // file.dat: another program's lock, a killed save's journal, or what keeps the program from
    // locking the file (no right to write it, a read-only disk): "<cause>，<outcome>。\r<advice>".
    static QString refusalText(const Db::Error& error, const QString& outcome);
    // Shows that text in an exclamation box.
    static void tellRefusal(const Db::Error& error, const QString& outcome, QWidget* parent = nullptr);

private:
    std::optional<Db::WriterLock> m_lock;
};
// What a copy of the database came to (CopyDatabaseOver).
enum class DatabaseCopy {
    Made,
    // The database could not be read whole as its last save left it; error says why as
    // Db::readCommittedBytes tells it (held, journalLeft, damaged, systemCode), for
    // DatabaseFailureText.
    Unreadable,
    // The copy could not be written or put in place: error->description says where and why in the
    // program's words, error->systemCode has the errno.
    Unwritten,
};
// Copies the database at source over target byte for byte, its header as it stands (masked or
// not), read under the lock a reader takes (Db::readCommittedBytes), so the copy never holds half
// of another program's save. It is written beside target and renamed into place: unless Made,
// target stays as it was and nothing is left beside it. Never through a link out of target's folder.
DatabaseCopy CopyDatabaseOver(const QString& source, const QString& target, Db::Error* error);
// Copies file.dat to Backup/file.aub as CopyDatabaseOver copies it; when file.dat cannot be read
// whole (another program holds it or is writing it, it is damaged) or the copy cannot be written,
// the earlier file.aub stays and the log says why. Nothing while a set of files is left half
// replaced, or when file.dat is a link out of the user folder. It shows nothing: false when a copy
// was due and not made, notMade (when given) then saying why and that file.aub was not refreshed
// (or, when there was none yet, that no automatic backup was made), in the program's words, for the caller to tell; held (when given) set when another program's
// lock on file.dat was the cause.
bool SaveAutoBackup(QString* notMade = nullptr, bool* held = nullptr);
// Whether SaveAutoBackup would now meet another program's lock on file.dat that outlasts the lock
// wait, looked at without a copy (one wait): notMade (when given) then says so, as SaveAutoBackup
// says it. False when no copy is due.
bool AutoBackupHeld(QString* notMade = nullptr);
// While a set of the user's files is left half replaced (UserPendingSets), a file of the user's may be of
// either side of it, and the next start may settle the set the other way: nothing read from the
// user's files is written anywhere (a backup, a compaction, a settings save, a restore's safety
// copies) until that start. Empty when no set is pending; else the message: notDone, why, then
// each set's folder and cause (of the sets pending now, or of the sets given).
QString PendingRefusalText(const QString& notDone);
QString PendingRefusalText(const QString& notDone, const QList<Files::PendingSet>& sets);
// Shows that message and returns true when a set is pending; false, showing nothing, otherwise.
bool RefusedWhileFilesPending(const QString& notDone, QWidget* parent = nullptr);

// ---- table helpers ----
struct RecordFilter {
    // Contains takes the text as it stands; Like lets "%" and "_" in it keep their pattern meaning.
    enum Kind { None, Equals, Contains, Like };
    Kind kind = None;
    QString column;
    QString text;
};
// Rows of table passing the filter; -1 on failure (error set).
int CountRecords(const QString& table, const RecordFilter& filter = {}, Db::Error* error = nullptr);
// Replaces find by replacement in the text fields of the rows passing the filter; returns the
// number of field values changed; 0 on failure (nothing changed then; error says why).
// keepColumns are text columns left as they are (compared without regard to case).
int ReplaceInTable(const QString& table, const QString& find, const QString& replacement,
                   const RecordFilter& filter = {}, const QStringList& keepColumns = {}, Db::Error* error = nullptr);

}  // namespace modGeneral
