// The report engine on small layouts: binding, per-row cells, growing text, page flow,
// shrinking to the page, painting and the font table.
#include "platform/report/Document.h"
#include "platform/report/Fonts.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Report;

namespace {

// A4 portrait (297 mm high) less 1440-twip margins top and bottom.
constexpr double kA4ContentHeight = 297 / 25.4 * 1440 - 2880;

Db::Recordset rowsOf(const QStringList& columns, const QList<QVariantList>& rows)
{
    QVector<QVector<QVariant>> data;
    for (const QVariantList& r : rows)
        data.append(QVector<QVariant>(r.begin(), r.end()));
    return Db::Recordset(columns, data);
}

Db::Recordset numbered(int count)
{
    QList<QVariantList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("N%1").arg(i), QStringLiteral("2004-01-%1 00:00:00").arg(i, 2, 10, QLatin1Char('0'))});
    return rowsOf({QStringLiteral("No"), QStringLiteral("Day")}, rows);
}

Layout simpleLayout(int detailHeight)
{
    Layout l;
    l.name = QStringLiteral("rptTest");
    l.width = 8000;
    l.margins = QMargins(1440, 1440, 1440, 1440);
    auto& head = l.addSection(SectionKind::PageHeader, QStringLiteral("Head"), 500);
    head.label(QStringLiteral("lblTitle"), {0, 0, 4000, 300}, QStringLiteral("标题"));
    auto& foot = l.addSection(SectionKind::PageFooter, QStringLiteral("Foot"), 400);
    foot.rule(QStringLiteral("shpFoot"), {0, 0, 8000, 15});
    auto& d = l.addSection(SectionKind::Detail, QStringLiteral("Detail"), detailHeight);
    d.textBox(QStringLiteral("txtNo"), {100, 100, 3000, 240}, QStringLiteral("NO"));
    d.label(QStringLiteral("lblDay"), {4000, 100, 2000, 240});
    l.formatDetail = [](Section& band, const Row& row) {
        band.control(QStringLiteral("lblDay"))->caption = row.text(QStringLiteral("day")).left(10);
    };
    return l;
}

TEST(ReportEngine, TextBoxesShowTheirColumnWhateverTheCase)
{
    Layout l = simpleLayout(1000);
    auto* d = l.section(SectionKind::Detail);
    d->textBox(QStringLiteral("txtMissing"), {100, 400, 3000, 240}, QStringLiteral("NoSuchColumn"));
    d->textBox(QStringLiteral("txtNull"), {100, 700, 3000, 240}, QStringLiteral("Day"));
    d->label(QStringLiteral("lblHidden"), {4000, 700, 2000, 240}, QStringLiteral("不打印")).hidden();
    const Db::Recordset rows = rowsOf({QStringLiteral("no"), QStringLiteral("day")},
                                      {{QStringLiteral("A-1"), QVariant()}});
    const Document doc(l, rows);
    ASSERT_EQ(doc.pageCount(), 1);
    const Page& page = doc.pages()[0];
    EXPECT_EQ(page.find(QStringLiteral("txtNo"))->text, QStringLiteral("A-1"));
    EXPECT_EQ(page.find(QStringLiteral("txtMissing"))->text, QString());
    EXPECT_EQ(page.find(QStringLiteral("txtNull"))->text, QString());
    EXPECT_EQ(page.find(QStringLiteral("lblHidden")), nullptr);
    EXPECT_EQ(page.find(QStringLiteral("lblTitle"))->section, QStringLiteral("Head"));
    EXPECT_EQ(page.find(QStringLiteral("txtNo"))->row, 0);
    EXPECT_EQ(page.find(QStringLiteral("lblTitle"))->row, -1);
}

