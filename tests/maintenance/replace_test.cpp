// Find and replace: each range, the columns that never change, the counts and messages, and a
// failing table rolling the whole run back.
#include "RecordMaintenanceFixture.h"

#include "maintenance/frmReplace.h"
#include "support/RefusingDatabase.h"

using namespace modGeneral;

// Gives each register records with abc in columns that must change, and in columns that must never
// change. The infile records also use the numbers N-1 and N-10, which tell an exact number apart
// from a pattern.
class ReplaceTest : public RecordMaintenanceFixture
{
protected:
    void SetUp() override
    {
        RecordMaintenanceFixture::SetUp();
        DrawingEnabled = true;
        // N-1 and N-10 share a prefix, so a number condition can match one of them without the
        // other.
        insertRows(QStringLiteral("infile"),
                   {in(QStringLiteral("abc 通知 abc"), QStringLiteral("N-1"), QStringLiteral("2004"),
                       {{QStringLiteral("brief"), QStringLiteral("abc")},
                        {QStringLiteral("filetype"), QStringLiteral("abc")},
                        {QStringLiteral("Attachments"), QStringLiteral("abc.doc")}}),
                    in(QStringLiteral("ABC"), QStringLiteral("N-10"), QStringLiteral("2004"),
                       {{QStringLiteral("brief"), QStringLiteral("abc")}})});
        insertRows(QStringLiteral("outfile"), {{{QStringLiteral("filename"), QStringLiteral("abc函")},
                                                 {QStringLiteral("issueno"), QStringLiteral("N-1")},
                                                 {QStringLiteral("issuedate"), QStringLiteral("2004-01-01 00:00:00")}}});
        // inceptdate holds the text abc, so a text date can be checked to stay unchanged.
        insertRows(QStringLiteral("drawing"), {{{QStringLiteral("drawingname"), QStringLiteral("abc图")},
                                                 {QStringLiteral("RequisitionNo"), QStringLiteral("R-1")},
                                                 {QStringLiteral("Specialist"), QStringLiteral("abc")},
                                                 {QStringLiteral("inceptdate"), QStringLiteral("abc")}}});
    }
    frmReplace* openWith(const QString& entry)
    {
        auto* w = open<frmReplace>(QStringLiteral("frmReplace"));
        // findText gives -1 for an unknown entry, which leaves no range selected.
        const int i = w->cobFilter->findText(entry);
        w->cobFilter->setCurrentIndex(i);
        w->cobFilter->activated(i);
        return w;
    }
    void replace(frmReplace* w, const QString& find, const QString& by, Dialogs::Answer answer = Dialogs::Answer::Yes)
    {
        w->txtFind->setText(find);
        w->txtReplace->setText(by);
        // The answer is queued for the confirmation question, which comes before any change.
        dialogs.answerNext(answer);
        w->cmdOK->click();
    }
    static QString value(const QString& table, int row, const char* column)
    {
        return rows(table).value(row).value(QString::fromLatin1(column).toLower()).toString();
    }
};

// Opening the window takes the clipboard text as the text to find. No range is chosen yet, and the
// number field stays disabled.
TEST_F(ReplaceTest, OpeningTakesTheClipboardText)
{
    Shell::setClipboardText(QStringLiteral("复制的"));
    auto* w = open<frmReplace>(QStringLiteral("frmReplace"));
    EXPECT_EQ(w->txtFind->text(), QStringLiteral("复制的"));
    EXPECT_TRUE(w->cmdOK->isEnabled());
    EXPECT_EQ(w->cobFilter->count(), 5);
    EXPECT_EQ(w->cobFilter->currentIndex(), -1);
    EXPECT_FALSE(w->txtInclude->isEnabled());
    // Find text of only spaces counts as empty, so OK is disabled.
    w->txtFind->setText(QStringLiteral("   "));
    EXPECT_FALSE(w->cmdOK->isEnabled());
}

