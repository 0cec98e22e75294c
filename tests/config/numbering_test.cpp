// The numbering-rule and class-code pages, the prefixes Apply stores, and the renumbering of
// stored records when the digit count grows.
#include "OptionsFixture.h"

#include "config/CodeRowList.h"
#include "config/NumberingRules.h"
#include "config/OptionPages.h"
#include "config/Renumbering.h"
#include "core/StaleTemporaries.h"
#include "core/Twips.h"
#include "core/frmShowInfo.h"
#include "core/modGeneral.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "shell/frmMain.h"
#include "support/KillAt.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace modGeneral;

namespace {

// The widget shows wholly inside the list's viewport.
bool inView(const CodeRowList* rows, const QWidget* w)
{
    // A null or hidden widget fails before any mapping. Otherwise the widget's top-left corner is
    // mapped into pic2's coordinates, and its whole rectangle must lie inside pic2's own
    // rectangle, so a row that is only partly scrolled into view does not count.
    return w && w->isVisible() && rows->pic2->rect().contains(QRect(w->mapTo(rows->pic2, QPoint()), w->size()));
}

// Fixture for the numbering and class-code pages. Each test starts from the known settings. The
// helpers write a large class list, read single keys back from kd.ini, and read or insert number
// columns in the record tables.
class NumberingTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        // Tests that need other settings overwrite this file afterwards with writeIni; those that
        // don't rely on its NoDigitsCount of 3 and its Comp of "Co.".
        writeIni(knownIni());
    }
    // Thirty incoming types of two classes each, with codes T0.. and C0..; badCode replaces the
    // stored code of the class row badRow.
    void writeManyRows(int badRow = -1, const QString& badCode = QString())
    {
        // Each list goes in as one chunk (key^1 with ^Count=1). With 30 types of two classes each,
        // the class-code list has 60 entries, C0 to C59.
        QStringList types, typeCodes, classCodes, lines;
        for (int t = 0; t < 30; ++t) {
            types << QStringLiteral("类型%1").arg(t);
            typeCodes << QStringLiteral("T%1").arg(t);
            // For t = 2 this gives the class list "in-2^1=类别4,类别5" with Count 1, and the class
            // codes C4 and C5 below.
            lines << QStringLiteral("in-%1^1=类别%2,类别%3\nin-%1^Count=1").arg(t).arg(2 * t).arg(2 * t + 1);
            classCodes << QStringLiteral("C%1").arg(2 * t) << QStringLiteral("C%1").arg(2 * t + 1);
        }
        // badRow indexes the flat list of 60 class codes, so 45 is the second class of type 22.
        if (badRow >= 0)
            classCodes[badRow] = badCode;
        writeIni(
            QStringLiteral("[FileType]\nInceptType^1=%1\nInceptType^Count=1\nInceptTypeCount=30\nIssueTypeCount=0\n"
                           "[FileClass]\n%2\n[No-Rule]\nComp=U\nIn-Out=I,O\nType^1=%3\nType^Count=1\n"
                           "Class^1=%4\nClass^Count=1\nLinkSymbol=-\nNoDigitsCount=3\n")
                .arg(types.join(u','), lines.join(u'\n'), typeCodes.join(u','), classCodes.join(u',')));
    }
    QString stored(const char* section, const char* key)
    {
        // A missing key reads as "<absent>", so a test can tell a key stored empty from one never
        // written.
        return IniDocument::load(kdIni()).value(QLatin1String(section), QLatin1String(key)).value_or(QStringLiteral("<absent>"));
    }
    QStringList numbers(const char* table, const char* column)
    {
        QStringList values;
        // Rows come in rowid order, which is the order storeNumbers inserted them. A failed query
        // gives an empty list rather than an error.
        if (const auto rows = Db::query(DbConnection(), QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(QLatin1String(column), QLatin1String(table))))
            for (int r = 0; r < rows->recordCount(); ++r)
                values << rows->value(r, 0).toString();
        return values;
    }
    void storeNumbers(const char* table, const char* column, const QStringList& values)
    {
        // Each value becomes a row of its own with only that one column set, leaving the table's
        // other columns to their defaults.
        QList<QVariantMap> rows;
        for (const QString& v : values)
            rows << QVariantMap{{QLatin1String(column), v}};
        insertRows(QLatin1String(table), rows);
    }
};

