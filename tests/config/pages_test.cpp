// The option pages' own rules: what their controls enable or show, the quick-fill list, the
// file choices, and the guarded openings of the window.
#include "OptionsFixture.h"

#include "config/OptionPages.h"
#include "core/modGeneral.h"
#include "platform/WordProcessor.h"
#include "printing/WordFixtures.h"
#include "shell/frmCheckPass.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace modGeneral;

namespace {

// Fixture for the option pages: each test starts from the same settings file and gets helpers for
// reading a list's rows and for answering the password window.
class PagesTest : public OptionsFixture
{
protected:
    // The base setup runs first, then the settings file is written before any test calls open(),
    // so every window loads the same settings.
    void SetUp() override
    {
        OptionsFixture::SetUp();
        writeIni(knownIni());
    }
    // Returns the rows' texts top to bottom; an empty list gives an empty QStringList.
    static QStringList items(QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    // Finds the password window by its object name, fills the box and presses Return, so the entry
    // goes through the same key path a clerk uses. The ASSERT only ends this helper, not the
    // calling test.
    void enterPassword(const QString& text)
    {
        auto* pass = Windows::find<frmCheckPass>(QStringLiteral("frmCheckPass"));
        ASSERT_NE(pass, nullptr);
        pass->txtPass->setText(text);
        QTest::keyClick(pass->txtPass, Qt::Key_Return);
        // Lets the password window act on the key, opening the options window or staying up for
        // another try, before the caller checks the result.
        QCoreApplication::processEvents();
    }
};

// All cases run in turn on one window and nothing is reset, so each case starts from the state the
// earlier ones left.
TEST_F(PagesTest, ControlsFollowTheirSwitchesAfterLoadAndAfterEachChange)
{
    frmOptions* w = open();
    TemplatePage* t = w->templatePage;
    QueryMarkPage* q = w->queryMarkPage;
    OtherOptionsPage* o = w->otherOptionsPage;
    // As loaded: Word templates, marking by picture, an interval date, compaction on.
    EXPECT_FALSE(t->fraCustomized->isHidden());
    EXPECT_TRUE(t->fraPreStyle->isHidden());
    EXPECT_TRUE(t->fraWord_Template->isEnabled());
    EXPECT_TRUE(q->cmdBrowse->isEnabled());
    EXPECT_TRUE(o->txtIntervalDate->isEnabled());
    EXPECT_TRUE(o->txtAutoCompressMDB->isEnabled());

    // Each entry names its case, makes one change and then checks what must hold right after it.
    const struct {
        const char* what;
        std::function<void()> change;
        std::function<bool()> holds;
    } cases[] = {
        {"designed templates disable the Word rows and keep their paths", [&] { t->optCust_DRAW->setChecked(true); },
         [&] { return !t->fraWord_Template->isEnabled() && t->txtTemplate[0]->text() == QLatin1String("/t/in.docx"); }},
        {"the built-in layouts hide the custom frame", [&] { t->optPrintStyle[0]->setChecked(true); },
         [&] { return t->fraCustomized->isHidden() && !t->fraPreStyle->isHidden(); }},
        {"font colour disables the picture choice and keeps the path", [&] { q->optTagByFontColor->setChecked(true); },
         [&] { return !q->cmdBrowse->isEnabled() && !q->txtNewRecordImgDir->isEnabled() &&
                      q->txtNewRecordImgDir->text() == QLatin1String("/m/new.gif"); }},
        {"incoming time alone leaves the minutes", [&] { o->chkDefineTime[0]->setChecked(true); o->chkDefineTime[0]->setChecked(false); },
         [&] { return o->txtDelayMinutes->isEnabled(); }},
        {"outgoing time off disables the minutes", [&] { o->chkDefineTime[1]->setChecked(false); },
         [&] { return !o->txtDelayMinutes->isEnabled(); }},
        {"interval off", [&] { o->chkIntervalDate->setChecked(false); }, [&] { return !o->txtIntervalDate->isEnabled(); }},
        {"compaction off", [&] { o->chkAutoCompressMDB->setChecked(false); }, [&] { return !o->txtAutoCompressMDB->isEnabled(); }},
        {"password login stays on", [&] { QTest::mouseClick(w->loginPage->chkLogin, Qt::LeftButton); },
         [&] { return w->loginPage->chkLogin->isChecked(); }},
    };
    // The order matters. The minutes box stays enabled after the incoming switch goes on and off
    // again while the outgoing switch is still on. It turns disabled only when the next case
    // clears the outgoing switch as well.
    for (const auto& c : cases) {
        c.change();
        EXPECT_TRUE(c.holds()) << c.what;
    }
}

TEST_F(PagesTest, EachPredefinedStyleShowsAPictureOfItsPage)
{
    frmOptions* w = open();
    TemplatePage* t = w->templatePage;
    // Both pictures are kept so that the last check can compare them.
    QImage pictures[2];
    for (int i = 0; i < 2; ++i) {
        QLabel* image = t->imgPreStyle[i];
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->parentWidget(), t->fraPreStyle);
        // The image's geometry is in the frame's coordinates and rect() is the frame's own area,
        // so this checks that the picture lies fully inside the frame.
        EXPECT_TRUE(t->fraPreStyle->rect().contains(image->geometry())) << i;
        // Below its own option, not over the other one.
        EXPECT_GE(image->y(), t->optPreStyle[i]->geometry().bottom()) << i;
        // 1 - i picks the other option: for i = 0 that is option 1, and for i = 1 it is option 0.
        EXPECT_FALSE(image->geometry().intersects(t->optPreStyle[1 - i]->geometry())) << i;
        pictures[i] = image->pixmap().toImage();
        ASSERT_FALSE(pictures[i].isNull()) << i;
        // The pixmap must be no larger than its label, so no part of the page picture is cut off.
        EXPECT_LE(pictures[i].width(), image->width()) << i;
        EXPECT_LE(pictures[i].height(), image->height()) << i;
        // The page's lines and texts show as strokes on the white sheet.
        int dark = 0;
        for (int y = 0; y < pictures[i].height(); ++y)
            for (int x = 0; x < pictures[i].width(); ++x)
                dark += qGray(pictures[i].pixel(x, y)) < 200 ? 1 : 0;
        EXPECT_GT(dark, 200) << i;
    }
    // The label and the transfer sheet are different pages.
    EXPECT_NE(pictures[0], pictures[1]);
}

// Builds a style option from each titled box and asks that box's own style where the label and the
// frame go. The title must cross the frame's top line: with the frame top at 8, a label from 0 to
// 15 passes and a label from 10 to 25 fails.
TEST_F(PagesTest, PageAndGroupTitlesLieOnTheirFramesTopLine)
{
    frmOptions* w = open();
    int titled = 0;
    for (QGroupBox* group : w->findChildren<QGroupBox*>()) {
        // Untitled boxes are skipped and are not counted toward the minimum.
        if (group->title().trimmed().isEmpty())
            continue;
        ++titled;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.textAlignment = group->alignment();
        const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const QRect frame = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, group);
        EXPECT_LT(label.top(), frame.top()) << group->title().toStdString();
        EXPECT_GT(label.bottom(), frame.top()) << group->title().toStdString();
    }
    EXPECT_GE(titled, 9);  // the nine pages at least
}

