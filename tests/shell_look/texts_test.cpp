// Hints name what the windows really offer: the menu and key that open quick fill, how the old
// tables reach the database for an import, and the menu items the README, the help and the tips
// send the clerk to.
#include "support/MainWindowFixture.h"

#include "core/Windows.h"
#include "platform/CodePage.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

class WindowTextsTest : public MainWindowFixture
{
protected:
    // The texts of the window's labels that hold the part.
    static QStringList labelsWith(QWidget* window, const QString& part)
    {
        QStringList found;
        for (const QLabel* l : window->findChildren<QLabel*>())
            if (l->text().contains(part))
                found << l->text();
        return found;
    }
    // The menu bar's menu of that caption, or none.
    QMenu* menuCalled(const QString& name) const
    {
        for (QAction* top : main->menuBar()->actions())
            if (top->menu() && caption(top->menu()) == name)
                return top->menu();
        return nullptr;
    }
    // Whether the menu (any menu of the menu bar when none is given) holds an item of that caption.
    bool holdsItem(const QMenu* menu, const QString& name) const
    {
        for (QAction* top : main->menuBar()->actions())
            if (top->menu() && (!menu || top->menu() == menu))
                for (const QAction* item : top->menu()->actions())
                    if (!item->isSeparator() && caption(item) == name)
                        return true;
        return false;
    }
    static QString sourceText(const char* path, bool gbk = false)
    {
        QFile file(QStringLiteral(LK_SOURCE_DIR "/") + QLatin1String(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        const QByteArray bytes = file.readAll();
        return gbk ? CodePage::toUnicode(bytes) : QString::fromUtf8(bytes);
    }
};

TEST_F(WindowTextsTest, HintsNameTheMenusKeysAndToolsThatExist)
{
    QWidget* options = Windows::show(QStringLiteral("frmOptions"));
    ASSERT_NE(options, nullptr);
    const QStringList quickFill = labelsWith(options, QStringLiteral("调用快速填充窗口"));
    ASSERT_EQ(quickFill.size(), 1);
    // The item sits in the tools menu under its own key.
    EXPECT_TRUE(quickFill[0].contains(QStringLiteral("工具 - 快速填充")));
    EXPECT_TRUE(quickFill[0].contains(main->M_Tool_FastFill->shortcut().toString()));
    EXPECT_FALSE(quickFill[0].contains(QStringLiteral("系统 - ")));
    Windows::unload(QStringLiteral("frmOptions"));

    QWidget* import = Windows::show(QStringLiteral("frmUpdateTable"));
    ASSERT_NE(import, nullptr);
    const QStringList how = labelsWith(import, QStringLiteral("导入"));
    ASSERT_FALSE(how.isEmpty());
    EXPECT_FALSE(how[0].contains(QStringLiteral("ACCESS")));
    EXPECT_TRUE(how[0].contains(QStringLiteral("file.dat")));
}

// Every "menu → item" of the README, every menu's item list and "menu－item" of the help, and
// every “menu”菜单的“item” or 菜单“item” of the tips is an item of the real menu bar.
TEST_F(WindowTextsTest, TheReadmeHelpAndTipsNameMenuItemsThatExist)
{
    struct Named {
        QString menu;  // empty: any menu
        QString item;
    };
    QList<Named> named;
    const QString readme = sourceText("README.md");
    // "系统设置 → 模板套打" is a page of a window, not a menu: only menu captions count on the left.
    static const QRegularExpression arrow(QStringLiteral("([^\\s→`]+) → ([^\\s，。,.()（）`]+)"));
    for (const QRegularExpressionMatch& m : arrow.globalMatch(readme))
        if (menuCalled(m.captured(1)))
            named.append({m.captured(1), m.captured(2)});

    const QString help = sourceText("resources/help/help.txt");
    static const QRegularExpression listLine(QStringLiteral("^- (\\S+)：(.+)。$"), QRegularExpression::MultilineOption);
    static const QRegularExpression note(QStringLiteral("（[^）]*）"));
    for (const QRegularExpressionMatch& m : listLine.globalMatch(help)) {
        // The window menu lists the open windows, not items of its own.
        if (!menuCalled(m.captured(1)) || menuCalled(m.captured(1)) == main->M_Windows)
            continue;
        for (const QString& item : QString(m.captured(2)).remove(note).split(u'、'))
            named.append({m.captured(1), item});
    }
    static const QRegularExpression dash(QStringLiteral("“([^”－]+)－([^”]+)”"));
    for (const QRegularExpressionMatch& m : dash.globalMatch(help))
        named.append({m.captured(1), m.captured(2)});

    const QString tips = sourceText("resources/tip.txt", true);
    static const QRegularExpression menuItem(QStringLiteral("“([^”]+)”菜单中?的“([^”]+)”"));
    for (const QRegularExpressionMatch& m : menuItem.globalMatch(tips))
        named.append({m.captured(1), m.captured(2)});
    static const QRegularExpression anyItem(QStringLiteral("菜单“([^”]+)”"));
    for (const QRegularExpressionMatch& m : anyItem.globalMatch(tips))
        named.append({QString(), m.captured(1)});

    // Each text names some: the check reads them all.
    EXPECT_GE(named.size(), 30);
    EXPECT_TRUE(
        std::any_of(named.begin(), named.end(), [](const Named& n) { return n.menu == QStringLiteral("工具"); }));
    for (const Named& n : named) {
        const QMenu* menu = n.menu.isEmpty() ? nullptr : menuCalled(n.menu);
        EXPECT_TRUE(n.menu.isEmpty() || menu) << n.menu.toStdString();
        EXPECT_TRUE(holdsItem(menu, n.item)) << n.menu.toStdString() << " → " << n.item.toStdString();
    }
}
