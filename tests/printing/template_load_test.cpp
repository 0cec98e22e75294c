// Loading a template for printing: damaged, foreign and hostile templates are refused with a
// message and print nothing; missing pictures fall back with a message; names match without
// regard to case.
#include "DesignerFixture.h"

#include "printing/LabelColumns.h"
#include "printing/designer/TemplateFile.h"
#include "registers/common/window/RecordPrinting.h"
#include "support/RefusingDatabase.h"

#include <QDir>

using namespace modPrint;

// Builds template files in the current user's Template folder and prints record 1 through
// RecordPrinting, so each test can check the messages shown and what reached the designer's paper.
class TemplateLoadTest : public DesignerFixture
{
protected:
    // A small valid incoming template in the current user's folder.
    QStringList validLines() const
    {
        // The counts match one caption, one value bound to the filename column and no pictures;
        // the caption line has thirteen fields and the value line fourteen, and showpictrue is the
        // key name exactly as the reader expects it.
        return {QStringLiteral("[Infile]"),
                QStringLiteral("FieldCount=1"),
                QStringLiteral("ValueCount=1"),
                QStringLiteral("ImgCount=0"),
                QStringLiteral("PrintFields1=filename"),
                QStringLiteral("FieldsListCount=1"),
                QStringLiteral("[in-Field]"),
                QStringLiteral("1=文件名称：|1807.39|1950.18|1170|210|宋体|9.75|False||False|False|False|0"),
                QStringLiteral("[in-Value]"),
                QStringLiteral("1=filename|3127.39|1950.18|1860|210|宋体|9.75|False||False|False|False|0|False"),
                QStringLiteral("[in-IMG]"),
                QStringLiteral("showpictrue=0"),
                QStringLiteral("0=0|600|600|1215|1215")};
    }
    void writeTemplate(const QStringList& lines, const QString& name = QStringLiteral("in_d.fmt"))
    {
        // A fresh user folder may lack the Template folder; mkpath also succeeds when the folder
        // already exists.
        QDir().mkpath(userFolder() + QStringLiteral("/Template"));
        IniDocument doc;
        doc.lines = lines;
        // A failing ASSERT in a void helper returns only from the helper, so the calling test goes
        // on running.
        ASSERT_TRUE(doc.save(templateFile(name)));
    }
    void writeBackground(const QString& name)
    {
        QImage white(794, 1123, QImage::Format_RGB32);
        white.fill(Qt::white);
        ASSERT_TRUE(white.save(templateFile(name), "JPG"));
    }
    // Every line that starts with the prefix is replaced; an empty replacement removes the line,
    // because removeAll then drops all empty lines.
    static QStringList replaced(QStringList lines, const QString& startsWith, const QString& by)
    {
        for (QString& l : lines)
            if (l.startsWith(startsWith))
                l = by;
        lines.removeAll(QString());
        return lines;
    }
    frmPrint* print()
    {
        // Clearing the dialogs first makes the counts and last texts checked afterwards belong to
        // this print alone.
        dialogs.clear();
        // The designer window that the print leaves behind is returned, and callers check it for
        // null before use.
        RecordPrinting::PrintWithTemplate(1);
        return designer();
    }
};

