/*
 * Field chooser for document templates, laid out in twips. A kind button fills the left list from
 * that table's columns, keeping each column name in the item data. The four move buttons shuttle
 * items between the two lists and remember where each one stood. OK closes the record windows,
 * writes the instruction document into a temporary folder and the kind's field list file, starts
 * the editor, then starts a timer that polls it. Once the editor ends, the window unloads and asks
 * for the settings window. Form_Unload is guarded so that close and destruction each stop the
 * timer and delete the document at most once.
 */
#include "printing/word/frmSelectObject_word.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/WordProcessor.h"
#include "platform/WorkFolder.h"
#include "printing/FieldVocabulary.h"
#include "printing/LabelColumns.h"
#include "printing/word/WordFieldListFile.h"
#include "printing/word/WordInstructions.h"
#include "shell/frmMain.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

using namespace modGeneral;

namespace {

// The registrar creates the window under this name, and Windows::unload closes it by the same
// name, so the two must match.
const QString kSelectObjectWordName = QStringLiteral("frmSelectObject_word");
const Windows::Registrar selectObjectWordRegistrar(kSelectObjectWordName, Windows::Kind::Child,
                                                   [] { return new frmSelectObject_word; });

// The editor process is checked every 2000 ms.
constexpr int kWatchInterval = 2000;
// What a list entry carries besides its caption: the column it stands for (two columns may
// share one caption), and where it stood in the list of all fields.
constexpr int kColumnRole = Qt::UserRole;
constexpr int kPositionRole = Qt::UserRole + 1;

// Table, INI section and field list file for each record kind. The array is indexed by the
// optSource index, so its order must match the three radio buttons.
struct FieldListKind {
    const char* table;
    const char* section;
    const char* file;
};
const FieldListKind kFieldListKinds[] = {
    {"infile", "Infile", "in_W.fmt"},
    {"outfile", "outfile", "out_W.fmt"},
    {"drawing", "drawing", "drw_W.fmt"},
};

// Sets the object name and converts a rectangle given in twips to pixel geometry.
template <typename T>
T* namedAtTwips(T* w, const QString& name, const QRect& twips)
{
    w->setObjectName(name);
    w->setGeometry(Twips::rect(twips.x(), twips.y(), twips.width(), twips.height()));
    return w;
}

}  // namespace

