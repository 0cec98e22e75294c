#include "StartupFixture.h"

#include "core/WindowUtils.h"
#include "core/modResizeForm.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMargins>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace modResizeForm;

namespace {

// A window laid out in pixels that are whole twips: a label and a combo box.
struct Layout {
    QWidget window;
    QLabel* label;
    QComboBox* combo;
    Layout()
    {
        window.resize(400, 300);
        label = new QLabel(QStringLiteral("标签"), &window);
        label->setObjectName(QStringLiteral("lblCaption"));
        label->setGeometry(20, 60, 100, 20);  // twips 300, 900, 1500 x 300
        QFont f = label->font();
        f.setPointSizeF(9);
        label->setFont(f);
        combo = new QComboBox(&window);
        combo->setObjectName(QStringLiteral("cobType"));
        combo->setGeometry(20, 100, 100, 22);
    }
};

}  // namespace

class WindowUtilsTest : public StartupFixture
{
protected:
    void TearDown() override
    {
        modGeneral::MainWindow = nullptr;
        FirstFit = false;
        ResizeArmed = false;
        StartupFixture::TearDown();
    }
};

TEST_F(WindowUtilsTest, ControlsScaleByTheFactorsWithTheVerticalCorrection)
{
    const struct {
        float factor;
        double c;
    } cases[] = {{1.28f, 1.05}, {0.8f, 0.95}, {1.0f, 1.0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.factor);
        Layout l;
        FirstFit = false;
        const int comboHeight = l.combo->height();
        EXPECT_FLOAT_EQ(VerticalCorrection(k.factor), static_cast<float>(k.c));
        ScaleControls(k.factor, k.factor, &l.window);

        const QRectF t = ControlTwips(l.label);
        EXPECT_NEAR(t.left(), 300 * k.factor, 0.01);
        EXPECT_NEAR(t.top(), 900 * k.factor * k.c, 0.01);
        EXPECT_NEAR(t.width(), 1500 * k.factor, 0.01);
        EXPECT_NEAR(t.height(), 300 * k.factor * k.c, 0.01);
        EXPECT_EQ(l.label->geometry(), QRect(qRound(20 * k.factor), qRound(60 * k.factor * k.c), qRound(100 * k.factor),
                                             qRound(20 * k.factor * k.c)));
        EXPECT_NEAR(l.label->font().pointSizeF(), 9 * k.factor, 0.01);
        // A combo box is scaled as the text boxes beside it: with the correction, and its height too.
        EXPECT_NEAR(ControlTwips(l.combo).top(), 1500 * k.factor * k.c, 0.01);
        EXPECT_NEAR(ControlTwips(l.combo).height(), 330 * k.factor * k.c, 0.01);
        EXPECT_EQ(l.combo->height(), qRound(comboHeight * k.factor * k.c));
        EXPECT_EQ(l.window.size(), QSize(400, 300));  // not a fit: the window stays
    }
}

TEST_F(WindowUtilsTest, RepeatedScalingKeepsExactTwips)
{
    Layout l;
    FirstFit = false;
    for (int i = 0; i < 5; ++i) {
        ScaleControls(1.1f, 1.0f, &l.window);
        ScaleControls(1.0f / 1.1f, 1.0f, &l.window);
    }
    EXPECT_NEAR(ControlTwips(l.label).left(), 300, 0.01);
    EXPECT_EQ(l.label->geometry(), QRect(20, 60, 100, 20));
}

// A window lower than its controls pulls them up and shortens them by one factor (a child window
// framed at its own size before it is maximised); given its height back it puts them back down,
// no further than they were placed.
TEST_F(WindowUtilsTest, ControlsPulledUpInALowWindowGoBackDownAsItGrows)
{
    Layout l;
    const QRect label = l.label->geometry();
    const QRect combo = l.combo->geometry();
    // The lowest control ends at 122 pixels; 61 pixels of room pull everything up by half.
    l.window.resize(400, 62);
    KeepControlsInside(&l.window);
    EXPECT_EQ(l.label->geometry(), QRect(20, 30, 100, 10));
    EXPECT_EQ(l.combo->geometry(), QRect(20, 50, 100, 11));

    l.window.resize(400, 92);
    KeepControlsInside(&l.window);
    EXPECT_LE(l.combo->geometry().bottom(), 91);
    EXPECT_GT(l.combo->geometry().bottom(), 85);

    l.window.resize(400, 300);
    KeepControlsInside(&l.window);
    EXPECT_EQ(l.label->geometry(), label);
    EXPECT_EQ(l.combo->geometry(), combo);
}

