// The designer as the clerk uses it: fields chosen in the chooser become label pairs, the design
// is saved as the template file and background, and records print through it.
#include "DesignerFixture.h"

#include "core/WindowUtils.h"
#include "platform/CodePage.h"
#include "platform/report/PreviewWindow.h"
#include "printing/designer/frmProperty.h"
#include "registers/common/window/RecordPrinting.h"
#include "registers/common/window/RecordWindowBase.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace modPrint;

namespace {

QByteArray gbkLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += CodePage::fromUnicode(l) + "\r\n";
    return out;
}

// The title a printed job's PDF carries (its job name).
QString pdfTitle(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(20000);
    static const QRegularExpression title(QStringLiteral("^Title:\\s*(.*)$"), QRegularExpression::MultilineOption);
    return title.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).trimmed();
}

// The text of a printed PDF, as one string.
QString pdfText(const QString& pdf)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    text.waitForFinished(20000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The design on a paper as text: each label's text, column, place and ground, the picture's
// place.
QStringList paperDesignText(const DesignPaper* paper)
{
    QStringList out;
    for (const QList<DesignLabel*>* list : {&paper->captions, &paper->values})
        for (const DesignLabel* l : *list) {
            const QRectF r = l->twips();
            out << QStringLiteral("%1|%2|%3,%4,%5,%6|%7")
                       .arg(l->text(), l->column)
                       .arg(r.left())
                       .arg(r.top())
                       .arg(r.width())
                       .arg(r.height())
                       .arg(l->isShaded());
        }
    out << QStringLiteral("img %1 %2,%3")
               .arg(paper->img->isHidden())
               .arg(paper->img->twips().left())
               .arg(paper->img->twips().top());
    return out;
}

}  // namespace

using DesignerTest = DesignerFixture;

TEST_F(DesignerTest, ChosenFieldsBecomeLabelPairsAtTheirTwipsPositions)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno"), QStringLiteral("filename"), QStringLiteral("brief")});
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(DesignMode);
    EXPECT_FALSE(toolbar()->isVisible());
    EXPECT_TRUE(w->tbDesigning->isVisible());
    EXPECT_FALSE(w->tbPrinting->isVisible());
    ASSERT_EQ(w->picPaper->captions.size(), 3);
    ASSERT_EQ(w->picPaper->values.size(), 3);
    const double tops[] = {1950.18, 2310.18, 2670.18};
    const char* captions[] = {"接收号", "文件名称", "内容摘要"};
    for (int i = 0; i < 3; ++i) {
        const DesignLabel* c = w->picPaper->captions[i];
        const DesignLabel* v = w->picPaper->values[i];
        EXPECT_NEAR(c->twips().top(), tops[i], 1e-6);
        EXPECT_NEAR(c->twips().left(), 1807.39, 1e-6);
        EXPECT_NEAR(v->twips().top(), tops[i], 1e-6);
        EXPECT_NEAR(v->twips().left(), 3127.39, 1e-6);
        EXPECT_EQ(c->text(), QString::fromUtf8(captions[i]) + QStringLiteral("："));
        EXPECT_EQ(v->text(), QString::fromUtf8(captions[i]));
    }
    EXPECT_EQ(modGeneral::GetStatusText(2), QString());
}

