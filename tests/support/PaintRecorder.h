#pragma once

#include <QPaintDevice>
#include <QStringList>
#include <memory>

class QPaintEngine;

// A paint device that keeps a line of text for every item drawn on it (text with its
// place and font, lines, rectangles), so that what a renderer draws can be compared as
// text. Places are in device units at the resolution given, rounded to a tenth.
class PaintRecorder : public QPaintDevice
{
public:
    explicit PaintRecorder(const QSize& size, int dpi = 144);
    ~PaintRecorder() override;

    QPaintEngine* paintEngine() const override;
    const QStringList& items() const { return m_items; }
    void clear() { m_items.clear(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class RecordingEngine;
    QSize m_size;
    int m_dpi;
    QStringList m_items;
    std::unique_ptr<QPaintEngine> m_engine;
};
