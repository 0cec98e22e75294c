// Linked files: opening them in the window's viewer or with their program, and removing links.
#include "IncomingFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTextBrowser>

using namespace modGeneral;

// Each test gets a docs folder under the fixture's home() to hold source files, plus helpers that
// build link items in the window's lvw list and fire its click signals directly, without a mouse.
class LinksTest : public IncomingFixture
{
protected:
    // IncomingFixture::SetUp runs first so that home() names the fixture's folder. mkpath creates
    // docs and any missing parents, and still succeeds when the folder already exists.
    void SetUp() override
    {
        IncomingFixture::SetUp();
        docs = home() + QStringLiteral("/docs");
        QDir().mkpath(docs);
    }
    // Writes the bytes to docs/name, replacing any earlier file of that name, and returns the full
    // path so tests can compare it with what the window reports.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = docs + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile is closed when it goes out of scope, so the bytes are on disk before any
        // caller uses the path.
        return path;
    }
    // Adds a link item (name, folder ending in "/") and double-clicks it.
    QTreeWidgetItem* addLink(frmInfile* w, const QString& name, const QString& folder)
    {
        // Column 0 holds the file name and column 1 its folder. listed() joins them as
        // text(1)+text(0), so the folder must end in a separator. Inserting at row 0 puts the
        // newest item first, so topLevelItem(0) is the item just added.
        auto* item = new QTreeWidgetItem(QStringList{name, folder});
        w->lvw->insertTopLevelItem(0, item);
        return item;
    }
    void doubleClick(frmInfile* w, QTreeWidgetItem* item)
    {
        // itemClicked is sent before itemDoubleClicked, as with a real mouse. The double-click
        // works on the clicked item: lvw_DblClick with no earlier click shows nothing, as
        // DoubleClickBeforeAnyItemWasClickedDoesNothing checks.
        emit w->lvw->itemClicked(item, 0);
        emit w->lvw->itemDoubleClicked(item, 0);
    }
    QString docs;
};

// With the viewer on, four kinds of file appear in the fraWeb pane with no dialog and no shell
// call. They are UTF-8 text, text in a legacy encoding, HTML whose meta charset is honoured while
// its script is not run and its remote image is refused, and a PNG shown as an image.
TEST_F(LinksTest, ViewerShowsTextHtmlAndImagesInsideTheWindow)
{
    FileViewerOn = true;
    write(QStringLiteral("note.txt"), QByteArray("第一行 UTF-8"));
    write(QStringLiteral("gbk.txt"), QByteArray("\xb9\xab\xce\xc4"));  // 公文 in GBK
    write(QStringLiteral("page.htm"),
          QByteArray("<html><head><meta charset=\"gb2312\"></head><body><p>\xcd\xa8\xd6\xaa</p>"
                     "<script>document.write('SCRIPTRAN')</script>"
                     "<img src=\"http://example.invalid/x.png\"></body></html>"));
    // The picture is built with QImage and saved, rather than written as raw bytes, so the file is
    // a real PNG; the viewer's pixmap must then come out non-null.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(docs + QStringLiteral("/pic.png")));
    frmInfile* w = open();
    const QString folder = docs + u'/';

    doubleClick(w, addLink(w, QStringLiteral("note.txt"), folder));
    EXPECT_TRUE(w->fraWeb->isVisible());
    EXPECT_EQ(w->WebBrowser1->browser()->toPlainText(), QStringLiteral("第一行 UTF-8"));
    // LastOpenedLink is the folder and name joined. VanishedFileGivesTheNotFoundMessage checks
    // that a failed open leaves it unchanged.
    EXPECT_EQ(w->LastOpenedLink, docs + QStringLiteral("/note.txt"));

    doubleClick(w, addLink(w, QStringLiteral("gbk.txt"), folder));
    EXPECT_EQ(w->WebBrowser1->browser()->toPlainText(), QStringLiteral("公文"));

    doubleClick(w, addLink(w, QStringLiteral("page.htm"), folder));
    const QString shown = w->WebBrowser1->browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("通知")));
    EXPECT_FALSE(shown.contains(QStringLiteral("SCRIPTRAN")));
    // refusedResources counts resources the browser declined to load; the img tag must add at
    // least one.
    EXPECT_GE(w->WebBrowser1->browser()->refusedResources(), 1) << "the remote image is never fetched";

    doubleClick(w, addLink(w, QStringLiteral("pic.png"), folder));
    EXPECT_EQ(w->WebBrowser1->currentContent(), FileViewer::Content::Image);
    EXPECT_FALSE(w->WebBrowser1->imageLabel()->pixmap().isNull());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty());

    // The pane hidden and the same file again: shown again without reading it anew.
    w->imgSwitch_Click();
    EXPECT_FALSE(w->fraWeb->isVisible());
    // The file is deleted before the repeat double-click. A fresh read would fail and raise the
    // not-found dialog, so an empty dialog list shows the pane was reshown from what it had
    // already loaded.
    QFile::remove(docs + QStringLiteral("/pic.png"));
    // topLevelItem(0) is pic.png, the item added last.
    doubleClick(w, w->lvw->topLevelItem(0));
    EXPECT_TRUE(w->fraWeb->isVisible());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A file the viewer does not show goes through a Yes/No question titled 打开目标文件 whose text ends
