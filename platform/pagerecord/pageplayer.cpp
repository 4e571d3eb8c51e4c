/*
 * Replays a page recording onto a QPainter. playPageRecording builds a one-shot Player that first
 * fixes a base transform from pageToTarget and the painter's current world transform. It then
 * saves the painter, resets it to a fresh painter's state and hands each record, by its variant
 * type, to a matching perform overload. The player keeps the recording's own transform and pen
 * apart from the painter, because every world transform it sets is a recorded transform times the
 * base, and the pen width must be checked again whenever that transform changes. Clip and
 * rotated-text records set a transform for one call and then put the recorded one back.
 */
#include "platform/pagerecord/pageplayer.h"

#include <QPixmap>

#include <cmath>

namespace {

// The square root of the absolute determinant is the mean of the two axis scales: scale(2, 8) has
// determinant 16 and gives 4, and a pure rotation gives 1.
qreal scaleOf(const QTransform &transform)
{
    return std::sqrt(std::abs(transform.determinant()));
}

class Player
{
public:
    // The painter's world transform is read once here, before play saves and replaces it, so the
    // base keeps the caller's mapping for the whole replay.
    Player(QPainter &target, const QTransform &pageToTarget, const PageTextHook &textHook)
        : m_target(target)
        , m_base(pageToTarget * target.worldTransform())
        , m_textHook(textHook)
    {
    }

    void play(const PageRecording &recording)
    {
        // Records replace the target's state as they come; save and restore
        // keep the caller's state, clip included, also when a hook raises.
        const PainterStateGuard guard(m_target);
        // The reset comes after the guard's save, so the caller's state returns afterwards.
        startFresh();
        for (const PageRecord &record : recording.records())
            std::visit([this](const auto &r) { perform(r); }, record);
    }

private:
    // A recording holds only the changes from the state of a freshly
    // begun painter, so the target starts from that state.
    void startFresh()
    {
        m_target.setWorldTransform(m_base);
        // At this point m_pen is still a default QPen and m_transform the identity.
        applyPen();
        m_target.setBrush(QBrush());
        m_target.setBrushOrigin(QPointF());
        m_target.setBackground(Qt::white);
        m_target.setBackgroundMode(Qt::TransparentMode);
        m_target.setClipping(false);
        // Going through perform clears every hint the caller had set, so only text antialiasing
        // remains.
        perform(PageRecords::Hints{QPainter::TextAntialiasing});
        m_target.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_target.setOpacity(1);
    }

    void perform(const PageRecords::Pen &r)
    {
        m_pen = r.pen;
        applyPen();
    }

    void perform(const PageRecords::Brush &r) { m_target.setBrush(r.brush); }
    void perform(const PageRecords::BrushOrigin &r) { m_target.setBrushOrigin(r.origin); }

    void perform(const PageRecords::Background &r)
    {
        m_target.setBackground(r.brush);
        m_target.setBackgroundMode(r.mode);
    }

    void perform(const PageRecords::Transform &r)
    {
        // A Transform record replaces the recorded transform rather than composing with it.
        m_transform = r.transform;
        m_target.setWorldTransform(m_transform * m_base);
        // The pen is applied again because its hairline test depends on the scale that just
        // changed.
        applyPen();
    }

    void perform(const PageRecords::ClipRegion &r)
    {
        // The clip is stored in the coordinates of the transform in force when it was set, so that
        // transform is set briefly while the clip is applied.
        m_target.setWorldTransform(r.transform * m_base);
        m_target.setClipRegion(r.region, r.operation);
        m_target.setWorldTransform(m_transform * m_base);
    }

    void perform(const PageRecords::ClipPath &r)
    {
        m_target.setWorldTransform(r.transform * m_base);
        m_target.setClipPath(r.path, r.operation);
        m_target.setWorldTransform(m_transform * m_base);
    }

    void perform(const PageRecords::ClipEnabled &r) { m_target.setClipping(r.enabled); }

    void perform(const PageRecords::Hints &r)
    {
        // setRenderHints with true only adds hints, so the current ones are cleared first to make
        // the record's set exact.
        m_target.setRenderHints(m_target.renderHints(), false);
        m_target.setRenderHints(r.hints, true);
    }

