// Rescaling never clips a text: every label, button and status-bar panel of the program's windows
// shows its whole text, on every page, on 1024x768, 1280x1024 and 1920x1080 screens, whatever the
// desktop's font size; every column of a list shows its whole header and the dates and numbers it
// holds. The windows are fitted as at run time: the screen of that size stands in for the test
// platform's, the main window has the size it has maximised there, and each window fits itself to
// the screen as it loads and takes its place in the main window.
#include "support/MainWindowFixture.h"
#include "support/StandInScreen.h"

#include "core/Windows.h"
#include "shell/Application.h"
#include "shell/frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeView>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTextDocument>
#include <QFontMetrics>
#include <QSize>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Screen {
    int width;
    int height;
};

// The desktop's font sizes the windows are checked under.
const int kDesktopPoints[] = {9, 10, 11, 12};

// The windows that rescale themselves, and the ones shown inside the main window beside them.
const char* const kScaled[] = {"frmInfile", "frmOutfile", "frmDrawing"};
const char* const kInside[] = {"frmCheckPass",    "frmModifyPass",   "frmTip",       "frmAbout",
                                "frmSetEvent",     "frmNotice",       "frmClip",      "frmFastFill",
                                "frmOptions",      "frmRepair",       "frmSelectObject", "frmPAbout",
                                "frmSelectObject_word", "frmQuery",   "frmMultiPrint", "frmDelRecord",
                                "frmReplace",      "frmMoveTo",       "frmBackup",    "frmRestore",
                                "frmUpdateDBStructure", "frmUpdateTable"};

QString where(const QWidget* window, const QWidget* w, const QString& text)
{
    return window->objectName() + u'.' + w->objectName() + QStringLiteral(" \"") + text + u'"';
}

// A date or a number, the texts a column must show whole.
bool isDateOrNumber(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9][0-9 :./-]*$"));
    return pattern.match(text.trimmed()).hasMatch();
}

// Whether the tree's shown items that end with a count in 【】 show it whole.
void expectWholeCounts(QWidget* window, QTreeView* tree, const QModelIndex& parent)
{
    const QAbstractItemModel* model = tree->model();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        const QString text = index.data().toString();
        if (text.endsWith(u'】')) {
            int need = tree->fontMetrics().horizontalAdvance(text) + 4;
            if (!index.data(Qt::DecorationRole).isNull())
                need += tree->iconSize().isValid() ? tree->iconSize().width() + 4
                                                   : tree->style()->pixelMetric(QStyle::PM_SmallIconSize) + 4;
            EXPECT_LE(need, tree->visualRect(index).width()) << where(window, tree, text).toStdString();
        }
        if (tree->isExpanded(index))
            expectWholeCounts(window, tree, index);
    }
}

// Whether every visible column of the list shows its header and its dates and numbers whole.
void expectWholeColumns(QWidget* window, QAbstractItemView* view)
{
    auto* tree = qobject_cast<QTreeView*>(view);
    if (!tree || !view->model())
        return;
    expectWholeCounts(window, tree, tree->rootIndex());
    QHeaderView* header = tree->header();
    const QAbstractItemModel* model = view->model();
    for (int c = 0; c < model->columnCount(tree->rootIndex()); ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
            continue;
        const int room = header->sectionSize(c);
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        if (!tree->isHeaderHidden() && !title.trimmed().isEmpty()) {
            const int margin = 2 * view->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            const int sort = header->isSortIndicatorShown() && header->sortIndicatorSection() == c
                                 ? view->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header)
                                 : 0;
            EXPECT_LE(header->fontMetrics().horizontalAdvance(title) + margin + sort, room)
                << where(window, view, title).toStdString();
        }
        const int rows = std::min(model->rowCount(tree->rootIndex()), 20);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex index = model->index(r, c, tree->rootIndex());
            const QString text = index.data().toString();
            if (!isDateOrNumber(text))
                continue;
            const QRect cell = tree->visualRect(index);
            const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            EXPECT_LE(view->fontMetrics().horizontalAdvance(text) + margin, cell.width())
                << where(window, view, text).toStdString();
        }
    }
}

