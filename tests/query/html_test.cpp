// The HTML page of a result list: its exact text, escaping, marking of new records, hidden
// columns, and the save command writing GBK bytes and remembering its folder.
#include "QueryFixture.h"

#include "platform/CodePage.h"
#include "query/ExportListToHtml.h"
#include "query/QueryRows.h"

#include "core/Twips.h"
#include "platform/Clock.h"
#include "support/OrdinaryUser.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QTemporaryDir>

using namespace modGeneral;

namespace {

// Each line of the page ends in a carriage return and line feed, so the expected texts are joined
// with this rather than "\n", and the exact comparison would fail on a bare newline.
const QString CRLF = QStringLiteral("\r\n");

// Builds a fixed incoming-kind input with today 2004-08-28 and a seven-day window, so the whole
// page text follows from it. The third row is unchecked, and the known page shows that unchecked
// rows stay off it.
HtmlPageInput knownList()
{
    HtmlPageInput in;
    in.title = in.heading = QStringLiteral("收文索引");
    in.columns = QueryRows::QueryColumns(KeywordQuery::Kind::Incoming);
    in.columns[2].width = 0;  // 来文号 hidden
    // Each row holds its cells, a second string left empty here, and its checked flag. Row one
    // (2004-08-22, today − 6) is new, row two (2004-08-21, today − 7) is not, and row three is
    // dated today but unchecked.
    in.rows = {
        {{QStringLiteral("通知"), QStringLiteral("N1"), QStringLiteral("原1"), QStringLiteral("2004-08-22"),
          QStringLiteral("摘要"), QString(), QStringLiteral("Root1-Node1"), QStringLiteral("(通知)")},
         QString(), true},
        {{QStringLiteral(" 报告 "), QStringLiteral("N2"), QString(), QStringLiteral("2004-08-21"), QStringLiteral("  "),
          QStringLiteral("已办"), QStringLiteral("Root1-Node1"), QString()},
         QString(), true},
        {{QStringLiteral("未选"), QStringLiteral("N3"), QString(), QStringLiteral("2004-08-28"), QString(), QString(),
          QString(), QString()},
         QString(), false},
    };
    // This count is printed as "下表记录共 2 条" above the table, and it matches the two checked rows.
    in.rowCount = 2;
    // A record is new when its date is later than today minus this many days: 2004-08-28 − 7 =
    // 2004-08-21, so 08-22 is marked and 08-21 is not.
    in.days = 7;
    in.markerImage = QStringLiteral("new.gif");
    // True puts the marker image after the first cell's text, and false colours every cell of a
    // new row instead.
    in.markByImage = true;
    in.today = QDate(2004, 8, 28);
    // These two numbers appear as "3.1" in the right-aligned line at the top of the page.
    in.majorVersion = 3;
    in.minorVersion = 1;
    return in;
}

// The page up to the opening of the table. The title goes into both <title> and the heading, the
// date line comes from today, and setting is the paragraph describing the marking, which differs
// between image and font marking.
QString expectedHead(const QString& title, const QString& setting)
{
    return QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF + QStringLiteral("<title>") + title +
           QStringLiteral("</title>") + CRLF +
           QStringLiteral("<meta http-equiv=Content-Type content=text/html; charset=gb2312>") + CRLF +
           QStringLiteral("<style type=text/css>") + CRLF + QStringLiteral("<!--") + CRLF +
           QStringLiteral(".FontStyle {  font-family: 宋体; font-size: 9pt; font-style: normal; Color: #000000; text-decoration: none}") +
           CRLF + QStringLiteral("-->") + CRLF + QStringLiteral("</style></head>") + CRLF +
           QStringLiteral("<body bgColor=#FFFFFF>") + CRLF +
           QStringLiteral("<p align=right><td bgColor=#ffffff><font class=fontstyle><font Color=#339900>Ledgerkeeper 3.1</font></font></td></p>") +
           CRLF + QStringLiteral("<p align=center><td bgColor=#FFFFFF><font face=黑体 size=+3 Color=#000000>") + title +
           QStringLiteral("</font></td></p>") + CRLF +
           QStringLiteral("<p align=center><td bgColor=#FFFFFF><font face=宋体 size=3 Color=#00000>（截至 2004-08-28）</font></td></p>") +
           CRLF +
           QStringLiteral("<p font face=宋体 class=fontstyle>    &nbsp;&nbsp;&nbsp;&nbsp;本网页由 Ledgerkeeper 自动生成。下表各列宽度取决于查询列表中相应列的宽度，隐藏某列仅需将该列宽度设为零！<br>&nbsp;&nbsp;&nbsp;&nbsp;软件对<font Color=#000000> 新记录 </font>可以采取 <font Color=#339900>图像或字体颜色</font> 两种方式进行标记。当前系统设置如下：</font><br>") +
           setting +
           QStringLiteral("<div><p align=right><font face=宋体 class=fontstyle><font Color=#000000>下表记录共 2 条。</font></p></div>") +
           QStringLiteral("<table width=100% border=1 cellspacing=0 cellpadding=0 height=22>") + CRLF;
}

// The setting paragraph for image marking with a seven-day window.
const QString kImageSetting = QStringLiteral(
    "<font face=宋体 class=fontstyle><font Color=#339900>&nbsp;&nbsp;&nbsp;&nbsp;● 标记方式：图像标记。<br>&nbsp;&nbsp;&nbsp;&nbsp;● 新记录范围：新记录下限日期为当前日期前推 7 天。</font></font></p>");

// The header of the six visible columns, with the hidden third column left out. The width
// percentages add up to 100 (24 + 16 + 9.6 + 24 + 16 + 10.4).
const QString kHeaderRow = QStringLiteral("<tr>\r\n<tr bgColor=#FFFFFF>"
                                          "<td height=28 width=24% class=FontStyle align=center>文件名称</td>"
                                          "<td height=28 width=16% class=FontStyle align=center>收文编号</td>"
                                          "<td height=28 width=9.6% class=FontStyle align=center>收文日期</td>"
                                          "<td height=28 width=24% class=FontStyle align=center>备注或提要</td>"
                                          "<td height=28 width=16% class=FontStyle align=center>处理结果</td>"
                                          "<td height=28 width=10.4% class=FontStyle align=center>存档分类</td>"
                                          "</tr></tr>\r\n");

const QString kFooter =
    QStringLiteral("</table>\r\n<br><br><div><p align=center><font class=fontstyle ><font Color=#339900>"
                   "建议采用网页浏览器 800×600分辨率 进行浏览<br><br></font></p></tr></div></body>\r\n</html>\r\n");

// A data cell after the first one: numbers, dates and the filing class are centred, and texts are
// left-aligned. The first cell has its own form with no align attribute.
QString cell(const QString& align, const QString& text)
{
    return QStringLiteral("<td height=24 class=FontStyle align=") + align + QStringLiteral(" >") + text +
           QStringLiteral("</td>") + CRLF;
}

}  // namespace

