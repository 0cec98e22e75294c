#include "core/WindowUtils.h"

#include "core/modGeneral.h"
#include "shell/Windows.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace modGeneral {
namespace {

QLabel* statusPanel(int panel)
{
    if (!MainWindow)
        return nullptr;
    return MainWindow->findChild<QLabel*>(QStringLiteral("StatusBar1Panel") + QString::number(panel));
}

}  // namespace

void SetStatusText(int panel, const QString& text)
{
    if (QLabel* l = statusPanel(panel))
        l->setText(text);
}

QString GetStatusText(int panel)
{
    QLabel* l = statusPanel(panel);
    return l ? l->text() : QString();
}

void CenterChildForm(QWidget* mainWindow, QWidget* child)
{
    if (!child)
        return;
    // A child inside the MDI area is placed by its frame, relative to the area.
    QWidget* frame = child;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget()))
        frame = sub;
    QSize inner;
    if (frame != child && frame->parentWidget())
        inner = frame->parentWidget()->size();
    else if (MainMdiArea)
        inner = MainMdiArea->size();
    else if (mainWindow)
        inner = mainWindow->size();
    else
        return;
    const QSize outer = frame->frameGeometry().size();
    QPoint pos((inner.width() - outer.width()) / 2, (inner.height() - outer.height()) / 2);
    if (frame == child && child->isWindow() && mainWindow)
        pos += mainWindow->geometry().topLeft();
    frame->move(pos);
}

void UnloadRecordForms()
{
    for (const char* name : {"frmInfile", "frmOutfile", "frmDrawing"})
        Windows::unload(QString::fromLatin1(name));
}

}  // namespace modGeneral
