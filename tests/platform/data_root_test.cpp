// Where the records live, and which installation settings file gives a value.
#include "platform/InstallationSetting.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class DataRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : kVariables)
            saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        ASSERT_TRUE(QDir().mkpath(program()));
        qunsetenv("LEDGERKEEPER_HOME");
        qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/xdg-data")).toUtf8());
        Paths::resetForTests();
        Paths::setProgramFolderForTests(program());
        machineSettings = Paths::systemSettingsFolder();
        Paths::setSystemSettingsFolderForTests(root.path() + QStringLiteral("/etc"));
    }
    void TearDown() override
    {
        Paths::setSystemSettingsFolderForTests(machineSettings);
        for (const Saved& s : saved) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
        Paths::resetForTests();
    }

    QString program() const { return root.path() + QStringLiteral("/app"); }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray settings(const QByteArray& lines) { return "[Installation]\r\n" + lines; }

    static constexpr const char* kVariables[] = {"LEDGERKEEPER_HOME", "XDG_DATA_HOME", "HOME"};
    struct Saved {
        const char* name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> saved;
    QString machineSettings;
    QTemporaryDir root;
};

TEST_F(DataRootTest, AWritableProgramFolderIsNotTheDataRoot)
{
    ASSERT_TRUE(QFileInfo(program()).isWritable());
    const QString expected = root.path() + QStringLiteral("/xdg-data/ledgerkeeper");
    EXPECT_EQ(Paths::dataRoot(), expected);
    EXPECT_EQ(Paths::userStorePath(), expected + QStringLiteral("/system/QX200.swz"));
    // The data root holds every user's records: private to its owner.
    EXPECT_EQ(QFileInfo(expected).permissions() & 0x0077, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(expected).isDir());

    // Without XDG_DATA_HOME the records go to ~/.local/share.
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", (root.path() + QStringLiteral("/home")).toUtf8());
    Paths::resetForTests();
    Paths::setProgramFolderForTests(program());
    EXPECT_EQ(Paths::dataRoot(), root.path() + QStringLiteral("/home/.local/share/ledgerkeeper"));

    // A relative XDG_DATA_HOME is invalid: ignored, never taken from the working folder.
    for (const char* relative : {"xdg-data", "./data", "~/.local/share"}) {
        SCOPED_TRACE(relative);
        qputenv("XDG_DATA_HOME", relative);
        Paths::resetForTests();
        Paths::setProgramFolderForTests(program());
        EXPECT_EQ(Paths::dataRoot(), root.path() + QStringLiteral("/home/.local/share/ledgerkeeper"));
    }
}

