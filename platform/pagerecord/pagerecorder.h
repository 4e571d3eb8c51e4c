#pragma once

#include "platform/pagerecord/pagerecording.h"

#include <QPaintDevice>

#include <memory>

class PageRecordingEngine;

// A paint device with the size and resolution of a page recording: what a
// QPainter draws on it is appended to the recording as records. Fonts take
// their pixel size from the recording's resolution. The recording must
// outlive the device; a painter must end before the device is destroyed.
class PageRecorder : public QPaintDevice
{
public:
    explicit PageRecorder(PageRecording &recording);
    ~PageRecorder() override;

    QPaintEngine *paintEngine() const override;

    // Turns every text run drawn from now on about its origin, in degrees
    // counter-clockwise (0: none).
    void setTextRotation(qreal degrees);

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    PageRecording &m_recording;
    std::unique_ptr<PageRecordingEngine> m_engine;
};
