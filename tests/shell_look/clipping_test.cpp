// Rescaling to a larger screen never clips a text: every label, button and status-bar panel of
// the program's windows shows its whole text after the windows were scaled as on 1024x768,
// 1280x1024 and 1920x1080 screens.
#include "support/MainWindowFixture.h"

#include "core/modResizeForm.h"
#include "shell/Windows.h"
#include "shell/frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct Screen {
    int width;
    int height;
};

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

// Whether the control shows its whole text in its font.
void expectWholeTexts(QWidget* window, bool groupTitles = false)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        const QRect box = w->contentsRect();
        if (auto* label = qobject_cast<QLabel*>(w)) {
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
                EXPECT_LE(label->heightForWidth(box.width()), box.height() + 1) << where(window, w, label->text()).toStdString();
                continue;
            }
            const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), 0, label->text());
            EXPECT_LE(need.width(), box.width() + 1) << where(window, w, label->text()).toStdString();
            EXPECT_LE(need.height(), box.height() + 1) << where(window, w, label->text()).toStdString();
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
        } else if (auto* group = qobject_cast<QGroupBox*>(w); group && groupTitles) {
            if (group->title().trimmed().isEmpty())
                continue;
            EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title()), group->width())
                << where(window, w, group->title()).toStdString();
        }
    }
}

}  // namespace

class ClippingTest : public MainWindowFixture, public ::testing::WithParamInterface<Screen>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        standIns.restore(QStringLiteral("frmAbout"));
        standIns.restore(QStringLiteral("frmTip"));
    }
    // Scales the window's controls as its load does on the screen of the test.
    void scale(QWidget* window)
    {
        const Screen s = GetParam();
        modResizeForm::FirstFit = false;
        modResizeForm::ScaleControls(float(s.width) / 800, float(s.height) / 600, window);
        QApplication::processEvents();
    }
};

TEST_P(ClippingTest, EveryTextShowsWhole)
{
    scale(main);
    expectWholeTexts(main);
    for (const char* name : kScaled) {
        QWidget* w = Windows::show(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        scale(w);
        expectWholeTexts(w, true);
        Windows::unload(QLatin1String(name));
    }
    for (const char* name : kInside) {
        QWidget* w = Windows::show(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        QApplication::processEvents();
        expectWholeTexts(w, true);
        Windows::unload(QLatin1String(name));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ClippingTest,
                         ::testing::Values(Screen{1024, 768}, Screen{1280, 1024}, Screen{1920, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
