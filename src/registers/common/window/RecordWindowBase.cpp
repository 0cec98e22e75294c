#include "registers/common/window/RecordWindowBase.h"

#include "registers/common/ClassTree.h"
#include "registers/common/RecordNumber.h"
#include "registers/common/RememberedSizeDelegate.h"
#include "registers/common/TextValues.h"
#include "registers/common/window/MemoEdit.h"
#include "registers/common/window/RecordControls.h"
#include "registers/common/window/RecordPrinting.h"

#include "core/ActionFailure.h"
#include "core/RecordChanges.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "core/modResizeForm.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Dialogs.h"
#include "platform/DiskSpace.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace modGeneral;

namespace {

const QString kNewText = QStringLiteral("编辑新记录");
const QString kModifyText = QStringLiteral("修改记录！");
constexpr int kLinkSerialRole = Qt::UserRole + 7;
// Rows the tree measures to size its column: those in view and the ones nearest them.
constexpr int kMeasuredRows = 100;

}  // namespace

RecordWindowBase::RecordWindowBase(const Kind& kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(kind.windowName);
    m_fieldWatch = new FieldWatch(this);
    createControls();
    connectHandlers();
    connect(&RecordChanges::instance(), &RecordChanges::changed, this, &RecordWindowBase::followStoredRecords);
}

RecordWindowBase::~RecordWindowBase()
{
    if (!m_unloaded)
        Form_Unload();
}