// A page's hint that sends the clerk to another page ("…“name”页…") names a page of the tree.
TEST_F(PagesTest, EveryPageAHintNamesIsInThePageTree)
{
    frmOptions* w = open();
    QStringList pages;
    // The iterator visits every item in the tree, children included, and takes its first-column
    // text.
    for (QTreeWidgetItemIterator it(w->tvwMain); *it; ++it)
        pages << (*it)->text(0);
    // Captures the text between the curly quotes that come right before 页. That text is the page
    // name the hint refers to.
    static const QRegularExpression named(QStringLiteral("“([^”]+)”页"));
    int hints = 0;
    for (QLabel* label : w->findChildren<QLabel*>())
        for (const QRegularExpressionMatch& m : named.globalMatch(label->text())) {
            ++hints;
            EXPECT_TRUE(pages.contains(m.captured(1))) << m.captured(1).toStdString();
        }
    // At least one match is required, so a pattern that matched nothing could not pass unnoticed.
    EXPECT_GE(hints, 1);
}

TEST_F(PagesTest, QuickFillListEditing)
{
    frmOptions* w = open(frmOptions::QuickFillPageNo);
    QuickFillPage* p = w->quickFillPage;
    EXPECT_EQ(items(p->lstAutoFill), (QStringList{QStringLiteral("常用"), QStringLiteral("短语")}));
    // With the entry box empty, the add button starts disabled.
    EXPECT_FALSE(p->cmdAddAuto->isEnabled());

    // A text of spaces only keeps the button disabled, and Return adds nothing either.
    p->txtAutoFill->setText(QStringLiteral("   "));
    EXPECT_FALSE(p->cmdAddAuto->isEnabled());
    QTest::keyClick(p->txtAutoFill, Qt::Key_Return);
    EXPECT_EQ(p->lstAutoFill->count(), 2);

    // The same padded phrase is entered twice. Both copies are added, trimmed, so the list keeps
    // duplicates.
    for (int i = 0; i < 2; ++i) {
        p->txtAutoFill->setText(QStringLiteral(" 会议 "));
        QTest::keyClick(p->txtAutoFill, Qt::Key_Return);
    }
    EXPECT_EQ(items(p->lstAutoFill).mid(2), (QStringList{QStringLiteral("会议"), QStringLiteral("会议")}));
    EXPECT_TRUE(p->txtAutoFill->text().isEmpty());
    EXPECT_FALSE(p->cmdAddAuto->isEnabled());

    // A text with a comma is refused with a message and the list stays at four rows.
    p->txtAutoFill->setText(QStringLiteral("甲,乙"));
    p->cmdAddAuto_Click();
    EXPECT_TRUE(dialogs.lastText().contains(QStringLiteral("逗号")));
    EXPECT_EQ(p->lstAutoFill->count(), 4);

    // With no row selected, removal shows the refusal text.
    p->cmdRemoveAuto_Click();
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("操作不被允许：必须选择一个列表项！"));
    p->lstAutoFill->setCurrentRow(0);
    p->cmdGoUp_Click();  // the first item stays first
    EXPECT_EQ(p->lstAutoFill->item(0)->text(), QStringLiteral("常用"));
    p->lstAutoFill->setCurrentRow(1);
    // Moving row 1 up swaps it with row 0, and the selection follows the moved item to row 0.
    p->cmdGoUp_Click();
    EXPECT_EQ(items(p->lstAutoFill).mid(0, 2), (QStringList{QStringLiteral("短语"), QStringLiteral("常用")}));
    EXPECT_EQ(p->lstAutoFill->currentRow(), 0);
    // Removes the selected row 0, which after the swap is the second original phrase.
    p->cmdRemoveAuto_Click();
    EXPECT_EQ(items(p->lstAutoFill), (QStringList{QStringLiteral("常用"), QStringLiteral("会议"), QStringLiteral("会议")}));
    // Clears old messages so that the next check can only see a new refusal.
    dialogs.clear();
    p->cmdRemoveAuto_Click();  // nothing selected after a removal
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("操作不被允许：必须选择一个列表项！"));
}

