// What every window of the program shares: Qt's own dialogs in Chinese, the program's icon, and
// message texts whose line breaks show whatever the style.
#include "platform/CodePage.h"
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QByteArray>
#include <QImage>
#include <QDate>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

TEST(Look, StandardButtonsAndTheProgramIconAreOurs)
{
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
    // Dates and file types in the file dialogs follow the program's language.
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 14), QLocale::ShortFormat), QStringLiteral("2026/12/14"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32).isNull());
}

namespace {

// The faces the font library lists under a configuration, each by its names in every language
// it has; false when the library's lister cannot be run.
bool lookListedFaces(const QString& configuration, QList<QStringList>* faces)
{
    QProcess lister;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FONTCONFIG_FILE"), configuration);
    lister.setProcessEnvironment(environment);
    lister.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")});
    if (!lister.waitForFinished(60000) || lister.exitStatus() != QProcess::NormalExit || lister.exitCode() != 0)
        return false;
    const QStringList lines = QString::fromUtf8(lister.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        faces->append(line.split(QLatin1Char(',')));
    return true;
}

}  // namespace

// Fonts decide the height of a line and so the size of windows: the windows of every test are
// drawn with the fonts a fresh machine has, whatever else this machine has installed, and the
// programs a test starts see the same. The faces this process really has are held to the ones
// the test configuration shows, whoever set FONTCONFIG_FILE.
TEST(Look, TheTestsSeeTheFontsOfAFreshMachine)
{
    const QByteArray given = qgetenv("FONTCONFIG_FILE");
    ASSERT_FALSE(given.isEmpty()) << "the test runner does not point FONTCONFIG_FILE at the test configuration";
    const bool ours = given == QByteArray(LK_TEST_FONTS_CONF);
    if (ours) {
        QFile conf(QStringLiteral(LK_TEST_FONTS_CONF));
        ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
        const QByteArray text = conf.readAll();
        EXPECT_TRUE(text.contains("<rejectfont><glob>*</glob></rejectfont>"));
        EXPECT_TRUE(text.contains("wqy-microhei"));
    }

    QList<QStringList> fresh;
    if (!lookListedFaces(QStringLiteral(LK_TEST_FONTS_CONF), &fresh) || fresh.isEmpty()) {
        if (ours)
            return;  // the configuration is this process's own, checked above
        GTEST_SKIP() << "FONTCONFIG_FILE is set by the caller (" << given.toStdString()
                     << ") and fc-list cannot list a fresh machine's fonts to compare: the fonts the "
                        "windows are drawn with are not checked";
    }
    // A face is the same by any of its names: the font database gives the one of the desktop's
    // language.
    QSet<QString> freshNames;
    QStringList missing;
    for (const QStringList& names : fresh) {
        for (const QString& name : names)
            freshNames.insert(name);
        if (std::none_of(names.begin(), names.end(), [](const QString& n) { return QFontDatabase::hasFamily(n); }))
            missing << names.value(0);
    }
    // The font database also lists the generic families it answers itself, and a family that
    // two foundries make once for each, with the foundry in brackets.
    const QSet<QString> generic = {QStringLiteral("Sans Serif"), QStringLiteral("Serif"), QStringLiteral("Monospace")};
    static const QRegularExpression foundry(QStringLiteral(" \\[[^]]*\\]$"));
    QStringList extra;
    for (QString family : QFontDatabase::families()) {
        family.remove(foundry);
        if (!generic.contains(family) && !freshNames.contains(family) && !extra.contains(family))
            extra << family;
    }
    missing.sort();
    extra.sort();
    if (!ours && !(missing.isEmpty() && extra.isEmpty())) {
        QStringList differences;
        if (!extra.isEmpty())
            differences << QStringLiteral("more: ") + extra.join(QStringLiteral(", "));
        if (!missing.isEmpty())
            differences << QStringLiteral("without: ") + missing.join(QStringLiteral(", "));
        GTEST_SKIP() << "FONTCONFIG_FILE is set by the caller (" << given.toStdString()
                     << ") and shows other fonts than a fresh machine has ("
                     << differences.join(QStringLiteral("; ")).toStdString()
                     << "): the windows are drawn with those, and the look of a fresh machine is not checked";
    }
    EXPECT_TRUE(extra.isEmpty()) << "faces a fresh machine lacks: " << extra.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(missing.isEmpty()) << "faces of a fresh machine not loaded: "
                                   << missing.join(QStringLiteral(", ")).toStdString();
}

TEST(Look, MessageTextsBreakLinesAtCrLfAndLoneCr)
{
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"第一行\r第二行", "第一行\n第二行"},
        {"第一行\r\n第二行", "第一行\n第二行"},
        {"a\r\r\nb\nc", "a\n\nb\nc"},
        {"无换行", "无换行"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Dialogs::messageText(QString::fromUtf8(c.given)), QString::fromUtf8(c.shown)) << c.given;
}