TEST_F(DesignerTest, SavedTemplateIsTheExpectedGbkTextWithCrLfAndAJpegBackground)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno"), QStringLiteral("filename")});
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->cmdSave_Click());
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("设定的打印模板已被保存。     "));
    EXPECT_EQ(dialogs.shown.last().title, QStringLiteral("打印设置"));

    const QString pad(14, u' ');
    const QStringList expected{
        pad + QStringLiteral("#########################################"),
        pad + QStringLiteral("#                                       #"),
        pad + QStringLiteral("#    Ledgerkeeper Print Designer        #"),
        pad + QStringLiteral("#    Base on Ledgerkeeper 2.1           #"),
        pad + QStringLiteral("#    Version 1.0                        #"),
        pad + QStringLiteral("#                                       #"),
        pad + QStringLiteral("#########################################"),
        QString(),
        QStringLiteral("Created or modified in 2004-5-7 9:05:03"),
        QString(),
        QString(),
        QStringLiteral("[Infile]"),
        QStringLiteral("FieldCount=2"),
        QStringLiteral("ValueCount=2"),
        QStringLiteral("ImgCount=0"),
        QStringLiteral("PrintFields1=inceptno,filename"),
        QStringLiteral("FieldsListCount=1"),
        QStringLiteral("[in-Field]"),
        QStringLiteral("1=接收号：|1807.39|1950.18|1170|210|宋体|9.75|False||False|False|False|-2147483640"),
        QStringLiteral("2=文件名称：|1807.39|2310.18|1170|210|宋体|9.75|False||False|False|False|-2147483640"),
        QStringLiteral("[in-Value]"),
        QStringLiteral("1=inceptno|3127.39|1950.18|1860|210|宋体|9.75|False||False|False|False|-2147483640|False"),
        QStringLiteral("2=filename|3127.39|2310.18|1860|210|宋体|9.75|False||False|False|False|-2147483640|False"),
        QStringLiteral("[in-IMG]"),
        QStringLiteral("showpictrue=0"),
        QStringLiteral("0=0|600|600|1215|1215"),
    };
    EXPECT_EQ(bytesOf(templateFile(QStringLiteral("in_d.fmt"))), gbkLines(expected));
    EXPECT_TRUE(bytesOf(templateFile(QStringLiteral("in-back"))).startsWith("\xFF\xD8"));
    EXPECT_FALSE(QFile::exists(templateFile(QStringLiteral("in-back.bmp"))));
}

TEST_F(DesignerTest, SaveThenPrintRoundTripForEachKind)
{
    struct Case {
        int option;
        int kind;
        QString table;
        QVariantMap record;
        QStringList columns;
        QStringList shown;  // value labels' texts after loading
    };
    const QList<Case> cases{
        {0, 1, QStringLiteral("labelofinfile"),
         {{QStringLiteral("inceptno"), QStringLiteral("Co.-I-R1-N1-(2004)001")},
          {QStringLiteral("issuedepart"), QStringLiteral("甲方,乙方")},
          {QStringLiteral("inceptdate"), QStringLiteral("2004-05-07 00:00:00")},
          {QStringLiteral("Attachments"),
           QStringLiteral("Co.-I-R1-N1-(2004)001/附件一,检查表.txt^Co.-I-R1-N1-(2004)001/关于安全检查的通知.docx")}},
         {QStringLiteral("inceptno"), QStringLiteral("issuedepart"), QStringLiteral("inceptdate"), QStringLiteral("Attachments")},
         // The linked files print by their names, as the register window lists them.
         {QStringLiteral("Co.-I-R1-N1-(2004)001"), QStringLiteral("甲方\n乙方"), QStringLiteral("2004-05-07"),
          QStringLiteral("附件一,检查表.txt、关于安全检查的通知.docx")}},
        {1, 2, QStringLiteral("labelofoutfile"),
         {{QStringLiteral("issueno"), QStringLiteral("O-7")}, {QStringLiteral("ratify-content"), QStringLiteral("同意")}},
         {QStringLiteral("issueno"), QStringLiteral("ratify-content")},
         {QStringLiteral("O-7"), QStringLiteral("同意")}},
        // Captions shared by two columns still print the column chosen.
        {2, 3, QStringLiteral("labelofdrawing"),
         {{QStringLiteral("inpages"), QStringLiteral("3")},
          {QStringLiteral("inceptpages"), QStringLiteral("12")},
          {QStringLiteral("signedcontent"), QStringLiteral("发图单位")}},
         {QStringLiteral("inceptpages"), QStringLiteral("signedcontent")},
         {QStringLiteral("12"), QStringLiteral("发图单位")}},
    };
    for (const Case& c : cases) {
        frmPrint* w = design(c.option, c.columns);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->cmdSave_Click());
        w->M_Temp_Exit_Click();
        QApplication::processEvents();
        insertRows(c.table, {c.record});

        dialogs.clear();
        ASSERT_TRUE(RecordPrinting::PrintWithTemplate);
        RecordPrinting::PrintWithTemplate(c.kind);
        w = designer();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        EXPECT_FALSE(DesignMode);
        EXPECT_TRUE(w->tbPrinting->isVisible());
        EXPECT_EQ(valueTexts(w), c.shown) << c.table.toStdString();
        // What prints is the record's text as it stands (a value that reads like a caption too).
        QStringList printed;
        for (const SheetText& t : w->picPaper->sheet().texts.mid(c.columns.size()))
            printed << t.text;
        EXPECT_EQ(printed, c.shown);
        EXPECT_EQ(w->picPaper->captions.size(), c.columns.size());

        const int before = int(printer.jobs.size());
        dialogs.printerAnswer(true);
        w->tbPrinting_ButtonClick(2);
        ASSERT_EQ(printer.jobs.size(), before + 1);
        EXPECT_EQ(FakePrinter::pdfPageCount(printer.jobs.last()), 1);
        // The job is named after the template it prints.
        const char* titles[] = {"in_d", "out_d", "drw_d"};
        EXPECT_EQ(pdfTitle(printer.jobs.last()), QLatin1String(titles[c.option]));
        EXPECT_EQ(modGeneral::GetStatusText(2), QString());
        w->M_Print_Exit_Click();
        QApplication::processEvents();
    }
}

