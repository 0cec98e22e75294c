// The settings window and the repair window while another program holds file.dat (its exclusive
// lock, a save of its under way, a reader's open transaction) or the disk fails: each action
// waits once at most, names the true cause, and leaves kd.ini and the records as they were; a
// backup copy it says it made is whole.
#include "OptionsFixture.h"

#include "config/OptionPages.h"
#include "config/UserBackup.h"
#include "config/frmRepair.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/Profile.h"
#include "support/HeldDatabase.h"
#include "support/RefusingDatabase.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

using namespace modGeneral;

namespace {

using Fault = RefusingDatabase::Fault;

class ConfigHeldTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        writeIni(knownIni());
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), EncodePassword(QStringLiteral("secret")));
        QList<QVariantMap> rows;
        for (int i = 1; i <= 25; ++i)
            rows.append({{"filetype", "收文甲"},
                         {"fileclass", "通知"},
                         {"firsttypeindex", 0},
                         {"secondtypeindex", 0},
                         {"localyear", "2004"},
                         {"inceptno", QStringLiteral("Co.-I-A-T-(2004)%1号").arg(i, 3, 10, QLatin1Char('0'))}});
        insertRows(QStringLiteral("infile"), rows);
        insertRows(QStringLiteral("outfile"), {{{"issueno", "Co.-O-C-T-(2004)001号"}}});
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), SettingsStamp(IniDocument::load(kdIni())));
    }
    void TearDown() override
    {
        end();
        OptionsFixture::TearDown();
    }

    // Puts the fault in place; the waits are counted from here.
    void begin(Fault f)
    {
        refusing.emplace(f, dbPath());
        ASSERT_TRUE(refusing->active());
    }
    // Ends it; the connection is opened again, as the next action would find the file (a save
    // the holder left half done rolled back).
    void end()
    {
        const bool was = refusing.has_value();
        refusing.reset();
        if (was) {
            CloseDbConnection();
            openDatabase();
        }
    }

    // What the clerk is told under the fault, with outcome: what was not done.
    QString told(Fault f, const QString& outcome) const
    {
        return RefusingDatabase::expectedText(f, dbPath(), outcome);
    }

    QString stored(const char* section, const char* key) const
    {
        return ChunkedValueOf(IniDocument::load(kdIni()), QLatin1String(section), QLatin1String(key));
    }
    QString digits() const
    {
        return IniDocument::load(kdIni()).value(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount")).value_or(QString());
    }
    QStringList backups(const char* pattern) const
    {
        return QDir(userFolder() + QStringLiteral("/Backup")).entryList({QLatin1String(pattern)}, QDir::Files);
    }
    // Whether a database copy passes SQLite's check of every page (its header unmasked first).
    bool whole(const QString& copy) const
    {
        const QString probe = home() + QStringLiteral("/probe.dat");
        QFile::remove(probe);
        if (!QFile::copy(copy, probe))
            return false;
        if (IsMaskedDatabaseFile(probe))
            UnmaskDatabaseHeader(probe);
        return Db::quickCheck(probe);
    }

    std::optional<RefusingDatabase> refusing;
};

const Fault kAll[] = {Fault::Locked, Fault::MidWrite, Fault::Reading, Fault::FailingDisk};

// A rename of a type that 25 records hold, then 应用: whatever holds the database, the clerk is
// told why after one wait, and neither the records nor the class lists take the new name.
TEST_F(ConfigHeldTest, ARenameThatRecordsHoldIsToldAndChangesNothing)
{
    const QString types = stored("FileType", "InceptType");
    const QString stamp = userSN();
    dialogs.setDefaultAnswer(Dialogs::Answer::Yes);  // the warning before the first such rename
    for (const Fault c : kAll) {
        SCOPED_TRACE(RefusingDatabase::name(c));
        writeIni(knownIni());
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), stamp);
        open(frmOptions::ClassTreePageNo);
        dialogs.clear();
        begin(c);
        dialogs.inputNext(QStringLiteral("收文一"));
        select(QStringLiteral("IN-0"));
        menu("cmdRenameNode");
        const QString text = dialogs.lastText();
        EXPECT_TRUE(window()->cmdApply_Click());
        EXPECT_LE(HeldDatabase::waits(), 1);
        end();
        EXPECT_EQ(text, told(c, QStringLiteral("分类未重命名，记录未作更改"))) << text.toStdString();
        EXPECT_EQ(childTexts(QStringLiteral("IN")).value(0), QStringLiteral("收文甲"));
        EXPECT_EQ(stored("FileType", "InceptType"), types);
        EXPECT_EQ(userSN(), stamp);
        EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT filetype FROM infile")), QStringList{QStringLiteral("收文甲")});
        closeWindow();
    }
    dialogs.setDefaultAnswer(Dialogs::Answer::Ok);
}

