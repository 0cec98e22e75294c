// The incoming register while another program holds file.dat (a database tool's exclusive lock,
// or a reader's open transaction for a save): each command waits once for the lock, then says in
// the program's words that another program holds the database and what to do; a register is
// never shown without its records as if it had none, and a save keeps what the clerk typed.
#include "IncomingFixture.h"

#include "core/WindowUtils.h"
#include "registers/common/ClassTree.h"
#include "support/HeldDatabase.h"

#include <QGroupBox>

using namespace modGeneral;

class HeldRegisterTest : public IncomingFixture
{
protected:
    void SetUp() override
    {
        IncomingFixture::SetUp();
        QList<QVariantMap> stored;
        for (int i = 1; i <= kStored; ++i)
            stored << record({{QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-(2004)%1").arg(i, 3, 10, QLatin1Char('0'))},
                              {QStringLiteral("filename"), QStringLiteral("通知%1").arg(i)}});
        insertRows(QStringLiteral("infile"), stored);
    }
    // The held message of a window, ending in what was left undone: a reader's open transaction
    // is told as a read, any other hold as a hold that keeps everybody out.
    QString heldText(const QString& outcome, HeldDatabase::Hold hold = HeldDatabase::Hold::Locked) const
    {
        const QString how = hold == HeldDatabase::Hold::Reading ? QStringLiteral("正被其他程序读取")
                                                                : QStringLiteral("正被其他程序独占使用");
        return QStringLiteral("数据库“%1”%2，%3。\r请关闭正在使用它的程序后再试。").arg(dbPath(), how, outcome);
    }
    // Three records of 2003, a year the tree shows beside the current one.
    void addLastYearsRecords()
    {
        QList<QVariantMap> lastYear;
        for (int i = 1; i <= 3; ++i)
            lastYear << record({{QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-(2003)%1").arg(i)},
                                {QStringLiteral("localyear"), QStringLiteral("2003")}});
        insertRows(QStringLiteral("infile"), lastYear);
        AddTreeYears({QStringLiteral("2003")});
    }
    QStringList fieldTexts(frmInfile* w) const
    {
        QStringList texts;
        for (QLineEdit* f : std::as_const(w->txtInput))
            texts << f->text();
        return texts;
    }
    static constexpr int kStored = 25;
};

// Opening a register reads its records once: another program's lock is waited for once and
// told, and no register window is left that shows the class nodes alone. Once the lock is gone
// the register opens with all its records.
TEST_F(HeldRegisterTest, ARegisterHeldByAnotherProgramIsToldOnceAndNotShownEmpty)
{
    const struct {
        const char* name;
        QString outcome;
    } registers[] = {
        {"frmInfile", QStringLiteral("文件接收窗口未打开")},
        {"frmOutfile", QStringLiteral("文件发放窗口未打开")},
    };
    for (const auto& r : registers) {
        SCOPED_TRACE(r.name);
        const QString name = QLatin1String(r.name);
        dialogs.clear();
        {
            HeldDatabase holder(dbPath());
            ASSERT_TRUE(holder.held());
            EXPECT_EQ(Windows::show(name), nullptr);
            EXPECT_EQ(HeldDatabase::waits(), 1);
        }
        EXPECT_FALSE(Windows::isLoaded(name));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), heldText(r.outcome)) << dialogs.lastText().toStdString();
        EXPECT_EQ(status(), QString());
    }
    dialogs.clear();
    frmInfile* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("收文记录总数 %1 条").arg(kStored));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
}

