// Saving a new record: refusals, the stored row, the leaf and count, the notice question.
#include "DrawingFixture.h"

#include "support/RenameFault.h"
#include "support/SmallDisk.h"

#include <QScrollBar>

#include <iostream>
#include <optional>

using namespace modGeneral;

class SaveTest : public DrawingFixture
{
};

TEST_F(SaveTest, RequiredFieldsAndTheReceiveDateAreCheckedBeforeAnythingIsStored)
{
    struct Case {
        int field;
        QString text;
        QString message;
    };
    const QString missing = QStringLiteral("缺少关键信息，无法保存记录！      ");
    const QString badDate = QStringLiteral("日期格式无效！    ");
    const Case cases[] = {
        {0, QString(), missing}, {1, QString(), missing}, {2, QString(), missing},
        {3, QString(), missing}, {4, QString(), missing}, {5, QString(), missing},
        // Blanks pass the required test; the date check refuses them.
        {5, QStringLiteral("   "), badDate},
        {5, QStringLiteral("2004-13-01"), badDate},
        {5, QStringLiteral("昨天"), badDate},
    };
    frmDrawing* w = open();
    dialogs.setDefaultAnswer(Dialogs::Answer::Yes);  // 新增 drops the refused record
    for (const Case& c : cases) {
        w->cmdAdd_Click();
        fillNew(w);
        field(w, c.field)->setText(c.text);
        dialogs.clear();
        w->cmdSave_Click();
        ASSERT_EQ(dialogs.shown.size(), 1) << c.field;
        EXPECT_EQ(dialogs.lastText(), c.message) << c.field;
        EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("提示"));
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(field(w, c.field)->text(), c.text) << "the record stays for correction";
        if (c.message == missing) {  // the clerk is taken to the missing field
            EXPECT_TRUE(QTest::qWaitFor([&] { return field(w, c.field)->hasFocus(); })) << c.field;
        }
        EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    }
    EXPECT_EQ(w->StoredDrawingCount, 0);
}

TEST_F(SaveTest, NewRecordIsStoredAsTypedWithItsLeafUnderTheJobNumber)
{
    frmDrawing* w = open();
    // Defaults of a new record.
    EXPECT_EQ(field(w, 2)->text(), QStringLiteral("第 1 版"));
    EXPECT_EQ(field(w, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(field(w, 4)->text(), QStringLiteral("1"));
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("2004-05-07"));
    EXPECT_EQ(field(w, 7)->text(), QStringLiteral("收图员"));

    fillNew(w, QStringLiteral(" S-201 "), 1, 0);
    field(w, 9)->setText(QStringLiteral(" TZ-001 "));
    field(w, 5)->setText(QStringLiteral("2003-5-7"));
    field(w, 12)->setText(QStringLiteral("下周"));  // the signing date is text
    w->rtbCancel->setPlainText(QStringLiteral("部分作废"));
    w->rtbSignedContent->setPlainText(QStringLiteral("签发"));
    w->cmdSave_Click();

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1);
    const QVariantMap& r = stored.first();
    EXPECT_EQ(r.value("drawingno").toString(), QStringLiteral(" S-201 "));
    EXPECT_EQ(r.value("drawingname").toString(), QStringLiteral("J02结构施工图"));
    EXPECT_EQ(r.value("drawinglocation").toString(), QStringLiteral("J02"));
    EXPECT_EQ(r.value("specialist").toString(), QStringLiteral("结构"));
    EXPECT_EQ(r.value("requisitionno").toString(), QStringLiteral(" TZ-001 "));
    EXPECT_EQ(r.value("indate").toString(), QStringLiteral("2003-05-07 00:00:00"));
    EXPECT_EQ(r.value("localyear").toString(), QStringLiteral("2003"));
    EXPECT_EQ(r.value("firsttypeindex").toInt(), 1);
    EXPECT_EQ(r.value("secondtypeindex").toInt(), 0);
    EXPECT_EQ(r.value("signeddate").toString(), QStringLiteral("下周"));
    EXPECT_EQ(r.value("cancellationinfo").toString(), QStringLiteral("部分作废"));
    EXPECT_EQ(r.value("signedcontent").toString(), QStringLiteral("签发"));
    EXPECT_EQ(r.value("inceptunit").toString(), QString());

    EXPECT_EQ(w->Frame4->title(), QStringLiteral("图纸在库记录总数 1 条"));
    QTreeWidgetItem* j02 = w->TreeView1->topLevelItem(1);
    ASSERT_EQ(j02->childCount(), 1);
    EXPECT_EQ(j02->child(0)->text(0), QStringLiteral("J02结构施工图【TZ-001< S-201 >】"));
    EXPECT_TRUE(j02->isExpanded());
    EXPECT_EQ(j02->child(0)->data(0, DrawingTree::ImageRole).toInt(), 2);
    // The next record.
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_EQ(field(w, 3)->text(), QString());
    EXPECT_EQ(w->cobLocal->currentText(), QString());
    // The leaf opens its record by the keys as stored.
    viewLeaf(w, QStringLiteral("J02结构施工图【TZ-001< S-201 >】"));
    EXPECT_EQ(status(), QStringLiteral("浏览记录"));
    EXPECT_EQ(field(w, 9)->text(), QStringLiteral(" TZ-001 "));
}

