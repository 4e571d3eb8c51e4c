/*
 * A ruler widget that draws labelled long ticks with half ticks between them, an optional hair
 * line at a pixel position, and a themed or bevelled frame. Its setters store a value and repaint
 * through SetAndRepaint. Every paint first recomputes the scale in CalcUnits, so the span, pixels
 * per unit, long unit and tick count fields are only current after a paint. ValueToPosition and
 * PositionToValue convert between ruler values and pixels from that scale and the start margin.
 * Pointer movement can show the value under it as a tooltip, and leaving the widget calls
 * OnMouseLeave.
 */
#include "printing/ruler.h"

#include "platform/core/formatfloat.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QToolTip>

#include <cmath>

namespace {

// The longest spacing the unit search goes to.
constexpr qint64 LargestUnit = 1000000000;

} // namespace

TdsRuler::TdsRuler(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(265, 33);
    QFont small = font();
    small.setPointSize(6);
    setFont(small);
}

void TdsRuler::SetBevelInner(TBevelCut value)
{
    SetAndRepaint(this, m_bevelInner, value);
}

void TdsRuler::SetBevelOuter(TBevelCut value)
{
    SetAndRepaint(this, m_bevelOuter, value);
}

void TdsRuler::SetPen(const QPen &value)
{
    SetAndRepaint(this, m_pen, value);
}

void TdsRuler::SetBrush(const QBrush &value)
{
    SetAndRepaint(this, m_brush, value);
}

void TdsRuler::SetRulerAlignment(TdsRulerAlignment value)
{
    SetAndRepaint(this, m_alignment, value);
}

void TdsRuler::SetRulerStart(int value)
{
    // A start equal to the current end is refused, so this setter cannot make the span zero; the
    // same holds for SetRulerEnd.
    if (value != m_rulerEnd)
        SetAndRepaint(this, m_rulerStart, value);
}

void TdsRuler::SetRulerEnd(int value)
{
    if (value != m_rulerStart)
        SetAndRepaint(this, m_rulerEnd, value);
}

void TdsRuler::SetRulerStartMargin(int value)
{
    SetAndRepaint(this, m_startMargin, value);
}

void TdsRuler::SetRulerEndMargin(int value)
{
    SetAndRepaint(this, m_endMargin, value);
}

void TdsRuler::SetRulerType(TdsRulerType value)
{
    SetAndRepaint(this, m_type, value);
}

void TdsRuler::SetDrawPositionHair(bool value)
{
    SetAndRepaint(this, m_drawHair, value);
}

void TdsRuler::SetHairColor(const QColor &value)
{
    // The colour only shows while the hair is drawn, so a repaint is needed only then.
    if (value != m_hairColor) {
        m_hairColor = value;
        if (m_drawHair)
            update();
    }
}

int TdsRuler::Length() const
{
    return m_type == rtVert ? height() : width();
}

// The labels need twice the room of the widest number (the tallest, on a
// vertical ruler). A ruler without length, or one running backwards, has no
// spacing that gives them room: it takes the first that covers the whole
// ruler, and the search never goes beyond LargestUnit.
void TdsRuler::CalcUnits()
{
    m_span = m_rulerEnd - m_rulerStart;
    // The margins count as ruler units, so the whole widget length covers the span plus both
    // margins.
    const qint64 total = qint64(m_span) + m_startMargin + m_endMargin;
    // For example, a 200 pixel wide ruler with span 100 and no margins gets 2 pixels per unit; a
    // zero total gives 0, which switches the search below to covering the whole ruler.
    m_pixelsPerUnit = total != 0 ? double(Length()) / double(total) : 0;
    const QFontMetrics metrics(font());
    // On a horizontal ruler the room is twice the pixel width of the total's digits, so labels of
    // that length do not touch.
    const int room = 2 * (m_type == rtVert ? metrics.height() : metrics.horizontalAdvance(QString::number(total)));
    const qint64 cover = std::max<qint64>(1, std::llabs(total));
    qint64 unit = 1;
    // Spacings go 1, 2, 5, 10, 20, 50 and so on. With 2 pixels per unit and a room of 40, the
    // search passes 1, 2, 5 and 10 and stops at 20, because 20 × 2 = 40.
    for (int step = 0; unit < LargestUnit; ++step) {
        const bool enough = m_pixelsPerUnit > 0 ? std::llround(double(unit) * m_pixelsPerUnit) >= room : unit >= cover;
        if (enough)
            break;
        unit = step % 3 == 1 ? unit / 2 * 5 : unit * 2;   // 1, 2, 5, 10, 20, 50, ...
    }
    m_longUnit = int(unit);
    // Integer division, so a span that is not a whole number of long units drops its last partial
    // stretch from the long ticks.
    m_tickCount = m_span / m_longUnit;
}

