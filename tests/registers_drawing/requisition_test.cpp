// The requisition number proposed by a choice of specialist, the drawing name proposed with it,
// and the number-taken test when the requisition field is left.
#include "DrawingFixture.h"

#include "registers/drawing/DrawingRecords.h"

#include <string>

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

// The stored numbers are read by their stem and length, a few of each: a longer serial with
// leading zeros, a larger text that is no serial, numbers with a suffix, another prefix's
// numbers, a prefix ending in digits and letter case are where such a reading could go wrong. A
// file without the indexes (made by an older version) gets the same number.
TEST_F(RequisitionTest, ProposalComparesSerialsAsNumbersWithOrWithoutTheIndexes)
{
    struct Case {
        const char* name;
        QString prefix;
        QStringList stored;
        QString expected;
    };
    const Case cases[] = {
        {"leading zeros",
         QStringLiteral("TZ-"),
         {QStringLiteral("TZ-999"), QStringLiteral("TZ-0000005"), QStringLiteral("TZ-00998")},
         QStringLiteral("TZ-1000")},
        {"longer serial, smaller text",
         QStringLiteral("TZ-"),
         {QStringLiteral("TZ-1000"), QStringLiteral("TZ-999")},
         QStringLiteral("TZ-1001")},
        {"tails that are no serials sort above",
         QStringLiteral("TZ-"),
         {QStringLiteral("TZ-99z"), QStringLiteral("TZ-12a"), QStringLiteral("TZ-120"), QStringLiteral("TZ-9")},
         QStringLiteral("TZ-121")},
        {"the prefix begins another prefix",
         QStringLiteral("TZ"),
         {QStringLiteral("TZ07"), QStringLiteral("TZ9x"), QStringLiteral("TZ-500"), QStringLiteral("TZ9-1"),
          QStringLiteral("TZ0012")},
         QStringLiteral("TZ013")},
        {"letter case",
         QStringLiteral("tz-"),
         {QStringLiteral("TZ-041"), QStringLiteral("Tz-040"), QStringLiteral("tZ-03")},
         QStringLiteral("tz-042")},
        // Letter case aside only in ASCII, as the column compares.
        {"non-ASCII prefix",
         QStringLiteral("图纸Ä-"),
         {QStringLiteral("图纸Ä-007"), QStringLiteral("图纸ä-050"), QStringLiteral("图纸Ä-0a9"),
          QStringLiteral("圖紙Ä-099")},
         QStringLiteral("图纸Ä-008")},
        // Numbers with a suffix: no serial follows the prefix, however many of them there are.
        {"suffixed numbers between",
         QStringLiteral("TZ-"),
         {QStringLiteral("TZ-000001"), QStringLiteral("TZ-000002-A"), QStringLiteral("TZ-000003"),
          QStringLiteral("TZ-000004-A"), QStringLiteral("TZ-000005B"), QStringLiteral("TZ-7-1")},
         QStringLiteral("TZ-004")},
        {"prefix ending in digits",
         QStringLiteral("TZ20"),
         {QStringLiteral("TZ2007"), QStringLiteral("TZ2099-B"), QStringLiteral("TZ21999"), QStringLiteral("tz2010")},
         QStringLiteral("TZ20011")},
        {"empty prefix",
         QString(),
         {QStringLiteral("12"), QStringLiteral("0099"), QStringLiteral("A120")},
         QStringLiteral("100")},
        {"only other prefixes",
         QStringLiteral("TZ-"),
         {QStringLiteral("XY-050"), QStringLiteral("TZ-")},
         QStringLiteral("TZ-001")},
    };
    WriteIni(QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), QStringLiteral("3"));
    for (const bool indexed : {true, false}) {
        if (!indexed) {
            for (const char* index : {"drawing_requisition_serial", "drawing_requisitionno"})
                ASSERT_TRUE(Db::exec(DbConnection(), QStringLiteral("DROP INDEX %1").arg(QLatin1String(index))));
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (indexed ? "" : ", without the indexes"));
            Db::exec(DbConnection(), QStringLiteral("DELETE FROM drawing"));
            store(c.stored);
            WriteIni(QStringLiteral("Drawing"), QStringLiteral("DrawingRequisitionNoStyle"), c.prefix);
            Db::Error error;
            EXPECT_EQ(DrawingRecords::NextRequisitionNo(&error), c.expected);
            EXPECT_FALSE(error.isSet()) << error.description.toStdString();
        }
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