TEST_F(NumberingTest, TheSampleFollowsTheTicksAndTheFixedPartsStayTicked)
{
    // The sample follows the ticks of chk(0), chk(1) and chk(4); each drops its part and its link
    // symbol. For example, unticking chk(4) turns "…-XXX-号" into "…-XXX".
    NumberingPage* p = open(frmOptions::NumberingPageNo)->numberingPage;
    const struct {
        bool ticks[5];  // chk(0), chk(1), chk(4); chk(2) and chk(3) are tried unticked
        const char* sample;
    } cases[] = {
        {{true, true, false, false, true}, "示例：单位-收-文件-XXX-号"},
        {{false, false, false, false, true}, "示例：文件-XXX-号"},
        {{true, false, false, false, true}, "示例：单位-文件-XXX-号"},
        {{true, true, false, false, false}, "示例：单位-收-文件-XXX"},
        {{false, false, false, false, false}, "示例：文件-XXX"},
    };
    for (const auto& c : cases) {
        p->chk[0]->setChecked(c.ticks[0]);
        p->chk[1]->setChecked(c.ticks[1]);
        p->chk[2]->setChecked(c.ticks[2]);
        p->chk[3]->setChecked(c.ticks[3]);
        p->chk[4]->setChecked(c.ticks[4]);
        // The click on chk(5) is expected to leave it ticked, just as chk(2) and chk(3), set
        // unticked above, are expected to be ticked again afterwards.
        QTest::mouseClick(p->chk[5], Qt::LeftButton);
        EXPECT_EQ(p->lblSample->text(), QString::fromUtf8(c.sample));
        EXPECT_TRUE(p->chk[2]->isChecked() && p->chk[3]->isChecked() && p->chk[5]->isChecked());
        // The class-code page enables its company, in/out and end-symbol fields only while the
        // matching part is ticked on the numbering page.
        EXPECT_EQ(window()->classCodePage->txtComp->isEnabled(), c.ticks[0]);
        EXPECT_EQ(window()->classCodePage->txtInorOut[1]->isEnabled(), c.ticks[1]);
        EXPECT_EQ(window()->classCodePage->txtNoEndSymbol->isEnabled(), c.ticks[4]);
    }
}

TEST_F(NumberingTest, YearSwitchesExcludeEachOtherAndTheLinkSymbolIsNeverEmpty)
{
    frmOptions* w = open(frmOptions::ClassCodePageNo);
    // Ticking either year switch unticks the other, whichever of the two was ticked first.
    w->numberingPage->chkAroundSetNo->setChecked(true);
    EXPECT_FALSE(w->numberingPage->chkInsertYear->isChecked());
    w->numberingPage->chkInsertYear->setChecked(true);
    EXPECT_FALSE(w->numberingPage->chkAroundSetNo->isChecked());

    // Text made only of spaces counts as empty. On leaving the field, the clerk is told, and the
    // symbol goes back to "-".
    w->classCodePage->txtLinkSymbol->setText(QStringLiteral("  "));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w->classCodePage->txtLinkSymbol, &out);
    // Lets any reaction queued by the focus-out run before the message and the text are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("必须指定一个连字符。     "));
    EXPECT_EQ(w->classCodePage->txtLinkSymbol->text(), QStringLiteral("-"));
}

TEST_F(NumberingTest, UncheckedPartsAreEmptiedAtThePageChangeAndStoredEmpty)
{
    frmOptions* w = open(frmOptions::NumberingPageNo);
    w->numberingPage->chk[0]->setChecked(false);
    w->numberingPage->chk[1]->setChecked(false);
    // Unticking alone changes nothing stored; the parts are emptied only when another page is
    // shown.
    ASSERT_TRUE(w->cmdApply_Click());
    EXPECT_EQ(stored("No-Rule", "Comp"), QStringLiteral("Co."));  // no page change yet
    w->ShowPage(frmOptions::QuickFillPageNo);
    ASSERT_TRUE(w->cmdApply_Click());
    EXPECT_EQ(stored("No-Rule", "Comp"), QString());
    // With both halves emptied, the comma between them is still stored. The prefix "--A-T" keeps
    // the link symbols of the empty company and in/out parts.
    EXPECT_EQ(stored("No-Rule", "In-Out"), QStringLiteral(","));
    EXPECT_EQ(stored("No-Style", "In-0-0"), QStringLiteral("--A-T"));
}

