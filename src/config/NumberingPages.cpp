// The numbering-rule page and the class-code page of the settings window.
#include "config/ClassLists.h"
#include "config/NumberingRules.h"
#include "config/OptionPages.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {

// The distance of one class-code row from the next (twips).
constexpr int kRowPitch = 350;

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
    const bool design[] = {false, false, true, true, false, true};
    for (int i = 0; i < 6; ++i) {
        const QRect r = i < 5 ? Twips::rect(150 + (i % 3) * 2500, 1150 + (i / 3) * 400, 2400, 300)
                              : Twips::rect(150, 2000, 5000, 300);
        chk[static_cast<size_t>(i)] =
            check(format, modGeneral::ArrayName("chk", i), QString::fromUtf8(captions[i]), r, design[i]);
        connect(chk[static_cast<size_t>(i)], &QCheckBox::toggled, this, [this, i] { chk_Click(i); });
    }
    // The year before the serial and numbering across years exclude each other.
    connect(chkAroundSetNo, &QCheckBox::toggled, this, [this](bool on) {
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
    if ((index == 2 || index == 3 || index == 5) && !chk[static_cast<size_t>(index)]->isChecked()) {
        chk[static_cast<size_t>(index)]->setChecked(true);  // runs this handler again
        return;
    }
    Q_EMIT partsChanged();
    std::array<bool, 5> ticked{};
    for (size_t i = 0; i < 5; ++i)
        ticked[i] = chk[i]->isChecked();
    lblSample->setStyleSheet(QStringLiteral("color: red;"));
    lblSample->setText(QStringLiteral("示例：") + NumberingRules::SampleText(ticked));
}

void NumberingPage::UpDown1_Change(int step)
{
    const int n = NumberingRules::DigitCount(txtNoDigitsCount->text());
    txtNoDigitsCount->setText(QString::number(n < 0 ? 1 : qBound(1, n + step, 32767)));
}

bool NumberingPage::validate(QString* message) const
{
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
    txtLinkSymbol->installEventFilter(this);

    auto makeRowSet = [this](Rows& rows, const RowLook& look, int index, const QString& caption, const QRect& frameRect,
                             int viewHeight, int holdTop, int scrollHeight) {
        rows.look = look;
        auto* frame = new QGroupBox(caption, this);
        frame->setObjectName(modGeneral::ArrayName("franochild", index == 1 ? 1 : 2));
        frame->setGeometry(frameRect);
        rows.pic1 = new QWidget(frame);
        rows.pic1->setObjectName(modGeneral::ArrayName("pic1", index));
        rows.pic1->setGeometry(Twips::rect(120, 240, 3540, viewHeight));
        rows.pic2 = new QWidget(rows.pic1);
        rows.pic2->setObjectName(modGeneral::ArrayName("pic2", index));
        rows.pic2->setGeometry(Twips::rect(index == 1 ? 30 : 0, holdTop, 3240, viewHeight));
        rows.FlatScrollBar = new QScrollBar(Qt::Vertical, rows.pic1);
        rows.FlatScrollBar->setObjectName(modGeneral::ArrayName("FlatScrollBar", index));
        rows.FlatScrollBar->setGeometry(Twips::rect(3270, 0, 270, scrollHeight));
        rows.FlatScrollBar->setSingleStep(kRowPitch);
        rows.FlatScrollBar->hide();
        connect(rows.FlatScrollBar, &QScrollBar::valueChanged, this, [this, &rows](int value) {
            rows.pic2->move(rows.pic2->x(), -Twips::toPixels(value));
            if (isVisible())
                makeRowsInView(rows);
        });
    };
    makeRowSet(typeRows, {"lblTypeSymbolTip", "txtTypeSymbol", 1440, 30, 1665, 315, 60}, 1,
               QStringLiteral("第一级分类代号"), Twips::rect(150, 750, 3800, 3650), 3210, 30, 3150);
    makeRowSet(classRows, {"lblClassSymbolTip", "txtClassSymbol", 1455, 30, 1725, 330, 75}, 0,
               QStringLiteral("第二级分类代号"), Twips::rect(4050, 750, 3800, 3650), 3225, 45, 3135);
}

void ClassCodePage::BuildRows(Rows& rows, const QStringList& names)
{
    rows.rowNames = names;
    rows.rowCodes = names;
    // Rows beyond the names are removed; they are neither shown nor saved.
    while (rows.boxes.size() > names.size()) {
        delete rows.boxes.takeLast();
        delete rows.labels.takeLast();
    }
    for (int k = 0; k < rows.boxes.size(); ++k) {
        rows.labels[k]->setText(names[k] + u':');
        rows.boxes[k]->setText(names[k]);
    }
    // The holding picture fits the rows; what does not fit the viewport is the scroll range.
    const int lastTop = rows.look.boxTop + kRowPitch * qMax(0, static_cast<int>(names.size()) - 1);
    const int holdHeight = static_cast<int>((lastTop + rows.look.boxHeight) * 1.02);
    const int viewHeight = Twips::fromPixels(rows.pic1->height());
    rows.pic2->resize(rows.pic2->width(), Twips::toPixels(holdHeight));
    rows.pic2->move(rows.pic2->x(), rows.pic2->y() < 0 ? 0 : rows.pic2->y());
    const int range = qMax(0, holdHeight - viewHeight);
    rows.FlatScrollBar->setRange(0, range);
    rows.FlatScrollBar->setPageStep(viewHeight);
    rows.FlatScrollBar->setValue(0);
    rows.FlatScrollBar->setVisible(!names.isEmpty() && holdHeight > viewHeight);
    if (isVisible())
        makeRowsInView(rows);
}

void ClassCodePage::setCode(Rows& rows, int row, const QString& code)
{
    if (row < 0 || row >= rows.rowCodes.size())
        return;
    rows.rowCodes[row] = code;
    if (row < rows.boxes.size())
        rows.boxes[row]->setText(code);
}

QLineEdit* ClassCodePage::box(Rows& rows, int row)
{
    if (row < 0 || row >= rows.rowNames.size())
        return nullptr;
    makeRows(rows, row + 1);
    return rows.boxes[row];
}

void ClassCodePage::makeRows(Rows& rows, int count)
{
    for (int k = static_cast<int>(rows.boxes.size()); k < count; ++k) {
        auto* l = new QLabel(rows.pic2);
        l->setObjectName(modGeneral::ArrayName(rows.look.labelName, k));
        // Plain text, as the window's loader leaves every label it finds.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette labelColours = l->palette();
        labelColours.setColor(QPalette::WindowText, QColor(128, 0, 0));
        l->setPalette(labelColours);
        l->setGeometry(Twips::rect(0, rows.look.labelTop + kRowPitch * k, rows.look.boxLeft - 60, 300));
        l->setText(rows.rowNames[k] + u':');
        auto* b = new QLineEdit(rows.rowCodes[k], rows.pic2);
        b->setObjectName(modGeneral::ArrayName(rows.look.boxName, k));
        QPalette boxColours = b->palette();
        boxColours.setColor(QPalette::Text, QColor(128, 128, 0));
        boxColours.setColor(QPalette::Base, Qt::white);
        b->setPalette(boxColours);
        b->setGeometry(
            Twips::rect(rows.look.boxLeft, rows.look.boxTop + kRowPitch * k, rows.look.boxWidth, rows.look.boxHeight));
        b->installEventFilter(this);
        connect(b, &QLineEdit::textChanged, this, [&rows, k](const QString& text) { rows.rowCodes[k] = text; });
        // Tab goes from row to row, though the other set's rows may have been made in between.
        if (k > 0)
            QWidget::setTabOrder(rows.boxes[k - 1], b);
        l->show();
        b->show();
        rows.labels << l;
        rows.boxes << b;
    }
}

void ClassCodePage::makeRowsInView(Rows& rows)
{
    const int viewHeight = Twips::fromPixels(rows.pic1->height());
    const int bottom = rows.FlatScrollBar->value() + 2 * viewHeight;
    const int inView = bottom < rows.look.boxTop ? 0 : (bottom - rows.look.boxTop) / kRowPitch + 1;
    makeRows(rows, qMin(inView, static_cast<int>(rows.rowNames.size())));
}

void ClassCodePage::showEvent(QShowEvent* event)
{
    OptionsPage::showEvent(event);
    makeRowsInView(typeRows);
    makeRowsInView(classRows);
}

QStringList ClassCodePage::names(const Rows& rows)
{
    return rows.rowNames;
}

QStringList ClassCodePage::codes(const Rows& rows)
{
    return rows.rowCodes;
}

bool ClassCodePage::validate(QString* message) const
{
    if (txtLinkSymbol->text().trimmed().isEmpty()) {
        *message = QStringLiteral("必须指定一个连字符。     ");
        return false;
    }
    QStringList texts = {txtComp->text(), txtInorOut[0]->text(), txtInorOut[1]->text(), txtLinkSymbol->text(),
                         txtNoEndSymbol->text()};
    texts += typeRows.rowCodes;
    texts += classRows.rowCodes;
    for (const QString& text : texts)
        if (!ClassLists::IsStorableName(text.trimmed(), message)) {
            *message = QStringLiteral("代码“") + text + QStringLiteral("”无效：") + *message;
            return false;
        }
    return true;
}

bool ClassCodePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtLinkSymbol && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            txtLinkSymbol->text().trimmed().isEmpty()) {
            // From the event loop, so the box does not check itself again while the message shows.
            QTimer::singleShot(0, this, [this] {
                if (!txtLinkSymbol->text().trimmed().isEmpty())
                    return;
                Dialogs::msgBox(QStringLiteral("必须指定一个连字符。     "), Dialogs::Style::Information,
                                QStringLiteral("提示"), this);
                txtLinkSymbol->setText(QStringLiteral("-"));
            });
        }
    } else if (event->type() == QEvent::KeyPress && typeRows.boxes.contains(qobject_cast<QLineEdit*>(watched))) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        for (Rows* rows : {&typeRows, &classRows}) {
            const int k = static_cast<int>(rows->boxes.indexOf(qobject_cast<QLineEdit*>(watched)));
            const int made = static_cast<int>(rows->boxes.size());
            if (k < 0 || k < made - 1 || made == rows->rowNames.size())
                continue;
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason) {
                // Back from past the set: its last row gets the focus, as when every row is made.
                makeRows(*rows, static_cast<int>(rows->rowNames.size()));
                QTimer::singleShot(0, rows->boxes.last(),
                                   [last = rows->boxes.last()] { last->setFocus(Qt::BacktabFocusReason); });
            } else {
                // The focus reached the last row made: the next rows are made before Tab or Enter
                // moves on.
                const int perView = Twips::fromPixels(rows->pic1->height()) / kRowPitch + 1;
                makeRows(*rows, qMin(k + 1 + perView, static_cast<int>(rows->rowNames.size())));
            }
        }
    }
    return OptionsPage::eventFilter(watched, event);
}
