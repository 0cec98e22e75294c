#include "maintenance/frmBackup.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "maintenance/BackupNaming.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DiskSpace.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

#include <cerrno>

namespace {

const QString kBackupName = QStringLiteral("frmBackup");
const Windows::Registrar backupRegistrar(kBackupName, Windows::Kind::Child, [] { return new frmBackup; });

const QString kFailed = QStringLiteral("备份失败，请确定备份路径或文件名正确！     ");
const QString kBackupNotDone = QStringLiteral("备份未完成，未做任何更改");

// Creates a test file of our own in folder (ending in a separator) and removes it again: created
// exclusively, so an existing file of that name is never touched. 0 when the folder takes a
// file, else the errno that says why not.
int backupWriteProbe(const QString& folder)
{
    int code = EEXIST;
    for (int attempt = 0; attempt < 16 && code == EEXIST; ++attempt) {
        const int n = int(QRandomGenerator::global()->bounded(35700));
        code = DiskSpace::probeWrite(folder + QStringLiteral("~F") + QString::number(n) + QStringLiteral(".tmp"));
    }
    return code;
}

// Why the copy could not be made: the file layer's refusal, the database that could not be read,
// what SQLite's code says of the disk of folder, or what the folder itself says to a writer.
QString backupCopyFailureText(const QString& folder, const Db::Error& error, const QString& fileError)
{
    if (!fileError.isEmpty())
        return Files::lastFailureText(kBackupNotDone);
    // The database itself: held by another program, a killed save's journal beside it, damaged.
    const QString source = modGeneral::DatabasePath();
    if (error.journalLeft || error.held || error.damaged)
        return modGeneral::DatabaseFailureText(source, error, kBackupNotDone, false);
    const DiskSpace::Cause cause = DiskSpace::causeOf(error, folder);
    if (cause == DiskSpace::Cause::DiskError)
        if (const QString unreadable = modGeneral::DatabaseUnreadableText(source, kBackupNotDone); !unreadable.isEmpty())
            return unreadable;
    if (cause != DiskSpace::Cause::Other)
        return DiskSpace::failureText(folder, cause, kBackupNotDone);
    const int code = backupWriteProbe(folder);
    return DiskSpace::failureText(folder, code ? DiskSpace::causeOfErrno(code) : DiskSpace::Cause::Other,
                                  kBackupNotDone);
}

}  // namespace

