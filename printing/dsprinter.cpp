/*
 * Records a document into pages and plays them out to a printer. BeginDoc clears earlier pages and
 * opens the first; NewPage and AddCanvas each add a page with its own recording canvas, Canvas
 * draws on the one at m_canvasIndex, and font, pen and brush changes reach every open canvas.
 * Pages are recorded at the selected printer's resolution, or the primary screen's without one,
 * and lengths convert between 0.1 mm and device pixels at that resolution. Print turns page ranges
 * and copies into an order of sheets, prepares each page by replaying its recording with
 * background, special objects, header and footer, and replays that onto the job's canvas, scaled,
 * offset and turned as needed.
 */
#include "printing/dsprinter.h"

#include "platform/core/exceptions.h"
#include "platform/pagerecord/pageplayer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>

namespace {

int screenPixelsPerInch(Qt::Orientation orientation)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 dpi is taken.
    if (!screen)
        return 96;
    return qRound(orientation == Qt::Horizontal ? screen->logicalDotsPerInchX()
                                                : screen->logicalDotsPerInchY());
}

// Within 1.1 mm, bounds included.
bool sameLength(int a, int b)
{
    // Lengths are in 0.1 mm: a page width of 2100 matches a paper of 2111 but not 2112.
    return qAbs(a - b) <= 11;
}

// The sheets of a job in the order they are printed: whole sets one after
// another when collated, else each page's copies in a row.
QList<int> sheetOrder(const QList<TPageRange> &ranges, int copies, bool collate)
{
    QList<int> sheets;
    const auto addRanges = [&](int copiesOfEach) {
        for (const TPageRange &range : ranges)
            for (int page = range.First; page <= range.Last; ++page)
                sheets.insert(sheets.size(), copiesOfEach, page);
    };
    // Pages 1-2 in two copies: collated gives 1, 2, 1, 2; uncollated gives 1, 1, 2, 2.
    if (collate)
        for (int copy = 0; copy < copies; ++copy)
            addRanges(1);
    else
        addRanges(copies);
    return sheets;
}

} // namespace

TdsPrinter::TdsPrinter(QObject *owner)
    : QObject(owner)
    , m_font(QStringLiteral("Arial"), 10)
    , m_brush(Qt::white)
    , m_catalog(PrinterCatalog())
    , m_printerInstalled(!m_catalog->PrinterNames().isEmpty())
    , m_pages(*this)
{
    // -1 picks the default printer.
    SelectPrinter(-1);
    // Without printers the screen's resolution holds from the start, so
    // conversions before BeginDoc have one too.
    UpdateResolution();
}

TdsPrinter::~TdsPrinter()
{
    CloseCanvases();
}

void TdsPrinter::SetCopies(unsigned value)
{
    // Zero is ignored, and the count cannot change while a document is being recorded.
    if (value != 0 && !m_printing)
        m_copies = value;
}

void TdsPrinter::SetFont(const QFont &value)
{
    m_font = value;
    // Always stored; open canvases take it only while a document or a page preparation runs, and
    // each new canvas gets it when opened.
    ApplyFontExtras();
}

void TdsPrinter::SetPen(const QPen &value)
{
    m_pen = value;
    ApplyPen();
}

void TdsPrinter::SetBrush(const QBrush &value)
{
    m_brush = value;
    ApplyBrush();
}

void TdsPrinter::SetFontEscapement(int value)
{
    if (value == m_fontEscapement)
        return;
    m_fontEscapement = value;
    ApplyFontExtras();
}

void TdsPrinter::SetFontWidth(int value)
{
    if (value == m_fontWidth)
        return;
    m_fontWidth = value;
    ApplyFontExtras();
}

void TdsPrinter::SetBackground(const QString &value)
{
    m_background = value;
    // The current page takes the background now; later pages get it from AddPage.
    if (m_currentPage >= 0 && m_currentPage < PageCount())
        m_pages.Items(m_currentPage).Background = value;
}

void TdsPrinter::BeginDoc()
{
    // Clear raises while printing, so BeginDoc in the middle of a document fails before changing
    // anything.
    Clear();
    m_printing = true;
    CancelRequested = false;
    // Read again, so the pages record at the printer selected now.
    UpdateResolution();
    DoBeginDoc();
    NewPage();
}

