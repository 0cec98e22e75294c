// A settings save on a disk whose reads fail, through every window that rewrites kd.ini: the file
// read back empty or cut is never written as the settings; the clerk is told where, why and that
// the file stays as it was.
#include "SettingsFaultFixture.h"

#include "config/OptionPages.h"
#include "config/frmRepair.h"
#include "core/modGeneral.h"
#include "support/FailingReads.h"

#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>

using namespace modGeneral;

namespace {

using SettingsReadFailureTest = SettingsFaultFixture;

// A save route: opens its window, and then saves (the reads fail between the two).
struct ReadRoute {
    const char* what;
    const char* notSaved;
    std::function<std::function<void()>()> open;
};

TEST_F(SettingsReadFailureTest, ASaveOnSettingsThatCannotBeReadSaysWhyAndKeepsTheFile)
{
    const auto apply = [this](std::function<void(frmOptions*)> edit) {
        return [this, edit]() -> std::function<void()> {
            frmOptions* w = open();
            edit(w);
            return [w] { w->cmdApply_Click(); };
        };
    };
    const ReadRoute routes[] = {
        {"应用 of a larger digit count", "设置未保存",
         apply([](frmOptions* w) { w->numberingPage->txtNoDigitsCount->setText(QStringLiteral("5")); })},
        {"应用 of the unit", "设置未保存",
         apply([](frmOptions* w) { w->loginPage->txtUnitName->setText(QStringLiteral("某某单位")); })},
        {"a class renamed in the tree", "分类未保存",
         [this]() -> std::function<void()> {
             open();
             return [this] {
                 dialogs.answerNext(Dialogs::Answer::Yes);
                 dialogs.inputNext(QStringLiteral("通知公告"));
                 select(QStringLiteral("IN-0-0"));
                 menu("cmdRenameNode");
             };
         }},
        {"the repair window", "一级类名未保存",
         [this]() -> std::function<void()> {
             frmRepair* w = openRepair();
             if (!w)
                 return [] { ADD_FAILURE() << "no repair window"; };
             w->optSort[0]->setChecked(true);
             return [w] { w->cmdSaveFirstType_Click(); };
         }},
    };
    const QByteArray before = iniBytes();
    for (const qint64 firstBytes : {qint64(0), qint64(40)}) {
        for (const ReadRoute& r : routes) {
            SCOPED_TRACE(std::string(r.what) + (firstBytes ? ", the read breaking off" : ", the read failing"));
            const std::function<void()> save = r.open();
            // Written again as it stands, so that the save reads the disk rather than a copy kept.
            writeIni(knownIni());
            dialogs.clear();
            {
                FailingReads bad({QStringLiteral("/kd.ini")}, firstBytes);
                save();
            }
            EXPECT_EQ(dialogs.lastText(),
                      QStringLiteral("读取“%1”时磁盘出错，%2，原配置文件保持不变。\r请检查该磁盘后再试。")
                          .arg(kdIni(), QString::fromUtf8(r.notSaved)));
            EXPECT_EQ(iniBytes(), before);
            EXPECT_EQ(column(QStringLiteral("SELECT fileclass FROM infile")), QStringList{QStringLiteral("通知")});
            Windows::unload(QStringLiteral("frmRepair"));
            closeWindow();
        }
    }
}

}  // namespace
