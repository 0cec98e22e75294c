/*
 * Builds the drawing window's screen from the controls it shares with the other register windows.
 * Shared controls this register does not use are hidden. Some shared ones are renamed through
 * aliases. The issue editor, the tree's option buttons and two hidden index boxes are created new.
 * setUpTabOrder uses widgets that layoutControls creates, such as cobUnitName and cmdAddTo, so it
 * needs layoutControls to run first. It chains the focus order and gives each entry field the
 * field Enter moves to; in the top area the fields run row by row, left before right.
 */
#include "registers/drawing/frmDrawing.h"

#include "registers/common/window/MemoEdit.h"
#include "registers/common/window/RecordControls.h"

#include "core/Twips.h"

#include <QCheckBox>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

void frmDrawing::sizeIssueColumns()
{
    // The six columns are in IssueColumn order, the order frmDrawing_issues.cpp reads them in.
    lvw->setColumnCount(6);
    lvw->setHeaderLabels({QStringLiteral("领图单位"), QStringLiteral("套数"), QStringLiteral("张/套"),
                          QStringLiteral("领图人"), QStringLiteral("领图日期"), QStringLiteral("图号")});
    // Each column at least as laid out, and wide enough for its header and, for the counts and
    // the date, their widest text; the drawing numbers take the rest of the list's width.
    const int widths[] = {1900, 800, 800, 1200, 1200, 6000};
    // Empty entries measure zero, so those columns depend only on their header and their twip
    // width.
    const char* const widest[] = {"", "0000", "0000", "", "0000-00-00", ""};
    QHeaderView* header = lvw->header();
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
                             style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    const int cellMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvw) + 1) + 2;
    for (int i = 0; i < 6; ++i) {
        const int need = std::max(header->fontMetrics().horizontalAdvance(lvw->headerItem()->text(i)) + headerMargin,
                                  lvw->fontMetrics().horizontalAdvance(QLatin1String(widest[i])) + cellMargin);
        header->resizeSection(i, std::max(Twips::toPixels(widths[i]), need));
    }
    header->setStretchLastSection(true);
}

