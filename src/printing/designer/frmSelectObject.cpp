/*
 * The field chooser that starts a new template design. A radio button picks the record kind;
 * `optSource_Click` fills the left list from that kind's table, each item carrying its column
 * name. The arrow buttons move items between the lists and remember where each came from.
 * `cmdOK_Click` hands the chosen caption/column pairs and the kind's template names to the
 * designer through shared state, sets `DesignMode` and `FieldsPending`, and then opens the
 * designer. An already open designer restarts its design directly. `m_confirmed` tells
 * `closeEvent` whether the main toolbar must come back.
 */
#include "printing/designer/frmSelectObject.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "printing/FieldVocabulary.h"
#include "printing/LabelColumns.h"
#include "printing/designer/DesignerState.h"
#include "printing/designer/TemplateFile.h"
#include "printing/designer/frmPrint.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

using namespace modPrint;

namespace {

// Registers the chooser under "frmSelectObject" as a child window of the main window.
const Windows::Registrar selectObjectRegistrar(QStringLiteral("frmSelectObject"), Windows::Kind::Child,
                                               [] { return new frmSelectObject; });

// Record tables by radio index: incoming, outgoing, drawings.
const char* const kTables[3] = {"infile", "outfile", "drawing"};

// The incoming register keeps the sender's details in columns named for the outgoing side; the
// chooser names them as the incoming window does.
QString captionFor(int kind, const QString& column)
{
    static const struct {
        const char* column;
        const char* caption;
    } kIncoming[] = {{"issuedepart", "来文单位"}, {"issuedate", "来文日期"}, {"issueman", "发件/送达人"}};
    if (kind == 0)
        for (const auto& c : kIncoming)
            if (column.compare(QLatin1String(c.column), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(c.caption);
    return FieldCaptionOf(column);
}

QListWidgetItem* takeItem(QListWidget* list, int row)
{
    return list->takeItem(row);
}

}  // namespace

frmSelectObject::frmSelectObject()
{
    setObjectName(QStringLiteral("frmSelectObject"));
    setWindowTitle(QStringLiteral("选择打印字段"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::toPixels(7470), Twips::toPixels(5205));
    setAutoFillBackground(true);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(grey);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Twips::rect(0, 0, 7470, 285));
    Image1->installEventFilter(this);
    for (int i = 0; i < 2; ++i) {
        // Two rows of 160 colons, offset 90 twips apart, form the title strip's pattern. They pass
        // mouse events through so the strip below can be dragged.
        auto* row = new QLabel(QString(160, u':'), this);
        row->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        row->setGeometry(Twips::rect(0, i == 0 ? -15 : 75, 7500, 195));
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->setProperty("decorativePattern", true);  // cut at the window's edge on purpose
    }
    Label2 = new QLabel(QStringLiteral("选择打印字段"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(Twips::rect(2880, 15, 1305, 240));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet(QStringLiteral("color: rgb(255,0,0); background: rgb(192,192,192);"));
    Label2->setAttribute(Qt::WA_TransparentForMouseEvents);

    Frame1 = new QGroupBox(QStringLiteral("模板应用范围"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips::rect(225, 555, 5685, 690));
    const char* kinds[3] = {"收文记录", "发文记录", "图纸记录"};
    const int lefts[3] = {540, 2370, 4155};
    for (int i = 0; i < 3; ++i) {
        optSource[i] = new QRadioButton(QString::fromUtf8(kinds[i]), Frame1);
        optSource[i]->setObjectName(QStringLiteral("optSource(%1)").arg(i));
        optSource[i]->setGeometry(Twips::rect(lefts[i], 285, 1230, 300));
        // A click reloads the field lists for that kind, discarding the current choice.
        connect(optSource[i], &QRadioButton::clicked, this, [this, i] { optSource_Click(i); });
    }

    Frame2 = new QGroupBox(QStringLiteral("从左边列表中选择待打印字段添加到右边列表中"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(Twips::rect(240, 1470, 5670, 3465));
    lstAllField = new QListWidget(Frame2);
    lstAllField->setObjectName(QStringLiteral("lstAllField"));
    lstAllField->setGeometry(Twips::rect(150, 435, 2115, 2760));
    lstSelectField = new QListWidget(Frame2);
    lstSelectField->setObjectName(QStringLiteral("lstSelectField"));
    lstSelectField->setGeometry(Twips::rect(3285, 435, 2205, 2760));
    const char* captions[4] = {">>", "<<", ">", "<"};
    const char* tips[4] = {"全部添加", "全部移除", "添加当前项", "移除当前项"};
    const int tops[4] = {435, 960, 1470, 1995};
    for (int i = 0; i < 4; ++i) {
        cmdAdd[i] = new QPushButton(QLatin1String(captions[i]), Frame2);
        cmdAdd[i]->setObjectName(QStringLiteral("cmdAdd(%1)").arg(i));
        cmdAdd[i]->setToolTip(QString::fromUtf8(tips[i]));
        cmdAdd[i]->setGeometry(Twips::rect(2400, tops[i], 765, 360));
        // All four arrows start off, since no list has items until a kind is chosen.
        cmdAdd[i]->setEnabled(false);
        connect(cmdAdd[i], &QPushButton::clicked, this, [this, i] { cmdAdd_Click(i); });
    }
    connect(lstAllField, &QListWidget::itemClicked, this, &frmSelectObject::lstAllField_Click);
    connect(lstSelectField, &QListWidget::itemClicked, this, &frmSelectObject::lstSelectField_Click);

    cmdOK = new QPushButton(QStringLiteral("确  定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::rect(6180, 645, 1005, 390));
    cmdCancel = new QPushButton(QStringLiteral("取  消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(Twips::rect(6180, 1170, 1005, 390));
    connect(cmdOK, &QPushButton::clicked, this, &frmSelectObject::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSelectObject::cmdCancel_Click);

    Form_Load();
}

// Without drawings, the third kind is hidden and the two others are spread across the 5685-twip
// frame. Integer division gives 1895, so incoming moves to 1395 twips and outgoing to 3790.
void frmSelectObject::Form_Load()
{
    if (!modGeneral::DrawingEnabled) {
        optSource[2]->hide();
        const int width = 5685;
        optSource[0]->move(Twips::toPixels(width / 3 - 500), optSource[0]->y());
        optSource[1]->move(Twips::toPixels(width / 3 * 2), optSource[1]->y());
    }
    modGeneral::SetStatusText(2, QStringLiteral("选择要打印的数据字段"));
}

// Framed and centred on the first show only, so a later show does not jump back to the centre.
void frmSelectObject::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    modGeneral::FrameAndCenterChildForm(this, Qt::FramelessWindowHint);
}

// Closing after "确  定" leaves the toolbar to the designer. Every other way out restores the main
// toolbar.
void frmSelectObject::closeEvent(QCloseEvent* event)
{
    modGeneral::SetStatusText(2, QString());
    // Left without a design: the main toolbar comes back.
    if (!m_confirmed)
        ShowMainToolbar(true);
    QWidget::closeEvent(event);
}

// Offers the buttons of one side: adding ("全部添加", "添加当前项") when true, removing ("全部移除", "移除当前项")
// when false.
void frmSelectObject::setMoveButtons(bool addSide)
{
    cmdAdd[0]->setEnabled(addSide);
    cmdAdd[2]->setEnabled(addSide);
    cmdAdd[1]->setEnabled(!addSide);
    cmdAdd[3]->setEnabled(!addSide);
}

void frmSelectObject::optSource_Click(int index)
{
    lstSelectField->clear();
    lstAllField->clear();
    const QString table = QLatin1String(kTables[index]);
    QStringList columns;
    Db::Error error;
    // An empty column list counts as a failure too. A database error is reported as such;
    // otherwise a general message asks to check the database. All four arrows end up off.
    if (!LabelColumns::choosableColumns(modGeneral::DbConnection(), table, &columns, &error) || columns.isEmpty()) {
        if (error.isSet())
            modGeneral::TellDatabaseFailure(error, LabelColumns::kColumnsNotListed, this);
        else
            Dialogs::msgBox(QStringLiteral("无法读取记录表，请确认数据库已正确打开。"), Dialogs::Style::Exclamation,
                            QStringLiteral("错误"), this);
        setMoveButtons(false);
        cmdAdd[1]->setEnabled(false);
        cmdAdd[3]->setEnabled(false);
        return;
    }
    // The shown text is the caption and `kColumnRole` holds the column name, which is what the
    // design receives.
    for (const QString& c : std::as_const(columns)) {
        auto* item = new QListWidgetItem(captionFor(index, c), lstAllField);
        item->setData(kColumnRole, c);
    }
    setMoveButtons(true);
}

void frmSelectObject::cmdAdd_Click(int index)
{
    switch (index) {
    // Every remaining item moves right with position 0, so removing any of them one by one puts it
    // at the top of the left list.
    case 0:
        lstSelectField->clear();
        while (lstAllField->count() > 0) {
            QListWidgetItem* item = takeItem(lstAllField, 0);
            item->setData(kPositionRole, 0);
            lstSelectField->addItem(item);
        }
        setMoveButtons(false);
        break;
    case 1:
        lstAllField->clear();
        while (lstSelectField->count() > 0)
            lstAllField->addItem(takeItem(lstSelectField, 0));
        setMoveButtons(true);
        break;
    // Only an item that is both current and selected moves. Its row is kept in `kPositionRole`.
    // For example, the item at row 3 goes right remembering 3.
    case 2:
        if (QListWidgetItem* current = lstAllField->currentItem(); current && current->isSelected()) {
            const int p = lstAllField->row(current);
            QListWidgetItem* item = takeItem(lstAllField, p);
            item->setData(kPositionRole, p);
            lstSelectField->addItem(item);
        }
        break;
    // Returns the item to its remembered row, clamped to the list length. Row 3 goes back to row
    // 3, or to the end if the list now holds fewer than 3 items.
    case 3:
        if (QListWidgetItem* current = lstSelectField->currentItem(); current && current->isSelected()) {
            QListWidgetItem* item = takeItem(lstSelectField, lstSelectField->row(current));
            const int p = item->data(kPositionRole).toInt();
            lstAllField->insertItem(std::min(p, lstAllField->count()), item);
        }
        break;
    default:
        break;
    }
}

// Clicking a list's item offers that list's side of the arrows.
void frmSelectObject::lstAllField_Click()
{
    if (lstAllField->currentItem())
        setMoveButtons(true);
}

void frmSelectObject::lstSelectField_Click()
{
    if (lstSelectField->currentItem())
        setMoveButtons(false);
}

// Asks before replacing a design in progress or one set aside behind a print; "no" keeps
// everything. The record windows must then close, and if one of them refuses, nothing changes.
void frmSelectObject::cmdOK_Click()
{
    auto* open = Windows::find<frmPrint>(QStringLiteral("frmPrint"));
    if (open && (DesignMode || open->hasDesignAside()) &&
        !Dialogs::askYes(QStringLiteral("当前正在设计的打印模板将被新模板取代，未保存的设计会丢失。是否继续？"),
                         Dialogs::Style::QuestionYesNo, QStringLiteral("新建模板"), this))
        return;
    // The register windows close before the design starts; kept unsaved changes drop it.
    if (!modGeneral::UnloadRecordForms())
        return;
    DesignMode = true;
    SelectedFields.clear();
    // The pairs keep the right list's order: shown caption, then column.
    for (int i = 0; i < lstSelectField->count(); ++i) {
        const QListWidgetItem* item = lstSelectField->item(i);
        SelectedFields.append({item->text(), item->data(kColumnRole).toString()});
    }
    FieldsPending = true;
    // The checked kind sets the template section, prefix and file. With no kind checked, the
    // template names stay as they were.
    for (int i = 0; i < 3; ++i)
        if (optSource[i]->isChecked()) {
            const TemplateKind kind = designKind(i);
            TemplateSection = kind.section;
            TemplatePrefix = kind.prefix;
            TemplateFile = kind.file;
            break;
        }
    // Set before the window is unloaded, so `closeEvent` sees it and keeps the main toolbar
    // hidden.
    m_confirmed = true;
    UnloadWindow(this, QStringLiteral("frmSelectObject"));
    // An open designer does not go through loading again, so it starts the new design and switches
    // to design mode here. The show then brings it forward or creates it.
    if (open) {
        open->startDesign();
        open->SwitchDesignMode();
    }
    Windows::show(QStringLiteral("frmPrint"));
}

void frmSelectObject::cmdCancel_Click()
{
    UnloadWindow(this, QStringLiteral("frmSelectObject"));
    ShowMainToolbar(true);
}

// Dragging the title strip moves the frame that holds the chooser: its parent when it has one,
// else the chooser itself. The offset is taken at the left press and kept while the left button is
// held.
bool frmSelectObject::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto* e = static_cast<QMouseEvent*>(event);
        QWidget* frame = parentWidget() ? parentWidget() : this;
        if (event->type() == QEvent::MouseButtonPress && e->button() == Qt::LeftButton)
            m_dragFrom = e->globalPosition().toPoint() - frame->pos();
        else if (event->type() == QEvent::MouseMove && (e->buttons() & Qt::LeftButton))
            frame->move(e->globalPosition().toPoint() - m_dragFrom);
    }
    return QWidget::eventFilter(watched, event);
}
