#pragma once

#include "printing/dspages.h"
#include "printing/emfparser.h"
#include "printing/metafilecanvas.h"
#include "printing/pagegeometry.h"
#include "printing/printercatalog.h"

#include <QBrush>
#include <QFont>
#include <QMargins>
#include <QObject>
#include <QPen>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TdsPrinter;

using TdsPrinterEvent = std::function<void(TdsPrinter *sender)>;
using TPageSentToPrinter = std::function<void(TdsPrinter *sender, int pageNumber)>;

// The printer every print routine draws on. Pages are recorded, not
// printed: BeginDoc, drawing on Canvas in device pixels (the conversions
// below turn 0.1 mm into pixels at the recording resolution), NewPage
// between pages, EndDoc. A recorded page is prepared for display or output
// by PreparePage, which replays it with the text hook and then runs the
// header and footer events, so they know the final page count.
class TdsPrinter : public QObject
{
    Q_OBJECT
public:
    explicit TdsPrinter(QObject *owner = nullptr);
    ~TdsPrinter() override;

    // Settings without side effects.
    QString Title;
    bool Collate = false;
    bool Duplex = false;
    QString PagesToPrint;       // "" all, "C" the current page, else a page list
    int SwapPages = 0;          // above 0: at most this many pages in memory
    QString SwapPath;           // folder of the swap file; "" the temporary folder
    bool PrintBackground = false;
    bool CancelRequested = false;
    // Paper sources of the first and of every later sheet; 0 leaves the
    // printer's choice.
    int FirstPageBin = 0;
    int NextPagesBin = 0;
    // Sheets per printer job; 0 puts every sheet into one job.
    int PagesPerJob = 0;

    // Events.
    TPageSentToPrinter OnPageSentToPrinter;
    TdsPrinterEvent OnBeginDoc;
    TdsPrinterEvent OnEndDoc;
    TdsPrinterEvent OnNewPage;
    TdsPrinterEvent OnPrint;
    TdsPrinterEvent OnPrintHeader;
    TdsPrinterEvent OnPrintFooter;
    TOnParseText OnParseText;

    // Ignores 0 and changes while a document is recorded.
    unsigned Copies() const { return m_copies; }
    void SetCopies(unsigned value);

    // Drawing attributes of every page canvas: a change reaches the open
    // canvases at once while recording or preparing.
    const QFont &Font() const { return m_font; }
    void SetFont(const QFont &value);
    const QPen &Pen() const { return m_pen; }
    void SetPen(const QPen &value);
    const QBrush &Brush() const { return m_brush; }
    void SetBrush(const QBrush &value);
    // Tenths of a degree the page fonts are turned by; 0 none.
    int FontEscapement() const { return m_fontEscapement; }
    void SetFontEscapement(int value);
    // Width of the page fonts in percent of their usual width; 0 as is.
    int FontWidth() const { return m_fontWidth; }
    void SetFontWidth(int value);

    // JPEG file drawn under pages added from now on (and the current page).
    const QString &Background() const { return m_background; }
    void SetBackground(const QString &value);

    TdsPageSettings &PageSettings() { return m_pageSettings; }
    const TdsPageSettings &PageSettings() const { return m_pageSettings; }
    TdsPages &Pages() { return m_pages; }

    // Recording.
    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Clear();
    // Adds a sheet to the current row of pages (pages across) and returns
    // its index among the open canvases.
    int AddCanvas();
    int CanvasIndex() const { return m_canvasIndex; }
    void SetCanvasIndex(int value);
    QPainter &Canvas();
    int CanvasCount() const { return int(m_canvases.size()); }
    int CurrentPage() const { return m_currentPage; }
    int PageNumber() const { return m_currentPage + 1; }
    int PageCount() const { return m_pages.Count(); }
    bool Printing() const { return m_printing; }
    bool Preparing() const { return m_preparing; }

    // Recording resolution and the conversions between 0.1 mm and pixels.
    int PixelsPerInchX() const { return m_pixelsPerInchX; }
    int PixelsPerInchY() const { return m_pixelsPerInchY; }
    int UnitToDeviceX(int value) const;
    int UnitToDeviceY(int value) const;
    int DeviceToUnitX(int value) const;
    int DeviceToUnitY(int value) const;
    void UpdateResolution();
    // The paper border the printer cannot print on, in 0.1 mm.
    QMargins GetUnprintableMargins() const;