// A save that meets the lock (the exclusive lock, or a reader's transaction that keeps the write
// out) waits once, says so, stores nothing and leaves the typing and the mode as they were; the
// same save goes through once the lock is gone.
TEST_F(HeldRegisterTest, ASaveWhileHeldKeepsTheTypingAndGoesThroughOnceTheLockIsGone)
{
    const struct {
        const char* what;
        HeldDatabase::Hold hold;
    } cases[] = {
        {"an exclusive lock", HeldDatabase::Hold::Locked},
        {"a reader's open transaction", HeldDatabase::Hold::Reading},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frmInfile* w = open();
        ASSERT_NE(w, nullptr);
        fillRequired(w, QStringLiteral("会议通知") + QLatin1String(c.what));
        w->rtbBrief->setPlainText(QStringLiteral("摘要：三月例会"));
        const QStringList typed = fieldTexts(w);
        const int before = count(QStringLiteral("infile"));
        dialogs.clear();
        {
            HeldDatabase holder(dbPath(), c.hold);
            ASSERT_TRUE(holder.held());
            w->cmdSave_Click();
            EXPECT_EQ(HeldDatabase::waits(), 1);
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), heldText(QStringLiteral("记录未保存，输入的内容仍保留在窗口中"), c.hold))
            << dialogs.lastText().toStdString();
        EXPECT_EQ(fieldTexts(w), typed);
        EXPECT_EQ(w->rtbBrief->toPlainText(), QStringLiteral("摘要：三月例会"));
        EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
        EXPECT_EQ(count(QStringLiteral("infile")), before);

        dialogs.clear();
        dialogs.setDefaultAnswer(Dialogs::Answer::No);  // no label
        w->cmdSave_Click();
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("是否打印文件处理标签？      "));
        const auto saved = rows(QStringLiteral("infile"), QStringLiteral(" WHERE filename = ?"), {typed[5]});
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved[0].value(QStringLiteral("inceptno")).toString(), typed[0].trimmed());
        EXPECT_EQ(saved[0].value(QStringLiteral("brief")).toString(), QStringLiteral("摘要：三月例会"));
        Windows::unload(QStringLiteral("frmInfile"));
    }
}

// A class opened while the records cannot be read says so once and closes again, its records
// still to be read, rather than opening empty; opened once the lock is gone, it lists them.
TEST_F(HeldRegisterTest, AClassOpenedWhileHeldClosesAgainAndListsItsRecordsLater)
{
    // Last year's class: the number proposal of the current year's reads none of its leaves.
    addLastYearsRecords();
    frmInfile* w = open();
    ASSERT_NE(w, nullptr);
    QTreeWidgetItem* cls = w->nodeByKey(QStringLiteral("FileClass0.0-2003"));
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->childCount(), 0);
    dialogs.clear();
    {
        HeldDatabase holder(dbPath());
        ASSERT_TRUE(holder.held());
        cls->setExpanded(true);
        EXPECT_EQ(HeldDatabase::waits(), 1);
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), heldText(QStringLiteral("该类的记录暂未显示"))) << dialogs.lastText().toStdString();
    EXPECT_FALSE(cls->isExpanded());
    EXPECT_EQ(cls->childCount(), 0);
    EXPECT_TRUE(HasChildNodes(cls));

    cls->setExpanded(true);
    EXPECT_EQ(cls->childCount(), 3);
}

// 新增 while another program holds the database: the number it would propose cannot be read, so
// the clerk is told once, after one wait, before any question about the typing, and the record
// on screen stays as it was typed.
TEST_F(HeldRegisterTest, NewRecordWhileHeldWaitsOnceAndKeepsTheTyping)
{
    frmInfile* w = open();
    ASSERT_NE(w, nullptr);
    fillRequired(w, QStringLiteral("会议通知"));
    const QStringList typed = fieldTexts(w);
    dialogs.clear();
    {
        HeldDatabase holder(dbPath());
        ASSERT_TRUE(holder.held());
        w->cmdAdd_Click();
        EXPECT_EQ(HeldDatabase::waits(), 1);
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), heldText(QStringLiteral("未能新增记录，窗口中的内容保持不变")))
        << dialogs.lastText().toStdString();
    EXPECT_EQ(fieldTexts(w), typed);
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
}