TEST_F(ReplaceTest, AllRecordsChangeTextFieldsOnlyAndCountEachFieldOnce)
{
    frmReplace* w = openWith(QStringLiteral("所有在库记录"));
    // The spaces around abc and xyz are not kept. The abc at the very start of "abc 通知 abc" is
    // replaced, and the bare briefs "abc" count. That gives 2 briefs + 3 names = 5.
    replace(w, QStringLiteral(" abc "), QStringLiteral(" xyz "));
    EXPECT_EQ(dialogs.shown[0].text,
              QStringLiteral("不正确的替换操作将会损坏库记录！\r\r确实要将满足下述条件的记录中的 abc 全部替换为 xyz ？       \r\r"
                             "替换的记录范围：所有在库记录"));
    // infile: name (twice in it, counted once) and brief of row 1, brief of row 2; outfile and
    // drawing names. "ABC" differs in case; class names, link lists and text dates stay.
    EXPECT_EQ(dialogs.shown[1].text, QStringLiteral("在指定范围内共进行了 5 处替换。    \r如果发现因为此操作导致记录出错，请替换回原值。        "));
    EXPECT_EQ(value(QStringLiteral("infile"), 0, "filename"), QStringLiteral("xyz 通知 xyz"));
    EXPECT_EQ(value(QStringLiteral("infile"), 1, "filename"), QStringLiteral("ABC"));
    EXPECT_EQ(value(QStringLiteral("infile"), 0, "filetype"), QStringLiteral("abc"));
    EXPECT_EQ(value(QStringLiteral("infile"), 0, "attachments"), QStringLiteral("abc.doc"));
    EXPECT_EQ(value(QStringLiteral("infile"), 0, "firsttypeindex"), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("drawing"), 0, "drawingname"), QStringLiteral("xyz图"));
    EXPECT_EQ(value(QStringLiteral("drawing"), 0, "specialist"), QStringLiteral("abc"));
    EXPECT_EQ(value(QStringLiteral("drawing"), 0, "inceptdate"), QStringLiteral("abc"));
    // After a successful run both texts are cleared, which disables OK.
    EXPECT_TRUE(w->txtFind->text().isEmpty());
    EXPECT_TRUE(w->txtReplace->text().isEmpty());
    EXPECT_FALSE(w->cmdOK->isEnabled());
}

TEST_F(ReplaceTest, OneRegisterOrANumberConditionLimitsTheRecords)
{
    frmReplace* w = openWith(QStringLiteral("发文记录"));
    // An empty replacement is allowed and removes the found text: abc函 becomes 函.
    replace(w, QStringLiteral("abc"), QString());
    EXPECT_EQ(value(QStringLiteral("outfile"), 0, "filename"), QStringLiteral("函"));
    EXPECT_EQ(value(QStringLiteral("infile"), 0, "brief"), QStringLiteral("abc"));

    // Exactly N-1: the record numbered N-10 keeps its brief although it holds the same value.
    w->cobFilter->setCurrentIndex(4);
    w->cobFilter->activated(4);
    // Choosing the number-condition entry selects exact matching by default.
    EXPECT_TRUE(w->optOpration[0]->isChecked());
    w->txtInclude->setText(QStringLiteral("N-1"));
    replace(w, QStringLiteral("abc"), QStringLiteral("Q"));
    // The confirmation is second to last, because the count message follows it.
    EXPECT_TRUE(dialogs.shown[dialogs.shown.size() - 2].text.endsWith(QStringLiteral("替换的记录范围：与 N-1 完全匹配")));
    EXPECT_EQ(value(QStringLiteral("infile"), 0, "brief"), QStringLiteral("Q"));
    EXPECT_EQ(value(QStringLiteral("infile"), 1, "brief"), QStringLiteral("abc"));
    // No drawing record has the number N-1, so the drawing name keeps its abc.
    EXPECT_EQ(value(QStringLiteral("drawing"), 0, "drawingname"), QStringLiteral("abc图"));

    // Containing "-1_" ("_" keeps its pattern meaning): only N-10 of the records.
    w->optOpration[1]->setChecked(true);
    // The underscore matches any one character. -1_ therefore fits N-10 (the 0 fills it) but not
    // N-1, which ends at -1.
    w->txtInclude->setText(QStringLiteral("-1_"));
    replace(w, QStringLiteral("abc"), QStringLiteral("Q"));
    EXPECT_EQ(value(QStringLiteral("infile"), 1, "brief"), QStringLiteral("Q"));
    EXPECT_EQ(value(QStringLiteral("drawing"), 0, "drawingname"), QStringLiteral("abc图"));

    // A condition without a number is refused after the question.
    w->txtInclude->clear();
    // The question is still asked, and only then is the missing number refused.
    replace(w, QStringLiteral("Q"), QStringLiteral("R"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("必须指定记录编号及查找目标。     "));
    EXPECT_EQ(value(QStringLiteral("infile"), 1, "brief"), QStringLiteral("Q"));
}

TEST_F(ReplaceTest, NoRangeOrNoMatchSaysNothingWasFound)
{
    auto* w = open<frmReplace>(QStringLiteral("frmReplace"));
    // No range is chosen, so the confirmation's range is empty and nothing is found.
    replace(w, QStringLiteral("abc"), QStringLiteral("x"));
    EXPECT_TRUE(dialogs.shown[0].text.endsWith(QStringLiteral("替换的记录范围：")));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("指定范围内未找到匹配的字符串，无法完成操作。       "));
    w->cobFilter->setCurrentIndex(0);
    w->cobFilter->activated(0);
    // Answering No leaves every record as it was.
    replace(w, QStringLiteral("abc"), QStringLiteral("x"), Dialogs::Answer::No);
    EXPECT_EQ(value(QStringLiteral("infile"), 0, "brief"), QStringLiteral("abc"));
}

