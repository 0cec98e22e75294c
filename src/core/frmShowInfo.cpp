/*
 * Builds and drives one shared progress window: a frameless tool window over the main window, with
 * a wrapping tip label and a bar label that grows inside two outline frames under a thicker blue
 * border. instance() creates it on first use, and the constructor already centres and shows it.
 * Callers then set the tip and progress. unload() hides it and defers its deletion, so the next
 * instance() call builds a fresh window. Each time it becomes active, and once queued after each
 * show, a tip containing a fixed phrase switches it to text only.
 */
#include "core/frmShowInfo.h"

#include "core/WindowUtils.h"

#include "core/Twips.h"
#include "core/modGeneral.h"

#include <QEvent>
#include <QFrame>
#include <QMainWindow>
#include <QMdiArea>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QGuiApplication>

namespace {
// QPointer nulls itself when the window is deleted (close with WA_DeleteOnClose, or deleteLater),
// so instance and isLoaded treat a closed window as gone.
QPointer<frmShowInfo> g_showInfo;

// Gives a frame at r, in the parent's pixels, that draws only a border of width pixels and is
// transparent inside, so widgets beneath it stay visible.
QFrame* outline(QWidget* parent, const QRect& r, const QColor& colour, int width)
{
    auto* f = new QFrame(parent);
    f->setGeometry(r);
    f->setStyleSheet(QStringLiteral("border: %1px solid %2; background: transparent;").arg(width).arg(colour.name()));
    return f;
}
}  // namespace

// A borderless tool window owned by the main window: it stays above it and has no task-bar entry.
frmShowInfo::frmShowInfo(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmShowInfo"));
    setFixedSize(Twips::toPixels(5580), Twips::toPixels(1365));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    lblTip = new QLabel(QStringLiteral("lblTip"), this);
    lblTip->setObjectName(QStringLiteral("lblTip"));
    lblTip->setGeometry(Twips::rect(300, 270, 4965, 495));
    lblTip->setWordWrap(true);
    lblTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Shape2 = outline(this, Twips::rect(255, 780, 5130, 390), Qt::white, 1);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape1 = outline(this, Twips::rect(270, 795, kShape1Width, 360), QColor(128, 128, 255), 1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setGeometry(Twips::rect(315, 840, 0, 270));
    lblProgress->setStyleSheet(QStringLiteral("background: rgb(128,128,255);"));
    Shape3 = outline(this, Twips::rect(15, 15, 5550, 1335), QColor(0, 0, 255), 3);
    Shape3->setObjectName(QStringLiteral("Shape3"));

    modGeneral::PlainTextLabels(this);
    // Window load: centred, shown, bar empty and hidden.
    placeCentred();
    showBar(false);
    show();
}

frmShowInfo& frmShowInfo::instance()
{
    if (!g_showInfo)
        g_showInfo = new frmShowInfo(modGeneral::MainWindow);
    return *g_showInfo;
}

bool frmShowInfo::isLoaded()
{
    return !g_showInfo.isNull();
}

void frmShowInfo::unload()
{
    if (g_showInfo) {
        // Clearing the pointer before deleteLater makes isLoaded false at once, and lets instance
        // create a new window while the old one still awaits deletion.
        frmShowInfo* w = g_showInfo;
        g_showInfo.clear();
        w->hide();
        w->deleteLater();
    }
}

void frmShowInfo::setTip(const QString& text)
{
    lblTip->setText(text);
}

void frmShowInfo::showBar(bool visible)
{
    if (!visible) {
        // Hiding also empties the bar, so barWidthTwips reads 0; showing it again does not restore
        // the earlier width.
        m_barTwips = 0;
        lblProgress->resize(0, lblProgress->height());
    }
    lblProgress->setVisible(visible);
}

void frmShowInfo::setProgress(int done, int total)
{
    // With done 3 and total 10 the width is (5100 - 100) * 3 / 10 = 1500 twips. The qint64 product
    // keeps large counts from overflowing, and a total of zero or less gives an empty bar.
    m_barTwips = total > 0 ? static_cast<int>(static_cast<qint64>(fullBarTwips()) * done / total) : 0;
    lblProgress->setVisible(true);
    lblProgress->resize(Twips::toPixels(m_barTwips), lblProgress->height());
    // repaint paints at once rather than waiting for the event loop, so the bar moves while a long
    // operation keeps that loop busy.
    lblProgress->repaint();
}

void frmShowInfo::textOnly()
{
    Shape1->hide();
    Shape2->hide();
    lblProgress->hide();
}

void frmShowInfo::placeCentred()
{
    // The main window's client area is its MDI area; without a main window, the screen.
    QWidget* area = modGeneral::MainMdiArea ? static_cast<QWidget*>(modGeneral::MainMdiArea)
                                            : static_cast<QWidget*>(modGeneral::MainWindow);
    QRect client;
    if (area)
        client = QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
    else if (QScreen* s = QGuiApplication::primaryScreen())
        client = s->availableGeometry();
    // Centres using the current fixed size; the MDI area's origin is mapped to screen coordinates
    // because this is a top-level tool window.
    move(client.left() + (client.width() - width()) / 2, client.top() + (client.height() - height()) / 2);
}

void frmShowInfo::Form_Activate()
{
    // Checked on activation rather than in setTip, so a tip set after the window is shown still
    // switches it to text only.
    if (lblTip->text().contains(QStringLiteral("正在更新配置文件")))
        textOnly();
}

void frmShowInfo::changeEvent(QEvent* event)
{
    // Only a change that leaves this window active runs the check; losing activation does not.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QWidget::changeEvent(event);
}

void frmShowInfo::showEvent(QShowEvent* event)
{
    // A shown window becomes active once pending messages run, after its user set the text.
    QMetaObject::invokeMethod(this, &frmShowInfo::Form_Activate, Qt::QueuedConnection);
    QWidget::showEvent(event);
}