frmSelectObject_word::frmSelectObject_word()
{
    setObjectName(kSelectObjectWordName);
    setFixedSize(Twips::toPixels(7470), Twips::toPixels(5205));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);

    Image1 = namedAtTwips(new QLabel(this), QStringLiteral("Image1"), {0, 0, 7470, 285});
    // The filter makes this strip drag the window.
    Image1->installEventFilter(this);
    const QString dots(120, u':');
    Label1[0] = namedAtTwips(new QLabel(dots, this), QStringLiteral("Label1(0)"), {0, -15, 7500, 195});
    Label1[1] = namedAtTwips(new QLabel(dots, this), QStringLiteral("Label1(1)"), {0, 75, 7500, 195});
    for (QLabel* l : Label1) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setProperty("decorativePattern", true);  // cut at the window's edge on purpose
    }
    Label2 =
        namedAtTwips(new QLabel(QStringLiteral("选择打印字段"), this), QStringLiteral("Label2"), {2880, 15, 1305, 240});
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); background: rgb(192, 192, 192);"));
    // Raised so the caption sits above the two dotted labels created before it.
    Label2->raise();

    Frame1 = namedAtTwips(new QGroupBox(QStringLiteral("模板应用范围"), this), QStringLiteral("Frame1"),
                          {225, 555, 5685, 690});
    const char* kindTexts[] = {"收文记录", "发文记录", "图纸记录"};
    const int kindLefts[] = {540, 2370, 4155};
    for (int i = 0; i < 3; ++i) {
        optSource[i] = namedAtTwips(new QRadioButton(QString::fromUtf8(kindTexts[i]), Frame1),
                                    QStringLiteral("optSource(%1)").arg(i), {kindLefts[i], 285, 1230, 300});
        // toggled fires for the button turning off as well; acting only on the one turning on
        // reloads the lists once per switch.
        connect(optSource[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optSource_Click(i);
        });
    }

    Frame2 = namedAtTwips(new QGroupBox(QStringLiteral("从左边列表中选择待打印字段添加到右边列表中"), this),
                          QStringLiteral("Frame2"), {240, 1470, 5670, 3465});
    lstAllField = namedAtTwips(new QListWidget(Frame2), QStringLiteral("lstAllField"), {150, 435, 2115, 2760});
    lstSelectField = namedAtTwips(new QListWidget(Frame2), QStringLiteral("lstSelectField"), {3285, 435, 2205, 2760});
    connect(lstAllField, &QListWidget::itemClicked, this, &frmSelectObject_word::lstAllField_Click);
    connect(lstSelectField, &QListWidget::itemClicked, this, &frmSelectObject_word::lstSelectField_Click);
    const char* addTexts[] = {">>", "<<", ">", "<"};
    const char* addTips[] = {"全部添加", "全部移除", "添加当前项", "移除当前项"};
    const int addTops[] = {435, 960, 1470, 1995};
    for (int i = 0; i < 4; ++i) {
        cmdAdd[i] = namedAtTwips(new QPushButton(QString::fromLatin1(addTexts[i]), Frame2),
                                 QStringLiteral("cmdAdd(%1)").arg(i), {2400, addTops[i], 765, 360});
        cmdAdd[i]->setToolTip(QString::fromUtf8(addTips[i]));
        // The move buttons stay disabled until a kind has been chosen and its columns listed.
        cmdAdd[i]->setEnabled(false);
        connect(cmdAdd[i], &QPushButton::clicked, this, [this, i] { cmdAdd_Click(i); });
    }
    cmdOK =
        namedAtTwips(new QPushButton(QStringLiteral("确  定"), this), QStringLiteral("cmdOK"), {6180, 645, 1005, 390});
    cmdCancel = namedAtTwips(new QPushButton(QStringLiteral("取  消"), this), QStringLiteral("cmdCancel"),
                             {6180, 1170, 1005, 390});
    connect(cmdOK, &QPushButton::clicked, this, &frmSelectObject_word::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSelectObject_word::cmdCancel_Click);

    Timer1 = new Clock::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kWatchInterval);
    // The timer stays off until OK has started the editor.
    Timer1->setEnabled(false);
    connect(Timer1, &Clock::Timer::timeout, this, &frmSelectObject_word::Timer1_Timer);

    // Form_Load runs last because it moves and hides the radio buttons, which must already exist.
    Form_Load();
}

frmSelectObject_word::~frmSelectObject_word()
{
    // The destructor also unloads; the m_unloaded guard makes the call after closeEvent do
    // nothing.
    Form_Unload();
}

// The editor opened a new document based on the instruction document, so the clerk's save never
// lands on it. Only the file we wrote is removed; the folder goes only when nothing else is in it.
void frmSelectObject_word::dropInstructionDocument()
{
    // An empty folder means nothing has been written, or it was already dropped, so a second call
    // is harmless.
    if (m_folder.isEmpty())
        return;
    QFile::remove(m_document);
    QDir().rmdir(m_folder);
    m_folder.clear();
}

void frmSelectObject_word::Form_Load()
{
    FrameAndCenterChildForm(this, Qt::FramelessWindowHint);
    // Without drawings the third button is hidden and the other two spread over the 5685-twip
    // frame: a third is 1895, so the first sits at 1395 twips and the second at 3790.
    if (!DrawingEnabled) {
        optSource[2]->hide();
        const int third = 5685 / 3;
        optSource[0]->move(Twips::toPixels(third - 500), optSource[0]->y());
        optSource[1]->move(Twips::toPixels(2 * third), optSource[1]->y());
    }
    SetStatusText(2, QStringLiteral("选择要打印的数据字段"));
}

void frmSelectObject_word::Form_Unload()
{
    // Both closeEvent and the destructor reach this, so the work runs only once.
    if (m_unloaded)
        return;
    m_unloaded = true;
    Timer1->setEnabled(false);
    dropInstructionDocument();
    SetStatusText(2, QString());
}

void frmSelectObject_word::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

