// The start after a save killed at any of SQLite's writes: for every writer of the records, each
// kill is followed by the program's own start (the settling of half-replaced sets, the splash's
// database check, the main window's opening), which must succeed and show every record as it was
// before the save or as the whole save left it.
#include "OptionsFixture.h"

#include "config/ClassLists.h"
#include "config/OptionPages.h"
#include "core/StaleTemporaries.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "maintenance/frmBackup.h"
#include "maintenance/frmMoveTo.h"
#include "maintenance/frmReplace.h"
#include "maintenance/frmUpdateTable.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "registers/incoming/frmInfile.h"
#include "shell/frmMain.h"
#include "support/KillAtWrite.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>

using namespace modGeneral;

namespace {

class KilledSaveStartTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        writeIni(knownIni());
        WriteIni(QStringLiteral("No-Style"), QStringLiteral("In-1-0"), QStringLiteral("Co.-I-B-H"));
        QList<QVariantMap> rows;
        for (int i = 1; i <= 6; ++i)
            rows.append({{"inceptno", QStringLiteral("Co.-I-A-T-(2004)%1号").arg(i, 3, 10, QLatin1Char('0'))},
                         {"filename", QStringLiteral("通知%1").arg(i)},
                         {"issuedepart", QStringLiteral("上级单位")},
                         {"localyear", QStringLiteral("2004")},
                         {"inceptdate", QStringLiteral("2004-03-01 00:00:00")},
                         {"filetype", QStringLiteral("收文甲")},
                         {"fileclass", QStringLiteral("通知")},
                         {"firsttypeindex", 0},
                         {"secondtypeindex", 0}});
        insertRows(QStringLiteral("infile"), rows);
        insertRows(QStringLiteral("outfile"), {{{"issueno", QStringLiteral("Co.-O-A-T-(2004)012号")},
                                                {"filename", QStringLiteral("发文通知")},
                                                {"localyear", QStringLiteral("2004")}}});
        // An old table the import appends from.
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TABLE infile1 (inceptno TEXT, filename TEXT)")));
        ASSERT_TRUE(Db::exec(DbConnection(),
                             QStringLiteral("INSERT INTO infile1 VALUES ('旧-1', '旧文一'), ('旧-2', '旧文二')")));
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), SettingsStamp(IniDocument::load(kdIni())));
        CloseDbConnection();
        // What every save starts from: the user's folder and the user store.
        for (const QString& folder : savedFolders())
            ASSERT_TRUE(copyTree(folder, pristine.path() + u'/' + QFileInfo(folder).fileName()));
    }

    QStringList savedFolders() const { return {userFolder(), home() + QStringLiteral("/system")}; }
    // Puts the user's folder and the user store back as they were before any save, with no set
    // of files pending.
    void putBackPristine()
    {
        Files::forgetPendingSetsForTests();
        for (const QString& folder : savedFolders()) {
            QDir(folder).removeRecursively();
            ASSERT_TRUE(copyTree(pristine.path() + u'/' + QFileInfo(folder).fileName(), folder));
        }
    }
    // Every record of the three registers, each as the text of all its columns, in one order
    // (the compaction may number rows anew).
    static QStringList records()
    {
        QStringList all;
        for (const char* table : {"infile", "outfile", "drawing"}) {
            const auto rows = Db::query(DbConnection(), QStringLiteral("SELECT * FROM ") + QLatin1String(table));
            EXPECT_TRUE(rows.has_value()) << table;
            for (int r = 0; rows && r < rows->recordCount(); ++r) {
                QStringList values{QLatin1String(table)};
                for (const QVariant& v : rows->row(r))
                    values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                all << values.join(u'\x1f');
            }
        }
        all.sort();
        return all;
    }
    // The next start, step by step as the splash and the main window take it; false when it
    // would not reach the main window.
    bool start()
    {
        Files::forgetPendingSetsForTests();
        dialogs.clear();
        shell.endCount = 0;
        RemoveStaleTemporaries();
        const bool settled = Files::pendingSets().isEmpty();
        EXPECT_TRUE(settled) << PendingFilesText(kUnsettledAtStart).toStdString();
        const bool ok = settled && CheckDatabase() && OpenDatabase();
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        EXPECT_EQ(shell.endCount, 0);
        return ok;
    }

    template <typename T>
    T* show(const char* name)
    {
        auto* w = qobject_cast<T*>(Windows::show(QLatin1String(name)));
        QApplication::processEvents();
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        box->activated(index);
    }

    QTemporaryDir pristine;
};