TEST_F(SaveTest, LeafGoesUnderTheSpecialistAndATypedJobNumberJoinsTheList)
{
    frmDrawing* w = open();
    w->optLoadStyle[1]->setChecked(true);
    fillNew(w, QStringLiteral("S-1"), 0, 1);
    w->cmdSave_Click();
    QTreeWidgetItem* building = w->TreeView1->topLevelItem(1);
    ASSERT_EQ(building->childCount(), 1);
    EXPECT_TRUE(building->isExpanded());

    // A typed job number is added at the end of its list and the drawing filed under it.
    w->optLoadStyle[0]->setChecked(true);
    fillNew(w, QStringLiteral("S-2"));
    w->cobLocal->setFocus();
    w->cobLocal->lineEdit()->selectAll();
    QTest::keyClicks(w->cobLocal->lineEdit(), QStringLiteral("J99"));
    w->cmdSave_Click();
    ASSERT_EQ(count(), 2);
    EXPECT_EQ(rows().last().value("firsttypeindex").toInt(), 3);
    EXPECT_EQ(rows().last().value("drawinglocation").toString(), QStringLiteral("J99"));
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal")),
              QStringLiteral("J01,J02,J03,J99"));
    EXPECT_EQ(w->Frame4->title(), QStringLiteral("图纸在库记录总数 2 条"));
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 4);
    EXPECT_EQ(w->TreeView1->topLevelItem(3)->text(0), QStringLiteral("J99"));
    EXPECT_EQ(w->TreeView1->topLevelItem(3)->childCount(), 1);
    // Typed again, it is the list's element, not a second one.
    fillNew(w, QStringLiteral("S-3"));
    w->cobLocal->setFocus();
    w->cobLocal->lineEdit()->selectAll();
    QTest::keyClicks(w->cobLocal->lineEdit(), QStringLiteral("J99"));
    w->cmdSave_Click();
    EXPECT_EQ(rows().last().value("firsttypeindex").toInt(), 3);
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal")),
              QStringLiteral("J01,J02,J03,J99"));
}

// On a fresh installation the lists are empty: typed job number and specialist join them, the
// drawing gets its requisition number and positions and shows in the tree.
TEST_F(SaveTest, TypedJobNumberAndSpecialistOnEmptyListsFileTheDrawing)
{
    WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), QString());
    WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"), QString());
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    frmDrawing* w = open();
    // Nothing typed: the save says what is missing and stores nothing.
    w->txtInput[1]->setText(QStringLiteral("总图"));
    w->txtInput[3]->setText(QStringLiteral("S-1"));
    dialogs.clear();
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("缺少工号，无法保存记录！      "));
    EXPECT_EQ(count(), 0);

    typeInto(w->cobLocal->lineEdit(), QStringLiteral("J7"));
    w->cobSpecialist->setEditText(QStringLiteral("给排水"));  // typed, not chosen
    w->cmdSave_Click();
    ASSERT_EQ(count(), 1);
    const QVariantMap row = rows().first();
    EXPECT_EQ(row.value("requisitionno").toString(), QStringLiteral("TZ-001"));
    EXPECT_EQ(row.value("firsttypeindex").toInt(), 0);
    EXPECT_EQ(row.value("secondtypeindex").toInt(), 0);
    EXPECT_EQ(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist")), QStringLiteral("给排水"));
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 1);
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->childCount(), 1);

    // The window opened again finds every drawing in its place.
    Windows::unload(QStringLiteral("frmDrawing"));
    dialogs.clear();
    w = open();
    EXPECT_FALSE(dialogs.sawText(QStringLiteral("配置文件某些键值被删除，部分记录无法加载到树视图！")));
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 1);
    w->TreeView1->topLevelItem(0)->setExpanded(true);
    EXPECT_EQ(w->TreeView1->topLevelItem(0)->childCount(), 1);
}

