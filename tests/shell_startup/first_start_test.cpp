// The first start on an empty data root: the windows that open by themselves while the main
// window is still taking its maximised size come up whole once it has it.
#include "StartupFixture.h"

#include "config/frmOptions.h"
#include "platform/Paths.h"

#include <QLabel>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>

class FirstStartTest : public StartupFixture
{
};

TEST_F(FirstStartTest, TheWindowsThatOpenByThemselvesComeUpWhole)
{
    QTemporaryDir dataRoot;
    ASSERT_TRUE(dataRoot.isValid());
    qputenv("LEDGERKEEPER_HOME", dataRoot.path().toUtf8());
    Paths::resetForTests();
    Paths::setProgramFolderForTests(home());

    // As the clerk: create the default user, log in with an empty password, take the defaults.
    frmLogin* login = openLogin();
    clickArrow(login);
    clickArrow(login);
    chooseUser(login, QStringLiteral("默认"));
    dialogs.answerNext(Dialogs::Answer::Yes);
    QTest::mouseClick(login->lblButton[0], Qt::LeftButton);
    clock.advance(2700);  // the splash's steps
    ASSERT_NE(shownMainWindow(), nullptr);
    QApplication::processEvents();

    auto* options = Windows::find<frmOptions>(QStringLiteral("frmOptions"));
    ASSERT_NE(options, nullptr);
    const QWidget* area = modGeneral::MainMdiArea->viewport();
    for (QMdiSubWindow* frame : modGeneral::MainMdiArea->subWindowList()) {
        if (!frame->isVisible())
            continue;
        SCOPED_TRACE(frame->widget()->objectName().toStdString());
        EXPECT_TRUE(frame->rect().contains(frame->widget()->geometry()))
            << "frame " << frame->width() << 'x' << frame->height() << ", window bottom "
            << frame->widget()->geometry().bottom();
        EXPECT_TRUE(area->rect().contains(frame->geometry()));
    }
    // The tip line and the buttons lie inside the settings window's frame.
    QMdiSubWindow* frame = qobject_cast<QMdiSubWindow*>(options->parentWidget());
    ASSERT_NE(frame, nullptr);
    for (const QWidget* w : QList<QWidget*>{options->lblTip, options->cmdOK, options->cmdCancel, options->cmdApply}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(frame->rect().contains(QRect(w->mapTo(frame, QPoint()), w->size())));
    }
}