// The part of w that its containers leave in view, in w's coordinates: a control that reaches
// past the edge of the box or page it sits in is cut there.
QRect shownPart(const QWidget* w, const QWidget* window)
{
    QRect shown = w->rect();
    QPoint at;  // w's origin in the coordinates of the container reached
    for (const QWidget* c = w; c != window && c->parentWidget(); c = c->parentWidget()) {
        at += c->pos();
        shown &= c->parentWidget()->rect().translated(-at);
    }
    return shown;
}

// Whether the text box of w (in its own coordinates) lies where its containers show it.
void expectInView(QWidget* window, QWidget* w, const QRect& text, const QString& caption)
{
    const QRect shown = shownPart(w, window);
    EXPECT_TRUE(shown.adjusted(-1, -1, 1, 1).contains(text))
        << where(window, w, caption).toStdString() << " needs " << text.width() << 'x' << text.height() << " at "
        << text.x() << ',' << text.y() << ", shown " << shown.width() << 'x' << shown.height() << " at " << shown.x()
        << ',' << shown.y();
}

// Whether every control within root (root too) that the window shows has its whole text in view, in its
// font.
void expectWholeTexts(QWidget* window, QWidget* root, bool groupTitles)
{
    QList<QWidget*> within = root->findChildren<QWidget*>();
    if (root != window)
        within.prepend(root);
    for (QWidget* w : within) {
        if (!w->isVisibleTo(window))
            continue;
        const QRect box = w->contentsRect();
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            expectWholeColumns(window, view);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->text().trimmed().isEmpty() || label->property("decorativePattern").toBool())
                continue;
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (rich) {
                if (label->wordWrap())
                    continue;
                // Marked-up text is measured as laid out, not as its source.
                QTextDocument doc;
                doc.setDefaultFont(label->font());
                doc.setDocumentMargin(0);
                doc.setHtml(label->text());
                EXPECT_LE(doc.idealWidth(), box.width() + 1) << where(window, w, label->text()).toStdString();
                continue;
            }
            if (label->wordWrap()) {
                // The height the label needs at its width, its frame and padding included.
                const int need = label->heightForWidth(label->width());
                EXPECT_LE(need, label->height() + 1) << where(window, w, label->text()).toStdString();
                expectInView(window, w, QRect(0, 0, label->width(), std::min(need, label->height())), label->text());
                continue;
            }
            const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, label->text());
            EXPECT_LE(need.width(), box.width() + 1) << where(window, w, label->text()).toStdString();
            EXPECT_LE(need.height(), box.height() + 1) << where(window, w, label->text()).toStdString();
            expectInView(window, w,
                         QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                             need.size().boundedTo(box.size()), box),
                         label->text());
        } else if (auto* tool = qobject_cast<QToolButton*>(w)) {
            if (tool->text().isEmpty())
                continue;
            EXPECT_LE(tool->sizeHint().height(), tool->height()) << where(window, w, tool->text()).toStdString();
            EXPECT_LE(tool->minimumSizeHint().width(), tool->width()) << where(window, w, tool->text()).toStdString();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().trimmed().isEmpty())
                continue;
            const QRect need =
                button->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), Qt::TextShowMnemonic, button->text());
            int indicator = 0;
            if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                indicator = w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w);
            EXPECT_LE(need.width() + indicator, box.width()) << where(window, w, button->text()).toStdString();
            EXPECT_LE(need.height(), box.height()) << where(window, w, button->text()).toStdString();
            // A check box's or option's text follows its indicator; a button's is in its middle.
            const QSize text = QSize(need.width() + indicator, need.height()).boundedTo(box.size());
            expectInView(window, w,
                         indicator > 0
                             ? QStyle::alignedRect(w->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, text, box)
                             : QStyle::alignedRect(w->layoutDirection(), Qt::AlignCenter, text, box),
                         button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w); group && groupTitles) {
            if (group->title().trimmed().isEmpty())
                continue;
            EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title()), group->width())
                << where(window, w, group->title()).toStdString();
        }
    }
}

void expectWholeTexts(QWidget* window, bool groupTitles = false)
{
    expectWholeTexts(window, window, groupTitles);
}

