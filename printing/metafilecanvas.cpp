/*
 * Draws through a painter into a page recorder and flags the given page's canvas as open for as
 * long as this object lives; the destructor ends the painter before clearing that flag.
 */
#include "printing/metafilecanvas.h"

#include "printing/dspages.h"

TdsMetafileCanvas::TdsMetafileCanvas(PageRecording &metafile, TdsPage *page)
    : m_device(metafile)
    , m_painter(&m_device)
    , m_page(page)
{
    if (m_page)
        m_page->m_canvasOpen = true;
}

TdsMetafileCanvas::~TdsMetafileCanvas()
{
    m_painter.end();
    if (m_page)
        m_page->m_canvasOpen = false;
}

void TdsMetafileCanvas::ApplyFont(const QFont &font, int escapement, int width)
{
    QFont applied = font;
    if (width != 0)
        applied.setStretch(qBound(1, width, 4000));
    m_painter.setFont(applied);
    m_device.setTextRotation(escapement / 10.0);
}

void TextOut(QPainter &canvas, int x, int y, const QString &text)
{
    // drawText with a point puts the baseline there, so adding the ascent brings the text's top to
    // y.
    canvas.drawText(QPointF(x, y + canvas.fontMetrics().ascent()), text);
}
