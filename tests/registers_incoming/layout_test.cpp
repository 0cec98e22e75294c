// The window's layout in the main window's area: every control stays inside the maximised
// window, whatever size the main window takes.
#include "IncomingFixture.h"

#include "core/modResizeForm.h"

#include <QMdiSubWindow>

namespace {

// The controls placed on the window itself that end below its lower edge, with their bottoms.
QStringList controlsBelow(QWidget* window)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->objectName().isEmpty() && w->isVisibleTo(window) && w->geometry().bottom() >= window->height())
            out << w->objectName() + u' ' + QString::number(w->geometry().bottom());
    return out;
}

}  // namespace

class LayoutTest : public IncomingFixture
{
};

TEST_F(LayoutTest, TheMaximisedWindowHoldsItsControlsAtEverySize)
{
    frmInfile* w = open();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->isMaximized());
    const QSize sizes[] = {{1024, 768}, {1280, 1024}, {1024, 768}, {1100, 700}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        main->resize(size);
        QApplication::processEvents();
        EXPECT_EQ(controlsBelow(w), QStringList()) << "window height " << w->height();
        // The button row is whole and the room under it is kept small.
        EXPECT_LE(w->cmdSave->geometry().bottom(), w->height() - 1);
    }
}