void TdsPrinter::NewPage()
{
    // A cancel asked for during recording ends the document and aborts at the next page break.
    if (CancelRequested) {
        EndDoc();
        throw EAbort();
    }
    // The earlier page's canvases close, so drawing goes only to the new page, starting at its
    // first sheet.
    CloseCanvases();
    m_currentPage = AddPage();
    m_canvasIndex = 0;
    DoNewPage();
}

void TdsPrinter::EndDoc()
{
    CloseCanvases();
    DoEndDoc();
    m_printing = false;
}

void TdsPrinter::Clear()
{
    if (m_printing)
        throw Exception(QStringLiteral("Can't reset printer while printing in progress."));
    // A canvas opened outside a document (NewPage or AddCanvas after
    // EndDoc) must not outlive the page it records into.
    CloseCanvases();
    m_pages.Clear();
    m_currentPage = -1;
}

int TdsPrinter::AddCanvas()
{
    // Each further canvas is a page of its own in the list and becomes the current page; the
    // canvases already open stay open, so every sheet across can still be drawn on.
    m_currentPage = AddPage();
    return CanvasCount() - 1;
}

void TdsPrinter::SetCanvasIndex(int value)
{
    if (value < 0 || value >= CanvasCount())
        throw Exception(QStringLiteral("Canvas index out of bounds (%1)").arg(value));
    m_canvasIndex = value;
}

QPainter &TdsPrinter::Canvas()
{
    // m_preparing lets header, footer and special objects draw while a page is prepared outside a
    // document.
    if (!m_printing && !m_preparing)
        throw Exception(QStringLiteral("Canvas not accessible if printing not in progress."));
    if (m_canvasIndex >= CanvasCount())
        throw Exception(QStringLiteral("Canvas index out of bounds (%1)").arg(m_canvasIndex));
    return m_canvases[m_canvasIndex]->Painter();
}

int TdsPrinter::UnitToDeviceX(int value) const
{
    return UnitToDevice(value, m_pixelsPerInchX);
}

int TdsPrinter::UnitToDeviceY(int value) const
{
    return UnitToDevice(value, m_pixelsPerInchY);
}

int TdsPrinter::DeviceToUnitX(int value) const
{
    return DeviceToUnit(value, m_pixelsPerInchX);
}

int TdsPrinter::DeviceToUnitY(int value) const
{
    return DeviceToUnit(value, m_pixelsPerInchY);
}

void TdsPrinter::UpdateResolution()
{
    if (m_device) {
        m_pixelsPerInchX = m_device->DpiX();
        m_pixelsPerInchY = m_device->DpiY();
    } else {
        m_pixelsPerInchX = screenPixelsPerInch(Qt::Horizontal);
        m_pixelsPerInchY = screenPixelsPerInch(Qt::Vertical);
    }
}

QMargins TdsPrinter::GetUnprintableMargins() const
{
    // Without a printer no edge counts as unprintable.
    if (!m_device)
        return QMargins();
    const QMargins pixels = m_device->UnprintableMargins();
    const int dpiX = m_device->DpiX();
    const int dpiY = m_device->DpiY();
    // Each edge is converted at its own axis's resolution.
    return QMargins(DeviceToUnit(pixels.left(), dpiX), DeviceToUnit(pixels.top(), dpiY),
                    DeviceToUnit(pixels.right(), dpiX), DeviceToUnit(pixels.bottom(), dpiY));
}

QStringList TdsPrinter::Printers() const
{
    return m_catalog->PrinterNames();
}

QString TdsPrinter::PrinterName() const
{
    return m_device ? m_device->Name() : QStringLiteral("No printers installed");
}

void TdsPrinter::SelectPrinter(int index)
{
    // Without printers m_device stays empty and the screen's resolution holds.
    if (!m_printerInstalled)
        return;
    const QStringList printers = Printers();
    // -1 means the default printer; any other value indexes Printers().
    if (index >= printers.size() || index < -1)
        throw Exception(QStringLiteral("Printer index out of range"));
    QString name = index >= 0 ? printers[index] : m_catalog->DefaultPrinterName();
    // An empty default falls back to the first printer listed.
    if (name.isEmpty() && !printers.isEmpty())
        name = printers.first();
    m_device = m_catalog->OpenPrinter(name);
    // Pages recorded from now on use this printer's resolution.
    UpdateResolution();
}

