#include "registers/common/window/MemoEdit.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

MemoEdit::MemoEdit(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
}

bool MemoEdit::event(QEvent* e)
{
    if (e->type() == QEvent::Paint) {
        // The style strokes the one-pixel frame centred on the box's edge. At a fractional scale
        // that line straddles device pixels: on the left and top its outer part is clipped, on the
        // right and bottom the text area paints over its inner part, and wherever the box lands on
        // the device grid that way a side of the border is gone. Half a pixel inwards the line
        // covers exactly the frame's own pixels. (The box wraps its lines, so it never shows the
        // scroll-bar corner the base would paint here.)
        QPainter p(this);
        const qreal scale = p.deviceTransform().m11();
        if (scale != std::round(scale)) {
            p.translate(0.5, 0.5);
            drawFrame(&p);
            return true;
        }
    }
    return QTextEdit::event(e);
}
