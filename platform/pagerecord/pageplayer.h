#pragma once

#include "platform/pagerecord/pagerecording.h"

#include <QPainter>

#include <functional>

// Called with the text of every text run before it is drawn; may change it.
using PageTextHook = std::function<void(QString &text)>;

// Draws a recording onto a painter. `pageToTarget` maps page pixels to the
// painter's coordinates and is applied before the painter's own world
// transform. Every length scales alike, fonts included; a pen no wider than
// one page pixel stays that wide in target pixels, so hairlines remain
// visible at any scale. The painter's state is the same afterwards.
void playPageRecording(const PageRecording &recording, QPainter &target,
                       const QTransform &pageToTarget = QTransform(),
                       const PageTextHook &textHook = PageTextHook());

// Saves a painter's state and restores it when the scope ends, also when
// an exception leaves it.
class PainterStateGuard
{
public:
    explicit PainterStateGuard(QPainter &painter) : m_painter(painter) { m_painter.save(); }
    ~PainterStateGuard() { m_painter.restore(); }
    PainterStateGuard(const PainterStateGuard &) = delete;
    PainterStateGuard &operator=(const PainterStateGuard &) = delete;

private:
    QPainter &m_painter;
};
