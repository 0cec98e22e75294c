/*
 * Shows one tip at a time, picked at random from a text file with one tip per line, in a
 * fixed-size tool window registered as child window frmTip. The constructor builds the controls
 * and then loads: it reads the start-up switch from the settings, seeds the random source from the
 * clock, and prefers the tip file in the data root over the one in the program folder. OK, Enter
 * and Esc close the window. Next picks another random tip, which may be the same one again.
 * Ticking the box writes Tips/Show at once.
 */
#include "shell/frmTip.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "core/modGeneral.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "shell/Windows.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpression>

using namespace modGeneral;

namespace {

const Windows::Registrar tipRegistrar(QStringLiteral("frmTip"), Windows::Kind::Child, [] { return new frmTip; });

const QString kTipFile = QStringLiteral("tip.txt");

// The whole number a value starts with; none gives 0.
int leadingInteger(const QString& text)
{
    // Leading spaces and a sign are allowed. For example, " 12abc" gives 12, "-3" gives -3, and
    // "abc" or an empty value gives 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QPixmap bulbPicture(int side)
{
    // The drawing is scaled to side pixels: a yellow circle in the upper part of the square and a
    // grey base under it, on white.
    QPixmap pm(side, side);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 220, 60));
    p.setPen(QPen(QColor(160, 120, 0), 1));
    p.drawEllipse(QRectF(side * 0.2, side * 0.08, side * 0.6, side * 0.6));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(side * 0.36, side * 0.68, side * 0.28, side * 0.2));
    return pm;
}

}  // namespace