// A relative LEDGERKEEPER_HOME would hang the records on the working folder: it is reported for
// the start to refuse, and the data root never takes it.
TEST_F(DataRootTest, ARelativeHomeIsReportedAndNeverTheDataRoot)
{
    const QString xdgRoot = root.path() + QStringLiteral("/xdg-data/ledgerkeeper");
    const QString absolute = root.path() + QStringLiteral("/home");
    const struct {
        QString value;
        QString reported;
        QString dataRoot;
    } cases[] = {
        {QStringLiteral("mydata"), QStringLiteral("mydata"), xdgRoot},
        {QStringLiteral("./data"), QStringLiteral("./data"), xdgRoot},
        {QStringLiteral("~/data"), QStringLiteral("~/data"), xdgRoot},
        {QString(), QString(), xdgRoot},  // empty counts as unset
        {absolute, QString(), absolute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        qputenv("LEDGERKEEPER_HOME", c.value.toUtf8());
        Paths::resetForTests();
        Paths::setProgramFolderForTests(program());
        EXPECT_EQ(Paths::relativeHomeSetting(), c.reported);
        EXPECT_EQ(Paths::dataRoot(), c.dataRoot);
    }
}

TEST_F(DataRootTest, AStoredPathIntoAnOldProgramFolderFindsTheProgramsOwnFile)
{
    writeFile(program() + QStringLiteral("/media/new.gif"), "GIF89a");
    writeFile(root.path() + QStringLiteral("/own/mark.gif"), "GIF89a");
    const QString current = program() + QStringLiteral("/media/new.gif");
    // Another installation's program folder: inside this test's own folder and never made, so
    // no installation on the machine can stand there.
    const QString other = root.path() + QStringLiteral("/other/usr/lib/ledgerkeeper");
    const struct {
        const char* label;
        QString stored;
        QString expected;
    } cases[] = {
        {"old program folder", other + QStringLiteral("/media/new.gif"), current},
        {"old folder, other case and separators", QStringLiteral("C:\\Program Files\\kd\\MEDIA\\New.gif"), current},
        {"current program folder", current, current},
        {"an existing file elsewhere", root.path() + QStringLiteral("/own/mark.gif"),
         root.path() + QStringLiteral("/own/mark.gif")},
        // A lone name, or a file the program folder lacks, is not taken for one of the program's.
        {"only the name matches", QStringLiteral("/gone/new.gif"), QStringLiteral("/gone/new.gif")},
        {"not in the program folder", other + QStringLiteral("/media/old.gif"),
         other + QStringLiteral("/media/old.gif")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Paths::programFile(c.stored), c.expected);
    }
}

TEST_F(DataRootTest, AnEarlierInstallationsRecordsInTheProgramFolderKeepWorking)
{
    writeFile(program() + QStringLiteral("/SYSTEM/qx200.swz"), "[Users]\r\n");
    EXPECT_EQ(Paths::dataRoot(), program());
    EXPECT_EQ(Paths::userStorePath(), program() + QStringLiteral("/SYSTEM/qx200.swz"));

    // LEDGERKEEPER_HOME still moves it.
    qputenv("LEDGERKEEPER_HOME", (root.path() + QStringLiteral("/elsewhere")).toUtf8());
    Paths::resetForTests();
    Paths::setProgramFolderForTests(program());
    EXPECT_EQ(Paths::dataRoot(), root.path() + QStringLiteral("/elsewhere"));
}

TEST_F(DataRootTest, InstallationSettingsAreLayeredProgramFolderMachineDataRoot)
{
    const QString data = root.path() + QStringLiteral("/data");
    qputenv("LEDGERKEEPER_HOME", data.toUtf8());
    Paths::resetForTests();
    Paths::setProgramFolderForTests(program());
    writeFile(program() + QStringLiteral("/ledgerkeeper.ini"), settings("A=program\r\nB=program\r\nC=program\r\n"));
    writeFile(root.path() + QStringLiteral("/etc/ledgerkeeper.ini"), settings("B=machine\r\nC=machine\r\n"));
    writeFile(data + QStringLiteral("/ledgerkeeper.ini"), settings("C=data\r\nD=\r\n"));

    const struct {
        const char* key;
        QString expected;
    } cases[] = {
        {"A", QStringLiteral("program")}, {"B", QStringLiteral("machine")}, {"C", QStringLiteral("data")},
        {"D", QStringLiteral("fallback")},  // an empty value gives the key no value
        {"E", QStringLiteral("fallback")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Paths::installationSetting(QString::fromLatin1(c.key), QStringLiteral("fallback")), c.expected);
    }

    // With the records in the program folder its file is the shipped one: the machine's wins.
    writeFile(program() + QStringLiteral("/system/QX200.swz"), "[Users]\r\n");
    qunsetenv("LEDGERKEEPER_HOME");
    Paths::resetForTests();
    Paths::setProgramFolderForTests(program());
    ASSERT_EQ(Paths::dataRoot(), program());
    EXPECT_EQ(Paths::installationSetting(QStringLiteral("B")), QStringLiteral("machine"));
    EXPECT_EQ(Paths::installationSetting(QStringLiteral("A")), QStringLiteral("program"));
}

TEST_F(DataRootTest, TheMachineSettingsAreTheOnesTheProgramFolderWasInstalledFor)
{
    Paths::setSystemSettingsFolderForTests(QString());
    const QString data = root.path() + QStringLiteral("/data");
    qputenv("LEDGERKEEPER_HOME", data.toUtf8());
    Paths::resetForTests();
    Paths::setProgramFolderForTests(program());
    writeFile(program() + QStringLiteral("/ledgerkeeper.ini"), settings("A=program\r\n"));
    writeFile(root.path() + QStringLiteral("/etc/ledgerkeeper/ledgerkeeper.ini"), settings("A=machine\r\n"));
    const QString record = program() + u'/' + QString::fromLatin1(Paths::kMachineSettingsRecord);

    // Run from its build folder, the program was installed nowhere: no machine's file applies.
    EXPECT_EQ(Paths::systemSettingsFolder(), QString());
    EXPECT_EQ(Paths::installationSetting(QStringLiteral("A")), QStringLiteral("program"));

    // An installation records its settings folder relative to the program folder (as the /usr
    // prefix puts it in /etc), or as an absolute path; an empty record names none.
    const struct {
        const char* label;
        QByteArray record;
        QString folder;
        QString value;
    } cases[] = {
        {"relative", "../etc/ledgerkeeper\n", root.path() + QStringLiteral("/etc/ledgerkeeper"),
         QStringLiteral("machine")},
        {"absolute", (root.path() + QStringLiteral("/etc/ledgerkeeper")).toUtf8(),
         root.path() + QStringLiteral("/etc/ledgerkeeper"), QStringLiteral("machine")},
        {"empty", "\n", QString(), QStringLiteral("program")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(record, c.record);
        EXPECT_EQ(Paths::systemSettingsFolder(), c.folder);
        EXPECT_EQ(Paths::installationSetting(QStringLiteral("A")), c.value);
    }
}

}  // namespace
