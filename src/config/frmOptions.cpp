#include "config/frmOptions.h"

#include "config/ClassLists.h"
#include "config/CodeRowList.h"
#include "config/NumberingRules.h"
#include "config/OptionKeys.h"
#include "config/OptionPages.h"
#include "config/Renumbering.h"
#include "config/UserBackup.h"

#include "core/SettingsFile.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "registers/common/TextValues.h"
#include "shell/frmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

using namespace modGeneral;

namespace {

const QString kOptionsName = QStringLiteral("frmOptions");

const Windows::Registrar optionsRegistrar(kOptionsName, Windows::Kind::Child, [] { return new frmOptions; });

// The page to choose when the window shows next (-1: as it stands).
int g_pendingPage = -1;

// The page tree: text, parent (index into this table, -1 for a top node), own key, page, hint.
struct PageNode {
    const char* text;
    int parent;
    const char* key;
    int page;  // -1: the login page after loading it
    const char* tip;
};

const char* const kLoginTip = "设置用户基本信息和系统登录方式";
const PageNode kPageNodes[] = {
    {"系统登录", -1, "", 0, kLoginTip},
    {"分类设置", -1, "", 1, "设置适应您自己的文件存档分类"},
    {"自动编号", -1, "AutoNo", -1, kLoginTip},
    {"自动编号规则", 2, "", 2, "定义自动编号的通用规则"},
    {"文件分类识别码", 2, "", 3,
     "为您使用的每个文件类别指定一个唯一的代码，这个代码将自动代入您在自动编号规则页中指定编号格式中"},
    {"图纸编号", 2, "", 4, "为图纸流水号指定一个编号前缀"},
    {"模板套打", -1, "template", 5,
     "选择一个模板打印您的记录，如果选择自定义模板，您必须通过自定义打印模板功能设定一个模板"},
    {"杂项", -1, "Other", -1, kLoginTip},
    {"快速填充", 7, "", 6, "指定快速填充的内容"},
    {"查询结果保存", 7, "", 7, "查询结果保存为网页形式"},
    {"其它选项", 7, "", 8, "其它选项"},
};
constexpr int kNodeIndexRole = Qt::UserRole;

}  // namespace

// ---- openers ----

void frmOptions::OpenWithPassword(int page, const QString& caption)
{
    g_pendingPage = page;
    frmMain::RequestOptions(caption);
}

frmOptions* frmOptions::OpenWithoutPassword(int page)
{
    g_pendingPage = page;
    return qobject_cast<frmOptions*>(Windows::show(kOptionsName));
}

// ---- window ----

frmOptions::frmOptions()
{
    setObjectName(kOptionsName);
    setWindowTitle(QStringLiteral(" 配置系统"));
    setFixedSize(Twips::toPixels(10995), Twips::toPixels(5970));
    // The pages and their groups are laid out with each title on its frame's top line, the
    // line broken behind it; a title drawn above the frame would sit on the border of what
    // lies above.
    setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                                 " left: 8px; padding: 0px 2px; }"));

    tvwMain = new QTreeWidget(this);
    tvwMain->setObjectName(QStringLiteral("tvwMain"));
    tvwMain->setHeaderHidden(true);
    tvwMain->setGeometry(Twips::rect(300, 255, 2070, 4755));
    lblTip = new QLabel(this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setWordWrap(true);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTip->setGeometry(Twips::rect(300, 5070, 6000, 800));
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::rect(6650, 5250, 1200, 420));
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::rect(8000, 5250, 1200, 420));
    cmdApply = new QPushButton(QStringLiteral("应用"), this);
    cmdApply->setObjectName(QStringLiteral("cmdApply"));
    cmdApply->setGeometry(Twips::rect(9350, 5250, 1200, 420));
    txtOriginalDigitsCount = new QLineEdit(this);
    txtOriginalDigitsCount->setObjectName(QStringLiteral("txtOriginalDigitsCount"));
    txtOriginalDigitsCount->hide();

    fraNew[0] = loginPage = new LoginPage(this);
    fraNew[1] = classTreePage = new ClassTreePage(this);
    fraNew[2] = numberingPage = new NumberingPage(this);
    fraNew[3] = classCodePage = new ClassCodePage(this);
    fraNew[4] = drawingNumberPage = new DrawingNumberPage(this);
    fraNew[5] = templatePage = new TemplatePage(this);
    fraNew[6] = quickFillPage = new QuickFillPage(this);
    fraNew[7] = queryMarkPage = new QueryMarkPage(this);
    fraNew[8] = otherOptionsPage = new OtherOptionsPage(this);

    connect(loginPage, &LoginPage::phraseLeft, quickFillPage, &QuickFillPage::appendPhrase);
    connect(numberingPage, &NumberingPage::partsChanged, this, &frmOptions::syncCodeBoxes);
    connect(tvwMain, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { tvwMain_NodeClick(item); });
    connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);

    Form_Load();
    noteSavedState(LoginPageNo);  // the page shown first
}