int TdsPrinter::MatchPaper()
{
    // The first paper within 1.1 mm in both lengths wins; no turned match is tried.
    const QList<TPrinterPaper> papers = m_device ? m_device->Papers() : QList<TPrinterPaper>();
    const int width = m_pageSettings.PageWidth();
    const int height = m_pageSettings.PageHeight();
    const auto match = std::find_if(papers.begin(), papers.end(), [&](const TPrinterPaper &paper) {
        return sameLength(paper.Width, width) && sameLength(paper.Height, height);
    });
    if (match != papers.end()) {
        m_paperCode = match->Code;
        m_paperName = match->Name;
        m_paperWidth = match->Width;
        m_paperHeight = match->Height;
    } else {
        // No match: the page's own size as custom paper.
        m_paperCode = CustomPaperCode;
        m_paperName = QStringLiteral("Custom size");
        m_paperWidth = width;
        m_paperHeight = height;
    }
    // The count of papers offered, not whether one matched.
    return int(papers.size());
}

int TdsPrinter::GetBins(QList<TPrinterBin> &bins) const
{
    if (!m_device)
        return 0;
    const QList<TPrinterBin> found = m_device->Bins();
    // Appended, so what the caller passed in stays.
    bins.append(found);
    return int(found.size());
}

QList<TPageRange> TdsPrinter::PageRanges(const QString &pageList) const
{
    const TPagesToPrint list(pageList.isEmpty() ? QStringLiteral("1-%1").arg(PageCount()) : pageList);
    QList<TPageRange> ranges;
    for (int i = 0; i < list.Count(); ++i) {
        TPageRange range;
        list.GetRange(i, range.First, range.Last);
        // Both ends of a range with First <= Last must be real pages; a range with First > Last is
        // kept unchecked and adds no sheets.
        for (const int page : {range.First, range.Last})
            if (range.First <= range.Last && (page < 1 || page > PageCount()))
                throw Exception(QStringLiteral("There is no page %1: the document has %2 pages.")
                                    .arg(page).arg(PageCount()));
        ranges.append(range);
    }
    return ranges;
}

void TdsPrinter::Print()
{
    // Printed pages are prepared without background pictures.
    PrintBackground = false;
    const QList<TPageRange> ranges =
        PageRanges(PagesToPrint == QLatin1String("C") ? QString::number(PageNumber()) : PagesToPrint);
    if (!m_device)
        throw Exception(QStringLiteral("No printers installed"));
    ApplyDevMode();
    // Prepared pages are at m_pixelsPerInch; a 600 dpi device against 96 gives a factor of 6.25.
    const double scaleX = double(m_device->DpiX()) / m_pixelsPerInchX;
    const double scaleY = double(m_device->DpiY()) / m_pixelsPerInchY;
    // Negated, so the page's origin lands on the paper's edge, not on the printable area's.
    const QPoint offset = -m_device->PhysicalOffset();
    const QList<int> sheets = sheetOrder(ranges, int(m_copies), Collate);

    StartJob();
    // A job still open after an exception is aborted; after End or a cancel m_job is already
    // empty.
    const auto dropJob = qScopeGuard([this] {
        if (m_job)
            m_job->Abort();
        m_job.reset();
    });
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        PrintPage(nullptr, m_job->Canvas(), sheets[i], offset.x(), offset.y(), scaleX, scaleY, true);
        // No break after the last sheet; End finishes it.
        if (i + 1 < sheets.size())
            NextSheet();
        // A cancel seen after a sheet stops the loop; SheetDone has aborted the job already.
        if (!SheetDone(sheets[i]))
            return;
    }
    m_job->End();
    m_job.reset();
}

void TdsPrinter::ApplyDevMode()
{
    MatchPaper();
    m_jobSettings.PaperCode = m_paperCode;
    m_jobSettings.PaperWidth = m_paperWidth;
    m_jobSettings.PaperHeight = m_paperHeight;
    m_jobSettings.Duplex = Duplex;
    m_jobSettings.Source = FirstPageBin;
}

void TdsPrinter::StartJob()
{
    m_jobSettings.Title = Title;
    m_jobSettings.Orientation = m_pageSettings.Orientation();
    m_job = m_device->StartJob(m_jobSettings);
    m_sheetsInJob = 0;
}