// Classes added and deleted are kept in kd.ini alone: whatever holds the database, they are
// saved at 应用 without a word and without a wait.
TEST_F(ConfigHeldTest, AddingAndDeletingClassesNeedNoRecords)
{
    for (const Fault c : kAll) {
        SCOPED_TRACE(RefusingDatabase::name(c));
        writeIni(knownIni());
        open(frmOptions::ClassTreePageNo);
        dialogs.clear();
        begin(c);
        addNode(QStringLiteral("IN-1"), "cmdAddCurrGradeNode", QStringLiteral("收文丙"));
        addNode(QStringLiteral("IN-2"), "cmdAddNextGradeNode", QStringLiteral("公函"));
        addNode(QStringLiteral("IN-1"), "cmdAddNextGradeNode", QStringLiteral("便函"));
        addNode(QStringLiteral("IN-1"), "cmdAddNextGradeNode", QStringLiteral("草稿"));
        select(QStringLiteral("IN-1-2"));
        menu("cmdDelNode");
        EXPECT_TRUE(window()->cmdApply_Click());
        EXPECT_EQ(HeldDatabase::waits(), 0);
        end();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        EXPECT_EQ(stored("FileType", "InceptType"), QStringLiteral("收文甲,收文乙,收文丙"));
        EXPECT_EQ(stored("FileClass", "in-1"), QStringLiteral("函,便函"));
        EXPECT_EQ(stored("FileClass", "in-2"), QStringLiteral("公函"));
        closeWindow();
    }
}

// The copies made before a renumbering: file.dat is read as a reader reads it, whole or not at
// all. A copy that cannot be taken ends the change before anything is written.
TEST_F(ConfigHeldTest, TheBackupBeforeARenumberingIsWholeOrNotMadeAndThenNothingChanges)
{
    const struct {
        Fault condition;
        bool made;  // the copies are made (and the renumbering's commit is then what fails)
        QString outcome;
    } cases[] = {
        {Fault::MidWrite, false, QStringLiteral("备份未完成，未做任何更改")},
        {Fault::Locked, false, QStringLiteral("备份未完成，未做任何更改")},
        {Fault::Reading, true, QStringLiteral("设置未保存，记录编号未作更改")},
    };
    const QStringList numbers = column(QStringLiteral("SELECT inceptno FROM infile ORDER BY rowid"));
    for (const auto& c : cases) {
        SCOPED_TRACE(RefusingDatabase::name(c.condition));
        QDir(userFolder() + QStringLiteral("/Backup")).removeRecursively();
        frmOptions* w = open(frmOptions::NumberingPageNo);
        w->numberingPage->UpDown1_Change(1);
        dialogs.clear();
        dialogs.answerNext(Dialogs::Answer::Yes);  // make the copies
        begin(c.condition);
        EXPECT_FALSE(w->cmdApply_Click());
        EXPECT_LE(HeldDatabase::waits(), 1);
        end();
        EXPECT_EQ(dialogs.lastText(), told(c.condition, c.outcome)) << dialogs.lastText().toStdString();
        const QStringList copies = backups("file.*");
        const QStringList settingsCopies = backups("kd.*");
        EXPECT_EQ(copies.size(), c.made ? 1 : 0) << copies.join(u' ').toStdString();
        EXPECT_EQ(settingsCopies.size(), copies.size());
        for (const QString& copy : copies)
            EXPECT_TRUE(whole(userFolder() + QStringLiteral("/Backup/") + copy)) << copy.toStdString();
        EXPECT_EQ(digits(), QStringLiteral("3"));
        EXPECT_EQ(column(QStringLiteral("SELECT inceptno FROM infile ORDER BY rowid")), numbers);
        EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmRestore")));
        closeWindow();
    }
}

// 应用 of one more digit, without the copies: one wait, the true cause, and neither the stored
// numbers nor the digit count change.
TEST_F(ConfigHeldTest, ARenumberingTellsWhyItStoppedAndChangesNothing)
{
    const QStringList incoming = column(QStringLiteral("SELECT inceptno FROM infile ORDER BY rowid"));
    const QStringList outgoing = column(QStringLiteral("SELECT issueno FROM outfile ORDER BY rowid"));
    const QByteArray before = iniBytes();
    for (const Fault c : kAll) {
        SCOPED_TRACE(RefusingDatabase::name(c));
        frmOptions* w = open(frmOptions::NumberingPageNo);
        w->numberingPage->UpDown1_Change(1);
        dialogs.clear();
        dialogs.answerNext(Dialogs::Answer::No);  // no copies
        begin(c);
        EXPECT_FALSE(w->cmdApply_Click());
        EXPECT_LE(HeldDatabase::waits(), 1);
        end();
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.lastText(), told(c, QStringLiteral("设置未保存，记录编号未作更改")))
            << dialogs.lastText().toStdString();
        EXPECT_EQ(iniBytes(), before);
        EXPECT_EQ(column(QStringLiteral("SELECT inceptno FROM infile ORDER BY rowid")), incoming);
        EXPECT_EQ(column(QStringLiteral("SELECT issueno FROM outfile ORDER BY rowid")), outgoing);
        EXPECT_FALSE(standIns.log.contains(QStringLiteral("frmRestore")));
        closeWindow();
    }
}

