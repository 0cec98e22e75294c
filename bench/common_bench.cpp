// Speed of the registers' common core: building the incoming class tree for one year with
// 10,000 records in 50 classes (goal: under 150 ms, tree widget included), and the
// number-taken check on a table of 100,000 rows (goal: under 2 ms).
#include "core/modGeneral.h"
#include "registers/common/ClassTree.h"
#include "registers/common/RecordNumber.h"
#include "support/AppFixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidget>

using namespace modGeneral;

namespace {

// The test fixture's temporary installation, used outside a test.
class Installation : public AppFixture
{
public:
    Installation()
    {
        SetUp();
        writeDefaultSettings();
        openDatabase();
    }
    ~Installation() override { TearDown(); }
    void TestBody() override {}

    // rows records of year 2004 spread over types x classes, numbered in each class from 1.
    void fill(const QString& table, const QString& numberColumn, int rows, int types, int classes)
    {
        QSqlDatabase db = DbConnection();
        Db::Transaction t(db);
        const QString sql = QStringLiteral("INSERT INTO %1 (filename, %2, firsttypeindex, secondtypeindex, localyear) "
                                           "VALUES (?, ?, ?, ?, '2004')")
                                .arg(table, numberColumn);
        for (int i = 0; i < rows; ++i) {
            const int cls = i % (types * classes);
            const int tp = cls / classes;
            const int c = cls % classes;
            const QString number = QStringLiteral("Co.-I-R%1-N%2-(2004)%3").arg(tp).arg(c).arg(i / (types * classes) + 1, 4, 10, QChar(u'0'));
            Db::exec(db, sql, {QStringLiteral("文件%1").arg(i), number, tp, c});
        }
        t.commit();
    }
};

void BM_LoadInceptTree(benchmark::State& state)
{
    Installation inst;
    constexpr int kTypes = 5, kClasses = 10;
    QStringList types;
    for (int t = 0; t < kTypes; ++t) {
        types << QStringLiteral("类型%1").arg(t);
        QStringList classes;
        for (int c = 0; c < kClasses; ++c)
            classes << QStringLiteral("类别%1").arg(c);
        WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-%1").arg(t), classes.join(u','));
    }
    WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), types.join(u','));
    WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QString::number(kTypes));
    WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"), QStringLiteral("LocalYear"));
    inst.fill(QStringLiteral("infile"), QStringLiteral("inceptno"), 10000, kTypes, kClasses);

    QWidget window;
    RecordTreeControls c;
    c.TreeView1 = new QTreeWidget(&window);
    c.cobFileType = new QComboBox(&window);
    c.txtTypeListIndex = new QLineEdit(QStringLiteral("0"), &window);
    c.Frame4 = new QGroupBox(&window);
    c.cobFileType_Click = [] {};
    window.resize(800, 600);
    window.show();
    int count = 0;
    QString prefix;
    for (auto _ : state) {
        c.TreeView1->clear();
        LoadInceptTree(c, count, prefix);
        QCoreApplication::processEvents();  // the widget lays out and paints what was added
    }
    if (count != 10000)
        state.SkipWithError("not every record was counted");
    int leaves = 0;
    for (int t = 0; t < kTypes; ++t)
        for (int k = 0; k < kClasses; ++k)
            leaves += FindNode(c.TreeView1, ClassNodeKey(t, k, QStringLiteral("2004")))->childCount();
    if (leaves != 10000)
        state.SkipWithError("not every record got its leaf");
}
BENCHMARK(BM_LoadInceptTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_IsNumberTaken(benchmark::State& state)
{
    Installation inst;
    inst.fill(QStringLiteral("infile"), QStringLiteral("inceptno"), 100000, 10, 10);
    const QStringList probes = {QStringLiteral("Co.-I-R3-N4-(2004)0500"), QStringLiteral("Co.-I-R9-N9-(2004)9999")};
    int i = 0;
    bool taken = false;
    for (auto _ : state) {
        taken = IsNumberTaken(IncomingRegister(), probes[i++ % 2]);
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(BM_IsNumberTaken)->Unit(benchmark::kMicrosecond);

}  // namespace