TEST_F(SaveTest, AListWithAnEmptyElementStoresTheConfiguredPosition)
{
    WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), QStringLiteral("J01,,J03"));
    frmDrawing* w = open();
    ASSERT_EQ(w->cobLocal->count(), 2);
    ASSERT_EQ(w->TreeView1->topLevelItemCount(), 3);
    fillNew(w, QStringLiteral("S-3"), 1, 0);  // J03, the second entry of the combo
    w->cmdSave_Click();
    EXPECT_EQ(rows().first().value("firsttypeindex").toInt(), 2);
    EXPECT_EQ(w->TreeView1->topLevelItem(2)->childCount(), 1) << "under J03, not under the empty category";
    EXPECT_EQ(w->TreeView1->topLevelItem(1)->childCount(), 0);
}

TEST_F(SaveTest, TakenRequisitionNumberIsRefused)
{
    insertRows(QStringLiteral("drawing"), {drawing({{QStringLiteral("requisitionno"), QStringLiteral("TZ-005")}})});
    frmDrawing* w = open();
    fillNew(w);
    field(w, 9)->setText(QStringLiteral("TZ-005"));
    dialogs.clear();
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(field(w, 3)->text(), QStringLiteral("S-201"));

    // No requisition number is no number to take: records without one are all kept.
    for (const char* number : {"S-301", "S-302"}) {
        fillNew(w, QString::fromLatin1(number));
        field(w, 9)->clear();
        w->cmdSave_Click();
    }
    EXPECT_EQ(count(), 3);
}

TEST_F(SaveTest, NoticeQuestionCopiesTheSavedRecordAndPrintsIt)
{
    WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("TRUE"));
    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("style2"));
    insertRows(QStringLiteral("labelofdrawing"), {drawing({{QStringLiteral("drawingno"), QStringLiteral("旧")}})});
    frmDrawing* w = open();

    // No: the label table keeps what it held.
    fillNew(w, QStringLiteral("S-1"));
    dialogs.answerNext(Dialogs::Answer::No);
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("记录已成功保存！\r是否打印图纸签发通知单？              \r"));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("打印"));
    EXPECT_EQ(rows(QStringLiteral("labelofdrawing")).first().value("drawingno").toString(), QStringLiteral("旧"));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("rptInceptDrawing_2")));

    // Yes: exactly the saved record, and the notice.
    fillNew(w, QStringLiteral("S-2"));
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdSave_Click();
    const auto label = rows(QStringLiteral("labelofdrawing"));
    ASSERT_EQ(label.size(), 1);
    EXPECT_EQ(label.first().value("drawingno").toString(), QStringLiteral("S-2"));
    EXPECT_EQ(label.first().value("requisitionno").toString(), QStringLiteral("TZ-002"));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("rptInceptDrawing_2")));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_FALSE(ModifyMode);
}