void frmOptions::buildPageTree()
{
    QList<QTreeWidgetItem*> nodes;
    for (int i = 0; i < static_cast<int>(std::size(kPageNodes)); ++i) {
        const PageNode& n = kPageNodes[i];
        auto* item = n.parent < 0 ? new QTreeWidgetItem(tvwMain) : new QTreeWidgetItem(nodes[n.parent]);
        item->setText(0, QString::fromUtf8(n.text));
        item->setData(0, kNodeIndexRole, i);
        nodes << item;
    }
    nodes[2]->setExpanded(true);
    nodes[7]->setExpanded(true);
}

void frmOptions::Form_Load()
{
    FrameAndCenterChildForm(this, Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    buildPageTree();
    fraNew[0]->setTitle(QStringLiteral("系统登录"));
    fraNew[0]->show();
    lblTip->setText(QString::fromUtf8(kLoginTip));
    bool readable = true;
    const IniDocument ini = IniDocument::load(SettingsPath(), &readable);
    // A file that could not be read is not an empty one: the pages would show defaults, and
    // 应用 would store them over the settings.
    if (!readable) {
        m_unread = true;
        Dialogs::msgBox(SettingsUnreadText(QStringLiteral("设置未能读入，本窗口中的更改将不能保存")),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    LoadSymbolPage(ini);
    // Without the incoming types the file is not a settings file this window can show.
    if (ChunkedValueOf(ini, QStringLiteral("FileType"), QStringLiteral("InceptType")).isEmpty())
        return;
    OptionsApplied = false;
    classTreePage->RenameBackedUp = false;
    classTreePage->renames = {};
    OptionKeys::Load(this, ini, OptionKeys::Group::Full);
    classTreePage->treeComplete =
        ClassLists::LoadSortTree(classTreePage->TreeView1, ini) && ClassLists::LoadDrawingSortNodes(classTreePage->TreeView1, ini);
    classTreePage->sortsChanged = false;
    LoadLoginPage(ini);
    // Setting the boxes from the file has run their handlers, except the phrase box's.
    quickFillPage->txtAutoFill->clear();
    m_fullLoaded = true;
}

void frmOptions::LoadLoginPage(const IniDocument& ini)
{
    if (loginPage->txtUnitName->text() != QLatin1String("txtUnitName"))
        return;
    OptionKeys::Load(this, ini, OptionKeys::Group::Login);
    m_loginLoaded = true;
    // Read later than the other pages: what it shows now is what is stored.
    m_savedStates[LoginPageNo] = loginPage->state();
}

void frmOptions::LoadSymbolPage(const IniDocument& ini)
{
    const QString noRule = QStringLiteral("No-Rule");
    classCodePage->txtComp->setText(IniValueOf(ini, noRule, QStringLiteral("Comp")));
    // The link symbol is never empty on the page.
    const QString link = IniValueOf(ini, noRule, QStringLiteral("LinkSymbol"));
    classCodePage->txtLinkSymbol->setText(link.trimmed().isEmpty() ? QStringLiteral("-") : link);
    classCodePage->txtNoEndSymbol->setText(IniValueOf(ini, noRule, QStringLiteral("NoEndSymbol")));
    const QStringList inOut = IniValueOf(ini, noRule, QStringLiteral("In-Out")).split(u',');
    classCodePage->txtInorOut[0]->setText(inOut.value(0));
    classCodePage->txtInorOut[1]->setText(inOut.value(1));
    // The stored codes go with the rows by position; a row beyond them shows its name.
    classCodePage->typeRows->setRows(NumberingRules::FirstLevelNames(ini),
                                     TextValues::splitList(ChunkedValueOf(ini, noRule, QStringLiteral("Type"))));
    classCodePage->classRows->setRows(NumberingRules::SecondLevelNames(ini),
                                      TextValues::splitList(ChunkedValueOf(ini, noRule, QStringLiteral("Class"))));
    QString digits = IniValueOf(ini, noRule, QStringLiteral("NoDigitsCount"));
    if (digits.isEmpty())
        digits = QStringLiteral("3");
    numberingPage->txtNoDigitsCount->setText(digits);
    txtOriginalDigitsCount->setText(digits);
    syncCodeBoxes();
}

void frmOptions::FollowClassLists()
{
    // The names change only where the class page wrote the lists.
    if (classTreePage->sortsWritten == m_followedSorts)
        return;
    m_followedSorts = classTreePage->sortsWritten;
    const IniDocument ini = IniDocument::load(SettingsPath());
    const NumberingRules::Renames& renames = classTreePage->renames;
    ClassCodePage::followNames(classCodePage->typeRows, NumberingRules::FirstLevelNames(ini), renames.types);
    ClassCodePage::followNames(classCodePage->classRows, NumberingRules::SecondLevelNames(ini), renames.classes);
}

void frmOptions::noteSavedState(int page)
{
    auto& saved = m_savedStates[static_cast<size_t>(page)];
    if (!saved)
        saved = fraNew[static_cast<size_t>(page)]->state();
}

bool frmOptions::hasUnsavedChanges() const
{
    // A page is compared from its first showing on: before that it showed what was read, and
    // reading its state (thousands of class rows) only at need keeps the opening quick.
    for (size_t i = 0; i < fraNew.size(); ++i)
        if (m_savedStates[i] && *m_savedStates[i] != fraNew[i]->state())
            return true;
    return false;
}

void frmOptions::syncCodeBoxes()
{
    classCodePage->txtComp->setEnabled(numberingPage->chk[0]->isChecked());
    classCodePage->txtInorOut[0]->setEnabled(numberingPage->chk[1]->isChecked());
    classCodePage->txtInorOut[1]->setEnabled(numberingPage->chk[1]->isChecked());
    classCodePage->txtNoEndSymbol->setEnabled(numberingPage->chk[4]->isChecked());
}

void frmOptions::ShowPage(int page)
{
    QTreeWidgetItemIterator it(tvwMain);
    for (; *it; ++it)
        if (kPageNodes[(*it)->data(0, kNodeIndexRole).toInt()].page == page) {
            tvwMain->setCurrentItem(*it);
            tvwMain_NodeClick(*it);
            return;
        }
}

void frmOptions::tvwMain_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const PageNode& n = kPageNodes[node->data(0, kNodeIndexRole).toInt()];
    int page = n.page;
    if (page < 0) {
        // Read now, unless the file cannot be read: the page then stays unread and unsaved.
        bool readable = true;
        const IniDocument ini = IniDocument::load(SettingsPath(), &readable);
        if (readable)
            LoadLoginPage(ini);
        page = 0;
    }
    lblTip->setText(QString::fromUtf8(n.tip));
    noteSavedState(page);
    // Every page change writes the class tree (when it was loaded completely).
    classTreePage->cmdSaveSorts_Click();
    for (int i = 0; i < 9; ++i) {
        OptionsPage* p = fraNew[static_cast<size_t>(i)];
        if (i != page) {
            p->hide();
            continue;
        }
        p->setGeometry(fraNew[0]->geometry());
        p->setTitle(node->text(0));
        if (i == ClassCodePageNo)
            FollowClassLists();
        p->show();
    }
    m_currentPage = page;
    // Parts left out of the numbers are stored empty (once the switches were read).
    if (!m_fullLoaded)
        return;
    if (!numberingPage->chk[0]->isChecked())
        classCodePage->txtComp->clear();
    if (!numberingPage->chk[1]->isChecked()) {
        classCodePage->txtInorOut[0]->clear();
        classCodePage->txtInorOut[1]->clear();
    }
    if (!numberingPage->chk[4]->isChecked())
        classCodePage->txtNoEndSymbol->clear();
}

void frmOptions::SaveNumberingRules(IniDocument& ini, const IniDocument& old, const QString& digits)
{
    NumberingRules::Codes codes;
    codes.comp = classCodePage->txtComp->text();
    codes.inCode = classCodePage->txtInorOut[0]->text();
    codes.outCode = classCodePage->txtInorOut[1]->text();
    codes.linkSymbol = classCodePage->txtLinkSymbol->text().trimmed();
    // The codes of the names the new file holds, taken from the page's rows by name: the rows
    // may still show the names from before a rename or an added class.
    const NumberingRules::Renames& renames = classTreePage->renames;
    codes.typeNames = NumberingRules::FirstLevelNames(ini);
    codes.typeCodes = NumberingRules::CodesByName(codes.typeNames, classCodePage->typeRows->names(),
                                                  classCodePage->typeRows->codes(), renames.types);
    // The class lists just written, read once for the rows and the prefixes.
    const NumberingRules::StoredLists lists = NumberingRules::StoredLists::read(ini);
    codes.classNames = lists.secondLevelNames();
    codes.classCodes = NumberingRules::CodesByName(codes.classNames, classCodePage->classRows->names(),
                                                   classCodePage->classRows->codes(), renames.classes);
    NumberingRules::WriteCodes(ini, codes, lists);
    const QString noRule = QStringLiteral("No-Rule");
    const QString locked = QStringLiteral("Locked"), around = QStringLiteral("AroundSetNo");
    if (m_fullLoaded) {
        SetIniValue(ini, noRule, locked, numberingPage->chkAutoSet->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
        SetIniValue(ini, noRule, around, numberingPage->chkAroundSetNo->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    } else {
        for (const QString& key : {locked, around})
            if (const auto v = old.value(noRule, key))
                ini.setValue(noRule, key, *v);
    }
    SetIniValue(ini, noRule, QStringLiteral("NoDigitsCount"), digits);
}

bool frmOptions::cmdApply_Click()
{
    // Neither the settings nor the copies made before renumbering are written from files that
    // are half replaced.
    if (RefusedWhileFilesPending(QStringLiteral("设置未保存"), this))
        return false;
    if (m_unread) {
        Dialogs::msgBox(QStringLiteral("无法读取配置文件，设置未保存！    "), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return false;
    }
    // Every value is checked before anything is written.
    QString message;
    for (int i = 0; i < 9; ++i) {
        // Pages that were never read from the file are not written either.
        const bool read = m_fullLoaded || i == NumberingPageNo || i == ClassCodePageNo || (i == LoginPageNo && m_loginLoaded);
        if (read && !fraNew[static_cast<size_t>(i)]->validate(&message)) {
            Dialogs::msgBox(message, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
            return false;
        }
    }
    QTreeWidget* tree = classTreePage->TreeView1;
    if (classTreePage->treeComplete)
        for (const QString& root : {QStringLiteral("IN"), QStringLiteral("OUT")})
            if (!ClassLists::CheckSortTree(tree, root, &message)) {
                Dialogs::msgBox(message, Dialogs::Style::Information, QStringLiteral("错误"), this);
                return false;
            }
    const QString path = SettingsPath();
    bool readable = true;
    const IniDocument old = IniDocument::load(path, &readable);
    if (!readable) {
        Dialogs::msgBox(SettingsUnreadText(QStringLiteral("设置未保存")), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return false;
    }

    // The digit count: a smaller one is refused, a larger one renumbers the stored records after
    // the file is written (unless the repair window has just rebuilt the lists).
    const int newCount = NumberingRules::DigitCount(numberingPage->txtNoDigitsCount->text());
    const int oldCount = NumberingRules::DigitCount(txtOriginalDigitsCount->text());
    const bool compare = !ConfigRepaired && oldCount > 0;
    const bool grown = compare && newCount > oldCount;
    QString digits = numberingPage->txtNoDigitsCount->text().trimmed();
    if (compare && newCount < oldCount) {
        numberingPage->txtNoDigitsCount->setText(txtOriginalDigitsCount->text());
        Dialogs::msgBox(QStringLiteral("操作被忽略：\r您选择了减少编号位数，该操作不能被执行！    "), Dialogs::Style::Exclamation,
                        QStringLiteral("警告"), this);
        digits = txtOriginalDigitsCount->text().trimmed();
    }
    if (grown) {
        const bool backup = Dialogs::askYes(
            QStringLiteral("建议备份数据库！\r\r您已对自动编号位数进行了更改，该操作有可能损坏数据库建议系统\r\n"
                           "自动更新记录编号前对数据库进行备份！\r\r备份数据自动保存在用户文件夹 ") +
                UserFolder + QStringLiteral("/Backup 中。"),
            Dialogs::Style::ExclamationYesNo, QStringLiteral("警告"), this);
        if (QString why; backup) {
            switch (UserBackup::CopyUserFiles(&why)) {
            case UserBackup::Copy::Made:
                break;
            case UserBackup::Copy::DatabaseUnreadable:
                // The records cannot be read whole now: neither copied nor renumbered.
                Dialogs::msgBox(why, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
                return false;
            case UserBackup::Copy::NotWritten:
                // Renumbering without a copy is the user's choice.
                if (!Dialogs::askYes(why + QStringLiteral("\r是否继续更新记录编号？"), Dialogs::Style::ExclamationYesNo,
                                     QStringLiteral("提示"), this))
                    return false;
                break;
            }
        }
    }

    // The new file: the version line, the keys of other owners, then everything this window owns.
    IniDocument ini;
    ini.lines << IniVersionLine;
    for (const OptionKeys::CarriedKey& k : OptionKeys::CarriedKeys())
        if (const auto v = old.value(QLatin1String(k.section), QLatin1String(k.key)))
            ini.setValue(QLatin1String(k.section), QLatin1String(k.key), *v);
    if (classTreePage->treeComplete) {
        ClassLists::SaveSortTree(tree, QStringLiteral("IN"), ini, nullptr);
        ClassLists::SaveSortTree(tree, QStringLiteral("OUT"), ini, nullptr);
        ClassLists::SaveDrawingSorts(tree, ini);
    } else {
        // A tree that does not show everything stored keeps the stored lists as they are.
        for (const QString& section : {QStringLiteral("FileClass"), QStringLiteral("FileType"), QStringLiteral("Drawing")})
            for (const QString& key : old.keyNames(section))
                ini.setValue(section, key, old.value(section, key).value_or(QString()));
    }
    SaveNumberingRules(ini, old, digits);
    OptionKeys::Apply(this, ini, old, m_fullLoaded, m_loginLoaded);
    // The stamp the login compares with the type counts is written in the same replacement.
    const auto saved = [this](const SettingsSave& save) {
        if (!save)
            Dialogs::msgBox(save.text(QStringLiteral("设置未保存")), Dialogs::Style::Exclamation,
                            QStringLiteral("错误"), this);
        return bool(save);
    };
    // A grown count is saved with the renumbered records, committed at one moment with them.
    auto renumbered = Renumbering::Outcome::Misfit;
    if (grown) {
        setEnabled(false);
        renumbered = Renumbering::RenumberAllRecords(
            oldCount, newCount,
            [&](const std::function<bool()>& commitRecords) { return SaveSettingsWithRecords(ini, commitRecords); },
            this);
        setEnabled(true);
        if (renumbered == Renumbering::Outcome::Failed)
            return false;  // told; neither the settings nor the records changed
        // The records keep their numbers that do not fit: the stored count stays theirs.
        if (renumbered == Renumbering::Outcome::Misfit)
            SetIniValue(ini, QStringLiteral("No-Rule"), QStringLiteral("NoDigitsCount"), txtOriginalDigitsCount->text().trimmed());
    }
    if (renumbered != Renumbering::Outcome::Renumbered && !saved(SaveSettingsWithStamp(ini)))
        return false;
    if (classTreePage->treeComplete)
        classTreePage->List1->clear();
    OptionsApplied = true;
    for (size_t i = 0; i < fraNew.size(); ++i)
        m_savedStates[i] = fraNew[i]->state();
    cmdCancel->setEnabled(false);
    if (renumbered == Renumbering::Outcome::Renumbered) {
        txtOriginalDigitsCount->setText(numberingPage->txtNoDigitsCount->text());
    } else if (grown) {
        // The restore window offers the copy made before.
        if (QWidget* restore = Windows::show(QStringLiteral("frmRestore"))) {
            restore->raise();
            restore->activateWindow();
        }
    }
    return true;
}

void frmOptions::cmdOK_Click()
{
    // What was changed since the last 应用 is saved as well.
    if ((!OptionsApplied || hasUnsavedChanges()) && !cmdApply_Click())
        return;
    FirstRunOptions = false;
    Dialogs::msgBox(QStringLiteral("要使配置生效，请重新运行Ledgerkeeper。    "), Dialogs::Style::Information,
                    QStringLiteral("提示"), this);
    // The program ends through the main window's exit steps (compaction, masking, backup).
    ExitChecked = true;
    if (MainWindow)
        MainWindow->close();
    else
        Shell::endProgram();
}

void frmOptions::cmdCancel_Click()
{
    if (!cmdCancel->isEnabled())
        return;
    enableCommands();
    m_closingOnPurpose = true;
    Windows::unload(kOptionsName);
    m_closingOnPurpose = false;
}

void frmOptions::enableCommands()
{
    if (frmMain* main = frmMain::instance()) {
        if (main->M_Sys_Options)
            main->M_Sys_Options->setEnabled(true);
        if (QAction* b = main->button(11))
            b->setEnabled(true);
    }
    Windows::releaseLock(kOptionsName);
}

bool frmOptions::mayDiscardChanges()
{
    if (!hasUnsavedChanges())
        return true;
    switch (Dialogs::msgBox(QStringLiteral("“系统设置”中修改的设置尚未保存，关闭窗口将丢失已输入的内容。\r是否保存？") + Blanks(4),
                            Dialogs::Style::QuestionYesNoCancel, QStringLiteral("提示"), this)) {
    case Dialogs::Answer::Yes:
        return cmdApply_Click();  // a refused value or a failed write keeps the window open
    case Dialogs::Answer::No:
        return true;
    default:
        return false;
    }
}

void frmOptions::closeEvent(QCloseEvent* event)
{
    // 取消 drops the changes and 确定 has saved them; the title bar's ✕ and the commands that
    // close the window ask first (unless the program's exit asked already).
    if (!m_closingOnPurpose && !DiscardAgreed() && !mayDiscardChanges()) {
        event->ignore();
        return;
    }
    enableCommands();
    event->accept();
}

void frmOptions::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (g_pendingPage >= 0) {
        const int page = g_pendingPage;
        g_pendingPage = -1;
        ShowPage(page);
    }
}

void frmOptions::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}