// Leaving a unit box with a Tab focus-out splits its text at commas and adds each trimmed unit to
// the quick-fill list.
TEST_F(PagesTest, LeavingAUnitBoxAddsItsUnitsAsPhrases)
{
    frmOptions* w = open();
    w->loginPage->txtSendTo[0]->setText(QStringLiteral(" 甲单位,乙单位 "));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w->loginPage->txtSendTo[0], &out);
    // The expected list holds only the two units, so a focus-out caused by the window losing
    // activation adds nothing from the unit-name box.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(w->loginPage->txtUnitName, &deactivated);
    EXPECT_EQ(items(w->quickFillPage->lstAutoFill).mid(2), (QStringList{QStringLiteral("甲单位"), QStringLiteral("乙单位")}));
}

TEST_F(PagesTest, ACancelledFileDialogLeavesItsBoxAsItWas)
{
    frmOptions* w = open();
    // With no queued answer, the fake file dialog acts as Cancel, and the empty box stays empty.
    w->templatePage->cmdTemplate_Click(1);  // Cancel
    EXPECT_EQ(w->templatePage->txtTemplate[1]->text(), QString());
    // Queues one chosen path, which the next file dialog uses.
    dialogs.fileNext(QStringLiteral("/t/out.docx"));
    w->templatePage->cmdTemplate_Click(1);
    EXPECT_EQ(w->templatePage->txtTemplate[1]->text(), QStringLiteral("/t/out.docx"));
    // Cancel leaves an existing path in place instead of clearing it.
    w->templatePage->cmdTemplate_Click(0);  // Cancel
    EXPECT_EQ(w->templatePage->txtTemplate[0]->text(), QStringLiteral("/t/in.docx"));
    w->queryMarkPage->cmdBrowse_Click();  // Cancel
    EXPECT_EQ(w->queryMarkPage->txtNewRecordImgDir->text(), QStringLiteral("/m/new.gif"));
    EXPECT_EQ(dialogs.fileDialogCaptions.last(), QStringLiteral("搜索图像文件"));
}

