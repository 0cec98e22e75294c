// A settings save that the disk refuses, through every window that saves kd.ini with its stamp:
// the clerk is told what was not saved, where and why, in the program's words only.
#include "SettingsFaultFixture.h"

#include "config/frmRepair.h"
#include "core/modGeneral.h"
#include "shell/frmMain.h"
#include "support/OrdinaryUser.h"
#include "support/RenameFault.h"
#include "support/SmallDisk.h"

#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>

#include <functional>
#include <optional>

using namespace modGeneral;

namespace {

using SettingsSaveFailureTest = SettingsFaultFixture;

// A save route: opens its window, and then saves (the fault is in place between the two).
struct SaveRoute {
    // Label used in the trace of each run.
    const char* what;
    // The phrase the message must contain for what this window failed to save.
    const char* notSaved;
    // Given the test, opens the window and makes its changes, then returns the save itself, which
    // runs only after the fault is in place.
    std::function<std::function<void()>(SettingsSaveFailureTest*)> open;
};

TEST_F(SettingsSaveFailureTest, EverySettingsWindowSaysWhatWasNotSavedWhereAndWhy)
{
    const auto options = [](const char* how) {
        return [how](SettingsSaveFailureTest* t) -> std::function<void()> {
            frmOptions* w = t->openOptions();
            // Copied into a std::string so the checks below compare text, and captured by value
            // into the returned save.
            const std::string route = how;
            // A page change writes a tree that was changed.
            if (route == "page")
                t->addNode(QStringLiteral("IN-0"), "cmdAddNextGradeNode", QStringLiteral("新类"));
            return [w, route] {
                if (route == "确定")
                    w->cmdOK_Click();
                else if (route == "应用")
                    w->cmdApply_Click();
                else
                    w->ShowPage(frmOptions::QuickFillPageNo);  // the class tree page saves when left
            };
        };
    };
    const SaveRoute routes[] = {
        {"确定", "设置未保存", options("确定")},
        {"应用", "设置未保存", options("应用")},
        {"the class tree page", "分类未保存", options("page")},
        {"the repair window", "一级类名未保存",
         [](SettingsSaveFailureTest* t) -> std::function<void()> {
             frmRepair* w = t->openRepair();
             // Records the failure but still returns a save, so the loop goes on with the other
             // routes.
             if (!w)
                 return [] { ADD_FAILURE() << "no repair window"; };
             w->optSort[0]->setChecked(true);
             return [w] { w->cmdSaveFirstType_Click(); };
         }},
    };
    // The middle of every message: the file stays as it was.
    const QString unchanged = QStringLiteral("，原配置文件保持不变。\r");
    const struct {
        const char* cause;
        // %1 is the user folder and %2 what was not saved.
        QString text;  // %1 the user folder, %2 what was not saved
    } causes[] = {
        {"full disk", QStringLiteral("存放“%1”的磁盘已满，%2") + unchanged + QStringLiteral("请腾出磁盘空间后再试。")},
        {"permission denied", QStringLiteral("没有写入“%1”的权限，%2") + unchanged +
                                  QStringLiteral("请检查该文件夹及其中文件的权限后再试。")},
        {"read-only disk", QStringLiteral("“%1/kd.ini”在只读的磁盘上，%2") + unchanged +
                               QStringLiteral("请换一个可以写入的位置后再试。")},
        {"disk error",
         QStringLiteral("读写“%1/kd.ini”时磁盘出错，%2") + unchanged + QStringLiteral("请检查该磁盘后再试。")},
        {"link out", QStringLiteral("“%1/kd.ini”是指向其所在文件夹之外的链接，程序不经由它写入文件，%2") + unchanged +
                         QStringLiteral("请删除该链接后再试。")},
    };
    // One snapshot for all runs: every failed save must leave kd.ini exactly like this.
    const QByteArray before = iniBytes();
    // Five causes through four routes: 20 runs, each with a freshly opened window.
    for (const auto& c : causes) {
        for (const SaveRoute& r : routes) {
            SCOPED_TRACE(std::string(c.cause) + " through " + r.what);
            const std::string cause = c.cause;
            // The window is opened before the fault, so only the save meets it.
            const std::function<void()> save = r.open(this);
            dialogs.clear();
            // Holds the real kd.ini in the link case; it must outlive the check and the move back.
            QTemporaryDir outside;
            {
                std::optional<SmallDisk> disk;
                std::optional<OrdinaryUser> user;
                // Only the fault of the current cause is built; all three end with this block, so
                // the checks below run on a working disk.
                std::optional<RenameFault> fault;
                if (cause == "full disk" || cause == "read-only disk") {
                    disk.emplace(userFolder());
                    if (!disk->mounted())
                        GTEST_SKIP() << "no right to mount a small file system here";
                    ASSERT_TRUE(cause == "full disk" ? disk->fill() : disk->makeReadOnly());
                } else if (cause == "permission denied") {
                    user.emplace(home());
                    // Mode 0500 lets the folder be read and entered but not written, so no new
                    // file can be placed in it.
                    ASSERT_TRUE(OrdinaryUser::setMode(userFolder(), 0500));
                } else if (cause == "disk error") {
                    fault.emplace(QList<int>{2});  // after the journal's, kd.ini's rename
                } else {
                    // Moves kd.ini out to the temporary folder and leaves a link in its place that
                    // points outside the user folder.
                    ASSERT_TRUE(QFile::rename(kdIni(), outside.path() + QStringLiteral("/kd.ini")));
                    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/kd.ini"), kdIni()));
                }
                save();
                // Writable again before the scope ends, so the checks and later runs can write
                // there.
                if (user)
                    OrdinaryUser::setMode(userFolder(), 0700);
            }
            EXPECT_EQ(dialogs.lastText(), c.text.arg(userFolder(), QString::fromUtf8(r.notSaved)));
            if (cause == "link out") {
                // The link is removed and the real file moved back before the bytes are compared,
                // so the comparison reads the file in its own place.
                ASSERT_TRUE(QFile::remove(kdIni()));
                ASSERT_TRUE(QFile::rename(outside.path() + QStringLiteral("/kd.ini"), kdIni()));
            }
            EXPECT_EQ(iniBytes(), before);
            // Both windows are closed, so the next route starts from a fresh one.
            Windows::unload(QStringLiteral("frmRepair"));
            closeWindow();
        }
    }
}

}  // namespace