bool frmSelectObject_word::eventFilter(QObject* watched, QEvent* event)
{
    // The strip along the top drags the window as a title bar would.
    if (watched == Image1) {
        // Inside an MDI area the subwindow frame is moved, otherwise the widget itself.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::LeftButton) {
                // The offset from the frame's corner to the cursor is kept so the frame follows
                // the cursor without jumping.
                m_dragOffset = e->globalPosition().toPoint() - frame->pos();
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->buttons() & Qt::LeftButton) {
                frame->move(e->globalPosition().toPoint() - m_dragOffset);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only one direction is offered at a time: true enables >> and >, false enables << and <.
void frmSelectObject_word::setMoveButtons(bool adding)
{
    cmdAdd[0]->setEnabled(adding);
    cmdAdd[2]->setEnabled(adding);
    cmdAdd[1]->setEnabled(!adding);
    cmdAdd[3]->setEnabled(!adding);
}

void frmSelectObject_word::optSource_Click(int index)
{
    // Changing kind discards both lists, including any fields already chosen for the previous
    // kind.
    lstSelectField->clear();
    lstAllField->clear();
    // The table's columns in their order, under their captions; the class positions are kept
    // by the program and never printed. A table that cannot be read is told by its cause.
    QStringList columns;
    Db::Error error;
    if (!LabelColumns::choosableColumns(DbConnection(), QString::fromLatin1(kFieldListKinds[index].table), &columns,
                                        &error)) {
        TellDatabaseFailure(error, LabelColumns::kColumnsNotListed, this);
        // setMoveButtons(false) enables << and <, so those two are then disabled again, leaving
        // all four off.
        setMoveButtons(false);
        cmdAdd[1]->setEnabled(false);
        cmdAdd[3]->setEnabled(false);
        return;
    }
    for (const QString& column : std::as_const(columns)) {
        auto* item = new QListWidgetItem(modPrint::FieldCaptionOf(column), lstAllField);
        // The real column is stored beside its caption, so two columns that share a caption stay
        // distinct.
        item->setData(kColumnRole, column);
    }
    setMoveButtons(true);
}

void frmSelectObject_word::cmdAdd_Click(int index)
{
    // moveAll clears the destination first and moves items in order, resetting each stored
    // position to 0.
    auto moveAll = [](QListWidget* from, QListWidget* to) {
        to->clear();
        while (from->count() > 0) {
            QListWidgetItem* item = from->takeItem(0);
            item->setData(kPositionRole, 0);
            to->addItem(item);
        }
    };
    switch (index) {
    case 0:
        moveAll(lstAllField, lstSelectField);
        setMoveButtons(false);
        break;
    case 1:
        moveAll(lstSelectField, lstAllField);
        setMoveButtons(true);
        break;
    case 2:
        // value(0) gives null when nothing is selected, so the button then does nothing.
        if (QListWidgetItem* item = lstAllField->selectedItems().value(0)) {
            // The row is remembered so < can put the item back near where it stood.
            const int position = lstAllField->row(item);
            lstAllField->takeItem(position);
            item->setData(kPositionRole, position);
            lstSelectField->addItem(item);
        }
        break;
    case 3:
        if (QListWidgetItem* item = lstSelectField->selectedItems().value(0)) {
            // The stored row is clamped to the current count; a stored 5 with 2 items left inserts
            // at row 2, the end.
            const int position = std::min(item->data(kPositionRole).toInt(), lstAllField->count());
            lstSelectField->takeItem(lstSelectField->row(item));
            lstAllField->insertItem(position, item);
        }
        break;
    default:
        break;
    }
}

void frmSelectObject_word::lstAllField_Click()
{
    // Selecting in either list switches the buttons toward moving out of that list.
    if (!lstAllField->selectedItems().isEmpty())
        setMoveButtons(true);
}

void frmSelectObject_word::lstSelectField_Click()
{
    if (!lstSelectField->selectedItems().isEmpty())
        setMoveButtons(false);
}

int frmSelectObject_word::chosenKind() const
{
    for (int i = 0; i < 3; ++i)
        if (optSource[i]->isChecked())
            return i;
    // -1 means no kind has been chosen yet.
    return -1;
}

void frmSelectObject_word::cmdOK_Click()
{
    const int kind = chosenKind();
    if (kind < 0) {
        Dialogs::msgBox(QStringLiteral("请先选择模板应用范围（收文记录、发文记录或图纸记录）。") + Blanks(4),
                        Dialogs::Style::Information, QStringLiteral("提示"), this);
        return;
    }
    // The register windows close before the template is made; kept unsaved changes drop it.
    if (!UnloadRecordForms())
        return;
    // m_kind is set only after the record windows closed, so WriteWordFieldsFile uses this OK's
    // kind.
    m_kind = kind;
    QStringList captions;
    QStringList names;
    // Captions become the document's markers and column names become the field list, both in the
    // order of the right-hand list.
    for (int i = 0; i < lstSelectField->count(); ++i) {
        captions << lstSelectField->item(i)->text();
        names << lstSelectField->item(i)->data(kColumnRole).toString();
    }
    Dialogs::msgBox(QStringLiteral("Ledgerkeeper将在 LibreOffice Writer 中打开一个新文档，") + Blanks(4) +
                        QStringLiteral("\r\n") + QStringLiteral("请按照文档中的提示进行操作。"),
                    Dialogs::Style::Information, QStringLiteral("重要提示"), this);

    // The instruction document lives in a private folder for as long as this window watches the
    // editor; its name is plain ASCII, and the editor opens a new document based on it.
    m_editor.reset();
    // The previous editor handle is released and the previous instruction document removed before
    // a new folder is made.
    dropInstructionDocument();
    m_folder = WorkFolders::makeTemporaryFolder(QStringLiteral("lk-template-"));
    // If no folder can be made, nothing is written and no editor starts; the error box below
    // reports it.
    if (!m_folder.isEmpty())
        m_document = Paths::join(m_folder, QStringLiteral("template-instructions.docx"));
    QString error;
    const bool written =
        !m_folder.isEmpty() &&
        WordProcessor::writeDocx(
            m_document,
            WordInstructions::paragraphs(QString::fromLatin1(kFieldListKinds[kind].file), UserFolder, captions),
            &error);
    // The field list file is written whether or not the instruction document was.
    WriteWordFieldsFile(names.join(u','));
    if (written)
        m_editor = Office::startEditor(
            m_document, Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("Template"))), &error);
    // An editor that did not start is reported; the watch then ends at its first tick.
    if (!m_editor)
        Dialogs::msgBox(error.isEmpty() ? QStringLiteral("无法打开模板编辑文档。") : error, Dialogs::Style::Exclamation,
                        QStringLiteral("出错了"), this);
    // The timer starts even without an editor; its first tick then finds none and closes the
    // window.
    Timer1->setEnabled(true);
}

