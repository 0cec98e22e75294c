// A design in the making: the question before a changed design goes, the designer's own keys,
// labels made with the text tool, and what the saved background and the printed page hold.
#include "DesignerFixture.h"

#include "printing/designer/DesignCanvas.h"
#include "printing/designer/TemplateFile.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>

using namespace modPrint;

namespace {

class DesignerEditTest : public DesignerFixture
{
protected:
    // Draws a text box from one point to another with the left button, then right-clicks at
    // the given point, as the clerk makes a label.
    static void drawTextBox(frmPrint* w, QPoint from, QPoint to, QPoint rightClick)
    {
        w->cmdLabel_Click();
        QTest::mousePress(w->picPaper, Qt::LeftButton, {}, from);
        QTest::mouseMove(w->picPaper, to);
        QTest::mouseRelease(w->picPaper, Qt::LeftButton, {}, to);
        QTest::mouseMove(w->picPaper, rightClick);
        QTest::mouseClick(w->picPaper, Qt::RightButton, {}, rightClick);
    }
    // The clerk opens one of the designer's own menus, closes it with Esc (the designer's menu
    // bar keeps the focus) and clicks the grey area beside the paper, which takes no focus: the
    // focus goes to the designer's frame, no widget of the designer has it.
    void escapeAMenuAndClickBesideThePaper(frmPrint* w)
    {
        QMenu* menu = DesignMode ? w->M_Template : w->M_Help;
        QTest::mouseClick(w->menuBar, Qt::LeftButton, {}, w->menuBar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
        // The desktop gives the main window its focus back when a menu closes; the offscreen
        // platform does it when asked.
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == main->windowHandle(); }));
        ASSERT_EQ(QApplication::focusWidget(), w->menuBar);
        // Between the left ruler and the paper.
        const QPoint beside((w->canvas->picLeftRuler->geometry().right() + w->picPaper->x()) / 2 + 1,
                            w->picPaper->y() + 100);
        ASSERT_EQ(w->canvas->picMain->childAt(beside), nullptr);
        QTest::mouseClick(w->canvas->picMain, Qt::LeftButton, {}, beside);
        ASSERT_EQ(QApplication::focusWidget(), frameOf(w));
    }
    // A template of one column in the designer, in design mode, or saved and opened again for
    // printing; the main window active. Null when the designer does not open.
    frmPrint* openInMode(bool designing)
    {
        frmPrint* w = design(0, {QStringLiteral("filename")});
        if (w && !designing) {
            if (!w->cmdSave_Click())
                return nullptr;
            w->M_Temp_Exit_Click();
            QApplication::processEvents();
            PrintWithTemplate(1);
            w = designer();
        }
        main->activateWindow();
        return w && QTest::qWaitForWindowActive(main) ? w : nullptr;
    }
    // Pixels of an image darker than light grey, every second row and column.
    static int darkPixels(const QImage& image)
    {
        int dark = 0;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                dark += qGray(image.pixel(x, y)) < 160;
        return dark;
    }
};