// A value of several rows prints its rows as the register window lists them, on one line joined
// by "、", so it never runs over the field laid out below; a row keeps its place when one before
// it is empty. A comma in a text of one value still starts a new line.
TEST_F(DesignerTest, ValuesOfSeveralRowsPrintOnOneLineAsTheRegisterListsThem)
{
    struct Case {
        int option;
        int kind;
        QString table;
        QList<std::pair<QString, QString>> stored;  // column, stored value
        QStringList shown;                          // printed texts, in the same order
    };
    const QString drawingDate = QStringLiteral("2026-12-16#2026-12-16");
    const QList<Case> cases{
        {0, 1, QStringLiteral("labelofinfile"),
         {{QStringLiteral("Attachments"), QStringLiteral("I-1/来文.pdf^I-1/附表.xls")}},
         {QStringLiteral("来文.pdf、附表.xls")}},
        {1, 2, QStringLiteral("labelofoutfile"),
         {{QStringLiteral("AnnexTopic"), QStringLiteral("附件1,附件2,")},
          {QStringLiteral("AnnexNo"), QStringLiteral("FJ-1,FJ-2,")},
          {QStringLiteral("AnnexPages"), QStringLiteral("5,3,")},
          {QStringLiteral("Attachments"), QStringLiteral("O-7/正文.docx^O-7/附图.png")},
          {QStringLiteral("inceptunit"), QStringLiteral("市建设局,市财政局")},
          {QStringLiteral("share"), QStringLiteral("2,1")},
          {QStringLiteral("Copyto"), QStringLiteral("档案室")},
          {QStringLiteral("copyshare"), QStringLiteral("1")},
          {QStringLiteral("filename"), QStringLiteral("甲方,乙方")}},
         {QStringLiteral("附件1、附件2"), QStringLiteral("FJ-1、FJ-2"), QStringLiteral("5、3"),
          QStringLiteral("正文.docx、附图.png"), QStringLiteral("市建设局、市财政局"), QStringLiteral("2、1"),
          QStringLiteral("档案室"), QStringLiteral("1"), QStringLiteral("甲方\n乙方")}},
        // Rows keep their places; a comma typed inside a row is stored full-width and prints so.
        {1, 2, QStringLiteral("labelofoutfile"),
         {{QStringLiteral("AnnexTopic"), QStringLiteral("附件1,,附件3，续")},
          {QStringLiteral("AnnexNo"), QStringLiteral(",FJ-2,")},
          {QStringLiteral("AnnexPages"), QStringLiteral(",,")}},
         {QStringLiteral("附件1、、附件3，续"), QStringLiteral("、FJ-2"), QString()}},
        {2, 3, QStringLiteral("labelofdrawing"),
         {{QStringLiteral("inceptunit"), QStringLiteral("施工一队#施工一队")},
          {QStringLiteral("inceptcopy"), QStringLiteral("1#2")},
          {QStringLiteral("inceptpages"), QStringLiteral("12#12")},
          {QStringLiteral("inceptdate"), drawingDate},
          {QStringLiteral("inceptman"), QStringLiteral("孙队长#钱工")},
          {QStringLiteral("inceptbrief"), QStringLiteral("JS-01~JS-12#JS-01~JS-12")}},
         {QStringLiteral("施工一队、施工一队"), QStringLiteral("1、2"), QStringLiteral("12、12"),
          QStringLiteral("2026-12-16、2026-12-16"), QStringLiteral("孙队长、钱工"), QStringLiteral("JS-01~JS-12、JS-01~JS-12")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.first().second.toStdString());
        QStringList columns;
        QVariantMap record;
        for (const auto& [column, value] : c.stored) {
            columns << column;
            record.insert(column, value);
        }
        frmPrint* w = design(c.option, columns);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->cmdSave_Click());
        w->M_Temp_Exit_Click();
        QApplication::processEvents();
        ASSERT_TRUE(Db::exec(modGeneral::DbConnection(), QStringLiteral("DELETE FROM ") + Db::quote(c.table)));
        insertRows(c.table, {record});

        dialogs.clear();
        RecordPrinting::PrintWithTemplate(c.kind);
        w = designer();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        EXPECT_EQ(valueTexts(w), c.shown);
        QStringList printed;
        for (const SheetText& t : w->picPaper->sheet().texts.mid(columns.size()))
            printed << t.text;
        EXPECT_EQ(printed, c.shown);

        // The printed page carries the rows as they show.
        dialogs.printerAnswer(true);
        w->tbPrinting_ButtonClick(2);
        ASSERT_FALSE(printer.jobs.isEmpty());
        const QString pageText = pdfText(printer.jobs.last());
        for (const QString& shown : c.shown)
            for (const QString& line : shown.split(u'\n', Qt::SkipEmptyParts))
                EXPECT_TRUE(pageText.contains(line)) << line.toStdString() << " not in " << pageText.toStdString();
        w->M_Print_Exit_Click();
        QApplication::processEvents();
    }
}

