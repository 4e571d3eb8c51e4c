#pragma once

#include "platform/pagerecord/pagerecorder.h"

#include <QPainter>

class TdsPage;

// The canvas of a recorded or prepared page: a painter whose drawing is
// recorded into the page's recording, at the recording's resolution. The
// recording ends when the canvas is destroyed.
class TdsMetafileCanvas
{
public:
    // `page`, when given, counts as having an open canvas while this lives.
    explicit TdsMetafileCanvas(PageRecording &metafile, TdsPage *page = nullptr);
    ~TdsMetafileCanvas();
    TdsMetafileCanvas(const TdsMetafileCanvas &) = delete;
    TdsMetafileCanvas &operator=(const TdsMetafileCanvas &) = delete;

    QPainter &Painter() { return m_painter; }

    // Makes `font` the painter's font with the font extras: `escapement`
    // turns text runs (tenths of a degree, counter-clockwise), `width` sets
    // the characters' width in percent of their usual width; 0 leaves
    // either as it is.
    void ApplyFont(const QFont &font, int escapement, int width);

private:
    PageRecorder m_device;
    QPainter m_painter;
    TdsPage *m_page;
};

// Writes text with its top-left corner at (x, y), in device pixels.
void TextOut(QPainter &canvas, int x, int y, const QString &text);