TEST_F(DesignerEditTest, LeavingAChangedDesignAsksToSaveDropOrStay)
{
    struct Case {
        const char* route;
        Dialogs::Answer answer;
        bool stays;
        bool saved;
    };
    const Case cases[] = {
        {"close label", Dialogs::Answer::Cancel, true, false},  {"close label", Dialogs::Answer::No, false, false},
        {"close label", Dialogs::Answer::Yes, false, true},     {"exit menu", Dialogs::Answer::Cancel, true, false},
        {"window close", Dialogs::Answer::Cancel, true, false}, {"window close", Dialogs::Answer::Yes, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " answer " + std::to_string(int(c.answer)));
        QFile::remove(templateFile(QStringLiteral("in_d.fmt")));
        frmPrint* w = design(0, {QStringLiteral("filename")});
        ASSERT_NE(w, nullptr);
        dialogs.clear();
        dialogs.answerNext(c.answer);
        const QString route = QString::fromLatin1(c.route);
        if (route == QLatin1String("close label"))
            QTest::mouseClick(w->Label1[0], Qt::LeftButton);
        else if (route == QLatin1String("exit menu"))
            w->M_Temp_Exit->trigger();
        else
            w->parentWidget()->close();
        QApplication::processEvents();
        ASSERT_FALSE(dialogs.shown.isEmpty());
        EXPECT_EQ(dialogs.shown.first().text, QStringLiteral("打印模板的设计已修改，尚未保存。\r是否保存？    "));
        EXPECT_EQ(dialogs.shown.first().style, Dialogs::Style::QuestionYesNoCancel);
        EXPECT_EQ(designer() != nullptr, c.stays);
        EXPECT_EQ(QFile::exists(templateFile(QStringLiteral("in_d.fmt"))), c.saved);
        if (designer()) {
            // Kept: the design is still there and still counts as changed.
            EXPECT_EQ(valueTexts(designer()), QStringList{QStringLiteral("文件名称")});
            dialogs.answerNext(Dialogs::Answer::No);
            Windows::unload(QStringLiteral("frmPrint"));
            QApplication::processEvents();
            ASSERT_EQ(designer(), nullptr);
        }
    }

    // A saved design leaves without a question.
    frmPrint* w = design(0, {QStringLiteral("filename")});
    ASSERT_TRUE(w->cmdSave_Click());
    dialogs.clear();
    QTest::mouseClick(w->Label1[0], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(designer(), nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(DesignerEditTest, LeavingTheProgramAsksAboutAChangedDesignFirst)
{
    frmPrint* w = design(0, {QStringLiteral("filename")});
    ASSERT_NE(w, nullptr);
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Cancel);
    main->close();
    QApplication::processEvents();
    ASSERT_FALSE(dialogs.shown.isEmpty());
    EXPECT_EQ(dialogs.shown.first().style, Dialogs::Style::QuestionYesNoCancel);
    // Kept: the program goes on with the design and asks nothing more.
    EXPECT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(designer(), w);
    EXPECT_TRUE(main->isVisible());

    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Yes);  // save
    dialogs.answerNext(Dialogs::Answer::No);   // then stay in the program
    main->close();
    QApplication::processEvents();
    EXPECT_TRUE(QFile::exists(templateFile(QStringLiteral("in_d.fmt"))));
    EXPECT_EQ(designer(), nullptr);
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("确定退出")));
}

// 否 drops the design for the exit only: when the clerk then stays in the program the design
// is still there, still changed, and leaving the designer asks about it again.
TEST_F(DesignerEditTest, ADesignDroppedForAnExitThatIsDeclinedStaysAsItWas)
{
    frmPrint* w = design(0, {QStringLiteral("filename")});
    ASSERT_NE(w, nullptr);
    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::No);  // drop the design
    dialogs.answerNext(Dialogs::Answer::No);  // then stay in the program
    main->close();
    QApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].text.contains(QStringLiteral("确定退出")));
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(designer(), w);
    EXPECT_EQ(valueTexts(w), QStringList{QStringLiteral("文件名称")});
    EXPECT_FALSE(QFile::exists(templateFile(QStringLiteral("in_d.fmt"))));

    dialogs.clear();
    dialogs.answerNext(Dialogs::Answer::Cancel);
    QTest::mouseClick(w->Label1[0], Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("打印模板的设计已修改，尚未保存。\r是否保存？    "));
    EXPECT_EQ(designer(), w);
}

TEST_F(DesignerEditTest, TheDesignersMenuKeysRunItsOwnCommands)
{
    frmPrint* w = design(0, {QStringLiteral("filename")});
    ASSERT_NE(w, nullptr);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    dialogs.clear();
    // The designer's keys work at once and after a click on the paper.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.sawText(QStringLiteral("设定的打印模板已被保存")));
    EXPECT_TRUE(QFile::exists(templateFile(QStringLiteral("in_d.fmt"))));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));

    QFile::remove(templateFile(QStringLiteral("in_d.fmt")));
    dialogs.clear();
    QTest::mouseClick(w->picPaper, Qt::LeftButton, {}, QPoint(700, 900));
    ASSERT_TRUE(w->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFile::exists(templateFile(QStringLiteral("in_d.fmt"))));
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmCheckPass")));

    // Ctrl+Q is the designer's 退出, not the main window's query.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(designer(), nullptr);
    EXPECT_FALSE(Windows::isLoaded(QStringLiteral("frmQuery")));
}