TEST_F(NumberingTest, CodeRowsAreWholeNamesAndEveryClassOfANameGetsItsPrefix)
{
    // The type names "文件", "File" and "file" and the class name "通知" test whether rows are told
    // apart by the exact whole name. "通知" occurs under in-0, in-1 and out-0.
    writeIni(QStringLiteral("[FileType]\nInceptType^1=文件,File\nInceptType^Count=1\nIssueType^1=file\nIssueType^Count=1\n"
                            "InceptTypeCount=2\nIssueTypeCount=1\n[FileClass]\nin-0^1=会议通知,通知\nin-0^Count=1\n"
                            "in-1^1=通知\nin-1^Count=1\nout-0^1=Note,note,通知\nout-0^Count=1\n"
                            "[No-Rule]\nComp=U\nIn-Out=I,O\nType^1=W,F\nType^Count=1\nLinkSymbol=.\nNoDigitsCount=3\n"));
    frmOptions* w = open(frmOptions::ClassCodePageNo);
    // "File" and "file" are separate rows because names compare exactly. "通知", used under three
    // types, is a single row.
    EXPECT_EQ(w->classCodePage->typeRows->names(),
              (QStringList{QStringLiteral("文件"), QStringLiteral("File"), QStringLiteral("file")}));
    EXPECT_EQ(w->classCodePage->classRows->names(),
              (QStringList{QStringLiteral("会议通知"), QStringLiteral("通知"), QStringLiteral("Note"), QStringLiteral("note")}));
    // A row without a stored code shows its name.
    EXPECT_EQ(w->classCodePage->typeRows->codes(), (QStringList{QStringLiteral("W"), QStringLiteral("F"), QStringLiteral("file")}));
    const QStringList codes = {QStringLiteral("HT"), QStringLiteral("TZ"), QStringLiteral("N1"), QStringLiteral("N2")};
    for (int i = 0; i < 4; ++i)
        w->classCodePage->classRows->box(i)->setText(codes[i]);
    // With link symbol "." and company U, In-1-0 is type F with class 通知, so it gets "U.I.F.TZ".
    // That is the same code TZ that In-0-1 and Out-0-2 get for their 通知.
    ASSERT_TRUE(w->cmdApply_Click());
    const struct {
        const char* key;
        const char* prefix;
    } cases[] = {
        {"In-0-0", "U.I.W.HT"}, {"In-0-1", "U.I.W.TZ"}, {"In-1-0", "U.I.F.TZ"},
        {"Out-0-0", "U.O.file.N1"}, {"Out-0-1", "U.O.file.N2"}, {"Out-0-2", "U.O.file.TZ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stored("No-Style", c.key), QLatin1String(c.prefix)) << c.key;
    EXPECT_EQ(ChunkedValueOf(IniDocument::load(kdIni()), QStringLiteral("No-Rule"), QStringLiteral("Class")),
              QStringLiteral("HT,TZ,N1,N2"));
}

TEST_F(NumberingTest, TheScrollBarShowsFromTheTenthRow)
{
    // Nine rows fit without the bar; the tenth brings it in.
    for (int rows : {9, 10}) {
        QStringList types;
        for (int i = 0; i < rows; ++i)
            types << QStringLiteral("类型%1").arg(i);
        writeIni(QStringLiteral("[FileType]\nInceptType^1=%1\nInceptType^Count=1\nInceptTypeCount=0\nIssueTypeCount=0\n").arg(types.join(u',')));
        frmOptions* w = open(frmOptions::ClassCodePageNo);
        EXPECT_EQ(!w->classCodePage->typeRows->FlatScrollBar->isHidden(), rows == 10) << rows;
        closeWindow();
    }
}

TEST_F(NumberingTest, CodeRowsShowAsTheyComeIntoViewAndEveryRowIsSavedAndChecked)
{
    writeManyRows();
    frmOptions* w = open();
    ClassCodePage* page = w->classCodePage;
    // The page not shown yet, Apply stores every code as it was read.
    ASSERT_TRUE(w->cmdApply_Click());
    const IniDocument applied = IniDocument::load(kdIni());
    const QStringList classCodes =
        ChunkedValueOf(applied, QStringLiteral("No-Rule"), QStringLiteral("Class")).split(u',');
    ASSERT_EQ(classCodes.size(), 60);
    EXPECT_EQ(classCodes.last(), QStringLiteral("C59"));
    EXPECT_TRUE(stored("No-Style", "In-29-1").endsWith(QStringLiteral("T29-C59")))
        << stored("No-Style", "In-29-1").toStdString();

    // Scrolled to the end, the last row shows in the viewport with its name and code, and what
    // is typed into it is saved.
    w->ShowPage(frmOptions::ClassCodePageNo);
    QScrollBar* bar = page->classRows->FlatScrollBar;
    // Scrolling to the maximum must lay out and show row 59, which is found by its object name.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    auto* last = page->findChild<QLineEdit*>(QStringLiteral("txtClassSymbol(59)"));
    auto* lastLabel = page->findChild<QLabel*>(QStringLiteral("lblClassSymbolTip(59)"));
    ASSERT_TRUE(last && lastLabel);
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(inView(page->classRows, last));
    EXPECT_EQ(last->text(), QStringLiteral("C59"));
    EXPECT_EQ(lastLabel->text(), QStringLiteral("类别59:"));
    last->selectAll();
    QTest::keyClicks(last, QStringLiteral("X59"));
    ASSERT_TRUE(w->cmdApply_Click());
    EXPECT_TRUE(stored("No-Style", "In-29-1").endsWith(QStringLiteral("T29-X59")))
        << stored("No-Style", "In-29-1").toStdString();
    closeWindow();

    // A stored code that cannot be stored again is refused by name, the page never shown.
    writeManyRows(45, QStringLiteral("[C45]"));
    w = open();
    dialogs.clear();
    EXPECT_FALSE(w->cmdApply_Click());
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("代码“[C45]”无效："))) << dialogs.lastText().toStdString();
}

