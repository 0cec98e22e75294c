/*
 * A paint device whose engine records draw calls instead of producing pixels. The painter reports
 * pen and transform changes through updateState, and each drawTextItem, drawImage or drawPixmap
 * appends an entry to the device's public lists, mapped by the last transform seen. metric turns
 * the sheet size in millimetres and the dots per inch into the pixel sizes and resolutions that
 * QPainter lays out against.
 */
#include "support/RecordingPrinter.h"

#include <QTextItem>

namespace {

class RecordingEngine : public QPaintEngine
{
public:
    // Claiming every feature means QPainter passes text and images straight to the engine rather
    // than emulating them through paths.
    explicit RecordingEngine(RecordingPrinter* device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        // Only the pen and the transform are tracked. A text's colour is the pen's, and positions
        // are mapped into device pixels with the transform.
        if (state.state() & QPaintEngine::DirtyPen)
            m_pen = state.pen();
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        m_device->texts.append({item.text(), m_transform.map(p), item.font(), m_pen.color()});
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        m_device->images.append({m_transform.mapRect(r), image.size()});
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF&) override
    {
        m_device->images.append({m_transform.mapRect(r), pm.size()});
    }
    // Paths and polygons are discarded; only text and images are recorded.
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    RecordingPrinter* m_device;
    QPen m_pen;
    QTransform m_transform;
};

}  // namespace

RecordingPrinter::RecordingPrinter(const QSizeF& sizeMm, int dpi)
    : m_sizeMm(sizeMm), m_dpi(dpi), m_engine(std::make_unique<RecordingEngine>(this))
{
}

RecordingPrinter::~RecordingPrinter() = default;

QPaintEngine* RecordingPrinter::paintEngine() const
{
    return m_engine.get();
}

QList<RecordingPrinter::Text> RecordingPrinter::textsContaining(const QString& part) const
{
    QList<Text> out;
    for (const Text& t : texts)
        if (t.text.contains(part))
            out << t;
    return out;
}

int RecordingPrinter::metric(PaintDeviceMetric m) const
{
    switch (m) {
    case PdmWidth:
        // Pixels are millimetres divided by 25.4, times dpi, truncated: a 210 mm width at 300 dpi
        // gives int(2480.3) = 2480.
        return int(m_sizeMm.width() / 25.4 * m_dpi);
    case PdmHeight:
        return int(m_sizeMm.height() / 25.4 * m_dpi);
    case PdmWidthMM:
        return int(m_sizeMm.width());
    case PdmHeightMM:
        return int(m_sizeMm.height());
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(m);
    }
}
