#pragma once

#include "platform/pagerecord/pagerecording.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QScrollArea;
class QStatusBar;
class QToolButton;
class TdsPanel;
class TdsPrinter;
class TdsRuler;
class TPrintPreviewForm;

enum TZoom : quint8 { tzWholePage, tzPageWidth, tzZoomPercent };
enum TPrintType : quint8 { ptPrint, ptPdf, ptJpg, ptPdfMail, ptJpgMail };

class TdsPrintPreview;
using TOnPrint = std::function<void(TdsPrintPreview *sender, TPrintType printType, const QString &fileName)>;

// Shows the recorded pages of a printer one at a time, and prints them or
// writes them as PDF or as JPEG files.
class TdsPrintPreview : public QObject
{
    Q_OBJECT
public:
    explicit TdsPrintPreview(QObject *owner = nullptr);

    // The document; cleared when the printer goes.
    TdsPrinter *Printer() const { return m_printer; }
    void SetPrinter(TdsPrinter *printer) { m_printer = printer; }

    int CurrentPreviewPage = 1;
    TZoom Zoom = tzWholePage;
    // Percent of the real size on the screen; a new value is taken only
    // above 10 and below 500.
    int ZoomPercent() const { return m_zoomPercent; }
    void SetZoomPercent(int value);
    bool DrawShadow = true;
    bool EmailEnabled = false;
    bool ShowRulers = true;
    bool ShowGrid = false;
    bool Maximized = true;
    // Reported after an output: the page list printed, the PDF file, or
    // the JPEG files one per line.
    TOnPrint OnPrint;

    // Shows the preview window; raises "Printer not assigned" without a printer.
    void ShowModal();
    void Show(bool modal);

    // Writes the pages as one PDF file, each page with its own size and
    // orientation; the file is written whole or not at all. rangeKind: 0 all
    // pages, 1 the current page, 2 the page list ("" also every page).
    void ExportToPDF(const QString &fileName, const QString &pageList, int rangeKind);

    // The pages an output writes, in order; raises for a page not in the document.
    QList<int> PagesToWrite(const QString &pageList, int rangeKind) const;

private:
    friend class TPrintPreviewForm;
    void Report(TPrintType printType, const QString &fileName);

    QPointer<TdsPrinter> m_printer;
    int m_zoomPercent = 100;
};

// The preview window: the page on a sheet with a shadow, rulers, grid and
// margin lines, zoom and paging, and the outputs.
class TPrintPreviewForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintPreviewForm(TdsPrintPreview *preview, QWidget *parent = nullptr);
    ~TPrintPreviewForm() override;

    TdsPrintPreview *Preview;
    std::optional<PageRecording> PageMetafile;
    QString PageText;
    bool RepeatPrior = false;

    // Prepares the current page (lowered to the last page when beyond it).
    void LoadPage();
    void UpdateNavigation();
    // Sizes the sheet for the zoom mode.
    void LayoutPage();

    void ZoomIn();
    void ZoomOut();
    void PageWidth();
    void WholePage();
    void First();
    void Prior();
    void Next();
    void Last();
    void ToggleRulers();
    void ToggleGrid();
    void ToggleMargins();
    // The print dialog, then printing; nothing when Print is disabled.
    void PrintClick();
    // The export dialog, a file name, then the file(s); mail marks what
    // OnPrint reports.
    void ExportPdfClick(bool mail = false);
    void ExportJpgClick(bool mail = false);

    // Writes each page as a JPEG file at 120 dots per inch in its own size
    // and orientation, named by JPEGFileName; every file is written or none.
    void SaveJPEGPages(const QString &fileName, const QString &pageList, QStringList &names, int rangeKind);
    // Page 1 keeps the name; others get the page number (three digits at
    // least) after the file name's part before its first ".", never in the
    // folder. Raises for a file name with nothing before that ".".
    static QString JPEGFileName(const QString &fileName, int pageNumber);
    // The JPEG picture of a page: 120 dots per inch, the page's own size.
    QImage RenderJPEGPage(int pageNumber);

    QWidget *ToolBar1;
    QToolButton *bZoomIn, *bZoomOut, *bPageWidth, *bWholePage;
    QToolButton *bFirst, *bPrior, *bNext, *bLast;
    QToolButton *bRulers, *bGrid, *bMargins;
    QToolButton *bPrint, *bPdf, *bMatrix, *bJpg, *bEmail, *bClose;
    QMenu *PopupEmail;
    TdsPanel *pHorz;
    TdsPanel *Panel2;
    QLabel *lblUnits;
    TdsPanel *pVert;
    TdsRuler *HRuler;
    TdsRuler *VRuler;
    QScrollArea *ScrollBox1;
    QWidget *PaintBox1;
    QStatusBar *StatusBar1;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Sheet;
    class StatusPanel;
    friend class Sheet;
    friend class StatusPanel;

    TdsPrinter &Printer() const;
    void CreateToolBar();
    void CreateRulers();
    QToolButton *AddButton(const char *name, int icon, const QString &hint);
    bool HandleKey(QKeyEvent *event);
    void ScrollBy(Qt::Orientation orientation, int steps);
    void PlaceRulers();
    void ShowPage();
    void Repeat();
    void PaintSheet(QPainter &painter);
    void DrawGrid(QPainter &painter) const;
    void DrawMargins(QPainter &painter) const;
    void SheetClicked(const QPoint &position, Qt::MouseButton button);
    void PaintStatus(int panel, QPainter &painter, const QRect &rect);

    // The page panel's designed width, and where the text of a panel of the
    // status bar begins, right of its picture.
    static constexpr int PagePanelWidth = 130;
    static constexpr int PanelTextLeft = 26;

    QSize m_sheetSize;
    QImage m_sheetImage;      // the page drawn at the sheet's size
    QList<QWidget *> m_statusPanels;
    bool m_repeated = false;  // the held paging button has repeated
};

// Records a printout while the hourglass shows, then shows the printer's
// pages in the print preview.
void PrintWithPreview(TdsPrinter &printer, const std::function<void()> &record);