TEST(ReportEngine, DetailBandsFlowOverPagesWithHeaderAndFooterOnEach)
{
    // 500 + 4 × 3000 + 400 fits a page, a fifth band does not; the report header leaves room
    // for three on the first page.
    Layout l = simpleLayout(3000);
    l.addSection(SectionKind::ReportHeader, QStringLiteral("RH"), 1600)
        .label(QStringLiteral("lblReport"), {0, 0, 3000, 240}, QStringLiteral("报表头"));
    l.addSection(SectionKind::ReportFooter, QStringLiteral("RF"), 300)
        .label(QStringLiteral("lblEnd"), {0, 0, 3000, 240}, QStringLiteral("报表尾"));
    const Document doc(l, numbered(10));
    EXPECT_DOUBLE_EQ(doc.scale(), 1.0);
    ASSERT_EQ(doc.pageCount(), 3);

    const int perPage[] = {3, 4, 3};  // the report header takes room on page 1
    int row = 0;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const Page& page = doc.pages()[p];
        const QList<const PlacedItem*> numbers = page.findAll(QStringLiteral("txtNo"));
        ASSERT_EQ(numbers.size(), perPage[p]);
        const int top = p == 0 ? 1600 + 500 : 500;
        for (int i = 0; i < numbers.size(); ++i, ++row) {
            EXPECT_EQ(numbers[i]->text, QStringLiteral("N%1").arg(row + 1));
            EXPECT_EQ(numbers[i]->rect.top(), top + i * 3000 + 100);
        }
        EXPECT_EQ(page.find(QStringLiteral("lblTitle"))->rect.top(), p == 0 ? 1600 : 0);
        EXPECT_NEAR(page.find(QStringLiteral("shpFoot"))->rect.top(), kA4ContentHeight - 400, 1);
        EXPECT_EQ(page.find(QStringLiteral("lblReport")) != nullptr, p == 0);
        EXPECT_EQ(page.find(QStringLiteral("lblEnd")) != nullptr, p == 2);
    }
    EXPECT_EQ(doc.pages()[2].find(QStringLiteral("lblEnd"))->rect.top(), 500 + 3 * 3000);
}

TEST(ReportEngine, PerRowCellsShowEachRowsOwnValue)
{
    const Layout l = simpleLayout(3000);
    const Document doc(l, numbered(3));
    const QList<const PlacedItem*> days = doc.pages()[0].findAll(QStringLiteral("lblDay"));
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0]->text, QStringLiteral("2004-01-01"));
    EXPECT_EQ(days[2]->text, QStringLiteral("2004-01-03"));
    EXPECT_EQ(l.control(QStringLiteral("lblDay"))->caption, QString());  // the layout itself is untouched
}

TEST(ReportEngine, LayoutTallerOrWiderThanThePageIsShrunkToOneBandAPage)
{
    struct Case {
        int width;
        int detailHeight;
        double scale;
    };
    const Case cases[] = {
        {8000, 20000, kA4ContentHeight / (500 + 20000 + 400)},
        {18000, 3000, (210 / 25.4 * 1440 - 2880) / 18000},  // twice the printable width of A4
        {8000, 13057, 1.0},  // just fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detailHeight);
        Layout l = simpleLayout(c.detailHeight);
        l.width = c.width;
        const Document doc(l, numbered(3));
        EXPECT_NEAR(doc.scale(), c.scale, 1e-9);
        if (c.detailHeight > 3000) {
            ASSERT_EQ(doc.pageCount(), 3);
            for (const Page& page : doc.pages())
                EXPECT_EQ(page.findAll(QStringLiteral("txtNo")).size(), 1);
        }
    }
}