TEST_F(NumberingTest, TabAndEnterWalkTheCodeRowsInTheirOrder)
{
    writeManyRows();
    frmOptions* w = open(frmOptions::ClassCodePageNo);
    // The main window is made active so that the keyboard focus, and with it focusWidget, is
    // really given to the rows.
    QApplication::setActiveWindow(main);
    main->activateWindow();
    QApplication::processEvents();
    ClassCodePage* page = w->classCodePage;
    // The focused widget's object name, or an empty string when nothing has focus, so that
    // failures print something readable.
    const auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string();
    };
    const auto row = [](const char* name, int k) {
        return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(k).toStdString();
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents();
    };

    // Back from the first class row: the last type row, scrolled into view.
    page->classRows->focusRow(0, Qt::OtherFocusReason);
    QApplication::processEvents();
    // Shift+Tab from the first class row crosses into the other list. Waiting allows for the
    // scroll and the focus change to arrive later than the key press.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() == row("txtTypeSymbol", 29); })) << focused();
    EXPECT_TRUE(inView(page->typeRows, QApplication::focusWidget()));

    // Enter goes down the type rows and on to the first class row; Tab goes down the class rows.
    page->typeRows->focusRow(0, Qt::OtherFocusReason);
    QApplication::processEvents();
    // The row with the focus always shows, scrolled into view.
    for (int k = 1; k < 30; ++k) {
        press(Qt::Key_Return);
        ASSERT_EQ(focused(), row("txtTypeSymbol", k));
        ASSERT_TRUE(inView(page->typeRows, QApplication::focusWidget())) << k;
    }
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), row("txtClassSymbol", 0));
    ASSERT_TRUE(inView(page->classRows, QApplication::focusWidget()));
    for (int k = 1; k < 60; ++k) {
        press(Qt::Key_Tab);
        ASSERT_EQ(focused(), row("txtClassSymbol", k));
        ASSERT_TRUE(inView(page->classRows, QApplication::focusWidget())) << k;
    }
    // Back up the rows to the first one, which shows again.
    for (int k = 58; k >= 0; --k) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(focused(), row("txtClassSymbol", k));
        ASSERT_TRUE(inView(page->classRows, QApplication::focusWidget())) << k;
    }
}