void RecordWindowBase::createControls()
{
    auto named = [](QWidget* w, const QString& name) {
        w->setObjectName(name);
        return w;
    };
    Frame4 = new QGroupBox(this);
    named(Frame4, QStringLiteral("Frame4"));
    TreeView1 = new QTreeWidget(Frame4);
    named(TreeView1, QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    // A leaf ends with its record count in 【】: the column takes the width of its longest text
    // and the tree scrolls sideways, so no text is cut; a text cut all the same loses its middle.
    TreeView1->header()->setStretchLastSection(false);
    TreeView1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TreeView1->setTextElideMode(Qt::ElideMiddle);
    // Sized to its contents, the column is measured again at every relayout (three times when a
    // class opens): each leaf's text is measured once and remembered.
    TreeView1->setItemDelegate(new RememberedSizeDelegate(TreeView1));
    // Qt measures a thousand rows by default: a category of tens of thousands of leaves that
    // opens (and scrolls to a new one) would lay out a thousand texts each time.
    TreeView1->header()->setResizeContentsPrecision(kMeasuredRows);
    // Every node is one line of text beside a small picture: the view never measures rows one by one.
    TreeView1->setUniformRowHeights(true);
    TreeView1->viewport()->installEventFilter(this);
    // The tree's menu is the main window's tree menu (on the right button's release); a context
    // menu request over the tree goes no further, so the window's own menu never covers it.
    TreeView1->setContextMenuPolicy(Qt::PreventContextMenu);
    cmdRefresh = new QPushButton(QStringLiteral("刷新(查询时使用）"), Frame4);
    named(cmdRefresh, QStringLiteral("cmdRefresh"));
    cmdRefresh->hide();

    lblFileType = new QLabel(QStringLiteral("一级分类"), this);
    named(lblFileType, QStringLiteral("lblFileType"));
    cobFileType = new QComboBox(this);
    named(cobFileType, QStringLiteral("cobFileType"));
    txtTypeListIndex = new QLineEdit(QStringLiteral("txtTypeListIndex"), this);
    named(txtTypeListIndex, QStringLiteral("txtTypeListIndex"));
    txtTypeListIndex->hide();
    txtClassListIndex = new QLineEdit(QStringLiteral("txtClassListIndex"), this);
    named(txtClassListIndex, QStringLiteral("txtClassListIndex"));
    txtClassListIndex->hide();
    chkAutoNo = new QCheckBox(this);
    named(chkAutoNo, QStringLiteral("chkAutoNo"));
    chkAutoNo->setChecked(true);

    Frame1 = new QGroupBox(this);
    named(Frame1, QStringLiteral("Frame1"));
    cobFileClass = new QComboBox(Frame1);
    named(cobFileClass, QStringLiteral("cobFileClass"));
    cobSecretLevel = new QComboBox(Frame1);
    named(cobSecretLevel, QStringLiteral("cobSecretLevel"));
    cobSecretLevel->setEditable(true);
    cobSecretLevel->setInsertPolicy(QComboBox::NoInsert);
    cobSecretLevel->setEditText(QStringLiteral("普通"));
    cobUrgentLevel = new QComboBox(Frame1);
    named(cobUrgentLevel, QStringLiteral("cobUrgentLevel"));
    cobUrgentLevel->setEditable(true);
    cobUrgentLevel->setInsertPolicy(QComboBox::NoInsert);
    cobUrgentLevel->setEditText(QStringLiteral("普通"));

    for (int i = 0; i < m_kind.fieldCount; ++i) {
        auto* e = new QLineEdit(Frame1);
        named(e, QStringLiteral("txtInput(%1)").arg(i));
        txtInput << e;
        m_fieldWatch->watch(e, i);
        if (!m_kind.selectAllOnFocus)
            m_fieldWatch->setSelectAllOnFocus(e, false);
    }
    txtNoStart = new QLineEdit(Frame1);
    named(txtNoStart, QStringLiteral("txtNoStart"));
    txtNoStart->hide();
    txtNoStart->installEventFilter(this);
    lblNoStart = new QLabel(QStringLiteral("起始编号"), Frame1);
    named(lblNoStart, QStringLiteral("lblNoStart"));
    lblNoStart->hide();

    SSTab1 = new QTabWidget(this);
    named(SSTab1, QStringLiteral("SSTab1"));
    fraBrief = new QWidget;
    named(fraBrief, QStringLiteral("fraBrief"));
    fraLinkFile = new QWidget;
    named(fraLinkFile, QStringLiteral("fraLinkFile"));
    fraResult = new QWidget;
    named(fraResult, QStringLiteral("fraResult"));
    SSTab1->addTab(fraBrief, QString());
    SSTab1->addTab(fraLinkFile, QString());
    SSTab1->addTab(fraResult, QString());
    rtbBrief = new MemoEdit(fraBrief);
    named(rtbBrief, QStringLiteral("rtbBrief"));
    rtbSign = new MemoEdit(fraResult);
    named(rtbSign, QStringLiteral("rtbSign"));
    rtbResult = new MemoEdit(fraResult);
    named(rtbResult, QStringLiteral("rtbResult"));

    fraLinkFrame = new QGroupBox(fraLinkFile);
    named(fraLinkFrame, QStringLiteral("fraLinkFrame"));
    lvw = new QTreeWidget(fraLinkFrame);
    named(lvw, QStringLiteral("lvw"));
    lvw->setRootIsDecorated(false);
    lvw->setColumnCount(2);
    // The two columns of the window's load: file name 3000 twips, folder 6000 twips.
    lvw->setHeaderLabels({QStringLiteral("链接文件名称"), QStringLiteral("路径")});
    lvw->header()->resizeSection(0, 200);
    lvw->header()->resizeSection(1, 400);
    lvw->setToolTip(QStringLiteral("双击查看文件"));
    lvw->setSelectionMode(QAbstractItemView::SingleSelection);
    cmdAddLink = new QPushButton(QStringLiteral("链接文件"), fraLinkFrame);
    named(cmdAddLink, QStringLiteral("cmdAddLink"));
    cmdRemoveLink = new QPushButton(QStringLiteral("移除链接"), fraLinkFrame);
    named(cmdRemoveLink, QStringLiteral("cmdRemoveLink"));
    cmdRemoveLink->setEnabled(false);

    cmdSave = new QPushButton(QStringLiteral("保  存"), this);
    named(cmdSave, QStringLiteral("cmdSave"));
    cmdPrintLabel = new QPushButton(QStringLiteral("打  印"), this);
    named(cmdPrintLabel, QStringLiteral("cmdPrintLabel"));
    cmdPrintLabel->setEnabled(false);
    cmdAdd = new QPushButton(QStringLiteral("新  增"), this);
    named(cmdAdd, QStringLiteral("cmdAdd"));
    cmdClose = new QPushButton(QStringLiteral("关  闭"), this);
    named(cmdClose, QStringLiteral("cmdClose"));

    fraWeb = new QFrame(this);
    named(fraWeb, QStringLiteral("fraWeb"));
    fraWeb->setFrameShape(QFrame::StyledPanel);
    fraWeb->setAutoFillBackground(true);
    WebBrowser1 = new FileViewer(fraWeb);
    named(WebBrowser1, QStringLiteral("WebBrowser1"));
    imgSwitch = new QToolButton(fraWeb);
    named(imgSwitch, QStringLiteral("imgSwitch"));
    imgSwitch->setArrowType(Qt::RightArrow);
    imgSwitch->setAutoRaise(true);
    imgSwitch->setToolTip(QStringLiteral("隐藏"));
    fraWeb->hide();

    // The window's context menu carries the modify command beside the Ctrl+Alt gesture,
    // since window managers may take Alt with the mouse.
    mnuRecord = new QMenu(this);
    named(mnuRecord, QStringLiteral("mnuRecord"));
    actModifyRecord = mnuRecord->addAction(QStringLiteral("修改记录(&M)"));
    actModifyRecord->setObjectName(QStringLiteral("actModifyRecord"));
}

QLabel* RecordWindowBase::addCaption(QWidget* parent, const QString& text, int left, int top, int width)
{
    auto* l = new QLabel(text, parent);
    // Named like every placed control, so the rescaling moves it with its field.
    l->setObjectName(QStringLiteral("lblCaption") + QString::number(++m_captionCount));
    l->setGeometry(Twips::rect(left, top, width, 255));
    return l;
}

void RecordWindowBase::placeFields(QWidget* frame, std::initializer_list<FieldPlace> places)
{
    for (const FieldPlace& p : places) {
        addCaption(frame, QString::fromUtf8(p.caption), p.left, p.top + 45, p.captionWidth);
        txtInput[p.field]->setGeometry(Twips::rect(p.left + p.captionWidth, p.top, p.width, 315));
    }
}

void RecordWindowBase::layoutTopArea(const QString& autoNoCaption, int autoNoWidth, int frame1Height)
{
    // Laid out in twips for an 800x600 screen; FitFormToScreen rescales.
    resize(Twips::toPixels(11950), Twips::toPixels(7350));

    Frame4->setTitle(m_kind.reg->treeCaption);
    Frame4->setGeometry(Twips::rect(60, 30, 3300, 7230));
    TreeView1->setGeometry(Twips::rect(90, 270, 3120, 6870));

    lblFileType->setGeometry(Twips::rect(3480, 150, 900, 255));
    cobFileType->setGeometry(Twips::rect(4380, 90, 3000, 315));
    chkAutoNo->setText(autoNoCaption);
    chkAutoNo->setGeometry(Twips::rect(7650, 90, autoNoWidth, 315));

    Frame1->setGeometry(Twips::rect(3450, 450, 8400, frame1Height));
    addCaption(Frame1, QStringLiteral("二级分类"), 120, 285, 900);
    cobFileClass->setGeometry(Twips::rect(1020, 240, 3000, 315));
    addCaption(Frame1, QStringLiteral("密级"), 4200, 285, 500);
    cobSecretLevel->setGeometry(Twips::rect(4700, 240, 1400, 315));
    addCaption(Frame1, QStringLiteral("加急"), 6250, 285, 500);
    cobUrgentLevel->setGeometry(Twips::rect(6750, 240, 1450, 315));
}

void RecordWindowBase::layoutLinkPage(const QString& frameTitle)
{
    fraLinkFrame->setTitle(frameTitle);
    auto* linkPage = new QVBoxLayout(fraLinkFile);
    linkPage->addWidget(fraLinkFrame);
    auto* linkLayout = new QHBoxLayout(fraLinkFrame);
    linkLayout->addWidget(lvw, 1);
    auto* linkButtons = new QVBoxLayout;
    linkButtons->addWidget(cmdAddLink);
    linkButtons->addWidget(cmdRemoveLink);
    linkButtons->addStretch(1);
    linkLayout->addLayout(linkButtons);
}

void RecordWindowBase::placeButtonRow(int left, int top)
{
    QPushButton* const row[] = {cmdSave, cmdPrintLabel, cmdAdd, cmdClose};
    for (int i = 0; i < 4; ++i)
        row[i]->setGeometry(Twips::rect(left + i * 1950, top, 1500, 420));
}

void RecordWindowBase::connectHandlers()
{
    connect(cobFileType, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            cobFileType_Click();
    });
    connect(cobFileClass, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            cobFileClass_Click();
    });
    connect(chkAutoNo, &QCheckBox::toggled, this, [this] { chkAutoNo_Click(); });
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { TreeView1_NodeClick(item); });
    if (m_kind.linkedFiles) {
        connect(lvw, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lvw_ItemClick(item); });
        connect(lvw, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
            lvw_ItemClick(item);
            lvw_DblClick();
        });
    }
    connect(cmdSave, &QPushButton::clicked, this, &RecordWindowBase::cmdSave_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &RecordWindowBase::cmdAdd_Click);
    connect(cmdClose, &QPushButton::clicked, this, &RecordWindowBase::cmdClose_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &RecordWindowBase::cmdRefresh_Click);
    connect(cmdPrintLabel, &QPushButton::clicked, this, &RecordWindowBase::cmdPrintLabel_Click);
    connect(cmdAddLink, &QPushButton::clicked, this, &RecordWindowBase::cmdAddLink_Click);
    connect(cmdRemoveLink, &QPushButton::clicked, this, &RecordWindowBase::cmdRemoveLink_Click);
    connect(imgSwitch, &QToolButton::clicked, this, &RecordWindowBase::imgSwitch_Click);
    connect(actModifyRecord, &QAction::triggered, this, &RecordWindowBase::ModifyRecord);

    m_fieldWatch->onGotFocus = [this](int index) {
        FocusedFieldIndex = index;
        onFieldGotFocus(index);
    };
    // Checks on leaving a field act only while the fields take typing: a browsed record cannot
    // be corrected, so a check must not hold the focus in it.
    m_fieldWatch->onLostFocus = [this](int index) {
        if (!RecordControls::isLocked(txtInput[index]))
            onFieldLostFocus(index);
    };
}

// ---- tree ----

QTreeWidgetItem* RecordWindowBase::nodeByKey(const QString& key) const
{
    return FindNode(TreeView1, key);
}