// With PagesPerJob set, a full job is sent and the next sheet starts a new
// one, fed from the source of the later sheets.
void TdsPrinter::NextSheet()
{
    // 0 when the later sheets use the first page's bin.
    const int source = NextPagesBin == FirstPageBin ? 0 : NextPagesBin;
    // m_sheetsInJob counts the sheets ended in this job: with PagesPerJob 2, a job ends after
    // every second sheet.
    if (PagesPerJob > 0 && ++m_sheetsInJob >= PagesPerJob) {
        m_job->End();
        m_job.reset();
        if (source != 0)
            m_jobSettings.Source = source;
        StartJob();
        return;
    }
    m_job->NewSheet(source);
}

bool TdsPrinter::SheetDone(int pageNumber)
{
    // Lets pending events run, so a request to cancel can arrive between sheets.
    QCoreApplication::processEvents();
    if (CancelRequested) {
        m_job->Abort();
        m_job.reset();
        return false;
    }
    DoPageSentToPrinter(pageNumber);
    return true;
}

PageRecording TdsPrinter::PreparePage(QObject *owner, int pageNumber)
{
    if (pageNumber < 1 || pageNumber > PageCount())
        throw Exception(QStringLiteral("TdsPrinter.PreparePage (Page index out of bounds)."));
    // The page being prepared becomes the current page.
    m_currentPage = pageNumber - 1;
    TdsPage &page = m_pages.Items(m_currentPage);

    // Sized from the page's own orientation, at the printer's present resolution.
    PageRecording prepared(QSize(UnitToDeviceX(page.Width()), UnitToDeviceY(page.Height())),
                           m_pixelsPerInchX, m_pixelsPerInchY);
    // Closes the canvases also when replay or drawing throws.
    const auto closeCanvases = qScopeGuard([this] { CloseCanvases(); });
    auto canvas = std::make_unique<TdsMetafileCanvas>(prepared);
    QPainter &painter = canvas->Painter();
    if (PrintBackground)
        DrawBackground(painter, page.Background, prepared.size());
    canvas->ApplyFont(m_font, m_fontEscapement, m_fontWidth);
    painter.setPen(m_pen);
    painter.setBrush(m_brush);

    // A page keeps the resolution it was recorded at; a printer selected
    // since then changes the resolution of the prepared page only.
    const PageRecording &recorded = page.Metafile();
    TEMFParser parser(painter);
    // A page recorded at 96 dpi with a 600 dpi printer now selected gives 6.25.
    parser.FactorX = double(m_pixelsPerInchX) / recorded.dpiX();
    parser.FactorY = double(m_pixelsPerInchY) / recorded.dpiY();
    // Text in the recording passes through OnParseText, which may rewrite it.
    parser.OnParseText = [this](QObject *, QString &text) { DoParseText(this, text); };
    parser.LoadMetafile(recorded);
    parser.Play();

    // Made the current canvas, so Canvas() in special objects, header and footer draws on the
    // prepared page.
    m_canvases.push_back(std::move(canvas));
    m_canvasIndex = CanvasCount() - 1;
    RunSpecialObjectsHeaderAndFooter(owner, page);
    CloseCanvases();
    return prepared;
}

void TdsPrinter::RunSpecialObjectsHeaderAndFooter(QObject *owner, TdsPage &page)
{
    m_preparing = true;
    const auto endPreparing = qScopeGuard([this] { m_preparing = false; });
    for (const auto &object : page.SpecialObjects)
        object->Draw(owner ? owner : this);
    DoPrintHeader();
    DoPrintFooter();
}

void TdsPrinter::DrawBackground(QPainter &canvas, const QString &fileName, QSize size) const
{
    // No name or no such file: no background.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QImageReader reader(fileName, "jpeg");
    const QImage image = reader.read();
    // Stretched over the whole page.
    if (!image.isNull())
        canvas.drawImage(QRect(QPoint(), size), image);
}

