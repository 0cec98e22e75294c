// Printing a record into a document template, through the fake office suite and printer: the
// values reach their bookmarks, every failure has its message, nothing is left behind.
#include "support/AppFixture.h"
#include "support/Bytes.h"
#include "support/ScopedEnvironment.h"

#include "core/ExportFolder.h"
#include "core/frmShowInfo.h"
#include "core/modGeneral.h"
#include "platform/Database.h"
#include "platform/WordProcessor.h"
#include "platform/report/PreviewWindow.h"
#include "printing/word/modPrint2doc.h"
#include "registers/common/window/RecordPrinting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QObject>
#include <QTimer>

using namespace modGeneral;

namespace {

// The label table that SetUp fills with one record and that print() always names; tests that need
// another table call PrintRecordToWord themselves.
const QString kTable = QStringLiteral("labelofinfile");

}  // namespace

// Each test starts with an open database holding one labelofinfile row and a copy of the sample
// kd_in.docx in the user's template folder. The fixture's fake office suite, printer and dialogs
// record conversions, spooled jobs and shown boxes, and these records are what the tests read
// back.
class WordPrintTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        openDatabase();
        // Each value tests something: filename carries <, & and quotes that must arrive as plain
        // text, brief holds three comma-separated values that the first test expects on three
        // lines, and inceptdate falls at midnight.
        insertRows(kTable, {{{QStringLiteral("filetype"), QStringLiteral("上级来文")},
                             {QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-007")},
                             {QStringLiteral("inceptdate"), QStringLiteral("2004-05-07 00:00:00")},
                             {QStringLiteral("filename"), QStringLiteral("关于<会议>&\"安排\"的通知")},
                             {QStringLiteral("brief"), QStringLiteral("甲,乙,丙")}}});
        // QFile::copy neither creates folders nor overwrites an existing file, so the folder is
        // made first. Printing then works on this copy, and the sample itself stays untouched.
        QDir().mkpath(userFolder() + QStringLiteral("/template"));
        templatePath = userFolder() + QStringLiteral("/template/kd_in.docx");
        ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/sample template/kd_in.docx"), templatePath));
    }

    // Prints the one record of kTable into the current templatePath with the given comma-separated
    // field list.
    void print(const QString& fieldList) { RecordPrinting::PrintRecordToWord(fieldList, templatePath, kTable, false); }

    // The filled copy that the converter was given, as paragraph texts joined by "|".
    QString filledText(int conversion = 0) const
    {
        // at() is bounds-checked, so callers first assert how many conversions happened. Index 1
        // reads the second conversion, for when a docx conversion comes before the pdf one.
        return WordProcessor::paragraphTexts(office.conversions.at(conversion).copy).join(u'|');
    }

    // Set in SetUp; the binary-template test points it at a .dot file instead.
    QString templatePath;
};

TEST_F(WordPrintTest, ValuesReachTheirBookmarksAndThePdfGoesToThePrinter)
{
    // Kept to prove at the end that printing fills a copy and never writes to the template.
    const QByteArray before = fileBytes(templatePath);
    QString tipDuringConversion;
    bool progressTextOnly = false;
    // The hook runs while the fake suite converts, which is the one moment the progress panel
    // should be up. It records the panel's tip and whether its progress label is hidden.
    office.whileConverting = [&] {
        if (frmShowInfo::isLoaded()) {
            tipDuringConversion = frmShowInfo::instance().tip();
            progressTextOnly = !frmShowInfo::instance().lblProgress->isVisibleTo(&frmShowInfo::instance());
        }
    };

    // All five columns of the row, in the order SetUp inserted them.
    print(QStringLiteral("filetype,inceptno,inceptdate,filename,brief"));

    // A successful print shows no box; if one appears, its text is printed with the failure.
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    ASSERT_EQ(office.conversions.size(), 1);
    EXPECT_EQ(office.conversions[0].format, QStringLiteral("pdf"));
    const QString text = filledText();
    // The brief "甲,乙,丙" is expected as three lines of one paragraph, because its commas become
    // line breaks.
    for (const QString& v : {QStringLiteral("上级来文"), QStringLiteral("Co.-I-R1-N1-007"), QStringLiteral("关于<会议>&\"安排\"的通知"),
                             QStringLiteral("甲\n乙\n丙")})
        EXPECT_TRUE(text.contains(v)) << v.toStdString() << " in " << text.toStdString();
    // A date at midnight prints without a time of day.
    EXPECT_TRUE(text.contains(QStringLiteral("|2004-05-07|"))) << text.toStdString();

    // One job, titled by the template's file name without its suffix: kd_in.docx gives "kd_in".
    ASSERT_EQ(printer.spooled.size(), 1);
    EXPECT_EQ(printer.spooled[0].title, QStringLiteral("kd_in"));
    EXPECT_EQ(tipDuringConversion,
              QStringLiteral(
                  "正在应用您的模板启动 LibreOffice 进行后台打印，请等待打印完成（网络打印机可能有较长时间的延迟）……"));
    EXPECT_TRUE(progressTextOnly);
    // The panel is closed once printing returns.
    EXPECT_FALSE(frmShowInfo::isLoaded());

    // The filled copy lived in a folder only the user can open, gone after the print; the
    // template is unchanged.
    const int others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                       QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(office.conversions[0].folderMode & others, 0);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(office.conversions[0].input).absolutePath()));
    EXPECT_EQ(fileBytes(templatePath), before);
}