// with the full path. No leaves shell.opened empty, Yes passes the path to the shell, and a failed
// open gives the error text.
TEST_F(LinksTest, OtherFilesAreOfferedToTheirProgramNamingTheFullPath)
{
    FileViewerOn = true;
    const QString doc = write(QStringLiteral("报告.doc"), QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 binary"));
    frmInfile* w = open();
    QTreeWidgetItem* item = addLink(w, QStringLiteral("报告.doc"), docs + u'/');

    dialogs.answerNext(Dialogs::Answer::No);
    doubleClick(w, item);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("是否调用默认程序打开该关联文件？      \n") + doc);
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("打开目标文件"));
    EXPECT_TRUE(shell.opened.isEmpty());

    dialogs.answerNext(Dialogs::Answer::Yes);
    doubleClick(w, item);
    EXPECT_EQ(shell.opened, QStringList{doc});

    // With openResult false, the next shell open reports failure, so the window must answer with
    // its failure message.
    shell.openResult = false;
    dialogs.answerNext(Dialogs::Answer::Yes);
    doubleClick(w, item);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("对不起，打开文件失败！      "));
}

// Even with every question answered Yes, each of these four files produces exactly one exclamation
// dialog naming its path and never reaches the shell. The four are an .exe name, a shell script, a
// name with no extension and a .desktop entry.
TEST_F(LinksTest, ExecutableFilesAreNeverOpened)
{
    FileViewerOn = false;
    write(QStringLiteral("setup.exe"), QByteArray("MZ\x90\x00"));
    write(QStringLiteral("run.sh"), QByteArray("#!/bin/sh\necho hi\n"));
    write(QStringLiteral("readme"), QByteArray("\x7f" "ELF\x02\x01"));
    write(QStringLiteral("start.desktop"), QByteArray("[Desktop Entry]\nExec=sh\n"));
    frmInfile* w = open();
    for (const QString& name : {QStringLiteral("setup.exe"), QStringLiteral("run.sh"), QStringLiteral("readme"),
                                QStringLiteral("start.desktop")}) {
        // Clearing before each file makes shown.size() count only that file's dialog.
        dialogs.clear();
        dialogs.setDefaultAnswer(Dialogs::Answer::Yes);
        doubleClick(w, addLink(w, name, docs + u'/'));
        ASSERT_EQ(dialogs.shown.size(), 1) << name.toStdString();
        EXPECT_TRUE(dialogs.lastText().contains(docs + u'/' + name)) << name.toStdString();
        EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
    }
    EXPECT_TRUE(shell.opened.isEmpty());
}

// With FileViewerOn false even a plain text file goes to the question. Two double-clicks give two
// dialogs, and the pane never opens.
TEST_F(LinksTest, WithoutTheViewerEveryDoubleClickAsks)
{
    FileViewerOn = false;
    write(QStringLiteral("note.txt"), QByteArray("text"));
    frmInfile* w = open();
    QTreeWidgetItem* item = addLink(w, QStringLiteral("note.txt"), docs + u'/');
    doubleClick(w, item);
    doubleClick(w, item);
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_FALSE(w->fraWeb->isVisible());
}

