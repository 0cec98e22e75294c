// The numbering-rule page and the class-code page of the settings window.
#include "config/CodeRowList.h"
#include "config/NumberingRules.h"
#include "config/OptionPages.h"

#include "core/ClassListNames.h"
#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// The rect is already in pixels; callers convert from twips with Twips::rect.
QLineEdit* codeBox(QWidget* parent, const QString& name, const QRect& rect, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(rect);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

}  // namespace

// ---- fraNew(2) ----

NumberingPage::NumberingPage(QWidget* parent)
    : OptionsPage(2, QStringLiteral("自动编号规则"), parent)
{
    auto* rule = new QGroupBox(QStringLiteral("文件编号规则"), this);
    rule->setObjectName(QStringLiteral("franochild(5)"));
    rule->setGeometry(Twips::rect(150, 250, 7700, 1500));
    // The state is set before any toggled connection exists, so no handler runs while the page is
    // built.
    auto check = [](QWidget* p, const QString& name, const QString& caption, const QRect& r, bool on) {
        auto* c = new QCheckBox(caption, p);
        c->setObjectName(name);
        c->setGeometry(r);
        c->setChecked(on);
        return c;
    };
    chkAutoSet = check(rule, QStringLiteral("chkAutoSet"), QStringLiteral("自动设置登记编号"), Twips::rect(150, 300, 2400, 300), true);
    auto* short1 = new QLabel(QStringLiteral("编号不足"), rule);
    short1->setGeometry(Twips::rect(2800, 320, 900, 300));
    // The box is read-only: the count changes only through the two arrow buttons, which keep it
    // between 1 and 32767.
    txtNoDigitsCount = new QLineEdit(QStringLiteral("3"), rule);
    txtNoDigitsCount->setObjectName(QStringLiteral("txtNoDigitsCount"));
    txtNoDigitsCount->setGeometry(Twips::rect(3700, 290, 450, 315));
    txtNoDigitsCount->setReadOnly(true);
    txtNoDigitsCount->setAlignment(Qt::AlignCenter);
    txtNoDigitsCount->setStyleSheet(QStringLiteral("font-weight: bold; color: blue;"));
    UpDown1Up = new QToolButton(rule);
    UpDown1Up->setObjectName(QStringLiteral("UpDown1Up"));
    UpDown1Up->setArrowType(Qt::UpArrow);
    UpDown1Up->setGeometry(Twips::rect(4170, 290, 240, 158));
    UpDown1Down = new QToolButton(rule);
    UpDown1Down->setObjectName(QStringLiteral("UpDown1Down"));
    UpDown1Down->setArrowType(Qt::DownArrow);
    UpDown1Down->setGeometry(Twips::rect(4170, 448, 240, 158));
    auto* short2 = new QLabel(QStringLiteral("位时编号前以 0 补足"), rule);
    short2->setGeometry(Twips::rect(4450, 320, 2400, 300));
    chkInsertYear = check(rule, QStringLiteral("chkInsertYear"), QStringLiteral("数字前插入年份"), Twips::rect(150, 800, 2400, 300), true);
    chkAroundSetNo = check(rule, QStringLiteral("chkAroundSetNo"), QStringLiteral("跨年度连续编号"), Twips::rect(2800, 800, 2400, 300), false);

    auto* format = new QGroupBox(QStringLiteral("文件自动编号格式"), this);
    format->setObjectName(QStringLiteral("Frame2"));
    format->setGeometry(Twips::rect(150, 1850, 7700, 2750));
    auto* hint = new QLabel(QStringLiteral("提示：基类是指“收”、“发”两个基本类，子类即您在基本类下划分的类别。"), format);
    hint->setGeometry(Twips::rect(150, 300, 7400, 300));
    lblSample = new QLabel(QStringLiteral("单击复选框可查看示例"), format);
    lblSample->setObjectName(QStringLiteral("lblSample"));
    lblSample->setGeometry(Twips::rect(150, 700, 7400, 300));
    lblSample->setStyleSheet(QStringLiteral("color: green;"));
    const char* captions[] = {"1. 单位代码", "2. 基类代码", "3. 子类代码", "4. 编号", "5. 结束符", "上述代码之间以连字符连接"};
    // Parts 3 and 4 and the hyphen option start ticked; chk_Click keeps these three, indices 2, 3
    // and 5, ticked.
    const bool design[] = {false, false, true, true, false, true};
    for (int i = 0; i < 6; ++i) {
        // The five parts lie in rows of three, 2500 twips apart. Index 4 lands at x 2650, y 1550,
        // and the hyphen option takes its own wider line below.
        const QRect r = i < 5 ? Twips::rect(150 + (i % 3) * 2500, 1150 + (i / 3) * 400, 2400, 300)
                              : Twips::rect(150, 2000, 5000, 300);
        chk[static_cast<size_t>(i)] =
            check(format, modGeneral::ArrayName("chk", i), QString::fromUtf8(captions[i]), r, design[i]);
        // The index is captured by value, so each box reports its own part.
        connect(chk[static_cast<size_t>(i)], &QCheckBox::toggled, this, [this, i] { chk_Click(i); });
    }
    // The year before the serial and numbering across years exclude each other.
    connect(chkAroundSetNo, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking changes nothing. The setChecked(false) below fires the other box's toggled
        // with false, which also changes nothing, so the pair cannot loop.
        if (on)
            chkInsertYear->setChecked(false);
    });
    connect(chkInsertYear, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkAroundSetNo->setChecked(false);
    });
    connect(UpDown1Up, &QToolButton::clicked, this, [this] { UpDown1_Change(1); });
    connect(UpDown1Down, &QToolButton::clicked, this, [this] { UpDown1_Change(-1); });
}

