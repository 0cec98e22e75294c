// Opening a found record in its register window (the query jump).
#include "QueryFixture.h"

#include "core/WindowUtils.h"
#include "registers/common/window/RecordWindowBase.h"

#include <QMdiArea>
#include <QMdiSubWindow>

using namespace modGeneral;

namespace {

// Stands in for a register window that has the hidden refresh: records the keys it was asked for.
class RefreshProbe : public QWidget
{
    Q_OBJECT
public:
    // Filled only when cmdRefresh_Click runs.
    QStringList keys;
public Q_SLOTS:
    // Copies the keys the query set, plus "came" when CameFromQuery is true and an empty string
    // otherwise.
    void cmdRefresh_Click() { keys = {QueryRecordName, QueryRecordNo, QueryRequisitionNo, CameFromQuery ? "came" : ""}; }
};

}  // namespace

class QueryJumpTest : public QueryFixture
{
protected:
    // Selects the row, queues the answer to the confirmation question, then double-clicks.
    // Processing events lets the target window finish opening.
    void jump(frmQuery* w, int row, Dialogs::Answer answer = Dialogs::Answer::Yes)
    {
        w->ListView1->setCurrentIndex(w->list->index(row, 0));
        dialogs.answerNext(answer);
        w->ListView1_DblClick();
        QCoreApplication::processEvents();
    }
    // A register window sits inside an MDI sub-window, so its parent is the frame whose state is
    // checked.
    static QMdiSubWindow* frameOf(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
};

TEST_F(QueryJumpTest, IncomingThenOutgoingRecordOpenReadOnlyInTheirWindows)
{
    insertRows(QStringLiteral("infile"),
               {in(QStringLiteral("通知"), QStringLiteral("Co.-I-R1-N1-(2004)001"), QStringLiteral("2004-05-07 00:00:00")),
                in(QStringLiteral("报告"), QStringLiteral("Co.-I-R1-N1-(2004)002"), QStringLiteral("2004-05-08 00:00:00"))});
    insertRows(QStringLiteral("outfile"), {{{QStringLiteral("filename"), QStringLiteral("复函")},
                                             {QStringLiteral("issueno"), QStringLiteral("Co.-O-R1-N1-(2004)001")},
                                             {QStringLiteral("issuedate"), QStringLiteral("2004-05-09 00:00:00")},
                                             {QStringLiteral("localyear"), QStringLiteral("2004")},
                                             {QStringLiteral("filetype"), QStringLiteral("Root1")},
                                             {QStringLiteral("fileclass"), QStringLiteral("Node1")},
                                             {QStringLiteral("firsttypeindex"), 0},
                                             {QStringLiteral("secondtypeindex"), 0}}});
    QueryWindowOpen = true;
    frmQuery* w = open();
    run(w, QStringLiteral("报告"));
    // Answering No shows the question but opens no window.
    jump(w, 0, Dialogs::Answer::No);
    EXPECT_EQ(dialogs.shown.last().text, QStringLiteral("确定查看记录【报告(Co.-I-R1-N1-(2004)002)】之详细资料？"));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("查询"));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile")));

    jump(w, 0);
    auto* infile = Windows::find<RecordWindowBase>(QStringLiteral("frmInfile"));
    ASSERT_NE(infile, nullptr);
    EXPECT_EQ(infile->txtInput[0]->text(), QStringLiteral("Co.-I-R1-N1-(2004)002"));
    EXPECT_EQ(infile->txtInput[5]->text(), QStringLiteral("报告"));
    EXPECT_TRUE(infile->txtInput[5]->isReadOnly());
    EXPECT_EQ(GetStatusText(2), QStringLiteral("浏览记录"));
    EXPECT_TRUE(frameOf(infile)->isMaximized());
    // The first row of labelofinfile holds the name of the record that was opened.
    EXPECT_EQ(tableRows(QStringLiteral("labelofinfile")).value(0).value(QStringLiteral("filename")).toString(),
              QStringLiteral("报告"));
    // The query window stays open after the jump.
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmQuery")));

    // An outgoing record closes the incoming window and opens the outgoing one on the record.
    w->optQuerySort[1]->click();
    run(w, QString());
    jump(w, 0);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile")));
    auto* outfile = Windows::find<RecordWindowBase>(QStringLiteral("frmOutfile"));
    ASSERT_NE(outfile, nullptr);
    EXPECT_EQ(outfile->txtInput[0]->text(), QStringLiteral("Co.-O-R1-N1-(2004)001"));
    EXPECT_TRUE(frameOf(outfile)->isMaximized());
}

TEST_F(QueryJumpTest, DrawingRecordIsAskedForByItsThreeKeys)
{
    // The factory is replaced for the whole program, so the old registration is kept to be
    // restored at the end.
    const auto saved = Windows::registration(QStringLiteral("frmDrawing"));
    QPointer<RefreshProbe> probe;
    // The window made for the jump is the probe, so the test can read which keys it was given.
    Windows::registerFactory(QStringLiteral("frmDrawing"), Windows::Kind::Child, [&probe] {
        probe = new RefreshProbe;
        return probe.data();
    });
    DrawingEnabled = true;
    insertRows(QStringLiteral("drawing"), {{{QStringLiteral("drawingname"), QStringLiteral(" 总图 ")},
                                             {QStringLiteral("drawingno"), QStringLiteral("D-1")},
                                             {QStringLiteral("RequisitionNo"), QStringLiteral("R1")},
                                             {QStringLiteral("indate"), QStringLiteral("2004-05-07 00:00:00")}}});
    frmQuery* w = open();
    w->optQuerySort[2]->click();
    run(w, QString());
    jump(w, 0);
    // The name is trimmed in the question, and the number and requisition number are joined by
    // "|".
    EXPECT_EQ(dialogs.shown.last().text, QStringLiteral("确定查看记录【总图(D-1|R1)】之详细资料？"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->keys, (QStringList{QStringLiteral("总图"), QStringLiteral("D-1"), QStringLiteral("R1"), QStringLiteral("came")}));
    EXPECT_TRUE(frameOf(probe)->isMaximized());
    // Unloads the probe window and puts back the registration saved at the start.
    Windows::unload(QStringLiteral("frmDrawing"));
    if (saved)
        Windows::registerFactory(QStringLiteral("frmDrawing"), saved->kind, saved->factory);
    else
        Windows::unregisterFactory(QStringLiteral("frmDrawing"));
}

#include "jump_test.moc"