// Opening a.txt first sets LastOpenedLink. The missing gone.txt then gives the 错误 dialog and
// leaves that path in place.
TEST_F(LinksTest, VanishedFileGivesTheNotFoundMessage)
{
    FileViewerOn = true;
    write(QStringLiteral("a.txt"), QByteArray("a"));
    frmInfile* w = open();
    doubleClick(w, addLink(w, QStringLiteral("a.txt"), docs + u'/'));
    const QString opened = w->LastOpenedLink;
    doubleClick(w, addLink(w, QStringLiteral("gone.txt"), docs + u'/'));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("未找到文件指定文件，请确定文件未被删除。  "));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("错误"));
    EXPECT_EQ(w->LastOpenedLink, opened);
}

TEST_F(LinksTest, DoubleClickBeforeAnyItemWasClickedDoesNothing)
{
    frmInfile* w = open();
    addLink(w, QStringLiteral("a.txt"), docs + u'/');
    // The handler is called directly with no itemClicked beforehand, so no item has been picked
    // and nothing may be shown.
    w->lvw_DblClick();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// rf() is the folder under userFolder() that receives copies of linked files, one subfolder per
// record number. listed() returns each item as folder plus name, in list order.
class LinkListTest : public LinksTest
{
protected:
    QString rf() const { return userFolder() + QStringLiteral("/rf"); }
    QStringList listed(frmInfile* w) const
    {
        QStringList out;
        for (int i = 0; i < w->lvw->topLevelItemCount(); ++i)
            out << w->lvw->topLevelItem(i)->text(1) + w->lvw->topLevelItem(i)->text(0);
        return out;
    }
    // The item is made current and selected before itemClicked is emitted. Tests then read
    // cmdRemoveLink's enabled state, which follows the clicked item.
    void selectItem(frmInfile* w, int row)
    {
        QTreeWidgetItem* item = w->lvw->topLevelItem(row);
        w->lvw->setCurrentItem(item);
        item->setSelected(true);
        emit w->lvw->itemClicked(item, 0);
    }
};

// cmdAddLink copies each chosen file into rf/<number>/ and lists it with the folder "<number>/".
// Each file goes on top, so choosing a then b lists b first. A refresh reads the stored string
// back as a before b.
TEST_F(LinkListTest, LinkedFilesAreCopiedStoredAndShownAgain)
{
    const QString a = write(QStringLiteral("a.doc"), QByteArray("A"));
    const QString b = write(QStringLiteral("b.txt"), QByteArray("B"));
    frmInfile* w = open();
    const QString number = field(w, 0)->text();
    dialogs.filesNext({a, b});
    w->cmdAddLink_Click();
    EXPECT_EQ(listed(w), (QStringList{number + QStringLiteral("/b.txt"), number + QStringLiteral("/a.doc")}));
    EXPECT_TRUE(QFile::exists(rf() + u'/' + number + QStringLiteral("/a.doc")));

    fillRequired(w);
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    w->cmdSave_Click();
    const QString stored = rows(QStringLiteral("infile")).first().value("attachments").toString();
    EXPECT_FALSE(stored.isEmpty());

    QueryRecordName = QStringLiteral("会议通知");
    QueryRecordNo = number;
    w->cmdRefresh_Click();
    // Read back in the stored order (the list's last item first).
    EXPECT_EQ(listed(w), (QStringList{number + QStringLiteral("/a.doc"), number + QStringLiteral("/b.txt")}));
    // The labelofinfile table receives a non-empty attachments value as well.
    EXPECT_EQ(rows(QStringLiteral("labelofinfile")).first().value("attachments").toString().isEmpty(), false);
}

TEST_F(LinkListTest, StoredLinkStringsOfEveryOldFormAreShown)
{
    struct Case {
        QString stored;
        int items;
    };
    // The old stored forms are a folder followed by ^-separated names, full paths joined by ^, a
    // single full path, and an empty string. They give 2, 2, 1 and 0 items.
    const Case cases[] = {
        {QStringLiteral("C:\\x\\^a.doc^b.doc"), 2},
        {QStringLiteral("C:\\x\\a.doc^D:\\y\\b.doc"), 2},
        {QStringLiteral("C:\\x\\a.doc"), 1},
        {QString(), 0},
    };
    int n = 0;
    QList<QVariantMap> records;
    for (const Case& c : cases)
        records << record({{QStringLiteral("inceptno"), QStringLiteral("N-%1").arg(++n)}, {QStringLiteral("Attachments"), c.stored}});
    insertRows(QStringLiteral("infile"), records);
    frmInfile* w = open();
    // n restarts so the queried numbers N-1 to N-4 match the inserted records in case order.
    n = 0;
    for (const Case& c : cases) {
        QueryRecordName = QStringLiteral("通知");
        QueryRecordNo = QStringLiteral("N-%1").arg(++n);
        w->cmdRefresh_Click();
        EXPECT_EQ(w->lvw->topLevelItemCount(), c.items) << c.stored.toStdString();
    }
    // A link of another machine's disk is simply not found.
    QueryRecordNo = QStringLiteral("N-3");
    w->cmdRefresh_Click();
    // N-3 holds one drive-letter path that does not exist on this disk, so double-clicking its
    // only item reaches the not-found message.
    doubleClick(w, w->lvw->topLevelItem(0));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("未找到文件指定文件，请确定文件未被删除。  "));
}