TEST_F(DesignerTest, RecordValuesAndCaptionsWithMarkupShowAsPlainText)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno"), QStringLiteral("filename")});
    ASSERT_TRUE(w->cmdSave_Click());
    w->M_Temp_Exit_Click();
    QApplication::processEvents();
    const QString image = QStringLiteral("<img src=/etc/hostname height=400>");
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("inceptno"), image},
                                                  {QStringLiteral("filename"), QStringLiteral("<b>粗</b>")}}});
    RecordPrinting::PrintWithTemplate(1);
    w = designer();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(valueTexts(w), (QStringList{image, QStringLiteral("<b>粗</b>")}));
    for (const DesignLabel* label : w->picPaper->values + w->picPaper->captions) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_LT(label->sizeHint().height(), 100) << label->text().toStdString();
    }
}

TEST_F(DesignerTest, ACancelledPrinterDialogPrintsNothingAndNoPrinterPrintsToAPdf)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_TRUE(w->cmdSave_Click());
    dialogs.answerNext(Dialogs::Answer::No);
    RecordPrinting::PrintWithTemplate(1);
    dialogs.clear();
    dialogs.printerAnswer(false);
    designer()->tbPrinting_ButtonClick(2);
    EXPECT_EQ(dialogs.printerDialogs, 1);
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_FALSE(QFile::exists(printer.jobs.last()));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // No printer: the dialog still opens, on its PDF output, and the sheet goes into the file named there.
    printer.available = false;
    designer()->tbPrinting_ButtonClick(2);
    EXPECT_EQ(dialogs.printerDialogs, 2);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    const QString pdf = QDir(home()).filePath(QStringLiteral("标签.pdf"));
    dialogs.printerAnswer(true, pdf);
    designer()->tbPrinting_ButtonClick(2);
    EXPECT_EQ(dialogs.printerDialogs, 3);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(FakePrinter::pdfPageCount(pdf), 1);
    EXPECT_EQ(printer.jobs.size(), 1);
}

TEST_F(DesignerTest, AFailedSaveLeavesTheOldTemplateByteForByteAndSaysSo)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_TRUE(w->cmdSave_Click());
    const QByteArray old = bytesOf(templateFile(QStringLiteral("in_d.fmt")));
    ASSERT_FALSE(old.isEmpty());

    // The background cannot be replaced: a folder stands in its place.
    ASSERT_TRUE(QFile::remove(templateFile(QStringLiteral("in-back"))));
    ASSERT_TRUE(QDir().mkpath(templateFile(QStringLiteral("in-back"))));
    w->picPaper->captions[0]->setTwips(QRectF(100, 100, 1170, 210));
    clock.set(QDateTime(QDate(2005, 1, 1), QTime(8, 0)));
    dialogs.clear();
    EXPECT_FALSE(w->cmdSave_Click());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("打印模板未能保存")));
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
    EXPECT_EQ(bytesOf(templateFile(QStringLiteral("in_d.fmt"))), old);
}

