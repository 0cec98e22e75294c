// Linked files of an outgoing record: copied under the issue number, stored with the record,
// shown again by the view; in modify mode removing needs a click on an item first.
#include "OutgoingFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace modGeneral;

class LinksTest : public OutgoingFixture
{
protected:
    QString writeDoc(const QString& name)
    {
        // Creates the docs folder under home() when needed and writes one byte, so the source file
        // exists and has content to copy.
        const QString docs = home() + QStringLiteral("/docs");
        QDir().mkpath(docs);
        QFile f(docs + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return f.fileName();
    }
    static void clickItem(frmOutfile* w, int row)
    {
        // The item is selected and itemClicked is emitted, as a user click would do; the window
        // reacts to the signal, not to the selection alone.
        QTreeWidgetItem* item = w->lvw->topLevelItem(row);
        item->setSelected(true);
        emit w->lvw->itemClicked(item, 0);
    }
};

TEST_F(LinksTest, LinksAreCopiedUnderTheIssueNumberStoredAndShownAgain)
{
    const QString docs = home() + QStringLiteral("/docs");
    QDir().mkpath(docs);
    QFile source(docs + QStringLiteral("/批复.txt"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("批复");
    source.close();

    frmOutfile* w = open();
    fillRequired(w);
    const QString number = field(w, 0)->text();
    // The next file dialog returns this path, so cmdAddLink_Click needs no user input.
    dialogs.filesNext({source.fileName()});
    w->cmdAddLink_Click();
    ASSERT_EQ(w->lvw->topLevelItemCount(), 1);
    // The copy goes into rf/ under the user folder, in a folder named after the issue number,
    // which is read from field 0 before the save.
    EXPECT_TRUE(QFile::exists(userFolder() + QStringLiteral("/rf/") + number + QStringLiteral("/批复.txt")));
    // Any question the save asks is answered No.
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    w->cmdSave_Click();
    EXPECT_FALSE(rows(QStringLiteral("outfile")).value(0).value("attachments").toString().isEmpty());
    // After the save, the list is cleared for the next record.
    EXPECT_EQ(w->lvw->topLevelItemCount(), 0) << "the next record starts without links";

    viewByQuery(w, QStringLiteral("会议通知"), number);
    ASSERT_EQ(w->lvw->topLevelItemCount(), 1);
    EXPECT_EQ(w->lvw->topLevelItem(0)->text(0), QStringLiteral("批复.txt"));
    // The labelofoutfile row also carries a non-empty attachments value.
    EXPECT_FALSE(rows(QStringLiteral("labelofoutfile")).value(0).value("attachments").toString().isEmpty());

    w->ModifyRecord();
    EXPECT_TRUE(w->cmdAddLink->isEnabled());
    // Modify mode enables adding at once, but removing stays off until an item is clicked.
    EXPECT_FALSE(w->cmdRemoveLink->isEnabled());
    QTreeWidgetItem* item = w->lvw->topLevelItem(0);
    item->setSelected(true);
    emit w->lvw->itemClicked(item, 0);
    EXPECT_TRUE(w->cmdRemoveLink->isEnabled());
}

TEST_F(LinksTest, TooManyLinksStopTheSaveAndStayListed)
{
    frmOutfile* w = open();
    // Twenty long names inserted straight into the list overflow the attachments value. The save
    // stops with the overflow message before writing any row and keeps both the list and the typed
    // fields.
    for (int i = 0; i < 20; ++i)
        w->lvw->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("一个很长的附件文件名称第%1号.doc").arg(i),
                                                                      QStringLiteral("/docs/%1/").arg(i)}));
    fillRequired(w);
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    w->cmdSave_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("溢出。链接了太多文件")));
    EXPECT_EQ(count(QStringLiteral("outfile")), 0);
    EXPECT_EQ(w->lvw->topLevelItemCount(), 20);
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("会议通知"));
}

TEST_F(LinksTest, ARemovedCopyOfAStoredRecordGoesOnlyWithTheSave)
{
    const QString source = writeDoc(QStringLiteral("批复.txt"));
    frmOutfile* w = open();
    fillRequired(w);
    const QString number = field(w, 0)->text();
    dialogs.filesNext({source});
    w->cmdAddLink_Click();
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    w->cmdSave_Click();
    const QString copy = userFolder() + QStringLiteral("/rf/") + number + QStringLiteral("/批复.txt");
    ASSERT_TRUE(QFile::exists(copy));
    // Views the saved record again, enters modify mode, clicks the first link and confirms its
    // removal. The list ends empty, while the file and the stored row are left for the save or the
    // abandon that follows.
    const auto viewAndRemove = [&] {
        viewByQuery(w, QStringLiteral("会议通知"), number);
        w->ModifyRecord();
        clickItem(w, 0);
        dialogs.answerNext(Dialogs::Answer::Yes);
        w->cmdRemoveLink_Click();
        EXPECT_EQ(w->lvw->topLevelItemCount(), 0);
    };

    viewAndRemove();
    dialogs.answerNext(Dialogs::Answer::Yes);  // 新增 asks before it drops the edit
    w->cmdAdd_Click();  // the edit abandoned
    // Abandoning the edit keeps both the copied file and the stored attachments value.
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_FALSE(rows(QStringLiteral("outfile")).first().value("attachments").toString().isEmpty());

    viewAndRemove();
    // This save commits the removal: the attachments value is emptied, the copy is deleted, and
    // the folder named after the issue number is removed too.
    w->cmdSave_Click();
    EXPECT_TRUE(rows(QStringLiteral("outfile")).first().value("attachments").toString().isEmpty());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(userFolder() + QStringLiteral("/rf/") + number));
}
