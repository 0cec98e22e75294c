/*
 * Test helpers for the settings window opened over the real main window: they write kd.ini as
 * encoded bytes and read them back, open and close the window, act on its class tree through the
 * main window's menu handler, and read the user's record and database. Calls that reach the window
 * through window() or select need a window that open has made and closeWindow has not yet removed.
 */
#include "OptionsFixture.h"

#include "config/ClassLists.h"
#include "config/OptionPages.h"
#include "config/frmRepair.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/CodePage.h"
#include "platform/Database.h"
#include "shell/frmCheckPass.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTreeWidget>

void OptionsFixture::SetUp()
{
    // The main-window setup runs first, so frmRestore is added to standIns only once the base
    // fixture is in place.
    MainWindowFixture::SetUp();
    standIns.add(QStringLiteral("frmRestore"), Windows::Kind::TopLevel);
}

QByteArray OptionsFixture::gbk(const QString& text)
{
    // Each LF becomes CR LF before encoding, so "a\nb" is written as a, CR, LF, b; a CR already in
    // the text is left where it is.
    QString t = text;
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return CodePage::fromUnicode(t);
}

void OptionsFixture::writeIni(const QString& text)
{
    QFile f(kdIni());
    // ASSERT_TRUE only returns from this helper, so when the open fails nothing is written, and
    // the test goes on with the failure recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(gbk(text));
}

QByteArray OptionsFixture::iniBytes() const
{
    QFile f(kdIni());
    // A file that cannot be opened gives an empty array, just as an empty file does.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

frmOptions* OptionsFixture::open(int page)
{
    frmOptions* w = frmOptions::OpenWithoutPassword(page);
    // Lets the work the window queued while opening run before the test looks at it; the check
    // does not stop the test, so a null can still reach the caller.
    QApplication::processEvents();
    EXPECT_NE(w, nullptr);
    return w;
}

frmOptions* OptionsFixture::window() const
{
    return Windows::find<frmOptions>(QStringLiteral("frmOptions"));
}

void OptionsFixture::closeWindow()
{
    Windows::unload(QStringLiteral("frmOptions"));
    // Delivers posted deferred deletions now instead of at a later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTreeWidgetItem* OptionsFixture::select(const QString& key)
{
    QTreeWidget* tree = window()->classTreePage->TreeView1;
    QTreeWidgetItem* node = ClassLists::FindNode(tree, key);
    // When the key is not found the test fails with the key in its message, and the tree loses its
    // current item.
    EXPECT_NE(node, nullptr) << key.toStdString();
    tree->setCurrentItem(node);
    return node;
}

void OptionsFixture::menu(const char* button)
{
    main->M_Option_Click(QLatin1String(button));
}

void OptionsFixture::addNode(const QString& key, const char* button, const QString& text)
{
    // The answer is queued before the button is pressed, so it is ready for the input box that the
    // button asks with.
    dialogs.inputNext(text);
    select(key);
    menu(button);
}

QStringList OptionsFixture::childTexts(const QString& key)
{
    QStringList texts;
    // A key with no node in the tree gives an empty list.
    if (QTreeWidgetItem* node = ClassLists::FindNode(window()->classTreePage->TreeView1, key))
        for (int i = 0; i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
    return texts;
}

QString OptionsFixture::userSN() const
{
    return modGeneral::ReadUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"));
}

QStringList OptionsFixture::column(const QString& sql)
{
    QStringList values;
    // A query that fails gives no rows, and so an empty list.
    if (const auto rows = Db::query(modGeneral::DbConnection(), sql))
        for (int r = 0; r < rows->recordCount(); ++r)
            values << rows->value(r, 0).toString();
    return values;
}

QString OptionsFixture::knownIni()
{
    return QStringLiteral(
        "[Load]\n"
        "Phase=2003,2004\n"
        "LoadingYear=LocalYear\n"
        "[FileType]\n"
        "InceptType^1=收文甲,收文乙\n"
        "InceptType^Count=1\n"
        "IssueType^1=发文甲\n"
        "IssueType^Count=1\n"
        "InceptTypeCount=2\n"
        "IssueTypeCount=1\n"
        "[FileClass]\n"
        "in-0^1=通知,会议通知\n"
        "in-0^Count=1\n"
        "in-1^1=函\n"
        "in-1^Count=1\n"
        "out-0^1=通知\n"
        "out-0^Count=1\n"
        "[Drawing]\n"
        "DrawingLocal^1=J01,J02\n"
        "DrawingLocal^Count=1\n"
        "DrawingSpecialist^1=结构\n"
        "DrawingSpecialist^Count=1\n"
        "InceptDrawingUnit^Count=0\n"
        "DrawingRequisitionNoStyle=图纸-\n"
        "[No-Rule]\n"
        "Comp=Co.\n"
        "In-Out=I,O\n"
        "Type^1=A,B,C\n"
        "Type^Count=1\n"
        "Class^1=T,M,H\n"
        "Class^Count=1\n"
        "AroundSetNo=False\n"
        "LinkSymbol=-\n"
        "NoEndSymbol=号\n"
        "NoDigitsCount=3\n"
        "BoolInsertYear=True\n"
        "Locked=True\n"
        "[No-Style]\n"
        "In-0-0=stale\n"
        "[Report]\n"
        "ReportStyle=Manual_Word\n"
        "In_T=/t/in.docx\n"
        "Out_T=\n"
        "Draw_T=/t/draw.docx\n"
        "AlwaysPrintLabel=True\n"
        "[Login]\n"
        "UserCo=某单位\n"
        "UserName=张三\n"
        "Pass=True\n"
        "DumpData=TRUE\n"
        "FirstSendTo=甲单位\n"
        "CopyTo=乙单位\n"
        "DrawingVisible=False\n"
        "[Tips]\n"
        "Show=1\n"
        "[AutoFillItem]\n"
        "List^1=常用,短语\n"
        "List^Count=1\n"
        "[Other]\n"
        "DataStructureUpdate=040404，25，30，28\n"
        "AlarmOnEmptyNo=True\n"
        "IntervalDate=True\n"
        "DefineTimeForIncept=False\n"
        "DefineTimeForIssue=True\n"
        "AutoCompressDB=True\n"
        "CompressDBIntervaldate=-7\n"
        "LastCompressDate=2004-01-02\n"
        "AutoCopyInQuery=False\n"
        "ViewFileWithMe=True\n"
        "IntervalDateCount= 3\n"
        "DelayMinutes=5\n"
        "nNewRecordDate=7\n"
        "NewRecordImgDir=/m/new.gif\n"
        "TagByFontColor=False\n"
        "TagByImage=True\n"
        "Obsolete=gone\n"
        "[backup]\n"
        "dir=/b/file.dat\n");
}

frmRepair* OptionsFixture::openRepair()
{
    main->M_Tool_RepairIni_Click();
    auto* pass = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
    EXPECT_NE(pass, nullptr);
    if (!pass)
        return nullptr;
    // Enter submits the password; the event pass that follows lets the repair window open before
    // the lookup, which is null when it never opened.
    pass->txtPass->setText(QStringLiteral("secret"));
    QTest::keyClick(pass->txtPass, Qt::Key_Return);
    QCoreApplication::processEvents();
    return Windows::find<frmRepair>(QStringLiteral("frmRepair"));
}
