#include "registers/drawing/frmDrawing.h"

#include "registers/common/TextValues.h"
#include "registers/common/window/RecordControls.h"
#include "registers/drawing/DrawingRecords.h"
#include "registers/drawing/DrawingTree.h"
#include "registers/drawing/rptInceptDrawing_2.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "core/modResizeForm.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "shell/Windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace modGeneral;
using DrawingIssueRows::IssueRow;

namespace {

const QString kNewText = QStringLiteral("编辑新记录");
const QString kBrowseText = QStringLiteral("浏览记录");

const Windows::Registrar registrar(QStringLiteral("frmDrawing"), Windows::Kind::Child, [] { return new frmDrawing; });

// Columns of the issue-row list, as the stored columns cross them: receiver before date.
enum IssueColumn { UnitCol, CopiesCol, PagesCol, ReceiverCol, DateCol, NumbersCol };

// Appends the non-empty elements of a comma list; each entry keeps its position in the list,
// which is what a record stores (an empty element has a tree category but no entry).
void FillComboFromList(const QString& listText, QComboBox* combo)
{
    const QStringList items = TextValues::splitList(listText);
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].isEmpty())
            combo->addItem(items[i], i);
}

// The configured list position of the entry chosen in a list combo; -1 when the text was typed.
int ConfiguredPosition(const QComboBox* combo)
{
    const int index = RecordControls::listPosition(combo);
    return index >= 0 && index < combo->count() ? combo->itemData(index).toInt() : -1;
}

int NumberOrMinusOne(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : -1;
}

