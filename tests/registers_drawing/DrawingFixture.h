/*
 * Gives each drawing-register test a prepared application. The drawing lists are written over the
 * default settings, the clock is fixed, the database is opened, and then the main window is shown.
 * Tests open the register window, drive it through helpers that raise the same signals a user's
 * actions raise, and read results back from the stored tables and the status bar. TearDown unloads
 * the register window and its label report by name, then destroys the main window.
 */
#pragma once
// Fixture of the drawing register tests: default settings with the three drawing lists and a
// requisition prefix, the database open, a stand-in main window with its status bar, and helpers
// to open frmDrawing and drive it.
#include "registers/drawing/DrawingTree.h"
#include "registers/drawing/frmDrawing.h"
#include "support/AppFixture.h"
#include "support/RecordWindowTesting.h"
#include "support/TestMainWindow.h"

#include "core/WindowUtils.h"
#include "core/Windows.h"
#include "core/modGeneral.h"
#include "platform/Database.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

class DrawingFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The drawing entries are written after the defaults, so for any key the two share, the
        // file ends up with these values.
        writeDefaultSettings();
        using modGeneral::WriteChunkedIni;
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingLocal"), QStringLiteral("J01,J02,J03"));
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("DrawingSpecialist"), QStringLiteral("结构,建筑"));
        WriteChunkedIni(QStringLiteral("Drawing"), QStringLiteral("InceptDrawingUnit"), QStringLiteral("施工队,监理"));
        modGeneral::WriteIni(QStringLiteral("Drawing"), QStringLiteral("DrawingRequisitionNoStyle"), QStringLiteral("TZ-"));
        modGeneral::WriteIni(QStringLiteral("Login"), QStringLiteral("UserName"), QStringLiteral("收图员"));
        modGeneral::WriteIni(QStringLiteral("Report"), QStringLiteral("AlwaysPrintLabel"), QStringLiteral("False"));
        // The fixed day lines up with the helpers' data: 2004 is the localyear of drawing(), and
        // 2004-05-07 is addIssueRow's default date.
        clock.set(QDateTime(QDate(2004, 5, 7), QTime(9, 30)));
        openDatabase();
        main = std::make_unique<TestMainWindow>();
        main->show();
    }
    void TearDown() override
    {
        // Both windows are unloaded while the main window still exists; main is reset only after
        // them.
        Windows::unload(QStringLiteral("frmDrawing"));
        Windows::unload(QStringLiteral("rptInceptDrawing_2"));
        main.reset();
        AppFixture::TearDown();
    }

    frmDrawing* open()
    {
        // qobject_cast gives nullptr when show returns nothing or another class. EXPECT_NE does
        // not stop the test, so a caller may still receive nullptr.
        auto* w = qobject_cast<frmDrawing*>(Windows::show(QStringLiteral("frmDrawing")));
        EXPECT_NE(w, nullptr);
        // The main window is made active and posted events are delivered, so work the window
        // queued while opening is finished before the test acts.
        QApplication::setActiveWindow(main.get());
        QApplication::processEvents();
        return w;
    }
    static QLineEdit* field(frmDrawing* w, int i) { return w->txtInput[i]; }
    QString status() const { return modGeneral::GetStatusText(2); }

    QList<QVariantMap> rows(const QString& table = QStringLiteral("drawing"), const QString& where = QString(),
                            const QVariantList& params = {})
    {
        // Each call queries the table afresh; count() therefore reads every row just to return
        // their number.
        return RecordWindowTesting::tableRows(table, where, params);
    }
    int count(const QString& table = QStringLiteral("drawing")) { return rows(table).size(); }

    // A stored drawing with sensible values; overrides replace columns.
    static QVariantMap drawing(const QVariantMap& overrides = {})
    {
        QVariantMap m{
            {QStringLiteral("specialist"), QStringLiteral("结构")},
            {QStringLiteral("drawinglocation"), QStringLiteral("J01")},
            {QStringLiteral("drawingno"), QStringLiteral("S-101")},
            {QStringLiteral("drawingname"), QStringLiteral("J01结构施工图")},
            {QStringLiteral("drawingver"), QStringLiteral("第 1 版")},
            {QStringLiteral("incopy"), QStringLiteral("2")},
            {QStringLiteral("inpages"), QStringLiteral("12")},
            {QStringLiteral("indate"), QStringLiteral("2004-03-01 00:00:00")},
            {QStringLiteral("drawingfrom"), QStringLiteral("设计院")},
            {QStringLiteral("inceptunit"), QString()},
            {QStringLiteral("inceptcopy"), QString()},
            {QStringLiteral("inceptpages"), QString()},
            {QStringLiteral("inceptdate"), QString()},
            {QStringLiteral("inceptman"), QString()},
            {QStringLiteral("inceptbrief"), QString()},
            {QStringLiteral("signman"), QStringLiteral("收图员")},
            {QStringLiteral("cancellationinfo"), QString()},
            {QStringLiteral("localyear"), QStringLiteral("2004")},
            {QStringLiteral("requisitionno"), QStringLiteral("TZ-001")},
            {QStringLiteral("originalrequisitionno"), QStringLiteral("LL-1")},
            {QStringLiteral("issueman"), QStringLiteral("发图员")},
            {QStringLiteral("firsttypeindex"), 0},
            {QStringLiteral("secondtypeindex"), 0},
            {QStringLiteral("briefinfo"), QStringLiteral("备注")},
            {QStringLiteral("callbackinfo"), QString()},
            {QStringLiteral("signedby"), QStringLiteral("总工")},
            {QStringLiteral("signeddate"), QStringLiteral("2004-03-02")},
            {QStringLiteral("signedcontent"), QStringLiteral("同意")},
        };
        // Each override replaces the default of the same key, and an unknown key is added as an
        // extra column. For example, drawing({{"drawingno","S-102"}}) differs from the default
        // only in drawingno.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }

    // Chooses a list entry of a combo as the user does.
    static void choose(QComboBox* combo, int index)
    {
        // setCurrentIndex emits only currentIndexChanged. Qt emits activated solely for user
        // interaction, so it is raised here by hand to make the window's activated slots run.
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    }
    // Fills what a save needs on a new record: job, specialist (which proposes name and
    // requisition number) and the drawing number.
    static void fillNew(frmDrawing* w, const QString& drawingNo = QStringLiteral("S-201"), int job = 0, int specialist = 0)
    {
        // The job is chosen first and the specialist second; the drawing number is typed only
        // after both.
        choose(w->cobLocal, job);
        choose(w->cobSpecialist, specialist);
        w->txtInput[3]->setText(drawingNo);
    }
    // Adds an issue row through the editor.
    static void addIssueRow(frmDrawing* w, const QString& unit, const QString& copies, const QString& receiver,
                            const QString& date = QStringLiteral("2004-05-07"), const QString& pages = QStringLiteral("12"))
    {
        // The editor's fields are filled in this order: copies, pages, date, number, receiver. The
        // number is always S-201, which matches fillNew's default.
        w->cobUnitName->setEditText(unit);
        w->txtRecieve[0]->setText(copies);
        w->txtRecieve[1]->setText(pages);
        w->txtRecieve[2]->setText(date);
        w->txtRecieve[3]->setText(QStringLiteral("S-201"));
        w->txtRecieve[4]->setText(receiver);
        // The row is taken into the window only by this handler, which runs after every field
        // holds its value.
        w->cmdAddTo_Click();
    }
    // The leaf whose text is text, or nullptr.
    static QTreeWidgetItem* findLeaf(frmDrawing* w, const QString& text)
    {
        // Only the children of top-level categories are searched, and the first leaf with an equal
        // text wins. Each category passed is left expanded.
        for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* category = w->TreeView1->topLevelItem(i);
            category->setExpanded(true);  // leaves are read as their category opens
            for (int j = 0; j < category->childCount(); ++j)
                if (category->child(j)->text(0) == text)
                    return category->child(j);
        }
        return nullptr;
    }
    // Opens a leaf from the tree, answering the question with Yes.
    void viewLeaf(frmDrawing* w, const QString& text)
    {
        // ASSERT_NE returns from this void helper when no leaf is found, so no answer is queued
        // and nothing is clicked.
        QTreeWidgetItem* leaf = findLeaf(w, text);
        ASSERT_NE(leaf, nullptr) << text.toStdString();
        // The answer is queued before the click because opening the leaf asks a question.
        dialogs.answerNext(Dialogs::Answer::Yes);
        RecordWindowTesting::clickNode(w, leaf);
    }
    // The modify gesture: Ctrl+Alt right-button release on the window's own surface.
    static void gesture(frmDrawing* w, Qt::MouseButton button = Qt::RightButton,
                        Qt::KeyboardModifiers mods = Qt::ControlModifier | Qt::AltModifier)
    {
        // Points are scanned on a 7-pixel grid from (5, 10). The first point with no child widget
        // receives a press and release, so the window's own handler gets the event.
        for (int y = 10; y < w->height(); y += 7)
            for (int x = 5; x < w->width(); x += 7)
                if (!w->childAt(x, y)) {
                    QTest::mouseClick(w, button, mods, QPoint(x, y));
                    return;
                }
        // ADD_FAILURE does not stop the test; the gesture is then simply not sent.
        ADD_FAILURE() << "no bare spot on the window";
    }

    std::unique_ptr<TestMainWindow> main;
};