frmBackup::frmBackup()
{
    setObjectName(kBackupName);
    setWindowTitle(QStringLiteral("  数据库备份"));
    setFixedSize(Twips::toPixels(5775), Twips::toPixels(3600));

    Frame1 = new QGroupBox(QStringLiteral("请指定备份路径及备份文件名："), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(120, 60, 5535, 2700));

    auto check = [this](const char* name, const char* caption, int top, bool on) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), Frame1);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(Twips::rect(240, top, 4800, 300));
        box->setChecked(on);
        return box;
    };
    chkRecordDir = check("chkRecordDir", "记录最后备份路径", 330, true);
    chkBackupIni = check("chkBackupIni", "备份配置文件", 690, true);
    chkAutoCompress = check("chkAutoCompress", "备份时自动压缩整个数据库", 1050, false);

    const char* captions[] = {"目标路径", "文件名称"};
    for (int i = 0; i < 2; ++i) {
        Label1[i] = new QLabel(QString::fromUtf8(captions[i]), Frame1);
        Label1[i]->setObjectName(QStringLiteral("Label1_") + QString::number(i));
        Label1[i]->setGeometry(Twips::rect(240, 1530 + i * 480, 900, 300));
        txtDir[i] = new QLineEdit(Frame1);
        txtDir[i]->setObjectName(QStringLiteral("txtDir_") + QString::number(i));
        txtDir[i]->setGeometry(Twips::rect(1140, 1500 + i * 480, i == 0 ? 3675 : 4155, 330));
        connect(txtDir[i], &QLineEdit::textChanged, this, [this, i] { txtDir_Change(i); });
    }
    cmdBrowse = new QPushButton(QStringLiteral("…"), Frame1);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setGeometry(Twips::rect(4875, 1500, 420, 330));
    connect(cmdBrowse, &QPushButton::clicked, this, &frmBackup::cmdBrowse_Click);

    cmdOK = new QPushButton(QStringLiteral("确  定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::rect(1500, 2940, 1215, 420));
    connect(cmdOK, &QPushButton::clicked, this, &frmBackup::cmdOK_Click);
    cmdCancel = new QPushButton(QStringLiteral("关  闭"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::rect(3060, 2940, 1215, 420));
    connect(cmdCancel, &QPushButton::clicked, this, &frmBackup::cmdCancel_Click);

    Form_Load();
}

void frmBackup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    // A fixed dialog frame without control box: 关  闭 is the only way out.
    modGeneral::FrameAndCenterChildForm(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void frmBackup::Form_Load()
{
    using namespace modGeneral;
    const QString remembered = ReadIni(QStringLiteral("backup"), QStringLiteral("dir")).trimmed();
    if (!remembered.isEmpty()) {
        txtDir[0]->setText(modBackup::FolderOf(remembered));
    } else {
        txtDir[0]->setText(ValidateDir(Paths::join(UserFolder, QStringLiteral("Backup"))));
    }
    txtDir[1]->setText(QStringLiteral("file.") + modBackup::BackupStamp(Clock::now()));
}

void frmBackup::txtDir_Change(int index)
{
    cmdOK->setEnabled(!txtDir[index]->text().isEmpty());
}

QString frmBackup::ValidateDir(const QString& path)
{
    const QString p = Paths::normalize(path);
    return p.endsWith(u'/') ? p : p + u'/';
}

bool frmBackup::TestTargetWritable(const QString& folder)
{
    const int code = backupWriteProbe(ValidateDir(folder));
    if (code == 0)
        return true;
    // A folder that is not there keeps its old words; any other cause is named.
    const QString text =
        code == ENOENT || code == ENOTDIR
            ? QStringLiteral("驱动器未准备好，或目标位置不存在！        \r")
            : DiskSpace::failureText(folder, DiskSpace::causeOfErrno(code), QStringLiteral("不能备份到这个文件夹"));
    Dialogs::msgBox(text, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
    return false;
}

void frmBackup::cmdBrowse_Click()
{
    const QString chosen = Dialogs::backend().folder(this, QStringLiteral("选择备份数据库要放置的目标文件夹："),
                                                     ValidateDir(txtDir[0]->text().trimmed()));
    if (chosen.isEmpty() || !TestTargetWritable(chosen))
        return;
    txtDir[0]->setText(ValidateDir(chosen));
}

void frmBackup::compactInPlace()
{
    using namespace modGeneral;
    CloseDbConnection();
    Db::Error error;
    DatabaseReplacementGuard guard(&error);
    if (!guard.held()) {
        DatabaseReplacementGuard::tellRefusal(error, kNotCompacted, this);
        return;
    }
    const QString compacted = Paths::join(UserFolder, QStringLiteral("~file.dat"));
    QFile::remove(compacted);
    // CompactDatabase reports its own failure; file.dat stays as it was then.
    if (!CompactDatabase(compacted))
        return;
    // The compacted copy was masked as a finished copy; file.dat is kept unmasked while open.
    UnmaskDatabaseHeader(compacted);
    // Another program that has file.dat open would go on with the old file once it is replaced.
    if (!guard.keepEveryoneOut(&error)) {
        QFile::remove(compacted);
        DatabaseReplacementGuard::tellRefusal(error, kNotCompacted, this);
    } else if (!Files::replace(compacted, DatabasePath())) {
        QFile::remove(compacted);
        Dialogs::msgBox(QStringLiteral("压缩后的数据库无法替换原数据库，原数据库保持不变。"),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
    }
}

void frmBackup::cmdOK_Click()
{
    // Neither the copy nor the compaction reads files that are half replaced.
    if (modGeneral::RefusedWhileFilesPending(kBackupNotDone, this))
        return;
    // The copy would read, and the compaction replace, whatever a linked file.dat leads to.
    if (const QString refusal = modGeneral::DatabaseLinkOutText(modGeneral::DatabasePath(), kBackupNotDone);
        !refusal.isEmpty()) {
        Dialogs::msgBox(refusal, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    modGeneral::BusyCursor busy;
    // A file that another program holds is neither copied nor compacted; the connection stays.
    if (modGeneral::RefusedWhileDatabaseHeld(kBackupNotDone, this))
        return;
    if (chkAutoCompress->isChecked())
        compactInPlace();
    cmdOK->setEnabled(false);
    CopyDatabaseToBackup();
    if (!modGeneral::DbConnectionOpen())
        modGeneral::OpenDatabase();
}

void frmBackup::CopyDatabaseToBackup()
{
    using namespace modGeneral;
    const QString name = txtDir[1]->text().trimmed();
    const QString folder = ValidateDir(txtDir[0]->text().trimmed());
    // The name is one file name: a separator would place the copy somewhere else.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == QLatin1String(".") ||
        name == QLatin1String("..")) {
        Dialogs::msgBox(kFailed, Dialogs::Style::Information, QStringLiteral("错误"), this);
        return;
    }
    const QString target = folder + name;
    // Paired by the copy's own name, so the pair holds whatever the clock says meanwhile.
    const QString settingsCopy = folder + modBackup::SettingsCopyName(name);
    // A backup is never written through a link that leads out of its folder (a Backup folder of
    // the data root that is a link leading nowhere is one), and the refusal names it.
    for (const QString& file : {target, settingsCopy}) {
        if (Files::leadsOutOfFolder(file)) {
            Dialogs::msgBox(Files::outOfFolderText(file), Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
            return;
        }
    }
    if (!QFileInfo(folder).isDir()) {
        Dialogs::msgBox(kFailed, Dialogs::Style::Information, QStringLiteral("错误"), this);
        return;
    }
    // A link counts as existing even when it leads nowhere.
    if (Files::nameTaken(target)) {
        Dialogs::msgBox(QStringLiteral("目标路径已存在数据库的一个完全相同备份！"), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
        return;
    }

    // The database copy and its settings copy appear together or not at all; the decision is
    // kept in the user folder, which the next start finishes.
    Files::Commit pair(UserFolder);
    QString fileError;
    const QString staged = pair.reserve(target, &fileError);
    // Through SQLite, so a copy taken while the program works on the file is consistent.
    Db::Error error;
    const QString source = DatabasePath();
    bool unmasked = false;
    const bool copied =
        !staged.isEmpty() && UnmaskToOpen(source, &error, &unmasked) && Db::vacuumIntoNewFile(source, staged, &error);
    if (unmasked)
        MaskDatabaseHeader(source);
    if (!copied) {
        Dialogs::msgBox(backupCopyFailureText(folder, error, fileError), Dialogs::Style::Exclamation,
                        QStringLiteral("提示"), this);
        return;
    }
    if (!MaskDatabaseHeader(staged)) {
        Dialogs::msgBox(kFailed, Dialogs::Style::Information, QStringLiteral("错误"), this);
        return;
    }
    const bool withSettings = chkBackupIni->isChecked();
    QString settingsFailure;
    if (withSettings && !pair.stageCopy(SettingsPath(), settingsCopy, &fileError))
        settingsFailure = Files::lastFailure().reading
                              ? QStringLiteral("数据库已备份，但配置文件备份失败！")
                              : Files::lastFailureText(QStringLiteral("数据库已备份，但配置文件未能备份"));
    if (!pair.commit(&fileError)) {
        const QString text =
            pair.pending() ? modBackup::BackupPendingText(fileError) : Files::lastFailureText(kBackupNotDone);
        Dialogs::msgBox(text, Dialogs::Style::Information, QStringLiteral("错误"), this);
        return;
    }
    if (!settingsFailure.isEmpty())
        Dialogs::msgBox(settingsFailure, Dialogs::Style::Exclamation, QStringLiteral("提示"), this);
    // The restore window recommends the copy the settings record: a copy they could not record
    // is said to be made, and not to be the one recommended.
    if (chkRecordDir->isChecked() && !WriteIni(QStringLiteral("backup"), QStringLiteral("dir"), target)) {
        Dialogs::msgBox(
            QStringLiteral("数据库已备份成功，但配置文件未能记下这份备份，恢复数据库时不会把它推荐为最新备份：\r") +
                Files::lastFailureText(QStringLiteral("备份位置未记录")),
            Dialogs::Style::Exclamation, QStringLiteral("提示"), this);
        return;
    }
    Dialogs::msgBox(QStringLiteral("数据库已备份成功！          "), Dialogs::Style::Information, QStringLiteral("提示"),
                    this);
}

void frmBackup::cmdCancel_Click()
{
    Windows::releaseLock(kBackupName);
    Windows::unload(kBackupName);
}
