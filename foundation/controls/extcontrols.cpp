#include "foundation/controls/extcontrols.h"

#include <QPainter>

TSplitter::TSplitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(4);
}

QList<QPoint> TSplitter::GripDots(const QRect &bar, bool verticalBar)
{
    const QPoint centre((bar.left() + bar.left() + bar.width()) / 2, (bar.top() + bar.top() + bar.height()) / 2);
    const QPoint step = verticalBar ? QPoint(0, 3) : QPoint(3, 0);
    QList<QPoint> dots;
    for (int i = -2; i <= 2; ++i)
        dots << centre + i * step;
    return dots;
}

QSplitterHandle *TSplitter::createHandle()
{
    return new TSplitterHandle(orientation(), this);
}

void TSplitterHandle::paintEvent(QPaintEvent *)
{
    // the bar itself: a bar of no width (whose handle is widened only to be
    // grabbed) shows nothing
    const QRect bar = contentsRect();
    if (bar.isEmpty())
        return;
    QPainter painter(this);
    painter.fillRect(bar, palette().color(QPalette::Button));
    // widgets side by side are parted by an upright bar
    const bool verticalBar = orientation() == Qt::Horizontal;
    const QColor shadow = palette().color(QPalette::Dark);
    for (const QPoint &dot : TSplitter::GripDots(bar, verticalBar)) {
        painter.fillRect(QRect(dot, QSize(2, 2)), Qt::white);
        painter.fillRect(QRect(dot, QSize(1, 1)), shadow);
    }
}