void NumberingPage::chk_Click(int index)
{
    // Unticking index 2, 3 or 5 ticks the box back. The nested call then does the emit and the
    // sample update, so each happens once per click.
    if ((index == 2 || index == 3 || index == 5) && !chk[static_cast<size_t>(index)]->isChecked()) {
        chk[static_cast<size_t>(index)]->setChecked(true);  // runs this handler again
        return;
    }
    Q_EMIT partsChanged();
    // Only the five code parts feed the sample; the hyphen option is not read here.
    std::array<bool, 5> ticked{};
    for (size_t i = 0; i < 5; ++i)
        ticked[i] = chk[i]->isChecked();
    // The sample turns from the green hint to red once any box changes.
    lblSample->setStyleSheet(QStringLiteral("color: red;"));
    lblSample->setText(QStringLiteral("示例：") + NumberingRules::SampleText(ticked));
}

void NumberingPage::UpDown1_Change(int step)
{
    const int n = NumberingRules::DigitCount(txtNoDigitsCount->text());
    // An unreadable count resets to 1. Otherwise the step is clamped, so 1 − 1 stays 1 and 32767 +
    // 1 stays 32767.
    txtNoDigitsCount->setText(QString::number(n < 0 ? 1 : qBound(1, n + step, 32767)));
}

bool NumberingPage::validate(QString* message) const
{
    // Rejects any text DigitCount cannot read as a whole number from 1 to 32767.
    if (NumberingRules::DigitCount(txtNoDigitsCount->text()) < 0) {
        *message = QStringLiteral("编号位数必须是一个正整数！");
        return false;
    }
    return true;
}

// ---- fraNew(3) ----

