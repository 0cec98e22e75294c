// The window's layout in the main window's area: every control stays inside the maximised
// window, whatever size the main window takes, and the multi-line boxes keep their whole frame
// at fractional screen scales.
#include "IncomingFixture.h"

#include "core/modResizeForm.h"

#include <QImage>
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

// Whether a line darker than both sides parts the outside from the box's text area, walking
// from start (outside the box) by step until the text area's colour.
bool borderBetween(const QImage& image, QPoint start, QPoint step, QRgb textArea)
{
    const int outside = qGray(image.pixel(start));
    const int limit = qMin(outside, qGray(textArea)) - 24;
    bool border = false;
    for (QPoint p = start; image.rect().contains(p); p += step) {
        if (image.pixel(p) == textArea)
            return border;
        border = border || qGray(image.pixel(p)) < limit;
    }
    return false;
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

TEST_F(LayoutTest, TheMultiLineBoxesKeepTheirWholeFrameAtEveryScale)
{
    frmInfile* w = open();
    const struct {
        QTextEdit* box;
        int page;
    } boxes[] = {{w->rtbBrief, 0}, {w->rtbSign, 2}, {w->rtbResult, 2}};
    for (const QSize& size : {QSize(1024, 768), QSize(1280, 1024)}) {
        main->resize(size);
        for (const auto& [box, page] : boxes) {
            w->SSTab1->setCurrentIndex(page);
            QApplication::processEvents();
            // The whole main window painted as a screen of that scale paints it, so the box
            // lands on the device pixels it takes there.
            for (qreal scale : {1.0, 1.25, 1.5}) {
                SCOPED_TRACE(QStringLiteral("%1 at %2x%3, scale %4")
                                 .arg(box->objectName())
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(scale)
                                 .toStdString());
                QImage image((QSizeF(main->size()) * scale).toSize(), QImage::Format_RGB32);
                image.setDevicePixelRatio(scale);
                main->render(&image);
                const QRect r(box->mapTo(main.get(), QPoint()), box->size());
                const auto device = [scale](qreal v) { return int(v * scale); };
                const int midX = device(r.center().x()), midY = device(r.center().y());
                const QRgb textArea = image.pixel(midX, midY);
                EXPECT_TRUE(borderBetween(image, {device(r.left()) - 3, midY}, {1, 0}, textArea)) << "left";
                EXPECT_TRUE(borderBetween(image, {device(r.right() + 1) + 3, midY}, {-1, 0}, textArea)) << "right";
                EXPECT_TRUE(borderBetween(image, {midX, device(r.top()) - 3}, {0, 1}, textArea)) << "top";
                EXPECT_TRUE(borderBetween(image, {midX, device(r.bottom() + 1) + 3}, {0, -1}, textArea)) << "bottom";
            }
        }
    }
}
