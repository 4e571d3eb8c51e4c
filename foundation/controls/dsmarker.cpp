/*
 * Marks a landing spot with a frameless top-level tool window that never takes the focus, cut to
 * an arrow by a window mask. The mask is built from the window's size on the first ShowMarker and
 * then kept, and SetDirection rebuilds it only after that. paintEvent fills the whole rectangle
 * with the marker colour, and the mask trims it to the arrow.
 */
#include "foundation/controls/dsmarker.h"

#include <QPainter>
#include <QPolygon>

TdsMarker::TdsMarker(QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                         | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("dsMarker"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

// Each case removes the two corner triangles on either side of the arrow's tip. For mdUp in a 10 x
// 6 window the tip is (5, 0) and the base runs along the bottom. Any direction other than mdUp,
// mdDown and mdLeft is drawn as mdRight.
QRegion TdsMarker::ArrowShape(quint8 direction, int width, int height)
{
    const int w = width;
    const int h = height;
    const int w2 = w / 2;
    const int h2 = h / 2;
    QPolygon first;
    QPolygon second;
    switch (direction) {
    case mdUp:
        first << QPoint(0, 0) << QPoint(w2, 0) << QPoint(0, h);
        second << QPoint(w2, 0) << QPoint(w, 0) << QPoint(w, h);
        break;
    case mdDown:
        first << QPoint(0, 0) << QPoint(0, h) << QPoint(w2, h);
        second << QPoint(w2, h) << QPoint(w, 0) << QPoint(w, h);
        break;
    case mdLeft:
        first << QPoint(0, 0) << QPoint(w, 0) << QPoint(0, h2);
        second << QPoint(0, h2) << QPoint(0, h) << QPoint(w, h);
        break;
    default:
        first << QPoint(0, 0) << QPoint(w, h2) << QPoint(w, 0);
        second << QPoint(w, h2) << QPoint(0, h) << QPoint(w, h);
        break;
    }
    return QRegion(0, 0, w, h)
        .subtracted(QRegion(first, Qt::OddEvenFill))
        .subtracted(QRegion(second, Qt::OddEvenFill));
}

void TdsMarker::RebuildShape()
{
    m_shaped = true;
    setMask(ArrowShape(m_direction, width(), height()));
    update();
}

void TdsMarker::SetDirection(quint8 direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    if (m_shaped)
        RebuildShape();
}

void TdsMarker::SetMarkerColor(const QColor &color)
{
    if (color == m_markerColor)
        return;
    m_markerColor = color;
    update();
}

void TdsMarker::ShowMarker(const QPoint &screenPosition)
{
    // the shape is made for the size the marker has when it is first shown
    if (!m_shaped)
        RebuildShape();
    move(screenPosition);
    show();
    raise();
}

void TdsMarker::HideMarker()
{
    hide();
}

void TdsMarker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_markerColor);
}