void TdsPrinter::PrintPage(QObject *owner, QPainter &target, int pageNumber, int offsetX, int offsetY,
                           double scaleX, double scaleY, bool turn)
{
    if (CancelRequested)
        return;
    const PageRecording prepared = PreparePage(owner, pageNumber);
    // Turned only when asked and the page's orientation differs from the settings' current one.
    const bool turned = turn && m_pages.Items(pageNumber - 1).Orientation != m_pageSettings.Orientation();

    // The sheet's own state comes back afterwards, so a turned page leaves
    // nothing behind for the next sheet.
    const PainterStateGuard sheetState(target);
    TEMFParser parser(target);
    parser.FactorX = scaleX;
    parser.FactorY = scaleY;
    if (turned) {
        // Scaled page point (x, y) lands at (h - y, x) on the sheet, h the
        // scaled page height: a quarter turn clockwise, the page's top
        // along the sheet's right edge; the offset is the sheet's.
        const qreal height = prepared.size().height() * scaleY;
        // Composed before the sheet's own transform, so that one still applies last.
        target.setWorldTransform(QTransform(0, 1, -1, 0, height, 0)
                                 * QTransform::fromTranslate(offsetX, offsetY) * target.worldTransform());
    } else {
        // Unturned, the offset goes to the parser instead of the transform.
        parser.OffsetX = offsetX;
        parser.OffsetY = offsetY;
    }
    parser.LoadMetafile(prepared);
    parser.Play();
}

void TdsPrinter::Execute()
{
    if (!OnPrint)
        throw Exception(QStringLiteral("OnPrint method not assigned."));
    BeginDoc();
    const auto endDoc = qScopeGuard([this] { EndDoc(); });
    OnPrint(this);
}

void TdsPrinter::DoPageSentToPrinter(int pageNumber)
{
    if (OnPageSentToPrinter)
        OnPageSentToPrinter(this, pageNumber);
}

void TdsPrinter::DoBeginDoc()
{
    if (OnBeginDoc)
        OnBeginDoc(this);
}

void TdsPrinter::DoEndDoc()
{
    if (OnEndDoc)
        OnEndDoc(this);
}

void TdsPrinter::DoNewPage()
{
    if (OnNewPage)
        OnNewPage(this);
}

void TdsPrinter::DoParseText(QObject *sender, QString &text)
{
    if (OnParseText)
        OnParseText(sender, text);
}

void TdsPrinter::DoPrintHeader()
{
    if (OnPrintHeader)
        OnPrintHeader(this);
}

void TdsPrinter::DoPrintFooter()
{
    if (OnPrintFooter)
        OnPrintFooter(this);
}

int TdsPrinter::AddPage()
{
    const QSize size(UnitToDeviceX(m_pageSettings.OrientedWidth()),
                     UnitToDeviceY(m_pageSettings.OrientedHeight()));
    auto page = std::make_unique<TdsPage>(m_pages);
    page->Metafile() = PageRecording(size, m_pixelsPerInchX, m_pixelsPerInchY);
    page->Orientation = m_pageSettings.Orientation();
    page->Background = m_background;

    // The canvas opens before the page joins the list, so that swapping
    // never takes a page that is still being drawn.
    auto canvas = std::make_unique<TdsMetafileCanvas>(page->Metafile(), page.get());
    QPainter &painter = canvas->Painter();
    canvas->ApplyFont(m_font, m_fontEscapement, m_fontWidth);
    painter.setPen(m_pen);
    // The page's frame and paper; a page with a background picture gets
    // no paper over it, or the picture would never show.
    painter.setBrush(m_background.isEmpty() ? m_brush : QBrush());
    // One pixel less, so the frame's right and bottom edges fall inside the page.
    painter.drawRect(QRect(QPoint(), size - QSize(1, 1)));
    // The brush comes back for the caller's drawing.
    painter.setBrush(m_brush);
    m_canvases.push_back(std::move(canvas));
    // The new page's index, which becomes the current page.
    return m_pages.Add(std::move(page));
}

void TdsPrinter::CloseCanvases()
{
    m_canvases.clear();
}

void TdsPrinter::ApplyFontExtras()
{
    // Outside a document or preparation the values are only stored; AddPage and PreparePage give
    // them to each new canvas.
    if (!m_printing && !m_preparing)
        return;
    for (const auto &canvas : m_canvases)
        canvas->ApplyFont(m_font, m_fontEscapement, m_fontWidth);
}

void TdsPrinter::ApplyPen()
{
    if (!m_printing && !m_preparing)
        return;
    for (const auto &canvas : m_canvases)
        canvas->Painter().setPen(m_pen);
}

void TdsPrinter::ApplyBrush()
{
    if (!m_printing && !m_preparing)
        return;
    for (const auto &canvas : m_canvases)
        canvas->Painter().setBrush(m_brush);
}