// A question comes only for the record's own copy under rf/<number>. A source elsewhere, or
// another record's copy, just loses its list item, with no dialog and no file deleted.
TEST_F(LinkListTest, RemovingALinkDeletesOnlyTheRecordsOwnCopy)
{
    const QString a = write(QStringLiteral("a.doc"), QByteArray("A"));
    frmInfile* w = open();
    const QString number = field(w, 0)->text();
    dialogs.filesNext({a});
    w->cmdAddLink_Click();
    const QString copy = rf() + u'/' + number + QStringLiteral("/a.doc");
    ASSERT_TRUE(QFile::exists(copy));
    // A source outside rf and a copy of another record.
    QDir().mkpath(rf() + QStringLiteral("/其他编号"));
    const QString other = rf() + QStringLiteral("/其他编号/c.doc");
    // The temporary QFile creates an empty file and closes at the end of the statement.
    QFile(other).open(QIODevice::WriteOnly);
    // The folder is given relative to rf, as the window's own items are, so this item points into
    // another number's folder.
    addLink(w, QStringLiteral("c.doc"), QStringLiteral("其他编号/"));
    addLink(w, QStringLiteral("a.doc"), docs + u'/');
    // Because each item goes on top, row 0 is the docs source, row 1 the other record's copy and
    // row 2 the record's own copy.
    ASSERT_EQ(w->lvw->topLevelItemCount(), 3);

    selectItem(w, 0);  // the source in docs: only the item goes
    EXPECT_TRUE(w->cmdRemoveLink->isEnabled());
    w->cmdRemoveLink_Click();
    EXPECT_TRUE(QFile::exists(a));
    // After a removal the button stays off until another item is clicked.
    EXPECT_FALSE(w->cmdRemoveLink->isEnabled());
    selectItem(w, 0);  // another record's copy: only the item goes
    w->cmdRemoveLink_Click();
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    selectItem(w, 0);  // the record's own copy: asked, No keeps everything
    dialogs.answerNext(Dialogs::Answer::No);
    w->cmdRemoveLink_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("移除操作将删除备份在Ledgerkeeper文件夹中的相应文件，继续？    "));
    EXPECT_EQ(w->lvw->topLevelItemCount(), 1);
    EXPECT_TRUE(QFile::exists(copy));
    selectItem(w, 0);
    dialogs.answerNext(Dialogs::Answer::Yes);
    w->cmdRemoveLink_Click();
    EXPECT_EQ(w->lvw->topLevelItemCount(), 0);
    EXPECT_FALSE(QFile::exists(copy));

    // Saved without links, the empty copy folder goes too.
    fillRequired(w);
    w->cmdSave_Click();
    // Saving with no links left also removes the emptied rf/<number> folder.
    EXPECT_FALSE(QFileInfo::exists(rf() + u'/' + number));
}

TEST_F(LinkListTest, WhileBrowsingAClickedItemCannotBeRemoved)
{
    insertRows(QStringLiteral("infile"), {record({{QStringLiteral("Attachments"), QStringLiteral("C:\\x\\a.doc")}})});
    frmInfile* w = open();
    QueryRecordName = QStringLiteral("通知");
    QueryRecordNo = QStringLiteral("Co.-I-R1-N1-(2004)001");
    w->cmdRefresh_Click();
    selectItem(w, 0);
    // While a stored record is only being browsed, clicking an item leaves cmdRemoveLink disabled.
    EXPECT_FALSE(w->cmdRemoveLink->isEnabled());
}