QString ShortDateToday()
{
    return Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

RecordWindowBase::Kind frmDrawing::drawingKind()
{
    Kind k;
    k.windowName = QStringLiteral("frmDrawing");
    k.reg = &DrawingRegister();
    k.nameColumn = QStringLiteral("drawingname");
    k.fieldCount = 13;
    k.numberField = 9;     // the requisition number: the number-taken test's number
    k.nameField = 1;
    k.thirdKeyField = 2;   // version
    k.modifyTab = -1;      // the modify command keeps the shown tab
    k.modifyEnablesRemoveLink = false;
    k.templateKind = 3;
    k.wordTemplateKey = QStringLiteral("Draw_T");
    k.wordFieldFile = QStringLiteral("drw_w.fmt");
    k.wordFieldSection = QStringLiteral("drawing");
    k.otherRecordWindows = {QStringLiteral("frmInfile"), QStringLiteral("frmOutfile")};
    k.requiredFields = {0, 1, 2, 3, 4, 5};
    k.linkedFiles = false;  // lvw holds the issue rows
    k.firstTabOnNewRecord = false;
    k.otherStylesPrintLayout = true;  // every style but the two templates prints the notice
    return k;
}

frmDrawing::frmDrawing(QWidget* parent) : RecordWindowBase(drawingKind(), parent)
{
    setWindowTitle(QStringLiteral("图纸收发"));
    layoutControls();
    setUpTabOrder();
    Form_Load();
}

frmDrawing::~frmDrawing() = default;

// ---- layout ----

void frmDrawing::layoutControls()
{
    // Laid out in twips for an 800x600 screen; FitFormToScreen rescales.
    resize(Twips::toPixels(11955), Twips::toPixels(6825));
    // What the other registers have and this one has not.
    for (QWidget* w : std::initializer_list<QWidget*>{lblFileType, cobFileType, chkAutoNo, cobFileClass, cobSecretLevel,
                                                      cobUrgentLevel, txtNoStart, lblNoStart, fraLinkFrame, fraWeb})
        w->hide();

    // The tree and its grouping.
    Frame4->setTitle(QStringLiteral("图纸 在库记录一览"));
    Frame4->setGeometry(Twips::rect(60, 30, 3300, 6690));
    optLoadStyle[0] = new QRadioButton(QStringLiteral("按工号显示"), Frame4);
    optLoadStyle[0]->setObjectName(QStringLiteral("optLoadStyle(0)"));
    optLoadStyle[0]->setGeometry(Twips::rect(150, 270, 1500, 300));
    optLoadStyle[0]->setChecked(true);
    optLoadStyle[1] = new QRadioButton(QStringLiteral("按专业显示"), Frame4);
    optLoadStyle[1]->setObjectName(QStringLiteral("optLoadStyle(1)"));
    optLoadStyle[1]->setGeometry(Twips::rect(1700, 270, 1500, 300));
    TreeView1->setGeometry(Twips::rect(90, 600, 3120, 5990));
    cmdRefresh->setText(QStringLiteral("刷新(查询用）"));
    connect(TreeView1, &QTreeWidget::itemExpanded, this, &frmDrawing::TreeView1_Expand);
    for (QRadioButton* o : optLoadStyle)
        connect(o, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                optLoadStyle_Click();
        });

    // Top row: requisition number, job number, specialist.
    txtInput[9]->setParent(this);
    addCaption(this, QStringLiteral("入库编号"), 3480, 135, 900);
    txtInput[9]->setGeometry(Twips::rect(4380, 90, 2100, 315));
    addCaption(this, QStringLiteral("工号"), 6650, 135, 450);
    cobLocal = new QComboBox(this);
    cobLocal->setObjectName(QStringLiteral("cobLocal"));
    cobLocal->setGeometry(Twips::rect(7100, 90, 1950, 315));
    addCaption(this, QStringLiteral("专业"), 9200, 135, 450);
    cobSpecialist = new QComboBox(this);
    cobSpecialist->setObjectName(QStringLiteral("cobSpecialist"));
    cobSpecialist->setGeometry(Twips::rect(9650, 90, 2200, 315));
    for (QComboBox* c : {cobLocal, cobSpecialist}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        RecordControls::trackListChoice(c);
    }
    connect(cobSpecialist, &QComboBox::activated, this, &frmDrawing::cobSpecialist_Click);

    // The received drawing.
    frame1 = Frame1;
    frame1->setObjectName(QStringLiteral("frame1(0)"));
    frame1->setTitle(QStringLiteral("收图记录"));
    frame1->setGeometry(Twips::rect(3450, 450, 8400, 2400));
    placeFields(frame1, {
                            {1, "图纸名称", 120, 300, 1000, 3000},  {10, "来图联络单编号", 4250, 300, 1500, 2500},
                            {3, "图 纸 号", 120, 720, 1000, 3000},  {2, "版    次", 4250, 720, 1500, 2500},
                            {0, "总套数", 120, 1140, 1000, 3000},   {4, "每套张数", 4250, 1140, 1500, 2500},
                            {5, "收图日期", 120, 1560, 1000, 3000}, {6, "图 来 源", 4250, 1560, 1500, 2500},
                            {11, "发图人", 120, 1980, 1000, 3000},  {7, "收 图 人", 4250, 1980, 1500, 2500},
                        });

    SSTab1->setGeometry(Twips::rect(3450, 2910, 8400, 3270));
    SSTab1->setTabText(0, QStringLiteral("备注信息"));
    SSTab1->setTabText(1, QStringLiteral("发图记录"));
    SSTab1->setTabText(2, QStringLiteral("作废与回收"));
    fraMemo = fraBrief;
    fraMemo->setObjectName(QStringLiteral("fraMemo"));
    fraIssueRecord = fraLinkFile;
    fraIssueRecord->setObjectName(QStringLiteral("fraIssueRecord"));
    fraCallback = fraResult;
    fraCallback->setObjectName(QStringLiteral("fraCallback"));
    rtbSignedContent = rtbSign;
    rtbSignedContent->setObjectName(QStringLiteral("rtbSignedContent"));
    rtbCancel = rtbResult;
    rtbCancel->setObjectName(QStringLiteral("rtbCancel"));

    // Tab 0: remarks and signing.
    auto* memo = new QHBoxLayout(fraMemo);
    auto* briefBox = new QVBoxLayout;
    briefBox->addWidget(new QLabel(QStringLiteral("备注"), fraMemo));
    briefBox->addWidget(rtbBrief);
    memo->addLayout(briefBox, 1);
    auto* signBox = new QVBoxLayout;
    auto* signRow = new QHBoxLayout;
    signRow->addWidget(new QLabel(QStringLiteral("签发人"), fraMemo));
    txtInput[8]->setParent(fraMemo);
    signRow->addWidget(txtInput[8]);
    signRow->addWidget(new QLabel(QStringLiteral("签发日期"), fraMemo));
    txtInput[12]->setParent(fraMemo);
    signRow->addWidget(txtInput[12]);
    signBox->addLayout(signRow);
    signBox->addWidget(new QLabel(QStringLiteral("签发内容"), fraMemo));
    signBox->addWidget(rtbSignedContent);
    memo->addLayout(signBox, 1);

    // Tab 1: the issue-row editor above its list.
    auto* issue = new QVBoxLayout(fraIssueRecord);
    auto* editor = new QGridLayout;
    cobUnitName = new QComboBox(fraIssueRecord);
    cobUnitName->setObjectName(QStringLiteral("cobUnitName"));
    cobUnitName->setEditable(true);
    cobUnitName->setInsertPolicy(QComboBox::NoInsert);
    cobUnitName->installEventFilter(this);
    for (int i = 0; i < 5; ++i) {
        txtRecieve[i] = new QLineEdit(fraIssueRecord);
        txtRecieve[i]->setObjectName(QStringLiteral("txtRecieve(%1)").arg(i));
        txtRecieve[i]->installEventFilter(this);
    }
    const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), fraIssueRecord); };
    editor->addWidget(label("领图单位"), 0, 0);
    editor->addWidget(cobUnitName, 0, 1);
    editor->addWidget(label("套数"), 0, 2);
    editor->addWidget(txtRecieve[0], 0, 3);
    editor->addWidget(label("张/套"), 0, 4);
    editor->addWidget(txtRecieve[1], 0, 5);
    editor->addWidget(label("日  期"), 0, 6);
    editor->addWidget(txtRecieve[2], 0, 7);
    editor->addWidget(label("图    号"), 1, 0);
    editor->addWidget(txtRecieve[3], 1, 1, 1, 3);
    editor->addWidget(label("收图人"), 1, 4);
    editor->addWidget(txtRecieve[4], 1, 5);
    cmdAddTo = new QPushButton(QStringLiteral("添加到"), fraIssueRecord);
    cmdAddTo->setObjectName(QStringLiteral("cmdAddTo"));
    cmdAddTo->setEnabled(false);
    cmdRemove = new QPushButton(QStringLiteral("移  除"), fraIssueRecord);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    cmdRemove->setEnabled(false);
    editor->addWidget(cmdAddTo, 1, 6);
    editor->addWidget(cmdRemove, 1, 7);
    editor->setColumnStretch(1, 3);
    editor->setColumnStretch(3, 1);
    editor->setColumnStretch(5, 1);
    editor->setColumnStretch(7, 2);
    issue->addLayout(editor);
    lvw->setParent(fraIssueRecord);
    issue->addWidget(lvw, 1);
    lblTag = new QLabel(fraIssueRecord);
    lblTag->setObjectName(QStringLiteral("lblTag"));
    lblTag->hide();
    connect(cmdAddTo, &QPushButton::clicked, this, &frmDrawing::cmdAddTo_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmDrawing::cmdRemove_Click);
    connect(lvw, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lvw_ItemClick(item); });

    // Tab 2: cancellation and callback notes.
    rtbCallback = new QTextEdit(fraCallback);
    rtbCallback->setObjectName(QStringLiteral("rtbCallback"));
    rtbCallback->setAcceptRichText(false);
    rtbCallback->setTabChangesFocus(true);
    auto* callback = new QHBoxLayout(fraCallback);
    for (auto [caption, box] : {std::pair{"作废信息", rtbCancel}, std::pair{"回收情况", rtbCallback}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(QString::fromUtf8(caption), fraCallback));
        column->addWidget(box);
        callback->addLayout(column, 1);
    }

    // Buttons and the hidden position boxes.
    placeButtonRow(3450, 6270);
    cmdSave->setText(QStringLiteral("保 存"));
    cmdPrint = cmdPrintLabel;
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setText(QStringLiteral("打 印"));
    cmdAdd->setText(QStringLiteral("新 增"));
    cmdClose->setText(QStringLiteral("关 闭"));
    txtLocalIndex = new QLineEdit(this);
    txtLocalIndex->setObjectName(QStringLiteral("txtLocalIndex"));
    txtLocalIndex->hide();
    txtSpecialistIndex = new QLineEdit(this);
    txtSpecialistIndex->setObjectName(QStringLiteral("txtSpecialistIndex"));
    txtSpecialistIndex->hide();
}

