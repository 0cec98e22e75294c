// Every command of the clerk's that reads or writes the records, taken through the four ways the
// disk and the database can let the program down: another program's exclusive lock (a database
// tool, a backup tool), another program's open read (its transaction keeps every write out), a disk
// that fails to write, and a disk that fails to read the files the command reads (file.dat, kd.ini,
// the user store, the alarm file, the templates). Each row drives the real windows from the real
// main window as the clerk does, with the message boxes answered in advance, and holds the command
// to the same rules:
//   - nothing changed (records, kd.ini and the user's files as before), or everything changed whole;
//   - at most one wait for the other program's lock;
//   - what could not be read is never taken as empty: the command stops, or goes on without it;
//   - the words name the true cause, once, in the program's own words: no English of the
//     database's, and no cause that is not true;
//   - every copy of the database that the command leaves is whole.
// A command added later joins the table with one row (HeldActionsTest::actions()).
#include "support/FailingDisk.h"
#include "support/FailingReads.h"
#include "support/HeldDatabase.h"
#include "support/MainWindowFixture.h"
#include "support/RecordWindowTesting.h"

#include "config/ClassLists.h"
#include "config/OptionPages.h"
#include "config/frmOptions.h"
#include "config/frmRepair.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "maintenance/frmBackup.h"
#include "maintenance/frmDelRecord.h"
#include "maintenance/frmMoveTo.h"
#include "maintenance/frmReplace.h"
#include "maintenance/frmRestore.h"
#include "maintenance/frmUpdateTable.h"
#include "platform/CodePage.h"
#include "platform/Database.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "printing/designer/DesignPaper.h"
#include "printing/designer/TemplateFile.h"
#include "printing/designer/frmPrint.h"
#include "query/QueryWorker.h"
#include "query/ResultList.h"
#include "query/frmMultiPrint.h"
#include "query/frmQuery.h"
#include "registers/common/ClassTree.h"
#include "registers/drawing/frmDrawing.h"
#include "registers/incoming/frmInfile.h"
#include "registers/outgoing/frmOutfile.h"
#include "shell/frmCheckPass.h"
#include "shell/frmMain.h"
#include "tools/frmSetEvent.h"
#include "tools/modNoticeRing.h"

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace modGeneral;

namespace held_actions_test {

// ---- rows that fail today ----
// Each entry is a row (action_condition) that does not keep the rules yet, with what the clerk
// sees there today. The row is skipped with that note until its fault is mended: then the entry
// goes. LK_RUN_KNOWN_FAULTS=1 in the environment runs these rows too.
struct KnownFault {
    const char* row;
    const char* seen;
};
// None today: every row keeps the rules.
const std::vector<KnownFault> kKnownFaults = {};

// ---- the conditions ----
enum class Condition { ExclusiveLock, ReadersLock, FailingDisk, FailingReads };
constexpr Condition kConditions[] = {Condition::ExclusiveLock, Condition::ReadersLock, Condition::FailingDisk,
                                     Condition::FailingReads};

const char* conditionName(Condition c)
{
    switch (c) {
    case Condition::ExclusiveLock:
        return "ExclusiveLock";
    case Condition::ReadersLock:
        return "ReadersLock";
    case Condition::FailingDisk:
        return "FailingDisk";
    case Condition::FailingReads:
        return "FailingReads";
    }
    return "";
}

// A row's condition by its name in GoogleTest's messages.
void PrintTo(Condition c, std::ostream* os)
{
    *os << conditionName(c);
}

// The words that name each condition's cause. A disk that fails to read is a failing disk too:
// "读取“…”时磁盘出错" for a file, "读写“…”时磁盘出错" for the database.
QString causeWords(Condition c)
{
    switch (c) {
    case Condition::ExclusiveLock:
        return QStringLiteral("正被其他程序独占使用");
    case Condition::ReadersLock:
        return QStringLiteral("正被其他程序读取");
    case Condition::FailingDisk:
    case Condition::FailingReads:
        return QStringLiteral("磁盘出错");
    }
    return {};
}

// What the clerk meets under a condition:
//   Refused  - the command is not carried out: the cause is told and nothing changed;
//   Done     - the command is carried out whole and no trouble is told (a read under a
//              reader's lock, a copy taken as a reader takes it, a write the database does not make);
//   DoneTold - the command goes on, and what it could not do is told with its cause (the exit:
//              the program ends, and the automatic copy that could not be refreshed is named).
enum class Outcome { Refused, Done, DoneTold };

// What a command may change when it is carried out (Done, DoneTold); everything else is compared.
enum Change : unsigned {
    Nothing = 0,
    Records = 1,   // the rows of the database's tables
    Settings = 2,  // kd.ini
    Files = 4,     // the user's other files (not file.dat, not Backup/)
    Notices = 8,   // the alarm notes, kdnotice.ini in the data root
};

// The files whose reads fail under FailingReads: those the command reads.
enum Reads : unsigned {
    DatabaseFile = 1,    // file.dat, through SQLite and through the file layer
    SettingsFile = 2,    // kd.ini
    UserStoreFile = 4,   // system/QX200.swz in the data root
    NoticesFile = 8,     // kdnotice.ini in the data root
    TemplateFiles = 16,  // the files of the user's Template folder
};

class HeldActionsTest;

struct HeldAction {
    std::string name;
    // The clerk's steps before the condition begins (the window opened, the typing done).
    std::function<void(HeldActionsTest&)> prepare;
    // The one command under the condition, its message boxes answered in advance.
    std::function<void(HeldActionsTest&)> act;
    // Checks (with EXPECT) that the command was carried out whole.
    std::function<void(HeldActionsTest&)> done;
    unsigned changes;
    // The command asks for a backup copy first (answered 是): the copy may stay when the change
    // itself is refused, as the clerk was told it was made.
    bool copiesFirst;
    Outcome exclusiveLock, readersLock, failingDisk, failingReads;
    // The files the command reads (Reads), which fail under FailingReads.
    unsigned reads;
    // Checks what a refused command must leave on the screen as it was (none: the stored files
    // say it all).
    std::function<void(HeldActionsTest&)> kept = nullptr;