// A document template takes the values a designed template prints: a drawing's issue rows on
// one line joined by "、", as the register lists them.
TEST_F(WordPrintTest, ValuesOfSeveralRowsFillAsTheDesignedTemplatePrintsThem)
{
    // A second template with its own label table, printed directly because print() always names
    // kTable.
    const QString drawingTemplate = userFolder() + QStringLiteral("/template/kd_draw.docx");
    ASSERT_TRUE(QFile::copy(home() + QStringLiteral("/sample template/kd_draw.docx"), drawingTemplate));
    // Values of several rows are kept in one column, separated by "#". Filling joins them with
    // "、", so "施工一队#施工二队" becomes "施工一队、施工二队".
    insertRows(QStringLiteral("labelofdrawing"), {{{QStringLiteral("inceptunit"), QStringLiteral("施工一队#施工二队")},
                                                   {QStringLiteral("inceptcopy"), QStringLiteral("1#2")},
                                                   {QStringLiteral("inceptpages"), QStringLiteral("12#12")}}});
    RecordPrinting::PrintRecordToWord(QStringLiteral("inceptunit,inceptcopy,inceptpages"), drawingTemplate,
                                      QStringLiteral("labelofdrawing"), false);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    ASSERT_EQ(office.conversions.size(), 1);
    const QString text = filledText();
    // The "|" on both sides means each joined value is a whole paragraph of its own.
    for (const QString& v : {QStringLiteral("|施工一队、施工二队|"), QStringLiteral("|1、2|"), QStringLiteral("|12、12|")})
        EXPECT_TRUE(text.contains(v)) << v.toStdString() << " in " << text.toStdString();
}

