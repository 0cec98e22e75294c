// Linked files: opening them in the window's viewer or with their program, and removing links.
#include "IncomingFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTextBrowser>

using namespace modGeneral;

class LinksTest : public IncomingFixture
{
protected:
    void SetUp() override
    {
        IncomingFixture::SetUp();
        docs = home() + QStringLiteral("/docs");
        QDir().mkpath(docs);
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = docs + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Adds a link item (name, folder ending in "/") and double-clicks it.
    QTreeWidgetItem* addLink(frmInfile* w, const QString& name, const QString& folder)
    {
        auto* item = new QTreeWidgetItem(QStringList{name, folder});
        w->lvw->insertTopLevelItem(0, item);
        return item;
    }
    void doubleClick(frmInfile* w, QTreeWidgetItem* item)
    {
        emit w->lvw->itemClicked(item, 0);
        emit w->lvw->itemDoubleClicked(item, 0);
    }
    QString docs;
};

TEST_F(LinksTest, ViewerShowsTextHtmlAndImagesInsideTheWindow)
{
    FileViewerOn = true;
    write(QStringLiteral("note.txt"), QByteArray("第一行 UTF-8"));
    write(QStringLiteral("gbk.txt"), QByteArray("\xb9\xab\xce\xc4"));  // 公文 in GBK
    write(QStringLiteral("page.htm"),
          QByteArray("<html><head><meta charset=\"gb2312\"></head><body><p>\xcd\xa8\xd6\xaa</p>"
                     "<script>document.write('SCRIPTRAN')</script>"
                     "<img src=\"http://example.invalid/x.png\"></body></html>"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(docs + QStringLiteral("/pic.png")));
    frmInfile* w = open();
    const QString folder = docs + u'/';

    doubleClick(w, addLink(w, QStringLiteral("note.txt"), folder));
    EXPECT_TRUE(w->fraWeb->isVisible());
    EXPECT_EQ(w->WebBrowser1->browser()->toPlainText(), QStringLiteral("第一行 UTF-8"));
    EXPECT_EQ(w->LastOpenedLink, docs + QStringLiteral("/note.txt"));

    doubleClick(w, addLink(w, QStringLiteral("gbk.txt"), folder));
    EXPECT_EQ(w->WebBrowser1->browser()->toPlainText(), QStringLiteral("公文"));

    doubleClick(w, addLink(w, QStringLiteral("page.htm"), folder));
    const QString shown = w->WebBrowser1->browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("通知")));
    EXPECT_FALSE(shown.contains(QStringLiteral("SCRIPTRAN")));
    EXPECT_GE(w->WebBrowser1->browser()->refusedResources(), 1) << "the remote image is never fetched";

    doubleClick(w, addLink(w, QStringLiteral("pic.png"), folder));
    EXPECT_EQ(w->WebBrowser1->currentContent(), FileViewer::Content::Image);
    EXPECT_FALSE(w->WebBrowser1->imageLabel()->pixmap().isNull());
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(shell.opened.isEmpty());

    // The pane hidden and the same file again: shown again without reading it anew.
    w->imgSwitch_Click();
    EXPECT_FALSE(w->fraWeb->isVisible());
    QFile::remove(docs + QStringLiteral("/pic.png"));
    doubleClick(w, w->lvw->topLevelItem(0));
    EXPECT_TRUE(w->fraWeb->isVisible());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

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

    shell.openResult = false;
    dialogs.answerNext(Dialogs::Answer::Yes);
    doubleClick(w, item);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("对不起，打开文件失败！      "));
}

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
        dialogs.clear();
        dialogs.setDefaultAnswer(Dialogs::Answer::Yes);
        doubleClick(w, addLink(w, name, docs + u'/'));
        ASSERT_EQ(dialogs.shown.size(), 1) << name.toStdString();
        EXPECT_TRUE(dialogs.lastText().contains(docs + u'/' + name)) << name.toStdString();
        EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
    }
    EXPECT_TRUE(shell.opened.isEmpty());
}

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
    w->lvw_DblClick();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
