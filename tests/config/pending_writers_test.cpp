// A class-tree rename whose lists are left half placed (the user store's rename and kd.ini's undo
// both fail): until the next start settles them, no command writes a record, since the lists on
// screen may be of the side that start takes back.
#include "OptionsFixture.h"

#include "core/Windows.h"
#include "core/modGeneral.h"
#include "maintenance/frmDelRecord.h"
#include "maintenance/frmMoveTo.h"
#include "maintenance/frmReplace.h"
#include "maintenance/frmUpdateTable.h"
#include "platform/Database.h"
#include "platform/Files.h"
#include "platform/Shell.h"
#include "registers/drawing/frmDrawing.h"
#include "registers/incoming/frmInfile.h"
#include "registers/outgoing/frmOutfile.h"
#include "support/RecordWindowTesting.h"
#include "support/RenameFault.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

using namespace modGeneral;

namespace {

template <typename T>
T* show(const char* name)
{
    auto* w = qobject_cast<T*>(Windows::show(QLatin1String(name)));
    EXPECT_NE(w, nullptr) << name;
    QApplication::processEvents();
    return w;
}

// Chooses a list entry as the clerk does.
void choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

QList<QVariantMap> allRecords()
{
    QList<QVariantMap> rows;
    for (const char* table : {"infile", "outfile", "drawing"})
        rows += RecordWindowTesting::tableRows(QLatin1String(table));
    return rows;
}

}  // namespace

class PendingWritersTest : public OptionsFixture
{
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        writeIni(knownIni());
        DrawingEnabled = true;
        // One record in each register, under the first type and class.
        const auto with = [](QVariantMap fields) {
            fields.insert(QVariantMap{{"localyear", "2004"}, {"firsttypeindex", 0}, {"secondtypeindex", 0}});
            return fields;
        };
        insertRows(QStringLiteral("infile"),
                   {with({{"filetype", "收文甲"}, {"fileclass", "通知"}, {"filename", "旧文"}, {"inceptno", "Co.-I-A-T-(2004)001"}})});
        insertRows(QStringLiteral("outfile"),
                   {with({{"filetype", "发文甲"}, {"fileclass", "通知"}, {"filename", "旧函"}, {"issueno", "Co.-O-C-T-(2004)001"}})});
        insertRows(QStringLiteral("drawing"),
                   {with({{"drawinglocation", "J01"}, {"specialist", "结构"}, {"drawingname", "总图"}, {"requisitionno", "图纸-001"}})});
        // An old table for the import, put into the database beforehand.
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TABLE infile1 (filename TEXT, inceptno TEXT)")));
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("INSERT INTO infile1 VALUES ('导入的', 'I-9')")));
        open();
    }
};

TEST_F(PendingWritersTest, NoRecordIsWrittenWhileTheRenamedListsAreHalfPlaced)
{
    addNode(QStringLiteral("IN-1"), "cmdAddCurrGradeNode", QStringLiteral("新增类型"));
    addNode(QStringLiteral("IN-2"), "cmdAddNextGradeNode", QStringLiteral("新增分类"));
    {
        // The database copy's own rename, the backup's journal and its two copies, the lists'
        // journal and kd.ini go through; the store's rename and every one after it (kd.ini's undo
        // among them) fail.
        RenameFault fault({}, 7);
        dialogs.answerNext(Dialogs::Answer::Yes);
        dialogs.inputNext(QStringLiteral("收文一"));
        select(QStringLiteral("IN-0"));
        menu("cmdRenameNode");
    }
    ASSERT_FALSE(Files::pendingSets().isEmpty());
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("请退出并重新启动程序！"))) << dialogs.lastText().toStdString();
    closeWindow();

    const struct {
        const char* what;
        QString notDone;
        std::function<void()> run;
    } writers[] = {
        {"收文 save, under the type the next start takes away", QStringLiteral("记录未保存"),
         [] {
             auto* w = show<frmInfile>("frmInfile");
             w->txtInput[2]->setText(QStringLiteral("上级单位"));
             w->txtInput[4]->setText(QStringLiteral("原文001"));
             w->txtInput[5]->setText(QStringLiteral("会议通知"));
             choose(w->cobFileType, w->cobFileType->findText(QStringLiteral("新增类型")));
             choose(w->cobFileClass, 0);
             w->cmdSave_Click();
         }},
        {"发文 save", QStringLiteral("记录未保存"),
         [] {
             auto* w = show<frmOutfile>("frmOutfile");
             w->txtInput[4]->setText(QStringLiteral("甲单位"));
             w->txtInput[5]->setText(QStringLiteral("会议通知"));
             w->cmdSave_Click();
         }},
        {"图纸 save", QStringLiteral("记录未保存"),
         [] {
             auto* w = show<frmDrawing>("frmDrawing");
             choose(w->cobLocal, 0);
             choose(w->cobSpecialist, 0);
             w->txtInput[3]->setText(QStringLiteral("S-201"));
             w->cmdSave_Click();
         }},
        {"批量删除 of every incoming record", QStringLiteral("删除记录未进行，未删除任何记录"),
         [] {
             auto* w = show<frmDelRecord>("frmDelRecord");
             choose(w->cobDelStyle, 3);
             w->cmdDel_Click();
         }},
        {"替换 in every record", QStringLiteral("替换未进行，所有记录均未改变"),
         [] {
             auto* w = show<frmReplace>("frmReplace");
             choose(w->cobFilter, w->cobFilter->findText(QStringLiteral("所有在库记录")));
             w->txtFind->setText(QStringLiteral("旧"));
             w->txtReplace->setText(QStringLiteral("新"));
             w->cmdOK_Click();
         }},
        {"移动记录到 another class", QStringLiteral("记录未移动"),
         [] {
             Shell::setClipboardText(QStringLiteral("Co.-I-A-T-(2004)001"));
             auto* w = show<frmMoveTo>("frmMoveTo");
             w->optSort[0]->click();
             choose(w->cobFirstType, 1);
             choose(w->cobSecondType, 0);
             w->cmdOK_Click();
         }},
        {"导入 of old incoming rows", QStringLiteral("导入未进行，目标表未作任何改动"),
         [] {
             auto* w = show<frmUpdateTable>("frmUpdateTable");
             w->optTable[0]->setChecked(true);
             w->cmdAppendRec_Click();
         }},
    };
    dialogs.setDefaultAnswer(Dialogs::Answer::Yes);
    const QList<QVariantMap> before = allRecords();
    ASSERT_EQ(before.size(), 3);
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        dialogs.clear();
        writer.run();
        // The same refusal as every other command: what was not done, why, and the set's folder.
        EXPECT_EQ(dialogs.lastText(), PendingRefusalText(writer.notDone)) << dialogs.lastText().toStdString();
        EXPECT_EQ(allRecords(), before);
    }
}