TEST_F(PagesTest, TheTemplateChooserListsEveryKindOfFileTheFillerReads)
{
    frmOptions* w = open();
    w->templatePage->cmdTemplate_Click(0);  // Cancel
    // The cancelled chooser must record exactly one filter string. That filter is then matched
    // against each file name below.
    ASSERT_EQ(dialogs.fileDialogFilters.size(), 1);
    const QString filter = dialogs.fileDialogFilters.last();

    // Each kind under the name its editor saves it with; the filler tells them by content.
    QList<WordProcessor::Part> dotx = WordFixtures::docxParts("<w:p/>");
    // Changes the main part's content type to its template form, so the file is a template by
    // content as well as by name.
    dotx[0].data.replace("wordprocessingml.document.main", "wordprocessingml.template.main");
    QList<WordProcessor::Part> ott = WordFixtures::odtParts("<text:p/>");
    ott[0].data = "application/vnd.oasis.opendocument.text-template";
    const struct {
        const char* name;
        QList<WordProcessor::Part> parts;  // none: an old binary file
    } kinds[] = {
        {"a.docx", WordFixtures::docxParts("<w:p/>")},
        {"a.docm", WordFixtures::docxParts("<w:p/>", true)},
        {"a.dotx", dotx},
        {"a.odt", WordFixtures::odtParts("<text:p/>")},
        {"a.ott", ott},  // what the office suite's template save writes
        {"a.doc", {}},
        {"a.dot", {}},
    };
    // The temporary folder and the files in it are removed when the test ends.
    QTemporaryDir folder;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const QString path = folder.filePath(QLatin1String(k.name));
        // A kind with no parts is written as a fixed header followed by zero padding. detectFormat
        // must still recognize that file.
        if (k.parts.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0'));
        } else {
            ASSERT_TRUE(WordFixtures::write(path, k.parts));
        }
        // Each file must pass both checks: the filler recognizes its content, and the template
        // entry of the chooser's filter accepts its name.
        EXPECT_NE(WordProcessor::detectFormat(path), WordProcessor::Format::Unknown);
        EXPECT_TRUE(FakeDialogs::filterEntryMatches(filter, QStringLiteral("模板文件"), QLatin1String(k.name)))
            << filter.toStdString();
    }
}

TEST_F(PagesTest, GuardedOpeningsLockTheCommandsUntilTheWindowCloses)
{
    // Stores an encoded password, so every opener below must ask for it first.
    WriteUserInfo(QStringLiteral("Default"), QStringLiteral("Modify"), EncodePassword(QStringLiteral("secret")));
    const struct {
        const char* what;
        std::function<void()> opener;
        int page;
    } cases[] = {
        {"the menu", [this] { main->M_Sys_Options_Click(); }, frmOptions::LoginPageNo},
        {"the template chooser", [] { frmOptions::OpenWithPassword(frmOptions::TemplatePageNo); }, frmOptions::TemplatePageNo},
        {"the repair window", [] { frmOptions::OpenWithPassword(); }, frmOptions::LoginPageNo},
    };
    // For each opener, nothing opens until the password is given. The window then shows on the
    // expected page with the menu item and button 11 disabled, and both come back once the window
    // closes.
    for (const auto& c : cases) {
        c.opener();
        EXPECT_EQ(window(), nullptr) << c.what;
        enterPassword(QStringLiteral("secret"));
        ASSERT_NE(window(), nullptr) << c.what;
        EXPECT_EQ(window()->currentPage(), c.page) << c.what;
        EXPECT_FALSE(main->M_Sys_Options->isEnabled()) << c.what;
        EXPECT_FALSE(main->button(11)->isEnabled()) << c.what;
        window()->cmdCancel_Click();
        // Runs deferred deletions so that a window closed through deleteLater is really gone
        // before window() is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window(), nullptr) << c.what;
        EXPECT_TRUE(main->M_Sys_Options->isEnabled()) << c.what;
        EXPECT_TRUE(main->button(11)->isEnabled()) << c.what;
    }
    // Three wrong passwords open nothing.
    frmOptions::OpenWithPassword();
    // After the third wrong entry, neither the options window nor the password window remains.
    for (int i = 0; i < 3; ++i)
        enterPassword(QStringLiteral("wrong"));
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(Windows::find(QStringLiteral("frmCheckPass")), nullptr);
}

// No user information is written here, so open() shows the window without asking for a password
// and the menu stays enabled.
TEST_F(PagesTest, TheFirstRunOpensWithoutPasswordAndAfterApplyCancelDoesNothing)
{
    frmOptions* w = open();
    EXPECT_EQ(Windows::find(QStringLiteral("frmCheckPass")), nullptr);
    EXPECT_TRUE(main->M_Sys_Options->isEnabled());
    ASSERT_TRUE(w->cmdApply_Click());
    // After a successful Apply, both Escape and Cancel leave the same window open.
    QTest::keyClick(w, Qt::Key_Escape);
    w->cmdCancel_Click();
    EXPECT_EQ(window(), w);
}

}  // namespace