// The drawing window's controls: what it shares with the other register windows is placed and
// renamed, what it has of its own is created; then the tab order and the Enter walk.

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
    // Both options are children of Frame4, so Qt makes them one exclusive group; option 0 starts
    // checked.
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
            // toggled fires for the option being unchecked as well as the one being checked.
            // Reacting only to checked runs optLoadStyle_Click once per switch.
            if (checked)
                optLoadStyle_Click();
        });

    // Top row: requisition number, job number, specialist.
    txtInput[9]->setParent(this);
    addCaption(this, QStringLiteral("入库编号"), 3480, 135, 900);
    // txtInput[9] is moved onto the window itself, outside Frame1, so it sits in the top row
    // beside its caption.
    txtInput[9]->setGeometry(Twips::rect(4380, 90, 2100, 315));
    addCaption(this, QStringLiteral("工号"), 6650, 135, 450);
    cobLocal = new QComboBox(this);
    cobLocal->setObjectName(QStringLiteral("cobLocal"));
    cobLocal->setGeometry(Twips::rect(7100, 90, 1950, 315));
    addCaption(this, QStringLiteral("专业"), 9200, 135, 450);
    cobSpecialist = new QComboBox(this);
    cobSpecialist->setObjectName(QStringLiteral("cobSpecialist"));
    cobSpecialist->setGeometry(Twips::rect(9650, 90, 2200, 315));
    // Both combos accept typing but never add typed text to their lists (NoInsert).
    for (QComboBox* c : {cobLocal, cobSpecialist}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        RecordControls::trackListChoice(c);
    }
    // activated fires only when the user picks an item, not when code sets the index.
    connect(cobSpecialist, &QComboBox::activated, this, &frmDrawing::cobSpecialist_Click);

    // The received drawing.
    frame1 = Frame1;
    frame1->setObjectName(QStringLiteral("frame1(0)"));
    frame1->setTitle(QStringLiteral("收图记录"));
    frame1->setGeometry(Twips::rect(3450, 450, 8400, 2400));
    // Each entry gives a txtInput index and its caption, followed by numbers for its placement.
    // The rest of the window uses the index, for example 3 for the drawing number and 4 for pages
    // per set.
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
    // The shared tab frames and text boxes keep their widgets but get drawing names through these
    // aliases. Their object names change too, so a lookup by name finds the drawing names.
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
    // Remarks and signing each take half the tab's width (stretch 1 each).
    memo->addLayout(briefBox, 1);
    auto* signBox = new QVBoxLayout;
    auto* signRow = new QHBoxLayout;
    signRow->addWidget(new QLabel(QStringLiteral("签发人"), fraMemo));
    // The signer and signing-date fields are reparented into the tab so its layout can hold them.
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
    // cobUnitName and the five txtRecieve boxes go through this window's eventFilter, which gives
    // them the Enter walk and the unit's focus handling.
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
    // cmdAddTo starts disabled. The unit box losing focus with text in it, or a picked row,
    // enables it.
    cmdAddTo->setEnabled(false);
    cmdRemove = new QPushButton(QStringLiteral("移  除"), fraIssueRecord);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    cmdRemove->setEnabled(false);
    editor->addWidget(cmdAddTo, 1, 6);
    editor->addWidget(cmdRemove, 1, 7);
    // Spare width is shared 3:1:1:2 among grid columns 1, 3, 5 and 7.
    editor->setColumnStretch(1, 3);
    editor->setColumnStretch(3, 1);
    editor->setColumnStretch(5, 1);
    editor->setColumnStretch(7, 2);
    issue->addLayout(editor);
    lvw->setParent(fraIssueRecord);
    // The list takes all spare height below the editor.
    issue->addWidget(lvw, 1);
    // lblTag is never shown; it only carries the picked row's position for the issue-row code.
    lblTag = new QLabel(fraIssueRecord);
    lblTag->setObjectName(QStringLiteral("lblTag"));
    lblTag->hide();
    connect(cmdAddTo, &QPushButton::clicked, this, &frmDrawing::cmdAddTo_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmDrawing::cmdRemove_Click);
    // itemClicked also passes the column, which the lambda drops.
    connect(lvw, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lvw_ItemClick(item); });

    // Tab 2: cancellation and callback notes.
    rtbCallback = new MemoEdit(fraCallback);
    rtbCallback->setObjectName(QStringLiteral("rtbCallback"));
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
    // cmdPrint is the shared label-print button under a new name and caption.
    cmdPrint = cmdPrintLabel;
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setText(QStringLiteral("打 印"));
    cmdAdd->setText(QStringLiteral("新 增"));
    cmdClose->setText(QStringLiteral("关 闭"));
    // These two boxes stay hidden, and setUpTabOrder also sets them to take no focus.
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
    // The top fields in screen order: the requisition number, then each row of the
    // received-drawing frame, left before right.
    for (int i : {9, 1, 10, 3, 2, 0, 4, 5, 6, 11, 7})
        order << txtInput[i];
    order << cobSpecialist << cmdSave << cmdClose << cmdAdd << cobLocal << TreeView1 << optLoadStyle[0]
          << optLoadStyle[1] << cmdPrint << SSTab1 << rtbBrief << rtbCancel << rtbCallback << txtInput[8]
          << rtbSignedContent << txtInput[12] << cobUnitName << txtRecieve[0] << txtRecieve[1] << txtRecieve[4]
          << txtRecieve[2] << txtRecieve[3] << cmdAddTo << lvw << cmdRemove;
    // Each widget is chained to the next, so Tab walks the list from first to last.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    // These controls are kept out of the focus chain altogether.
    for (QWidget* hidden : {static_cast<QWidget*>(cmdRefresh), static_cast<QWidget*>(txtLocalIndex),
                            static_cast<QWidget*>(txtSpecialistIndex)})
        hidden->setFocusPolicy(Qt::NoFocus);

    // Enter in an entry field moves on as Tab does.
    FieldWatch* w = fieldWatch();
    // Gives the same txtInput order as the tab chain, as from/to pairs; the next line sends the
    // last field on to the specialist box.
    const int walk[][2] = {{9, 1}, {1, 10}, {10, 3}, {3, 2}, {2, 0}, {0, 4}, {4, 5}, {5, 6}, {6, 11}, {11, 7}};
    for (const auto& step : walk)
        w->setEnterNext(txtInput[step[0]], txtInput[step[1]]);
    w->setEnterNext(txtInput[7], cobSpecialist);
    w->setEnterNext(txtInput[8], rtbSignedContent);
    // Enter in the signing date moves into the issue editor on tab 1.
    w->setEnterNext(txtInput[12], cobUnitName);
}