// Twenty long names in distinct folders overflow the stored link string. The save shows the
// overflow message, writes no row and keeps the list, the typed fields and the status as they
// were.
TEST_F(LinkListTest, TooManyLinksStopTheSaveAndStayListed)
{
    frmInfile* w = open();
    for (int i = 0; i < 20; ++i)
        addLink(w, QStringLiteral("一个很长的附件文件名称第%1号.doc").arg(i), docs + QStringLiteral("/%1/").arg(i));
    fillRequired(w);
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    w->cmdSave_Click();
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("溢出。链接了太多文件")));
    EXPECT_EQ(count(QStringLiteral("infile")), 0) << "no record without its links";
    EXPECT_EQ(w->lvw->topLevelItemCount(), 20);
    EXPECT_EQ(field(w, 5)->text(), QStringLiteral("会议通知"));
    EXPECT_EQ(status(), QStringLiteral("编辑新记录"));

    // With fewer links the same record is stored with them.
    for (int i = 0; i < 17; ++i)
        delete w->lvw->topLevelItem(0);
    // Three links remain after deleting 17, and the same form now saves without being refilled.
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("infile")), 1);
    EXPECT_FALSE(rows(QStringLiteral("infile")).first().value("attachments").toString().isEmpty());
}

// A stored record's copy leaves the disk only when the record is saved without it. Abandoning the
// edit through cmdAdd keeps both the file and the stored attachments string.
TEST_F(LinkListTest, ARemovedCopyOfAStoredRecordGoesOnlyWithTheSave)
{
    const QString a = write(QStringLiteral("a.doc"), QByteArray("A"));
    frmInfile* w = open();
    const QString number = field(w, 0)->text();
    dialogs.filesNext({a});
    w->cmdAddLink_Click();
    fillRequired(w);
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    w->cmdSave_Click();
    const QString copy = rf() + u'/' + number + QStringLiteral("/a.doc");
    const QString stored = rows(QStringLiteral("infile")).first().value("attachments").toString();
    ASSERT_TRUE(QFile::exists(copy));
    const auto viewAndRemove = [&] {
        QueryRecordName = QStringLiteral("会议通知");
        QueryRecordNo = number;
        w->cmdRefresh_Click();
        // ModifyRecord turns the browsed record into an edit; without it cmdRemoveLink would stay
        // off, as WhileBrowsingAClickedItemCannotBeRemoved shows.
        w->ModifyRecord();
        selectItem(w, 0);
        dialogs.answerNext(Dialogs::Answer::Yes);
        w->cmdRemoveLink_Click();
        EXPECT_EQ(w->lvw->topLevelItemCount(), 0);
    };

    // The edit abandoned (a new record): the stored record keeps its file.
    viewAndRemove();
    EXPECT_TRUE(QFile::exists(copy));
    dialogs.answerNext(Dialogs::Answer::Yes);  // 新增 asks before it drops the edit
    w->cmdAdd_Click();
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(rows(QStringLiteral("infile")).first().value("attachments").toString(), stored);

    // Saved without the link: the copy and its emptied folder go.
    viewAndRemove();
    w->cmdSave_Click();
    EXPECT_EQ(rows(QStringLiteral("infile")).first().value("attachments").toString(), QString());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(rf() + u'/' + number));
}

TEST_F(LinksTest, StartPageIsLoadedIntoTheHiddenViewer)
{
    FileViewerOn = true;
    const QString page = write(QStringLiteral("About.htm"), QByteArray("<html><body>欢迎</body></html>"));
    // The URL is lowercased and ends in a slash. The viewer must still resolve it to the written
    // path exactly, load its text, and keep fraWeb hidden.
    AboutPageUrl = QStringLiteral("file://") + page.toLower() + u'/';
    frmInfile* w = open();
    EXPECT_EQ(w->WebBrowser1->currentPath(), page);
    EXPECT_FALSE(w->fraWeb->isVisible());
    EXPECT_TRUE(w->WebBrowser1->browser()->toPlainText().contains(QStringLiteral("欢迎")));
}