TEST(ReportEngine, GrowingTextPushesWhatLiesBelowAndGrowsItsBand)
{
    Layout l;
    l.width = 8000;
    l.margins = QMargins(1440, 1440, 1440, 1440);
    auto& d = l.addSection(SectionKind::Detail, QStringLiteral("Detail"), 2000);
    d.textBox(QStringLiteral("txtA"), {0, 0, 1500, 240}, QStringLiteral("a")).grows();
    d.label(QStringLiteral("lblBeside"), {2000, 100, 1000, 240}, QStringLiteral("旁"));
    d.textBox(QStringLiteral("txtB"), {0, 400, 1500, 240}, QStringLiteral("b")).grows();
    d.line(QStringLiteral("linC"), {0, 800, 8000, 0});
    d.textBox(QStringLiteral("txtCut"), {3000, 1200, 1500, 240}, QStringLiteral("a"));
    const QString longText = QStringLiteral("很长的文字会分成好几行显示出来而不会被截断");
    const Db::Recordset rows = rowsOf({QStringLiteral("a"), QStringLiteral("b")}, {{longText, longText}, {QStringLiteral("短"), QStringLiteral("短")}});
    const Document doc(l, rows);
    const QList<const PlacedItem*> a = doc.pages()[0].findAll(QStringLiteral("txtA"));
    const QList<const PlacedItem*> b = doc.pages()[0].findAll(QStringLiteral("txtB"));
    const QList<const PlacedItem*> c = doc.pages()[0].findAll(QStringLiteral("linC"));
    const QList<const PlacedItem*> cut = doc.pages()[0].findAll(QStringLiteral("txtCut"));
    ASSERT_EQ(a.size(), 2);

    const int growA = a[0]->local.height() - 240;
    const int growB = b[0]->local.height() - 240;
    EXPECT_GT(a[0]->lines.size(), 2);
    EXPECT_EQ(a[0]->lineTexts().join(QString()), longText);
    EXPECT_GT(growA, 0);
    EXPECT_GT(growB, 0);
    EXPECT_EQ(doc.pages()[0].find(QStringLiteral("lblBeside"))->local.top(), 100);
    EXPECT_EQ(b[0]->local.top(), 400 + growA);
    EXPECT_EQ(c[0]->local.top(), 800 + growA + growB);
    // A cell that does not grow keeps its box; its lines beyond the box are clipped when painted.
    EXPECT_EQ(cut[0]->local.height(), 240);
    EXPECT_GT(cut[0]->lines.size(), 1);
    // The band grew by as much, so the second row starts lower; short text does not grow.
    EXPECT_EQ(a[1]->rect.top(), 2000 + growA + growB);
    EXPECT_EQ(a[1]->local.height(), 240);
    EXPECT_EQ(c[1]->local.top(), 800);
}

TEST(ReportEngine, LineBreaksInTextStartNewLines)
{
    Layout l;
    l.width = 8000;
    auto& d = l.addSection(SectionKind::Detail, QStringLiteral("Detail"), 2000);
    d.label(QStringLiteral("lblList"), {0, 0, 3000, 240}, QStringLiteral("\r甲\r\r乙\r")).grows();
    const Document doc(l, numbered(1));
    EXPECT_EQ(doc.pages()[0].find(QStringLiteral("lblList"))->lineTexts(),
              (QStringList{QString(), QStringLiteral("甲"), QString(), QStringLiteral("乙"), QString()}));
}

TEST(ReportEngine, PaintingPutsTwipsAtTheirPlaceOnThePaper)
{
    Layout l;
    l.width = 8000;
    l.margins = QMargins(1440, 720, 1440, 1440);
    auto& d = l.addSection(SectionKind::Detail, QStringLiteral("Detail"), 3000);
    d.rule(QStringLiteral("shpSquare"), {1440, 1440, 1440, 1440});  // one inch square
    const Document doc(l, numbered(1));
    const QImage page = doc.pageImage(0, 100);
    EXPECT_NEAR(page.width(), 827, 1);  // A4 at 100 dpi
    EXPECT_NEAR(page.height(), 1169, 1);
    // The square spans 2 to 3 inches from the left edge, 1.5 to 2.5 inches from the top.
    EXPECT_EQ(qGray(page.pixel(250, 200)), 0);
    EXPECT_EQ(qGray(page.pixel(205, 155)), 0);
    EXPECT_EQ(qGray(page.pixel(195, 200)), 255);
    EXPECT_EQ(qGray(page.pixel(305, 200)), 255);
    EXPECT_EQ(qGray(page.pixel(250, 145)), 255);
}