// Each writer killed at each of SQLite's writes in turn (its commits' page writes, the writes of
// their journals' headers and the journals' removal), until one run ends by itself: after every kill the start succeeds, and
// the records are those of before the save or those the whole save leaves. The writer's window is
// opened and filled in once, as the clerk has it when the save begins; each forked copy saves
// from it, on the files as they were before any save.
TEST_F(KilledSaveStartTest, EveryWriterKilledAtAnyWriteLeavesAStartThatOpensWholeRecords)
{
    const struct {
        const char* name;
        const char* window;
        std::function<std::function<void()>()> prepare;  // gives the save
        bool changesRecords;
    } writers[] = {
        {"a record save", "frmInfile",
         [&]() -> std::function<void()> {
             auto* w = show<frmInfile>("frmInfile");
             QApplication::setActiveWindow(main);
             dialogs.setDefaultAnswer(Dialogs::Answer::No);
             w->txtInput[4]->setText(QStringLiteral("原文001"));
             w->txtInput[5]->setText(QStringLiteral("会议通知"));
             w->txtInput[2]->setText(QStringLiteral("上级单位"));
             return [w] { w->cmdSave_Click(); };
         },
         true},
        {"替换", "frmReplace",
         [&]() -> std::function<void()> {
             auto* w = show<frmReplace>("frmReplace");
             choose(w->cobFilter, w->cobFilter->findText(QStringLiteral("所有在库记录")));
             w->txtFind->setText(QStringLiteral("通知"));
             w->txtReplace->setText(QStringLiteral("通告"));
             return [this, w] {
                 dialogs.answerNext(Dialogs::Answer::Yes);
                 w->cmdOK->click();
             };
         },
         true},
        {"导入", "frmUpdateTable",
         [&]() -> std::function<void()> {
             auto* w = show<frmUpdateTable>("frmUpdateTable");
             w->optTable[0]->setChecked(true);
             return [w] { w->cmdAppendRec_Click(); };
         },
         true},
        {"移动记录到", "frmMoveTo",
         [&]() -> std::function<void()> {
             Shell::setClipboardText(QStringLiteral("Co.-I-A-T-(2004)002号"));
             auto* w = show<frmMoveTo>("frmMoveTo");
             w->optSort[0]->click();
             choose(w->cobFirstType, 1);
             choose(w->cobSecondType, 0);
             return [w] { w->cmdOK->click(); };
         },
         true},
        {"the class-tree rename", "frmOptions",
         [&]() -> std::function<void()> {
             open();
             window()->classTreePage->RenameBackedUp = true;
             select(QStringLiteral("IN-0"));
             return [this] {
                 dialogs.inputNext(QStringLiteral("收文丙"));
                 menu("cmdRenameNode");
             };
         },
         true},
        {"the renumbering", "frmOptions",
         [&]() -> std::function<void()> {
             frmOptions* w = open(frmOptions::NumberingPageNo);
             w->numberingPage->UpDown1_Change(1);
             return [this, w] {
                 dialogs.answerNext(Dialogs::Answer::No);  // no backup copy
                 w->cmdApply_Click();
             };
         },
         true},
        {"数据备份", "frmBackup",
         [&]() -> std::function<void()> {
             auto* w = show<frmBackup>("frmBackup");
             w->chkAutoCompress->setChecked(true);
             return [w] { w->cmdOK_Click(); };
         },
         false},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.name);
        putBackPristine();
        openDatabase();
        const QStringList before = records();
        const std::function<void()> save = writer.prepare();
        CloseDbConnection();
        QList<QStringList> afterKills;
        QStringList whole;
        for (int write = 1;; ++write) {
            SCOPED_TRACE(write);
            ASSERT_LT(write, 500) << "the save never ends";
            putBackPristine();
            const bool killed = killedAtWrite(write, [&] {
                openDatabase();
                save();
            });
            if (start()) {
                if (killed)
                    afterKills.append(records());
                else
                    whole = records();
            }
            CloseDbConnection();
            if (!killed)
                break;
        }
        Windows::unload(QLatin1String(writer.window));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_GT(afterKills.size(), 3);
        EXPECT_EQ(whole != before, writer.changesRecords) << "the save did not do its work";
        for (const QStringList& found : std::as_const(afterKills))
            EXPECT_TRUE(found == before || found == whole) << found.join(u'\n').toStdString();
    }
}

}  // namespace