void frmDrawing::setUpTabOrder()
{
    QList<QWidget*> order;
    for (int i : {9, 1, 10, 3, 2, 0, 4, 5, 6, 11, 7})
        order << txtInput[i];
    order << cobSpecialist << cmdSave << cmdClose << cmdAdd << cobLocal << TreeView1 << optLoadStyle[0]
          << optLoadStyle[1] << cmdPrint << SSTab1 << rtbBrief << rtbCancel << rtbCallback << txtInput[8]
          << rtbSignedContent << txtInput[12] << cobUnitName << txtRecieve[0] << txtRecieve[1] << txtRecieve[4]
          << txtRecieve[2] << txtRecieve[3] << cmdAddTo << lvw << cmdRemove;
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    for (QWidget* hidden : {static_cast<QWidget*>(cmdRefresh), static_cast<QWidget*>(txtLocalIndex),
                            static_cast<QWidget*>(txtSpecialistIndex)})
        hidden->setFocusPolicy(Qt::NoFocus);

    // Enter in an entry field moves on as Tab does.
    FieldWatch* w = fieldWatch();
    const int walk[][2] = {{9, 1}, {1, 10}, {10, 3}, {3, 2}, {2, 0}, {0, 4}, {4, 5}, {5, 6}, {6, 11}, {11, 7}};
    for (const auto& step : walk)
        w->setEnterNext(txtInput[step[0]], txtInput[step[1]]);
    w->setEnterNext(txtInput[7], cobSpecialist);
    w->setEnterNext(txtInput[8], rtbSignedContent);
    w->setEnterNext(txtInput[12], cobUnitName);
}

