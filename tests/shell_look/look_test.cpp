// What every window of the program shares: Qt's own dialogs in Chinese, the program's icon, and
// message texts whose line breaks show whatever the style.
#include "platform/CodePage.h"
#include "platform/Dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QDate>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
