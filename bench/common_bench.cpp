// Speed of the registers' common core: opening the incoming class tree for one year with
// 10,000 records in 50 classes (goal: under 150 ms, tree widget included) and opening one of
// its classes, and the number-taken check on a table of 100,000 rows (goal: under 2 ms).
#include "core/modGeneral.h"
#include "registers/common/ClassTree.h"
#include "registers/common/RecordNumber.h"
#include "RegisterWindowBench.h"
#include "support/AppFixture.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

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

constexpr int kTreeTypes = 5;
constexpr int kTreeClasses = 10;
constexpr int kTreeRows = 10000;

// The incoming tree of the current year (2004) with kTreeRows records spread evenly over
// kTreeTypes types of kTreeClasses classes, in a shown window as the register shows it.
class InceptTree
{
public:
    InceptTree()
    {
        QStringList types;
        for (int t = 0; t < kTreeTypes; ++t) {
            types << QStringLiteral("类型%1").arg(t);
            QStringList classes;
            for (int c = 0; c < kTreeClasses; ++c)
                classes << QStringLiteral("类别%1").arg(c);
            WriteChunkedIni(QStringLiteral("FileClass"), QStringLiteral("In-%1").arg(t), classes.join(u','));
        }
        WriteChunkedIni(QStringLiteral("FileType"), QStringLiteral("InceptType"), types.join(u','));
        WriteIni(QStringLiteral("FileType"), QStringLiteral("InceptTypeCount"), QString::number(kTreeTypes));
        WriteIni(QStringLiteral("Load"), QStringLiteral("LoadingYear"), QStringLiteral("LocalYear"));
        inst.fill(QStringLiteral("infile"), QStringLiteral("inceptno"), kTreeRows, kTreeTypes, kTreeClasses);
        controls.TreeView1 = new QTreeWidget(&window);
        controls.cobFileType = new QComboBox(&window);
        controls.txtTypeListIndex = new QLineEdit(QStringLiteral("0"), &window);
        controls.Frame4 = new QGroupBox(&window);
        controls.cobFileType_Click = [] {};
        window.resize(800, 600);
        window.show();
        painted = std::make_unique<PaintCount>(controls.TreeView1->viewport());
        settle(*painted);
    }

    // Builds the tree afresh, as the register does when it opens, and handles the events that
    // follow until the view has laid out and painted it. False when the loader failed or the
    // view painted nothing.
    bool load()
    {
        controls.TreeView1->clear();
        const int before = painted->paints;
        const bool loaded = LoadInceptTree(controls, count, prefix);
        settle(*painted);
        return loaded && painted->paints > before;
    }

    QTreeWidgetItem* classNode(int type, int cls) const
    {
        return FindNode(controls.TreeView1, ClassNodeKey(type, cls, QStringLiteral("2004")));
    }

    Installation inst;
    QWidget window;
    RecordTreeControls controls;
    std::unique_ptr<PaintCount> painted;
    int count = 0;  // the count the loader shows
    QString prefix;
};

// Opening the register's tree: the year, type and class nodes built, the record count read, the
// classes that hold records marked, the view laid out and painted. A record's leaf is made when
// its class is opened (BM_OpenInceptClass). Checked afterwards: the count, and every record
// getting its leaf once every class is opened.
void BM_LoadInceptTree(benchmark::State& state)
{
    InceptTree tree;
    bool loaded = true;
    for (auto _ : state)
        loaded = tree.load() && loaded;
    if (!loaded || tree.count != kTreeRows) {
        state.SkipWithError("the tree did not load, was not painted or miscounted the records");
        return;
    }
    EnsureAllRecordLeaves(tree.controls.TreeView1);
    int leaves = 0;
    for (int t = 0; t < kTreeTypes; ++t)
        for (int k = 0; k < kTreeClasses; ++k)
            if (const QTreeWidgetItem* cls = tree.classNode(t, k))
                leaves += cls->childCount();
    if (leaves != kTreeRows)
        state.SkipWithError("the opened classes do not hold every record");
}
BENCHMARK(BM_LoadInceptTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Opening a class of the loaded tree (its type open): from the click on its indicator to the
// view painted with the class's leaves (kTreeRows / 50 = 200), the leaves read from the table
// and made. Manual time: the tree is loaded afresh before each opening, untimed.
void BM_OpenInceptClass(benchmark::State& state)
{
    InceptTree tree;
    for (auto _ : state) {
        QTreeWidgetItem* cls = tree.load() ? tree.classNode(0, 0) : nullptr;
        if (!cls) {
            state.SkipWithError("the tree did not load or has no class node to open");
            break;
        }
        cls->parent()->setExpanded(true);
        settle(*tree.painted);
        const double ms = RegisterWindowBench::expandAndShow(cls, *tree.painted);
        state.SetIterationTime(std::max(ms, 0.0) / 1000);
        if (ms < 0 || cls->childCount() != kTreeRows / (kTreeTypes * kTreeClasses)) {
            state.SkipWithError("the class's leaves were not shown");
            break;
        }
    }
}
BENCHMARK(BM_OpenInceptClass)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