TEST(RenumberingRule, SerialsWidenAsAWholeAndNeverTwice)
{
    // Each case widens the serial from oldWidth to newWidth. nullptr means WidenedNumber gives no
    // value.
    const struct {
        const char* number;
        int oldWidth, newWidth;
        const char* widened;  // nullptr: does not fit
    } cases[] = {
        {"Co.-I-R1-N1-(2004)004号", 3, 4, "Co.-I-R1-N1-(2004)0004号"},
        {"Co.-I-R1-N1-001", 3, 4, "Co.-I-R1-N1-0001"},
        {"Co.-I-R1-N1-120号", 3, 4, "Co.-I-R1-N1-0120号"},
        {"Co.-I-R1-N1-000", 3, 4, "Co.-I-R1-N1-0000"},
        {"X-007号码", 3, 5, "X-00007号码"},
        {"X-1234", 3, 4, "X-1234"},     // already as wide as the new width
        {"X-1234", 3, 5, "X-01234"},    // the whole run, not its last three digits
        {" X-012 ", 3, 4, "X-0012"},
        {"X-12", 3, 4, nullptr},
        {"无数字号", 3, 4, nullptr},
        {"", 3, 4, nullptr},
    };
    for (const auto& c : cases) {
        const auto got = Renumbering::WidenedNumber(QString::fromUtf8(c.number), c.oldWidth, c.newWidth);
        if (c.widened)
            EXPECT_EQ(got, std::optional<QString>(QString::fromUtf8(c.widened))) << c.number;
        else
            EXPECT_FALSE(got.has_value()) << c.number;
    }
    // The whole digit run "0120" is the serial. TrimmedSerial is "120" and AllDigits is set.
    const auto parts = Renumbering::SplitRecordNumber(QStringLiteral("A-(2004)0120号"), 3);
    EXPECT_EQ(parts.SerialDigits, QStringLiteral("0120"));
    EXPECT_EQ(parts.TrimmedSerial, QStringLiteral("120"));
    EXPECT_TRUE(parts.AllDigits);
}