// ---- load ----

void frmDrawing::Form_Load()
{
    unloadOtherRecordWindows();
    ModifyMode = false;
    optLoadStyle_Click();
    NewDrawingRecord();
    FillComboFromList(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("InceptDrawingUnit")), cobUnitName);
    FillComboFromList(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal")), cobLocal);
    FillComboFromList(ReadChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist")), cobSpecialist);
    // Filling an empty combo chooses its first entry; a new record starts with none.
    for (QComboBox* c : {cobUnitName, cobLocal, cobSpecialist})
        RecordControls::setTypedText(c, QString());

    lvw->clear();
    lvw->setColumnCount(6);
    lvw->setHeaderLabels({QStringLiteral("领图单位"), QStringLiteral("套数"), QStringLiteral("张/套"),
                          QStringLiteral("领图人"), QStringLiteral("领图日期"), QStringLiteral("图号")});
    const int widths[] = {1900, 800, 800, 1200, 1200, 6000};
    for (int i = 0; i < 6; ++i)
        lvw->header()->resizeSection(i, Twips::toPixels(widths[i]));
    lvw->setToolTip(QString());
    lvw->setAllColumnsShowFocus(true);
    lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    SSTab1->setCurrentIndex(0);
    cmdPrint->setEnabled(false);
    modResizeForm::FitFormToScreen(this);
}

// ---- tree ----

void frmDrawing::showStoredCount()
{
    Frame4->setTitle(QStringLiteral("图纸在库记录总数 ") + QString::number(StoredDrawingCount) + QStringLiteral(" 条"));
}

void frmDrawing::optLoadStyle_Click()
{
    const bool byJob = optLoadStyle[0]->isChecked();
    const QString list =
        ReadChunkedIni(QStringLiteral("Drawing"), byJob ? QStringLiteral("DrawingLocal") : QStringLiteral("DrawingSpecialist"));
    const DrawingTree::LoadResult r = DrawingTree::LoadDrawingTree(TreeView1, list, byJob);
    switch (r.outcome) {
    case DrawingTree::LoadResult::NoCategories:
        Dialogs::msgBox(QStringLiteral("初始化节点失败，不能加载记录到树视图！  \r建议重新配置系统之“图纸信息设置”部分！  "),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    case DrawingTree::LoadResult::Failed:
        Dialogs::msgBox(r.missingTable ? QStringLiteral("数据库尚未更新，找不到记录入口！") + blanks(6)
                                       : QStringLiteral("错误号：") + QString::number(r.error.number) + u'\r' + r.error.description,
                        Dialogs::Style::Information, QStringLiteral("错误"), this);
        return;
    case DrawingTree::LoadResult::NoRows:
        Dialogs::msgBox(QStringLiteral("尚无记录在库！"), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    case DrawingTree::LoadResult::Loaded:
        break;
    }
    StoredDrawingCount = r.rowCount;
    showStoredCount();
    if (r.missingCategory)
        Dialogs::msgBox(QStringLiteral("配置文件某些键值被删除，部分记录无法加载到树视图！"), Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
}

void frmDrawing::TreeView1_Expand(QTreeWidgetItem* node)
{
    Db::Error error;
    if (!DrawingTree::PopulateCategory(node, optLoadStyle[0]->isChecked(), &error))
        Dialogs::msgBox(QStringLiteral("错误号：") + QString::number(error.number) + u'\r' + error.description,
                        Dialogs::Style::Information, QStringLiteral("错误"), this);
}

void frmDrawing::TreeView1_NodeClick(QTreeWidgetItem* item)
{
    if (!DrawingTree::IsLeaf(item))
        return;  // a category
    // The leaf carries its record's keys as stored, whatever its text holds.
    const QString name = item->data(0, DrawingTree::NameRole).toString();
    const QString number = item->data(0, DrawingTree::NumberRole).toString();
    const QString requisition = item->data(0, DrawingTree::RequisitionRole).toString();
    const QString question = QStringLiteral("确定查看通知单号“") + requisition + QStringLiteral("”图号为“") + number +
                             QStringLiteral("”名为“") + name + QStringLiteral("”的记录？");
    if (Dialogs::askYes(question, Dialogs::Style::QuestionYesNo, QStringLiteral("提示"), this))
        ViewDrawingRecord(name, number, requisition);
}

// ---- new record ----

void frmDrawing::NewDrawingRecord()
{
    enterNewMode();
    for (QComboBox* c : {cobLocal, cobSpecialist}) {
        RecordControls::setLocked(c, false);
        RecordControls::setTypedText(c, QString());
    }
    for (QLineEdit* e : std::as_const(txtInput))
        e->clear();
    rtbSignedContent->clear();
    rtbCancel->clear();
    rtbCallback->clear();
    RecordControls::setLocked(rtbCallback, false);
    setIssueEditorLocked(false);
    for (QLineEdit* e : txtRecieve)
        e->clear();
    RecordControls::setTypedText(cobUnitName, QString());
    showIssueRows({});
    // Defaults of a new record.
    txtInput[2]->setText(QStringLiteral("第 1 版"));
    txtInput[0]->setText(QStringLiteral("1"));
    txtInput[4]->setText(QStringLiteral("1"));
    txtInput[5]->setText(ShortDateToday());
    txtInput[7]->setText(ReadIni(QStringLiteral("Login"), QStringLiteral("UserName")));
    finishNewRecord();
}

void frmDrawing::setIssueEditorLocked(bool locked)
{
    for (QLineEdit* e : txtRecieve)
        RecordControls::setLocked(e, locked);
    cobUnitName->setEnabled(!locked);
}

// ---- requisition number and entry fields ----

void frmDrawing::cobSpecialist_Click()
{
    const QString job = cobLocal->currentText();
    const QString specialist = cobSpecialist->currentText();
    if (!job.isEmpty() && !specialist.isEmpty())
        txtInput[1]->setText(job + specialist + QStringLiteral("施工图"));
    Db::Error error;
    const QString number = DrawingRecords::NextRequisitionNo(&error);
    if (error.isSet()) {
        Dialogs::msgBox(QStringLiteral("无法生成入库编号：") + error.description, Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
        return;
    }
    txtInput[9]->setText(number);
}

void frmDrawing::onFieldLostFocus(int index)
{
    if (index != 9)
        return;
    if (ModifyMode) {
        // In a modified record the requisition number can be corrected once.
        RecordControls::setLocked(txtInput[9], true);
        return;
    }
    const QString number = txtInput[9]->text().trimmed();
    if (!number.isEmpty())
        numberTaken(number);  // shows its own message; the field keeps its text
}

void frmDrawing::onModifyStarted()
{
    // The base has unlocked the entry fields and three of the notes, and set the mode.
    RecordControls::setLocked(cobSpecialist, true);
    RecordControls::setLocked(cobLocal, true);
    setIssueEditorLocked(false);
    RecordControls::setLocked(rtbCallback, false);
    cmdRemove->setEnabled(true);
    OldDrawingName = txtInput[1]->text().trimmed();
    OldDrawingNo = txtInput[3]->text().trimmed();
    OldDrawingVer = txtInput[2]->text().trimmed();
}

// ---- issue rows ----

QList<IssueRow> frmDrawing::issueRows() const
{
    QList<IssueRow> rows;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = lvw->topLevelItem(i);
        rows << IssueRow{it->text(UnitCol),     it->text(CopiesCol), it->text(PagesCol),
                         it->text(ReceiverCol), it->text(DateCol),   it->text(NumbersCol)};
    }
    return rows;
}

void frmDrawing::showIssueRows(const QList<IssueRow>& rows)
{
    lvw->clear();
    QList<QTreeWidgetItem*> items;
    for (const IssueRow& r : rows)
        items << new QTreeWidgetItem(QStringList{r.unit, r.copies, r.pages, r.receiver, r.date, r.numbers});
    lvw->addTopLevelItems(items);
    lblTag->clear();  // a picked row never outlives the list it was picked from
}

int frmDrawing::pickedRow() const
{
    const int tag = NumberOrMinusOne(lblTag->text());
    return tag >= 1 && tag <= lvw->topLevelItemCount() ? tag - 1 : -1;
}

void frmDrawing::cmdAddTo_Click()
{
    const IssueRow row{cobUnitName->currentText(), txtRecieve[0]->text(), txtRecieve[1]->text(),
                       txtRecieve[4]->text(),      txtRecieve[2]->text(), txtRecieve[3]->text()};
    if (!RecordControls::parseFieldDate(row.date).isValid() || !TextValues::numericValue(row.pages) ||
        !TextValues::numericValue(row.copies)) {
        Dialogs::msgBox(QStringLiteral("引用了无效格式，请检查是否输入了非法日期或非法数字。") + blanks(4),
                        Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    if (row.unit.trimmed().isEmpty()) {
        Dialogs::msgBox(QStringLiteral("请填写领图单位。") + blanks(4), Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    if (DrawingIssueRows::HoldsSeparator(row)) {
        // "#" separates the rows where they are stored.
        Dialogs::msgBox(QStringLiteral("发图记录中不能含有字符“#”，请修改后再添加。") + blanks(4), Dialogs::Style::Exclamation,
                        QStringLiteral("错误"), this);
        return;
    }
    const QStringList texts{row.unit, row.copies, row.pages, row.receiver, row.date, row.numbers};
    const int picked = pickedRow();
    if (picked >= 0) {
        QTreeWidgetItem* it = lvw->topLevelItem(picked);
        for (int c = 0; c < 6; ++c)
            it->setText(c, texts[c]);
    } else {
        lvw->addTopLevelItem(new QTreeWidgetItem(texts));
    }
    for (QLineEdit* e : txtRecieve)
        e->clear();
    RecordControls::setTypedText(cobUnitName, QString());
    lblTag->clear();
}

void frmDrawing::cmdRemove_Click()
{
    QTreeWidgetItem* selected = nullptr;
    for (int i = 0; i < lvw->topLevelItemCount() && !selected; ++i)
        if (lvw->topLevelItem(i)->isSelected())
            selected = lvw->topLevelItem(i);
    if (!selected) {
        Dialogs::msgBox(QStringLiteral("请选择移除项目。") + blanks(5), Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    delete selected;
    lblTag->clear();
}

void frmDrawing::lvw_ItemClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    RecordControls::setTypedText(cobUnitName, item->text(UnitCol));
    txtRecieve[0]->setText(item->text(CopiesCol));
    txtRecieve[1]->setText(item->text(PagesCol));
    txtRecieve[2]->setText(item->text(DateCol));
    txtRecieve[3]->setText(item->text(NumbersCol));
    txtRecieve[4]->setText(item->text(ReceiverCol));
    lblTag->setText(QString::number(lvw->indexOfTopLevelItem(item) + 1));
}

void frmDrawing::cobUnitName_GotFocus()
{
    if (!txtRecieve[0]->text().isEmpty())
        return;
    txtRecieve[0]->setText(QStringLiteral("1"));
    txtRecieve[1]->setText(txtInput[4]->text());
    txtRecieve[2]->setText(ShortDateToday());
}

void frmDrawing::cobUnitName_LostFocus()
{
    const bool unit = !cobUnitName->currentText().trimmed().isEmpty();
    cmdAddTo->setEnabled(unit);
    if (unit)
        txtRecieve[3]->setText(txtInput[3]->text());
}

bool frmDrawing::eventFilter(QObject* watched, QEvent* event)
{
    const int editor = watched == cobUnitName ? -1 : [&] {
        for (int i = 0; i < 5; ++i)
            if (watched == txtRecieve[i])
                return i;
        return -2;
    }();
    if (editor == -2)
        return RecordWindowBase::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The editor walks its fields by index; Enter in the last one adds the row.
            if (editor < 4)
                FieldWatch::focusField(txtRecieve[editor + 1]);
            else if (cmdAddTo->isEnabled())
                cmdAddTo_Click();
            return true;
        }
    } else if (watched == cobUnitName && event->type() == QEvent::FocusIn) {
        cobUnitName_GotFocus();
    } else if (watched == cobUnitName && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            cobUnitName_LostFocus();
    }
    return RecordWindowBase::eventFilter(watched, event);
}

// ---- the record as a row ----

QString frmDrawing::recordYear() const
{
    const QDateTime received = RecordControls::parseFieldDate(txtInput[5]->text());
    return received.isValid() ? received.toString(QStringLiteral("yyyy")) : QString();
}

RecordStore::Row frmDrawing::recordRow(RowUse, const QString& year, const QString&)
{
    const DrawingIssueRows::StoredColumns issued = DrawingIssueRows::Join(issueRows());
    // A modified record keeps the positions it was stored with.
    const int local = ModifyMode ? NumberOrMinusOne(txtLocalIndex->text()) : ConfiguredPosition(cobLocal);
    const int specialist = ModifyMode ? NumberOrMinusOne(txtSpecialistIndex->text()) : ConfiguredPosition(cobSpecialist);
    const QDateTime received = RecordControls::parseFieldDate(txtInput[5]->text());
    return {
        {QStringLiteral("specialist"), cobSpecialist->currentText()},
        {QStringLiteral("drawinglocation"), cobLocal->currentText()},
        {QStringLiteral("drawingno"), txtInput[3]->text()},
        {QStringLiteral("drawingname"), txtInput[1]->text()},
        {QStringLiteral("drawingver"), txtInput[2]->text()},
        {QStringLiteral("incopy"), txtInput[0]->text()},
        {QStringLiteral("inpages"), txtInput[4]->text()},
        {QStringLiteral("indate"), received.isValid() ? QVariant(Db::dateText(received)) : QVariant()},
        {QStringLiteral("drawingfrom"), txtInput[6]->text()},
        {QStringLiteral("inceptunit"), issued.unit},
        {QStringLiteral("inceptcopy"), issued.copies},
        {QStringLiteral("inceptpages"), issued.pages},
        {QStringLiteral("inceptdate"), issued.date},
        {QStringLiteral("inceptman"), issued.receiver},
        {QStringLiteral("inceptbrief"), issued.numbers},
        {QStringLiteral("signman"), txtInput[7]->text()},
        {QStringLiteral("cancellationinfo"), rtbCancel->toPlainText()},
        {QStringLiteral("localyear"), year},
        {QStringLiteral("requisitionno"), txtInput[9]->text()},
        {QStringLiteral("originalrequisitionno"), txtInput[10]->text()},
        {QStringLiteral("issueman"), txtInput[11]->text()},
        {QStringLiteral("firsttypeindex"), local},
        {QStringLiteral("secondtypeindex"), specialist},
        {QStringLiteral("briefinfo"), rtbBrief->toPlainText()},
        {QStringLiteral("callbackinfo"), rtbCallback->toPlainText()},
        {QStringLiteral("signedby"), txtInput[8]->text()},
        {QStringLiteral("signeddate"), txtInput[12]->text()},
        {QStringLiteral("signedcontent"), rtbSignedContent->toPlainText()},
    };
}

bool frmDrawing::BuildDrawingSql()
{
    const QString year = recordYear();
    if (year.isEmpty()) {
        Dialogs::msgBox(QStringLiteral("日期格式无效！") + blanks(4), Dialogs::Style::Information, QStringLiteral("提示"), this);
        txtInput[5]->setSelection(0, static_cast<int>(txtInput[5]->text().size()));
        return false;
    }
    PendingDrawingRow = recordRow(RowUse::Store, year, QString());
    return true;
}

// ---- save ----

void frmDrawing::SaveDrawingRecord()
{
    const auto saveFailure = [this](const Db::Error& e) {
        Dialogs::msgBox(QStringLiteral("错误：") + QString::number(e.number) +
                            QStringLiteral("。无法保存记录，原始记录可能已被删除，请重新登记。") + blanks(4) + u'\r' + e.description,
                        Dialogs::Style::Information, QStringLiteral("错误"), this);
    };
    // 1. Required fields; blanks count as filled.
    for (int i : std::as_const(kind().requiredFields)) {
        if (txtInput[i]->text().isEmpty()) {
            Dialogs::msgBox(QStringLiteral("缺少关键信息，无法保存记录！") + blanks(6), Dialogs::Style::Information,
                            QStringLiteral("提示"), this);
            return;
        }
    }
    // The requisition number must be free; a modified record's own row does not count.
    const QString requisition = txtInput[9]->text().trimmed();
    if (!requisition.isEmpty() && numberTaken(requisition))
        return;
    // 2. The row.
    if (!BuildDrawingSql())
        return;
    // 3., 4. A new row, or the viewed row replaced in one transaction (the old one stays when
    // the new one cannot be stored).
    const bool modify = ModifyMode && viewedRowId() >= 0;
    Db::Error error;
    qint64 rowid = -1;
    const bool stored = modify ? RecordStore::replaceRow(DbConnection(), QStringLiteral("drawing"), viewedRowId(),
                                                         PendingDrawingRow, &rowid, &error)
                               : RecordStore::insertRow(DbConnection(), QStringLiteral("drawing"), PendingDrawingRow, &rowid, &error);
    if (!stored) {
        saveFailure(error);
        return;
    }
    // 5. The tree.
    if (modify) {
        TreeView1->clear();
        optLoadStyle_Click();
    } else {
        ++StoredDrawingCount;
        showStoredCount();
        const int position = optLoadStyle[0]->isChecked() ? ConfiguredPosition(cobLocal) : ConfiguredPosition(cobSpecialist);
        if (QTreeWidgetItem* category = DrawingTree::Category(TreeView1, position)) {
            // A category not read yet reads its leaves, the new one among them, as it opens.
            if (!DrawingTree::IsPending(category)) {
                QTreeWidgetItem* leaf =
                    DrawingTree::MakeLeaf(rowid, txtInput[1]->text(), txtInput[3]->text(), txtInput[9]->text(), false);
                // The new leaf shows the requisition number trimmed; its keys stay as stored.
                leaf->setText(0, DrawingTree::LeafText(txtInput[1]->text(), txtInput[9]->text().trimmed(), txtInput[3]->text()));
                category->addChild(leaf);
            }
            category->setExpanded(true);
        }
    }
    // 6. The notice, or the next record.
    Db::Error pending;
    if (ReadIni(QStringLiteral("Report"), QStringLiteral("alwaysprintlabel")).toLower() == QLatin1String("true") &&
        Dialogs::askYes(QStringLiteral("记录已成功保存！\r是否打印图纸签发通知单？") + blanks(14) + u'\r',
                        Dialogs::Style::QuestionYesNo, QStringLiteral("打印"), this)) {
        const bool labelled = RecordStore::copyToLabelTable(DbConnection(), QStringLiteral("labelofdrawing"), PendingDrawingRow, &pending);
        NewDrawingRecord();
        if (labelled)
            runPrintCommand();
    } else {
        NewDrawingRecord();
    }
    // 7., 8.
    ModifyMode = false;
    if (pending.isSet())
        saveFailure(pending);
}

// ---- view ----

void frmDrawing::cmdRefresh_Click()
{
    ViewDrawingRecord(QueryRecordName, QueryRecordNo, QueryRequisitionNo);
}

void frmDrawing::viewRecord(const QString& name, const QString& number)
{
    // Only the query jump reaches the base's view hook; it carries the requisition number too.
    ViewDrawingRecord(name, number, QueryRequisitionNo);
}

void frmDrawing::ViewDrawingRecord(const QString& drawingName, const QString& drawingNo, const QString& requisitionNo)
{
    // 1.–3.
    showIssueRows({});
    const auto rs = DrawingRecords::FindDrawing(drawingName, drawingNo, requisitionNo);
    if (!rs || rs->isEmpty()) {
        Dialogs::msgBox(QStringLiteral("目标记录可能已损坏，无法打开！") + blanks(6), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
        return;
    }
    // 4. The fields.
    const auto text = [&rs](const char* column) { return rs->text(0, QString::fromLatin1(column)); };
    BrowsingRecord = true;
    setViewedRowId(rs->value(0, QStringLiteral("lk_rowid")).toLongLong());
    cmdSave->setEnabled(false);
    RecordControls::setTypedText(cobSpecialist, text("specialist"));
    RecordControls::setTypedText(cobLocal, text("drawinglocation"));
    txtSpecialistIndex->setText(text("secondtypeindex"));
    txtLocalIndex->setText(text("firsttypeindex"));
    txtInput[3]->setText(text("drawingno"));
    txtInput[1]->setText(text("drawingname"));
    txtInput[2]->setText(text("drawingver"));
    txtInput[0]->setText(text("incopy"));
    txtInput[4]->setText(text("inpages"));
    const QDateTime received = Db::parseDate(text("indate"));
    txtInput[5]->setText(received.isValid() ? received.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    const char* const columns[] = {"drawingfrom", "signman", "signedby", "requisitionno", "originalrequisitionno",
                                   "issueman", "signeddate"};
    for (int i = 0; i < 7; ++i)
        txtInput[6 + i]->setText(text(columns[i]));
    rtbBrief->setPlainText(text("briefinfo"));
    rtbSignedContent->setPlainText(text("signedcontent"));
    rtbCancel->setPlainText(text("cancellationinfo"));
    rtbCallback->setPlainText(text("callbackinfo"));
    // 5. The issue rows.
    bool uneven = false;
    showIssueRows(DrawingIssueRows::Split({text("inceptunit"), text("inceptcopy"), text("inceptpages"), text("inceptdate"),
                                           text("inceptman"), text("inceptbrief")},
                                          &uneven));
    if (uneven)
        Dialogs::msgBox(QStringLiteral("该记录各列发图记录的项数不一致，缺少的项显示为空。"), Dialogs::Style::Information,
                        QStringLiteral("提示"), this);
    // 6.–8. Browse mode.
    enterBrowseMode();
    RecordControls::setLocked(rtbCallback, true);
    setIssueEditorLocked(true);
    RecordControls::setLocked(cobSpecialist, true);
    RecordControls::setLocked(cobLocal, true);
    cmdAddTo->setEnabled(false);
    cmdRemove->setEnabled(false);
    SSTab1->setCurrentIndex(1);
    SetStatusText(2, kBrowseText);
    // 9.–11. The label copy of the shown record, then Print.
    if (BuildDrawingSql())
        RecordStore::copyToLabelTable(DbConnection(), QStringLiteral("labelofdrawing"), PendingDrawingRow);
    else
        Db::exec(DbConnection(), QStringLiteral("DELETE FROM labelofdrawing"));
    cmdPrint->setEnabled(true);
}

// ---- print ----

RecordWindowBase::PrintOutcome frmDrawing::printLayout(const QString&)
{
    // The notice opens as a window of its own; the command does not wait for it.
    if (!rptInceptDrawing_2::Show())
        return {false, QStringLiteral("无法打开报表")};
    return {};
}