TEST_F(DesignerTest, ChooserOkWhileADesignIsOpenAsksBeforeReplacingIt)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_NE(w, nullptr);
    frmSelectObject* chooser = choose(1, {0, 1});
    ASSERT_NE(chooser, nullptr);
    dialogs.answerNext(Dialogs::Answer::No);
    chooser->cmdOK_Click();
    EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::QuestionYesNo);
    EXPECT_EQ(w->picPaper->captions.size(), 1);
    EXPECT_EQ(TemplateFile, QStringLiteral("in_d.fmt"));
    EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmSelectObject")));

    dialogs.answerNext(Dialogs::Answer::Yes);
    chooser->cmdOK_Click();
    QApplication::processEvents();
    EXPECT_EQ(designer(), w);
    EXPECT_EQ(w->picPaper->captions.size(), 2);
    EXPECT_EQ(TemplateFile, QStringLiteral("out_d.fmt"));
    EXPECT_EQ(TemplatePrefix, QStringLiteral("out-"));
}

TEST_F(DesignerTest, APrintRequestWhileDesigningAsksToSaveAndPrintsOnlyTheTemplate)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_TRUE(w->cmdSave_Click());
    // More design work, not saved: a free label and a second pair of the chooser.
    w->cmdLabel_Click();
    QTest::mousePress(w->picPaper, Qt::RightButton, {}, QPoint(100, 300));
    QTest::mouseMove(w->picPaper, QPoint(200, 340));
    QTest::mouseRelease(w->picPaper, Qt::RightButton, {}, QPoint(200, 340));
    ASSERT_EQ(w->picPaper->captions.size(), 2);
    EXPECT_EQ(w->picPaper->captions[1]->text(), QStringLiteral("标签1"));

    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);
    RecordPrinting::PrintWithTemplate(1);
    ASSERT_GE(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown.first().style, Dialogs::Style::QuestionYesNoCancel);
    EXPECT_EQ(designer()->picPaper->captions.size(), 1);
    EXPECT_EQ(designer()->picPaper->values.size(), 1);

    // Saying Yes saves the design before printing.
    RecordPrinting::PrintWithTemplate(1);  // print mode: no question now
    QFile::remove(templateFile(QStringLiteral("in_d.fmt")));
    dialogs.answerNext(Dialogs::Answer::Yes);  // the design set aside by 否 is replaced
    frmPrint* again = design(0, {QStringLiteral("inceptno"), QStringLiteral("filename")});
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Yes);
    RecordPrinting::PrintWithTemplate(1);
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("设定的打印模板已被保存")));
    EXPECT_EQ(again->picPaper->values.size(), 2);
}

// Right after a save the design has nothing unsaved: a print request asks nothing and prints the
// saved template; a change after it is asked about again.
TEST_F(DesignerTest, APrintRequestRightAfterASaveAsksNothing)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w->picPaper, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(dialogs.sawText(QStringLiteral("设定的打印模板已被保存")));
    ASSERT_FALSE(w->picPaper->isModified());

    dialogs.clear();
    RecordPrinting::PrintWithTemplate(1);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_FALSE(DesignMode);
    EXPECT_EQ(designer()->picPaper->values.size(), 1);
}