TEST_F(TemplateLoadTest, BadTemplatesAreRefusedWithAMessageAndNothingOnThePaper)
{
    // A row to print is present, so each refusal below can only come from the template.
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("filename"), QStringLiteral("通知")}}});
    struct Case {
        const char* name;
        QStringList lines;
        QString message;  // part of the message
    };
    // Each case breaks one thing in the valid lines; the expected message is matched as a
    // substring.
    const QList<Case> cases{
        {"missing count", replaced(validLines(), QStringLiteral("ValueCount"), QString()), QStringLiteral("缺少“ValueCount”")},
        {"count not a number", replaced(validLines(), QStringLiteral("FieldCount"), QStringLiteral("FieldCount=two")),
         QStringLiteral("不是有效的数目")},
        {"negative count", replaced(validLines(), QStringLiteral("FieldCount"), QStringLiteral("FieldCount=-1")),
         QStringLiteral("不是有效的数目")},
        {"missing label line", replaced(validLines(), QStringLiteral("1=filename"), QString()), QStringLiteral("缺少")},
        {"another kind", replaced(validLines(), QStringLiteral("[Infile]"), QStringLiteral("[drawing]")),
         QStringLiteral("不是本类记录的打印模板")},
        {"unknown column", replaced(validLines(), QStringLiteral("1=filename"),
                                    QStringLiteral("1=nosuchcolumn|3127.39|1950.18|1860|210|宋体|9.75|False||False|False|False|0|False")),
         LabelColumns::badColumnText()},
        {"hostile column",
         replaced(validLines(), QStringLiteral("PrintFields1"),
                  QStringLiteral("PrintFields1=filename FROM labelofinfile; DROP TABLE infile; --")),
         LabelColumns::badColumnText()},
    };
    // Each case overwrites in_d.fmt and must give exactly one exclamation-style message and leave
    // no captions or values on the paper.
    for (const Case& c : cases) {
        writeTemplate(c.lines);
        frmPrint* w = print();
        ASSERT_NE(w, nullptr) << c.name;
        ASSERT_EQ(dialogs.shown.size(), 1) << c.name;
        EXPECT_TRUE(dialogs.lastText().contains(c.message)) << c.name << ": " << dialogs.lastText().toStdString();
        EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation) << c.name;
        EXPECT_TRUE(w->picPaper->values.isEmpty()) << c.name;
        EXPECT_TRUE(w->picPaper->captions.isEmpty()) << c.name;
    }
    // The hostile column's DROP TABLE text must not have run, so the infile table still exists.
    EXPECT_TRUE(Db::tableExists(modGeneral::DbConnection(), QStringLiteral("infile")));

    // With the template file gone, the exact not-found text is expected, trailing spaces included.
    QFile::remove(templateFile(QStringLiteral("in_d.fmt")));
    print();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("未找到模板文件，确定模板已创建！     "));
}

// A sound template printed while another program holds the database (its lock, or its save under
// way) is told by that cause, once, with nothing on the paper: never as a template to be made again.
TEST_F(TemplateLoadTest, ADatabaseHeldByAnotherProgramIsToldAsSuchNotAsABadTemplate)
{
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("filename"), QStringLiteral("通知")}}});
    writeTemplate(validLines());
    writeBackground(QStringLiteral("in-back"));
    // Both kinds of holding are tried: a lock, and a save under way.
    for (const RefusingDatabase::Fault fault : {RefusingDatabase::Fault::Locked, RefusingDatabase::Fault::MidWrite}) {
        SCOPED_TRACE(RefusingDatabase::name(fault));
        frmPrint* w = nullptr;
        {
            // The refusing database lives only inside these braces, so the print runs while the
            // database is held, and the hold ends before the checks that follow.
            RefusingDatabase held(fault, dbPath());
            ASSERT_TRUE(held.active());
            w = print();
            // The print must record exactly one wait for the held database.
            EXPECT_EQ(HeldDatabase::waits(), 1);
        }
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(dialogs.shown.size(), 1);
        // The expected text is built from the fault, the database path and the note that nothing
        // was printed.
        EXPECT_EQ(dialogs.lastText(), RefusingDatabase::expectedText(fault, dbPath(), QStringLiteral("未打印")))
            << dialogs.lastText().toStdString();
        EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
        EXPECT_TRUE(w->picPaper->values.isEmpty());
        EXPECT_TRUE(w->picPaper->captions.isEmpty());
    }
    // Once the other program is done, the same template prints the record.
    frmPrint* w = print();
    // This print runs after the hold is gone, with the same template and background as before.
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(valueTexts(w), QStringList{QStringLiteral("通知")});
}