// The same with every page shown in turn: each page of the window's tab widgets, and each box or
// page that the window keeps hidden until the clerk asks for it (the settings window's pages,
// the boxes that an option shows).
void expectWholeTextsOnEveryPage(QWidget* window)
{
    expectWholeTexts(window, true);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown)
                continue;
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            expectWholeTexts(window, tabs->widget(i), true);
        }
        tabs->setCurrentIndex(shown);
        QApplication::processEvents();
    }
    for (QWidget* hidden : window->findChildren<QWidget*>()) {
        if (!hidden->isHidden() || hidden->isWindow() || !hidden->parentWidget()->isVisibleTo(window) ||
            qobject_cast<QTabWidget*>(hidden->parentWidget()->parentWidget()))
            continue;
        hidden->show();
        QApplication::processEvents();
        expectWholeTexts(window, hidden, true);
        hidden->hide();
    }
}

// Whether a caption shows clear of the controls beside it: no control in a box lies over its
// title's line, and none of a label's siblings lies over the label's text.
void expectNoCaptionCovered(QWidget* window)
{
    const auto shown = [window](const QWidget* w) {
        return w->isVisibleTo(window) && !w->objectName().startsWith(QLatin1String("qt_"));
    };
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
        if (!shown(group) || group->title().trimmed().isEmpty())
            continue;
        for (QWidget* inside : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (shown(inside)) {
                EXPECT_GE(inside->y(), group->fontMetrics().height())
                    << where(window, group, group->title()).toStdString() << " covered by "
                    << inside->objectName().toStdString();
            }
        }
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!shown(label) || label->text().trimmed().isEmpty() || !label->parentWidget())
            continue;
        const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, label->text());
        const QRect text =
            QStyle::alignedRect(label->layoutDirection(), label->alignment(), need.size(), label->contentsRect())
                .translated(label->pos());
        for (QWidget* sibling : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (sibling != label && shown(sibling) && !qobject_cast<QLabel*>(sibling)) {
                EXPECT_FALSE(sibling->geometry().intersects(text.adjusted(1, 1, -1, -1)))
                    << where(window, label, label->text()).toStdString() << " covered by "
                    << sibling->objectName().toStdString();
            }
        }
    }
}

// Rows as a register window shows them: a leaf of the class tree with a long name and its
// number, a row of the drawing window's issue list.
void addSampleRows(QWidget* window)
{
    if (auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("TreeView1"))) {
        auto* year = new QTreeWidgetItem(tree, {QStringLiteral("2026 年度")});
        new QTreeWidgetItem(year, {QStringLiteral("关于加强施工现场安全管理工作的补充通知【Co.-I-R1-N1-2026-0001】")});
        year->setExpanded(true);
    }
    if (auto* issues = window->findChild<QTreeWidget*>(QStringLiteral("lvw")))
        new QTreeWidgetItem(issues, {QStringLiteral("设计院"), QStringLiteral("12"), QStringLiteral("36"),
                                     QStringLiteral("张三"), QStringLiteral("2026-12-14"), QStringLiteral("S-101/1-5")});
}

}  // namespace

class ClippingTest : public MainWindowFixture, public ::testing::WithParamInterface<std::tuple<Screen, int>>
{
protected:
    void SetUp() override
    {
        // The desktop's font, then the program's start as it sets up its look.
        QFont desktop = QApplication::font();
        desktop.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")});
        desktop.setPointSize(std::get<1>(GetParam()));
        QApplication::setFont(desktop);
        Application::installLook();
        const Screen s = std::get<0>(GetParam());
        screen = std::make_unique<StandInScreen>(QSize(s.width, s.height));
        MainWindowFixture::SetUp();
        screen->maximise(main);
        QApplication::processEvents();
        standIns.restore(QStringLiteral("frmAbout"));
        standIns.restore(QStringLiteral("frmTip"));
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        screen.reset();
        Application::installLook();
    }

    std::unique_ptr<StandInScreen> screen;
};