// A design not saved yet outlives a print of a record: 取消 prints nothing and leaves it as it
// was; 否 prints the saved template, and leaving the print shows the design again, still
// unsaved, so that closing the designer asks about it.
TEST_F(DesignerTest, AnUnsavedDesignComesBackWhenThePrintIsLeft)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno"), QStringLiteral("filename")});
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->cmdSave_Click());
    // Unsaved work: a caption dragged, a free label, a line.
    DesignLabel* caption = w->picPaper->captions[0];
    const QRectF placed = caption->twips();
    QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(caption, QPoint(45, 25));
    QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(45, 25));
    ASSERT_NE(caption->twips(), placed);
    w->cmdLabel_Click();
    QTest::mousePress(w->picPaper, Qt::RightButton, {}, QPoint(100, 600));
    QTest::mouseMove(w->picPaper, QPoint(200, 640));
    QTest::mouseRelease(w->picPaper, Qt::RightButton, {}, QPoint(200, 640));
    w->cmdLine_Click();
    QTest::mousePress(w->picPaper, Qt::RightButton, {}, QPoint(400, 700));
    QTest::mouseMove(w->picPaper, QPoint(600, 700));
    QTest::mouseRelease(w->picPaper, Qt::RightButton, {}, QPoint(600, 700));
    ASSERT_TRUE(w->picPaper->isModified());
    const QStringList unsaved = paperDesignText(w->picPaper);
    ASSERT_EQ(w->picPaper->captions.size(), 3);
    const QImage drawing = w->picPaper->drawing().copy();

    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Cancel);
    RecordPrinting::PrintWithTemplate(2);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("打印模板正在设计中，打印前是否保存当前设计？"));
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::QuestionYesNoCancel);
    EXPECT_TRUE(DesignMode);
    EXPECT_EQ(TemplateFile, QStringLiteral("in_d.fmt"));
    EXPECT_EQ(paperDesignText(w->picPaper), unsaved);
    EXPECT_TRUE(w->picPaper->isModified());

    // 否: the saved template of the record's kind prints in the designer's window.
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);
    RecordPrinting::PrintWithTemplate(1);
    ASSERT_EQ(designer(), w);
    EXPECT_FALSE(DesignMode);
    EXPECT_EQ(w->picPaper->captions.size(), 2);
    EXPECT_EQ(w->picPaper->captions[0]->twips(), placed);
    // A second record printed meanwhile changes nothing of that.
    RecordPrinting::PrintWithTemplate(1);
    EXPECT_EQ(dialogs.shown.size(), 1);

    // 关闭 of the print goes back to the design, unsaved as it was.
    QTest::mouseClick(w->Label1[1], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(designer(), w);
    EXPECT_TRUE(DesignMode);
    EXPECT_TRUE(w->tbDesigning->isVisible());
    EXPECT_EQ(paperDesignText(w->picPaper), unsaved);
    EXPECT_EQ(w->picPaper->drawing(), drawing);
    EXPECT_TRUE(w->picPaper->isModified());
    EXPECT_EQ(TemplateFile, QStringLiteral("in_d.fmt"));
    EXPECT_EQ(dialogs.shown.size(), 1);

    // Now 关闭 leaves the designer, asking about the design first.
    dialogs.answerNext(Dialogs::Answer::Cancel);
    QTest::mouseClick(w->Label1[0], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("打印模板的设计已修改")));
    EXPECT_EQ(designer(), w);
}

// A design set aside behind a print is asked about before anything drops it: a new design from
// the field chooser, and the end of the program, whose 是 saves the design, not the print.
TEST_F(DesignerTest, ADesignSetAsideForAPrintIsAskedAboutBeforeItGoes)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->cmdSave_Click());
    w->cmdLabel_Click();
    QTest::mousePress(w->picPaper, Qt::RightButton, {}, QPoint(100, 600));
    QTest::mouseRelease(w->picPaper, Qt::RightButton, {}, QPoint(100, 600));
    ASSERT_EQ(w->picPaper->captions.size(), 2);
    dialogs.answerNext(Dialogs::Answer::No);
    RecordPrinting::PrintWithTemplate(2);
    ASSERT_FALSE(DesignMode);

    frmSelectObject* chooser = choose(1, {0});
    ASSERT_NE(chooser, nullptr);
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);
    chooser->cmdOK_Click();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("当前正在设计的打印模板将被新模板取代")));
    chooser->cmdCancel_Click();
    QApplication::processEvents();

    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Yes);
    ASSERT_TRUE(modGeneral::UnloadFormsForExit());
    QApplication::processEvents();
    EXPECT_EQ(designer(), nullptr);
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("打印模板的设计已修改")));
    DesignTemplate saved;
    QStringList columns;
    QString error;
    ASSERT_TRUE(readTemplate(designKind(0), &saved, &columns, &error)) << error.toStdString();
    ASSERT_EQ(saved.captions.size(), 2);
    EXPECT_EQ(saved.captions[1].text, QStringLiteral("标签1"));
}