// A control in a box is pulled up no further than the bottom of the box's title, which keeps its
// font and so its height (the register windows' class tree under its caption): it keeps its
// bottom, and goes back to its place as the window grows.
TEST_F(WindowUtilsTest, AControlPulledUpInABoxStaysBelowTheBoxsTitle)
{
    QWidget window;
    window.resize(400, 500);
    auto* box = new QGroupBox(QStringLiteral("发文 在库记录一览"), &window);
    box->setObjectName(QStringLiteral("Frame4"));
    box->setGeometry(4, 2, 220, 482);
    QFont f = box->font();
    f.setPointSizeF(12);
    box->setFont(f);
    auto* tree = new QTreeWidget(box);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setGeometry(6, 24, 208, 458);
    const QRect placed = tree->geometry();
    const int title = QFontMetrics(f).height();
    ASSERT_GE(placed.top(), title);

    for (const int height : {280, 140, 500}) {
        SCOPED_TRACE(height);
        window.resize(400, height);
        KeepControlsInside(&window);
        EXPECT_GE(tree->y(), title);
        EXPECT_LE(tree->geometry().bottom(), box->height());
        EXPECT_LE(box->geometry().bottom(), height - 1);
    }
    EXPECT_EQ(tree->geometry(), placed);
}

// A tab's page whose layout needs more height than the scaling gives it: its layouts close up
// their margins and spacing first, and only if that is not enough its texts take a smaller font;
// either way the layout fits and no text is squeezed below its lines' height. Given the height
// back, the page is as it was.
TEST_F(WindowUtilsTest, APageShortOfHeightClosesUpItsLayoutThenMakesItsTextsSmaller)
{
    QWidget window;
    window.resize(600, 500);
    auto* tabs = new QTabWidget(&window);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    tabs->setGeometry(10, 10, 400, 400);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("fraBrief"));
    tabs->addTab(page, QStringLiteral("摘要"));
    auto* layout = new QVBoxLayout(page);
    auto* note = new QLabel(QStringLiteral("填列下列信息时禁止使用半角逗号，否则将出现难以预期的错误！"), page);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    layout->addWidget(note);
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(QStringLiteral("附件主题"), page);
        caption->setObjectName(QStringLiteral("lblCaption") + QString::number(i));
        layout->addWidget(caption);
    }
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    FirstFit = false;
    ScaleControls(1.0f, 1.0f, &window);
    QApplication::processEvents();
    const QMargins margins = layout->contentsMargins();
    const QFont font = note->font();
    const int tabBar = tabs->height() - page->height();
    const int needs = layout->totalMinimumHeightForWidth(page->width());
    ASSERT_GT(margins.top(), 2);

    const auto pageHeight = [&](int height) {
        tabs->resize(tabs->width(), height + tabBar);
        QApplication::processEvents();
        ASSERT_EQ(page->height(), height);
    };
    const auto expectWhole = [&] {
        EXPECT_LE(layout->totalMinimumHeightForWidth(page->width()), page->height());
        EXPECT_LE(note->heightForWidth(note->width()), note->height() + 1);
        for (const QLabel* caption : page->findChildren<QLabel*>())
            EXPECT_GE(caption->height(), caption->fontMetrics().height()) << caption->objectName().toStdString();
    };

    // A little short: the margins close up, the texts keep their size.
    pageHeight(needs - 6);
    expectWhole();
    EXPECT_LT(layout->contentsMargins().top(), margins.top());
    EXPECT_EQ(note->font(), font);

    // Far too short for that: the texts are smaller, down to no less than half.
    pageHeight(needs * 2 / 3);
    expectWhole();
    EXPECT_LT(note->font().pointSizeF(), font.pointSizeF());
    EXPECT_GE(note->font().pointSizeF(), font.pointSizeF() / 2);
    EXPECT_LT(page->findChild<QLabel*>(QStringLiteral("lblCaption0"))->font().pointSizeF(), font.pointSizeF());

    pageHeight(needs + 40);
    EXPECT_EQ(layout->contentsMargins(), margins);
    EXPECT_EQ(note->font(), font);
}