TEST_F(DesignerEditTest, TheDesignersKeysStayItsOwnWhereverTheFocusSitsInTheMainWindow)
{
    // The main window has 文件发放 on Ctrl+O, 系统设置 on Ctrl+S and 综合查询 on Ctrl+Q. In design
    // mode the designer's Ctrl+O item is greyed and Ctrl+S saves; in print mode its template menu
    // (Ctrl+S, Ctrl+Q) is hidden and Ctrl+P prints.
    enum class Place { BesideThePaper, MdiArea, Nowhere };
    const struct {
        Place place;
        const char* name;
    } places[] = {
        {Place::BesideThePaper, "menu, Esc, click beside the paper"},
        {Place::MdiArea, "the MDI area"},
        {Place::Nowhere, "no widget"},
    };
    // The key goes where the focus is, to the main window when no widget has it.
    const auto press = [this](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, key, Qt::ControlModifier);
        QApplication::processEvents();
    };
    for (const bool designing : {true, false}) {
        frmPrint* w = openInMode(designing);
        ASSERT_NE(w, nullptr);
        const QList<Qt::Key> keys = designing ? QList<Qt::Key>{Qt::Key_O, Qt::Key_S}
                                              : QList<Qt::Key>{Qt::Key_O, Qt::Key_S, Qt::Key_Q, Qt::Key_P};
        for (const auto& at : places) {
            SCOPED_TRACE(std::string(designing ? "design mode, " : "print mode, ") + at.name);
            QFile::remove(templateFile(QStringLiteral("in_d.fmt")));
            switch (at.place) {
            case Place::BesideThePaper:
                escapeAMenuAndClickBesideThePaper(w);
                break;
            case Place::MdiArea:
                main->MdiArea->setFocus(Qt::MouseFocusReason);
                break;
            case Place::Nowhere:
                if (QWidget* focus = QApplication::focusWidget())
                    focus->clearFocus();
                ASSERT_EQ(QApplication::focusWidget(), nullptr);
                break;
            }
            QApplication::processEvents();
            ASSERT_FALSE(w->isAncestorOf(QApplication::focusWidget()));
            ASSERT_EQ(main->MdiArea->currentSubWindow(), frameOf(w));
            dialogs.clear();
            dialogs.printerDialogs = 0;
            for (const Qt::Key key : keys)
                press(key);
            for (const char* name : {"frmOutfile", "frmCheckPass", "frmQuery"})
                EXPECT_FALSE(Windows::isLoaded(QLatin1String(name))) << name;
            EXPECT_EQ(designer(), w);
            if (designing) {
                ASSERT_EQ(dialogs.shown.size(), 1);
                EXPECT_EQ(dialogs.shown.first().text, QStringLiteral("设定的打印模板已被保存。     "));
                EXPECT_TRUE(QFile::exists(templateFile(QStringLiteral("in_d.fmt"))));
            } else {
                EXPECT_TRUE(dialogs.shown.isEmpty()) << dialogs.lastText().toStdString();
                EXPECT_EQ(dialogs.printerDialogs, 1);
            }
        }
        // A key the designer does not carry stays the main window's: Ctrl+A shows 关于.
        press(Qt::Key_A);
        EXPECT_TRUE(Windows::isLoaded(QStringLiteral("frmAbout")));
        Windows::unload(QStringLiteral("frmAbout"));
        w->M_Print_Exit_Click();
        QApplication::processEvents();
        ASSERT_EQ(designer(), nullptr);
    }
}