TEST_P(ClippingTest, EveryTextShowsWhole)
{
    expectWholeTexts(main);
    for (const char* name : kScaled) {
        QWidget* w = Windows::show(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        addSampleRows(w);
        QApplication::processEvents();
        expectWholeTextsOnEveryPage(w);
        expectNoCaptionCovered(w);
        Windows::unload(QLatin1String(name));
    }
    for (const char* name : kInside) {
        QWidget* w = Windows::show(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        QApplication::processEvents();
        // The clipboard history parks as a strip at the edge: it is read once out under the pointer.
        if (w->objectName() == QLatin1String("frmClip")) {
            QCursor::setPos(w->x() + 1, w->y() + w->height() / 2);
            clock.advance(400);
        }
        expectWholeTextsOnEveryPage(w);
        Windows::unload(QLatin1String(name));
    }
}

// The register windows in the main window at its normal size on a 1024x768 screen: the clerk
// restored it from maximised, so its area is lower than the windows' design and they pull their
// controls up into it, no control over a caption.
class RestoredMainWindowTest : public MainWindowFixture
{
};

TEST_F(RestoredMainWindowTest, ARegisterWindowShowsItsCaptionsClearOfItsControls)
{
    const StandInScreen screen(QSize(1024, 768));
    screen.maximise(main);
    QApplication::processEvents();
    // 5355 twips rescaled to the screen's height: the normal size the main window is restored to.
    main->setGeometry(QRect(screen.available().topLeft() + QPoint(1, StandInScreen::kTitleBar), QSize(1022, 457)));
    QApplication::processEvents();
    for (const char* name : kScaled) {
        SCOPED_TRACE(name);
        QWidget* w = Windows::show(QLatin1String(name));
        ASSERT_NE(w, nullptr);
        addSampleRows(w);
        QApplication::processEvents();
        expectNoCaptionCovered(w);
        Windows::unload(QLatin1String(name));
    }
}

// A box's title that a layout places (the linked files' box, the outgoing window's annex list)
// is fitted to the width the layout gives the box, not to its width before the layout ran: a
// title with room keeps the font of the texts beside it, a long one shrinks only as far as its
// box needs. The annex list's warning wraps inside its box at the texts' size.
class GroupTitleTest : public MainWindowFixture
{
};

TEST_F(GroupTitleTest, ATitleInALaidOutBoxKeepsItsSizeWhereItHasRoom)
{
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)}) {
        SCOPED_TRACE(size.width());
        const StandInScreen screen(size);
        screen.maximise(main);
        QApplication::processEvents();
        for (const char* name : {"frmInfile", "frmOutfile"}) {
            SCOPED_TRACE(name);
            QWidget* w = Windows::show(QLatin1String(name));
            ASSERT_NE(w, nullptr);
            QApplication::processEvents();
            auto* tabs = w->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
            ASSERT_NE(tabs, nullptr);
            auto* save = w->findChild<QPushButton*>(QStringLiteral("cmdSave"));
            ASSERT_NE(save, nullptr);
            const double textSize = save->font().pointSizeF();
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                QApplication::processEvents();
                for (QGroupBox* box : tabs->widget(page)->findChildren<QGroupBox*>()) {
                    if (!box->isVisibleTo(w) || box->title().trimmed().isEmpty())
                        continue;
                    const QString where = box->objectName() + QStringLiteral(" \"") + box->title() + u'"';
                    EXPECT_LE(box->fontMetrics().horizontalAdvance(box->title()), box->width()) << where.toStdString();
                    EXPECT_LE(box->font().pointSizeF(), textSize + 0.01) << where.toStdString();
                    // Smaller than the texts beside it only where a larger title would not fit.
                    if (box->font().pointSizeF() < textSize - 0.01) {
                        QFont larger = box->font();
                        larger.setPointSizeF(larger.pointSizeF() + 0.5);
                        EXPECT_GT(QFontMetrics(larger).horizontalAdvance(box->title()), box->width() - 24)
                            << where.toStdString();
                    }
                }
            }
            // The annex list's warning is read at the size of the texts around it.
            if (auto* note = w->findChild<QLabel*>(QStringLiteral("lblAnnexNote"))) {
                EXPECT_DOUBLE_EQ(note->font().pointSizeF(), textSize);
                EXPECT_LE(note->heightForWidth(note->width()), note->height() + 1);
            }
            Windows::unload(QLatin1String(name));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ClippingTest,
                         ::testing::Combine(::testing::Values(Screen{1024, 768}, Screen{1280, 1024}, Screen{1920, 1080}),
                                            ::testing::ValuesIn(kDesktopPoints)),
                         [](const ::testing::TestParamInfo<std::tuple<Screen, int>>& info) {
                             const Screen s = std::get<0>(info.param);
                             return std::to_string(s.width) + "x" + std::to_string(s.height) + "_" +
                                    std::to_string(std::get<1>(info.param)) + "pt";
                         });
