// The report layouts of the label tables while another program holds the database: the table is
// read once, the cause is told once, and no layout opens with its fields empty, ready to print.
#include "registers/common/LabelReport.h"
#include "registers/drawing/rptInceptDrawing_2.h"
#include "registers/incoming/rptInceptDispose_1.h"
#include "registers/incoming/rptInceptDispose_2.h"
#include "registers/outgoing/rptIssueDispose_2.h"
#include "registers_common/RegisterFixture.h"
#include "support/RefusingDatabase.h"

#include <functional>

using namespace modGeneral;

namespace {

using LabelReportTest = RegisterFixture;

TEST_F(LabelReportTest, ALabelTableHeldByAnotherProgramIsToldOnceAndNoLayoutOpens)
{
    const struct {
        const char* name;
        const char* table;
        const char* column;
        std::function<QWidget*()> show;
    } layouts[] = {
        {"rptInceptDispose_1", "labelofinfile", "filename", [] { return rptInceptDispose_1::Show(); }},
        {"rptInceptDispose_2", "labelofinfile", "filename", [] { return rptInceptDispose_2::Show(); }},
        {"rptIssueDispose_2", "labelofoutfile", "filename", [] { return rptIssueDispose_2::Show(); }},
        {"rptInceptDrawing_2", "labelofdrawing", "drawingname", [] { return rptInceptDrawing_2::Show(); }},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        insertRows(QLatin1String(l.table), {{{QLatin1String(l.column), QStringLiteral("通知")}}});
        dialogs.clear();
        {
            RefusingDatabase held(RefusingDatabase::Fault::Locked, dbPath());
            ASSERT_TRUE(held.active());
            EXPECT_EQ(l.show(), nullptr);
            EXPECT_EQ(HeldDatabase::waits(), 1);
        }
        EXPECT_FALSE(Windows::isLoaded(QLatin1String(l.name)));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.lastText(),
                  RefusingDatabase::expectedText(RefusingDatabase::Fault::Locked, dbPath(), QStringLiteral("未打印")))
            << dialogs.lastText().toStdString();
        EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Exclamation);
        // Once the other program is done, the layout opens on the record.
        dialogs.clear();
        auto* report = qobject_cast<LabelReport*>(l.show());
        ASSERT_NE(report, nullptr);
        EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
        Windows::unload(QLatin1String(l.name));
    }
}

}  // namespace