ClassCodePage::ClassCodePage(QWidget* parent)
    : OptionsPage(3, QStringLiteral("文件分类识别码"), parent)
{
    // Each entry holds the label caption, the box's object name and its initial text.
    const struct {
        const char* caption;
        const char* name;
        const char* text;
    } top[] = {{"单位", "txtComp", "txtComp"},
               {"收文", "txtInorOut(0)", "txtInorOut(0)"},
               {"发文", "txtInorOut(1)", "txtInorOut(1)"},
               {"代码连字符", "txtLinkSymbol", "-"},
               {"编号结束符", "txtNoEndSymbol", "号"}};
    QLineEdit* boxes[5] = {};
    // left runs across the row in twips: 220 per caption character, a 60 gap, the 600 box, then
    // 120. Example: a two-character first label spans 150 to 590, its box starts at 650 and the
    // next label at 1370.
    int left = 150;
    for (int i = 0; i < 5; ++i) {
        const QString caption = QString::fromUtf8(top[i].caption);
        const int labelWidth = static_cast<int>(caption.size()) * 220;
        auto* l = new QLabel(caption, this);
        l->setGeometry(Twips::rect(left, 300, labelWidth, 300));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        left += labelWidth + 60;
        boxes[i] = codeBox(this, QLatin1String(top[i].name), Twips::rect(left, 280, 600, 315), QString::fromUtf8(top[i].text));
        left += 600 + 120;
    }
    txtComp = boxes[0];
    txtInorOut = {boxes[1], boxes[2]};
    txtLinkSymbol = boxes[3];
    txtNoEndSymbol = boxes[4];
    // Losing the focus with a blank hyphen is answered in eventFilter.
    txtLinkSymbol->installEventFilter(this);

    auto makeRowSet = [this](int index, const CodeRowList::Look& look, const QString& caption, const QRect& frameRect,
                             int viewHeight, int viewLeft) {
        auto* frame = new QGroupBox(caption, this);
        // Index 1 gets frame franochild(1) and any other index franochild(2); the index also names
        // the list's viewport and bar.
        frame->setObjectName(modGeneral::ArrayName("franochild", index == 1 ? 1 : 2));
        frame->setGeometry(frameRect);
        return new CodeRowList(index, look, QRect(120, 240, 3540, viewHeight), viewLeft, frame);
    };
    // The first-level list uses index 1 and the second-level list index 0; their box placement and
    // viewport offset differ slightly.
    typeRows = makeRowSet(1, {"lblTypeSymbolTip", "txtTypeSymbol", 1440, 60, 1665, 315, 90}, QStringLiteral("第一级分类代号"),
                          Twips::rect(150, 750, 3800, 3650), 3210, 30);
    classRows = makeRowSet(0, {"lblClassSymbolTip", "txtClassSymbol", 1455, 75, 1725, 330, 120}, QStringLiteral("第二级分类代号"),
                           Twips::rect(4050, 750, 3800, 3650), 3225, 0);
}

void ClassCodePage::followNames(CodeRowList* rows, const QStringList& names, const QHash<QString, QString>& renamedFrom)
{
    // Unchanged names leave the codes being edited alone.
    if (names == rows->names())
        return;
    // Otherwise each new name keeps its old row's code, following renamedFrom back to an old name,
    // and a name without a code gets itself.
    rows->setRows(names, NumberingRules::CodesByName(names, rows->names(), rows->codes(), renamedFrom));
}

bool ClassCodePage::validate(QString* message) const
{
    // The hyphen must not be blank. Beyond that, each trimmed code goes through IsStorableName,
    // and the first failure prefixes its message with the untrimmed text.
    if (txtLinkSymbol->text().trimmed().isEmpty()) {
        *message = QStringLiteral("必须指定一个连字符。     ");
        return false;
    }
    QStringList texts = {txtComp->text(), txtInorOut[0]->text(), txtInorOut[1]->text(), txtLinkSymbol->text(),
                         txtNoEndSymbol->text()};
    texts += typeRows->codes();
    texts += classRows->codes();
    for (const QString& text : texts)
        if (!ClassLists::IsStorableName(text.trimmed(), message)) {
            *message = QStringLiteral("代码“") + text + QStringLiteral("”无效：") + *message;
            return false;
        }
    return true;
}

QString ClassCodePage::state() const
{
    // The row lists' boxes show rows of the data by turns: the data itself is the state.
    QStringList parts = {txtComp->text(), txtInorOut[0]->text(), txtInorOut[1]->text(), txtLinkSymbol->text(),
                         txtNoEndSymbol->text()};
    // The names join the codes in the state, so renaming a row changes it as well.
    for (const CodeRowList* rows : {typeRows, classRows})
        parts << rows->names() << rows->codes();
    return parts.join(QChar(u'\n'));
}

bool ClassCodePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtLinkSymbol && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to another window or a popup is ignored, so switching away brings no message.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            txtLinkSymbol->text().trimmed().isEmpty()) {
            // From the event loop, so the box does not check itself again while the message shows.
            QTimer::singleShot(0, this, [this] {
                // The text is checked again because it may have been filled in between the focus
                // change and the timer.
                if (!txtLinkSymbol->text().trimmed().isEmpty())
                    return;
                Dialogs::msgBox(QStringLiteral("必须指定一个连字符。     "), Dialogs::Style::Information,
                                QStringLiteral("提示"), this);
                txtLinkSymbol->setText(QStringLiteral("-"));
            });
        }
    }
    // Events always go on to the base filter, so the box still gets its focus-out.
    return OptionsPage::eventFilter(watched, event);
}
