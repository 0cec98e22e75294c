// Linked files: the LinkString in its stored forms and its written form, the link list, copies
// into the record's folder under rf, and the path safety around record numbers.
#include "registers/common/LinkedFiles.h"
#include "registers_common/RegisterFixture.h"
#include "support/OrdinaryUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace modGeneral;

namespace {

// Writes content to path, making any missing parent folders first, so a case can place a file
// under rf, a record folder or the source folder before anything else has created it. It returns
// true only when the file opened and every byte was written, which lets callers stop a case whose
// setup failed.
bool writeFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Comparing the written count with the size also treats a short write as failure, not only a
    // failed open.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Builds the two-column list that the link functions read and write: column 0 holds the file name
// and column 1 its folder, with one top-level row per item in the given order.
QTreeWidget* listOf(const QList<LinkItem>& items)
{
    auto* list = new QTreeWidget;  // deleted with the other windows by the fixture
    list->setColumnCount(2);
    for (const LinkItem& i : items)
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{i.name, i.folder}));
    return list;
}

}  // namespace

// ---- LinkString forms (pure) ----

TEST(LinkString, ReadsEveryStoredForm)
{
    struct Case {
        const char* stored;
        QList<LinkItem> items;
    };
    // Three stored forms are read. A first field ending in a separator is a folder shared by the
    // names after it. Fields holding a separator are each full paths. A bare name has an empty
    // folder. Backslashes come back as slashes, so C:\x\^a.doc^b.doc gives a.doc and b.doc, both
    // in C:/x/.
    const Case cases[] = {
        {"", {}},
        {"C:\\x\\^a.doc^b.doc", {{"a.doc", "C:/x/"}, {"b.doc", "C:/x/"}}},       // same folder
        {"C:\\x\\a.doc^D:\\y\\b.doc", {{"a.doc", "C:/x/"}, {"b.doc", "D:/y/"}}},  // several folders
        {"C:\\x\\a.doc", {{"a.doc", "C:/x/"}}},                                   // one path
        {"005\\^a.doc", {{"a.doc", "005/"}}},
        {"005\\a.doc^C:\\docs\\b.doc", {{"a.doc", "005/"}, {"b.doc", "C:/docs/"}}},
        {"a.doc", {{"a.doc", ""}}},
        {"^a.doc^b.doc", {{"a.doc", ""}, {"b.doc", ""}}},  // same folder, empty folder
        // Relative folders in the full-path form are full paths too, not a common folder.
        {"005\\a.doc^006\\b.doc", {{"a.doc", "005/"}, {"b.doc", "006/"}}},
        {"005/a.doc^006/b.doc", {{"a.doc", "005/"}, {"b.doc", "006/"}}},
        {"005/^a.doc^b.doc", {{"a.doc", "005/"}, {"b.doc", "005/"}}},
        {"/home/u/a.doc^005/b.doc", {{"a.doc", "/home/u/"}, {"b.doc", "005/"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLinkString(S(c.stored)), c.items) << c.stored;
}

class LinkTest : public RegisterFixture
{
protected:
    void SetUp() override
    {
        RegisterFixture::SetUp();
        // Every src() path lies in this temporary folder, so a case cannot go on if the folder was
        // not created.
        ASSERT_TRUE(source.isValid());
    }
    QString rf() const { return userFolder() + QStringLiteral("/rf"); }
    QString src(const QString& name) const { return source.path() + u'/' + name; }
    QTemporaryDir source;  // files outside the user folder, as the clerk would choose them
};

TEST_F(LinkTest, WrittenFormRoundTrips)
{
    const QList<QList<LinkItem>> lists = {
        {},
        {{"a.doc", "005/"}},
        {{"b.doc", "005/"}, {"a.doc", "005/"}},
        {{"b.doc", "/home/u/docs/"}, {"a.doc", "005/"}},
        {{"a.doc", "005/"}, {"b.doc", "006/"}, {S("通知.doc"), S("Co.-I-(2004)005/")}},
        {{"a.doc", "/x/"}, {"b.doc", "/x/"}},
    };
    for (const auto& items : lists) {
        // A nullopt result means the list was refused, as the overflow case shows, so it is
        // asserted present before being read back.
        const auto s = BuildLinkString(listOf(items));
        ASSERT_TRUE(s.has_value());
        // The string lists the items from the last to the first; read back they come reversed.
        QList<LinkItem> reversed(items.rbegin(), items.rend());
        EXPECT_EQ(ReadLinkString(*s), reversed) << s->toStdString();
    }
    // Traced: rows b.doc then a.doc, both in 005/, give a.doc first, each written as folder plus
    // name and joined by ^. A shared folder is still written in full on each item, not in the
    // shared-folder form.
    EXPECT_EQ(BuildLinkString(listOf({{"b.doc", "005/"}, {"a.doc", "005/"}})), QStringLiteral("005/a.doc^005/b.doc"));
    EXPECT_EQ(BuildLinkString(listOf({{"b.doc", "/docs/"}, {"a.doc", "005/"}})), QStringLiteral("005/a.doc^/docs/b.doc"));
    // A row with an empty name is dropped, so only a.doc is written and no empty field appears
    // between separators.
    EXPECT_EQ(BuildLinkString(listOf({{"", "005/"}, {"a.doc", "005/"}})), QStringLiteral("005/a.doc"));  // no name: left out
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(LinkTest, TheOfficeDocumentsChoiceListsWhatTheOfficeSuiteWrites)
{
    // With no files queued, the fake file dialog answers as if cancelled, yet it still records the
    // filter it was given.
    EXPECT_TRUE(AttachLinkedFiles(nullptr, QStringLiteral("005")).isEmpty());  // Cancel
    ASSERT_EQ(dialogs.fileDialogFilters.size(), 1);
    // The single filter must have an entry under that label whose patterns match each of the six
    // extensions.
    for (const char* name : {"a.doc", "a.docx", "a.odt", "a.xls", "a.xlsx", "a.ods"})
        EXPECT_TRUE(FakeDialogs::filterEntryMatches(dialogs.fileDialogFilters[0], S("办公文档"), S(name))) << name;
}

TEST_F(LinkTest, OverflowIsRefusedWithItsMessage)
{
    const QString folder = QStringLiteral("/d/");
    // The folder /d/ is 3 characters, so a name of 252 makes a written string of exactly 255
    // characters, which is accepted unchanged.
    const QString fits = QString(255 - folder.size(), u'a');
    EXPECT_EQ(BuildLinkString(listOf({{fits, folder}})), folder + fits);
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // One character more makes 256, which is refused with nullopt and a single information
    // message.
    EXPECT_EQ(BuildLinkString(listOf({{fits + u'a', folder}})), std::nullopt);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, S("溢出。链接了太多文件，您可以将这些文件复制到同一个文件夹然后重新链接。   "));
    EXPECT_EQ(dialogs.shown[0].title, S("错误"));
    EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::Information);
}

TEST_F(LinkTest, ListsAndSameFolder)
{
    QTreeWidget* list = listOf({});
    // Items are added so that the last one given ends on top: a.doc then b.doc list as b.doc,
    // a.doc.
    ListLinkedFiles({{"a.doc", "005/"}, {"b.doc", "005/"}}, list);
    EXPECT_EQ(LinkListItems(list), (QList<LinkItem>{{"b.doc", "005/"}, {"a.doc", "005/"}}));  // last on top
    EXPECT_TRUE(LinksInSameFolder(list));
    // A stored string shown into a list is appended at the bottom, unlike the items added by
    // ListLinkedFiles.
    ShowLinkString(QStringLiteral("/docs/c.doc"), list);
    EXPECT_EQ(LinkListItems(list).last(), (LinkItem{"c.doc", "/docs/"}));  // appended
    EXPECT_FALSE(LinksInSameFolder(list));
    // An empty list does not count as sharing a folder, while a list with a single row does.
    EXPECT_FALSE(LinksInSameFolder(listOf({})));
    EXPECT_TRUE(LinksInSameFolder(listOf({{"a", "x/"}})));
    EXPECT_FALSE(LinksInSameFolder(listOf({{"a", "x/"}, {"b", "X/"}})));  // exact comparison
    // An empty stored string adds no row, leaving the three rows already there.
    ShowLinkString(QString(), list);
    EXPECT_EQ(list->topLevelItemCount(), 3);
}

TEST_F(LinkTest, AttachCopiesIntoTheRecordsFolder)
{
    // The first copy holds "first" and the later one "second", so the check at the end can tell
    // which file went to which name.
    ASSERT_TRUE(writeFile(src("a.doc"), "first"));
    QTreeWidget* list = listOf({});

    // Queues the path the fake file dialog returns at its next call.
    dialogs.filesNext({src("a.doc")});
    // The chosen file is copied into rf/005 and reported with the relative folder 005/, which
    // BuildLinkString then writes unchanged.
    ListLinkedFiles(AttachLinkedFiles(nullptr, QStringLiteral("005")), list);
    EXPECT_EQ(dialogs.fileDialogCaptions, QStringList{S("选择关联文件")});
    EXPECT_TRUE(QFile::exists(rf() + QStringLiteral("/005/a.doc")));
    EXPECT_EQ(LinkListItems(list), (QList<LinkItem>{{"a.doc", "005/"}}));
    EXPECT_EQ(BuildLinkString(list), QStringLiteral("005/a.doc"));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Again: the first copy is kept and the new one gets a free name beside it.
    ASSERT_TRUE(writeFile(src("a.doc"), "second"));
    dialogs.filesNext({src("a.doc")});
    ListLinkedFiles(AttachLinkedFiles(nullptr, QStringLiteral("005")), list);
    // The second copy is listed on top, so first() is the newer item, named a(2).doc because a.doc
    // is taken.
    EXPECT_EQ(LinkListItems(list).first(), (LinkItem{"a(2).doc", "005/"}));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    for (const auto& [name, content] : {std::pair{"a.doc", "first"}, std::pair{"a(2).doc", "second"}}) {
        QFile copy(rf() + QStringLiteral("/005/") + QString::fromLatin1(name));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(copy.readAll(), QByteArray(content));
    }

    // Cancelled: nothing.
    dialogs.clear();
    EXPECT_TRUE(AttachLinkedFiles(nullptr, QStringLiteral("005")).isEmpty());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(LinkTest, EachCopyReportsItsOwnFolder)
{
    ASSERT_TRUE(writeFile(src("a.doc")));
    ASSERT_TRUE(writeFile(src("b.doc")));
    // The source is readable by others, so the 0600 check below shows that the copy's mode is set,
    // not carried over from the source.
    ASSERT_TRUE(OrdinaryUser::setMode(src("b.doc"), 0644));
    // Only a copy that really fails (here: a source gone since it was chosen) keeps its source.
    const auto items = CopyLinkedFiles({src("gone.doc"), src("b.doc")}, QStringLiteral("005"));
    // Results keep the input order; the failed copy keeps its source folder, with a trailing
    // slash.
    EXPECT_EQ(items, (QList<LinkItem>{{"gone.doc", source.path() + u'/'}, {"b.doc", "005/"}}));
    // The copy is private whatever the source's mode.
    EXPECT_EQ(OrdinaryUser::modeOf(rf() + QStringLiteral("/005/b.doc")), 0600u);
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, S("复制文件失败，采用源路径！     "));

    // A record's folder made for its copies is private too.
    EXPECT_EQ(CopyLinkedFiles({src("a.doc")}, QStringLiteral("006")).size(), 1);
    // Folder 006 did not exist before this call, so it was made by the copy, with access for its
    // owner only.
    EXPECT_EQ(OrdinaryUser::modeOf(rf() + QStringLiteral("/006")), 0700u);

    // A name the LinkString cannot hold is not linked.
    dialogs.clear();
    ASSERT_TRUE(writeFile(src("x^y.doc")));
    // ^ separates items in the stored string, so a name holding it is refused before copying, with
    // one message.
    EXPECT_TRUE(CopyLinkedFiles({src("x^y.doc")}, QStringLiteral("005")).isEmpty());
    EXPECT_FALSE(QFile::exists(rf() + QStringLiteral("/005/x^y.doc")));
    EXPECT_EQ(dialogs.shown.size(), 1);
}

// A name taken in the record's folder (by the copy of a record renumbered since, or by anything
// else) gives way to the first free numbered name, the extension kept.
TEST_F(LinkTest, ATakenNameGivesWayToTheFirstFreeNumberedName)
{
    // file is copied into record 005 after the names in taken were put there; copy is the name the
    // new copy must get. A taken entry holding ":" is made as a symbolic link, named by the part
    // before the colon.
    struct Case {
        const char* file;
        QStringList taken;
        const char* copy;
    };
    // Traced: the number goes before the last extension, so archive.tar.gz becomes
    // archive.tar(2).gz. A name without a dot, or with only a leading dot, gets the number at its
    // end. c.doc is free even though c(2).doc exists. A dangling link still counts as taken, so
    // d.doc goes to d(3).doc.
    const Case cases[] = {
        {"a.doc", {"a.doc"}, "a(2).doc"},
        {"b.doc", {"b.doc", "b(2).doc"}, "b(3).doc"},
        {"c.doc", {"c(2).doc"}, "c.doc"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar(2).gz"},
        {"README", {"README"}, "README(2)"},
        {".profile", {".profile"}, ".profile(2)"},
        {"d.doc", {"d.doc", "d(2).doc:dangling link"}, "d(3).doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dialogs.clear();
        const QString file = QString::fromLatin1(c.file);
        ASSERT_TRUE(writeFile(src(file), "new"));
        for (const QString& taken : c.taken) {
            const QString path = rf() + QStringLiteral("/005/") + taken.section(u':', 0, 0);
            // The link points at rf/nowhere, which is never created, so the name is held by an
            // entry whose target does not exist.
            if (taken.contains(u':'))
                ASSERT_TRUE(QFile::link(rf() + QStringLiteral("/nowhere"), path));
            else
                ASSERT_TRUE(writeFile(path, "old"));
        }
        EXPECT_EQ(CopyLinkedFiles({src(file)}, QStringLiteral("005")),
                  (QList<LinkItem>{{QString::fromLatin1(c.copy), "005/"}}));
        EXPECT_TRUE(dialogs.shown.isEmpty());
        QFile copy(rf() + QStringLiteral("/005/") + QString::fromLatin1(c.copy));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // Only the new file holds "new", so this confirms that the copy landed under the free
        // name.
        EXPECT_EQ(copy.readAll(), QByteArray("new"));
    }
}

TEST_F(LinkTest, RecordNumbersBecomeOneSafeFolderName)
{
    struct Case {
        const char* number;
        std::optional<QString> folder;
    };
    const Case cases[] = {
        {"Co.-I-R1-N1-(2004)005", S("Co.-I-R1-N1-(2004)005")},
        {"  005 ", QStringLiteral("005")},
        {"../x", QStringLiteral("%2E.%2Fx")},
        {"..", QStringLiteral("%2E.")},
        {".", QStringLiteral("%2E")},
        {".hidden", QStringLiteral("%2Ehidden")},
        {"a/b", QStringLiteral("a%2Fb")},
        {"a\\b", QStringLiteral("a%5Cb")},
        {"/etc", QStringLiteral("%2Fetc")},
        {"a^b", QStringLiteral("a%5Eb")},
        {"100%", QStringLiteral("100%25")},
        {"Co./I/(2004)005", QStringLiteral("Co.%2FI%2F(2004)005")},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordFolderName(S(c.number)), c.folder) << c.number;
    EXPECT_EQ(RecordFolderName(QString(256, u'a')), std::nullopt);
    // 90 characters, far below the 256 refused above, are still refused, so the length limit is
    // counted on encoded bytes, not characters.
    EXPECT_EQ(RecordFolderName(QString(90, QChar(0x53F7))), std::nullopt);  // 270 bytes
}

TEST_F(LinkTest, CopiesNeverReachOutsideRf)
{
    ASSERT_TRUE(writeFile(src("a.doc")));
    for (const char* number : {"../x", "a/b", "..", "/etc", "../../..", "a\\..\\..\\b"}) {
        dialogs.clear();
        const auto items = CopyLinkedFiles({src("a.doc")}, S(number));
        // The copy is still made without a message, because the number is encoded into a folder
        // name rather than refused.
        ASSERT_EQ(items.size(), 1) << number;
        EXPECT_TRUE(dialogs.shown.isEmpty()) << number;
        const QString copy = LinkedFilePath(items[0]);
        // The trailing slash keeps rf itself, or a sibling such as rf2, from passing the prefix
        // test.
        EXPECT_TRUE(copy.startsWith(rf() + u'/')) << number << " " << copy.toStdString();
        EXPECT_TRUE(QFile::exists(copy));
        // The copy's folder lies exactly one level below rf and is named by the encoded number.
        EXPECT_EQ(QFileInfo(copy).absolutePath(), rf() + u'/' + *RecordFolderName(S(number)));
    }
    // Nothing was written beside rf.
    EXPECT_EQ(QDir(userFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("file.dat"), QStringLiteral("kd.ini"), QStringLiteral("rf")}));

    // An empty number is refused before the dialog.
    dialogs.clear();
    // A blank number is trimmed to empty and refused before any file dialog opens, so no caption
    // is recorded and only the message appears.
    EXPECT_TRUE(AttachLinkedFiles(nullptr, QStringLiteral("  ")).isEmpty());
    EXPECT_TRUE(dialogs.fileDialogCaptions.isEmpty());
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, S("编号为空，不能链接文件，请先填写编号！"));
}

TEST_F(LinkTest, StoredFoldersOutsideRfAreNeitherListedNorDeleted)
{
    // A file beside rf in the user folder: the file that a climbing folder would reach.
    ASSERT_TRUE(writeFile(userFolder() + QStringLiteral("/secret.txt")));
    // A stored folder that climbs above rf resolves to an empty string, in slash or backslash
    // form.
    EXPECT_EQ(ResolveLinkFolder(QStringLiteral("../")), QString());
    EXPECT_EQ(ResolveLinkFolder(QStringLiteral("..\\..\\")), QString());
    EXPECT_EQ(ResolveLinkFolder(QStringLiteral("005/")), rf() + QStringLiteral("/005/"));
    EXPECT_EQ(ResolveLinkFolder(QStringLiteral("/docs/")), QStringLiteral("/docs/"));

    QTreeWidget* list = listOf({});
    ShowLinkString(QStringLiteral("..\\^secret.txt"), list);
    ListLinkedFiles({{"secret.txt", "../"}}, list);
    // Neither the stored string nor the item list adds a row for a folder outside rf.
    EXPECT_EQ(list->topLevelItemCount(), 0);

    EXPECT_FALSE(DeleteLinkedCopy({"secret.txt", "../"}, QStringLiteral("..")));
    // The folder starts inside record 005 but climbs out, so it is refused like a plain ../.
    EXPECT_FALSE(DeleteLinkedCopy({"secret.txt", "005/../../"}, QStringLiteral("005")));
    EXPECT_TRUE(QFile::exists(userFolder() + QStringLiteral("/secret.txt")));

    // A link inside rf that leads out of it.
    QDir().mkpath(rf());
    // The link's name stays inside rf while its target is the user folder, so the check has to
    // resolve links rather than test the text of the path.
    ASSERT_TRUE(QFile::link(userFolder(), rf() + QStringLiteral("/evil")));
    EXPECT_FALSE(IsUnderLinkRoot(rf() + QStringLiteral("/evil/secret.txt")));
    EXPECT_FALSE(DeleteLinkedCopy({"secret.txt", "evil/"}, QStringLiteral("evil")));
    ASSERT_TRUE(writeFile(src("a.doc")));
    const auto items = CopyLinkedFiles({src("a.doc")}, QStringLiteral("evil"));
    EXPECT_EQ(items, (QList<LinkItem>{{"a.doc", source.path() + u'/'}}));  // copy refused, source kept
    EXPECT_FALSE(QFile::exists(userFolder() + QStringLiteral("/a.doc")));
    EXPECT_TRUE(QFile::exists(userFolder() + QStringLiteral("/secret.txt")));

    // The record folder removal stays inside rf and removes only an empty folder.
    EXPECT_FALSE(RemoveRecordFolder(QStringLiteral("..")));
    EXPECT_FALSE(RemoveRecordFolder(QString()));
    EXPECT_TRUE(QDir(userFolder()).exists());
    EXPECT_TRUE(QDir(rf()).exists());
}

TEST_F(LinkTest, OwnCopiesAreTheRecordsFolderOnly)
{
    ASSERT_TRUE(writeFile(rf() + QStringLiteral("/005/a.doc")));
    // 0051 begins with 005, so a plain text prefix test would wrongly count this copy as record
    // 005's.
    ASSERT_TRUE(writeFile(rf() + QStringLiteral("/0051/a.doc")));
    ASSERT_TRUE(writeFile(src("a.doc")));
    EXPECT_TRUE(IsRecordOwnCopy({"a.doc", "005/"}, QStringLiteral(" 005 ")));
    EXPECT_FALSE(IsRecordOwnCopy({"a.doc", "0051/"}, QStringLiteral("005")));
    EXPECT_FALSE(IsRecordOwnCopy({"a.doc", source.path() + u'/'}, QStringLiteral("005")));
    EXPECT_FALSE(IsRecordOwnCopy({"a.doc", "005/"}, QString()));

    // Only a record's own copies are deleted; the copy in 0051 and the source file remain.
    EXPECT_FALSE(DeleteLinkedCopy({"a.doc", "0051/"}, QStringLiteral("005")));
    EXPECT_FALSE(DeleteLinkedCopy({"a.doc", source.path() + u'/'}, QStringLiteral("005")));
    EXPECT_TRUE(QFile::exists(rf() + QStringLiteral("/0051/a.doc")));
    EXPECT_TRUE(QFile::exists(src("a.doc")));
    // The folder still holds a.doc, so it is not removed; once the copy is deleted, the same call
    // succeeds.
    EXPECT_FALSE(RemoveRecordFolder(QStringLiteral("005")));  // not empty
    EXPECT_TRUE(DeleteLinkedCopy({"a.doc", "005/"}, QStringLiteral("005")));
    EXPECT_FALSE(QFile::exists(rf() + QStringLiteral("/005/a.doc")));
    EXPECT_TRUE(RemoveRecordFolder(QStringLiteral("005")));
    EXPECT_FALSE(QDir(rf() + QStringLiteral("/005")).exists());
}

TEST_F(LinkTest, FileUrls)
{
    const QString file = src(S("关于.htm"));
    ASSERT_TRUE(writeFile(file));
    ASSERT_TRUE(writeFile(src(".hidden")));
    // PathToFileUrl takes the path by reference and rewrites it to the URL, as well as returning
    // it.
    QString path = file;
    const QString url = PathToFileUrl(path);
    // The temporary path starts with a slash, so the URL has three slashes after file:, and QUrl
    // maps it back to the same local file, non-ASCII name included.
    EXPECT_EQ(url, QStringLiteral("file://") + file);
    EXPECT_EQ(path, url);
    EXPECT_EQ(QUrl(url).toLocalFile(), file);

    // A folder without a trailing slash, a missing file, a hidden file and an empty path all give
    // an empty result and leave the argument as it was.
    for (const QString& p : {source.path(), src("missing.htm"), src(".hidden"), QString()}) {
        QString q = p;
        EXPECT_TRUE(PathToFileUrl(q).isEmpty()) << p.toStdString();
        EXPECT_EQ(q, p);
    }
    // A folder path ending in "/" counts when the folder holds a file.
    QString folder = source.path() + u'/';
    // With a trailing slash, a folder is accepted because it holds files; an empty folder is
    // refused even with the slash.
    EXPECT_EQ(PathToFileUrl(folder), QStringLiteral("file://") + source.path() + u'/');
    QTemporaryDir empty;
    QString emptyFolder = empty.path() + u'/';
    EXPECT_TRUE(PathToFileUrl(emptyFolder).isEmpty());
}