TEST(HtmlPage, KnownListGivesTheExactPage)
{
    // The hidden column's "原1" never appears, and neither does the unchecked third row.
    const QString expected =
        expectedHead(QStringLiteral("收文索引"), kImageSetting) + kHeaderRow +
        // New (dated today − 6): the marker image after the first cell's text.
        QStringLiteral("<tr>\r\n<td height=24 class=FontStyle>通知 <img src=\"new.gif\" width=36 height=12></td>\r\n") +
        cell(QStringLiteral("Center"), QStringLiteral("N1")) + cell(QStringLiteral("Center"), QStringLiteral("2004-08-22")) +
        cell(QStringLiteral("Left"), QStringLiteral("摘要")) + cell(QStringLiteral("Left"), QStringLiteral("/")) +
        cell(QStringLiteral("Center"), QStringLiteral("Root1-Node1")) + QStringLiteral("</tr>\r\n") +
        // Not new (today − 7); blanks only become "/", the first cell is trimmed.
        QStringLiteral("<tr>\r\n<td height=24 class=FontStyle>报告</td>\r\n") +
        cell(QStringLiteral("Center"), QStringLiteral("N2")) + cell(QStringLiteral("Center"), QStringLiteral("2004-08-21")) +
        cell(QStringLiteral("Left"), QStringLiteral("/")) + cell(QStringLiteral("Left"), QStringLiteral("已办")) +
        cell(QStringLiteral("Center"), QStringLiteral("Root1-Node1")) + QStringLiteral("</tr>\r\n") + kFooter;
    // BuildHtmlPage returns an optional, and the all-hidden test shows it coming back empty.
    const auto page = BuildHtmlPage(knownList());
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, expected);
}