// Copies made for a record that is dropped unsaved go with it, so the next record of the same
// number copies files of the same names again; a stored record keeps its copies.
TEST_F(LinkListTest, ARecordDroppedUnsavedTakesItsCopiesAlong)
{
    const QString a = write(QStringLiteral("a.doc"), QByteArray("A"));
    frmInfile* w = open();
    const QString number = field(w, 0)->text();
    const QString copy = rf() + u'/' + number + QStringLiteral("/a.doc");
    dialogs.filesNext({a});
    w->cmdAddLink_Click();
    ASSERT_TRUE(QFile::exists(copy));

    dialogs.answerNext(Dialogs::Answer::Yes);
    // Yes drops the unsaved record. Its copy and the emptied folder are deleted, and the form
    // offers the same number again.
    w->cmdAdd_Click();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(rf() + u'/' + number)) << "the emptied folder goes too";
    ASSERT_EQ(field(w, 0)->text(), number);

    dialogs.clear();
    dialogs.filesNext({a});
    w->cmdAddLink_Click();
    // Because the old copy is gone, the file is copied again under its own name, with no clash and
    // no question.
    EXPECT_EQ(listed(w), QStringList{number + QStringLiteral("/a.doc")}) << "copied, not linked at its source";
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Stored: the copy is the record's own and stays through the next record.
    fillRequired(w);
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("infile")), 1);
    w->cmdAdd_Click();
    // The stored record's copy survives cmdAdd, unlike the unsaved one earlier in this test.
    EXPECT_TRUE(QFile::exists(copy));

    // Closing the window drops the copies of the new record on screen.
    const QString next = field(w, 0)->text();
    ASSERT_NE(next, number);
    dialogs.filesNext({a});
    w->cmdAddLink_Click();
    ASSERT_TRUE(QFile::exists(rf() + u'/' + next + QStringLiteral("/a.doc")));
    dialogs.answerNext(Dialogs::Answer::Yes);
    // Unloading asks just as cmdAdd does. Yes closes the window and deletes the new record's
    // folder, while the stored record's copy stays.
    Windows::unload(QStringLiteral("frmInfile"));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmInfile")));
    EXPECT_FALSE(QFileInfo::exists(rf() + u'/' + next));
    EXPECT_TRUE(QFile::exists(copy));
}

// Copies go to a folder named after the number the record had when the file was linked. A record
// renumbered afterwards keeps its copies there, and a later record that gets the number again
// copies a file of the same name beside them under a free name: each opens its own file.
TEST_F(LinkListTest, ALaterRecordWithARenumberedRecordsOldNumberGetsItsOwnCopy)
{
    FileViewerOn = true;
    const QString first = write(QStringLiteral("附件说明.txt"), QByteArray("第一份"));
    QDir().mkpath(docs + QStringLiteral("/later"));
    const QString second = write(QStringLiteral("later/附件说明.txt"), QByteArray("第二份"));
    frmInfile* w = open();
    const QString number = field(w, 0)->text();
    dialogs.filesNext({first});
    w->cmdAddLink_Click();
    // Appending Y renumbers the record after its copy was made in rf/<number>, so the copy stays
    // in the old number's folder.
    field(w, 0)->setText(number + u'Y');
    fillRequired(w, QStringLiteral("改号的记录"));
    dialogs.setDefaultAnswer(Dialogs::Answer::No);
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("infile")), 1);

    field(w, 0)->setText(number);  // the number is free again
    dialogs.clear();
    dialogs.filesNext({second});
    w->cmdAddLink_Click();
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    // rf/<number>/附件说明.txt still belongs to the renumbered record, so the second copy takes the
    // free name with (2) before the extension.
    EXPECT_EQ(listed(w), QStringList{number + QStringLiteral("/附件说明(2).txt")});
    fillRequired(w, QStringLiteral("后来的记录"));
    w->cmdSave_Click();
    ASSERT_EQ(count(QStringLiteral("infile")), 2);

    const struct {
        QString name, number;
        QString content;
    } records[] = {
        {QStringLiteral("改号的记录"), number + u'Y', QStringLiteral("第一份")},
        {QStringLiteral("后来的记录"), number, QStringLiteral("第二份")},
    };
    for (const auto& r : records) {
        QueryRecordName = r.name;
        QueryRecordNo = r.number;
        w->cmdRefresh_Click();
        ASSERT_EQ(w->lvw->topLevelItemCount(), 1) << r.name.toStdString();
        doubleClick(w, w->lvw->topLevelItem(0));
        EXPECT_EQ(w->WebBrowser1->browser()->toPlainText(), r.content) << r.name.toStdString();
        // Each record opens its own content from under rf, so neither record reaches the other's
        // copy.
        EXPECT_TRUE(w->LastOpenedLink.startsWith(rf() + u'/')) << w->LastOpenedLink.toStdString();
    }
}