TEST_F(ReplaceTest, AFailingTableRollsBackTheWholeRun)
{
    // The trigger aborts every update of outfile, so the whole run is rolled back, including the
    // infile and drawing changes.
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TRIGGER no_out BEFORE UPDATE ON outfile "
                                                        "BEGIN SELECT RAISE(ABORT, 'locked'); END")));
    frmReplace* w = openWith(QStringLiteral("所有在库记录"));
    replace(w, QStringLiteral("abc"), QStringLiteral("x"));
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("替换失败，所有记录均未改变。")));
    EXPECT_EQ(value(QStringLiteral("infile"), 0, "brief"), QStringLiteral("abc"));
    EXPECT_EQ(value(QStringLiteral("drawing"), 0, "drawingname"), QStringLiteral("abc图"));
    // The connection is usable afterwards.
    w->cobFilter->setCurrentIndex(1);
    w->cobFilter->activated(1);
    replace(w, QStringLiteral("abc"), QStringLiteral("x"));
    EXPECT_EQ(value(QStringLiteral("infile"), 0, "brief"), QStringLiteral("x"));
}

// Another program's lock, its open read or a failing disk: the replacement waits at most once,
// says the true cause in the program's words (never a missing table, never SQLite's), and no
// record of any register changes.
TEST_F(ReplaceTest, ARefusedRunSaysWhyWaitingOnceAndChangesNoRecord)
{
    for (const RefusingDatabase::Fault fault : RefusingDatabase::kFaults) {
        SCOPED_TRACE(RefusingDatabase::name(fault));
        frmReplace* w = openWith(QStringLiteral("所有在库记录"));
        // Cleared so that the count of two covers only this fault's dialogs.
        dialogs.clear();
        {
            // The refusing database holds only inside this block, so the checks below read the
            // tables normally.
            RefusingDatabase refusing(fault, dbPath());
            ASSERT_TRUE(refusing.active());
            replace(w, QStringLiteral("abc"), QStringLiteral("x"));
            EXPECT_LE(HeldDatabase::waits(), 1);
        }
        // The two dialogs are the confirmation question and the refusal.
        ASSERT_EQ(dialogs.shown.size(), 2);
        EXPECT_EQ(dialogs.lastText(),
                  RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("替换未完成，所有记录均未改变")));
        EXPECT_EQ(value(QStringLiteral("infile"), 0, "brief"), QStringLiteral("abc"));
        EXPECT_EQ(value(QStringLiteral("outfile"), 0, "filename"), QStringLiteral("abc函"));
        EXPECT_EQ(value(QStringLiteral("drawing"), 0, "drawingname"), QStringLiteral("abc图"));
        // On a refused run the texts stay in place so the clerk can try again, unlike a successful
        // run, which clears them.
        EXPECT_EQ(w->txtFind->text(), QStringLiteral("abc"));
        EXPECT_EQ(w->txtReplace->text(), QStringLiteral("x"));
        // Unloaded so the next fault opens a fresh window and chooses its range again.
        Windows::unload(QStringLiteral("frmReplace"));
    }
}