namespace {

// Qt's warnings about keys that two commands claim, caught for the length of a test.
class AmbiguousKeyWarnings
{
public:
    AmbiguousKeyWarnings() { s_previous = qInstallMessageHandler(&AmbiguousKeyWarnings::handle); }
    ~AmbiguousKeyWarnings() { qInstallMessageHandler(s_previous); }
    static inline QStringList seen;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (text.contains(QLatin1String("Ambiguous shortcut")))
            seen << text;
        else if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

}  // namespace

TEST_F(DesignerEditTest, NoKeyOfTheDesignersMenusRunsAMainWindowCommandOrTheOtherModesItems)
{
    // In design mode 打开模板文件 is greyed and 打印 belongs to the hidden print menu; in print
    // mode the whole template menu is hidden. The main window has 文件发放 on Ctrl+O and 系统设置
    // on Ctrl+S.
    const struct {
        bool designing;
        QList<Qt::Key> keys;
    } modes[] = {
        {true, {Qt::Key_P, Qt::Key_O}},
        {false, {Qt::Key_S, Qt::Key_N, Qt::Key_O}},
    };
    AmbiguousKeyWarnings warnings;
    AmbiguousKeyWarnings::seen.clear();
    for (const auto& mode : modes) {
        frmPrint* w = openInMode(mode.designing);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w->picPaper, Qt::LeftButton, {}, QPoint(700, 900));
        ASSERT_TRUE(w->isAncestorOf(QApplication::focusWidget()));
        dialogs.clear();
        for (const Qt::Key key : mode.keys) {
            const QString label = QStringLiteral("%1 Ctrl+%2")
                                      .arg(QLatin1String(mode.designing ? "design" : "print"), QChar(char16_t(key)));
            QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
            QApplication::processEvents();
            for (const char* name : {"frmOutfile", "frmCheckPass", "frmSelectObject"})
                EXPECT_FALSE(Windows::isLoaded(QLatin1String(name))) << label.toStdString() << " opened " << name;
            EXPECT_EQ(designer(), w) << label.toStdString();
            EXPECT_EQ(DesignMode, mode.designing) << label.toStdString();
            EXPECT_EQ(dialogs.printerDialogs, 0) << label.toStdString();
            EXPECT_TRUE(dialogs.shown.isEmpty()) << label.toStdString() << dialogs.lastText().toStdString();
        }
        if (mode.designing)
            dialogs.answerNext(Dialogs::Answer::No);  // the design is dropped
        w->M_Print_Exit_Click();
        QApplication::processEvents();
        ASSERT_EQ(designer(), nullptr);
    }
    EXPECT_TRUE(AmbiguousKeyWarnings::seen.isEmpty()) << AmbiguousKeyWarnings::seen.join(u'\n').toStdString();
}

TEST_F(DesignerEditTest, ATextBoxBecomesALabelWhereItWasDrawnAndAClickGivesOneOfTextSize)
{
    frmPrint* w = design(0, {});
    ASSERT_NE(w, nullptr);
    // Drawn from its lower right to its upper left, right-clicked inside.
    drawTextBox(w, QPoint(400, 300), QPoint(250, 270), QPoint(300, 285));
    ASSERT_EQ(w->picPaper->captions.size(), 1);
    const DesignLabel* l = w->picPaper->captions[0];
    EXPECT_EQ(l->text(), QStringLiteral("标签1"));
    EXPECT_NEAR(l->twips().left(), 250 * 15, 1e-6);
    EXPECT_NEAR(l->twips().top(), 270 * 15, 1e-6);
    EXPECT_NEAR(l->twips().width(), 150 * 15, 1e-6);
    EXPECT_NEAR(l->twips().height(), 30 * 15, 1e-6);

    // A right click without a drag: a label the size of its text at the click point.
    w->cmdLabel_Click();
    QTest::mouseClick(w->picPaper, Qt::RightButton, {}, QPoint(500, 600));
    ASSERT_EQ(w->picPaper->captions.size(), 2);
    const DesignLabel* clicked = w->picPaper->captions[1];
    const QFontMetricsF fm(clicked->font());
    EXPECT_NEAR(clicked->twips().left(), 500 * 15, 1e-6);
    EXPECT_NEAR(clicked->twips().top(), 600 * 15, 1e-6);
    EXPECT_GE(clicked->twips().width(), fm.horizontalAdvance(QStringLiteral("标签2")) * 15 - 1);
    EXPECT_GE(clicked->twips().height(), fm.height() * 15 - 1);
    // What is stored is that size.
    const DesignTemplate stored = w->picPaper->design();
    ASSERT_EQ(stored.captions.size(), 2);
    EXPECT_EQ(stored.captions[1].twips, clicked->twips());
}

