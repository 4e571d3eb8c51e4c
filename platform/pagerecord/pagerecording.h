#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QTransform>

#include <tuple>
#include <variant>

// The drawing records of one recorded page. State records carry what the
// painter changed; drawing records carry their geometry in the logical
// coordinates of the transform last set. Each record type lists its fields
// once (fields()), for comparison and serialization.
namespace PageRecords {

struct Pen
{
    QPen pen;
    auto fields() const { return std::tie(pen); }
    auto fields() { return std::tie(pen); }
};

struct Brush
{
    QBrush brush;
    auto fields() const { return std::tie(brush); }
    auto fields() { return std::tie(brush); }
};

struct BrushOrigin
{
    QPointF origin;
    auto fields() const { return std::tie(origin); }
    auto fields() { return std::tie(origin); }
};

struct Background
{
    QBrush brush;
    Qt::BGMode mode = Qt::TransparentMode;
    auto fields() const { return std::tie(brush, mode); }
    auto fields() { return std::tie(brush, mode); }
};

struct Transform
{
    QTransform transform;
    auto fields() const { return std::tie(transform); }
    auto fields() { return std::tie(transform); }
};

// A clip given in the coordinates of `transform`, the transform in force
// when the painter set it.
struct ClipRegion
{
    QRegion region;
    Qt::ClipOperation operation = Qt::ReplaceClip;
    QTransform transform;
    auto fields() const { return std::tie(region, operation, transform); }
    auto fields() { return std::tie(region, operation, transform); }
};

struct ClipPath
{
    QPainterPath path;
    Qt::ClipOperation operation = Qt::ReplaceClip;
    QTransform transform;
    auto fields() const { return std::tie(path, operation, transform); }
    auto fields() { return std::tie(path, operation, transform); }
};

struct ClipEnabled
{
    bool enabled = false;
    auto fields() const { return std::tie(enabled); }
    auto fields() { return std::tie(enabled); }
};

struct Hints
{
    QPainter::RenderHints hints;
    auto fields() const { return std::tie(hints); }
    auto fields() { return std::tie(hints); }
};

struct Composition
{
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    auto fields() const { return std::tie(mode); }
    auto fields() { return std::tie(mode); }
};

struct Opacity
{
    qreal opacity = 1.0;
    auto fields() const { return std::tie(opacity); }
    auto fields() { return std::tie(opacity); }
};

struct Rects
{
    QList<QRectF> rects;
    auto fields() const { return std::tie(rects); }
    auto fields() { return std::tie(rects); }
};

struct Lines
{
    QList<QLineF> lines;
    auto fields() const { return std::tie(lines); }
    auto fields() { return std::tie(lines); }
};

struct Ellipse
{
    QRectF rect;
    auto fields() const { return std::tie(rect); }
    auto fields() { return std::tie(rect); }
};

struct Path
{
    QPainterPath path;
    auto fields() const { return std::tie(path); }
    auto fields() { return std::tie(path); }
};

struct Polygon
{
    QPolygonF points;
    QPaintEngine::PolygonDrawMode mode = QPaintEngine::OddEvenMode;
    auto fields() const { return std::tie(points, mode); }
    auto fields() { return std::tie(points, mode); }
};

struct Points
{
    QPolygonF points;
    auto fields() const { return std::tie(points); }
    auto fields() { return std::tie(points); }
};

struct Image
{
    QRectF target;
    QImage image;
    QRectF source;
    Qt::ImageConversionFlags flags;
    auto fields() const { return std::tie(target, image, source, flags); }
    auto fields() { return std::tie(target, image, source, flags); }
};

struct TiledImage
{
    QRectF target;
    QImage image;
    QPointF offset;
    auto fields() const { return std::tie(target, image, offset); }
    auto fields() { return std::tie(target, image, offset); }
};

// One run of text with its font. `origin` is the left end of the baseline;
// `pixelSize` the font's size in page pixels (the recording resolution);
// `rotation` an extra turn of the run about its origin, in degrees
// counter-clockwise. Underline, overline and strike-out lines are recorded
// as separate lines and drawn by those.
struct Text
{
    QPointF origin;
    QString text;
    QFont font;
    int pixelSize = 0;
    bool rightToLeft = false;
    qreal rotation = 0;
    auto fields() const { return std::tie(origin, text, font, pixelSize, rightToLeft, rotation); }
    auto fields() { return std::tie(origin, text, font, pixelSize, rightToLeft, rotation); }
};

template <typename Record>
bool operator==(const Record &a, const Record &b)
    requires requires { a.fields(); }
{
    return a.fields() == b.fields();
}

} // namespace PageRecords

// The position of a type in this list is its number in the stored form:
// add new record types at the end only.
using PageRecord = std::variant<PageRecords::Pen, PageRecords::Brush, PageRecords::BrushOrigin,
                                PageRecords::Background, PageRecords::Transform,
                                PageRecords::ClipRegion, PageRecords::ClipPath,
                                PageRecords::ClipEnabled, PageRecords::Hints,
                                PageRecords::Composition, PageRecords::Opacity,
                                PageRecords::Rects, PageRecords::Lines, PageRecords::Ellipse,
                                PageRecords::Path, PageRecords::Polygon, PageRecords::Points,
                                PageRecords::Image, PageRecords::TiledImage, PageRecords::Text>;

// One recorded page: its size in pixels at its own resolution and the
// records drawn on it. A value type, cheap to copy.
class PageRecording
{
public:
    PageRecording() = default;
    PageRecording(QSize size, int dpiX, int dpiY);

    QSize size() const { return m_size; }
    int dpiX() const { return m_dpiX; }
    int dpiY() const { return m_dpiY; }
    const QList<PageRecord> &records() const { return m_records; }
    bool isEmpty() const { return m_records.isEmpty(); }

    void append(PageRecord record) { m_records.append(std::move(record)); }
    // Drops the records, keeping size and resolution.
    void clear() { m_records.clear(); }

    // The stored form (QDataStream, versioned, with a digest that refuses
    // damaged bytes); fromByteArray raises EStreamError for bytes that are not
    // a whole recording.
    QByteArray toByteArray() const;
    static PageRecording fromByteArray(const QByteArray &bytes);

    bool operator==(const PageRecording &other) const = default;

private:
    QSize m_size;
    int m_dpiX = 0;
    int m_dpiY = 0;
    QList<PageRecord> m_records;
};