    void perform(const PageRecords::Composition &r) { m_target.setCompositionMode(r.mode); }
    void perform(const PageRecords::Opacity &r) { m_target.setOpacity(r.opacity); }
    void perform(const PageRecords::Rects &r) { m_target.drawRects(r.rects.data(), int(r.rects.size())); }
    void perform(const PageRecords::Lines &r) { m_target.drawLines(r.lines.data(), int(r.lines.size())); }
    void perform(const PageRecords::Ellipse &r) { m_target.drawEllipse(r.rect); }
    void perform(const PageRecords::Path &r) { m_target.drawPath(r.path); }
    void perform(const PageRecords::Points &r) { m_target.drawPoints(r.points); }

    void perform(const PageRecords::Polygon &r)
    {
        // No case covers any other mode, so such a record draws nothing.
        switch (r.mode) {
        case QPaintEngine::PolylineMode:
            m_target.drawPolyline(r.points);
            break;
        case QPaintEngine::ConvexMode:
            m_target.drawConvexPolygon(r.points);
            break;
        case QPaintEngine::WindingMode:
            m_target.drawPolygon(r.points, Qt::WindingFill);
            break;
        case QPaintEngine::OddEvenMode:
            m_target.drawPolygon(r.points, Qt::OddEvenFill);
            break;
        }
    }

    void perform(const PageRecords::Image &r) { m_target.drawImage(r.target, r.image, r.source, r.flags); }

    void perform(const PageRecords::TiledImage &r)
    {
        m_target.drawTiledPixmap(r.target, QPixmap::fromImage(r.image), r.offset);
    }

    void perform(const PageRecords::Text &r)
    {
        // The hook edits a copy, so the stored record stays unchanged.
        QString text = r.text;
        if (m_textHook)
            m_textHook(text);
        // Text that the hook empties, or a run without a positive size, is skipped before the font
        // is touched.
        if (text.isEmpty() || r.pixelSize <= 0)
            return;
        // The decoration lines are records of their own.
        QFont font = r.font;
        font.setUnderline(false);
        font.setOverline(false);
        font.setStrikeOut(false);
        font.setPixelSize(r.pixelSize);
        m_target.setFont(font);
        // The direction stays set on the painter until the next text record or the final restore.
        m_target.setLayoutDirection(r.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        if (r.rotation == 0) {
            m_target.drawText(r.origin, text);
            return;
        }
        // The turn is composed before the recorded transform, so it happens in page coordinates
        // about the origin, and the text is then drawn at the point (0, 0). The angle is negated
        // because the y axis points down, where positive QTransform angles look clockwise: a
        // rotation of 90 becomes rotate(-90).
        const QTransform turn = QTransform().translate(r.origin.x(), r.origin.y()).rotate(-r.rotation);
        m_target.setWorldTransform(turn * m_transform * m_base);
        m_target.drawText(QPointF(), text);
        m_target.setWorldTransform(m_transform * m_base);
    }

    // A pen no wider than one page pixel becomes a cosmetic pen of the same
    // width in target pixels: unchanged at scale 1, still visible below it.
    void applyPen()
    {
        QPen pen = m_pen;
        // For example, a width of 3 under a recorded scale of 0.25 gives 0.75, so the pen becomes
        // a 0.75-pixel cosmetic pen. A width of 4 at the same scale gives 1, which also qualifies.
        // Zero-width pens are left as they are.
        const qreal pageWidth = pen.widthF() * scaleOf(m_transform);
        if (!pen.isCosmetic() && pen.widthF() > 0 && pageWidth <= 1) {
            pen.setCosmetic(true);
            pen.setWidthF(pageWidth);
        }
        m_target.setPen(pen);
    }

    QPainter &m_target;
    const QTransform m_base;
    const PageTextHook &m_textHook;
    // The last recorded transform, the identity until a Transform record arrives.
    QTransform m_transform;
    QPen m_pen;
};

} // namespace

void playPageRecording(const PageRecording &recording, QPainter &target,
                       const QTransform &pageToTarget, const PageTextHook &textHook)
{
    // The player only lives for this call, so the painter and hook it refers to only need to
    // outlive the call.
    Player(target, pageToTarget, textHook).play(recording);
}
