#pragma once
// The designer's work area: the dark viewport picMain holding the paper, the centimetre rulers
// along the paper's top and left edges (they travel with it), the two corner boxes, and the
// scroll bars fsVBar and fsHBar, whose values (twips) move the paper.
#include "printing/designer/DesignPaper.h"

#include <QScrollBar>
#include <QWidget>

class QWheelEvent;

namespace modPrint {

// A centimetre ruler: numbers 0 to count and half-centimetre ticks.
class DesignRuler : public QWidget
{
public:
    DesignRuler(QWidget* parent, const QString& name, Qt::Orientation orientation, int count);
    Qt::Orientation orientation() const { return m_orientation; }
    int count() const { return m_count; }
    // How long the ruler must be for its last number to show whole (horizontal ruler).
    int lengthNeeded() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont numberFont() const;
    int numberX(int i) const;  // where the text of number i starts

    Qt::Orientation m_orientation;
    int m_count;
};

class DesignCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit DesignCanvas(QWidget* parent = nullptr);

    QWidget* picMain = nullptr;
    DesignPaper* picPaper = nullptr;
    DesignRuler* picTopRuler = nullptr;
    DesignRuler* picLeftRuler = nullptr;
    QWidget* picTopCross = nullptr;
    QWidget* picLeftCross = nullptr;
    QScrollBar* fsVBar = nullptr;
    QScrollBar* fsHBar = nullptr;

    // Lays the canvas out (the paper back at 400, 400 twips, the scroll values kept) and draws
    // the margin marks (design mode) and the banner into the paper.
    void layOut();
    // The paper's top-left in the viewport, twips.
    QPointF paperTwips() const { return m_paperTwips; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The wheel over the paper or the viewport scrolls the paper, sideways with Shift.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeRulersAndPaper();
    bool scrollByWheel(const QWheelEvent* event);
    void fsVBar_Change(int value);
    void fsHBar_Change(int value);

    QPointF m_paperTwips{400, 400};
};

}  // namespace modPrint