TEST_F(DesignerTest, TheMainToolbarComesBackWheneverTheDesignerIsNotActive)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(toolbar()->isVisible());
    QWidget* other = Windows::show(QStringLiteral("frmPAbout"));
    ASSERT_NE(other, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(toolbar()->isVisible());
    main->MdiArea->setActiveSubWindow(MainWindowFixture::frameOf(w));
    EXPECT_FALSE(toolbar()->isVisible());
    w->M_Temp_Exit_Click();
    QApplication::processEvents();
    EXPECT_TRUE(toolbar()->isVisible());
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmPrint")));

    // Cancelling the chooser shows it too.
    main->M_PrintTemplate_Design[0]->trigger();
    EXPECT_FALSE(toolbar()->isVisible());
    Windows::find<frmSelectObject>(QStringLiteral("frmSelectObject"))->cmdCancel_Click();
    EXPECT_TRUE(toolbar()->isVisible());
}

// Opening a template file has no command of its own: its button is greyed like its menu item,
// every other tool button is live.
TEST_F(DesignerTest, OpenTemplateButtonIsGreyedLikeItsMenuItem)
{
    frmPrint* w = design(0, {});
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->M_Temp_Open->isEnabled());
    EXPECT_FALSE(w->designButton(3)->isEnabled());
    for (int index : {2, 4, 6, 7, 9, 10, 12})
        EXPECT_TRUE(w->designButton(index)->isEnabled()) << index;
}

// The designer's help item opens the program's help like the main window's; without a help file
// it says so instead of doing nothing.
TEST_F(DesignerTest, HelpItemOpensTheProgramHelp)
{
    frmPrint* w = design(0, {});
    ASSERT_NE(w, nullptr);
    const QString help = home() + QStringLiteral("/help/help.pdf");
    ASSERT_TRUE(QFile::exists(help));
    dialogs.clear();
    w->M_Help_Topic->trigger();
    EXPECT_EQ(shell.opened, QStringList{help});
    EXPECT_TRUE(dialogs.shown.isEmpty());

    QFile::remove(help);
    w->M_Help_Topic->trigger();
    EXPECT_EQ(shell.opened.size(), 1);
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("帮助主题不存在"))) << dialogs.lastText().toStdString();
}

// The status bar names the chosen tool in the toolbar's words, never by its inner name.
TEST_F(DesignerTest, StatusBarNamesTheToolInChinese)
{
    frmPrint* w = design(0, {});
    ASSERT_NE(w, nullptr);
    const struct {
        void (frmPrint::*choose)();
        const char* shown;
    } cases[] = {{&frmPrint::cmdLine_Click, "直线"},
                 {&frmPrint::cmdRect_Click, "方框"},
                 {&frmPrint::cmdLabel_Click, "文本框"},
                 {&frmPrint::cmdPic_Click, "图片"},
                 {&frmPrint::cmdErase_Click, "橡皮"}};
    for (const auto& c : cases) {
        (w->*c.choose)();
        QTest::mousePress(w->picPaper, Qt::LeftButton, {}, QPoint(300, 300));
        EXPECT_EQ(modGeneral::GetStatusText(3), QString::fromUtf8(c.shown));
        QTest::mouseRelease(w->picPaper, Qt::LeftButton, {}, QPoint(300, 300));
        w->picPaper->tools.chooseTool(QString());
    }
    // Leaving the designer takes its tool off the status bar.
    w->cmdRect_Click();
    QTest::mousePress(w->picPaper, Qt::LeftButton, {}, QPoint(300, 300));
    ASSERT_FALSE(modGeneral::GetStatusText(3).isEmpty());
    w->M_Temp_Exit_Click();
    QApplication::processEvents();
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmPrint")));
    EXPECT_EQ(modGeneral::GetStatusText(3), QString());
}

