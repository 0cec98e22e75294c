// A designed template and its background are one pair: a save that fails or is killed leaves the
// old pair or the new one, never a library temporary, and never writes through a link that leads
// out of the template folder. The files are private to their owner.
#include "support/AppFixture.h"
#include "support/KillLoop.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"

#include "core/StaleTemporaries.h"
#include "core/modGeneral.h"
#include "platform/Files.h"
#include "printing/designer/TemplateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class TemplatePairTest : public AppFixture
{
protected:
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Saves generation n: the template names it in a key, the background in its bytes.
    static bool saveGeneration(int n, QString* error)
    {
        IniDocument doc = IniDocument::fromBytes("[Infile]\r\nFieldCount=0\r\n");
        doc.setValue(QStringLiteral("Infile"), QStringLiteral("Generation"), QString::number(n));
        return modPrint::saveTemplateFiles(kind(), doc, "\xFF\xD8 background " + QByteArray::number(n), error);
    }
    static modPrint::TemplateKind kind() { return modPrint::designKind(0); }
    QString fmt() const { return templateFile(kind().file); }
    QString background() const { return templateFile(kind().prefix + QStringLiteral("back")); }
    QString templateFile(const QString& name) const
    {
        return modPrint::TemplateFolder() + u'/' + name;
    }
    int generationOfTemplate() const
    {
        return IniDocument::fromBytes(readFile(fmt())).value(QStringLiteral("Infile"), QStringLiteral("Generation"))
            .value_or(QString())
            .toInt();
    }
    int generationOfBackground() const
    {
        const QByteArray bytes = readFile(background());
        return bytes.startsWith("\xFF\xD8 background ") ? bytes.mid(14).toInt() : 0;
    }
    QStringList leftovers() const
    {
        QStringList names = QDir(modPrint::TemplateFolder()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(kind().file);
        names.removeAll(kind().prefix + QStringLiteral("back"));
        return names;
    }
};

TEST_F(TemplatePairTest, TheSavedPairIsPrivateAndNoTemporaryStays)
{
    QString error;
    ASSERT_TRUE(saveGeneration(1, &error)) << error.toStdString();
    ASSERT_TRUE(OrdinaryUser::setMode(fmt(), 0644));
    ASSERT_TRUE(saveGeneration(2, &error)) << error.toStdString();
    EXPECT_EQ(generationOfTemplate(), 2);
    EXPECT_EQ(generationOfBackground(), 2);
    EXPECT_EQ(OrdinaryUser::modeOf(fmt()), 0600u);
    EXPECT_EQ(OrdinaryUser::modeOf(background()), 0600u);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(TemplatePairTest, ATemplateFileLinkedOutOfTheFolderIsRefusedAndNothingIsWritten)
{
    QString error;
    ASSERT_TRUE(saveGeneration(1, &error));
    QTemporaryDir outside;
    const QString victim = outside.path() + QStringLiteral("/victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    for (const QString& planted : {fmt(), background()}) {
        SCOPED_TRACE(planted.toStdString());
        const QByteArray before = readFile(planted == fmt() ? background() : fmt());
        ASSERT_TRUE(QFile::remove(planted));
        ASSERT_TRUE(QFile::link(victim, planted));
        error.clear();
        EXPECT_FALSE(saveGeneration(2, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("链接"))) << error.toStdString();
        EXPECT_EQ(readFile(victim), QByteArray("mine"));
        // The other file of the pair is not replaced either.
        EXPECT_EQ(readFile(planted == fmt() ? background() : fmt()), before);
        ASSERT_TRUE(QFile::remove(planted));
        ASSERT_TRUE(saveGeneration(1, &error));
    }
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(TemplatePairTest, AFolderThatCannotBeWrittenIsNamedWithItsCauseNotATemporary)
{
    QString error;
    ASSERT_TRUE(saveGeneration(1, &error));
    bool saved = true;
    {
        OrdinaryUser user(home());
        ASSERT_TRUE(OrdinaryUser::setMode(modPrint::TemplateFolder(), 0500));
        saved = saveGeneration(2, &error);
        OrdinaryUser::setMode(modPrint::TemplateFolder(), 0700);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(error.startsWith(QStringLiteral("没有写入“%1”的权限，模板未保存，原模板保持不变。")
                                     .arg(QDir::cleanPath(modPrint::TemplateFolder()))))
        << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral(".part-"))) << error.toStdString();
    EXPECT_EQ(generationOfTemplate(), 1);
    EXPECT_EQ(leftovers(), QStringList());
}

// A template folder that is a link leading nowhere (out of the user folder) is named as such.
TEST_F(TemplatePairTest, ATemplateFolderThatIsALinkLeadingNowhereIsNamed)
{
    const QString folder = modPrint::TemplateFolder();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QFile::link(home() + QStringLiteral("/gone/Template"), folder));
    QString error;
    EXPECT_FALSE(saveGeneration(1, &error));
    EXPECT_EQ(error,
              QStringLiteral("“%1”是指向其所在文件夹之外的链接，程序不经由它写入文件，模板未保存，原模板保持不变。\r"
                             "请删除该链接后再试。")
                  .arg(folder))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/gone")));
}

// The save in a child that is killed at random moments, over and over: after each kill and the
// next start's clean-up, the template and its background are of one save.
TEST_F(TemplatePairTest, AKilledSaveLeavesTheOldPairOrTheNewOne)
{
    // The user folder in memory (when the machine has a memory file system), so that a pass is
    // quick and the kills fall at every step of it.
    QTemporaryDir place(QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/lk-kill-XXXXXX")
                                                                           : QString());
    ASSERT_TRUE(place.isValid());
    modGeneral::UserFolder = place.path();
    QString error;
    ASSERT_TRUE(saveGeneration(1, &error));
    int changes = 0;
    int last = 1;
    // Each child saves generations of its own, so a child that only finished its first pass
    // still leaves a pair that differs from the one before.
    int child = 0;
    const KillLoopStats stats = killLoop(
        100, 4000,
        [&](int round) {
            QString ignored;
            saveGeneration((child + 1) * 100000 + round, &ignored);
        },
        [&] {
            ++child;
            Files::removeStaleTemporaries(modPrint::TemplateFolder());  // the next start
            const int t = generationOfTemplate();
            ASSERT_EQ(generationOfBackground(), t) << "the template and its background come from different saves";
            ASSERT_GE(t, 1);
            if (t != last)
                ++changes;
            last = t;
            ASSERT_EQ(leftovers(), QStringList());
        });
    EXPECT_EQ(stats.childFailures, 0);
    EXPECT_EQ(stats.kills, 100);
    EXPECT_GT(changes, 10);
}

// A rename that fails at each step of a save: the template and its background are of one save,
// and the message says whether the old pair stands. When neither pair can be had at once, it
// says so and the next start finishes the save.
TEST_F(TemplatePairTest, ARenameThatFailsLeavesTheOldPairOrTheNewOneAndTheMessageSaysWhich)
{
    QString error;
    ASSERT_TRUE(saveGeneration(1, &error));
    auto journals = [&] {
        return QDir(modPrint::TemplateFolder()).entryList({QStringLiteral("lk-commit*")}, QDir::Files);
    };
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        RenameFault fault({step});
        error.clear();
        const bool saved = saveGeneration(step + 1, &error);
        const int t = generationOfTemplate();
        ASSERT_EQ(generationOfBackground(), t) << "the template and its background come from different saves";
        EXPECT_EQ(t, saved ? step + 1 : step);
        EXPECT_EQ(error.contains(QStringLiteral("原模板保持不变")), !saved) << error.toStdString();
        EXPECT_EQ(leftovers(), QStringList());
        if (fault.count() < step)
            break;
        // The next pass starts from this pass's pair.
        if (!saved) {
            ASSERT_TRUE(saveGeneration(step + 1, &error));
        }
    }
    const int before = generationOfTemplate();
    {
        // The template cannot be placed, nor the background put back.
        RenameFault fault({}, 3);
        EXPECT_FALSE(saveGeneration(before + 1, &error));
    }
    EXPECT_TRUE(error.contains(QStringLiteral("程序下次启动时将完成或撤销"))) << error.toStdString();
    EXPECT_EQ(journals().size(), 1);
    ASSERT_TRUE(asIfThisCopyDied(modPrint::TemplateFolder()));
    modGeneral::RemoveStaleTemporaries();  // the next start
    EXPECT_EQ(generationOfTemplate(), before + 1);
    EXPECT_EQ(generationOfBackground(), before + 1);
    EXPECT_EQ(leftovers(), QStringList());
}

}  // namespace
