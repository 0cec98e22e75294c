#include "maintenance/frmRestore.h"

#include "core/Twips.h"
#include "core/UserStore.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "maintenance/BackupNaming.h"
#include "maintenance/RestoreCopy.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DiskSpace.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cerrno>
#include <optional>
#include <utility>

namespace {

const QString kRestoreName = QStringLiteral("frmRestore");
const Windows::Registrar restoreRegistrar(kRestoreName, Windows::Kind::TopLevel, [] { return new frmRestore; });

const QString kBadPath = QStringLiteral("请确认备份文件路径或文件名正确！   ");
const QString kUnknownFormat = QStringLiteral("未知文件格式，无法作为数据库恢复！");
const QString kAskUse = QStringLiteral("\r确定使用该文件恢复？");

// A name in the backup folder that nothing has yet: "file." (or "kd.") and the stamp.
QString freeSafetyName(const QString& folder, const QString& stamp)
{
    QString extension = stamp;
    // A link that leads nowhere holds its name as a file does: the copy would be refused there.
    for (int n = 2; Files::nameTaken(Paths::join(folder, QStringLiteral("file.") + extension)) ||
                    Files::nameTaken(Paths::join(folder, QStringLiteral("kd.") + extension));
         ++n)
        extension = stamp + u'_' + QString::number(n);
    return extension;
}

// Why the copy at path cannot be read ("没有读取“…”的权限，数据库未恢复，原数据库保持不变。\r…"), or
// empty when its first bytes can be read: a copy that cannot be read is never taken for a file of
// an unknown format.
QString restoreUnreadableText(const QString& path)
{
    // Through the database layer: the chosen file may be the one the program's connection has open.
    Db::Error error;
    if (Db::readHead(path, 16, nullptr, nullptr, &error))
        return {};
    const int code = error.systemCode ? error.systemCode : EIO;
    const DiskSpace::Cause cause = DiskSpace::causeOfErrno(code);
    return DiskSpace::causeText(path, cause, {}, true) + QStringLiteral("，%1。\r").arg(modRestore::kNotRestored) +
           DiskSpace::advice(cause);
}

}  // namespace

