#pragma once
// A paint device that records what is drawn where, for checking print geometry without
// reading pixels: every text item with its baseline position (device pixels) and font, every
// image with its target rectangle. Its resolution and size are set by the test.
#include <QFont>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>

#include <memory>

class RecordingPrinter : public QPaintDevice
{
public:
    // A sheet of sizeMm at dpi dots per inch.
    RecordingPrinter(const QSizeF& sizeMm, int dpi);
    ~RecordingPrinter() override;

    struct Text {
        QString text;
        QPointF baseline;
        QFont font;
        QColor colour;
    };
    struct Image {
        QRectF target;
        QSize size;
    };
    QList<Text> texts;
    QList<Image> images;

    // The texts drawn for one string (its lines, in order).
    QList<Text> textsContaining(const QString& part) const;
    int dpi() const { return m_dpi; }

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSizeF m_sizeMm;
    int m_dpi;
    std::unique_ptr<QPaintEngine> m_engine;
};
