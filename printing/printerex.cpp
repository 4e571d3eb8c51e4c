#include "printing/printerex.h"

#include "platform/core/exceptions.h"
#include "platform/pagerecord/pageplayer.h"
#include "platform/pagerecord/pagerecorder.h"

#include <QAbstractTextDocumentLayout>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace {

// The printer's font 2 points smaller while it lives.
class SmallerFont
{
public:
    explicit SmallerFont(TdsPrinter &printer) : m_printer(printer), m_font(printer.Font())
    {
        QFont smaller = m_font;
        if (smaller.pointSizeF() > 2)
            smaller.setPointSizeF(smaller.pointSizeF() - 2);
        m_printer.SetFont(smaller);
    }
    ~SmallerFont() { m_printer.SetFont(m_font); }
    SmallerFont(const SmallerFont &) = delete;
    SmallerFont &operator=(const SmallerFont &) = delete;

private:
    TdsPrinter &m_printer;
    QFont m_font;
};

// The pages (of `pageHeight` pixels) a laid-out document covers: as many
// as the page its last line ends on; raises when one of them has no line
// beginning on it, that is when a line is higher than a page.
int PagesOf(const QTextDocument &document, qreal pageHeight)
{
    document.pageCount(); // lays the whole document out
    QSet<int> starting;
    int last = 0;
    const QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qreal top = layout->blockBoundingRect(block).top();
        const QTextLayout *lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            starting.insert(int(std::floor((top + line.y()) / pageHeight)));
            last = qMax(last, int(std::ceil((top + line.y() + line.height()) / pageHeight)) - 1);
        }
    }
    for (int page = 0; page <= last; ++page)
        if (!starting.contains(page))
            throw Exception(QStringLiteral("The text cannot be printed: a line of it is higher than the space "
                                           "between the page margins."));
    return last + 1;
}

// The records of a page of text drawn from a document, less the runs of
// lines that begin on another page: the text layout draws the line just
// above its clip too, and a clipped run would still be in the output (a
// PDF would hold it twice). A run is this page's when its baseline lies
// between the page's top and bottom.
PageRecording LinesOfPage(const PageRecording &drawn, qreal pageHeight)
{
    PageRecording kept(drawn.size(), drawn.dpiX(), drawn.dpiY());
    QTransform transform;
    for (const PageRecord &record : drawn.records()) {
        if (const auto *set = std::get_if<PageRecords::Transform>(&record)) {
            transform = set->transform;
        } else if (const auto *text = std::get_if<PageRecords::Text>(&record)) {
            const qreal baseline = transform.map(text->origin).y();
            if (baseline < 0 || baseline > pageHeight)
                continue;
        }
        kept.append(record);
    }
    return kept;
}

} // namespace

void TdsPrinterEx::DoNewPage()
{
    TdsPrinter::DoNewPage();
    if (CurrentPage() > 0)
        Pages().Items(CurrentPage()).Orientation = Pages().Items(CurrentPage() - 1).Orientation;
}

void TdsPrinterEx::PrintRichEdit(const QTextDocument &document, const QRect &rect)
{
    const QRect area(QPoint(UnitToDeviceX(rect.left()), UnitToDeviceY(rect.top())),
                     QPoint(UnitToDeviceX(rect.right()), UnitToDeviceY(rect.bottom())));
    const QSizeF page(area.right() - area.left(), area.bottom() - area.top());
    if (page.width() <= 0 || page.height() <= 0)
        throw Exception(QStringLiteral("The margins leave no room to print the text on."));

    // Laid out on a recorder of the pages' resolution, so that lines are
    // spaced as they print, and broken into pages of the rectangle's height.
    PageRecording layoutPage(area.size(), PixelsPerInchX(), PixelsPerInchY());
    PageRecorder layoutDevice(layoutPage);
    const std::unique_ptr<QTextDocument> text(document.clone());
    text->documentLayout()->setPaintDevice(&layoutDevice);
    text->setDocumentMargin(0);
    text->setPageSize(page);
    const int pages = PagesOf(*text, page.height());

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    for (int i = 0; i < pages; ++i) {
        const qreal pageTop = i * page.height();
        PageRecording drawn(area.size(), PixelsPerInchX(), PixelsPerInchY());
        {
            PageRecorder device(drawn);
            QPainter painter(&device);
            painter.translate(0, -pageTop);
            context.clip = QRectF(QPointF(0, pageTop), page);
            text->documentLayout()->draw(&painter, context);
        }
        if (i > 0)
            NewPage();
        QPainter &canvas = Canvas();
        const PainterStateGuard state(canvas);
        canvas.setClipRect(area);
        playPageRecording(LinesOfPage(drawn, page.height()), canvas, QTransform::fromTranslate(area.left(), area.top()));
    }
}

void PrintConnectionHeader(TdsPrinter &printer, const QString &connectionName)
{
    const SmallerFont smaller(printer);
    const TdsMargins &margins = printer.PageSettings().Margins();
    TextOut(printer.Canvas(), printer.UnitToDeviceX(margins.Left()), printer.UnitToDeviceY(margins.HeaderFromEdge()),
            QStringLiteral("Connection: ") + connectionName);
}

void PrintPageFooter(TdsPrinter &printer)
{
    const SmallerFont smaller(printer);
    const QString text = QStringLiteral("Page %1 of %2").arg(printer.PageNumber()).arg(printer.PageCount());
    QPainter &canvas = printer.Canvas();
    const int width = canvas.fontMetrics().horizontalAdvance(text);
    // the page's own size: a page keeps its orientation whatever the settings say now
    const TdsPage &page = printer.Pages().Items(printer.CurrentPage());
    TextOut(canvas, printer.UnitToDeviceX(page.Width() / 2 - printer.DeviceToUnitX(width / 2)),
            printer.UnitToDeviceY(page.Height() - printer.PageSettings().Margins().FooterFromEdge()), text);
}