frmTip::frmTip()
    : QWidget(nullptr, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmTip"));
    setWindowTitle(QStringLiteral("每日提示"));
    setFixedSize(Twips::toPixels(5715), Twips::toPixels(3345));

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(Twips::rect(120, 120, 4050, 2715));
    Picture1->setAutoFillBackground(true);
    QPalette white = Picture1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Picture1->setPalette(white);

    Image1 = new QLabel(Picture1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Twips::rect(120, 120, 480, 480));
    // The bulb is sized from Image1's pixel width, which is only known once the twips geometry
    // above has been set.
    Image1->setPixmap(bulbPicture(Image1->width()));
    Label1 = new QLabel(QStringLiteral("Ledgerkeeper"), Picture1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(Twips::rect(720, 180, 3210, 360));
    Label1->setStyleSheet(QStringLiteral("color: rgb(0,0,255); background: white;"));
    QFont title = Label1->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 2);
    Label1->setFont(title);
    lblTipText = new QLabel(Picture1);
    lblTipText->setObjectName(QStringLiteral("lblTipText"));
    lblTipText->setGeometry(Twips::rect(240, 780, 3615, 1635));
    lblTipText->setWordWrap(true);
    lblTipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTipText->setStyleSheet(QStringLiteral("background: white;"));

    cmdOK = new QPushButton(QStringLiteral("确  定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips::rect(4320, 120, 1215, 375));
    cmdOK->setDefault(true);
    cmdNextTip = new QPushButton(QStringLiteral("下一条"), this);
    cmdNextTip->setObjectName(QStringLiteral("cmdNextTip"));
    cmdNextTip->setGeometry(Twips::rect(4320, 600, 1215, 375));
    chkLoadTipsAtStartup = new QCheckBox(QStringLiteral("在启动时显示提示"), this);
    chkLoadTipsAtStartup->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    chkLoadTipsAtStartup->setGeometry(Twips::rect(120, 2925, 4050, 315));

    connect(cmdOK, &QPushButton::clicked, this, &frmTip::cmdOK_Click);
    connect(cmdNextTip, &QPushButton::clicked, this, &frmTip::cmdNextTip_Click);
    // The switch is written back also when the load sets it.
    connect(chkLoadTipsAtStartup, &QCheckBox::toggled, this, &frmTip::chkLoadTipsAtStartup_Click);

    // The load runs after the toggled connection is made, so a Show of 1 both ticks the box and
    // writes 1 back. A box left unticked writes nothing.
    Form_Load();
}

void frmTip::Form_Load()
{
    // Only a value whose leading number is 1 ticks the box; 0, 2 or a value with no number leaves
    // it unticked.
    if (leadingInteger(ReadIni(QStringLiteral("Tips"), QStringLiteral("Show"))) == 1)
        chkLoadTipsAtStartup->setChecked(true);
    m_random.seed(static_cast<quint32>(Clock::now().toMSecsSinceEpoch()));
    // The clerk's own tip file lives in the data root, since an installed program folder belongs
    // to root; without one the tips the program brings are shown.
    const QString own = Paths::findCaseInsensitive(Paths::join(Paths::dataRoot(), kTipFile));
    const QString brought = Paths::findCaseInsensitive(Paths::join(Paths::programFolder(), kTipFile));
    QString unread;
    // A false result with unread still empty means there was no usable file path, so the text on
    // making a tip file is shown. unread is set only when a file exists but could not be read.
    if (!LoadTips(QFileInfo(own).isFile() ? own : brought, &unread)) {
        if (!unread.isEmpty())
            Dialogs::msgBox(unread, Dialogs::Style::Exclamation, QStringLiteral("错误"), this);
        else
            lblTipText->setText(QStringLiteral("未找到文件 ") + kTipFile +
                                QStringLiteral("。\r\n\r\n创建文本文件名为 ") + kTipFile +
                                QStringLiteral(" 使用文本编辑器每行写一条提示。 然后将它存放在数据文件夹 ") +
                                BreakablePath(Paths::dataRoot()) + QStringLiteral(" 中。"));
    }
}

void frmTip::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Framing and centring happen on the first show only, so showing the window again does not
    // move it back.
    if (m_centred)
        return;
    m_centred = true;
    FrameAndCenterChildForm(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

bool frmTip::LoadTips(const QString& path, QString* unread)
{
    // An empty path returns false and leaves unread untouched, which the caller treats as having
    // no tip file.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // A file that could not be read whole shows no tips, and says why.
    QByteArray bytes;
    if (!Files::readWhole(path, &bytes)) {
        if (unread)
            *unread = Files::lastFailureText(QStringLiteral("提示未能读入"));
        return false;
    }
    // One tip per line, an empty line too; a last line end opens no further line.
    QStringList lines = CodePage::toUnicode(bytes).split(u'\n');
    // For example, "a\r\n\r\nb\r\n" splits into "a\r", "\r", "b\r" and ""; the trailing "" is
    // dropped and each \r is chopped, which leaves the three tips "a", "" and "b". An empty file
    // leaves no tips.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // Any earlier list is replaced, and a new random tip is chosen straight away.
    m_tips = lines;
    ShowRandomTip();
    return true;
}

void frmTip::ShowRandomTip()
{
    // generateDouble lies in [0,1), so truncation gives a 1-based index from 1 to the tip count.
    // With 5 tips, 0.99 gives 5.95 and so 5, while 0.0 gives 1. An empty list gives 1, which
    // DisplayCurrentTip rejects.
    m_current = static_cast<int>(m_random.generateDouble() * m_tips.size() + 1);
    DisplayCurrentTip();
}

void frmTip::DisplayCurrentTip()
{
    // The index is 1-based. When the list is empty or the index is out of range, the label keeps
    // its old text.
    if (!m_tips.isEmpty() && m_current >= 1 && m_current <= m_tips.size())
        lblTipText->setText(m_tips[m_current - 1]);
}

void frmTip::cmdOK_Click()
{
    close();
}

void frmTip::cmdNextTip_Click()
{
    ShowRandomTip();
}

void frmTip::chkLoadTipsAtStartup_Click()
{
    // This runs on every toggle, by the clerk or by the load, so the setting follows the box
    // without waiting for OK.
    WriteIni(QStringLiteral("Tips"), QStringLiteral("Show"),
             chkLoadTipsAtStartup->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmTip::keyPressEvent(QKeyEvent* event)
{
    // OK is the default and the cancel button: Enter and Esc press it.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // These keys are handled here and not passed on to the base handler.
        cmdOK_Click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