// A category not read yet reads its stored leaves as the save opens it: the new drawing shows
// once among them, in view, in either grouping. Many categories follow, so the new leaf is
// scrolled to the tree's foot, and the tree is as high as a whole number of rows: the sideways
// scroll bar that the widened column brings would cover it if the leaf were scrolled first.
TEST_F(SaveTest, NewLeafInACategoryNotYetOpenedIsShownOnceInViewAsItOpens)
{
    QStringList jobs{QStringLiteral("J01")};
    QStringList specialists{QStringLiteral("结构")};
    for (int i = 2; i <= 40; ++i) {
        jobs << QStringLiteral("J%1").arg(i, 2, 10, QChar(u'0'));
        specialists << QStringLiteral("专业%1").arg(i);
    }
    WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), jobs.join(u','));
    WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"), specialists.join(u','));
    constexpr int kStored = 200;  // more than the tree shows at once
    QList<QVariantMap> stored;
    for (int i = 1; i <= kStored; ++i)
        stored << drawing({{QStringLiteral("drawingno"), QStringLiteral("S-1%1").arg(i, 3, 10, QChar(u'0'))},
                           {QStringLiteral("requisitionno"), QStringLiteral("TZ-%1").arg(i, 3, 10, QChar(u'0'))}});
    insertRows(QStringLiteral("drawing"), stored);
    for (const bool bySpecialist : {false, true}) {
        SCOPED_TRACE(bySpecialist ? "by specialist" : "by job number");
        frmDrawing* w = open();
        if (bySpecialist)
            w->optLoadStyle[1]->setChecked(true);
        QTreeWidget* tree = w->TreeView1;
        QTest::qWait(0);  // the window laid out as the clerk sees it
        const int rowHeight = tree->visualItemRect(tree->topLevelItem(0)).height();
        tree->resize(tree->width(), tree->height() - tree->viewport()->height() + 20 * rowHeight);
        QTreeWidgetItem* category = tree->topLevelItem(0);
        ASSERT_TRUE(DrawingTree::IsPending(category));
        const QString number = QStringLiteral("S-NEW%1").arg(int(bySpecialist));
        fillNew(w, number);
        const int before = count();
        w->cmdSave_Click();
        ASSERT_EQ(count(), before + 1);
        EXPECT_TRUE(category->isExpanded());
        EXPECT_FALSE(DrawingTree::IsPending(category));
        EXPECT_EQ(category->childCount(), before + 1);
        QList<QTreeWidgetItem*> shown;
        for (int i = 0; i < category->childCount(); ++i)
            if (category->child(i)->data(0, DrawingTree::NumberRole).toString() == number)
                shown << category->child(i);
        ASSERT_EQ(shown.size(), 1);
        const QString requisition = rows().last().value("requisitionno").toString();
        EXPECT_EQ(shown.first()->text(0), QStringLiteral("J01结构施工图【%1<%2>】").arg(requisition, number));
        EXPECT_EQ(category->child(0)->text(0), QStringLiteral("J01结构施工图【TZ-001<S-1001>】"));
        // In view once the tree has handled what followed: its row lies wholly within the
        // tree's height, above the sideways scroll bar.
        QTest::qWait(0);
        ASSERT_TRUE(tree->horizontalScrollBar()->isVisible());
        const QRect row = tree->visualItemRect(shown.first());
        EXPECT_GE(row.top(), 0);
        EXPECT_LT(row.bottom(), tree->viewport()->height()) << row.bottom();
        EXPECT_EQ(w->Frame4->title(), QStringLiteral("图纸在库记录总数 %1 条").arg(before + 1));
        // Gone before the next grouping's window opens.
        Windows::unload(QStringLiteral("frmDrawing"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SaveTest, ARecordOnAFullDiskIsNotStoredAndTheClerkIsToldWhy)
{
    CloseDbConnection();
    SmallDisk disk(userFolder());
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small file system here";
    OpenDatabase();
    frmDrawing* w = open();
    fillNew(w);
    ASSERT_TRUE(disk.fill());
    dialogs.clear();
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(),
              QStringLiteral("存放“") + userFolder() +
                  QStringLiteral("”的磁盘已满，记录未保存，数据库保持不变。\r请腾出磁盘空间后再试。"));
    EXPECT_EQ(count(), 0);
    Windows::unload(QStringLiteral("frmDrawing"));
    CloseDbConnection();
}

// A typed specialist joins its list before the drawing is stored under its position: when the
// settings file cannot take the list, the clerk is told where and why, and no drawing is stored
// under a position that no list holds.
TEST_F(SaveTest, ASpecialistListThatCannotBeSavedStoresNoDrawing)
{
    const QString before = ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"));
    const QString notSaved = QStringLiteral("专业“HVAC”未加入列表，记录未保存");
    const struct {
        const char* what;
        bool fullDisk;
        QString text;
    } cases[] = {
        {"a failing disk", false,
         QStringLiteral("读写“%1”时磁盘出错，%2。\r请检查该磁盘后再试。").arg(kdIni(), notSaved)},
        {"a full disk", true,
         QStringLiteral("存放“%1”的磁盘已满，%2。\r请腾出磁盘空间后再试。").arg(userFolder(), notSaved)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<SmallDisk> disk;
        if (c.fullDisk) {
            disk.emplace(userFolder());
            if (!disk->mounted()) {
                std::cout << "no right to mount a small file system here: " << c.what << " left out\n";
                continue;
            }
            OpenDatabase();
        }
        frmDrawing* w = open();
        fillNew(w);
        typeInto(w->cobSpecialist->lineEdit(), QStringLiteral("HVAC"));  // typed, not chosen
        dialogs.clear();
        {
            std::optional<RenameFault> fault;
            if (c.fullDisk)
                ASSERT_TRUE(disk->fill());
            else
                fault.emplace(QList<int>{1});
            w->cmdSave_Click();
        }
        EXPECT_EQ(dialogs.lastText(), c.text) << dialogs.lastText().toStdString();
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist")), before);
        Windows::unload(QStringLiteral("frmDrawing"));
        CloseDbConnection();
        disk.reset();
        OpenDatabase();
    }
}

// A notice that cannot be copied after the save: the record is stored, and that is what is said.
TEST_F(SaveTest, ASavedRecordWhoseNoticeCannotBeCopiedIsToldAsSaved)
{
    WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("TRUE"));
    WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("style2"));
    frmDrawing* w = open();
    ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON labelofdrawing "
                                                        "BEGIN SELECT RAISE(ABORT, '只读'); END")));
    fillNew(w, QStringLiteral("S-1"));
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdSave_Click();
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("记录已保存，但无法写入打印标签表，未打印。\r数据库拒绝了这次操作")))
        << dialogs.lastText().toStdString();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("rptInceptDrawing_2")));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
}