// Opening the outgoing register while another program holds the database: the open incoming
// register and its typing are kept, without the question whether to give the typing up, and the
// clerk is told after one wait that the outgoing register did not open.
TEST_F(HeldRegisterTest, AnotherRegisterThatCannotOpenLeavesTheOpenOneAndItsTyping)
{
    frmInfile* w = open();
    ASSERT_NE(w, nullptr);
    fillRequired(w, QStringLiteral("会议通知"));
    const QStringList typed = fieldTexts(w);
    dialogs.clear();
    dialogs.setDefaultAnswer(Dialogs::Answer::Yes);
    {
        HeldDatabase holder(dbPath());
        ASSERT_TRUE(holder.held());
        EXPECT_EQ(Windows::show(QStringLiteral("frmOutfile")), nullptr);
        EXPECT_EQ(HeldDatabase::waits(), 1);
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), heldText(QStringLiteral("文件发放窗口未打开"))) << dialogs.lastText().toStdString();
    ASSERT_TRUE(Windows::isLoaded(QStringLiteral("frmInfile")));
    EXPECT_EQ(fieldTexts(w), typed);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmOutfile")));
}

// 展开所有节点 while another program holds the database: one wait and one message for the whole
// command, however many classes are still unread; the classes that could not be read stay closed
// and are read when opened later.
TEST_F(HeldRegisterTest, ExpandingEveryNodeWhileHeldWaitsAndTellsOnce)
{
    addLastYearsRecords();
    frmInfile* w = open();
    ASSERT_NE(w, nullptr);
    dialogs.clear();
    {
        HeldDatabase holder(dbPath());
        ASSERT_TRUE(holder.held());
        ExpandAllNodes(w->TreeView1);
        EXPECT_EQ(HeldDatabase::waits(), 1);
    }
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.lastText().toStdString();
    EXPECT_EQ(dialogs.lastText(), heldText(QStringLiteral("未能展开所有节点，部分类的记录暂未显示")));
    QTreeWidgetItem* cls = w->nodeByKey(QStringLiteral("FileClass0.0-2003"));
    ASSERT_NE(cls, nullptr);
    EXPECT_FALSE(cls->isExpanded());
    dialogs.clear();
    ExpandAllNodes(w->TreeView1);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(cls->childCount(), 3);
}

// A record shown while another program reads the database cannot have its label copied for 打印:
// 打印 then says why and prints nothing, never the label of the record shown before; once the
// read is over, 打印 prints the record on screen.
TEST_F(HeldRegisterTest, PrintNeverTakesTheLabelOfTheRecordShownBefore)
{
    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("style1"));
    frmInfile* w = open();
    ASSERT_NE(w, nullptr);
    const auto show = [w](int i) {
        QueryRecordName = QStringLiteral("通知%1").arg(i);
        QueryRecordNo = QStringLiteral("Co.-I-R1-N1-(2004)%1").arg(i, 3, 10, QLatin1Char('0'));
        w->cmdRefresh_Click();
    };
    show(1);
    ASSERT_EQ(status(), QStringLiteral("浏览记录"));
    dialogs.clear();
    {
        HeldDatabase holder(dbPath(), HeldDatabase::Hold::Reading);
        ASSERT_TRUE(holder.held());
        show(2);
        EXPECT_EQ(field(w, 0)->text(), QStringLiteral("Co.-I-R1-N1-(2004)002"));
        EXPECT_TRUE(dialogs.shown.isEmpty()) << "a record is read under a reader's lock";
        w->cmdPrintLabel->click();
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), heldText(QStringLiteral("未打印"), HeldDatabase::Hold::Reading))
        << dialogs.lastText().toStdString();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("rptInceptDispose_1")));

    dialogs.clear();
    w->cmdPrintLabel->click();
    const auto label = rows(QStringLiteral("labelofinfile"));
    ASSERT_EQ(label.size(), 1);
    EXPECT_EQ(label[0].value(QStringLiteral("inceptno")).toString(), QStringLiteral("Co.-I-R1-N1-(2004)002"));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("rptInceptDispose_1")));
}