TEST(HtmlPage, TextsWithMarkupSignsAreEscapedAndOnlyThose)
{
    HtmlPageInput in = knownList();
    // The title feeds both the <title> element and the heading, so its ampersand has to be escaped
    // in both places.
    in.title = in.heading = QStringLiteral("A&B");
    // The first cell of the new row is escaped before the marker image tag is appended, so only
    // the image stays markup.
    in.rows[0].cells[0] = QStringLiteral("<b>合同</b>");
    // Double quotes in a cell become &quot;, and the Chinese text passes through unchanged.
    in.rows[1].cells[5] = QStringLiteral("R&D \"甲\"");
    const QString page = *BuildHtmlPage(in);
    EXPECT_TRUE(page.contains(QStringLiteral("<title>A&amp;B</title>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td height=24 class=FontStyle>&lt;b&gt;合同&lt;/b&gt; <img src=\"new.gif\"")));
    EXPECT_TRUE(page.contains(cell(QStringLiteral("Left"), QStringLiteral("R&amp;D &quot;甲&quot;"))));
    // No raw tag from the data survives anywhere in the page.
    EXPECT_FALSE(page.contains(QStringLiteral("<b>合同")));

    // The marker image's name stays one quoted attribute value whatever it holds.
    in.markerImage = QStringLiteral("new x.gif onerror=\"alert(1)\" <b>");
    // The quote inside the name is escaped, so it cannot close the src value early, and the angle
    // brackets are escaped as well.
    const QString marked = *BuildHtmlPage(in);
    EXPECT_TRUE(marked.contains(QStringLiteral("<img src=\"new x.gif onerror=&quot;alert(1)&quot; &lt;b&gt;\" width=36 height=12>")))
        << marked.toStdString();
}

