/*
 * Builds a frameless splash-style window around a StatusStrip that shows the restore text. The
 * window is sized to the strip and centred on the primary screen's free area, and the strip's
 * Timer3 is started so its digit runs.
 */
#include "shell/frmRestoring.h"

#include "platform/Clock.h"
#include "shell/RestoringSave.h"
#include "shell/StatusStrip.h"

#include <QColor>
#include <QGuiApplication>
#include <QScreen>

frmRestoring::frmRestoring()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmRestoring"));
    setWindowTitle(QStringLiteral("Ledgerkeeper"));
    Frame1 = new StatusStrip(this, RestoringSave::kText);
    Frame1->setOutline(QColor(128, 128, 128));
    setFixedSize(Frame1->size());
    lblCount = Frame1->lblCount;
    lblLoading = Frame1->lblLoading;
    Frame1->Timer3->setEnabled(true);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}