    // Printers, from the printer catalogue at hand when the object was made.
    bool PrinterInstalled() const { return m_printerInstalled; }
    QStringList Printers() const;
    QString PrinterName() const;
    void SelectPrinter(int index);

    // Finds the selected printer's first paper within 1.1 mm of the page
    // settings' PageWidth x PageHeight; without one (or without a printer)
    // the paper is a custom one of the page's size. Returns how many papers
    // the printer has.
    int MatchPaper();
    int PaperCode() const { return m_paperCode; }
    const QString &PaperName() const { return m_paperName; }
    int PaperWidth() const { return m_paperWidth; }
    int PaperHeight() const { return m_paperHeight; }
    // Appends the printer's paper sources in the driver's order and returns
    // their number (0 without a printer); raises "DevCap Error" when the
    // printer cannot tell.
    int GetBins(QList<TPrinterBin> &bins) const;

    // Prints the pages of PagesToPrint, Copies times, collated or not, on
    // the selected printer: each page prepared and replayed at the
    // printer's resolution, a page of the other orientation turned. Every
    // page asked for is checked before the job starts; an error or a
    // cancel drops the job.
    void Print();
    // The ranges of a page list ("" every page), each checked against the
    // pages recorded; a range whose last page is before its first is empty.
    QList<TPageRange> PageRanges(const QString &pageList) const;

    // Output of recorded pages. PreparePage returns the page with its
    // background, recorded content, special objects, header and footer, at
    // the current recording resolution. PrintPage replays it onto a target
    // with scale factors relative to that resolution and offsets in target
    // pixels; with `turn`, a page whose orientation differs from the
    // settings' is turned a quarter clockwise on the sheet.
    PageRecording PreparePage(QObject *owner, int pageNumber);
    void PrintPage(QObject *owner, QPainter &target, int pageNumber, int offsetX, int offsetY,
                   double scaleX, double scaleY, bool turn);

    // Runs OnPrint between BeginDoc and EndDoc.
    virtual void Execute();

protected:
    virtual void DoPageSentToPrinter(int pageNumber);
    virtual void DoBeginDoc();
    virtual void DoEndDoc();
    virtual void DoNewPage();
    virtual void DoParseText(QObject *sender, QString &text);
    virtual void DoPrintHeader();
    virtual void DoPrintFooter();

    int AddPage();
    void CloseCanvases();
    void ApplyFontExtras();

    // The print job: the settings it starts with (paper, duplex, first
    // source), starting it, and moving on to the next sheet.
    void ApplyDevMode();
    void StartJob();
    void NextSheet();
    // After a sheet: lets the user interface breathe; false when the job
    // was cancelled (and dropped).
    bool SheetDone(int pageNumber);

private:
    void ApplyPen();
    void ApplyBrush();
    void DrawBackground(QPainter &canvas, const QString &fileName, QSize size) const;
    void RunSpecialObjectsHeaderAndFooter(QObject *owner, TdsPage &page);

    unsigned m_copies = 1;
    QFont m_font;
    QPen m_pen;
    QBrush m_brush;
    int m_fontEscapement = 0;
    int m_fontWidth = 0;
    QString m_background;
    TdsPageSettings m_pageSettings;

    bool m_printing = false;
    bool m_preparing = false;
    int m_currentPage = -1;
    int m_canvasIndex = 0;
    int m_pixelsPerInchX = 0;
    int m_pixelsPerInchY = 0;
    std::shared_ptr<TPrinterCatalog> m_catalog;
    bool m_printerInstalled = false;
    std::unique_ptr<TPrinterDevice> m_device;
    int m_paperCode = CustomPaperCode;
    QString m_paperName;
    int m_paperWidth = 0;
    int m_paperHeight = 0;
    TPrintJobSettings m_jobSettings;
    std::unique_ptr<TPrintJob> m_job;
    int m_sheetsInJob = 0;
    // The pages outlive the canvases that record into them.
    TdsPages m_pages;
    std::vector<std::unique_ptr<TdsMetafileCanvas>> m_canvases;
};
