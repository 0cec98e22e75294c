// Hints name what the windows really offer: the menu and key that open quick fill, and how
// the old tables reach the database for an import.
#include "support/MainWindowFixture.h"

#include "shell/Windows.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QLabel>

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