TEST_F(WindowUtilsTest, AFitScalesTheWindowAndTheFirstResizeOnlyArms)
{
    Layout l;
    l.window.show();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    FitFormToScreen(&l.window);
    EXPECT_TRUE(FirstFit);
    EXPECT_FLOAT_EQ(ScaleRatioX, screen.width() / 800.0f);
    EXPECT_FLOAT_EQ(ScaleRatioY, screen.height() / 600.0f);
    EXPECT_EQ(GetScreenResolution(&l.window), QString::number(screen.width()) + u':' + QString::number(screen.height()));
    EXPECT_EQ(LastFormWidth, l.window.frameGeometry().width() * 15);

    const QRect before = l.label->geometry();
    l.window.resize(l.window.width() * 2, l.window.height());
    RescaleOnResize(&l.window);
    EXPECT_TRUE(ResizeArmed);
    EXPECT_EQ(l.label->geometry(), before);

    const int lastWidth = LastFormWidth;
    l.window.resize(l.window.width() + 100, l.window.height());
    RescaleOnResize(&l.window);
    EXPECT_FALSE(FirstFit);
    EXPECT_NEAR(ScaleRatioX, static_cast<float>(l.window.frameGeometry().width() * 15) / lastWidth, 1e-6);
    EXPECT_GT(l.label->width(), before.width());
}

TEST_F(WindowUtilsTest, CentringAChildLargerThanTheMainWindowGivesANegativePlace)
{
    QWidget main;
    main.resize(300, 200);
    main.move(100, 100);
    main.show();
    QWidget child;
    child.resize(400, 260);
    child.show();
    modGeneral::CenterChildForm(&main, &child);
    const QSize outer = child.frameGeometry().size();
    EXPECT_EQ(child.pos(), main.mapToGlobal(QPoint(0, 0)) + QPoint((300 - outer.width()) / 2, (200 - outer.height()) / 2));
    EXPECT_LT(child.pos().x(), main.mapToGlobal(QPoint(0, 0)).x());
}

TEST_F(WindowUtilsTest, StatusPanelsAreReadAndWritten)
{
    QMainWindow main;
    auto* panel = new QLabel(&main);
    panel->setObjectName(QStringLiteral("StatusBar1Panel2"));
    modGeneral::MainWindow = &main;
    modGeneral::SetStatusText(2, QStringLiteral("浏览记录"));
    EXPECT_EQ(modGeneral::GetStatusText(2), QStringLiteral("浏览记录"));
    EXPECT_EQ(modGeneral::GetStatusText(5), QString());
    modGeneral::UnloadRecordForms();  // no register window open: nothing happens
}

// Labels laid out shorter than their font's lines get the height their text needs; what they
// would reach moves down as far as it must, the box and the fixed-size window grow with their
// contents, and what stands beside them, an empty label and a document's object keep their
// places and sizes.
TEST_F(WindowUtilsTest, LabelsGetTheHeightOfTheirTextWithoutCoveringWhatIsBelow)
{
    QWidget window;
    window.setFixedSize(300, 200);
    auto* box = new QGroupBox(QStringLiteral("框"), &window);
    box->setGeometry(10, 10, 280, 110);
    auto* line = new QLabel(QStringLiteral("单行标签"), box);
    line->setGeometry(10, 20, 100, 8);
    auto* below = new QLineEdit(box);
    below->setGeometry(10, 30, 100, 20);
    auto* beside = new QLineEdit(box);
    beside->setGeometry(150, 20, 60, 20);
    auto* wrapped =
        new QLabel(QStringLiteral("一段很长的说明文字，在标签的宽度内折成好几行，每一行都要显示完整。"), box);
    wrapped->setWordWrap(true);
    wrapped->setGeometry(10, 60, 100, 10);
    auto* empty = new QLabel(box);
    empty->setGeometry(215, 20, 30, 8);
    auto* kept = new QLabel(QStringLiteral("模板对象"), box);
    kept->setProperty(modGeneral::kKeepsItsHeight, true);
    kept->setGeometry(250, 20, 25, 8);
    auto* button = new QPushButton(QStringLiteral("确定"), &window);
    button->setGeometry(10, 140, 80, 24);

    modGeneral::FitLabelHeights(&window);

    for (QLabel* l : {line, wrapped}) {
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_GE(l->height(), l->heightForWidth(l->width()));
        EXPECT_GT(l->height(), 10);
    }
    EXPECT_EQ(line->y(), 20);
    EXPECT_GT(below->y(), line->geometry().bottom());
    EXPECT_GT(wrapped->y(), below->geometry().bottom());
    EXPECT_EQ(beside->geometry(), QRect(150, 20, 60, 20));
    EXPECT_EQ(empty->geometry(), QRect(215, 20, 30, 8));
    EXPECT_EQ(kept->geometry(), QRect(250, 20, 25, 8));
    // The box holds its contents with the margin it had below them, the button stays below the
    // box, and the window keeps its margin below the button.
    EXPECT_EQ(box->height() - wrapped->geometry().bottom(), 110 - 69);
    EXPECT_GT(button->y(), box->geometry().bottom());
    EXPECT_EQ(window.height() - button->geometry().bottom(), 200 - 163);
    EXPECT_EQ(window.minimumHeight(), window.maximumHeight());
}