void frmSelectObject_word::WriteWordFieldsFile(const QString& fieldList)
{
    // Before any OK there is no kind, so nothing is written.
    if (m_kind < 0)
        return;
    // The folder and file are looked up without regard to case, so an existing "Template" folder
    // or file is reused as spelt on disk.
    const QString folder = Paths::findCaseInsensitive(Paths::join(UserFolder, QStringLiteral("template")));
    const QString file =
        Paths::findCaseInsensitive(Paths::join(folder, QString::fromLatin1(kFieldListKinds[m_kind].file)));
    // The result of the write is not checked here.
    WordFieldListFile::write(file, QString::fromLatin1(kFieldListKinds[m_kind].section), fieldList, Clock::now());
}

void frmSelectObject_word::cmdCancel_Click()
{
    Windows::unload(kSelectObjectWordName);
}

void frmSelectObject_word::Timer1_Timer()
{
    // While the editor still runs, the window keeps waiting for the next tick.
    if (m_editor && m_editor->isRunning())
        return;
    // The timer stops before the message box so no further tick fires while it is shown.
    Timer1->setEnabled(false);
    Dialogs::msgBox(QStringLiteral("文档模板设计窗口已经关闭，请在系统设置-模板套打中指定模板路径。") + Blanks(4),
                    Dialogs::Style::Information, QStringLiteral("提示"), this);
    m_editor.reset();
    // The window unloads before the settings window is requested, so the chooser is gone when it
    // opens.
    Windows::unload(kSelectObjectWordName);
    frmMain::RequestOptions();
}
