// The requisition number proposed by a choice of specialist, the drawing name proposed with it,
// and the number-taken test when the requisition field is left.
#include "DrawingFixture.h"

using namespace modGeneral;

class RequisitionTest : public DrawingFixture
{
protected:
    void store(const QStringList& numbers)
    {
        QList<QVariantMap> list;
        for (const QString& n : numbers)
            list << drawing({{QStringLiteral("requisitionno"), n}});
        insertRows(QStringLiteral("drawing"), list);
    }
};

TEST_F(RequisitionTest, ProposalIsTheLargestStoredSerialOfThePrefixPlusOne)
{
    struct Case {
        const char* name;
        QString prefix;
        QString width;
        QStringList stored;
        QString expected;
    };
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QStringLiteral("TZ-%1").arg(i, 3, 10, QChar(u'0'));
    const Case cases[] = {
        {"twelve stored", QStringLiteral("TZ-"), QStringLiteral("3"), twelve, QStringLiteral("TZ-013")},
        {"none stored", QStringLiteral("TZ-"), QStringLiteral("4"), {}, QStringLiteral("TZ-0001")},
        // A deleted row in the middle: counting rows would propose the stored 003 again.
        {"gap", QStringLiteral("TZ-"), QStringLiteral("3"), {QStringLiteral("TZ-001"), QStringLiteral("TZ-003")},
         QStringLiteral("TZ-004")},
        {"empty prefix", QString(), QStringLiteral("3"), {QStringLiteral("001"), QStringLiteral("007"), QStringLiteral("TZ-050")},
         QStringLiteral("008")},
        // Other prefixes and serials that are no numbers do not count; letter case does not matter.
        {"other prefixes", QStringLiteral("TZ-"), QStringLiteral("3"),
         {QStringLiteral("tz-009"), QStringLiteral("TZ-0a5"), QStringLiteral("XY-050"), QStringLiteral("TZ-")},
         QStringLiteral("TZ-010")},
        {"wider than the width", QStringLiteral("TZ-"), QStringLiteral("2"), {QStringLiteral("TZ-99")}, QStringLiteral("TZ-100")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Db::exec(DbConnection(), QStringLiteral("DELETE FROM drawing"));
        store(c.stored);
        WriteIni(QStringLiteral("Drawing"), QStringLiteral("DrawingRequisitionNoStyle"), c.prefix);
        WriteIni(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), c.width);
        frmDrawing* w = open();
        choose(w->cobLocal, 1);
        choose(w->cobSpecialist, 1);
        EXPECT_EQ(field(w, 9)->text(), c.expected);
        EXPECT_EQ(field(w, 1)->text(), QStringLiteral("J02建筑施工图"));
        Windows::unload(QStringLiteral("frmDrawing"));
    }
}

TEST_F(RequisitionTest, WithoutAJobNumberTheNameStaysButTheNumberIsProposed)
{
    frmDrawing* w = open();
    field(w, 1)->setText(QStringLiteral("自定名称"));
    choose(w->cobSpecialist, 0);
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("自定名称"));
    EXPECT_EQ(field(w, 9)->text(), QStringLiteral("TZ-001"));
    // A job chosen afterwards proposes nothing.
    choose(w->cobLocal, 2);
    EXPECT_EQ(field(w, 1)->text(), QStringLiteral("自定名称"));
}

TEST_F(RequisitionTest, LeavingATakenNumberWarnsInANewRecordOnly)
{
    store({QStringLiteral("TZ-001")});
    frmDrawing* w = open();
    const QString taken = QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！");
    w->show();
    QApplication::setActiveWindow(w);
    field(w, 9)->setFocus();
    field(w, 9)->setText(QStringLiteral(" TZ-001 "));
    dialogs.clear();
    field(w, 1)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(dialogs.lastText(), taken);
    EXPECT_EQ(field(w, 9)->text(), QStringLiteral(" TZ-001 ")) << "the field keeps its text";

    // Browsing: no test.
    viewLeaf(w, QStringLiteral("J01结构施工图【TZ-001<S-101>】"));
    dialogs.clear();
    field(w, 9)->setFocus();
    field(w, 1)->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}