TEST_F(NumberingTest, AGrownDigitCountRenumbersEveryStoredNumberAfterTheBackup)
{
    storeNumbers("infile", "inceptno", {QStringLiteral("Co.-I-A-T-(2004)004号"), QStringLiteral("Co.-I-A-T-(2004)1234号"),
                                        QStringLiteral("Co.-I-A-T-000")});
    storeNumbers("outfile", "issueno", {QStringLiteral("Co.-O-C-T-(2004)120号码")});
    // The fixed clock names both copies: year 04, month 12, day 25, 14:05 give the suffix
    // 0412251405.
    clock.set(QDateTime(QDate(2004, 12, 25), QTime(14, 5)));
    frmOptions* w = open(frmOptions::NumberingPageNo);
    w->numberingPage->UpDown1_Change(1);
    dialogs.answerNext(Dialogs::Answer::Yes);
    ASSERT_TRUE(w->cmdApply_Click());
    EXPECT_TRUE(dialogs.shown.first().text.startsWith(QStringLiteral("建议备份数据库！")));
    // The question names the folder the copies really go to.
    EXPECT_TRUE(dialogs.shown.first().text.endsWith(UserFolder + QStringLiteral("/Backup 中。")))
        << dialogs.shown.first().text.toStdString();
    EXPECT_TRUE(QFile::exists(userFolder() + QStringLiteral("/Backup/file.0412251405")));
    // The copy of kd.ini is the file as it was before Apply.
    QFile kdCopy(userFolder() + QStringLiteral("/Backup/kd.0412251405"));
    ASSERT_TRUE(kdCopy.open(QIODevice::ReadOnly));
    EXPECT_EQ(kdCopy.readAll(), gbk(knownIni()));
    // At width 4, 004 becomes 0004, 000 becomes 0000, and 1234 stays as it is because it is
    // already four digits wide.
    EXPECT_EQ(numbers("infile", "inceptno"), (QStringList{QStringLiteral("Co.-I-A-T-(2004)0004号"), QStringLiteral("Co.-I-A-T-(2004)1234号"),
                                                         QStringLiteral("Co.-I-A-T-0000")}));
    EXPECT_EQ(numbers("outfile", "issueno"), QStringList{QStringLiteral("Co.-O-C-T-(2004)0120号码")});
    EXPECT_EQ(stored("No-Rule", "NoDigitsCount"), QStringLiteral("4"));
    EXPECT_EQ(w->txtOriginalDigitsCount->text(), QStringLiteral("4"));
    EXPECT_FALSE(frmShowInfo::isLoaded());
    EXPECT_TRUE(w->isEnabled());
    // A second Apply compares with the count the records now have.
    dialogs.clear();
    // No question is asked, because the stored count of 4 now equals the one on the page.
    ASSERT_TRUE(w->cmdApply_Click());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Apply with one more digit, killed at every step (each rename of the file layer, and the
// moments around the removal of the settings' journal, which the records' commit precedes): after
// the next start the stored count is the width of every stored number.
TEST_F(NumberingTest, ARenumberingKilledAtEveryStepLeavesTheCountAndTheNumbersOfOneSide)
{
    // The same two tables serve every step. Each run starts from what the run before left, so the
    // count may already have grown.
    storeNumbers("infile", "inceptno", {QStringLiteral("Co.-I-A-T-(2004)004号"), QStringLiteral("Co.-I-A-T-(2004)017号")});
    storeNumbers("outfile", "issueno", {QStringLiteral("Co.-O-C-T-(2004)120号码")});
    int changes = 0;
    for (int step = 1; step < 20; ++step) {
        SCOPED_TRACE(step);
        const QString before = stored("No-Rule", "NoDigitsCount");
        frmOptions* w = open(frmOptions::NumberingPageNo);
        w->numberingPage->UpDown1_Change(1);
        dialogs.answerNext(Dialogs::Answer::No);  // no backup copy
        // The connection is closed so that the run under killedAtStep opens its own, inside the
        // part that may be killed.
        CloseDbConnection();
        const bool killed = killedAtStep(step, [&] {
            openDatabase();
            w->cmdApply_Click();
        });
        closeWindow();
        // Forgetting pending sets and removing stale temporaries stands for the next start, before
        // the records are read again.
        Files::forgetPendingSetsForTests();
        RemoveStaleTemporaries();  // the next start
        openDatabase();
        const int count = stored("No-Rule", "NoDigitsCount").toInt();
        // With width 0, SplitRecordNumber still returns the whole digit run, so its length must
        // equal the stored count for every number in both tables.
        for (const QString& number : numbers("infile", "inceptno") + numbers("outfile", "issueno"))
            EXPECT_EQ(Renumbering::SplitRecordNumber(number, 0).SerialDigits.size(), count)
                << number.toStdString() << ": the stored count and the numbers of different sides";
        changes += stored("No-Rule", "NoDigitsCount") != before ? 1 : 0;
        if (!killed)
            break;
    }
    // More than one changed count shows that kills happened after the count was committed, not
    // only before.
    EXPECT_GT(changes, 1);  // kills fell after the moment of decision too
}

TEST_F(NumberingTest, ANumberThatDoesNotFitLeavesBothTablesAndHandsOverToTheRestore)
{
    storeNumbers("infile", "inceptno", {QStringLiteral("Co.-I-A-T-(2004)004号")});
    // "手写-12" has two digits against an old width of 3, so it cannot be widened and the whole
    // renumbering is refused.
    storeNumbers("outfile", "issueno", {QStringLiteral("Co.-O-C-T-(2004)001"), QStringLiteral("手写-12")});
    frmOptions* w = open(frmOptions::NumberingPageNo);
    w->numberingPage->UpDown1_Change(1);
    dialogs.answerNext(Dialogs::Answer::No);  // no backup copy
    bool enabledDuringRenumbering = true;
    // The window's state is recorded at the moment the failure message shows. It must be disabled
    // then and enabled again once Apply returns.
    dialogs.onMessage = [&](const FakeDialogs::Shown& shown) {
        if (shown.text.contains(QStringLiteral("更新失败")))
            enabledDuringRenumbering = w->isEnabled();
    };
    // Apply still returns true here, even though nothing is stored and the restore window is
    // started.
    ASSERT_TRUE(w->cmdApply_Click());
    dialogs.onMessage = nullptr;
    EXPECT_FALSE(enabledDuringRenumbering);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("数据库发文编号或配置文件存在错误，更新失败！")));
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("准备启动数据库恢复功能"))) << "the outgoing message ends at 更新失败！";
    EXPECT_EQ(numbers("infile", "inceptno"), QStringList{QStringLiteral("Co.-I-A-T-(2004)004号")});
    EXPECT_EQ(numbers("outfile", "issueno"), (QStringList{QStringLiteral("Co.-O-C-T-(2004)001"), QStringLiteral("手写-12")}));
    EXPECT_EQ(stored("No-Rule", "NoDigitsCount"), QStringLiteral("3"));
    EXPECT_TRUE(standIns.log.contains(QStringLiteral("frmRestore")));
    EXPECT_TRUE(QDir(userFolder() + QStringLiteral("/Backup")).entryList({QStringLiteral("kd.*")}).isEmpty());
}