// A record number in a message is never broken across lines: the shown text reads as given and
// allows no line break inside the number; a long run (a path) still may wrap.
TEST(Look, AMessageKeepsARecordNumberOnOneLine)
{
    const QChar joiner(0x2060);
    // The places in shown where a line may break, strictly inside the part that is given[from, to).
    const auto breaksInside = [joiner](const QString& shown, qsizetype from, qsizetype to) {
        qsizetype start = -1;
        qsizetype end = -1;
        for (qsizetype i = 0, given = 0; i <= shown.size(); ++i) {
            if (i < shown.size() && shown.at(i) == joiner)
                continue;
            if (given == from)
                start = i;
            if (given == to)
                end = i;
            ++given;
        }
        int count = 0;
        QTextBoundaryFinder lines(QTextBoundaryFinder::Line, shown);
        for (qsizetype at = lines.toNextBoundary(); at > 0; at = lines.toNextBoundary())
            count += at > start && at < end;
        return count;
    };
    const struct {
        const char* given;
        const char* number;
    } cases[] = {
        {"要调入【Root1】名为“通知”记录号为“Co.-I-R1-N1-(2026)001”的记录吗？   ", "Co.-I-R1-N1-(2026)001"},
        {"确定查看记录【通知(Co.-O-R1-N1-(2004)001|TZ-001)】之详细资料？", "(Co.-O-R1-N1-(2004)001|TZ-001)"},
        {"确定查看通知单号“TZ-001”图号为“S-101/1-5”名为“总图”的记录？", "S-101/1-5"},
    };
    for (const auto& c : cases) {
        const QString given = QString::fromUtf8(c.given);
        const QString shown = Dialogs::messageText(given);
        EXPECT_EQ(QString(shown).remove(joiner), given) << c.given;
        const qsizetype at = given.indexOf(QString::fromUtf8(c.number));
        ASSERT_GE(at, 0);
        EXPECT_EQ(breaksInside(shown, at, at + qsizetype(qstrlen(c.number))), 0) << c.given;
    }
    const QString path = QStringLiteral("无法打开/home/clerk/收文/a-very-long-folder-name/kd_in-HD-2026-001.pdf");
    const qsizetype from = path.indexOf(u'a');
    EXPECT_GT(breaksInside(Dialogs::messageText(path), from, path.size()), 0);
    // A path breaks only after its slashes, never inside a folder's or a file's name.
    const QString saved = QStringLiteral("查询结果已保存为 /home/clerk/文档/收文-安全索引.html。  ");
    const QString shownSaved = Dialogs::messageText(saved);
    EXPECT_EQ(QString(shownSaved).remove(joiner), saved);
    for (const QString& name : {QStringLiteral("clerk"), QStringLiteral("文档"), QStringLiteral("收文-安全索引.html")}) {
        const qsizetype at = saved.indexOf(name);
        EXPECT_EQ(breaksInside(shownSaved, at, at + name.size()), 0) << name.toStdString();
    }
    EXPECT_GT(breaksInside(shownSaved, saved.indexOf(u'/'), saved.indexOf(QStringLiteral("。"))), 0);
}