// The repair window reads the records when it opens, when a kind of record is chosen and at
// 刷新: another program's exclusive lock is told after one wait, as what it is, and no list is
// shown empty as if no record held a class. A reader's lock and a failing disk let it read.
TEST_F(ConfigHeldTest, TheRepairTellsALockInsteadOfFindingNoRecords)
{
    const QByteArray before = iniBytes();
    const QString notRead = QStringLiteral("记录未读取，配置文件未作更改");
    // Opening.
    for (const Fault c : kAll) {
        SCOPED_TRACE(RefusingDatabase::name(c));
        dialogs.clear();
        begin(c);
        frmRepair* w = openRepair();
        EXPECT_LE(HeldDatabase::waits(), 1);
        end();
        const bool held = c == Fault::Locked || c == Fault::MidWrite;
        if (held) {
            EXPECT_EQ(w, nullptr);
            EXPECT_EQ(dialogs.lastText(), told(c, QStringLiteral("配置文件修复窗口未打开"))) << dialogs.lastText().toStdString();
        } else {
            ASSERT_NE(w, nullptr);
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
            EXPECT_EQ(w->lblNO->text(), QStringLiteral("Co.-I-A-T-(2004)001号"));
        }
        Windows::unload(QStringLiteral("frmRepair"));
    }
    EXPECT_EQ(iniBytes(), before);
    // Choosing the kind, then 刷新.
    for (const Fault c : kAll) {
        SCOPED_TRACE(RefusingDatabase::name(c));
        const bool held = c == Fault::Locked || c == Fault::MidWrite;
        frmRepair* w = openRepair();
        ASSERT_NE(w, nullptr);
        dialogs.clear();
        begin(c);
        w->optSort[0]->setChecked(true);
        EXPECT_LE(HeldDatabase::waits(), 1);
        end();
        if (held) {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.lastText(), told(c, notRead)) << dialogs.lastText().toStdString();
            EXPECT_EQ(w->List1->count(), 0);
            EXPECT_FALSE(w->cmdSaveFirstType->isEnabled());
        } else {
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
            EXPECT_EQ(w->List1->item(0)->text(), QStringLiteral("0收文甲"));
        }
        // The kind read again once the lock is gone.
        w->optSort[1]->setChecked(true);
        w->optSort[0]->setChecked(true);
        EXPECT_TRUE(w->cmdSaveFirstType->isEnabled());
        w->cmdSaveFirstType_Click();
        w->List1->setCurrentRow(0);
        dialogs.clear();
        const QByteArray saved = iniBytes();
        begin(c);
        w->cmdRefresh_Click();
        EXPECT_LE(HeldDatabase::waits(), 1);
        end();
        if (held) {
            ASSERT_EQ(dialogs.shown.size(), 1);
            EXPECT_EQ(dialogs.lastText(), told(c, notRead)) << dialogs.lastText().toStdString();
            EXPECT_EQ(w->List2->count(), 0);
        } else {
            EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
            EXPECT_EQ(w->List2->item(0)->text(), QStringLiteral("0通知"));
        }
        EXPECT_EQ(w->cmdBuild->isEnabled(), !held);
        EXPECT_EQ(iniBytes(), saved);
        Windows::unload(QStringLiteral("frmRepair"));
        writeIni(knownIni());
    }
}

// A copy of the user's files taken on its own: made whole under a reader's lock, and under a
// lock or a save under way not made at all, with the cause.
TEST_F(ConfigHeldTest, TheUsersCopiesAreWholeOrNotMade)
{
    for (const Fault c : {Fault::Locked, Fault::MidWrite, Fault::Reading}) {
        SCOPED_TRACE(RefusingDatabase::name(c));
        QDir(userFolder() + QStringLiteral("/Backup")).removeRecursively();
        begin(c);
        QString why;
        const bool made = UserBackup::CopyUserFiles(&why) == UserBackup::Copy::Made;
        EXPECT_LE(HeldDatabase::waits(), 1);
        end();
        EXPECT_EQ(made, c == Fault::Reading);
        const QStringList copies = backups("file.*");
        EXPECT_EQ(copies.size(), made ? 1 : 0);
        EXPECT_EQ(backups("kd.*").size(), copies.size());
        if (made) {
            EXPECT_TRUE(whole(userFolder() + QStringLiteral("/Backup/") + copies.value(0)));
        } else {
            EXPECT_EQ(why, told(c, QStringLiteral("备份未完成，未做任何更改"))) << why.toStdString();
        }
        // Nothing is left beside the copies.
        EXPECT_EQ(QDir(userFolder() + QStringLiteral("/Backup")).entryList(QDir::Files | QDir::Hidden).size(),
                  2 * copies.size());
    }
}

}  // namespace
