/*
 * Draws each preview picture with an antialiased painter into a transparent 24 by 24 pixmap and
 * wraps it in an icon. The shapes use fixed coordinates in that 24-pixel square and share two
 * colours: an ink for outlines and an accent for highlights. Helpers draw a white page, a
 * magnifier, an arrow and a page crossed by a coloured label, and draw picks one or more of them
 * per picture, sometimes adding lines. Pictures that differ only in a detail share a case and pass
 * that difference as a flag.
 */
#include "printing/previewicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor Ink(40, 60, 90);
const QColor Accent(30, 110, 200);

void drawPage(QPainter &p, const QRectF &rect)
{
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(Qt::white);
    // Rectangle edges sit on half-pixel coordinates such as 5.5, which puts thin outlines on pixel
    // centres.
    p.drawRect(rect);
}

void drawLens(QPainter &p, bool plus)
{
    p.setPen(QPen(Ink, 2));
    p.setBrush(QColor(235, 245, 255));
    // The lens spans 3 to 16, centred at (9.5, 9.5) where the strokes below cross; the handle runs
    // diagonally from 14.5 to 20.
    p.drawEllipse(QRectF(3, 3, 13, 13));
    p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    p.setPen(QPen(Accent, 2));
    p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
    // ZoomIn adds the vertical stroke to make a plus; ZoomOut keeps only the minus.
    if (plus)
        p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
}

// A triangle pointing left or right, with a bar at its tip when asked.
void drawArrow(QPainter &p, bool right, bool bar)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Accent);
    // The two triangles are mirror images, 5 to 18 high with the tip at y 11.5, pointing to x 16
    // or to x 7.
    QPolygonF triangle = right ? QPolygonF({{8, 5}, {16, 11.5}, {8, 18}}) : QPolygonF({{15, 5}, {7, 11.5}, {15, 18}});
    p.drawPolygon(triangle);
    if (bar)
        p.fillRect(right ? QRectF(16, 5, 2.5, 13) : QRectF(4.5, 5, 2.5, 13), Accent);
}

void drawBadge(QPainter &p, const QString &text, const QColor &colour)
{
    drawPage(p, QRectF(4.5, 1.5, 14, 19));
    // The band is wider than the page (1 to 23 against 4.5 to 18.5) and covers its lower half; the
    // label is centred in the same rectangle.
    p.fillRect(QRectF(1, 10, 22, 10), colour);
    QFont font = p.font();
    // A fixed pixel size keeps the label the same whatever the painter's default font is.
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(1, 10, 22, 10), Qt::AlignCenter, text);
}

void draw(QPainter &p, PreviewPicture picture)
{
    switch (picture) {
    case PreviewPicture::ZoomIn:
    case PreviewPicture::ZoomOut:
        drawLens(p, picture == PreviewPicture::ZoomIn);
        break;
    case PreviewPicture::PageWidth:
        drawPage(p, QRectF(2.5, 4.5, 19, 15));
        p.setPen(QPen(Accent, 1.5));
        // A double-headed arrow across the page: the shaft from x 5 to 19 and two strokes at each
        // end.
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(5, 12), QPointF(8, 9));
        p.drawLine(QPointF(5, 12), QPointF(8, 15));
        p.drawLine(QPointF(19, 12), QPointF(16, 9));
        p.drawLine(QPointF(19, 12), QPointF(16, 15));
        break;
    case PreviewPicture::WholePage:
    case PreviewPicture::Page:
    case PreviewPicture::Paper:
        drawPage(p, QRectF(5.5, 2.5, 13, 18));
        // Paper draws its lines in the accent; WholePage and Page look the same, in ink.
        p.setPen(QPen(picture == PreviewPicture::Paper ? Accent : Ink, 1));
        // Text lines at y 6, 9, 12 and 15.
        for (int y = 6; y <= 16; y += 3)
            p.drawLine(QPointF(8, y), QPointF(16, y));
        break;
    case PreviewPicture::First:
    case PreviewPicture::Last:
        // First and Last get the bar, Prior and Next do not; Last and Next point right.
        drawArrow(p, picture == PreviewPicture::Last, true);
        break;
    case PreviewPicture::Prior:
    case PreviewPicture::Next:
        drawArrow(p, picture == PreviewPicture::Next, false);
        break;
    case PreviewPicture::Rulers:
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(250, 225, 150));
        p.drawRect(QRectF(2.5, 7.5, 19, 8));
        for (int x = 5; x < 21; x += 3)
            p.drawLine(QPointF(x, 8), QPointF(x, x % 2 ? 11 : 13));
        break;
    case PreviewPicture::Grid:
        drawPage(p, QRectF(3.5, 3.5, 17, 17));
        p.setPen(QPen(Qt::gray, 1));
        // i takes 8, 12 and 16, giving three vertical and three horizontal lines across the page.
        for (int i = 8; i < 20; i += 4) {
            p.drawLine(QPointF(i, 4), QPointF(i, 20));
            p.drawLine(QPointF(4, i), QPointF(20, i));
        }
        break;
    case PreviewPicture::Margins:
        drawPage(p, QRectF(4.5, 2.5, 15, 19));
        p.setPen(QPen(QColor(0, 150, 0), 1, Qt::DashLine));
        // The dashed rectangle is inset 3 pixels from each page edge, standing for the margins.
        p.drawRect(QRectF(7.5, 5.5, 9, 13));
        break;
    case PreviewPicture::Print:
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(Qt::white);
        // A sheet going in at the top, the printer body in front of it, and a printed sheet coming
        // out below.
        p.drawRect(QRectF(7.5, 2.5, 9, 7));
        p.setBrush(QColor(200, 205, 215));
        p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 14.5, 11, 7));
        break;
    case PreviewPicture::Pdf:
        drawBadge(p, QStringLiteral("PDF"), QColor(200, 40, 40));
        break;
    case PreviewPicture::Matrix:
        // Matrix uses a "TXT" label in the ink colour.
        drawBadge(p, QStringLiteral("TXT"), Ink);
        break;
    case PreviewPicture::Jpg:
        drawBadge(p, QStringLiteral("JPG"), QColor(40, 140, 60));
        break;
    case PreviewPicture::Email:
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2.5, 6.5, 19, 12));
        p.drawPolyline(QPolygonF({{2.5, 6.5}, {12, 13}, {21.5, 6.5}}));
        break;
    case PreviewPicture::Close:
        p.setPen(QPen(QColor(180, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
}

} // namespace

QIcon PreviewIcon(PreviewPicture picture)
{
    QPixmap pixmap(24, 24);
    // A QPixmap's contents are uninitialised, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, picture);
    return QIcon(pixmap);
}