int TdsRuler::ValueToPosition(double value) const
{
    // Values are counted from the ruler start. For example, a start margin of 10 at 2 pixels per
    // unit puts value 0 at pixel 20.
    return int(std::lround((m_startMargin + value) * m_pixelsPerUnit));
}

double TdsRuler::PositionToValue(int position) const
{
    // Without a scale every position reads as 0, which also avoids dividing by zero.
    if (m_pixelsPerUnit == 0)
        return 0;
    return (position + 1) / m_pixelsPerUnit - m_startMargin;
}

void TdsRuler::MoveHair(int position)
{
    // The repaint is skipped while the hair is off, the ruler is hidden, or the position has not
    // changed.
    if (!m_drawHair || !isVisible() || position == m_hairPos)
        return;
    m_hairPos = position;
    update();
}

void TdsRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_pen);
    painter.setBrush(m_brush);
    painter.setFont(font());
    DrawBackground(painter);
    // Because the scale is recomputed on every paint, it follows resizes and font changes without
    // a separate hook.
    CalcUnits();
    painter.setBrush(Qt::NoBrush);
    // Ticks and labels take only the pen's colour.
    painter.setPen(m_pen.color());
    DrawTicks(painter);
    if (m_drawHair)
        DrawHair(painter);
    if (!ThemesEnabled(this)) {
        painter.setPen(m_pen);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // The frame and bevels are drawn last, over the ticks; the inner bevel goes inside the
        // rectangle the outer one leaves.
        DrawBevel(painter, DrawBevel(painter, rect(), m_bevelOuter, palette()), m_bevelInner, palette());
    }
}

void TdsRuler::DrawBackground(QPainter &painter)
{
    // A callback replaces the background drawing entirely, themed or not.
    if (OnDrawBackGround) {
        OnDrawBackGround(this, painter);
    } else if (ThemesEnabled(this)) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        QStyleOptionButton face;
        face.initFrom(this);
        face.rect = rect();
        face.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &face, &painter, this);
    } else {
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Long ticks with their labels, away from the very ends; a half tick
// after each of them that lies before the end.
void TdsRuler::DrawTicks(QPainter &painter)
{
    const int w = width();
    const int h = height();
    const bool vertical = m_type == rtVert;
    const bool rightDown = m_alignment == raRightDown;
    const QFontMetrics metrics = painter.fontMetrics();
    for (int k = 0; k <= m_tickCount; ++k) {
        const int p = ValueToPosition(double(k) * m_longUnit);
        const QString label = QString::number(qint64(m_rulerStart) + qint64(k) * m_longUnit);
        // Ticks within one pixel of either end are skipped, so they do not sit on the frame.
        if (p > 1 && p < Length() - 1) {
            if (!vertical) {
                painter.drawLine(p, rightDown ? h - 2 : 2, p, rightDown ? 18 : h - 20);
                const int top = rightDown ? 5 : h - 18;
                painter.drawText(p - metrics.horizontalAdvance(label) / 2, top + metrics.ascent(), label);
            } else {
                painter.drawLine(rightDown ? w - 2 : 2, p, 18, p);
                const QString text = label + QLatin1Char(' ');
                painter.drawText(rightDown ? 4 : 20, p - metrics.height() / 2 + metrics.ascent(), text);
            }
        }
        // A half tick is drawn only when its long tick lies before the span's end, so none follows
        // the last one.
        if (qint64(k) * m_longUnit < m_span) {
            const int half = ValueToPosition(double(k) * m_longUnit + m_longUnit / 2.0);
            if (!vertical)
                painter.drawLine(half, rightDown ? h - 2 : 2, half, rightDown ? h - 14 : 14);
            else
                painter.drawLine(rightDown ? w - 2 : 2, half, rightDown ? w - 14 : 14, half);
        }
    }
}

void TdsRuler::DrawHair(QPainter &painter) const
{
    painter.setPen(m_hairColor);
    if (m_type == rtHoriz)
        painter.drawLine(m_hairPos, 2, m_hairPos, height() - 2);
    else
        painter.drawLine(2, m_hairPos, width() - 2, m_hairPos);
}

void TdsRuler::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (!m_showPositionHint)
        return;
    // The value is shown with two decimals, 15 pixels right of the pointer.
    const QPoint at = event->position().toPoint();
    const double value = PositionToValue(m_type == rtHoriz ? at.x() : at.y());
    QToolTip::showText(event->globalPosition().toPoint() + QPoint(15, 0),
                       FormatFloat(QStringLiteral("#.00"), value), this);
}

void TdsRuler::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_showPositionHint)
        QToolTip::hideText();
    DoMouseLeave();
}

void TdsRuler::DoMouseLeave()
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TdsRuler::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The label room depends on the font, so a font change needs a repaint to recompute the
    // spacing.
    if (event->type() == QEvent::FontChange)
        update();
}