frmRestore::frmRestore()
{
    setObjectName(kRestoreName);
    setWindowTitle(QStringLiteral("数据库恢复"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(Twips::toPixels(6600), Twips::toPixels(5040));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setGeometry(Twips::rect(240, 180, 6120, 1800));
    Label1->setStyleSheet(QStringLiteral("background: rgb(255,255,225); padding: 6px;"));
    Label1->setText(QStringLiteral(
        "当且仅当数据库出现错误时方可使用此恢复功能，数据库恢复的同时，将覆盖原有数据库，因此应确保您所使用的备份数据库"
        "文件是最新的（这样将使您的数据损失减到最小），并且确保您使用的是您的备份文件（这样将不致于丢失您的所有记录）。"
        "当前默认备份数据库文件系所能找到的最新文件，创建日期如下说明，强烈推荐使用该备份文件，除非您确定该备份存在问题。"));

    Frame1 = new QGroupBox(QStringLiteral("选择备份数据库"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(240, 2100, 6120, 2040));
    txtRestoreMdb = new QLineEdit(Frame1);
    txtRestoreMdb->setObjectName(QStringLiteral("txtRestoreMdb"));
    txtRestoreMdb->setGeometry(Twips::rect(180, 360, 5220, 330));
    connect(txtRestoreMdb, &QLineEdit::textChanged, this, &frmRestore::txtRestoreMdb_Change);
    cmdBrowse = new QPushButton(QStringLiteral("…"), Frame1);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setGeometry(Twips::rect(5460, 360, 480, 330));
    connect(cmdBrowse, &QPushButton::clicked, this, &frmRestore::cmdBrowse_Click);
    chkRestoreIni = new QCheckBox(QStringLiteral("同时恢复配置文件"), Frame1);
    chkRestoreIni->setObjectName(QStringLiteral("chkRestoreIni"));
    chkRestoreIni->setGeometry(Twips::rect(180, 810, 3000, 300));
    lblTip = new QLabel(QStringLiteral("当前备份数据库文件创建于："), Frame1);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setGeometry(Twips::rect(180, 1200, 5760, 720));

    cmdOK = new QPushButton(QStringLiteral("确  定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::rect(1800, 4380, 1215, 420));
    connect(cmdOK, &QPushButton::clicked, this, &frmRestore::cmdOK_Click);
    cmdClose = new QPushButton(QStringLiteral("关  闭"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(Twips::rect(3600, 4380, 1215, 420));
    connect(cmdClose, &QPushButton::clicked, this, &frmRestore::cmdClose_Click);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    Form_Load();
}

void frmRestore::Form_Load()
{
    using namespace modGeneral;
    const QString remembered = ReadIni(QStringLiteral("backup"), QStringLiteral("dir"));
    if (remembered.isEmpty() || !QFileInfo(remembered).isFile()) {
        lblTip->setText(Dialogs::messageText(QStringLiteral("未创建备份文件，或备份文件被删除！")));
        WriteIni(QStringLiteral("backup"), QStringLiteral("dir"), QString());
        cmdOK->setEnabled(false);
        return;
    }
    txtRestoreMdb->setText(remembered);
    const QString stamp = modBackup::StampText(remembered);
    if (const QString unreadable = restoreUnreadableText(remembered); !unreadable.isEmpty()) {
        Dialogs::msgBox(unreadable, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        txtRestoreMdb->clear();
        cmdOK->setEnabled(false);
        lblTip->setText(Dialogs::messageText(unreadable));
    } else if (IsDatabaseFile(remembered)) {
        lblTip->setText(Dialogs::messageText(stamp + kAskUse));
        cmdOK->setEnabled(true);
    } else {
        cmdOK->setEnabled(false);
        const QString text = QStringLiteral("默认备份为未知文件格式，无法作为数据库恢复！");
        Dialogs::msgBox(text, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        txtRestoreMdb->clear();
        cmdOK->setEnabled(false);
        lblTip->setText(text);
    }
    raise();
}

void frmRestore::txtRestoreMdb_Change()
{
    cmdOK->setEnabled(!txtRestoreMdb->text().isEmpty());
}

void frmRestore::cmdBrowse_Click()
{
    const QString remembered = modGeneral::ReadIni(QStringLiteral("backup"), QStringLiteral("dir"));
    const QString chosen = Dialogs::backend().openFile(this, QStringLiteral("查找数据库文件"),
                                                       modBackup::FolderOf(remembered),
                                                       QStringLiteral("数据库文件 (*)"));
    txtRestoreMdb->setText(chosen);
    if (chosen.isEmpty()) {
        lblTip->setText(QStringLiteral("未发现备份数据库，请选择正确的备份文件！"));
        cmdOK->setEnabled(false);
        return;
    }
    const QString unreadable = restoreUnreadableText(chosen);
    if (!unreadable.isEmpty() || !modGeneral::IsDatabaseFile(chosen)) {
        const QString text = unreadable.isEmpty() ? kUnknownFormat : unreadable;
        cmdOK->setEnabled(false);
        Dialogs::msgBox(text, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        lblTip->setText(Dialogs::messageText(text));
        return;
    }
    lblTip->setText(Dialogs::messageText(modBackup::StampText(chosen) + kAskUse));
    cmdOK->setEnabled(true);
}

void frmRestore::cmdOK_Click()
{
    // The safety copies would be taken from files that are half replaced.
    if (modGeneral::RefusedWhileFilesPending(QStringLiteral("数据库未恢复"), this))
        return;
    const QString path = Paths::normalize(txtRestoreMdb->text().trimmed());
    if (!QDir::isAbsolutePath(path) || !QFileInfo(path).isFile()) {
        Dialogs::msgBox(kBadPath, Dialogs::Style::Information, QStringLiteral("错误"), this);
        return;
    }
    const QString unreadable = restoreUnreadableText(path);
    if (!unreadable.isEmpty() || !modGeneral::IsDatabaseFile(path)) {
        Dialogs::msgBox(unreadable.isEmpty() ? kUnknownFormat : unreadable, Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return;
    }
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(modGeneral::DatabasePath()).canonicalFilePath()) {
        Dialogs::msgBox(QStringLiteral("所选文件就是当前使用的数据库，不能用它恢复！"), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return;
    }
    if (!restoreFrom(path))
        return;
    const QString stamp = modBackup::StampText(path);
    Dialogs::msgBox(QStringLiteral("数据库已从 ") + stamp.mid(4) + QStringLiteral(" 的备份中恢复！     "),
                    Dialogs::Style::Information, QStringLiteral("备份恢复"), this);
    Windows::unload(kRestoreName);
}

bool frmRestore::restoreFrom(const QString& path)
{
    using namespace modGeneral;
    // Copying and checking a large file takes a while.
    BusyCursor busy;
    const QString database = Paths::join(UserFolder, QStringLiteral("file.dat"));
    const QString settings = SettingsPath();
    const QString settingsCopy = modBackup::FolderOf(path) + modBackup::SettingsCopyName(path);
    const bool withSettings = chkRestoreIni->isChecked() && QFileInfo(settingsCopy).isFile();

    // A file that another program holds is not replaced under it: the connection stays open.
    if (modGeneral::RefusedWhileDatabaseHeld(modRestore::kNotRestored, this))
        return false;
    const bool wasOpen = DbConnectionOpen();
    bool closed = false;
    // The database and its settings are replaced as one pair: after a failure, or a kill and the
    // next start, both are the old ones or both the restored ones.
    Files::Commit pair(UserFolder);
    // Held from the staging of the stamp until the pair is placed or given back.
    UserStoreHold storeHold;
    // Held from before the safety copy is read until the restored file is in place.
    std::optional<DatabaseReplacementGuard> guard;
    // The safety copies this restore made: a restore that placed nothing takes them away again.
    QStringList safetyCopies;
    auto fail = [&](const QString& text) {
        // Nothing waits on the store or on file.dat while the clerk reads the message.
        storeHold.release();
        guard.reset();
        if (!pair.pending())
            for (const QString& copy : std::as_const(safetyCopies))
                QFile::remove(copy);
        // A pair left half placed keeps the database closed (OpenDatabase would refuse it): the
        // message says so.
        if (closed && wasOpen && !pair.pending())
            OpenDatabase();
        Dialogs::msgBox(text, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return false;
    };

    // The copy is staged and checked, and the safety copies are made, while the connection stays
    // open: a copy refused, a database that another program holds, or one that the disk fails to
    // read, leaves the program on its database as it was, and never opens it again on a disk that
    // may fail that too.
    QString error;
    if (!modRestore::StagePair(pair, path, database, withSettings ? settingsCopy : QString(), settings, &error))
        return fail(error);
    // No save of another program's gets into the file from here, to be lost with it once its
    // safety copy is read; a program that has it open, if only to read it, would go on with the
    // old file.
    const bool databaseThere = QFileInfo(database).isFile();
    Db::Error held;
    if (databaseThere && !guard.emplace(&held).held())
        return fail(DatabaseReplacementGuard::refusalText(held, modRestore::kNotRestored));

    // The database (and settings) as they are now stay in the backup folder.
    const QString backup = Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("Backup")));
    Files::makePrivateFolder(backup);
    const QString extension = freeSafetyName(backup, modBackup::BackupStamp(Clock::now()));
    // A copy that cannot be read says so; one that cannot be written says where and why.
    const auto safetyCopyFailed = [&](const QString& unreadable) {
        return fail(Files::lastFailure().reading ? unreadable + QStringLiteral("\r") + error
                                                 : Files::lastFailureText(modRestore::kNotRestored));
    };
    // The database's copy is read as a reader reads it, whole as its last save left it: never
    // half of another program's save, and a save a killed program left half done is undone first.
    // The guard's lock lets readers in.
    if (databaseThere) {
        const QString copy = Paths::join(backup, QStringLiteral("file.") + extension);
        Db::Error copyError;
        switch (CopyDatabaseOver(database, copy, &copyError)) {
        case DatabaseCopy::Made:
            safetyCopies << copy;
            break;
        case DatabaseCopy::Unreadable:
            return fail(DatabaseFailureText(database, copyError, modRestore::kNotRestored, false));
        case DatabaseCopy::Unwritten:
            return fail(Files::lastFailureText(modRestore::kNotRestored));
        }
    }
    if (withSettings && QFileInfo(settings).isFile()) {
        const QString copy = Paths::join(backup, QStringLiteral("kd.") + extension);
        if (!Files::copyAtomically(settings, copy, &error))
            return safetyCopyFailed(QStringLiteral("无法保存当前配置文件的安全副本，数据库未恢复！"));
        safetyCopies << copy;
    }

    // The user's stamp follows the restored settings in the same set: a clerk with a login
    // password can log in to them. The store is read only now, after the long copies, and stays
    // locked until the set is placed or given back: what another program changed in it meanwhile
    // is kept, and a pair that fails puts back no more than this stamp.
    if (withSettings) {
        if (Files::Failure busy; !storeHold.take(&busy))
            return fail(Files::failureText(busy, modRestore::kNotRestored));
        if (!StageSettingsStamp(pair, IniDocument::load(pair.staged(QFileInfo(settings).absoluteFilePath())), storeHold,
                                &error))
            return fail(QStringLiteral("无法更新用户信息，数据库未恢复！\r") + error);
    }

    // Nothing may hold the file while it is replaced; the connection comes back afterwards. Every
    // other program, readers too, stays out from here until the restored file is in place.
    CloseDbConnection();
    closed = true;
    if (guard && !guard->keepEveryoneOut(&held))
        return fail(DatabaseReplacementGuard::refusalText(held, modRestore::kNotRestored));
    error.clear();
    const bool placed = commitRestore ? commitRestore(pair, &error) : pair.commit(&error);
    if (!placed && pair.pending())
        return fail(QStringLiteral("数据库恢复未能完成：数据库与配置文件尚未全部换成备份中的版本。程序下次启动时"
                                   "将完成或撤销这次恢复，请退出并重新启动程序！\r原因：") +
                    error);
    // Neither the journal nor file.dat could be placed, or what was placed was taken back: which
    // place refused, and why, is read from that failure.
    if (!placed)
        return fail(error.isEmpty() ? QStringLiteral("数据库恢复失败，原数据库保持不变！")
                                    : Files::lastFailureText(QStringLiteral("数据库恢复失败，原数据库保持不变")));
    guard.reset();
    WriteIni(QStringLiteral("backup"), QStringLiteral("dir"), txtRestoreMdb->text());
    if (wasOpen)
        OpenDatabase();
    return true;
}

void frmRestore::cmdClose_Click()
{
    Windows::unload(kRestoreName);
}