TEST_F(WordPrintTest, ColumnsMatchWithoutCaseOrBracketsAndEmptyEntriesAreSkipped)
{
    // Brackets and case are ignored and spaces are trimmed, so "[FileName]" and " INCEPTNO " name
    // filename and inceptno. The two empty entries between commas are skipped rather than failing
    // the list.
    print(QStringLiteral("[FileName],, INCEPTNO ,"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    ASSERT_EQ(office.conversions.size(), 1);
    EXPECT_TRUE(filledText().contains(QStringLiteral("Co.-I-R1-N1-007")));
    EXPECT_TRUE(filledText().contains(QStringLiteral("关于<会议>")));
    EXPECT_EQ(printer.spooled.size(), 1);
}

TEST_F(WordPrintTest, EveryFailureHasItsMessageAndNothingIsPrinted)
{
    // Shown both for an unknown column and for a column name carrying further SQL. The spaces and
    // the CRLF are part of the compared text.
    const QString badColumn = QStringLiteral("在读取打印配置文件的数据字段时出现未预期错误，无法将     \r\n当前记录内容打印到模板。建议重新定义打印模板。");
    // conversions is how many conversions must happen before the failure: 1 when the converter or
    // the spooler fails, 0 when the failure comes earlier.
    struct Case {
        const char* label;
        QString fieldList;
        std::function<void()> arrange;
        QString text;  // the whole message, or a part of ours
        QString title;
        Dialogs::Style style;
        int conversions;
    };
    const QString list = QStringLiteral("filetype,inceptno");
    // "only commas" fails like an empty list, because no entry is left once the empty ones are
    // skipped. The time-limit case sets the first fill bound to 0, which the message shows as 0
    // seconds.
    const Case cases[] = {
        {"empty list",
         QString(),
         {},
         QStringLiteral("未找到书签列表。无法打印。    "),
         QStringLiteral("错误"),
         Dialogs::Style::Exclamation,
         0},
        {"only commas",
         QStringLiteral(", ,,"),
         {},
         QStringLiteral("未找到书签列表。无法打印。    "),
         QStringLiteral("错误"),
         Dialogs::Style::Exclamation,
         0},
        {"no template", list, [this] { QFile::remove(templatePath); },
         QStringLiteral(
             "指定位置未找到文档模板，请在系统设置中重新\r\n设置模板路径或通过自定义模板设计一个新模板。    "),
         QStringLiteral("错误"), Dialogs::Style::Exclamation, 0},
        {"unknown column",
         QStringLiteral("filetype,nosuchcolumn"),
         {},
         badColumn,
         QStringLiteral("出错了"),
         Dialogs::Style::Exclamation,
         0},
        {"statement in a column name",
         QStringLiteral("filetype from labelofinfile; drop table infile; --"),
         {},
         badColumn,
         QStringLiteral("出错了"),
         Dialogs::Style::Exclamation,
         0},
        {"not a document", list,
         [this] {
             // Overwriting the template with plain text makes the document reader refuse it before
             // any conversion starts.
             QFile f(templatePath);
             f.open(QIODevice::WriteOnly);
             f.write("plain text, not a template");
         },
         QStringLiteral("不是可识别的文档格式"), QStringLiteral("出错了"), Dialogs::Style::Exclamation, 0},
        {"converter fails", list, [this] { office.failWith = QStringLiteral("转换失败的原因"); },
         QStringLiteral("转换失败的原因"), QStringLiteral("出错了"), Dialogs::Style::Exclamation, 1},
        {"spooler refuses", list, [this] { printer.spoolFails = true; }, QStringLiteral("打印机拒绝了打印作业"),
         QStringLiteral("出错了"), Dialogs::Style::Exclamation, 1},
        {"fill past its time limit", list, [] { WordProcessor::setFillBoundsForTests({0, 1LL << 30}); },
         QStringLiteral("填写模板用时超过了 0 秒的上限，已中止打印。"), QStringLiteral("出错了"),
         Dialogs::Style::Exclamation, 0},
        // Last: it empties the label table.
        {"no record", list, [] { Db::exec(DbConnection(), QStringLiteral("delete from labelofinfile")); },
         Report::noRowsText(), QStringLiteral("打印"), Dialogs::Style::Information, 0},
    };
    // Cases remove or overwrite the template, so each one restores it from these bytes.
    const QByteArray sample = fileBytes(templatePath);
    // No box stands under the blank progress panel.
    bool panelOverABox = false;
    // Called for each box shown. It notes whether the progress panel was still loaded at that
    // moment, since every box should appear only after the panel has closed.
    dialogs.onMessage = [&panelOverABox](const FakeDialogs::Shown&) { panelOverABox |= frmShowInfo::isLoaded(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every fake, flag and fill bound is reset, so one case's arrangement cannot carry into
        // the next.
        panelOverABox = false;
        dialogs.clear();
        office.conversions.clear();
        office.failWith.clear();
        printer.spooled.clear();
        printer.spoolFails = false;
        printer.available = true;
        WordProcessor::resetFillBoundsForTests();
        // The template is rewritten from the sample bytes before arrange runs, so each case starts
        // from the same file.
        QFile::remove(templatePath);
        QFile t(templatePath);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(sample);
        t.close();
        if (c.arrange)
            c.arrange();
        print(c.fieldList);
        // Each failure shows exactly one box.
        ASSERT_EQ(dialogs.shown.size(), 1);
        // Uses contains, because for some cases the expected text is only part of the message.
        EXPECT_TRUE(dialogs.lastText().contains(c.text)) << dialogs.lastText().toStdString();
        EXPECT_EQ(dialogs.shown[0].title, c.title);
        EXPECT_EQ(dialogs.shown[0].style, c.style);
        EXPECT_EQ(office.conversions.size(), c.conversions);
        EXPECT_TRUE(printer.spooled.isEmpty());
        // The panel is closed, nothing is spooled and the printing flag is cleared, so a later
        // print is not refused as already running.
        EXPECT_FALSE(frmShowInfo::isLoaded());
        EXPECT_FALSE(panelOverABox);
        EXPECT_FALSE(modPrint2doc::IsPrinting());
    }
    // The case whose column name carried a drop statement ran nothing: the infile table it names
    // still exists.
    EXPECT_TRUE(Db::tableExists(DbConnection(), QStringLiteral("infile")));
}

TEST_F(WordPrintTest, WithoutAPrinterTheFilledDocumentCanBeSavedAsPdf)
{
    // With no printer, the print offers to save the filled document as PDF instead of spooling it.
    printer.available = false;
    // Given without a suffix; the saved file is expected at this path plus ".pdf".
    const QString target = home() + QStringLiteral("/saved/登记单");
    QDir().mkpath(home() + QStringLiteral("/saved"));
    struct Case {
        const char* label;
        Dialogs::Answer answer;
        QString file;  // what the save dialog gives (empty: cancelled)
        bool saved;
    };
    const Case cases[] = {
        {"declined", Dialogs::Answer::No, QString(), false},
        {"save dialog cancelled", Dialogs::Answer::Yes, QString(), false},
        {"saved", Dialogs::Answer::Yes, target, true},
    };
    // The box that offers the PDF, and the save dialog after it, stand under no progress panel.
    bool panelOverABox = false;
    dialogs.onMessage = [&panelOverABox](const FakeDialogs::Shown&) { panelOverABox |= frmShowInfo::isLoaded(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        panelOverABox = false;
        dialogs.clear();
        dialogs.saveDialogPaths.clear();
        // The queued answer goes to the yes/no box and a queued file goes to the save dialog. With
        // no file queued, the dialog acts as cancelled.
        dialogs.answerNext(c.answer);
        if (!c.file.isEmpty())
            dialogs.fileNext(c.file);
        print(QStringLiteral("inceptno"));

        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(), modPrint2doc::NoPrinterText());
        // The module's text begins with the report's own no-printer text and may add to it.
        EXPECT_TRUE(dialogs.lastText().startsWith(Report::noPrinterText()));
        EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::ExclamationYesNo);
        EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("打印错误"));
        // The save dialog opens only after "Yes", whether or not a file is then chosen.
        EXPECT_EQ(dialogs.saveDialogPaths.size(), c.answer == Dialogs::Answer::Yes ? 1 : 0);
        // A name without a suffix gets ".pdf"; the file is the converted document.
        EXPECT_EQ(QFileInfo::exists(target + QStringLiteral(".pdf")), c.saved);
        if (c.saved) {
            EXPECT_EQ(fileBytes(target + QStringLiteral(".pdf")), QByteArray("%PDF-1.4 stand-in\n"));
        }
        // Even when the file is saved, nothing goes to the printer.
        EXPECT_TRUE(printer.spooled.isEmpty());
        EXPECT_FALSE(frmShowInfo::isLoaded());
        EXPECT_FALSE(panelOverABox);
        EXPECT_FALSE(modPrint2doc::IsPrinting());
    }
    // The folder of the saved file is where the next saved export starts.
    EXPECT_EQ(ExportStartFolder(), home() + QStringLiteral("/saved"));
}

TEST_F(WordPrintTest, ThePdfSaveStartsInTheExportFolderWithANameThatTellsTheRecord)
{
    // The save dialog is reached by answering the no-printer box with Yes.
    printer.available = false;
    QTemporaryDir user;
    const QString documents = user.filePath(QStringLiteral("Documents"));
    // HOME and XDG_CONFIG_HOME point into the temporary folder, so the documents folder the dialog
    // falls back to is user/Documents and the test does not depend on the machine's own folders.
    const ScopedEnvironment homeFolder("HOME", user.path());
    const ScopedEnvironment noUserDirs("XDG_CONFIG_HOME", user.filePath(QStringLiteral(".config")));
    const QString kept = user.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(QDir().mkpath(kept));
    const QString number = QStringLiteral("Co.-I-R1-N1-007");
    struct Case {
        const char* label;
        bool documentsExist;
        QString remembered;  // the folder of the last saved export
        QString number;
        QString started;  // the folder and the name the dialog starts with
    };
    // The cases show the start folder order: the remembered SaveDir if it still exists, else
    // Documents, else the home folder. The name is the template's base name, "-" and the record's
    // number. "2004/15" gives "kd_in-2004%2F15.pdf" with the slash escaped, and an empty number
    // gives "kd_in.pdf".
    const Case cases[] = {
        {"documents folder", true, QString(), number, documents + QStringLiteral("/kd_in-Co.-I-R1-N1-007.pdf")},
        {"no documents folder", false, QString(), number, user.filePath(QStringLiteral("kd_in-Co.-I-R1-N1-007.pdf"))},
        {"last folder used", true, kept + u'/', number, kept + QStringLiteral("/kd_in-Co.-I-R1-N1-007.pdf")},
        {"last folder gone", true, user.filePath(QStringLiteral("gone/")), number,
         documents + QStringLiteral("/kd_in-Co.-I-R1-N1-007.pdf")},
        {"number with a slash", true, QString(), QStringLiteral("2004/15"),
         documents + QStringLiteral("/kd_in-2004%2F15.pdf")},
        {"no number", true, QString(), QString(), documents + QStringLiteral("/kd_in.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Documents is created or removed in each case, so the "no documents folder" case does not
        // depend on the case before it.
        if (c.documentsExist)
            ASSERT_TRUE(QDir().mkpath(documents));
        else
            ASSERT_TRUE(QDir(documents).removeRecursively());
        // An empty value means no folder is remembered.
        WriteIni(QStringLiteral("Query"), QStringLiteral("SaveDir"), c.remembered);
        // The number is bound as a parameter, so "2004/15" and the empty string reach the row
        // exactly as written.
        ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("update labelofinfile set inceptno = ?"), {c.number}));
        dialogs.saveDialogPaths.clear();
        dialogs.answerNext(Dialogs::Answer::Yes);  // save as PDF; the dialog is cancelled
        print(QStringLiteral("inceptno"));
        // Exactly one dialog, started at the folder and name the case expects.
        EXPECT_EQ(dialogs.saveDialogPaths, QStringList{c.started});
    }
}

TEST_F(WordPrintTest, MissingBookmarksAreReportedOnceAfterPrinting)
{
    // "share" and an unknown-to-the-vocabulary column have no bookmark in the sample template.
    print(QStringLiteral("inceptno,share,secondtypeindex"));
    // The print is not stopped: the job is spooled, and then one box reports the missing
    // bookmarks.
    ASSERT_EQ(printer.spooled.size(), 1);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("文档模板中书签标记不完整,但打印不会因此中止。     "));
    EXPECT_EQ(dialogs.shown[0].title, QStringLiteral("出问题了"));
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::Information);
    // The bookmarks that do exist are still filled.
    EXPECT_TRUE(filledText().contains(QStringLiteral("Co.-I-R1-N1-007")));
}