TEST(ReportEngine, PrintingLaysThePagesOutForThePrintersPaper)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.path() + QStringLiteral("/letter.pdf"));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    const Document doc(simpleLayout(3100), numbered(10));
    ASSERT_EQ(doc.pageCount(), 3);  // four bands a page on A4
    Printer::Error error;
    ASSERT_TRUE(doc.print(printer, &error)) << error.description.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {printer.outputFileName()});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString out = QString::fromLatin1(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("612 x 792"))) << out.toStdString();
    // Letter is shorter than A4: three bands a page (15840 − 2880 − 900 = 12060 < 4 × 3100).
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\b")))) << out.toStdString();

    // A PDF that cannot be written reports it and leaves no file.
    const QString bad = dir.path() + QStringLiteral("/missing/out.pdf");
    EXPECT_FALSE(doc.writePdf(bad, &error));
    EXPECT_EQ(error.number, Printer::kJobFailed);
    EXPECT_FALSE(QFile::exists(bad));
}

// The font database names a face in the desktop's language where the face has a name in it
// (文鼎ＰＬ简报宋 for AR PL SungtiL GB under a Chinese one): faces are compared by what they are.
TEST(ReportFonts, EveryLayoutFontHasAnInstalledSubstitute)
{
    for (const FontSubstitute& s : fontSubstitutes()) {
        SCOPED_TRACE(s.layoutFamily.toStdString());
        const QString face = installedFace(s);
        EXPECT_TRUE(QFontDatabase::hasFamily(face)) << face.toStdString();
        const QFont font = reportFont({s.layoutFamily, 10.5});
        EXPECT_TRUE(QFontDatabase::hasFamily(installedOutputFace(s))) << installedOutputFace(s).toStdString();
        EXPECT_TRUE(sameFamily(QFontInfo(font).family(), installedOutputFace(s)))
            << QFontInfo(font).family().toStdString() << " drawn for " << installedOutputFace(s).toStdString();
        EXPECT_EQ(outputFamily(s.layoutFamily), installedOutputFace(s));
        EXPECT_EQ(font.pixelSize(), 210);  // 10.5 pt in twips
        EXPECT_EQ(substituteFamily(s.layoutFamily.toLower()), face);
    }
    // Song and Hei prefer the faces whose Latin letters are proportional.
    EXPECT_EQ(fontSubstitutes().value(0).faces.value(0), QStringLiteral("Noto Serif CJK SC"));
    EXPECT_EQ(fontSubstitutes().value(1).faces.value(0), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_TRUE(reportFont({QStringLiteral("Arial Black"), 9}).bold());
    EXPECT_EQ(substituteFamily(QStringLiteral("Courier New")), QStringLiteral("Courier New"));
}

TEST(ReportFonts, AFaceIsTheSameByEachOfItsNames)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"WenQuanYi Zen Hei", "文泉驿正黑", true},          // one face's English and Chinese names
        {"AR PL SungtiL GB", "文鼎ＰＬ简报宋", true},
        {"liberation sans", "Liberation Sans ", true},       // case and spaces aside
        {"Not Installed Anywhere", "not installed anywhere", true},
        {"WenQuanYi Zen Hei", "WenQuanYi Micro Hei", false},  // two faces
        {"文泉驿正黑", "Not Installed Anywhere", false},      // a missing name is not the fallback
        {"宋体", "AR PL UMing CN", false},                  // a layout's name is not its face's
    };
    for (const auto& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(sameFamily(a, b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(sameFamily(b, a), c.same) << c.b << " / " << c.a;
    }
}

// The font tests give one result whatever the desktop's language: each runs again in a copy of
// this program whose font library names every face in Chinese first, as under a Chinese desktop,
// and asks its first question about a face there (the font database answers the first one
// before it has read the faces' other names).
TEST(ReportFonts, FacesAreFoundUnderAChineseDesktopLanguage)
{
    for (const char* test : {"ReportFonts.EveryLayoutFontHasAnInstalledSubstitute", "ReportFonts.AFaceIsTheSameByEachOfItsNames"}) {
        SCOPED_TRACE(test);
        QProcess chinese;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FC_LANG"), QStringLiteral("zh-cn"));
        chinese.setProcessEnvironment(environment);
        chinese.setProcessChannelMode(QProcess::MergedChannels);
        chinese.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(test)});
        ASSERT_TRUE(chinese.waitForFinished(120000));
        const QString output = QString::fromUtf8(chinese.readAll());
        EXPECT_EQ(chinese.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
    }
}

}  // namespace
