/*
 * Builds the alarm editor and keeps it in step with the alarm file through modNoticeRing. The
 * window has two views, decided only by where frame2 stands: in note view the frame sits below the
 * visible area, in list view it is raised over the note fields at Label1's height, and
 * cmdList_Click moves between them. cmdSet_Click checks the time and stores the note,
 * cmdRemove_Click removes the clicked row, and after each change the list, when shown, and today's
 * alarms are refilled.
 */
#include "tools/frmSetEvent.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "tools/TodaysAlarms.h"
#include "tools/modNoticeRing.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const Windows::Registrar setEventRegistrar(QStringLiteral("frmSetEvent"), Windows::Kind::Child,
                                           [] { return new frmSetEvent; });

// Counted on the trimmed note; txtEvent_Change cuts longer text to this length.
constexpr int kMaxNote = 200;
constexpr int kNoteListTop = 2800;  // frame2 in note view: below the window's visible area
// Writes 16 characters; cmdSet_Click demands exactly that length as well as a valid parse.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

}  // namespace

frmSetEvent::frmSetEvent()
{
    setObjectName(QStringLiteral("frmSetEvent"));
    setWindowTitle(QStringLiteral("提醒记事"));
    setFixedSize(Twips::toPixels(6360), Twips::toPixels(2790));

    Label1 = modGeneral::NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("记事："),
                                    Twips::rect(120, 120, 1200, 255));
    txtEvent = new QPlainTextEdit(this);
    txtEvent->setObjectName(QStringLiteral("txtEvent"));
    txtEvent->setGeometry(Twips::rect(120, 390, 4815, 1095));
    Check1 = new QCheckBox(QStringLiteral("定时提醒"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(Twips::rect(120, 1560, 1800, 285));
    Check1->setChecked(true);
    Label2 = modGeneral::NamedLabel(this, QStringLiteral("Label2"), QStringLiteral("闹铃时间"),
                                    Twips::rect(120, 1950, 960, 255));
    txtTime = new QLineEdit(this);
    txtTime->setObjectName(QStringLiteral("txtTime"));
    txtTime->setGeometry(Twips::rect(1140, 1905, 2400, 315));
    Label3 = modGeneral::NamedLabel(this, QStringLiteral("Label3"), QStringLiteral("音乐"),
                                    Twips::rect(120, 2385, 960, 255));
    txtMusic = new QLineEdit(this);
    txtMusic->setObjectName(QStringLiteral("txtMusic"));
    txtMusic->setGeometry(Twips::rect(1140, 2340, 3375, 315));
    cmdBrowse = modGeneral::NamedButton(this, "cmdBrowse", QStringLiteral("?"), Twips::rect(4575, 2340, 360, 315));

    cmdSet = modGeneral::NamedButton(this, "cmdSet", QStringLiteral("设  置"), Twips::rect(5100, 390, 1095, 375));
    // Enabled by txtEvent_Change only while the note holds more than blanks.
    cmdSet->setEnabled(false);
    cmdList = modGeneral::NamedButton(this, "cmdList", QStringLiteral("列  表"), Twips::rect(5100, 870, 1095, 375));
    cmdRemove =
        modGeneral::NamedButton(this, "cmdRemove", QStringLiteral("删  除"), Twips::rect(5100, 1350, 1095, 375));
    cmdRemove->setVisible(false);
    cmdClose = modGeneral::NamedButton(this, "cmdClose", QStringLiteral("关  闭"), Twips::rect(5100, 2280, 1095, 375));

    // The list frame covers the note, time and tune fields when raised, never the buttons.
    frame2 = new QGroupBox(QStringLiteral("有效的事务记录"), this);
    frame2->setObjectName(QStringLiteral("frame2"));
    frame2->setGeometry(Twips::rect(120, kNoteListTop, 4815, 2535));
    frame2->setAutoFillBackground(true);
    ListView1 = new QTreeWidget(frame2);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("提醒时间"), QStringLiteral("提醒内容")});
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnWidth(0, Twips::toPixels(1800));
    auto* frameLayout = new QVBoxLayout(frame2);
    frameLayout->addWidget(ListView1);

    connect(txtEvent, &QPlainTextEdit::textChanged, this, &frmSetEvent::txtEvent_Change);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmSetEvent::cmdBrowse_Click);
    connect(cmdSet, &QPushButton::clicked, this, &frmSetEvent::cmdSet_Click);
    connect(cmdList, &QPushButton::clicked, this, &frmSetEvent::cmdList_Click);
    connect(cmdRemove, &QPushButton::clicked, this, &frmSetEvent::cmdRemove_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmSetEvent::cmdClose_Click);
    connect(ListView1, &QTreeWidget::itemClicked, this, &frmSetEvent::ListView1_ItemClick);

    Form_Load();
}

void frmSetEvent::Form_Load()
{
    const QDateTime now = Clock::now();
    // Today's date with the clock time half an hour on (past midnight that lies in the past).
    txtTime->setText(now.date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
                     now.addSecs(30 * 60).time().toString(QStringLiteral("HH:mm")));
    txtMusic->setText(modNoticeRing::DefaultTunePath());
    // Creates the alarm file with Count 0 when it is absent; an existing file is left as it is.
    modNoticeRing::EnsureNoticeFile();
}