TEST_F(WordPrintTest, APrintCannotBeStartedWhileOneRuns)
{
    // The hook clears itself first so the nested print, should it convert, would not re-enter it.
    // The nested print runs while the printing flag is set.
    office.whileConverting = [this] {
        office.whileConverting = nullptr;
        EXPECT_TRUE(modPrint2doc::IsPrinting());
        print(QStringLiteral("inceptno"));
    };
    // The nested call adds neither a conversion nor a job, so the one of each comes from the outer
    // print alone.
    print(QStringLiteral("inceptno"));
    EXPECT_EQ(office.conversions.size(), 1);
    EXPECT_EQ(printer.spooled.size(), 1);
    EXPECT_FALSE(modPrint2doc::IsPrinting());
    // With the flag cleared on return, a new print is accepted and spools a second job.
    print(QStringLiteral("inceptno"));
    EXPECT_EQ(printer.spooled.size(), 2);
}

TEST_F(WordPrintTest, TheWindowsKeepAnsweringWhileTheTemplateIsFilled)
{
    // A click waiting when the print starts is answered while the template is cleaned and filled,
    // not only once the office suite has its copy.
    bool answered = false;
    bool answeredBeforeConversion = false;
    const QObject receiver;
    // A zero-delay timer fires only when the event loop runs, so it acts as a click already
    // waiting. receiver ties the callback to this test's scope.
    QTimer::singleShot(0, &receiver, [&answered] { answered = true; });
    // Records whether that event was handled before conversion began, that is, during cleaning and
    // filling.
    office.whileConverting = [&] { answeredBeforeConversion = answered; };
    print(QStringLiteral("inceptno"));
    EXPECT_TRUE(answeredBeforeConversion);
    EXPECT_TRUE(filledText().contains(QStringLiteral("Co.-I-R1-N1-007")));
    EXPECT_EQ(printer.spooled.size(), 1);
}

TEST_F(WordPrintTest, AnOldBinaryTemplateIsConvertedBeforeItIsFilled)
{
    const QString docx = home() + QStringLiteral("/sample template/kd_in.docx");
    // The fake suite answers the docx conversion with the sample kd_in.docx, which is then filled.
    office.docxResult = docx;
    QFile::remove(templatePath);
    // The test's template becomes a .dot file in the same folder.
    templatePath = userFolder() + QStringLiteral("/template/old.dot");
    QFile t(templatePath);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // The eight header bytes plus 504 zero bytes make a 512-byte file.
    t.write(QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
    t.close();
    print(QStringLiteral("inceptno"));
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    // First the .dot is converted to docx, then the filled copy is converted to pdf; filledText(1)
    // reads the copy given to the second conversion.
    ASSERT_EQ(office.conversions.size(), 2);
    EXPECT_EQ(office.conversions[0].format, QStringLiteral("docx"));
    EXPECT_EQ(office.conversions[1].format, QStringLiteral("pdf"));
    EXPECT_TRUE(filledText(1).contains(QStringLiteral("Co.-I-R1-N1-007")));
    EXPECT_EQ(printer.spooled.size(), 1);
}