TEST(Look, TheRealMessageBoxShowsPlainTextWithItsLineBreaks)
{
    Dialogs::setBackend(nullptr);  // the real boxes
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shownText = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    Dialogs::msgBox(QStringLiteral("<b>编号</b>\r已存在"), Dialogs::Style::Information, QStringLiteral("提示"));
    EXPECT_EQ(shownText, QStringLiteral("<b>编号</b>\n已存在"));
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(Look, TheProgramFolderHoldsTheShippedPagesAndImages)
{
    const QString app = QStringLiteral(LK_TEST_APP_DIR);
    const QImage marker(app + QStringLiteral("/media/new.gif"));
    ASSERT_FALSE(marker.isNull());
    EXPECT_LE(marker.width(), 64);

    QFile page(app + QStringLiteral("/media/about.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray bytes = page.readAll();
    EXPECT_TRUE(bytes.contains("charset=gb2312"));
    EXPECT_TRUE(CodePage::toUnicode(bytes).contains(QStringLiteral("链接文件")));
}

// The file dialog's columns show their texts whole where the list has room: long names, sizes,
// kinds and dates are not cut short to the dialog's sample widths.
TEST(Look, TheFileDialogsColumnsShowWhatTheyHoldWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& name :
         {QStringLiteral("kd_in-HD-2026-17(2026)001.pdf"), QStringLiteral("安全检查通知-第二季度.docx")}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(20500, 'x'));
    }

    Dialogs::setBackend(nullptr);  // the real dialogs
    QStringList cut;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->resize(640, 400);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QAbstractItemView* list = view;
        const QAbstractItemModel* model = view->model();
        const auto whole = [&] {
            if (model->rowCount(view->rootIndex()) != 2)
                return false;
            for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
                if (view->header()->sectionSize(c) < list->sizeHintForColumn(c))
                    return false;
            return true;
        };
        EXPECT_TRUE(QTest::qWaitFor(whole, 5000));
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r)
            for (int c = 0; c < model->columnCount(view->rootIndex()); ++c) {
                const QModelIndex index = model->index(r, c, view->rootIndex());
                if (view->header()->sectionSize(c) < list->sizeHintForIndex(index).width())
                    cut << index.data().toString();
            }
        dialog->reject();
    });
    EXPECT_TRUE(Dialogs::backend().openFile(nullptr, QStringLiteral("选择文件"), dir.path(), QString()).isEmpty());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral(" | ")).toStdString();
}

TEST(Look, TheFileDialogListsNamesSizesKindsAndDatesInChinese)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("来文")));
    QFile file(dir.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(9, 30)), QFileDevice::FileModificationTime));
    file.close();

    Dialogs::setBackend(nullptr);  // the real dialogs
    QStringList headers;
    QHash<QString, QStringList> rows;  // name -> the texts of its columns
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        const QAbstractItemModel* model = view->model();
        const bool listed = QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == 2; }, 5000);
        for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
            headers << model->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; listed && r < 2; ++r) {
            QStringList texts;
            for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
                texts << model->index(r, c, view->rootIndex()).data().toString();
            rows.insert(texts.value(0), texts);
        }
        dialog->reject();
    });
    EXPECT_TRUE(Dialogs::backend().openFile(nullptr, QStringLiteral("选择文件"), dir.path(), QString()).isEmpty());

    EXPECT_EQ(headers, QStringList({QStringLiteral("名称"), QStringLiteral("体积"), QStringLiteral("类型"),
                                    QStringLiteral("修改日期")}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.value(QStringLiteral("来文")).value(2), QStringLiteral("文件夹"));
    EXPECT_EQ(rows.value(QStringLiteral("a.txt")).value(1), QStringLiteral("1 字节"));
    EXPECT_EQ(rows.value(QStringLiteral("a.txt")).value(2), QStringLiteral("txt 文件"));
    EXPECT_EQ(rows.value(QStringLiteral("a.txt")).value(3), QStringLiteral("2026/12/14 09:30"));
}