void frmSetEvent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show frames and centres the window; a later show keeps where it was.
    if (m_centred)
        return;
    m_centred = true;
    modGeneral::FrameAndCenterChildForm(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

bool frmSetEvent::inListView() const
{
    return frame2->y() == Label1->y();
}

void frmSetEvent::txtEvent_Change()
{
    // setPlainText below emits textChanged again; this flag turns that nested call into a no-op.
    if (m_inChange)
        return;
    const QString trimmed = txtEvent->toPlainText().trimmed();
    cmdSet->setEnabled(!trimmed.isEmpty());
    // E.g. a note of 205 characters after trimming gets the message and is replaced by its first
    // 200; the surrounding blanks are dropped as well.
    if (trimmed.size() <= kMaxNote)
        return;
    m_inChange = true;
    Dialogs::msgBox(QStringLiteral("不能超过200字符。     "), Dialogs::Style::Information, QStringLiteral("提示"), this);
    txtEvent->setPlainText(trimmed.left(kMaxNote));
    // Puts the cursor after the cut text, so typing carries on at the end.
    txtEvent->moveCursor(QTextCursor::End);
    m_inChange = false;
}

void frmSetEvent::cmdBrowse_Click()
{
    const QString chosen = Dialogs::backend().openFile(this, QStringLiteral("选择音乐文件"), Paths::programFolder(),
                                                       QStringLiteral("Mid 音乐（*.mid） (*.mid)"));
    // A cancelled chooser returns an empty name and keeps the earlier pick; with none yet the
    // field shows the default tune, replacing what was typed there.
    if (!chosen.trimmed().isEmpty())
        m_chosenTune = chosen;
    txtMusic->setText(m_chosenTune.trimmed().isEmpty() ? modNoticeRing::DefaultTunePath() : m_chosenTune);
}

void frmSetEvent::cmdSet_Click()
{
    const QString t = txtTime->text().trimmed();
    const QDateTime at = QDateTime::fromString(t, kTimeFormat);
    if (t.size() != 16 || !at.isValid()) {
        Dialogs::msgBox(QStringLiteral("闹铃时间必须符合 yyyy-mm-dd hh:mm 格式，如 2000-01-01 00:01。   "),
                        Dialogs::Style::Information, QStringLiteral("错误"), this);
        return;
    }
    // Seconds count: at 10:30:20 a time of 10:30 today lies in the past and is refused.
    if (at < Clock::now()) {
        Dialogs::msgBox(QStringLiteral("闹铃时间必须设在将来。     "), Dialogs::Style::Information,
                        QStringLiteral("错误"), this);
        return;
    }
    const QString note = txtEvent->toPlainText();
    QString error;
    // SetNotice adds the alarm in time order or joins the note to one already stored at the same
    // minute; both count as success here.
    if (modNoticeRing::SetNotice(t, note, txtMusic->text(), &error) == modNoticeRing::SetResult::Failed) {
        // The note stays in its field, so nothing typed is lost.
        Dialogs::msgBox(error, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        return;
    }
    // Clearing emits textChanged, which disables cmdSet until a new note is typed.
    txtEvent->clear();
    // The list is refilled only when it is on show; cmdList_Click fills it whenever it is raised.
    if (inListView())
        fillList();
    rebuildTodaysAlarms();
}

void frmSetEvent::cmdList_Click()
{
    if (!inListView()) {
        frame2->move(frame2->x(), Label1->y());
        frame2->raise();
        cmdList->setText(QStringLiteral("记  事"));
        fillList();
    } else {
        frame2->move(frame2->x(), Twips::toPixels(kNoteListTop));
        cmdList->setText(QStringLiteral("列  表"));
        ListView1->clear();
    }
    cmdRemove->setVisible(inListView());
    // Disabled until a row is clicked, as the rows were just refilled or cleared.
    cmdRemove->setEnabled(false);
}

void frmSetEvent::fillList()
{
    ListView1->clear();
    for (const modNoticeRing::NoticeEvent& e : modNoticeRing::ReadNoticeEvents())
        new QTreeWidgetItem(ListView1, {e.Time, e.Content});
}

void frmSetEvent::ListView1_ItemClick(QTreeWidgetItem* item)
{
    // Rows count from 1, e.g. the third row gives 3; a click that leaves the row unselected keeps
    // the earlier choice.
    if (item && item->isSelected())
        m_selected = ListView1->indexOfTopLevelItem(item) + 1;
    cmdRemove->setEnabled(m_selected > 0);
}

void frmSetEvent::cmdRemove_Click()
{
    // Guards against a choice that no longer fits the rows on show.
    if (m_selected <= 0 || m_selected > ListView1->topLevelItemCount())
        return;
    // The event chosen goes from the file as it stands now, found by its time, its note and
    // how many equal ones the list shows above it: of two events at one minute the other stays,
    // and an alarm that rang or was added since the list was filled is neither brought back nor lost.
    const QTreeWidgetItem* chosen = ListView1->topLevelItem(m_selected - 1);
    int occurrence = 0;
    // E.g. rows A, B, A with the third chosen give occurrence 1, so the second matching section of
    // the file is removed.
    for (int i = 0; i < m_selected - 1; ++i) {
        const QTreeWidgetItem* above = ListView1->topLevelItem(i);
        occurrence += above->text(0) == chosen->text(0) && above->text(1) == chosen->text(1) ? 1 : 0;
    }
    QString error;
    if (!modNoticeRing::RemoveNotice(chosen->text(0), chosen->text(1), occurrence, &error))
        Dialogs::msgBox(error, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
    // Refilled even when removing failed, so the rows show the file as it stands.
    fillList();
    rebuildTodaysAlarms();
    // The refilled rows may no longer match the old m_selected, so a new click is needed.
    cmdRemove->setEnabled(false);
}

void frmSetEvent::cmdClose_Click()
{
    Windows::unload(QStringLiteral("frmSetEvent"));
}

void frmSetEvent::rebuildTodaysAlarms()
{
    // Nothing to do when no alarm list exists; otherwise it is rebuilt for the current time.
    if (TodaysAlarms* alarms = TodaysAlarms::current())
        alarms->rebuild(Clock::now());
}