    Outcome under(Condition c) const
    {
        switch (c) {
        case Condition::ExclusiveLock:
            return exclusiveLock;
        case Condition::ReadersLock:
            return readersLock;
        case Condition::FailingDisk:
            return failingDisk;
        case Condition::FailingReads:
            return failingReads;
        }
        return Outcome::Refused;
    }
};

// ---- reading the files as the next start would ----

// A file's bytes, or empty.
QByteArray heldActionsBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An unmasked copy of a database file (with its journal, which SQLite rolls back on the copy as a
// start would on the file) at probe; false when there is no file.
bool heldActionsProbeCopy(const QString& path, const QString& probe)
{
    QFile::remove(probe);
    QFile::remove(probe + QStringLiteral("-journal"));
    QByteArray bytes = heldActionsBytes(path);
    if (bytes.isEmpty())
        return false;
    if (bytes.startsWith("format 3 sqlite"))
        bytes.replace(0, 15, "SQLite format 3");
    QFile out(probe);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    out.close();
    const QString journal = path + QStringLiteral("-journal");
    if (QFile::exists(journal) && !QFile::copy(journal, probe + QStringLiteral("-journal")))
        return false;
    return true;
}

// Runs sql on an open connection, each row as its columns joined by '|' (NULL as "<null>").
QStringList heldActionsRows(sqlite3* db, const QString& sql, QString* error)
{
    QStringList rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return rows;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            cells << (sqlite3_column_type(stmt, c) == SQLITE_NULL
                          ? QStringLiteral("<null>")
                          : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
        rows << cells.join(u'|');
    }
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return rows;
}

// Every row of every table of the database at path as the next start reads it (a journal left
// beside it rolled back first), or one line saying why it could not be read.
QStringList heldActionsRecords(const QString& path, const QString& probe)
{
    if (!heldActionsProbeCopy(path, probe))
        return {QStringLiteral("<no database at %1>").arg(path)};
    sqlite3* db = nullptr;
    QString error;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(probe).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        const QStringList tables = heldActionsRows(
            db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"), &error);
        for (const QString& table : tables) {
            if (table.startsWith(QLatin1String("sqlite_")))
                continue;
            for (const QString& row :
                 heldActionsRows(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table), &error))
                out << table + u':' + row;
        }
    } else {
        error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close(db);
    if (!error.isEmpty())
        out << QStringLiteral("<unreadable: %1>").arg(error);
    return out;
}

// SQLite's integrity check of the database at path, on a copy as it lies (no journal with it):
// "ok" for a whole database.
QString heldActionsIntegrity(const QString& path, const QString& probe)
{
    QByteArray bytes = heldActionsBytes(path);
    if (!bytes.startsWith("format 3 sqlite") && !bytes.startsWith("SQLite format 3"))
        return QStringLiteral("no database header");
    QFile::remove(probe);
    QFile::remove(probe + QStringLiteral("-journal"));
    bytes.replace(0, 15, "SQLite format 3");
    QFile out(probe);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QStringLiteral("probe not written");
    out.close();
    sqlite3* db = nullptr;
    QString error;
    QStringList result;
    if (sqlite3_open_v2(QFile::encodeName(probe).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        result = heldActionsRows(db, QStringLiteral("PRAGMA integrity_check"), &error);
    else
        error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_close(db);
    return error.isEmpty() ? result.join(u' ') : error;
}

// The files under folder (relative name → bytes), leaving out what skip names.
QMap<QString, QByteArray> heldActionsFiles(const QString& folder, const std::function<bool(const QString&)>& skip)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (!skip(name))
            files.insert(name, heldActionsBytes(path));
    }
    return files;
}

// What a command may leave in Backup/: the copies of the database and of kd.ini, stamped, the
// automatic copy and the compacted copy. Anything else (a temporary) is a copy left half done.
bool heldActionsBackupName(const QString& name)
{
    static const QRegularExpression names(QStringLiteral("^((file|kd)\\.[0-9]{10}(_[0-9]+)?|file\\.aub|file\\.dat)$"));
    return names.match(name).hasMatch();
}

// A message without what may hold Latin letters: quoted names, paths, file names, the program's name.
QString heldActionsWithoutNames(QString text)
{
    static const QRegularExpression quoted(QStringLiteral("“[^”]*”"));
    static const QRegularExpression path(QStringLiteral("/[^\\s“”，。；：？！、（）()]*"));
    static const QRegularExpression fileName(QStringLiteral("[A-Za-z0-9_~-]+\\.[A-Za-z0-9_]+"));
    text.remove(quoted);
    text.remove(path);
    text.remove(fileName);
    text.remove(QStringLiteral("Ledgerkeeper"));
    return text;
}

// ---- the fixture ----

class HeldActionsTest : public MainWindowFixture, public ::testing::WithParamInterface<std::tuple<int, Condition>>
{
public:
    static const std::vector<HeldAction>& actions();
    static std::string rowName(const ::testing::TestParamInfo<std::tuple<int, Condition>>& info)
    {
        return actions()[static_cast<size_t>(std::get<0>(info.param))].name + '_' +
               conditionName(std::get<1>(info.param));
    }

protected:
    void SetUp() override
    {
        // Every connection opened from here on goes through the layer that can fail the disk.
        FailingDisk::install();
        MainWindowFixture::SetUp();
        writeSettings();
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("UserSN"), SettingsStamp(IniDocument::load(kdIni())));
        // The passwords' slow hashes are made once for every row.
        static const QString login = EncodePassword(QStringLiteral("login"));
        static const QString secret = EncodePassword(QStringLiteral("secret"));
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Login"), login);
        WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), secret);
        insertRecords();
        ASSERT_TRUE(m_probes.isValid());
    }
    void TearDown() override
    {
        QueryWorker::WaitForAll();
        MainWindowFixture::TearDown();
    }

    // ---- the installation: every name and code Chinese, so Latin letters in a message are
    // the database's English ----
    void writeSettings()
    {
        const QString text = QStringLiteral(
            "[Load]\nPhase=2003,2004\nLoadingYear=ALL\n"
            "[FileType]\nInceptType^1=收文甲,收文乙\nInceptType^Count=1\n"
            "IssueType^1=发文甲\nIssueType^Count=1\nInceptTypeCount=2\nIssueTypeCount=1\n"
            "[FileClass]\nin-0^1=通知,会议通知\nin-0^Count=1\nin-1^1=函,公文\nin-1^Count=1\n"
            "out-0^1=通知\nout-0^Count=1\n"
            "[Drawing]\nDrawingLocal^1=一号楼,二号楼\nDrawingLocal^Count=1\n"
            "DrawingSpecialist^1=结构,建筑\nDrawingSpecialist^Count=1\n"
            "InceptDrawingUnit^1=施工队\nInceptDrawingUnit^Count=1\nDrawingRequisitionNoStyle=图纸-\n"
            "[No-Rule]\nComp=甲司\nIn-Out=收,发\nType^1=甲,乙,丙\nType^Count=1\n"
            "Class^1=通,会,函,文\nClass^Count=1\nAroundSetNo=False\nLinkSymbol=-\nNoEndSymbol=号\n"
            "NoDigitsCount=3\nBoolInsertYear=True\nLocked=True\n"
            "[No-Style]\nIn-0-0=甲司-收-甲-通\nIn-0-1=甲司-收-甲-会\n"
            "In-1-0=甲司-收-乙-函\nIn-1-1=甲司-收-乙-文\nOut-0-0=甲司-发-丙-通\n"
            "[Report]\nReportStyle=style1\nAlwaysPrintLabel=False\n"
            "[Login]\nUserCo=某单位\nUserName=收文员\nDrawingVisible=True\n"
            "[Tips]\nShow=0\n"
            "[Other]\nDataStructureUpdate=040404，25，30，28\nAlarmOnEmptyNo=False\nAutoCompressDB=False\n"
            "DelayMinutes=0\nViewFileWithMe=False\n");
        QFile f(kdIni());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(CodePage::fromUnicode(QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
    }
    static QVariantMap incoming(const QString& name, const QString& number, const QString& year, int type = 0,
                                int cls = 0)
    {
        static const QStringList types{QStringLiteral("收文甲"), QStringLiteral("收文乙")};
        static const QStringList classes[] = {{QStringLiteral("通知"), QStringLiteral("会议通知")},
                                              {QStringLiteral("函"), QStringLiteral("公文")}};
        return {{"filename", name},
                {"inceptno", number},
                {"localyear", year},
                {"inceptdate", year + QStringLiteral("-03-01 00:00:00")},
                {"issuedate", year + QStringLiteral("-02-27 00:00:00")},
                {"originalno", QStringLiteral("原") + number.right(3)},
                {"issuedepart", QStringLiteral("上级单位")},
                {"filetype", types[type]},
                {"fileclass", classes[type][cls]},
                {"firsttypeindex", type},
                {"secondtypeindex", cls}};
    }
    static QVariantMap outgoing(const QString& name, const QString& number, const QString& year)
    {
        return {{"filename", name},
                {"issueno", number},
                {"localyear", year},
                {"issuedate", year + QStringLiteral("-04-01 00:00:00")},
                {"filetype", QStringLiteral("发文甲")},
                {"fileclass", QStringLiteral("通知")},
                {"firsttypeindex", 0},
                {"secondtypeindex", 0}};
    }
    static QVariantMap drawing(const QString& name, const QString& number, const QString& requisition, int job)
    {
        static const QStringList jobs{QStringLiteral("一号楼"), QStringLiteral("二号楼")};
        return {{"drawingname", name},
                {"drawingno", number},
                {"requisitionno", requisition},
                {"drawinglocation", jobs[job]},
                {"specialist", QStringLiteral("结构")},
                {"indate", QStringLiteral("2004-03-01 00:00:00")},
                {"localyear", QStringLiteral("2004")},
                {"firsttypeindex", job},
                {"secondtypeindex", 0}};
    }
    void insertRecords()
    {
        insertRows(
            QStringLiteral("infile"),
            {incoming(QStringLiteral("通知一"), QStringLiteral("甲司-收-甲-通-(2004)001号"), QStringLiteral("2004")),
             incoming(QStringLiteral("通知二"), QStringLiteral("甲司-收-甲-通-(2004)002号"), QStringLiteral("2004")),
             incoming(QStringLiteral("会议纪要"), QStringLiteral("甲司-收-甲-会-(2004)001号"), QStringLiteral("2004"),
                      0, 1),
             // Last year's records, of the second type only: the repair reads the types in order.
             incoming(QStringLiteral("旧函一"), QStringLiteral("甲司-收-乙-函-(2003)001号"), QStringLiteral("2003"), 1),
             incoming(QStringLiteral("旧函二"), QStringLiteral("甲司-收-乙-函-(2003)002号"), QStringLiteral("2003"), 1),
             incoming(QStringLiteral("旧公文"), QStringLiteral("甲司-收-乙-文-(2003)001号"), QStringLiteral("2003"), 1,
                      1)});
        insertRows(
            QStringLiteral("outfile"),
            {outgoing(QStringLiteral("发文通知一"), QStringLiteral("甲司-发-丙-通-(2004)001号"),
                      QStringLiteral("2004")),
             outgoing(QStringLiteral("发文通知二"), QStringLiteral("甲司-发-丙-通-(2004)002号"),
                      QStringLiteral("2004")),
             outgoing(QStringLiteral("旧发文"), QStringLiteral("甲司-发-丙-通-(2003)001号"), QStringLiteral("2003"))});
        insertRows(QStringLiteral("drawing"),
                   {drawing(QStringLiteral("一号楼结构图"), QStringLiteral("结-101"), QStringLiteral("图纸-001"), 0),
                    drawing(QStringLiteral("二号楼结构图"), QStringLiteral("结-201"), QStringLiteral("图纸-002"), 1)});
    }

    // A designed print template of the incoming register (with its background picture) that
    // prints the record's number.
    static void designIncomingTemplate()
    {
        modPrint::TemplateKind kind;
        ASSERT_TRUE(modPrint::printKind(1, &kind));
        modPrint::DesignTemplate design;
        design.captions << modPrint::TemplateLabel{QStringLiteral("接收号："), QRectF(1800, 1950, 1200, 300), {}};
        design.values << modPrint::TemplateLabel{QStringLiteral("inceptno"), QRectF(3100, 1950, 3000, 300), {}};
        QImage paper(200, 280, QImage::Format_RGB32);
        paper.fill(Qt::white);
        QString error;
        ASSERT_TRUE(modPrint::saveTemplateFiles(kind,
                                                modPrint::templateDocument(kind, design, QDateTime::currentDateTime()),
                                                modPrint::jpegBytes(paper), &error))
            << error.toStdString();
    }

    // ---- the clerk's steps ----
    template <typename T>
    static T* shown(const QString& name)
    {
        auto* w = qobject_cast<T*>(Windows::show(name));
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    template <typename T>
    static T* loaded(const QString& name)
    {
        return Windows::find<T>(name);
    }
    // Opens a register window through its command of the main window; null when it did not open.
    template <typename T>
    T* openRegister(QAction* command, const QString& name)
    {
        command->trigger();
        QCoreApplication::processEvents();
        return loaded<T>(name);
    }
    frmInfile* openIncoming() { return openRegister<frmInfile>(main->M_Rec_Incept, QStringLiteral("frmInfile")); }
    frmOutfile* openOutgoing() { return openRegister<frmOutfile>(main->M_Rec_Issue, QStringLiteral("frmOutfile")); }
    frmDrawing* openDrawing() { return openRegister<frmDrawing>(main->M_Rec_Drawing, QStringLiteral("frmDrawing")); }
    // Last year's class of a register (the incoming letters, the outgoing notices), whose record
    // leaves are read when it opens.
    static QTreeWidgetItem* lastYearsClass(RecordWindowBase* w)
    {
        return w->nodeByKey(ClassNodeKey(qobject_cast<frmInfile*>(w) ? 1 : 0, 0, QStringLiteral("2003")));
    }
    // A drawing register's first category, whose leaves are read when it opens.
    static QTreeWidgetItem* firstCategory(RecordWindowBase* w) { return w->TreeView1->topLevelItem(0); }
    // The leaf of a record, its class opened first.
    static QTreeWidgetItem* leafOf(RecordWindowBase* w, const QString& name, const QString& number)
    {
        if (qobject_cast<frmDrawing*>(w)) {
            for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i) {
                QTreeWidgetItem* category = w->TreeView1->topLevelItem(i);
                category->setExpanded(true);
                for (int j = 0; j < category->childCount(); ++j)
                    if (category->child(j)->text(0).startsWith(name))
                        return category->child(j);
            }
            return nullptr;
        }
        return RecordWindowTesting::findLeaf(w, name + QStringLiteral("【") + number + QStringLiteral("】"));
    }
    // Shows a stored record from the tree, answering 是 to the question.
    void showLeaf(RecordWindowBase* w, QTreeWidgetItem* leaf)
    {
        ASSERT_NE(leaf, nullptr);
        dialogs.answerNext(Dialogs::Answer::Yes);
        RecordWindowTesting::clickNode(w, leaf);
    }
    static QString status() { return GetStatusText(2); }
    // Rows of a table through the program's connection (the condition is over).
    static int rowCount(const QString& table, const QString& where = QString(), const QVariantList& params = {})
    {
        return static_cast<int>(RecordWindowTesting::tableRows(table, where, params).size());
    }
    static void choose(QComboBox* combo, int index)
    {
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    frmOptions* openOptions(int page)
    {
        frmOptions* w = frmOptions::OpenWithoutPassword(page);
        QCoreApplication::processEvents();
        EXPECT_NE(w, nullptr);
        return w;
    }
    static frmOptions* options() { return Windows::find<frmOptions>(QStringLiteral("frmOptions")); }
    // Selects a node of the settings window's class tree and presses one of its commands.
    void treeCommand(const QString& key, const char* button)
    {
        QTreeWidget* tree = options()->classTreePage->TreeView1;
        QTreeWidgetItem* node = ClassLists::FindNode(tree, key);
        ASSERT_NE(node, nullptr) << key.toStdString();
        tree->setCurrentItem(node);
        main->M_Option_Click(QLatin1String(button));
    }
    QString stored(const char* section, const char* key) const
    {
        return ChunkedValueOf(IniDocument::load(kdIni()), QLatin1String(section), QLatin1String(key));
    }
    // Types the special-operation password into the password window the command opened.
    void typePassword()
    {
        auto* pass = loaded<frmCheckPass>(QStringLiteral("frmCheckPass"));
        ASSERT_NE(pass, nullptr);
        pass->txtPass->setText(QStringLiteral("secret"));
        QTest::keyClick(pass->txtPass, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString backupFolder() const { return userFolder() + QStringLiteral("/Backup"); }
    QString probe(const char* name) const { return m_probes.filePath(QLatin1String(name)); }
    QStringList records() const { return heldActionsRecords(dbPath(), probe("records.dat")); }
    QStringList recordsOf(const QString& path) const { return heldActionsRecords(path, probe("other.dat")); }

    // ---- the run of one row ----
    struct Snapshot {
        QStringList records;
        QByteArray settings;
        QMap<QString, QByteArray> files;    // the user folder but file.dat, kd.ini and Backup/
        QMap<QString, QByteArray> backups;  // Backup/
        QByteArray notices;                 // kdnotice.ini
    };
    Snapshot snapshot() const
    {
        Snapshot s;
        s.records = records();
        s.settings = heldActionsBytes(kdIni());
        s.files = heldActionsFiles(userFolder(), [](const QString& name) {
            return name == QLatin1String("file.dat") || name == QLatin1String("file.dat-journal") ||
                   name == QLatin1String("kd.ini") || name.startsWith(QLatin1String("Backup/"));
        });
        s.backups = heldActionsFiles(backupFolder(), [](const QString&) { return false; });
        s.notices = heldActionsBytes(modNoticeRing::NoticeFilePath());
        return s;
    }
    // The files behind a row's Reads.
    QStringList filesRead(unsigned reads) const
    {
        QStringList paths;
        if (reads & DatabaseFile)
            paths << dbPath();
        if (reads & SettingsFile)
            paths << kdIni();
        if (reads & UserStoreFile)
            paths << Paths::userStorePath();
        if (reads & NoticesFile)
            paths << modNoticeRing::NoticeFilePath();
        if (reads & TemplateFiles) {
            QDirIterator it(userFolder() + QStringLiteral("/Template"), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
        }
        return paths;
    }
    void runUnder(Condition condition, const HeldAction& action)
    {
        dialogs.clear();
        if (condition == Condition::FailingDisk) {
            FailingDisk disk;
            action.act(*this);
            return;
        }
        if (condition == Condition::FailingReads) {
            // The reads of file.dat and of the copies in the Backup folder beside it fail, through
            // SQLite too; a database elsewhere (a copy on another disk) reads.
            std::optional<FailingDisk> disk;
            if (action.reads & DatabaseFile)
                disk.emplace(FailingDisk::Fails::Reads,
                             std::vector<std::string>{QFile::encodeName(dbPath()).toStdString(),
                                                      QFile::encodeName(backupFolder()).toStdString() + '/'});
            // FailingReads matches the ends of the real paths; without a file it would fail every read.
            QStringList unreadable = filesRead(action.reads);
            for (QString& path : unreadable)
                if (const QString real = QFileInfo(path).canonicalFilePath(); !real.isEmpty())
                    path = real;
            // Each file written again as it stands, so that the command reads the disk and not a
            // copy the program kept of it (the database is read through SQLite, which keeps none).
            for (const QString& path : std::as_const(unreadable)) {
                if (path.endsWith(QLatin1String("/file.dat")) || !QFileInfo(path).isFile())
                    continue;
                const QByteArray bytes = heldActionsBytes(path);
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                ASSERT_EQ(f.write(bytes), bytes.size());
            }
            std::optional<FailingReads> files;
            if (!unreadable.isEmpty())
                files.emplace(unreadable);
            action.act(*this);
            return;
        }
        HeldDatabase holder(dbPath(), condition == Condition::ExclusiveLock ? HeldDatabase::Hold::Locked
                                                                            : HeldDatabase::Hold::Reading);
        ASSERT_TRUE(holder.held());
        action.act(*this);
        m_waits = HeldDatabase::waits();
    }
    void checkRules(const HeldAction& action, Condition condition, const Snapshot& before);

    // Set by a row's steps for its own check.
    QStringList m_expectedRecords;
    QString m_expectedText;
    int m_expectedCount = 0;
    QPointer<QWidget> m_window;
    int m_waits = 0;
    QTemporaryDir m_probes;
};

void HeldActionsTest::checkRules(const HeldAction& action, Condition condition, const Snapshot& before)
{
    const Outcome outcome = action.under(condition);
    QStringList texts;
    for (const FakeDialogs::Shown& s : std::as_const(dialogs.shown))
        texts << s.text;
    const std::string seen =
        texts.isEmpty() ? std::string("no message") : texts.join(QStringLiteral(" ‖ ")).toStdString();
    SCOPED_TRACE("shown: " + seen + "; waits: " + std::to_string(m_waits));

    // One wait at most for the other program's lock.
    EXPECT_LE(m_waits, 1) << "waited more than once";

    // No English of the database's, no untrue cause, no cause of another condition.
    static const char* const english[] = {"database is locked", "disk I/O error", "Unable to", "unable"};
    static const char* const untrue[] = {"找不到表", "没有源表",       "无法提交",   "未知文件格式",  "库中找不到记录",
                                         "存在错误", "数据库恢复功能", "数据库拒绝", "数据库格式错误"};
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString& text : std::as_const(texts)) {
        for (const char* e : english)
            EXPECT_FALSE(text.contains(QLatin1String(e), Qt::CaseInsensitive)) << "the database's English: " << e;
        for (const char* u : untrue)
            EXPECT_FALSE(text.contains(QString::fromUtf8(u))) << "an untrue cause: " << u;
        const QRegularExpressionMatch m = latin.match(heldActionsWithoutNames(text));
        EXPECT_FALSE(m.hasMatch()) << "Latin letters in the message: " << m.captured().toStdString();
        for (const Condition other : kConditions)
            if (causeWords(other) != causeWords(condition)) {
                EXPECT_FALSE(text.contains(causeWords(other)))
                    << "another cause named: " << causeWords(other).toStdString();
            }
    }

    // The true cause, told once; or no trouble told at all.
    const auto told = static_cast<int>(texts.filter(causeWords(condition)).size());
    if (outcome == Outcome::Done) {
        EXPECT_EQ(told, 0) << "a trouble told for a command carried out";
    } else {
        EXPECT_EQ(told, 1) << "the cause (" << causeWords(condition).toStdString() << ") told once";
    }

    // A read that failed is told where it failed: the file, or the folder of the database.
    if (condition == Condition::FailingReads && told == 1) {
        const QString message = texts.filter(causeWords(condition)).constFirst();
        bool named = false;
        for (const QString& file : filesRead(action.reads)) {
            const QFileInfo info(file);
            for (const QString& place : {file, info.absolutePath(), info.canonicalFilePath(),
                                         QFileInfo(info.absolutePath()).canonicalFilePath()})
                named = named || (!place.isEmpty() && message.contains(u'“' + place + u'”'));
        }
        // The copies in the Backup folder fail their reads too (a restore's source there): one of
        // those named is where the read failed.
        if (action.reads & DatabaseFile)
            named = named || message.contains(u'“' + backupFolder() + u'/');
        EXPECT_TRUE(named) << "the message does not name the place whose read failed";
    }

    // Nothing changed, or the change whole.
    const Snapshot after = snapshot();
    const unsigned mayChange = outcome == Outcome::Refused ? Nothing : action.changes;
    if (!(mayChange & Records)) {
        EXPECT_EQ(after.records, before.records) << "the records changed";
    }
    if (!(mayChange & Settings)) {
        EXPECT_EQ(after.settings, before.settings) << "kd.ini changed";
    }
    if (!(mayChange & Notices)) {
        EXPECT_EQ(after.notices, before.notices) << "kdnotice.ini changed";
    }
    if (!(mayChange & Files)) {
        EXPECT_EQ(after.files.keys(), before.files.keys()) << "the user's files changed";
        for (auto it = after.files.begin(); it != after.files.end(); ++it)
            if (before.files.contains(it.key())) {
                EXPECT_EQ(it.value(), before.files.value(it.key())) << "changed: " << it.key().toStdString();
            }
    }
    if (outcome != Outcome::Refused)
        action.done(*this);
    else if (action.kept)
        action.kept(*this);

    // Every copy in Backup/ that the command left is whole; nothing else is left there, and a
    // refused command leaves nothing but the copies it was asked to make first.
    for (auto it = after.backups.begin(); it != after.backups.end(); ++it) {
        if (before.backups.value(it.key()) == it.value() && before.backups.contains(it.key()))
            continue;
        EXPECT_TRUE(heldActionsBackupName(it.key())) << "left in Backup/: " << it.key().toStdString();
        if (it.key().startsWith(QLatin1String("file."))) {
            EXPECT_EQ(heldActionsIntegrity(backupFolder() + u'/' + it.key(), probe("copy.dat")), QStringLiteral("ok"))
                << "a torn copy: Backup/" << it.key().toStdString();
        }
        if (outcome == Outcome::Refused && !action.copiesFirst)
            ADD_FAILURE() << "a refused command changed Backup/" << it.key().toStdString();
    }
}

const std::vector<HeldAction>& HeldActionsTest::actions()
{
    using T = HeldActionsTest;
    const auto nothing = [](T&) {};
    constexpr Outcome Refused = Outcome::Refused;
    constexpr Outcome Done = Outcome::Done;
    constexpr Outcome DoneTold = Outcome::DoneTold;

    // The register commands, the same for each register.
    struct Register {
        const char* name;
        std::function<RecordWindowBase*(T&)> open;
        QString table;
        QString windowName;
        QString storedName;                               // a record of this year
        QString storedNumber;                             // its number (for a drawing, its requisition number)
        QString numberColumn;                             // the column of that number
        int deleteKind;                                   // frmDelRecord's kind option
        std::function<void(T&, RecordWindowBase*)> fill;  // types what a save needs
        // 新增 under an exclusive lock: the incoming and outgoing registers read the next number
        // (told when they cannot); the drawing register proposes none and reads nothing.
        Outcome newUnderLock;
    };
    const Register registers[] = {
        {"Incoming", [](T& t) -> RecordWindowBase* { return t.openIncoming(); }, QStringLiteral("infile"),
         QStringLiteral("frmInfile"), QStringLiteral("通知一"), QStringLiteral("甲司-收-甲-通-(2004)001号"),
         QStringLiteral("inceptno"), 0,
         [](T&, RecordWindowBase* w) {
             w->txtInput[4]->setText(QStringLiteral("原文九"));
             w->txtInput[5]->setText(QStringLiteral("新的通知"));
             w->txtInput[2]->setText(QStringLiteral("上级单位"));
         },
         Refused},
        {"Outgoing", [](T& t) -> RecordWindowBase* { return t.openOutgoing(); }, QStringLiteral("outfile"),
         QStringLiteral("frmOutfile"), QStringLiteral("发文通知一"), QStringLiteral("甲司-发-丙-通-(2004)001号"),
         QStringLiteral("issueno"), 1,
         [](T&, RecordWindowBase* w) {
             w->txtInput[4]->setText(QStringLiteral("甲单位"));
             w->txtInput[5]->setText(QStringLiteral("新的发文"));
         },
         Refused},
        {"Drawing", [](T& t) -> RecordWindowBase* { return t.openDrawing(); }, QStringLiteral("drawing"),
         QStringLiteral("frmDrawing"), QStringLiteral("一号楼结构图"), QStringLiteral("图纸-001"),
         QStringLiteral("requisitionno"), 2,
         [](T&, RecordWindowBase* base) {
             auto* w = qobject_cast<frmDrawing*>(base);
             choose(w->cobLocal, 0);
             choose(w->cobSpecialist, 0);
             w->txtInput[3]->setText(QStringLiteral("结-301"));
         },
         Done},
    };

    static const std::vector<HeldAction> table = [&] {
        std::vector<HeldAction> rows;
        for (const Register& r : registers) {
            const auto keep = [&](const char* what) { return std::string(r.name) + what; };
            const Register reg = r;
            rows.push_back({keep("Open"), nothing, [reg](T& t) { reg.open(t); },
                            [reg](T& t) {
                                auto* w = Windows::find<RecordWindowBase>(reg.windowName);
                                ASSERT_NE(w, nullptr) << "the register did not open";
                                EXPECT_NE(t.leafOf(w, reg.storedName, reg.storedNumber), nullptr)
                                    << "the register shows no records";
                            },
                            Nothing, false, Refused, Done, Done, Refused, DatabaseFile});
            rows.push_back({keep("Class"), [reg](T& t) { t.m_window = reg.open(t); },
                            [reg](T& t) {
                                auto* w = qobject_cast<RecordWindowBase*>(t.m_window.data());
                                ASSERT_NE(w, nullptr);
                                QTreeWidgetItem* cls =
                                    reg.table == QLatin1String("drawing") ? firstCategory(w) : lastYearsClass(w);
                                ASSERT_NE(cls, nullptr);
                                cls->setExpanded(true);
                            },
                            [reg](T& t) {
                                auto* w = qobject_cast<RecordWindowBase*>(t.m_window.data());
                                ASSERT_NE(w, nullptr);
                                QTreeWidgetItem* cls =
                                    reg.table == QLatin1String("drawing") ? firstCategory(w) : lastYearsClass(w);
                                ASSERT_NE(cls, nullptr);
                                EXPECT_TRUE(cls->isExpanded());
                                EXPECT_GT(cls->childCount(), 0) << "the class shows no records";
                            },
                            Nothing, false, Refused, Done, Done, Refused, DatabaseFile});
            rows.push_back({keep("New"),
                            [reg](T& t) {
                                RecordWindowBase* w = reg.open(t);
                                ASSERT_NE(w, nullptr);
                                t.m_window = w;
                                t.showLeaf(w, t.leafOf(w, reg.storedName, reg.storedNumber));
                                ASSERT_EQ(status(), QStringLiteral("浏览记录"));
                            },
                            [](T& t) {
                                auto* w = qobject_cast<RecordWindowBase*>(t.m_window.data());
                                ASSERT_NE(w, nullptr);
                                w->cmdAdd_Click();
                            },
                            [reg](T& t) {
                                auto* w = qobject_cast<RecordWindowBase*>(t.m_window.data());
                                ASSERT_NE(w, nullptr);
                                EXPECT_EQ(status(), QStringLiteral("编辑新记录"));
                                if (reg.table != QLatin1String("drawing")) {
                                    EXPECT_NE(w->txtInput[0]->text().trimmed(), QString()) << "no number proposed";
                                }
                            },
                            Nothing, false, reg.newUnderLock, Done, Done, reg.newUnderLock, DatabaseFile});
            rows.push_back({keep("Save"),
                            [reg](T& t) {
                                RecordWindowBase* w = reg.open(t);
                                ASSERT_NE(w, nullptr);
                                t.m_window = w;
                                reg.fill(t, w);
                                t.m_expectedCount = rowCount(reg.table) + 1;
                            },
                            [](T& t) {
                                auto* w = qobject_cast<RecordWindowBase*>(t.m_window.data());
                                ASSERT_NE(w, nullptr);
                                t.dialogs.setDefaultAnswer(Dialogs::Answer::No);  // no label, no notice
                                w->cmdSave_Click();
                            },
                            [reg](T& t) { EXPECT_EQ(rowCount(reg.table), t.m_expectedCount) << "not saved"; },
                            Records | Files, false, Refused, Refused, Refused, Refused, DatabaseFile});
            rows.push_back({keep("Delete"),
                            [reg](T&) {
                                auto* w = shown<frmDelRecord>(QStringLiteral("frmDelRecord"));
                                ASSERT_NE(w, nullptr);
                                w->optDelSort[reg.deleteKind]->click();
                                w->Text1->setText(reg.storedNumber);
                                w->lblOK_Click();
                                ASSERT_EQ(w->list->count(), 1) << "the record to delete is not listed";
                                w->list->setChecked(0, true);
                            },
                            [](T& t) {
                                t.dialogs.answerNext(Dialogs::Answer::Yes);
                                loaded<frmDelRecord>(QStringLiteral("frmDelRecord"))->cmdDel->click();
                            },
                            [reg](T&) {
                                EXPECT_EQ(rowCount(reg.table, QStringLiteral(" WHERE %1 = ?").arg(reg.numberColumn),
                                                   {reg.storedNumber}),
                                          0);
                            },
                            Records, false, Refused, Refused, Refused, Refused, DatabaseFile});
            rows.push_back({keep("RecordShown"),
                            [reg](T& t) {
                                RecordWindowBase* w = reg.open(t);
                                ASSERT_NE(w, nullptr);
                                t.m_window = w;
                                // The leaf's class is opened before the condition.
                                ASSERT_NE(t.leafOf(w, reg.storedName, reg.storedNumber), nullptr);
                            },
                            [reg](T& t) {
                                auto* w = qobject_cast<RecordWindowBase*>(t.m_window.data());
                                ASSERT_NE(w, nullptr);
                                t.showLeaf(w, t.leafOf(w, reg.storedName, reg.storedNumber));
                            },
                            [reg](T& t) {
                                auto* w = qobject_cast<RecordWindowBase*>(t.m_window.data());
                                ASSERT_NE(w, nullptr);
                                EXPECT_EQ(status(), QStringLiteral("浏览记录"));
                                EXPECT_EQ(w->txtInput[w->kind().nameField]->text().trimmed(), reg.storedName)
                                    << "the record is not shown";
                            },
                            Nothing, false, Refused, Done, Done, Refused, DatabaseFile});
        }

        // ---- the tree menu and a register opened over another ----
        rows.push_back({"IncomingExpandAll",
                        [](T& t) {
                            frmInfile* w = t.openIncoming();
                            ASSERT_NE(w, nullptr);
                            t.m_window = w;
                            ASSERT_EQ(lastYearsClass(w)->childCount(), 0) << "last year's classes are read when opened";
                            // The tree menu acts on the tree of the window in front.
                            t.main->MdiArea->setActiveSubWindow(frameOf(w));
                            ASSERT_EQ(t.main->MdiArea->currentSubWindow(), frameOf(w));
                        },
                        // The tree menu's 展开所有节点, through its handler: the menu item is disabled.
                        [](T& t) { t.main->M_Tree_ExpandAllNodes_Click(); },
                        [](T& t) {
                            auto* w = qobject_cast<frmInfile*>(t.m_window.data());
                            ASSERT_NE(w, nullptr);
                            for (const int cls : {0, 1}) {
                                QTreeWidgetItem* node = w->nodeByKey(ClassNodeKey(1, cls, QStringLiteral("2003")));
                                ASSERT_NE(node, nullptr);
                                EXPECT_TRUE(node->isExpanded());
                                EXPECT_GT(node->childCount(), 0) << "a class shows no records";
                            }
                        },
                        Nothing, false, Refused, Done, Done, Refused, DatabaseFile});
        rows.push_back({"OutgoingOpenOverTyping",
                        [](T& t) {
                            frmInfile* w = t.openIncoming();
                            ASSERT_NE(w, nullptr);
                            t.m_window = w;
                            QApplication::setActiveWindow(t.main);
                            typeInto(w->txtInput[5], QStringLiteral("123"));
                            ASSERT_TRUE(w->hasUnsavedChanges());
                        },
                        [](T& t) {
                            t.dialogs.setDefaultAnswer(Dialogs::Answer::Yes);  // give up the typing
                            t.openOutgoing();
                        },
                        [](T&) { EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmOutfile"))); }, Nothing, false,
                        Refused, Done, Done, Refused, DatabaseFile,
                        // The register that cannot open takes nothing from the one that is open.
                        [](T& t) {
                            auto* w = qobject_cast<frmInfile*>(t.m_window.data());
                            ASSERT_NE(w, nullptr) << "the open register with its typing was closed";
                            EXPECT_EQ(w->txtInput[5]->text(), QStringLiteral("123"));
                        }});

        // The drawing register reads its categories (job numbers, specialists) from kd.ini.
        rows.push_back({"DrawingOpenReadsItsCategories", nothing, [](T& t) { t.openDrawing(); },
                        [](T& t) {
                            auto* w = loaded<frmDrawing>(QStringLiteral("frmDrawing"));
                            ASSERT_NE(w, nullptr) << "the register did not open";
                            EXPECT_NE(t.leafOf(w, QStringLiteral("一号楼结构图"), QString()), nullptr)
                                << "the register shows no records";
                        },
                        Nothing, false, Refused, Done, Done, Refused, SettingsFile});

        // ---- a record printed through the designed template ----
        rows.push_back(
            {"IncomingPrintTemplate",
             [](T& t) {
                 designIncomingTemplate();
                 WriteIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"), QStringLiteral("manual_draw"));
                 frmInfile* w = t.openIncoming();
                 ASSERT_NE(w, nullptr);
                 t.m_window = w;
                 t.showLeaf(w, t.leafOf(w, QStringLiteral("通知一"), QStringLiteral("甲司-收-甲-通-(2004)001号")));
                 ASSERT_EQ(status(), QStringLiteral("浏览记录"));
             },
             [](T& t) {
                 auto* w = qobject_cast<frmInfile*>(t.m_window.data());
                 ASSERT_NE(w, nullptr);
                 w->cmdPrintLabel_Click();
             },
             [](T&) {
                 auto* w = loaded<frmPrint>(QStringLiteral("frmPrint"));
                 ASSERT_NE(w, nullptr) << "the template is not shown";
                 ASSERT_EQ(w->picPaper->values.size(), 1);
                 EXPECT_EQ(w->picPaper->values[0]->text(), QStringLiteral("甲司-收-甲-通-(2004)001号"));
             },
             Nothing, false, Refused, Done, Done, Refused, TemplateFiles});

        // ---- the query and the record maintenance ----
        rows.push_back({"Query",
                        [](T& t) {
                            t.main->M_Query_Query->trigger();
                            t.m_window = loaded<frmQuery>(QStringLiteral("frmQuery"));
                            ASSERT_NE(t.m_window, nullptr);
                        },
                        [](T& t) {
                            auto* w = qobject_cast<frmQuery*>(t.m_window.data());
                            w->txtQueryKeyWord->setText(QString());
                            w->cmdQuery->click();
                            ASSERT_TRUE(QTest::qWaitFor([&] { return !w->busy() && w->cmdQuery->isEnabled(); }));
                        },
                        [](T& t) {
                            auto* w = qobject_cast<frmQuery*>(t.m_window.data());
                            ASSERT_NE(w, nullptr);
                            EXPECT_EQ(w->list->count(), rowCount(QStringLiteral("infile")))
                                << "the query listed not every record";
                        },
                        Nothing, false, Refused, Done, Done, Refused, DatabaseFile});
        rows.push_back({"BatchDelete",
                        [](T&) {
                            auto* w = shown<frmDelRecord>(QStringLiteral("frmDelRecord"));
                            ASSERT_NE(w, nullptr);
                            choose(w->cobDelStyle, 3);  // every incoming record
                        },
                        [](T& t) {
                            t.dialogs.answerNext(Dialogs::Answer::Yes);
                            loaded<frmDelRecord>(QStringLiteral("frmDelRecord"))->cmdDel->click();
                        },
                        [](T&) { EXPECT_EQ(rowCount(QStringLiteral("infile")), 0); }, Records, false, Refused, Refused,
                        Refused, Refused, DatabaseFile});
        rows.push_back({"Move",
                        [](T& t) {
                            Shell::setClipboardText(QString());
                            auto* w = shown<frmMoveTo>(QStringLiteral("frmMoveTo"));
                            ASSERT_NE(w, nullptr);
                            w->optSort[0]->click();
                            w->txtFromNo->setText(QStringLiteral("甲司-收-甲-通-(2004)002号"));
                            choose(w->cobFirstType, 0);
                            choose(w->cobSecondType, 1);  // 会议通知
                            t.m_expectedText = w->txtToNo->text();
                            ASSERT_NE(t.m_expectedText, QString());
                        },
                        [](T&) { loaded<frmMoveTo>(QStringLiteral("frmMoveTo"))->cmdOK->click(); },
                        [](T& t) {
                            EXPECT_EQ(rowCount(QStringLiteral("infile"),
                                               QStringLiteral(" WHERE inceptno = ? AND fileclass = ?"),
                                               {t.m_expectedText, QStringLiteral("会议通知")}),
                                      1);
                        },
                        Records, false, Refused, Refused, Refused, Refused, DatabaseFile});
        rows.push_back(
            {"Replace",
             [](T&) {
                 Shell::setClipboardText(QString());
                 auto* w = shown<frmReplace>(QStringLiteral("frmReplace"));
                 ASSERT_NE(w, nullptr);
                 choose(w->cobFilter, w->cobFilter->findText(QStringLiteral("所有在库记录")));
                 w->txtFind->setText(QStringLiteral("通知"));
                 w->txtReplace->setText(QStringLiteral("通告"));
             },
             [](T& t) {
                 t.dialogs.answerNext(Dialogs::Answer::Yes);
                 loaded<frmReplace>(QStringLiteral("frmReplace"))->cmdOK->click();
             },
             [](T&) {
                 EXPECT_EQ(rowCount(QStringLiteral("infile"), QStringLiteral(" WHERE filename LIKE '%通知%'")), 0);
                 EXPECT_EQ(rowCount(QStringLiteral("infile"), QStringLiteral(" WHERE filename LIKE '%通告%'")), 2);
             },
             Records, false, Refused, Refused, Refused, Refused, DatabaseFile});
        rows.push_back(
            {"Import",
             [](T&) {
                 ASSERT_TRUE(
                     Db::exec(DbConnection(),
                              QStringLiteral("CREATE TABLE infile1 (filename TEXT, inceptno TEXT, localyear TEXT)")));
                 ASSERT_TRUE(Db::exec(
                     DbConnection(),
                     QStringLiteral(
                         "INSERT INTO infile1 VALUES ('旧文甲', '旧-1', '2002'), ('旧文乙', '旧-2', '2002')")));
                 auto* w = shown<frmUpdateTable>(QStringLiteral("frmUpdateTable"));
                 ASSERT_NE(w, nullptr);
                 w->optTable[0]->setChecked(true);
             },
             [](T& t) {
                 t.dialogs.setDefaultAnswer(Dialogs::Answer::Yes);
                 loaded<frmUpdateTable>(QStringLiteral("frmUpdateTable"))->cmdAppendRec_Click();
             },
             [](T&) { EXPECT_EQ(rowCount(QStringLiteral("infile"), QStringLiteral(" WHERE localyear = '2002'")), 2); },
             Records | Settings, false, Refused, Refused, Refused, Refused, DatabaseFile});
        rows.push_back({"BatchPrint",
                        [](T&) {
                            auto* w = shown<frmMultiPrint>(QStringLiteral("frmMultiPrint"));
                            ASSERT_NE(w, nullptr);
                            w->txtQueryKeyWord->setText(QString());
                            w->cmdQuery->click();
                            ASSERT_GT(w->list->count(), 0);
                            w->chkSelectAll->click();
                        },
                        [](T&) { loaded<frmMultiPrint>(QStringLiteral("frmMultiPrint"))->cmdPrint->click(); },
                        [](T&) {
                            EXPECT_EQ(rowCount(QStringLiteral("labelofinfile")), rowCount(QStringLiteral("infile")));
                            EXPECT_TRUE(Windows::isLoaded(QStringLiteral("rptInceptDispose_1")));
                        },
                        Records, false, Refused, Refused, Refused, Refused, DatabaseFile});

        // ---- the settings window ----
        rows.push_back({"NumberingDigits",
                        [](T& t) {
                            frmOptions* w = t.openOptions(frmOptions::NumberingPageNo);
                            ASSERT_NE(w, nullptr);
                            w->numberingPage->UpDown1_Change(1);
                        },
                        [](T& t) {
                            t.dialogs.answerNext(Dialogs::Answer::Yes);  // the backup copy first
                            t.dialogs.setDefaultAnswer(Dialogs::Answer::No);
                            options()->cmdApply_Click();
                        },
                        [](T& t) {
                            EXPECT_EQ(IniDocument::load(t.kdIni()).value(QStringLiteral("No-Rule"),
                                                                         QStringLiteral("NoDigitsCount")),
                                      QStringLiteral("4"));
                            EXPECT_EQ(rowCount(QStringLiteral("infile"), QStringLiteral(" WHERE inceptno = ?"),
                                               {QStringLiteral("甲司-收-甲-通-(2004)0001号")}),
                                      1);
                        },
                        Records | Settings, true, Refused, Refused, Refused, Refused, DatabaseFile | SettingsFile});
        rows.push_back(
            {"ClassTreeRename", [](T& t) { ASSERT_NE(t.openOptions(frmOptions::ClassTreePageNo), nullptr); },
             [](T& t) {
                 t.dialogs.answerNext(Dialogs::Answer::Yes);  // the warning: the backup copy first
                 t.dialogs.inputNext(QStringLiteral("收文一"));
                 t.treeCommand(QStringLiteral("IN-0"), "cmdRenameNode");
             },
             [](T& t) {
                 EXPECT_EQ(t.stored("FileType", "InceptType"), QStringLiteral("收文一,收文乙"));
                 EXPECT_EQ(rowCount(QStringLiteral("infile"), QStringLiteral(" WHERE filetype = '收文甲'")), 0);
                 EXPECT_EQ(rowCount(QStringLiteral("infile"), QStringLiteral(" WHERE filetype = '收文一'")), 3);
             },
             Records | Settings, true, Refused, Refused, Refused, Refused, DatabaseFile | SettingsFile});
        rows.push_back({"ClassTreeAdd", [](T& t) { ASSERT_NE(t.openOptions(frmOptions::ClassTreePageNo), nullptr); },
                        [](T& t) {
                            t.dialogs.inputNext(QStringLiteral("收文丙"));
                            t.treeCommand(QStringLiteral("IN-1"), "cmdAddCurrGradeNode");
                            t.dialogs.inputNext(QStringLiteral("公函"));
                            t.treeCommand(QStringLiteral("IN-2"), "cmdAddNextGradeNode");
                            options()->cmdApply_Click();
                        },
                        [](T& t) {
                            EXPECT_EQ(t.stored("FileType", "InceptType"), QStringLiteral("收文甲,收文乙,收文丙"));
                            EXPECT_EQ(t.stored("FileClass", "in-2"), QStringLiteral("公函"));
                        },
                        Settings, false, Done, Done, Done, Refused, SettingsFile});
        rows.push_back({"ClassTreeDelete",
                        [](T& t) {
                            ASSERT_NE(t.openOptions(frmOptions::ClassTreePageNo), nullptr);
                            for (const char* name : {"公函", "便函"}) {  // IN-1-2, IN-1-3
                                t.dialogs.inputNext(QString::fromUtf8(name));
                                t.treeCommand(QStringLiteral("IN-1"), "cmdAddNextGradeNode");
                            }
                        },
                        [](T& t) {
                            t.treeCommand(QStringLiteral("IN-1-3"), "cmdDelNode");
                            options()->cmdApply_Click();
                        },
                        [](T& t) { EXPECT_EQ(t.stored("FileClass", "in-1"), QStringLiteral("函,公文,公函")); },
                        Settings, false, Done, Done, Done, Refused, SettingsFile});

        // ---- an alarm note, kept in the data root beside the users' folders ----
        rows.push_back({"AlarmNote",
                        [](T& t) {
                            auto* w = shown<frmSetEvent>(QStringLiteral("frmSetEvent"));
                            ASSERT_NE(w, nullptr);
                            t.m_window = w;
                            w->txtTime->setText(QStringLiteral("2004-05-08 10:00"));
                            w->txtEvent->setPlainText(QStringLiteral("开会"));
                        },
                        [](T& t) { qobject_cast<frmSetEvent*>(t.m_window.data())->cmdSet_Click(); },
                        [](T&) {
                            bool stored = false;
                            for (const modNoticeRing::NoticeEvent& e : modNoticeRing::ReadNoticeEvents())
                                stored = stored || e.Content == QStringLiteral("开会");
                            EXPECT_TRUE(stored) << "the note is not stored";
                        },
                        Notices, false, Done, Done, Done, Refused, NoticesFile,
                        [](T& t) {
                            auto* w = qobject_cast<frmSetEvent*>(t.m_window.data());
                            ASSERT_NE(w, nullptr);
                            EXPECT_EQ(w->txtEvent->toPlainText(), QStringLiteral("开会")) << "the typed note is lost";
                        }});

        // ---- the settings repair, the copies and the exit ----
        rows.push_back({"SettingsRepair",
                        [](T& t) {
                            t.main->M_Tool_RepairIni_Click();
                            t.typePassword();
                            ASSERT_NE(loaded<frmRepair>(QStringLiteral("frmRepair")), nullptr);
                        },
                        [](T&) {
                            auto* w = loaded<frmRepair>(QStringLiteral("frmRepair"));
                            w->optSort[0]->setChecked(true);  // 收文: the types read from the records
                            w->cmdSaveFirstType_Click();
                        },
                        [](T& t) {
                            EXPECT_TRUE(t.dialogs.sawText(QStringLiteral("收文一级类名已保存！")));
                            EXPECT_EQ(t.stored("FileType", "InceptType"), QStringLiteral("收文甲,收文乙"));
                        },
                        Settings, false, Refused, Done, Done, Refused, DatabaseFile});
        rows.push_back({"Backup",
                        [](T& t) {
                            ASSERT_NE(shown<frmBackup>(QStringLiteral("frmBackup")), nullptr);
                            t.m_expectedRecords = t.records();
                        },
                        [](T&) { loaded<frmBackup>(QStringLiteral("frmBackup"))->cmdOK_Click(); },
                        [](T& t) {
                            EXPECT_EQ(t.recordsOf(t.backupFolder() + QStringLiteral("/file.0405070930")),
                                      t.m_expectedRecords);
                        },
                        Settings, false, Refused, Done, Refused, Refused, DatabaseFile});
        // The copy in the Backup folder, on the disk of file.dat, and one on another disk that
        // reads while the disk of file.dat fails.
        for (const bool otherDisk : {false, true})
            rows.push_back(
                {otherDisk ? "RestoreFromAnotherDisk" : "Restore",
                 [otherDisk](T& t) {
                     const QString copy =
                         (otherDisk ? t.probe("copies") : t.backupFolder()) + QStringLiteral("/file.0405010900");
                     ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
                     ASSERT_TRUE(Db::vacuumInto(t.dbPath(), copy));
                     ASSERT_TRUE(MaskDatabaseHeader(copy));
                     t.m_expectedRecords = t.recordsOf(copy);
                     t.insertRows(QStringLiteral("infile"),
                                  {incoming(QStringLiteral("后来的"), QStringLiteral("甲司-收-甲-通-(2004)003号"),
                                            QStringLiteral("2004"))});
                     auto* w = shown<frmRestore>(QStringLiteral("frmRestore"));
                     ASSERT_NE(w, nullptr);
                     w->txtRestoreMdb->setText(copy);
                 },
                 [](T&) { loaded<frmRestore>(QStringLiteral("frmRestore"))->cmdOK_Click(); },
                 [](T& t) { EXPECT_EQ(t.records(), t.m_expectedRecords) << "not restored"; }, Records | Settings, false,
                 Refused, Refused, Done, Refused, DatabaseFile});
        rows.push_back(
            {"Compaction", [](T& t) { t.m_expectedRecords = t.records(); },
             [](T& t) { t.main->M_Data_Compress->trigger(); },
             [](T& t) { EXPECT_EQ(t.recordsOf(t.backupFolder() + QStringLiteral("/file.dat")), t.m_expectedRecords); },
             Nothing, false, Refused, Done, Refused, Refused, DatabaseFile});
        rows.push_back({"Exit",
                        [](T& t) {
                            t.m_expectedRecords = t.records();
                            t.m_window = t.main;
                        },
                        [](T& t) {
                            t.dialogs.answerNext(Dialogs::Answer::Yes);
                            t.main->M_Sys_Exit->trigger();
                            // No password window when the user store cannot be read: the exit
                            // stops there, said so (the rules check it).
                            if (loaded<frmCheckPass>(QStringLiteral("frmCheckPass")))
                                t.typePassword();
                            flushDeletes();
                        },
                        [](T& t) {
                            EXPECT_TRUE(t.m_window.isNull()) << "the program did not end";
                            EXPECT_FALSE(DbConnectionOpen());
                            // A copy not refreshed is said so (DoneTold); one not named is the records now.
                            bool told = false;
                            for (const FakeDialogs::Shown& s : std::as_const(t.dialogs.shown))
                                told = told || s.text.contains(QStringLiteral("正被其他程序"));
                            if (!told) {
                                EXPECT_EQ(t.recordsOf(t.backupFolder() + QStringLiteral("/file.aub")),
                                          t.m_expectedRecords);
                            }
                        },
                        Files, false, DoneTold, Done, Done, Refused, UserStoreFile});
        return rows;
    }();
    return table;
}

TEST_P(HeldActionsTest, KeepsTheRules)
{
    const auto [index, condition] = GetParam();
    const HeldAction& action = actions()[static_cast<size_t>(index)];
    const std::string row = action.name + '_' + conditionName(condition);
    if (!qEnvironmentVariableIsSet("LK_RUN_KNOWN_FAULTS"))
        for (const KnownFault& k : kKnownFaults)
            if (row == k.row)
                GTEST_SKIP() << "fails today: " << k.seen;

    action.prepare(*this);
    ASSERT_FALSE(HasFatalFailure()) << "the steps before the condition failed";
    QCoreApplication::processEvents();
    const Snapshot before = snapshot();
    runUnder(condition, action);
    ASSERT_FALSE(HasFatalFailure()) << "the command could not be given";
    QCoreApplication::processEvents();
    checkRules(action, condition, before);
}

INSTANTIATE_TEST_SUITE_P(EveryAction, HeldActionsTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(HeldActionsTest::actions().size())),
                                            ::testing::ValuesIn(kConditions)),
                         HeldActionsTest::rowName);

// Every entry of the list of rows that fail today names a row of the table.
TEST(HeldActionsKnownFaults, NameRowsOfTheTable)
{
    std::vector<std::string> rows;
    for (const HeldAction& a : HeldActionsTest::actions())
        for (const Condition c : kConditions)
            rows.push_back(a.name + '_' + conditionName(c));
    for (const KnownFault& k : kKnownFaults)
        EXPECT_NE(std::find(rows.begin(), rows.end(), k.row), rows.end()) << k.row;
}

}  // namespace held_actions_test