TEST_F(TemplateLoadTest, NamesOfSectionsKeysFilesAndColumnsMatchWithoutRegardToCase)
{
    // A second column is filled so that a second value line has something to print.
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("filename"), QStringLiteral("通知")},
                                                 {QStringLiteral("DealResult"), QStringLiteral("已办")}}});
    QStringList lines = validLines();
    // Each replacement changes only the case of a section or key name; ShowPictrue=1 also turns
    // the picture on.
    lines = replaced(lines, QStringLiteral("[in-IMG]"), QStringLiteral("[IN-img]"));
    lines = replaced(lines, QStringLiteral("showpictrue"), QStringLiteral("ShowPictrue=1"));
    lines = replaced(lines, QStringLiteral("ValueCount"), QStringLiteral("valuecount=2"));
    // The select list names its columns in capitals and in brackets, while the table has
    // "filename" and "DealResult".
    lines = replaced(lines, QStringLiteral("PrintFields1"), QStringLiteral("PrintFields1=FILENAME,[dealresult]"));
    // The second value line goes just before the picture section, which places it in the value
    // section; its top of 2310.18 is 360 twips below the first value.
    lines.insert(lines.indexOf(QStringLiteral("[IN-img]")),
                 QStringLiteral("2=[dealresult]|3127.39|2310.18|1860|210|宋体|9.75|False||False|False|False|0|False"));
    // The template and background file names are written in capitals, while the printer looks for
    // them in lower case.
    writeTemplate(lines, QStringLiteral("IN_D.FMT"));
    writeBackground(QStringLiteral("IN-BACK"));

    frmPrint* w = print();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(valueTexts(w), (QStringList{QStringLiteral("通知"), QStringLiteral("已办")}));
    // Because ShowPictrue=1 was matched despite its case, the picture is visible.
    EXPECT_TRUE(w->picPaper->img->isVisibleTo(w->picPaper));
}

TEST_F(TemplateLoadTest, MissingOrOversizedPicturesFallBackToTheBuiltInPictureWithAMessage)
{
    insertRows(QStringLiteral("labelofinfile"), {{{QStringLiteral("filename"), QStringLiteral("通知")}}});
    QDir().mkpath(userFolder() + QStringLiteral("/Template"));
    const QString big = templateFile(QStringLiteral("big.png"));
    // Ten pixels over kMaxPictureSide.
    ASSERT_TRUE(QImage(kMaxPictureSide + 10, 4, QImage::Format_RGB32).save(big));
    // One picture file is missing and the other is too large; both must fall back in the same way.
    for (const QString& picture : {templateFile(QStringLiteral("gone.jpg")), big}) {
        // The picture is turned on, and PicPath is appended after the last line, so it falls in
        // the picture section.
        QStringList lines = replaced(validLines(), QStringLiteral("showpictrue"), QStringLiteral("showpictrue=1"));
        lines << QStringLiteral("PicPath=") + picture;
        writeTemplate(lines);
        // The background file is removed before each print.
        QFile::remove(templateFile(QStringLiteral("in-back")));
        frmPrint* w = print();
        // Each print shows exactly one information-style message, still prints the record, and
        // shows the built-in picture in place of the named one.
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("模板背景"))) << dialogs.lastText().toStdString();
        EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("以默认图片代替")));
        EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Information);
        EXPECT_EQ(valueTexts(w), QStringList{QStringLiteral("通知")});
        EXPECT_FALSE(w->picPaper->img->isHidden());
        EXPECT_EQ(w->picPaper->img->picture, DesignPaper::builtInPicture());
    }
    // Hidden: no picture even though a file is named.
    writeTemplate(validLines() << QStringLiteral("PicPath=") + big);
    // showpictrue stays at 0 in the valid lines, so the picture stays hidden even though a
    // too-large file is named.
    EXPECT_TRUE(print()->picPaper->img->isHidden());
}
