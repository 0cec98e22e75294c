// The drawing register while another program holds file.dat: opening it and saving into it wait
// once for the lock and say so in the program's words; no register is shown without its drawings,
// and a refused save keeps what the clerk typed.
#include "DrawingFixture.h"

#include "support/HeldDatabase.h"

using namespace modGeneral;

class HeldDrawingTest : public DrawingFixture
{
protected:
    QString heldText(const QString& outcome) const
    {
        return QStringLiteral("数据库“%1”正被其他程序独占使用，%2。\r请关闭正在使用它的程序后再试。").arg(dbPath(), outcome);
    }
};

TEST_F(HeldDrawingTest, OpeningAndSavingWhileHeldAreToldOnceAndLoseNothing)
{
    insertRows(QStringLiteral("drawing"), {drawing()});
    {
        HeldDatabase holder(dbPath());
        ASSERT_TRUE(holder.held());
        EXPECT_EQ(Windows::show(QStringLiteral("frmDrawing")), nullptr);
        EXPECT_EQ(HeldDatabase::waits(), 1);
    }
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmDrawing")));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), heldText(QStringLiteral("图纸收发窗口未打开"))) << dialogs.lastText().toStdString();

    frmDrawing* w = open();
    ASSERT_NE(w, nullptr);
    fillNew(w);
    QStringList typed;
    for (QLineEdit* f : std::as_const(w->txtInput))
        typed << f->text();
    dialogs.clear();
    {
        HeldDatabase holder(dbPath());
        ASSERT_TRUE(holder.held());
        w->cmdSave_Click();
        EXPECT_EQ(HeldDatabase::waits(), 1);
    }
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.lastText(), heldText(QStringLiteral("记录未保存，输入的内容仍保留在窗口中")))
        << dialogs.lastText().toStdString();
    QStringList after;
    for (QLineEdit* f : std::as_const(w->txtInput))
        after << f->text();
    EXPECT_EQ(after, typed);
    EXPECT_EQ(count(), 1);

    dialogs.setDefaultAnswer(Dialogs::Answer::No);  // no notice
    w->cmdSave_Click();
    EXPECT_EQ(count(), 2);
}
