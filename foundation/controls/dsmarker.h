#pragma once

#include <QColor>
#include <QRegion>
#include <QWidget>

// A small filled arrow in a window of its own, always on top and never
// taking the focus: it marks where a dragged tab will land.
class TdsMarker : public QWidget
{
    Q_OBJECT
public:
    // Where the arrow points.
    enum TDirection : quint8 { mdUp = 0, mdDown = 1, mdLeft = 2, mdRight = 3 };

    // The owner's window keeps the marker (and frees it); the marker is
    // still a window of its own above it.
    explicit TdsMarker(QWidget *owner = nullptr);

    quint8 Direction() const { return m_direction; }
    // A new direction gives a shown window its new shape. The shape is made
    // when the marker is first shown; later size changes keep it.
    void SetDirection(quint8 direction);
    QColor MarkerColor() const { return m_markerColor; }
    void SetMarkerColor(const QColor &color);

    // Shows the marker with its top-left corner at a screen position, without
    // activating it or changing its size.
    void ShowMarker(const QPoint &screenPosition);
    void HideMarker();

    // The arrow of a width x height window: the rectangle less two triangles.
    static QRegion ArrowShape(quint8 direction, int width, int height);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void RebuildShape();

    bool m_shaped = false;
    quint8 m_direction = mdUp;
    QColor m_markerColor = Qt::black;
};
