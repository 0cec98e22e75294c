/*
 * Builds the splash's status strip, a white frame holding a digit label and a text label placed in
 * twips, plus a 200 ms timer that steps the digit down. The strip's whole look is one style sheet,
 * so setOutline rebuilds that sheet rather than adding a rule to it.
 */
#include "shell/StatusStrip.h"

#include "core/Twips.h"
#include "core/WindowUtils.h"
#include "platform/Clock.h"

#include <QColor>
#include <QFont>
#include <QLabel>

namespace {

QString stripLook(const QString& border)
{
    // The id selector keeps the white background and border off the two labels, which are QFrames
    // too.
    return QStringLiteral("QFrame#Frame1 { background: white; border: %1; }").arg(border);
}

}  // namespace

StatusStrip::StatusStrip(QWidget* parent, const QString& text)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Frame1"));
    setGeometry(Twips::rect(0, 0, 3780, 570));
    setStyleSheet(stripLook(QStringLiteral("none")));
    lblCount =
        modGeneral::NamedLabel(this, QStringLiteral("lblCount"), QStringLiteral("5"), Twips::rect(240, 45, 390, 480));
    lblCount->setAlignment(Qt::AlignCenter);
    lblCount->setFont(QFont(QStringLiteral("Arial Black"), 18));
    lblLoading = modGeneral::NamedLabel(this, QStringLiteral("lblLoading"), text, Twips::rect(690, 180, 2760, 270));
    lblLoading->setAlignment(Qt::AlignCenter);
    Timer3 = new Clock::Timer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(200);
    connect(Timer3, &Clock::Timer::timeout, this, &StatusStrip::Timer3_Timer);
}

void StatusStrip::setOutline(const QColor& colour)
{
    setStyleSheet(stripLook(QStringLiteral("1px solid ") + colour.name()));
}

void StatusStrip::Timer3_Timer()
{
    // CountdownDigit starts at 6, so the first tick shows 5. After 0 it becomes 6, and the
    // decrement brings it back to 5.
    if (CountdownDigit == 0)
        CountdownDigit = 6;
    --CountdownDigit;
    lblCount->setText(QString::number(CountdownDigit));
}
