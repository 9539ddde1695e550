/*
 * Implements PaintRecorder by pairing it with a RecordingEngine, which turns each draw call into
 * one text line appended to the device's item list, with coordinates rounded to a tenth. The
 * engine accepts begin, end and state updates without acting on them, so pen, brush and other
 * state never appear in the lines. Only pixmaps, text items, lines, rectangles and polygons are
 * recorded. metric() reports the given size and resolution, so a painter and text layout measure
 * as on a device of that size.
 */
#include "PaintRecorder.h"

#include <QPaintEngine>
#include <QPolygonF>
#include <QTextItem>

namespace {
QString number(double v)
{
    // Rounds to a tenth and always prints one decimal: 3.06 gives 30.6, rounded to 31, giving
    // "3.1"; 5 gives "5.0".
    return QString::number(qRound64(v * 10) / 10.0, 'f', 1);
}
QString point(const QPointF& p)
{
    return number(p.x()) + QLatin1Char(',') + number(p.y());
}
} // namespace

class RecordingEngine : public QPaintEngine
{
public:
    explicit RecordingEngine(PaintRecorder& device) : QPaintEngine(AllFeatures), m_device(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        record(QStringLiteral("pixmap %1 %2").arg(point(r.topLeft()), point(r.bottomRight())));
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QFont f = item.font();
        // Letters only for the styles set, so a plain item reads "text 10.0,20.0 [12.0 ] Hi" and a
        // bold italic one has "bi" after the size.
        const QString style = QLatin1String(f.bold() ? "b" : "") +
                              QLatin1String(f.italic() ? "i" : "") +
                              QLatin1String(f.underline() ? "u" : "");
        record(QStringLiteral("text %1 [%2 %3] %4")
                   .arg(point(p), number(f.pointSizeF()), style, item.text()));
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(QStringLiteral("line %1 %2").arg(point(lines[i].p1()), point(lines[i].p2())));
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(QStringLiteral("rect %1 %2")
                       .arg(point(rects[i].topLeft()), point(rects[i].bottomRight())));
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        QStringList ps;
        for (int i = 0; i < count; ++i)
            ps << point(points[i]);
        record(QStringLiteral("polygon ") + ps.join(QLatin1Char(' ')));
    }

private:
    // Reaches the device's private list through its friend declaration; lines accumulate until the
    // device's clear().
    void record(const QString& line) { m_device.m_items << line; }
    PaintRecorder& m_device;
};

PaintRecorder::PaintRecorder(const QSize& size, int dpi)
    : m_size(size), m_dpi(dpi), m_engine(std::make_unique<RecordingEngine>(*this))
{
}

PaintRecorder::~PaintRecorder() = default;

QPaintEngine* PaintRecorder::paintEngine() const
{
    return m_engine.get();
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // Millimetres follow from pixels and dpi, truncated: 1440 px at 144 dpi gives 1440 * 25.4
        // / 144 = 254.
        return int(m_size.width() * 25.4 / m_dpi);
    case PdmHeightMM:
        return int(m_size.height() * 25.4 / m_dpi);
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
        // The scaled form of a ratio of 1, matching PdmDevicePixelRatio.
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    // Metrics not listed above report 0.
    return 0;
}
