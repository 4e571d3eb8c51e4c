// Stored page recordings. What is stored ends with a digest of what
// precedes it, so a damaged recording is turned away before Qt's stream
// operators (which trust the counts they read) see it; the input is taken
// as such stored bytes first. Then the input describes a recording (the
// page and one record after another, each field from the next bytes) that
// is stored and read back: it must come back equal, whatever its values.

#include "fuzzsupport.h"

#include "platform/pagerecord/pagerecording.h"

#include <cmath>

namespace {

// Reads values off the input; zeros once it is used up.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_at >= m_size; }
    quint8 byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    quint16 word() { return quint16(byte() | byte() << 8); }
    // Coordinates, negative ones too, in hundredths.
    qreal real() { return qint16(word()) / 100.0; }
    QPointF point() { return {real(), real()}; }
    QRectF rect() { return {real(), real(), real(), real()}; }
    QColor color() { return QColor::fromRgb(byte(), byte(), byte(), byte()); }
    QString text()
    {
        QString result;
        for (int n = byte() % 16; n > 0; --n)
            result += QChar(char16_t(word()));
        return result;
    }
    QPolygonF points()
    {
        QPolygonF result;
        for (int n = byte() % 8; n > 0; --n)
            result << point();
        return result;
    }
    QBrush brush()
    {
        const auto style = Qt::BrushStyle(byte() % (Qt::DiagCrossPattern + 1));
        return QBrush(color(), style);
    }
    QPen pen()
    {
        QPen pen(brush(), real(), Qt::PenStyle(byte() % (Qt::DashDotDotLine + 1)));
        pen.setCapStyle(byte() & 1 ? Qt::RoundCap : Qt::FlatCap);
        pen.setCosmetic(byte() & 1);
        if (byte() & 1) {
            QList<qreal> dashes;
            for (int n = 2 * (byte() % 4); n > 0; --n)
                dashes << 1 + byte() % 20;
            pen.setDashPattern(dashes);
        }
        return pen;
    }
    QTransform transform() { return {real(), real(), real(), real(), real(), real()}; }
    QRegion region()
    {
        QRegion result;
        for (int n = byte() % 4; n > 0; --n)
            result += QRect(qint16(word()), qint16(word()), word() % 2000, word() % 2000);
        return result;
    }
    QPainterPath path()
    {
        QPainterPath result;
        result.setFillRule(byte() & 1 ? Qt::WindingFill : Qt::OddEvenFill);
        for (int n = byte() % 8; n > 0; --n) {
            switch (byte() % 4) {
            case 0: result.moveTo(point()); break;
            case 1: result.lineTo(point()); break;
            case 2: result.cubicTo(point(), point(), point()); break;
            default: result.closeSubpath(); break;
            }
        }
        // Qt stores a path that draws nothing as no path at all
        return result.isEmpty() ? QPainterPath() : result;
    }
    QImage image()
    {
        QImage result(1 + byte() % 8, 1 + byte() % 8, byte() & 1 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < result.height(); ++y)
            for (int x = 0; x < result.width(); ++x)
                result.setPixel(x, y, qRgba(byte(), byte(), byte(), result.hasAlphaChannel() ? byte() : 255));
        return result;
    }
    QFont font()
    {
        QFont result(text(), 1 + byte() % 72, byte() % 100, byte() & 1);
        result.setUnderline(byte() & 1);
        // one without families comes back with an empty one (the tests see to it)
        if (result.families().isEmpty())
            result.setFamilies({QString()});
        return result;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

PageRecord record(Input &in)
{
    using namespace PageRecords;
    switch (in.byte() % std::variant_size_v<PageRecord>) {
    case 0: return Pen{in.pen()};
    case 1: return Brush{in.brush()};
    case 2: return BrushOrigin{in.point()};
    case 3: return Background{in.brush(), in.byte() & 1 ? Qt::OpaqueMode : Qt::TransparentMode};
    case 4: return Transform{in.transform()};
    case 5: return ClipRegion{in.region(), Qt::ClipOperation(in.byte() % 3), in.transform()};
    case 6: return ClipPath{in.path(), Qt::ClipOperation(in.byte() % 3), in.transform()};
    case 7: return ClipEnabled{bool(in.byte() & 1)};
    case 8: return Hints{QPainter::RenderHints(in.byte() & 0x1f)};
    case 9: return Composition{QPainter::CompositionMode(in.byte() % 40)};
    case 10: return Opacity{in.byte() / 255.0};
    case 11: return Rects{{in.rect(), in.rect()}};
    case 12: return Lines{{QLineF(in.point(), in.point())}};
    case 13: return Ellipse{in.rect()};
    case 14: return Path{in.path()};
    case 15: return Polygon{in.points(), QPaintEngine::PolygonDrawMode(in.byte() % 4)};
    case 16: return Points{in.points()};
    case 17: return Image{in.rect(), in.image(), in.rect(), Qt::ImageConversionFlags(in.byte() & 0x30)};
    case 18: return TiledImage{in.rect(), in.image(), in.point()};
    default: return Text{in.point(), in.text(), in.font(), in.byte(), bool(in.byte() & 1), in.real()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fonts and images need the application object
    Fuzz::StartApplication<QGuiApplication>();
    try {
        PageRecording::fromByteArray(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const EStreamError &) {
    }

    Input in(data, size);
    PageRecording recording(QSize(in.word(), in.word()), in.word(), in.word());
    for (int n = 0; n < 64 && !in.atEnd(); ++n)
        recording.append(record(in));
    if (PageRecording::fromByteArray(recording.toByteArray()) != recording)
        abort();
    return 0;
}