bool RecordWindowBase::isFieldLocked(const QWidget* control) const
{
    // A combo's line edit or list belongs to the combo, which carries the lock.
    for (const QWidget* w = control; w && w != this; w = w->parentWidget())
        if (RecordControls::isLocked(w))
            return true;
    return false;
}

QTreeWidgetItem* RecordWindowBase::addRecordLeaf(int typeIndex, int classIndex, const QString& year, qint64 rowid,
                                                 const QString& name, const QString& number)
{
    return AddRecordLeaf(FindNode(TreeView1, ClassNodeKey(typeIndex, classIndex, year)), rowid, name, number);
}

void RecordWindowBase::TreeView1_NodeClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString key = NodeKey(item);
    if (key.startsWith(u'Y') || key.startsWith(u'F') || !IsRecordLeaf(item))
        return;
    // The leaf carries its record's name and number, so a name holding "【" is found too.
    TreeRecordName = LeafRecordName(item);
    TreeRecordNo = LeafRecordNumber(item).trimmed();
    // A leaf whose record was moved or renumbered since the tree was built: no question that
    // would drop the typing for a record that cannot be shown.
    if (!findRecordToView(TreeRecordName, TreeRecordNo))
        return;
    QString typeText;
    if (item->parent() && item->parent()->parent())
        typeText = item->parent()->parent()->text(0);
    const QString question = QStringLiteral("要调入【") + typeText + QStringLiteral("】名为“") + TreeRecordName +
                             QStringLiteral("”记录号为“") + TreeRecordNo + QStringLiteral("”的记录吗？") + Blanks(3) +
                             dropNote(QStringLiteral("调入该记录"));
    if (!Dialogs::askYes(question, Dialogs::Style::QuestionYesNo, QStringLiteral("文件管理"), this))
        return;
    viewRecord(TreeRecordName, TreeRecordNo);
    SSTab1->setCurrentIndex(0);
    cmdAddLink->setEnabled(false);
    cmdRemoveLink->setEnabled(false);
}

void RecordWindowBase::TreeView1_MouseUp(Qt::MouseButton button)
{
    const QTreeWidgetItem* selected = TreeView1->currentItem();
    if (selected && selected->isSelected() && !HasChildNodes(selected))
        return;
    // The main window's tree menu acts on the tree of its active child window.
    if (button == Qt::RightButton && MainWindow)
        if (auto* menu = MainWindow->findChild<QMenu*>(QStringLiteral("M_Tree")))
            menu->popup(QCursor::pos());
}

// ---- linked files ----

QString RecordWindowBase::linkString()
{
    // Only for a record already stored, whose links fit their column.
    return BuildLinkString(lvw).value_or(QString());
}

void RecordWindowBase::showLinks(const QString& linkString)
{
    ShowLinkString(linkString, lvw);
}

QString RecordWindowBase::recordNumber() const
{
    return txtInput[m_kind.numberField]->text().trimmed();
}

void RecordWindowBase::removeEmptyCopyFolder()
{
    RemoveRecordFolder(recordNumber());
}

LinkItem RecordWindowBase::linkItemOf(const QTreeWidgetItem* item)
{
    return {item->text(LinkNameColumn), item->text(LinkFolderColumn)};
}

QTreeWidgetItem* RecordWindowBase::currentLinkItem() const
{
    if (m_currentLinkSerial == 0)
        return nullptr;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i)
        if (lvw->topLevelItem(i)->data(0, kLinkSerialRole).toInt() == m_currentLinkSerial)
            return lvw->topLevelItem(i);
    return nullptr;
}

void RecordWindowBase::lvw_ItemClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->data(0, kLinkSerialRole).toInt() == 0)
        item->setData(0, kLinkSerialRole, ++m_nextLinkSerial);
    m_currentLinkSerial = item->data(0, kLinkSerialRole).toInt();
    if (cmdSave->isEnabled())
        cmdRemoveLink->setEnabled(true);
}

void RecordWindowBase::cmdAddLink_Click()
{
    const int before = lvw->topLevelItemCount();
    const QList<LinkItem> added = AttachLinkedFiles(this, recordNumber());
    m_unsaved.copiesMade(added, recordNumber());
    ListLinkedFiles(added, lvw);
    if (lvw->topLevelItemCount() != before)
        noteChange();
}

void RecordWindowBase::cmdRemoveLink_Click()
{
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < lvw->topLevelItemCount() && !item; ++i)
        if (lvw->topLevelItem(i)->isSelected())
            item = lvw->topLevelItem(i);
    if (item) {
        const LinkItem link = linkItemOf(item);
        if (IsRecordOwnCopy(link, recordNumber())) {
            // One of the record's own copies (inside its own rf folder): it goes with its link.
            if (Dialogs::askYes(QStringLiteral("移除操作将删除备份在Ledgerkeeper文件夹中的相应文件，继续？") +
                                    Blanks(4),
                                Dialogs::Style::ExclamationYesNo, QStringLiteral("提示"), this)) {
                // A stored record still lists the file until its save commits; a new record's
                // copy belongs to no stored record and goes at once.
                if (modifyingStoredRecord())
                    m_droppedCopies.append({link, recordNumber()});
                else
                    DeleteLinkedCopy(link, recordNumber());
                delete item;
                noteChange();
            }
        } else {
            delete item;  // a file elsewhere stays where it is
            noteChange();
        }
    }
    cmdRemoveLink->setEnabled(false);
}