TEST_F(DesignerEditTest, TheBannerStaysOffTheSavedBackgroundAndThePrintedPage)
{
    frmPrint* w = design(0, {});
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->cmdSave_Click());
    QImage saved;
    ASSERT_TRUE(saved.loadFromData(bytesOf(templateFile(QStringLiteral("in-back"))), "JPG"));
    // Nothing was drawn: the whole background is white paper, and so is the page printed
    // through the template.
    EXPECT_EQ(darkPixels(saved), 0);
    PrintWithTemplate(1);
    ASSERT_NE(designer(), nullptr);
    EXPECT_EQ(darkPixels(designer()->picPaper->sheet().background), 0);
    // The banner is still on the screen.
    EXPECT_GT(darkPixels(designer()->picPaper->grab().toImage()), 0);
}

TEST_F(DesignerEditTest, LabelsAtTheUsualStoredHeightShowTheirWholeText)
{
    frmPrint* w = design(1, {QStringLiteral("filetype"), QStringLiteral("fileclass")});
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->picPaper->captions.size(), 2);
    for (const QList<DesignLabel*>* list : {&w->picPaper->captions, &w->picPaper->values})
        for (const DesignLabel* l : *list) {
            SCOPED_TRACE(l->text().toStdString());
            // Stored as laid out; shown a whole line high, so "二级分类" never reads "一级分类".
            EXPECT_NEAR(l->twips().height(), 210, 1e-6);
            EXPECT_GE(l->height(), std::ceil(QFontMetricsF(l->font()).height()));
        }
    EXPECT_NEAR(w->picPaper->design().captions[1].twips.height(), 210, 1e-6);
}

TEST_F(DesignerEditTest, TheIncomingChooserNamesTheFieldsAsTheIncomingWindowDoes)
{
    const auto captions = [this](int kind) {
        frmSelectObject* chooser = choose(kind, {});
        QStringList all;
        for (int i = 0; chooser && i < chooser->lstAllField->count(); ++i)
            all << chooser->lstAllField->item(i)->text();
        Windows::unload(QStringLiteral("frmSelectObject"));
        return all;
    };
    const QStringList incoming = captions(0);
    for (const char* name : {"来文单位", "来文日期", "发件/送达人"})
        EXPECT_TRUE(incoming.contains(QString::fromUtf8(name))) << name;
    for (const char* name : {"发文部门", "发文日期", "发文人"})
        EXPECT_FALSE(incoming.contains(QString::fromUtf8(name))) << name;
    // The outgoing register keeps its own names.
    EXPECT_TRUE(captions(1).contains(QStringLiteral("发文部门")));
}

}  // namespace

// The paper is taller than the area at every screen size: the wheel over it scrolls it, and a
// click beside the scroll bar's handle moves it by what the area shows.
TEST_F(DesignerEditTest, TheWheelAndTheScrollBarsPageMoveThePaper)
{
    main->showNormal();
    main->resize(1024, 768);
    QApplication::processEvents();
    frmPrint* w = design(0, {QStringLiteral("inceptno")});
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    DesignCanvas* canvas = w->canvas;
    ASSERT_TRUE(canvas->fsVBar->isEnabled());
    const int top = canvas->picPaper->y();

    const QPoint over = canvas->picPaper->rect().center();
    QWheelEvent down(QPointF(over), QPointF(canvas->picPaper->mapToGlobal(over)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas->picPaper, &down);
    EXPECT_EQ(canvas->fsVBar->value(), 3 * canvas->fsVBar->singleStep());
    EXPECT_LT(canvas->picPaper->y(), top);

    canvas->fsVBar->setValue(0);
    EXPECT_NEAR(canvas->fsVBar->pageStep(), canvas->picMain->height() * 15, 15);
    canvas->fsVBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int moved = std::min(canvas->fsVBar->pageStep(), canvas->fsVBar->maximum());
    EXPECT_EQ(canvas->fsVBar->value(), moved);
    EXPECT_NEAR(top - canvas->picPaper->y(), moved / 15, 1);
}