// The mouse position belongs to the designer: the register that printed through it, made the
// active window again, shows its own mode in its place.
TEST_F(DesignerTest, TheDesignersStatusTextsGoWhenARegisterBecomesTheActiveWindow)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->cmdSave_Click());
    w->M_Temp_Exit_Click();
    QApplication::processEvents();
    main->M_Rec_Incept->trigger();
    QWidget* incoming = Windows::find(QStringLiteral("frmInfile"));
    ASSERT_NE(incoming, nullptr);
    ASSERT_EQ(modGeneral::GetStatusText(2), QStringLiteral("编辑新记录"));
    RecordPrinting::PrintWithTemplate(1);
    w = designer();
    ASSERT_NE(w, nullptr);
    QTest::mouseMove(w->picPaper, QPoint(600, 600));
    ASSERT_TRUE(modGeneral::GetStatusText(2).startsWith(QStringLiteral("当前鼠标位置"))) << modGeneral::GetStatusText(2).toStdString();
    main->MdiArea->setActiveSubWindow(MainWindowFixture::frameOf(incoming));
    QApplication::processEvents();
    EXPECT_EQ(modGeneral::GetStatusText(2), QStringLiteral("编辑新记录"));
    EXPECT_EQ(modGeneral::GetStatusText(3), QString());
}

// The register's own print hands the record to the designer and goes on to a new record behind
// it: the status bar keeps to the designer until the register is the active window again.
TEST_F(DesignerTest, ARegisterPrintingThroughTheDesignerLeavesTheStatusBarToIt)
{
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_TRUE(w->cmdSave_Click());
    w->M_Temp_Exit_Click();
    QApplication::processEvents();
    modGeneral::WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("manual_draw"));
    main->M_Rec_Incept->trigger();
    auto* incoming = Windows::find<RecordWindowBase>(QStringLiteral("frmInfile"));
    ASSERT_NE(incoming, nullptr);
    ASSERT_EQ(modGeneral::GetStatusText(2), QStringLiteral("编辑新记录"));

    incoming->cmdPrintLabel_Click();
    QApplication::processEvents();
    w = designer();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(main->MdiArea->activeSubWindow(), MainWindowFixture::frameOf(w));
    EXPECT_EQ(modGeneral::GetStatusText(2), QString());
    main->MdiArea->setActiveSubWindow(MainWindowFixture::frameOf(incoming));
    QApplication::processEvents();
    EXPECT_EQ(modGeneral::GetStatusText(2), QStringLiteral("编辑新记录"));
}

TEST_F(DesignerTest, DrawnLinesGoIntoTheSavedBackgroundAndTheStatusBarFollowsTheMouse)
{
    frmPrint* w = design(0, {});
    ASSERT_NE(w, nullptr);
    w->cmdLine_Click();
    QTest::mousePress(w->picPaper, Qt::RightButton, {}, QPoint(400, 600));
    QTest::mouseMove(w->picPaper, QPoint(600, 600));
    EXPECT_EQ(modGeneral::GetStatusText(2), QStringLiteral("当前鼠标位置（cm）  15.8,15.8"));
    QTest::mouseRelease(w->picPaper, Qt::RightButton, {}, QPoint(600, 600));
    EXPECT_EQ(w->picPaper->tools.tool(), QString());
    EXPECT_EQ(modGeneral::GetStatusText(3), QString());
    EXPECT_EQ(w->picPaper->drawing().pixelColor(500, 600), QColor(Qt::black));

    ASSERT_TRUE(w->cmdSave_Click());
    QImage saved;
    ASSERT_TRUE(saved.loadFromData(bytesOf(templateFile(QStringLiteral("in-back"))), "JPG"));
    EXPECT_LT(qGray(saved.pixel(500, 600)), 128);
    EXPECT_GT(qGray(saved.pixel(500, 300)), 200);

    // The next save replaces the background: the line is wiped, a box drawn.
    w->cmdErase_Click();
    QTest::mousePress(w->picPaper, Qt::LeftButton, {}, QPoint(390, 600));
    QTest::mouseMove(w->picPaper, QPoint(610, 600));
    QTest::mouseRelease(w->picPaper, Qt::LeftButton, {}, QPoint(610, 600));
    w->cmdRect_Click();
    QTest::mousePress(w->picPaper, Qt::RightButton, {}, QPoint(300, 300));
    QTest::mouseMove(w->picPaper, QPoint(700, 350));
    QTest::mouseRelease(w->picPaper, Qt::RightButton, {}, QPoint(700, 350));
    ASSERT_TRUE(w->cmdSave_Click());
    ASSERT_TRUE(saved.loadFromData(bytesOf(templateFile(QStringLiteral("in-back"))), "JPG"));
    EXPECT_GT(qGray(saved.pixel(500, 600)), 200);
    EXPECT_LT(qGray(saved.pixel(500, 300)), 128);
}
