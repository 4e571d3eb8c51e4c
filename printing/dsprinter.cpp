#include "printing/dsprinter.h"

#include "platform/core/exceptions.h"
#include "platform/pagerecord/pageplayer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QScreen>

namespace {

int screenPixelsPerInch(Qt::Orientation orientation)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    return qRound(orientation == Qt::Horizontal ? screen->logicalDotsPerInchX()
                                                : screen->logicalDotsPerInchY());
}

} // namespace

TdsPrinter::TdsPrinter(QObject *owner)
    : QObject(owner)
    , m_font(QStringLiteral("Arial"), 10)
    , m_brush(Qt::white)
    , m_printerInstalled(!QPrinterInfo::availablePrinterNames().isEmpty())
    , m_pages(*this)
{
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
    if (value != 0 && !m_printing)
        m_copies = value;
}

void TdsPrinter::SetFont(const QFont &value)
{
    m_font = value;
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
    if (m_currentPage >= 0 && m_currentPage < PageCount())
        m_pages.Items(m_currentPage).Background = value;
}

void TdsPrinter::BeginDoc()
{
    Clear();
    m_printing = true;
    CancelRequested = false;
    UpdateResolution();
    DoBeginDoc();
    NewPage();
}

void TdsPrinter::NewPage()
{
    if (CancelRequested) {
        EndDoc();
        throw EAbort();
    }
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
    if (m_printer) {
        m_pixelsPerInchX = m_printer->logicalDpiX();
        m_pixelsPerInchY = m_printer->logicalDpiY();
    } else {
        m_pixelsPerInchX = screenPixelsPerInch(Qt::Horizontal);
        m_pixelsPerInchY = screenPixelsPerInch(Qt::Vertical);
    }
}

QMargins TdsPrinter::GetUnprintableMargins() const
{
    if (!m_printer)
        return QMargins();
    QPageLayout layout = m_printer->pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QMarginsF points = layout.minimumMargins();
    const auto unitsX = [this](qreal pt) { return DeviceToUnitX(qRound(pt / 72 * m_printer->logicalDpiX())); };
    const auto unitsY = [this](qreal pt) { return DeviceToUnitY(qRound(pt / 72 * m_printer->logicalDpiY())); };
    return QMargins(unitsX(points.left()), unitsY(points.top()), unitsX(points.right()),
                    unitsY(points.bottom()));
}

QStringList TdsPrinter::Printers() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString TdsPrinter::PrinterName() const
{
    return m_printer ? m_printer->printerName() : QStringLiteral("No printers installed");
}

void TdsPrinter::SelectPrinter(int index)
{
    if (!m_printerInstalled)
        return;
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (index >= printers.size() || index < -1)
        throw Exception(QStringLiteral("Printer index out of range"));
    QPrinterInfo info = index >= 0 ? printers[index] : QPrinterInfo::defaultPrinter();
    if (info.isNull() && !printers.isEmpty())
        info = printers.first();
    m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    UpdateResolution();
}

PageRecording TdsPrinter::PreparePage(QObject *owner, int pageNumber)
{
    if (pageNumber < 1 || pageNumber > PageCount())
        throw Exception(QStringLiteral("TdsPrinter.PreparePage (Page index out of bounds)."));
    m_currentPage = pageNumber - 1;
    TdsPage &page = m_pages.Items(m_currentPage);

    PageRecording prepared(QSize(UnitToDeviceX(page.Width()), UnitToDeviceY(page.Height())),
                           m_pixelsPerInchX, m_pixelsPerInchY);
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
    parser.FactorX = double(m_pixelsPerInchX) / recorded.dpiX();
    parser.FactorY = double(m_pixelsPerInchY) / recorded.dpiY();
    parser.OnParseText = [this](QObject *, QString &text) { DoParseText(this, text); };
    parser.LoadMetafile(recorded);
    parser.Play();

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
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QImageReader reader(fileName, "jpeg");
    const QImage image = reader.read();
    if (!image.isNull())
        canvas.drawImage(QRect(QPoint(), size), image);
}

void TdsPrinter::PrintPage(QObject *owner, QPainter &target, int pageNumber, int offsetX, int offsetY,
                           double scaleX, double scaleY, bool turn)
{
    if (CancelRequested)
        return;
    const PageRecording prepared = PreparePage(owner, pageNumber);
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
        target.setWorldTransform(QTransform(0, 1, -1, 0, height, 0)
                                 * QTransform::fromTranslate(offsetX, offsetY) * target.worldTransform());
    } else {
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
    painter.drawRect(QRect(QPoint(), size - QSize(1, 1)));
    painter.setBrush(m_brush);
    m_canvases.push_back(std::move(canvas));
    return m_pages.Add(std::move(page));
}

void TdsPrinter::CloseCanvases()
{
    m_canvases.clear();
}

void TdsPrinter::ApplyFontExtras()
{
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