TEST(HtmlPage, FontMarkingColoursEveryCellOfANewRowAndNoneOfAnOldOne)
{
    HtmlPageInput in = knownList();
    in.markByImage = false;
    const QString page = *BuildHtmlPage(in);
    // The setting paragraph switches to describe font-colour marking and keeps the same day count.
    EXPECT_TRUE(page.contains(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;● 标记方式：字体颜色(蓝色)标记。&nbsp;&nbsp;● 新记录范围：新记录下限日期为当前日期前推 7 天。</font></font></p>")));
    // Each cell of the new row, including centred ones, has its text wrapped in the blue font.
    EXPECT_TRUE(page.contains(QStringLiteral("<td height=24 class=FontStyle><font Color=#3333FF>通知</font></td>\r\n"
                                             "<td height=24 class=FontStyle align=Center ><font Color=#3333FF>N1</font></td>\r\n")));
    // The old row is written plainly, with no font wrapper.
    EXPECT_TRUE(page.contains(QStringLiteral("<td height=24 class=FontStyle>报告</td>\r\n<td height=24 class=FontStyle align=Center >N2</td>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<img")));
    // With N = 0 only later dates are new.
    in.days = 0;
    // The only row dated today is unchecked and absent, so no cell on the page is coloured.
    EXPECT_EQ(BuildHtmlPage(in)->count(QStringLiteral("#3333FF")), 0);
}

TEST(HtmlPage, HiddenColumnsLeaveThePageAndAllHiddenRefuses)
{
    HtmlPageInput in = knownList();
    in.columns[0].width = 0;  // the first column is written all the same
    const QString page = *BuildHtmlPage(in);
    // Column 0 keeps its header even with width 0, and its share is written as 0%.
    EXPECT_TRUE(page.contains(QStringLiteral("<td height=28 width=0% class=FontStyle align=center>文件名称</td>")));
    // The hidden third column's header stays out, and so does the header checked on the next line,
    // as in the known page.
    EXPECT_FALSE(page.contains(QStringLiteral("来文号")));
    EXPECT_FALSE(page.contains(QStringLiteral("查询关键字")));
    // Leaves column 1 as the only column with a width, and BuildHtmlPage then gives no page.
    for (int i = 0; i < 7; ++i)
        in.columns[i].width = i == 1 ? 10 : 0;
    EXPECT_FALSE(BuildHtmlPage(in).has_value());
}

class HtmlSaveTest : public QueryFixture
{
protected:
    // Lists both incoming records with image marking turned on and checks the first row, which is
    // the 合同<甲> record the save tests expect on the page. The first query lists nothing, and any
    // message it raised is cleared before the empty query lists everything.
    frmQuery* listed()
    {
        // At this clock, 2004-08-27 falls inside the seven-day window and is marked new, while
        // 2004-01-02 does not.
        clock.set(QDateTime(QDate(2004, 8, 28), QTime(10, 0)));
        insertRows(QStringLiteral("infile"),
                   {in(QStringLiteral("合同<甲>"), QStringLiteral("N1"), QStringLiteral("2004-08-27 00:00:00")),
                    in(QStringLiteral("年报"), QStringLiteral("N2"), QStringLiteral("2004-01-02 00:00:00"))});
        WriteIni(QStringLiteral("Other"), QStringLiteral("nNewRecordDate"), QStringLiteral("7"));
        WriteIni(QStringLiteral("Other"), QStringLiteral("TagByImage"), QStringLiteral("True"));
        WriteIni(QStringLiteral("Other"), QStringLiteral("NewRecordImgDir"), home() + QStringLiteral("/media/new.gif"));
        // A small file must exist at the configured image path so the save has a marker to copy
        // beside the page.
        QDir().mkpath(home() + QStringLiteral("/media"));
        QFile image(home() + QStringLiteral("/media/new.gif"));
        EXPECT_TRUE(image.open(QIODevice::WriteOnly));
        image.write("GIF89a");
        image.close();
        frmQuery* w = open();
        run(w, QStringLiteral("合同/2004"));
        EXPECT_EQ(w->list->count(), 0);
        dialogs.clear();
        run(w, QString());
        w->list->setChecked(0, true);
        return w;
    }
};

TEST_F(HtmlSaveTest, SaveWritesGbkBytesCopiesTheMarkerAndRemembersTheFolder)
{
    frmQuery* w = listed();
    const QString folder = home() + QStringLiteral("/pages");
    QDir().mkpath(folder);
    // Queues the path the save dialog will return, so the save goes ahead without a user.
    dialogs.fileNext(folder + QStringLiteral("/Index.HTML"));
    w->cmdSave_Click();
    const QString path = folder + QStringLiteral("/Index.HTML");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The page title is the file name without its extension.
    EXPECT_TRUE(bytes.contains(CodePage::fromUnicode(QStringLiteral("<title>Index</title>"))));
    EXPECT_TRUE(bytes.contains(CodePage::fromUnicode(QStringLiteral("合同&lt;甲&gt; <img src=\"new.gif\""))));
    EXPECT_FALSE(bytes.contains(CodePage::fromUnicode(QStringLiteral("年报"))));
    // The page ends with an extra line break after </html>.
    EXPECT_TRUE(bytes.endsWith("</html>\r\n\r\n"));
    // The Chinese text is stored as GBK bytes, so its UTF-8 form must not be found.
    EXPECT_FALSE(bytes.contains(QStringLiteral("合同").toUtf8()));  // not UTF-8
    // The marker image is copied next to the page under its own file name, which matches the
    // relative src.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/new.gif")));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("查询结果已保存为 ") + path + QStringLiteral("。  "));
    // The folder is remembered with a trailing slash for the next save.
    EXPECT_EQ(ReadIni(QStringLiteral("Query"), QStringLiteral("SaveDir")), folder + u'/');
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->cmdClose->isEnabled());
    // After the save, the list is back at its full height of 3575 twips, while the label keeps its
    // last progress text.
    EXPECT_EQ(w->ListView1->height(), Twips::toPixels(3575));
    EXPECT_EQ(w->lblInfo->text(), QStringLiteral("正在清除文件缓冲区……"));
    // No half-written file or temporary left beside the page.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST_F(HtmlSaveTest, TheFirstSaveStartsInTheDocumentsFolder)
{
    // HOME and XDG_CONFIG_HOME point into a temporary folder, so the documents location resolves
    // to its Documents folder.
    QTemporaryDir user;
    const ScopedEnvironment homeFolder("HOME", user.path());
    const ScopedEnvironment noUserDirs("XDG_CONFIG_HOME", user.filePath(QStringLiteral(".config")));
    ASSERT_TRUE(QDir(user.path()).mkdir(QStringLiteral("Documents")));
    frmQuery* w = listed();
    // No path is queued, so the dialog is cancelled, and only the path it proposed is checked.
    w->cmdSave_Click();  // cancelled
    ASSERT_EQ(dialogs.saveDialogPaths.size(), 1);
    EXPECT_EQ(QFileInfo(dialogs.saveDialogPaths[0]).path(), user.filePath(QStringLiteral("Documents")));
}

TEST_F(HtmlSaveTest, TheProgressTextShowsWholeBesideTheShrunkList)
{
    frmQuery* w = listed();
    w->show();
    // Looks at the window at every pause of the save, while the list is shrunk.
    Clock::Timer watch;
    int looks = 0;
    QStringList hidden;
    // Runs only while the list is shrunk. It records any progress text that overlaps the list or
    // Shape1, or that is shorter than one line of its font.
    QObject::connect(&watch, &Clock::Timer::timeout, &watch, [&] {
        if (w->ListView1->height() == Twips::toPixels(3575))
            return;
        ++looks;
        const QRect info = w->lblInfo->geometry();
        if (info.intersects(w->ListView1->geometry()) || info.intersects(w->Shape1->geometry()) ||
            w->lblInfo->fontMetrics().height() > info.height())
            hidden << w->lblInfo->text();
    });
    watch.setInterval(100);
    watch.setEnabled(true);
    dialogs.fileNext(home() + QStringLiteral("/page.html"));
    w->cmdSave_Click();
    // At least one look proves the save let the timer run while the list was shrunk.
    EXPECT_GT(looks, 0);
    hidden.removeDuplicates();
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u'|').toStdString();
}

TEST_F(HtmlSaveTest, ProposedNamesTellThePartAndTheKeyword)
{
    frmQuery* w = listed();
    w->txtQueryKeyWord->setText(QStringLiteral("合同/2004"));
    w->optSaveList[1]->setChecked(true);  // the unchecked rows: a part of the list
    dialogs.fileNext(QString());          // cancelled
    w->cmdSave_Click();
    ASSERT_FALSE(dialogs.fileDialogCaptions.isEmpty());
    EXPECT_EQ(dialogs.fileDialogCaptions.last(), QStringLiteral("保存为"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // The proposed name is built from the kind, the keyword without its slash, the part marker and
    // the word 索引.
    EXPECT_TRUE(dialogs.saveDialogPaths.last().endsWith(QStringLiteral("/收文-合同2004（部分）索引"))) << dialogs.saveDialogPaths.last().toStdString();

    // Nothing to save: the unchecked rows of a fully checked list.
    w->list->setChecked(1, true);
    w->cmdSave_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("必须选择保存项目方可保存！        "));
}

TEST_F(HtmlSaveTest, AFolderThatCannotBeWrittenIsNamedWithItsCauseAndNothingElseHappens)
{
    // Each place says what is wrong with it, in the program's words.
    QTemporaryDir outside;
    // Made read-only inside the loop. The next two lines make a link whose target lies in a
    // different temporary folder.
    const QString locked = home() + QStringLiteral("/locked");
    QDir().mkpath(locked);
    const QString linked = home() + QStringLiteral("/linked.html");
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/page.html"), linked));
    const struct {
        const char* what;
        QString path;
        QString text;
    } cases[] = {
        {"missing folder", home() + QStringLiteral("/no such folder/a.html"),
         QStringLiteral("无法写入“%1/no such folder”，查询结果未保存。").arg(home())},
        {"read-only folder", locked + QStringLiteral("/a.html"),
         QStringLiteral("没有写入“%1”的权限，查询结果未保存。").arg(locked)},
        {"link out of its folder", linked,
         QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件，查询结果未保存。").arg(linked)},
    };
    frmQuery* w = listed();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        dialogs.fileNext(c.path);
        {
            // 0500 leaves the owner able to read and enter the folder but not write in it. 0700
            // afterwards restores it so the later cases and the cleanup can use it.
            OrdinaryUser user(home());
            ASSERT_TRUE(OrdinaryUser::setMode(locked, 0500));
            w->cmdSave_Click();
            OrdinaryUser::setMode(locked, 0700);
        }
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.lastText().startsWith(c.text)) << dialogs.lastText().toStdString();
        // The cause and the closing sentence must not leave a doubled full stop.
        EXPECT_FALSE(dialogs.lastText().contains(QStringLiteral("。。")));
        EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("错误"));
        // A failed save does not remember its folder, and the window returns to its idle state.
        EXPECT_TRUE(ReadIni(QStringLiteral("Query"), QStringLiteral("SaveDir")).isEmpty());
        EXPECT_TRUE(w->cmdSave->isEnabled());
        EXPECT_TRUE(w->cmdQuery->isEnabled());
        EXPECT_EQ(w->ListView1->height(), Twips::toPixels(3575));
    }
    // Nothing was written through the link into the other folder.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList());
}