void RecordWindowBase::lvw_DblClick()
{
    QTreeWidgetItem* item = currentLinkItem();
    if (!item)
        return;
    const QString full = LinkedFilePath(linkItemOf(item));
    if (FileViewerOn && !LastOpenedLink.isEmpty() && full == LastOpenedLink) {
        fraWeb->show();
        fraWeb->raise();
        return;
    }
    if (full.isEmpty() || !QFileInfo(full).isFile()) {
        Dialogs::msgBox(QStringLiteral("未找到文件指定文件，请确定文件未被删除。") + Blanks(2),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    if (FileViewerOn && WebBrowser1->showFile(full)) {
        LastOpenedLink = full;
        fraWeb->show();
        fraWeb->raise();
        return;
    }
    openExternally(full);
}

void RecordWindowBase::openExternally(const QString& path)
{
    if (FileViewer::isExecutableFile(path)) {
        Dialogs::msgBox(QStringLiteral("该文件是可执行程序，为安全起见不能从这里打开：") + u'\n' + path,
                        Dialogs::Style::Exclamation, QStringLiteral("打开目标文件"), this);
        return;
    }
    if (!Dialogs::askYes(QStringLiteral("是否调用默认程序打开该关联文件？") + Blanks(6) + u'\n' + path,
                         Dialogs::Style::QuestionYesNo, QStringLiteral("打开目标文件"), this))
        return;
    if (!Shell::openWithDefault(path))
        Dialogs::msgBox(QStringLiteral("对不起，打开文件失败！") + Blanks(6), Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
}

void RecordWindowBase::imgSwitch_Click()
{
    fraWeb->hide();
}

void RecordWindowBase::prepareWebPane()
{
    if (!FileViewerOn)
        return;
    // Over the entry area: Frame1's left and width, its height plus the type row's.
    const QRect f = Frame1->geometry();
    const int top = cobFileType->geometry().top();
    fraWeb->setGeometry(f.left(), top, f.width(), f.bottom() - top + 1);
    WebBrowser1->setGeometry(imgSwitch->sizeHint().width(), 0, fraWeb->width() - imgSwitch->sizeHint().width() - 10,
                             fraWeb->height() - 13);
    imgSwitch->setGeometry(0, (fraWeb->height() - imgSwitch->sizeHint().height()) / 2, imgSwitch->sizeHint().width(),
                           imgSwitch->sizeHint().height());
    if (!AboutPageUrl.isEmpty())
        WebBrowser1->navigate(QUrl(AboutPageUrl));
}

// ---- modes ----

void RecordWindowBase::watchForChanges()
{
    if (m_watchingChanges)
        return;
    m_watchingChanges = true;
    const auto ignored = [this](const QWidget* w) { return outsideRecord(w); };
    const auto changed = [this] { m_changed = true; };
    // Signals of the clerk's own edits only: code that fills the fields raises none of them.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        if (!ignored(e))
            connect(e, &QLineEdit::textEdited, this, changed);
    for (QTextEdit* t : findChildren<QTextEdit*>())
        if (!ignored(t))
            connect(t->document(), &QTextDocument::undoCommandAdded, this, changed);
    for (QComboBox* c : findChildren<QComboBox*>())
        if (!ignored(c))
            connect(c, &QComboBox::activated, this, changed);
}

bool RecordWindowBase::outsideRecord(const QWidget* w) const
{
    for (; w && w != this; w = w->parentWidget())
        if (w == cobFileType || w == cobFileClass || w == txtNoStart || w == fraWeb)
            return true;
    return false;
}

bool RecordWindowBase::hasUnsavedChanges() const
{
    return m_changed && (ModifyMode || !BrowsingRecord);
}

bool RecordWindowBase::mayDiscardChanges()
{
    return mayDropRecord(QStringLiteral("关闭窗口"));
}

bool RecordWindowBase::mayDropRecord(const QString& consequence)
{
    return !hasUnsavedChanges() || UnsavedEdit::askDrop(this, m_kind.reg->windowCaption, ModifyMode, consequence);
}

QString RecordWindowBase::dropNote(const QString& consequence) const
{
    return hasUnsavedChanges() ? UnsavedEdit::dropNote(m_kind.reg->windowCaption, ModifyMode, consequence) : QString();
}

void RecordWindowBase::setFieldsLocked(bool locked, bool includeTypeAndClass)
{
    for (QLineEdit* e : txtInput)
        RecordControls::setLocked(e, locked);
    for (QTextEdit* t : {rtbBrief, rtbSign, rtbResult})
        RecordControls::setLocked(t, locked);
    RecordControls::setLocked(cobSecretLevel, locked);
    RecordControls::setLocked(cobUrgentLevel, locked);
    if (includeTypeAndClass) {
        RecordControls::setLocked(cobFileType, locked);
        RecordControls::setLocked(cobFileClass, locked);
    }
}

void RecordWindowBase::enterNewMode()
{
    watchForChanges();
    BrowsingRecord = false;
    m_viewedRowId = -1;
    m_changed = false;
    m_droppedCopies.clear();  // an abandoned edit keeps its record's copies
    m_unsaved.dropCopies();   // and loses the copies made for it
    cmdSave->setEnabled(true);
    cmdPrintLabel->setEnabled(false);
    cmdAdd->setEnabled(true);
    cmdClose->setEnabled(true);
    fraWeb->hide();
    setFieldsLocked(false, true);
    const auto refill = [](QComboBox* combo, const QStringList& levels) {
        combo->clear();
        combo->addItems(levels);
        combo->setEditText(levels.first());
    };
    refill(cobSecretLevel, {QStringLiteral("普通"), QStringLiteral("秘密"), QStringLiteral("机密"), QStringLiteral("绝密")});
    refill(cobUrgentLevel, {QStringLiteral("普通"), QStringLiteral("平急"), QStringLiteral("加急"), QStringLiteral("特急")});
    RecordControls::clearStoredText(cobFileType);
    RecordControls::clearStoredText(cobFileClass);
}

void RecordWindowBase::enterBrowseMode()
{
    setFieldsLocked(true, true);
    cmdAddLink->setEnabled(false);
    cmdRemoveLink->setEnabled(false);
    fraWeb->hide();
}

void RecordWindowBase::finishNewRecord()
{
    rtbBrief->clear();
    rtbSign->clear();
    rtbResult->clear();
    lvw->clear();
    cmdAddLink->setEnabled(true);
    if (m_kind.firstTabOnNewRecord)
        SSTab1->setCurrentIndex(0);
    showModeText(kNewText);
    ModifyMode = false;
    txtNoStart->setText(QStringLiteral("0"));
}

QString RecordWindowBase::proposedNumber()
{
    // The class node of the type and class on screen (the hidden boxes once a type was chosen);
    // the number's prefix always follows the combos. A number already stored is never proposed.
    int typePos = cobFileType->currentIndex();
    int classPos = cobFileClass->currentIndex();
    if (TextValues::numericValue(txtTypeListIndex->text())) {
        typePos = hiddenTypeIndex();
        classPos = hiddenClassIndex();
    }
    Db::Error error;
    const QString number =
        MakeRecordNumber(*m_kind.reg, TreeView1, ClassNodeKey(typePos, classPos, CurrentYear),
                         cobFileType->currentIndex(), cobFileClass->currentIndex(), txtNoStart->text(), true, &error);
    // No number is proposed on a guess: the field stays empty and the clerk is told why.
    if (error.isSet())
        TellDatabaseFailure(error, QStringLiteral("未能生成记录编号"), this);
    return number;
}

void RecordWindowBase::applyLockedRule()
{
    const std::optional<bool> locked = TextValues::truthValue(ReadIni(QStringLiteral("No-Rule"), QStringLiteral("Locked")));
    chkAutoNo->setEnabled(locked.has_value() && !*locked);
}

void RecordWindowBase::loadRecordTree(bool keepScreen)
{
    if (!m_kind.treeLoader)
        return;
    RecordTreeControls controls;
    controls.TreeView1 = TreeView1;
    controls.cobFileType = cobFileType;
    controls.Frame4 = Frame4;
    m_unreadAtLoad = {};
    controls.readError = &m_unreadAtLoad;
    if (!keepScreen) {
        controls.txtTypeListIndex = txtTypeListIndex;
        controls.cobFileType_Click = [this] { cobFileType_Click(); };
        m_kind.treeLoader(controls, TreeRecordCount, TreeCountPrefix);
        return;
    }
    // The chosen type is chosen again without its handler, which would propose a new number
    // and overwrite fields of the record on screen.
    const int chosenType = cobFileType->currentIndex();
    m_kind.treeLoader(controls, TreeRecordCount, TreeCountPrefix);
    const QSignalBlocker quiet(cobFileType);
    cobFileType->setCurrentIndex(chosenType < cobFileType->count() ? chosenType : -1);
}

void RecordWindowBase::reloadRecordTree()
{
    if (!m_kind.treeLoader)
        return;  // a window without the class tree
    ScratchNode = nullptr;
    TreeView1->clear();
    loadRecordTree(true);
    // The tree then holds the class nodes only: its frame says so instead of a count.
    if (m_unreadAtLoad.isSet()) {
        TellDatabaseFailure(m_unreadAtLoad, QStringLiteral("记录树未能刷新，其中暂不显示记录"), this);
        Frame4->setTitle(m_kind.reg->treeCaption + QStringLiteral("（记录未读取）"));
    }
}

QWidget* RecordWindowBase::shownWhenRead(RecordWindowBase* window)
{
    if (!window->m_unreadAtLoad.isSet())
        return window;
    TellDatabaseFailure(window->m_unreadAtLoad, window->m_kind.reg->windowCaption + QStringLiteral("窗口未打开"));
    delete window;
    return nullptr;
}

void RecordWindowBase::saveScreenRecord()
{
    // 1. Required fields: the clerk is taken to the first one missing.
    if (const int missing = firstMissingField(); missing >= 0) {
        Dialogs::msgBox(QStringLiteral("保存错误：缺少关键信息，无记录保存！") + Blanks(m_kind.requiredMessageBlanks),
                        Dialogs::Style::Exclamation, QStringLiteral("保存"), this);
        focusMissingField(missing);
        return;
    }
    // 2., 3. The links: links that do not fit their column stop the save after the overflow
    // message and stay listed; without links the record's empty copy folder goes.
    NumberTaken = false;
    const std::optional<QString> builtLinks = BuildLinkString(lvw);
    if (!builtLinks)
        return;
    const QString links = *builtLinks;
    if (links.isEmpty())
        removeEmptyCopyFolder();
    // 4. The number must be free (in modify mode apart from the row being replaced).
    Db::Error pending;
    NumberTaken = numberTaken(txtInput[m_kind.numberField]->text(), &pending);
    if (NumberTaken)
        return;
    // A number whose lookup failed is not taken for a free one: nothing is saved.
    if (pending.isSet()) {
        TellDatabaseFailure(pending, kNotSavedKept, this);
        return;
    }
    // 5. Dates. A refusal leaves the window in the mode it was in.
    const QString year = recordYear();
    if (year.isEmpty()) {
        Dialogs::msgBox(QStringLiteral("错误：\r日期格式无效，记录不能保存！") + Blanks(6), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
        return;
    }
    // 6., 7. Class positions: a modified record keeps its own.
    const bool modify = ModifyMode;
    if (modify) {
        SaveTypeIndex = hiddenTypeIndex();
        SaveClassIndex = hiddenClassIndex();
    } else {
        SaveTypeIndex = cobFileType->currentIndex();
        SaveClassIndex = cobFileClass->currentIndex();
    }
    // 8. The row: a new one, or the viewed row replaced in one transaction, provided that row
    // still holds the record that was viewed. A value longer than its column stores nothing.
    const RecordStore::Row row = recordRow(RowUse::Store, year, links);
    const auto saveFailed = [this](const Db::Error& error) {
        Dialogs::msgBox(QStringLiteral("错误 ") + QString::number(error.number) + QStringLiteral("：") + error.description +
                            QStringLiteral("\r无法保存记录！"),
                        Dialogs::Style::Information, QStringLiteral("提示"), this);
    };
    if (const std::optional<Db::Error> overlong = overlongValue(row)) {
        saveFailed(*overlong);
        return;
    }
    Db::Error error;
    qint64 rowid = -1;
    const QString& table = m_kind.reg->table;
    bool stored = false;
    if (modify && m_viewedRowId >= 0) {
        RecordStore::Row keys{{m_kind.nameColumn, ModifyKeys.value(0)}, {m_kind.reg->numberColumn, ModifyKeys.value(1)}};
        if (!m_kind.thirdKeyColumn.isEmpty())
            keys << RecordStore::Field{m_kind.thirdKeyColumn, ModifyKeys.value(2)};
        const RecordStore::Replaced replaced =
            RecordStore::replaceKeyedRow(DbConnection(), table, m_viewedRowId, keys, row, &rowid, &error);
        if (replaced == RecordStore::Replaced::RowChanged) {
            rowChangedUnderModify();
            return;
        }
        stored = replaced == RecordStore::Replaced::Done;
    } else {
        stored = RecordStore::insertRow(DbConnection(), table, row, &rowid, &error);
    }
    if (!stored) {
        if (!ToldDatabaseHeld(error, kNotSavedKept, this) && !reportedDiskFailure(error))
            saveFailed(error);
        return;
    }
    setViewedRowId(rowid);
    m_unsaved.stored();
    deleteDroppedCopies();
    // 9. The tree: a new leaf under the class node of the record's own year, or a rebuild.
    const QString number = txtInput[m_kind.numberField]->text().trimmed();
    const QString name = txtInput[m_kind.nameField]->text().trimmed();
    if (!modify) {
        const bool all = ReadIni(QStringLiteral("Load"), QStringLiteral("LoadingYear")).compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0;
        if (all || year == CurrentYear) {
            ++TreeRecordCount;
            ShowTreeCount(Frame4, TreeCountPrefix, TreeRecordCount);
        }
        LeafText = LeafTextOf(name, number);
        ScratchNode = addRecordLeaf(SaveTypeIndex, SaveClassIndex, year, rowid, name, number);
        if (ScratchNode)
            TreeView1->scrollToItem(ScratchNode);
    } else {
        reloadRecordTree();
    }
    // 10.–13. The label, or the next record.
    bool printed = false;
    if (ReadIni(QStringLiteral("Report"), QStringLiteral("alwaysprintlabel")).toLower() == QLatin1String("true") &&
        Dialogs::askYes(QStringLiteral("是否打印文件处理标签？") + Blanks(6), Dialogs::Style::QuestionYesNo,
                        QStringLiteral("提示"), this)) {
        printed = true;
        Db::Error labelError;
        if (!copyLabel(row, &labelError)) {
            ModifyMode = false;
            tellLabelNotCopied(labelError);
            cmdSave->setEnabled(false);
            return;
        }
        cmdSave->setEnabled(false);
        const PrintOutcome outcome = runPrintCommand();
        if (!outcome.ok)
            Dialogs::msgBox(QStringLiteral("记录已保存，但未能打印：") + outcome.failure, Dialogs::Style::Information,
                            QStringLiteral("提示"), this);
    }
    if (!printed) {
        newRecord();
        if (cobFileType->currentIndex() < 0)
            restoreTypeAndClass();
        makeNumber();
    }
    ModifyMode = false;
}

int RecordWindowBase::firstMissingField() const
{
    for (int i : std::as_const(m_kind.requiredFields)) {
        const QString text = m_kind.trimmedRequiredFields.contains(i) ? txtInput[i]->text().trimmed() : txtInput[i]->text();
        if (text.isEmpty())
            return i;
    }
    return -1;
}

void RecordWindowBase::focusMissingField(int index)
{
    // Queued, with the field checks off, so leaving the field that had the focus shows nothing.
    m_fieldWatch->sendFocusBack(txtInput[index]);
}

bool RecordWindowBase::modifyingStoredRecord() const
{
    return ModifyMode && m_modifyRowId >= 0;
}

std::optional<Db::Error> RecordWindowBase::overlongValue(const RecordStore::Row& row) const
{
    for (const Kind::ColumnWidth& limit : m_kind.columnWidths) {
        const QString value = RecordStore::valueOf(row, limit.column).toString();
        if (value.size() > limit.width) {
            Db::Error error;
            error.number = -1;
            error.description = limit.caption + QStringLiteral("的内容超过了 ") + QString::number(limit.width) +
                                QStringLiteral(" 个字符");
            return error;
        }
    }
    return std::nullopt;
}

void RecordWindowBase::deleteDroppedCopies()
{
    const QList<LinkItem> kept = LinkListItems(lvw);
    for (const auto& [link, number] : std::as_const(m_droppedCopies)) {
        if (!kept.contains(link))
            DeleteLinkedCopy(link, number);
        RemoveRecordFolder(number);  // only when it is left empty
    }
    m_droppedCopies.clear();
}

std::optional<Db::Recordset> RecordWindowBase::findRecordToView(const QString& name, const QString& number)
{
    Db::Error error;
    auto rs = lookupRecord(name, number, &error);
    if (!rs) {
        TellDatabaseFailure(error, QStringLiteral("该记录未能显示"), this);
        return std::nullopt;
    }
    if (!rs->isEmpty())
        return rs;
    Dialogs::msgBox(QStringLiteral("名为“") + name.trimmed() + QStringLiteral("”记录号为“") + number.trimmed() +
                        QStringLiteral("”的记录已不存在，可能已被移动、改号或删除。") + Blanks(4),
                    Dialogs::Style::Information, QStringLiteral("提示"), this);
    // Rebuilt once the click that led here is over: the clicked leaf goes with the old tree.
    QTimer::singleShot(0, this, &RecordWindowBase::reloadRecordTree);
    return std::nullopt;
}

std::optional<Db::Recordset> RecordWindowBase::beginView(const QString& name, const QString& number)
{
    // Looked up first: a record that is gone leaves the record on screen, its copies and its
    // unsaved typing (still guarded by the drop question) as they were.
    auto rs = findRecordToView(name, number);
    if (!rs)
        return std::nullopt;
    BrowsingRecord = true;
    m_droppedCopies.clear();  // an abandoned edit keeps its record's copies
    m_unsaved.dropCopies();   // and loses the copies made for it
    lvw->clear();
    const auto text = [&rs](const char* column) { return rs->text(0, QString::fromLatin1(column)); };
    setViewedRowId(rs->value(0, QStringLiteral("lk_rowid")).toLongLong());
    cmdSave->setEnabled(false);

    // Type and class: the stored texts, shown even when no longer configured.
    {
        const QSignalBlocker block(cobFileType);
        RecordControls::showStoredText(cobFileType, text("filetype"));
    }
    txtTypeListIndex->setText(text("firsttypeindex"));
    txtClassListIndex->setText(text("secondtypeindex"));
    {
        const QSignalBlocker block(cobFileClass);
        ClassNames = TextValues::splitList(ReadChunkedIni(m_kind.reg->classSection, m_kind.reg->classKeyPrefix + text("firsttypeindex")));
        cobFileClass->clear();
        cobFileClass->addItems(ClassNames);
        if (RecordControls::showStoredText(cobFileClass, text("fileclass")))
            txtClassListIndex->setText(QString::number(cobFileClass->currentIndex()));
    }
    cobSecretLevel->setEditText(text("SecretLevel"));
    cobUrgentLevel->setEditText(text("UrgentLevel"));
    showLinks(text("Attachments"));
    return rs;
}

void RecordWindowBase::finishView(const QString& year)
{
    enterBrowseMode();
    // The label copy: the record as shown, with its own levels and year.
    copyLabel(recordRow(RowUse::ViewLabel, year, linkString()));
    cmdPrintLabel->setEnabled(true);
    showModeText(kBrowseText);
}

void RecordWindowBase::ModifyRecord()
{
    if (GetStatusText(2) != kBrowseText)
        return;
    setFieldsLocked(false, false);
    ModifyKeys = {txtInput[m_kind.nameField]->text().trimmed(), txtInput[m_kind.numberField]->text().trimmed(),
                  txtInput[m_kind.thirdKeyField]->text().trimmed()};
    m_modifyRowId = m_viewedRowId;
    m_droppedCopies.clear();
    m_changed = false;
    showModeText(kModifyText);
    ModifyMode = true;
    cmdSave->setEnabled(true);
    cmdPrintLabel->setEnabled(false);
    cmdAddLink->setEnabled(true);
    if (m_kind.modifyEnablesRemoveLink)
        cmdRemoveLink->setEnabled(true);
    if (m_kind.modifyTab >= 0)
        SSTab1->setCurrentIndex(m_kind.modifyTab);
    onModifyStarted();
    m_modifyBase = KeptTyping::take(entryControls());
}

void RecordWindowBase::mouseReleaseEvent(QMouseEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->button() == Qt::RightButton && mods == (Qt::ControlModifier | Qt::AltModifier))
        ModifyRecord();
    QWidget::mouseReleaseEvent(e);
}

void RecordWindowBase::contextMenuEvent(QContextMenuEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->reason() == QContextMenuEvent::Mouse && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        e->accept();  // the gesture acts on the button's release
        return;
    }
    actModifyRecord->setEnabled(GetStatusText(2) == kBrowseText);
    mnuRecord->popup(e->globalPos());
    e->accept();
}

// ---- commands ----

void RecordWindowBase::cmdSave_Click()
{
    // While a set of files is half replaced, the class lists on screen may be of the side the
    // next start takes back: a record saved now could land under a class that start removes.
    if (RefusedWhileFilesPending(QStringLiteral("记录未保存"), this))
        return;
    saveRecord();
    if (m_kind.firstTabOnNewRecord)
        SSTab1->setCurrentIndex(0);
}

bool RecordWindowBase::makeNumberReads() const
{
    return chkAutoNo && chkAutoNo->isChecked();
}

void RecordWindowBase::cmdAdd_Click()
{
    // The new record's number is read from the database: while it cannot be read (another
    // program holds it, the disk fails) the clerk is told so at once, before being asked about
    // the typing, and the window stays as it is.
    if (Db::Error unread; makeNumberReads() && !recordsReadable(m_kind, &unread)) {
        TellDatabaseFailure(unread, QStringLiteral("未能新增记录，窗口中的内容保持不变"), this);
        return;
    }
    if (!mayDropRecord(QStringLiteral("新增记录")))
        return;
    newRecord();
    restoreTypeAndClass();
    makeNumber();
}

void RecordWindowBase::cmdClose_Click()
{
    CameFromQuery = false;
    // Unloaded through the registry, so the window is gone for the next opening at once.
    if (Windows::find(m_kind.windowName) == this)
        Windows::unload(m_kind.windowName);
    else
        close();
}

void RecordWindowBase::cmdRefresh_Click()
{
    if (!mayDropRecord(QStringLiteral("调入查询到的记录")))
        return;
    viewRecord(QueryRecordName, QueryRecordNo);
    TreeView1->collapseAll();
}

bool RecordWindowBase::copyLabel(const RecordStore::Row& row, Db::Error* error)
{
    Db::Error failure;
    const bool copied = RecordStore::copyToLabelTable(DbConnection(), m_kind.reg->labelTable, row, &failure);
    if (copied)
        m_labelNotCopied.reset();
    else
        m_labelNotCopied = row;
    if (error)
        *error = failure;
    return copied;
}

void RecordWindowBase::emptyLabel()
{
    m_labelNotCopied.reset();
    Db::exec(DbConnection(), QStringLiteral("DELETE FROM ") + Db::quote(m_kind.reg->labelTable));
}

void RecordWindowBase::tellLabelNotCopied(const Db::Error& error)
{
    ActionFailure::Tell(error, QStringLiteral("记录已保存，但未打印"), QStringLiteral("记录已保存，但无法写入打印标签表，未打印。"),
                        this);
}

void RecordWindowBase::cmdPrintLabel_Click()
{
    if (m_labelNotCopied) {
        const RecordStore::Row row = *m_labelNotCopied;
        Db::Error error;
        if (!copyLabel(row, &error)) {
            ActionFailure::Tell(error, QStringLiteral("未打印"), QStringLiteral("无法写入打印标签表，未打印。"), this);
            return;
        }
    }
    // A browsed record stays on screen, as the tree still highlights it.
    runPrintCommand(BrowsingRecord && !ModifyMode ? AfterPrint::SameRecord : AfterPrint::NewRecord);
}

void RecordWindowBase::noTemplateMessage()
{
    Dialogs::msgBox(QStringLiteral("未指定打印模板，请确认 系统设置 中已指定了正确的模板。") + Blanks(4),
                    Dialogs::Style::Exclamation, QStringLiteral("错误"));
}

RecordWindowBase::PrintOutcome RecordWindowBase::runPrintCommand(AfterPrint after)
{
    PrintOutcome outcome;
    CurrentReportStyle = ReadIni(QStringLiteral("Report"), QStringLiteral("ReportStyle"));
    cmdPrintLabel->setEnabled(false);
    cmdAdd->setEnabled(false);
    cmdClose->setEnabled(false);
    const QString style = CurrentReportStyle.toLower();
    const PrintOutcome noTemplate{false, QStringLiteral("未指定打印模板")};
    if (style == QLatin1String("style1") || style == QLatin1String("style2")) {
        outcome = printLayout(style);
    } else if (style == QLatin1String("manual_draw")) {
        if (RecordPrinting::PrintWithTemplate) {
            RecordPrinting::PrintWithTemplate(m_kind.templateKind);
        } else {
            noTemplateMessage();
            outcome = noTemplate;
        }
    } else if (style == QLatin1String("manual_word")) {
        const QString templatePath = ReadIni(QStringLiteral("Report"), m_kind.wordTemplateKey);
        if (templatePath.isEmpty() || !RecordPrinting::PrintRecordToWord) {
            noTemplateMessage();
            outcome = noTemplate;
        } else {
            QWidget* frame = m_sub ? static_cast<QWidget*>(m_sub) : this;
            frame->hide();
            Clock::doEvents();
            const QString fieldFile = Paths::findCaseInsensitive(
                Paths::join(Paths::join(UserFolder, QStringLiteral("Template")), m_kind.wordFieldFile));
            // A missing list file is named, so the clerk knows what to make again.
            if (QFileInfo(fieldFile).isFile()) {
                const QString fields = ReadChunkedIni(m_kind.wordFieldSection, QStringLiteral("fields"), fieldFile);
                RecordPrinting::PrintRecordToWord(fields, templatePath, m_kind.reg->labelTable, false);
            } else {
                Dialogs::msgBox(
                    QStringLiteral("未找到书签列表文件“%1”，无法打印。\r请通过 打印模板 → 文档模板 重新定义书签列表。")
                        .arg(QDir::toNativeSeparators(fieldFile)),
                    Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
            }
            frame->show();
        }
    } else if (m_kind.otherStylesPrintLayout) {
        outcome = printLayout(style);
    } else {
        noTemplateMessage();
        outcome = noTemplate;
    }
    if (after == AfterPrint::SameRecord) {
        cmdPrintLabel->setEnabled(true);
        cmdAdd->setEnabled(true);
        cmdClose->setEnabled(true);
        return outcome;
    }
    newRecord();
    restoreTypeAndClass();
    makeNumber();
    cmdSave->setEnabled(true);
    return outcome;
}

// ---- type and class ----

int RecordWindowBase::hiddenTypeIndex() const
{
    bool ok = false;
    const int v = txtTypeListIndex->text().trimmed().toInt(&ok);
    return ok ? v : -1;
}

int RecordWindowBase::hiddenClassIndex() const
{
    bool ok = false;
    const int v = txtClassListIndex->text().trimmed().toInt(&ok);
    return ok ? v : -1;
}

void RecordWindowBase::selectType(int index)
{
    if (index < 0 || index >= cobFileType->count())
        return;
    RecordControls::clearStoredText(cobFileType);
    RecordControls::selectListIndex(cobFileType, index, [this] { cobFileType_Click(); });
}

void RecordWindowBase::selectClass(int index)
{
    if (index < 0 || index >= cobFileClass->count())
        return;
    RecordControls::clearStoredText(cobFileClass);
    RecordControls::selectListIndex(cobFileClass, index, [this] { cobFileClass_Click(); });
}

void RecordWindowBase::restoreTypeAndClass()
{
    // The class position is read before the type handler overwrites it with the first class.
    int type = hiddenTypeIndex();
    const int cls = hiddenClassIndex();
    if (type < 0 || type >= cobFileType->count())
        type = 0;  // a record of a type that is no longer configured: a new one starts in the first
    selectType(type);
    if (cls >= 0 && cls < cobFileClass->count())
        selectClass(cls);
}

void RecordWindowBase::fillClassList(int typeIndex)
{
    const QString value =
        ReadChunkedIni(m_kind.reg->classSection, m_kind.reg->classKeyPrefix + QString::number(typeIndex));
    ClassNames = TextValues::splitList(value);
    const QSignalBlocker block(cobFileClass);
    RecordControls::clearStoredText(cobFileClass);
    cobFileClass->clear();
    cobFileClass->addItems(ClassNames);
    cobFileClass->setCurrentIndex(-1);
}

void RecordWindowBase::cobFileType_Click()
{
    const int type = cobFileType->currentIndex();
    fillClassList(type);
    txtTypeListIndex->setText(QString::number(type));
    selectClass(0);
    txtClassListIndex->setText(QString::number(cobFileClass->currentIndex()));
    typeChosen();
}

void RecordWindowBase::cobFileClass_Click()
{
    txtClassListIndex->setText(QString::number(cobFileClass->currentIndex()));
    makeNumber();
}

void RecordWindowBase::chkAutoNo_Click()
{
    if (!chkAutoNo->isChecked())
        txtInput[m_kind.numberField]->clear();
}

void RecordWindowBase::txtNoStart_Check()
{
    bool numeric = false;
    txtNoStart->text().trimmed().toDouble(&numeric);
    if (numeric)
        makeNumber();
    else
        Dialogs::msgBox(QStringLiteral("无效字符，必须输入数字！") + Blanks(6), Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
}

// ---- storage ----

std::optional<Db::Recordset> RecordWindowBase::lookupRecord(const QString& name, const QString& number, Db::Error* error)
{
    const QString table = Db::quote(m_kind.reg->table);
    const QString nameCol = Db::quote(m_kind.nameColumn);
    const QString numberCol = Db::quote(m_kind.reg->numberColumn);
    const QVariantList keys{number.trimmed(), name.trimmed()};
    auto rs = Db::query(DbConnection(),
                        QStringLiteral("SELECT rowid AS lk_rowid, * FROM ") + table + QStringLiteral(" WHERE ") + numberCol +
                            QStringLiteral(" = ? AND ") + nameCol + QStringLiteral(" = ? ORDER BY rowid LIMIT 1"),
                        keys, error);
    if (!rs || !rs->isEmpty())
        return rs;
    // Rows stored with blanks around their keys.
    return Db::query(DbConnection(),
                     QStringLiteral("SELECT rowid AS lk_rowid, * FROM ") + table + QStringLiteral(" WHERE trim(") +
                         numberCol + QStringLiteral(") = ? COLLATE NOCASE AND trim(") + nameCol +
                         QStringLiteral(") = ? COLLATE NOCASE ORDER BY rowid LIMIT 1"),
                     keys, error);
}

bool RecordWindowBase::reportedDiskFailure(const Db::Error& error)
{
    const DiskSpace::Cause cause = DiskSpace::causeOf(error, modGeneral::DatabasePath());
    if (cause == DiskSpace::Cause::Other)
        return false;
    TellDatabaseFailure(error, QStringLiteral("记录未保存，数据库保持不变"), this);
    return true;
}

bool RecordWindowBase::numberTaken(const QString& number, Db::Error* error)
{
    if (!ModifyMode || m_modifyRowId < 0)
        return IsNumberTaken(*m_kind.reg, number, error);
    // The row being replaced does not count against its own number.
    if (GetStatusText(2) == kBrowseText)
        return false;
    const auto rs = Db::query(DbConnection(),
                              QStringLiteral("SELECT 1 FROM ") + Db::quote(m_kind.reg->table) + QStringLiteral(" WHERE ") +
                                  Db::quote(m_kind.reg->numberColumn) + QStringLiteral(" = ? AND rowid <> ? LIMIT 1"),
                              {number.trimmed(), m_modifyRowId}, error);
    if (!rs || rs->isEmpty())
        return false;
    Dialogs::msgBox(QStringLiteral("编号验证错误：\r该编号已被占用，请检查最大编号！"), Dialogs::Style::Exclamation,
                    QStringLiteral("错误"));
    return true;
}

// ---- lifecycle ----

bool RecordWindowBase::closeOtherRecordWindows(const Kind& kind)
{
    // An open register and its typing are given up only for a window that can open: while the
    // database cannot be read (another program holds it, the disk fails) the new one could not
    // read its records, so the clerk is told so now and the open register stays as it was,
    // without the question.
    const bool othersOpen = std::any_of(kind.otherRecordWindows.cbegin(), kind.otherRecordWindows.cend(),
                                        [](const QString& name) { return Windows::isLoaded(name); });
    if (othersOpen) {
        Db::Error unread;
        if (!recordsReadable(kind, &unread)) {
            TellDatabaseFailure(unread, kind.reg->windowCaption + QStringLiteral("窗口未打开"));
            return false;
        }
    }
    return UnloadWindowsAsking(kind.otherRecordWindows);
}

bool RecordWindowBase::recordsReadable(const Kind& kind, Db::Error* error)
{
    if (Db::heldByAnotherProgram(DatabasePath(), error))
        return false;
    *error = {};
    Db::tableExists(DbConnection(), kind.reg->table, error);
    return !error->isSet();
}

void RecordWindowBase::unloadOtherRecordWindows()
{
    // Already done by the window's factory; a window made directly asks here.
    closeOtherRecordWindows(m_kind);
}

bool RecordWindowBase::event(QEvent* e)
{
    if (e->type() == QEvent::ParentChange)
        hookSubWindow();
    return QWidget::event(e);
}

void RecordWindowBase::hookSubWindow()
{
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!sub || sub == m_sub)
        return;
    m_sub = sub;
    if (QMdiArea* area = sub->mdiArea()) {
        connect(area, &QMdiArea::subWindowActivated, this, [this, area](QMdiSubWindow* w) {
            if (!m_sub || m_unloaded || m_inDeactivate)
                return;
            if (w == m_sub) {
                m_active = true;
                Form_Activate();
            } else if (w && m_active) {
                // Another child window became active (not the whole program losing focus).
                m_active = false;
                CameFromQuery = false;
                // Minimised once the other window has taken over (the area hands a maximised
                // state over first); minimising makes a frame active, so the other one is made
                // active again, without running the activation handlers.
                QPointer<QMdiSubWindow> other(w);
                QMetaObject::invokeMethod(this, [this, area, other] {
                    if (m_unloaded || !m_sub || m_active)
                        return;
                    m_inDeactivate = true;
                    {
                        const QSignalBlocker quiet(area);
                        // A maximised window covers this one already (and the area would hand
                        // its maximised state back to a frame minimised now).
                        if (!other || !other->isMaximized()) {
                            Form_Deactivate();
                            if (other && area->activeSubWindow() != other)
                                area->setActiveSubWindow(other);
                        }
                    }
                    m_inDeactivate = false;
                }, Qt::QueuedConnection);
            }
        });
    }
}

void RecordWindowBase::showModeText(const QString& text)
{
    // The status bar speaks for the active window: a register that changes its mode behind
    // another one (after handing a print to the designer) shows it when it is active again.
    m_modeText = text;
    if (m_active || !m_sub)
        SetStatusText(2, text);
}

void RecordWindowBase::Form_Activate()
{
    if (!m_modeText.isEmpty())
        SetStatusText(2, m_modeText);
    // Maximised on every route, also while the query window or the designer is open: the query
    // window stays a choice of the window menu.
    if (m_sub)
        m_sub->showMaximized();
    if (CameFromQuery)
        collapseAfterQueryJump();
}

void RecordWindowBase::Form_Deactivate()
{
    CameFromQuery = false;
    if (m_sub)
        m_sub->showMinimized();
}

void RecordWindowBase::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_inResize || !m_sub)
        return;
    m_inResize = true;
    // A window in its normal state fills the main window's inner area.
    if (!m_sub->isMaximized() && !m_sub->isMinimized() && m_sub->mdiArea())
        m_sub->resize(m_sub->mdiArea()->viewport()->size());
    if (modResizeForm::GetScreenResolution(this) != modResizeForm::StartupResolution)
        modResizeForm::RescaleOnResize(this);
    // The scaled design may be taller than the main window's area: the controls still fit.
    if (!m_sub->isMinimized())
        modResizeForm::KeepControlsInside(this);
    m_inResize = false;
}

void RecordWindowBase::closeEvent(QCloseEvent* e)
{
    // The close button, the window's ✕ and the commands that close it all come here; a command
    // that asked already (UnloadWindowsAsking) is not asked again.
    if (!m_unloaded && !DiscardAgreed() && !mayDiscardChanges()) {
        e->ignore();
        return;
    }
    CameFromQuery = false;
    if (!m_unloaded)
        Form_Unload();
    e->accept();
}

void RecordWindowBase::Form_Unload()
{
    m_unloaded = true;
    m_fieldWatch->setActive(false);
    m_unsaved.dropCopies();
    ModifyMode = false;
    Windows::releaseLock(m_kind.windowName);
    SetStatusText(2, QString());
}

bool RecordWindowBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        TreeView1_MouseUp(static_cast<QMouseEvent*>(event)->button());
    } else if (watched == txtNoStart && !m_unloaded) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                txtNoStart_Check();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                txtNoStart_Check();
        }
    }
    return QWidget::eventFilter(watched, event);
}
