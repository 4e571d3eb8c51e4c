/*
 * Turns painting on a QPaintDevice into page records appended to a PageRecording owned by the
 * caller. The painter reports state changes through updateState, which adds one record per dirty
 * flag in a fixed order. Draw calls copy their arguments into drawing records, and pixmaps are
 * stored as images. The device reports the recording's size and resolution through metric, which
 * is how fonts get their page pixel size. The rotation set on PageRecorder lives on the engine and
 * is stamped onto each later text record.
 */
#include "platform/pagerecord/pagerecorder.h"

#include <QFontInfo>
#include <QPixmap>

#include <climits>

// Records everything the painter passes on. Declaring every feature keeps
// the painter from breaking shapes, transforms and clips down before they
// reach the engine.
class PageRecordingEngine : public QPaintEngine
{
public:
    explicit PageRecordingEngine(PageRecording &recording)
        : QPaintEngine(AllFeatures)
        , m_recording(recording)
    {
    }

    // Written by PageRecorder::setTextRotation and read at each drawTextItem, so a change only
    // affects text drawn after it.
    qreal textRotation = 0;

    // There is nothing to open or flush: records are appended as each call arrives.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState &state) override
    {
        // One state change may set several flags; their records then appear in the order of the
        // tests below.
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyPen)
            add(PageRecords::Pen{state.pen()});
        if (dirty & DirtyBrush)
            add(PageRecords::Brush{state.brush()});
        if (dirty & DirtyBrushOrigin)
            add(PageRecords::BrushOrigin{state.brushOrigin()});
        // Either flag records both brush and mode, since a Background record replaces both on
        // replay.
        if (dirty & (DirtyBackground | DirtyBackgroundMode))
            add(PageRecords::Background{state.backgroundBrush(), state.backgroundMode()});
        if (dirty & DirtyTransform)
            add(PageRecords::Transform{state.transform()});
        if (dirty & DirtyClipRegion)
            add(PageRecords::ClipRegion{state.clipRegion(), state.clipOperation(), state.transform()});
        if (dirty & DirtyClipPath)
            add(PageRecords::ClipPath{state.clipPath(), state.clipOperation(), state.transform()});
        if (dirty & DirtyClipEnabled)
            add(PageRecords::ClipEnabled{state.isClipEnabled()});
        if (dirty & DirtyHints)
            add(PageRecords::Hints{state.renderHints()});
        if (dirty & DirtyCompositionMode)
            add(PageRecords::Composition{state.compositionMode()});
        if (dirty & DirtyOpacity)
            add(PageRecords::Opacity{state.opacity()});
    }

    void drawRects(const QRectF *rects, int count) override
    {
        // The painter's array is only valid during the call, so it is copied into a list.
        add(PageRecords::Rects{QList<QRectF>(rects, rects + count)});
    }

    void drawLines(const QLineF *lines, int count) override
    {
        add(PageRecords::Lines{QList<QLineF>(lines, lines + count)});
    }

    void drawEllipse(const QRectF &rect) override { add(PageRecords::Ellipse{rect}); }

    void drawPath(const QPainterPath &path) override { add(PageRecords::Path{path}); }

    void drawPoints(const QPointF *points, int count) override
    {
        // Points are stored as a QPolygonF, the same type the Polygon record uses.
        add(PageRecords::Points{QPolygonF(QList<QPointF>(points, points + count))});
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        add(PageRecords::Polygon{QPolygonF(QList<QPointF>(points, points + count)), mode});
    }

    void drawPixmap(const QRectF &target, const QPixmap &pixmap, const QRectF &source) override
    {
        // The pixmap is kept as a QImage with AutoColor, so the player draws it as any other image
        // record.
        add(PageRecords::Image{target, pixmap.toImage(), source, Qt::AutoColor});
    }

    void drawImage(const QRectF &target, const QImage &image, const QRectF &source,
                   Qt::ImageConversionFlags flags) override
    {
        add(PageRecords::Image{target, image, source, flags});
    }

    void drawTiledPixmap(const QRectF &target, const QPixmap &pixmap, const QPointF &offset) override
    {
        add(PageRecords::TiledImage{target, pixmap.toImage(), offset});
    }

    void drawTextItem(const QPointF &origin, const QTextItem &item) override
    {
        // The painter's font carries the device's resolution, so its
        // pixel size is the size on this page.
        const QFont font = item.font();
        // The rotation stored is the one in force at the moment of drawing; the direction comes
        // from the item's render flags.
        add(PageRecords::Text{origin, item.text(), font, QFontInfo(font).pixelSize(),
                              item.renderFlags().testFlag(QTextItem::RightToLeft), textRotation});
    }

private:
    void add(PageRecord record) { m_recording.append(std::move(record)); }

    PageRecording &m_recording;
};

PageRecorder::PageRecorder(PageRecording &recording)
    : m_recording(recording)
    , m_engine(std::make_unique<PageRecordingEngine>(recording))
{
}

PageRecorder::~PageRecorder() = default;

// The same engine serves every painter opened on this device.
QPaintEngine *PageRecorder::paintEngine() const
{
    return m_engine.get();
}

void PageRecorder::setTextRotation(qreal degrees)
{
    m_engine->textRotation = degrees;
}

int PageRecorder::metric(PaintDeviceMetric metric) const
{
    const QSize size = m_recording.size();
    const auto millimetres = [](int pixels, int dpi) {
        // A zero or negative resolution gives 0 instead of dividing by it; for example, 2480
        // pixels at 300 dpi give 2480 × 25.4 / 300 = 209.97, rounded to 210.
        return dpi > 0 ? qRound(pixels * 25.4 / dpi) : 0;
    };
    switch (metric) {
    case PdmWidth:
        return size.width();
    case PdmHeight:
        return size.height();
    case PdmWidthMM:
        return millimetres(size.width(), m_recording.dpiX());
    case PdmHeightMM:
        return millimetres(size.height(), m_recording.dpiY());
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return m_recording.dpiX();
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return m_recording.dpiY();
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // With a device pixel ratio of 1, the scaled ratio equals the scale factor itself.
        return int(devicePixelRatioFScale());
    }
    // Any metric not handled above reports 0.
    return 0;
}