TEST_F(NumberingTest, AFailedBackupAsksBeforeRenumbering)
{
    storeNumbers("infile", "inceptno", {QStringLiteral("X-001")});
    QDir(userFolder() + QStringLiteral("/Backup")).removeRecursively();
    // A plain file named Backup sits where the folder would go, so the copy cannot be written.
    QFile blocker(userFolder() + QStringLiteral("/Backup"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray before = iniBytes();
    frmOptions* w = open(frmOptions::NumberingPageNo);
    w->numberingPage->UpDown1_Change(1);
    dialogs.answerNext(Dialogs::Answer::Yes);  // make the copy
    // The second answer is to the question after the failed copy. No stops Apply with kd.ini and
    // the records untouched.
    dialogs.answerNext(Dialogs::Answer::No);   // it failed: do not go on
    EXPECT_FALSE(w->cmdApply_Click());
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("无法写入“%1/Backup”，备份未完成。\r请检查该位置是否存在、能否写入后再试。\r"
                             "是否继续更新记录编号？")
                  .arg(userFolder()));
    EXPECT_EQ(iniBytes(), before);
    EXPECT_EQ(numbers("infile", "inceptno"), QStringList{QStringLiteral("X-001")});
    dialogs.answerNext(Dialogs::Answer::Yes);
    // With Yes to both questions, Apply goes on without the copy and widens X-001 to X-0001.
    dialogs.answerNext(Dialogs::Answer::Yes);  // go on without the copy
    EXPECT_TRUE(w->cmdApply_Click());
    EXPECT_EQ(numbers("infile", "inceptno"), QStringList{QStringLiteral("X-0001")});
}

TEST_F(NumberingTest, ASmallerCountIsRefusedAndAfterTheRepairAnyCountIsStored)
{
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), QStringLiteral("10"));
    frmOptions* w = open(frmOptions::NumberingPageNo);
    // From 10 down to 9 is refused at Apply, and the field goes back to the stored 10.
    w->numberingPage->UpDown1_Change(-1);
    EXPECT_EQ(w->numberingPage->txtNoDigitsCount->text(), QStringLiteral("9"));
    ASSERT_TRUE(w->cmdApply_Click());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("操作被忽略：\r您选择了减少编号位数，该操作不能被执行！    "));
    EXPECT_EQ(w->numberingPage->txtNoDigitsCount->text(), QStringLiteral("10"));
    EXPECT_EQ(stored("No-Rule", "NoDigitsCount"), QStringLiteral("10"));

    // A change of the count not yet applied stays when another page is picked.
    w->numberingPage->UpDown1_Change(1);
    w->ShowPage(frmOptions::ClassCodePageNo);
    EXPECT_EQ(w->numberingPage->txtNoDigitsCount->text(), QStringLiteral("11"));
    w->numberingPage->UpDown1_Change(-1);

    storeNumbers("infile", "inceptno", {QStringLiteral("X-12")});
    // Once the configuration has been marked as repaired, lowering the count from 10 to 8 is
    // stored with no message. The stored numbers are not narrowed.
    ConfigRepaired = true;
    dialogs.clear();
    w->numberingPage->UpDown1_Change(-1);
    w->numberingPage->UpDown1_Change(-1);
    ASSERT_TRUE(w->cmdApply_Click());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(stored("No-Rule", "NoDigitsCount"), QStringLiteral("8"));
    EXPECT_EQ(numbers("infile", "inceptno"), QStringList{QStringLiteral("X-12")});
}

}  // namespace
