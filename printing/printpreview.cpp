/*
 * Shows the recorded pages of a TdsPrinter in a preview window and prints or exports them.
 * TdsPrintPreview keeps the printer and the preview's state (zoom mode and percent, current page,
 * rulers, grid), builds a TPrintPreviewForm in Show and writes PDF files. The form replays one
 * page's recording into a cached image scaled to the on-screen sheet, sizes the sheet by zoom mode
 * and keeps the rulers' zero on the sheet's edge while it scrolls. Print and export go through a
 * TPrintFromPreview dialog that only collects choices; the form then sets the printer's fields or
 * writes the files, and reports each finished action through OnPrint. Page numbers are 1-based,
 * while Pages().Items takes a 0-based index.
 */
#include "printing/printpreview.h"

#include "foundation/controls/dsctrls.h"
#include "foundation/translate.h"
#include "platform/core/exceptions.h"
#include "platform/core/wholefile.h"
#include "platform/pagerecord/pageplayer.h"
#include "platform/widgets/modal.h"
#include "platform/widgets/waitcursor.h"
#include "printing/dsprinter.h"
#include "printing/previewicons.h"
#include "printing/printfrompreview.h"
#include "printing/ruler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

namespace {

// Thickness in pixels of the ruler panels while the rulers are shown.
constexpr int RulerBreadth = 38;
// When the rulers are hidden, the panels shrink to thin strips of this many pixels instead of
// vanishing.
constexpr int HiddenRulerBreadth = 5;
// A page 2100 units wide (0.1 mm, as elsewhere in this file) becomes 2100 / 254 * 120 ≈ 992 pixels
// wide in the JPEG.
constexpr int JPEGDotsPerInch = 120;

// The PDF page of a recorded page: the settings' paper in the page's own
// orientation, without margins.
QPageLayout pdfLayout(const TdsPageSettings &settings, TPaperOrientation orientation)
{
    QPageSize size;
    // The five named sizes map onto Qt's standard page sizes; any other size is built from the
    // settings' own width and height.
    switch (settings.PageSize()) {
    case psA4: size = QPageSize(QPageSize::A4); break;
    case psA5: size = QPageSize(QPageSize::A5); break;
    case psA3: size = QPageSize(QPageSize::A3); break;
    case psLetter: size = QPageSize(QPageSize::Letter); break;
    case psLegal: size = QPageSize(QPageSize::Legal); break;
    default:
        // Converts 0.1 mm to mm (2970 becomes 297.0). ExactMatch keeps that exact size instead of
        // letting Qt snap it to a nearby standard size.
        size = QPageSize(QSizeF(settings.PageWidth() / 10.0, settings.PageHeight() / 10.0), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    }
    // Zero margins make the painter's origin the paper's corner, so a recording spanning the whole
    // page lands where it was drawn.
    return QPageLayout(size, orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// Files written side by side, each whole: all of them take their names only
// once every one has been written.
class FileBatch
{
public:
    // The batch owns each file. The returned reference stays valid as more files are added,
    // because the vector moves only the unique_ptrs, not the files they point to.
    WholeFile &Add(const QString &fileName)
    {
        m_files.push_back(std::make_unique<WholeFile>(fileName));
        m_files.back()->Open();
        return *m_files.back();
    }

    // Commits the files in the order they were added.
    void Commit()
    {
        for (const std::unique_ptr<WholeFile> &file : m_files)
            file->Commit();
    }

private:
    std::vector<std::unique_ptr<WholeFile>> m_files;
};

// The export dialog, then a save dialog: the file name chosen, or empty
// when either was cancelled.
QString askExportFile(TPrintFromPreview &range, QPushButton *exportButton, const QString &caption,
                      const QString &filter, const QString &suffix)
{
    // Must run before the dialog is shown, so that only the range, "Open document" and the chosen
    // export button appear.
    range.ArrangeForExport(caption, exportButton);
    // Cancelling either dialog gives an empty name, and both callers stop on that.
    if (ExecModal(range) != QDialog::Accepted)
        return QString();
    // Parented on the export dialog's parent, the preview form, because the export dialog has
    // already closed.
    QFileDialog dialog(range.parentWidget(), QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this suffix, so "report" is saved as "report.pdf".
    dialog.setDefaultSuffix(suffix);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

// TdsPrintPreview

TdsPrintPreview::TdsPrintPreview(QObject *owner)
    : QObject(owner)
{
}

void TdsPrintPreview::SetZoomPercent(int value)
{
    // Values outside 11..499 are ignored and the old zoom stays. For example, ZoomIn from 480 asks
    // for 600, so the zoom stays at 480.
    if (value > 10 && value < 500)
        m_zoomPercent = value;
}

void TdsPrintPreview::ShowModal()
{
    Show(true);
}

void TdsPrintPreview::Show(bool modal)
{
    // Raises before any window exists, so a caller without a printer never sees an empty preview.
    if (!m_printer)
        throw Exception(QStringLiteral("Printer not assigned"));
    // Held in a unique_ptr so that if LoadPage or anything after it raises, the form is destroyed
    // instead of leaked.
    auto form = std::make_unique<TPrintPreviewForm>(this);
    form->setWindowTitle(Translate(QStringLiteral("Preview")) + QStringLiteral(" ") + QStringLiteral(" (")
                         + m_printer->Title + QStringLiteral(")"));
    form->LoadPage();
    // Each showing starts at whole-page zoom; LayoutPage then works out the matching percent.
    Zoom = tzWholePage;
    form->bRulers->setChecked(ShowRulers);
    // setChecked does not emit clicked, so ToggleRulers is called directly to apply the saved
    // ruler state.
    form->ToggleRulers();
    form->bGrid->setChecked(ShowGrid);
    form->bEmail->setEnabled(EmailEnabled);
    form->UpdateNavigation();
    if (modal) {
        // The form lives only for the modal loop and is destroyed when Show returns.
        ExecModal(*form);
        return;
    }
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Ownership passes to Qt, which deletes the form when it is closed.
    form.release()->show();
}

QList<int> TdsPrintPreview::PagesToWrite(const QString &pageList, int rangeKind) const
{
    if (!m_printer)
        throw Exception(QStringLiteral("Printer not assigned"));
    QString list;
    // Kind 1 turns the current page into a one-page list such as "4"; kind 0 hands PageRanges an
    // empty list.
    if (rangeKind == 1)
        list = QString::number(CurrentPreviewPage);
    else if (rangeKind == 2)
        list = pageList;
    QList<int> pages;
    // Each range is expanded inclusively, so "9-11" gives 9, 10 and 11, in the order and with any
    // repeats that PageRanges returns.
    for (const TPageRange &range : m_printer->PageRanges(list))
        for (int page = range.First; page <= range.Last; ++page)
            pages.append(page);
    return pages;
}

void TdsPrintPreview::ExportToPDF(const QString &fileName, const QString &pageList, int rangeKind)
{
    // The page list is resolved before the file is opened, so a list that raises leaves no file
    // behind.
    const QList<int> pages = PagesToWrite(pageList, rangeKind);
    const WaitCursor wait;
    TdsPrinter &printer = *m_printer;
    WholeFile file(fileName);
    file.Open();
    QPdfWriter writer(&file);
    writer.setTitle(printer.Title);
    writer.setCreator(QCoreApplication::applicationName());
    // The PDF's own resolution is the recording's: pages replay at scale 1.
    writer.setResolution(printer.PixelsPerInchX());
    // The writer has one resolution, the horizontal one, so vertical recorded pixels are stretched
    // to match. A 600x300 dpi recording gives scaleY 2: each recorded row covers two PDF units.
    const double scaleY = double(printer.PixelsPerInchX()) / printer.PixelsPerInchY();
    const auto layoutOf = [&printer](int page) {
        return pdfLayout(printer.PageSettings(), printer.Pages().Items(page - 1).Orientation);
    };
    if (!pages.isEmpty())
        writer.setPageLayout(layoutOf(pages.first()));
    printer.PrintBackground = true;
    {
        QPainter painter(&writer);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // Set before newPage so that it applies to the coming page; a landscape page among
                // portrait ones gets a landscape PDF page.
                writer.setPageLayout(layoutOf(pages[i]));
                writer.newPage();
            }
            printer.PrintPage(&writer, painter, pages[i], 0, 0, 1.0, scaleY, false);
        }
    }
    file.Commit();
}

void TdsPrintPreview::Report(TPrintType printType, const QString &fileName)
{
    // Without an OnPrint handler, finished prints and exports are simply not reported.
    if (OnPrint)
        OnPrint(this, printType, fileName);
}

// The sheet and the status panels draw through the form.

class TPrintPreviewForm::Sheet : public QWidget
{
public:
    explicit Sheet(TPrintPreviewForm *form)
        : QWidget(form)
        , m_form(form)
    {
        setObjectName(QStringLiteral("PaintBox1"));
        // Tracking reports moves even with no button held, so the ruler hairs follow the pointer.
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_form->PaintSheet(painter);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Sheet coordinates can be passed straight to the rulers because PlaceRulers keeps each
        // ruler's zero on the sheet's edge.
        m_form->HRuler->MoveHair(event->position().toPoint().x());
        m_form->VRuler->MoveHair(event->position().toPoint().y());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_form->SheetClicked(event->position().toPoint(), event->button());
    }

private:
    TPrintPreviewForm *m_form;
};

class TPrintPreviewForm::StatusPanel : public QWidget
{
public:
    // The index selects what PaintStatus draws: 0 is the page text, 1 the paper, 2 the margin
    // legend.
    StatusPanel(TPrintPreviewForm *form, int index, int width)
        : QWidget(form)
        , m_form(form)
        , m_index(index)
    {
        setObjectName(QStringLiteral("StatusPanel%1").arg(index));
        setMinimumWidth(width);
        setMinimumHeight(20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_form->PaintStatus(m_index, painter, rect());
    }

private:
    TPrintPreviewForm *m_form;
    int m_index;
};

// TPrintPreviewForm

TPrintPreviewForm::TPrintPreviewForm(TdsPrintPreview *preview, QWidget *parent)
    : QDialog(parent)
    , Preview(preview)
{
    setObjectName(QStringLiteral("PrintPreviewForm"));
    // A plain window flag gives the dialog a normal frame that can be maximized, which Show's
    // Maximized setting relies on.
    setWindowFlags(Qt::Window);
    setMinimumSize(550, 450);
    resize(800, 600);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer fires Repeat while a paging button is held.
    connect(Timer1, &QTimer::timeout, this, &TPrintPreviewForm::Repeat);
    CreateToolBar();
    CreateRulers();

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    // Not resizable, so the content keeps the size LayoutPage gives it, and scroll bars appear
    // once the sheet outgrows the view.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setBackgroundRole(QPalette::Mid);
    auto *content = new QWidget;
    // Built with the form as parent so it can keep the form as its m_form, then moved into the
    // scrolled content.
    PaintBox1 = new Sheet(this);
    PaintBox1->setParent(content);
    ScrollBox1->setWidget(content);
    for (QScrollBar *bar : {ScrollBox1->horizontalScrollBar(), ScrollBox1->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &TPrintPreviewForm::PlaceRulers);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    for (const int width : {PagePanelWidth, 250, 50}) {
        // The index is the count before appending, so the panels are numbered 0, 1 and 2.
        m_statusPanels.append(new StatusPanel(this, int(m_statusPanels.size()), width));
        // Only the last, 50-pixel panel stretches to take the rest of the bar.
        StatusBar1->addWidget(m_statusPanels.last(), width == 50 ? 1 : 0);
    }

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(pVert);
    middle->addWidget(ScrollBox1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(pHorz);
    layout->addLayout(middle, 1);
    layout->addWidget(StatusBar1);

    // The form sees the keys first, whichever of its controls has the focus.
    for (QWidget *child : findChildren<QWidget *>())
        if (!qobject_cast<QMenu *>(child))
            child->installEventFilter(this);
    // eventFilter compares against this viewport to turn its wheel events into scrolling.
    ScrollBox1->viewport()->installEventFilter(this);
    TranslateForm(this);
}

TPrintPreviewForm::~TPrintPreviewForm() = default;

TdsPrinter &TPrintPreviewForm::Printer() const
{
    // Each form method that needs the printer comes through here and raises when none is assigned.
    if (!Preview->Printer())
        throw Exception(QStringLiteral("Printer not assigned"));
    return *Preview->Printer();
}

QToolButton *TPrintPreviewForm::AddButton(const char *name, int icon, const QString &hint)
{
    auto *button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    // Takes the picture as an int and converts it back to PreviewPicture.
    button->setIcon(PreviewIcon(PreviewPicture(icon)));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(34, 32);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    // Buttons are appended in order, so the order of calls in CreateToolBar is their left-to-right
    // order.
    ToolBar1->layout()->addWidget(button);
    return button;
}

void TPrintPreviewForm::CreateToolBar()
{
    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto *row = new QHBoxLayout(ToolBar1);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    using P = PreviewPicture;
    // Only the label is translated; the key text is appended unchanged, giving for example "Zoom
    // in (+)".
    const auto shortcut = [](const char *text, const char *keys) {
        return Translate(QString::fromLatin1(text)) + QString::fromLatin1(keys);
    };
    bZoomIn = AddButton("bZoomIn", int(P::ZoomIn), shortcut("Zoom in", " (+)"));
    bZoomOut = AddButton("bZoomOut", int(P::ZoomOut), shortcut("Zoom out", " (-)"));
    bPageWidth = AddButton("bPageWidth", int(P::PageWidth), shortcut("Page width", " (Ctrl+W)"));
    bWholePage = AddButton("bWholePage", int(P::WholePage), shortcut("Whole page", " (Ctrl+H)"));
    bFirst = AddButton("bFirst", int(P::First), shortcut("First", " (Home)"));
    bPrior = AddButton("bPrior", int(P::Prior), shortcut("Prior", " (PageUp)"));
    bNext = AddButton("bNext", int(P::Next), shortcut("Next", " (PageDown)"));
    bLast = AddButton("bLast", int(P::Last), shortcut("Last", " (End)"));
    bRulers = AddButton("bRulers", int(P::Rulers), Translate(QStringLiteral("Hide ruler")));
    bGrid = AddButton("bGrid", int(P::Grid), Translate(QStringLiteral("Show grid")));
    bMargins = AddButton("bMargins", int(P::Margins), Translate(QStringLiteral("Show margins")));
    bPrint = AddButton("bPrint", int(P::Print), shortcut("Print", " (Ctrl+P)"));
    bPdf = AddButton("bPdf", int(P::Pdf), shortcut("Export to PDF", " (Ctrl+E)"));
    bMatrix = AddButton("bMatrix", int(P::Matrix), shortcut("Export to TXT file", " (Ctrl+M)"));
    bJpg = AddButton("bJpg", int(P::Jpg), Translate(QStringLiteral("Export to JPG")));
    bEmail = AddButton("bEmail", int(P::Email), Translate(QStringLiteral("Send by email")));
    bClose = AddButton("bClose", int(P::Close), shortcut("Close", " (Esc)"));
    // The stretch after the last button keeps the buttons packed at the left.
    row->addStretch();
    for (QToolButton *check : {bRulers, bGrid, bMargins})
        check->setCheckable(true);
    bRulers->setChecked(true);
    bMatrix->hide();
    // Hidden and disabled, so neither a click nor a key can reach it.
    bMatrix->setEnabled(false);
    // Wider than the others to make room for its menu arrow.
    bEmail->setFixedSize(46, 32);
    PopupEmail = new QMenu(bEmail);
    PopupEmail->setObjectName(QStringLiteral("PopupEmail"));
    QAction *attachPdf = PopupEmail->addAction(Translate(QStringLiteral("Attach as PDF")));
    QAction *attachJpg = PopupEmail->addAction(Translate(QStringLiteral("Attach as JPG")));
    bEmail->setMenu(PopupEmail);
    bEmail->setPopupMode(QToolButton::MenuButtonPopup);
    // Stays disabled until Show enables it from EmailEnabled.
    bEmail->setEnabled(false);

    connect(bZoomIn, &QToolButton::clicked, this, &TPrintPreviewForm::ZoomIn);
    connect(bZoomOut, &QToolButton::clicked, this, &TPrintPreviewForm::ZoomOut);
    connect(bPageWidth, &QToolButton::clicked, this, &TPrintPreviewForm::PageWidth);
    connect(bWholePage, &QToolButton::clicked, this, &TPrintPreviewForm::WholePage);
    connect(bFirst, &QToolButton::clicked, this, &TPrintPreviewForm::First);
    connect(bLast, &QToolButton::clicked, this, &TPrintPreviewForm::Last);
    for (QToolButton *paging : {bPrior, bNext}) {
        // A press only arms the timer; the first repeat comes after 500 ms, and a quick click
        // pages once through the clicked handler below.
        connect(paging, &QToolButton::pressed, this, [this, paging] {
            RepeatPrior = paging == bPrior;
            m_repeated = false;
            Timer1->start(500);
        });
        connect(paging, &QToolButton::released, Timer1, &QTimer::stop);
        // a click after the button repeated pages no further
        connect(paging, &QToolButton::clicked, this, [this, paging] {
            // exchange reads the flag and clears it in one step, so a click after repeating pages
            // no further and the next click pages again.
            if (!std::exchange(m_repeated, false))
                paging == bPrior ? Prior() : Next();
        });
    }
    connect(bRulers, &QToolButton::clicked, this, &TPrintPreviewForm::ToggleRulers);
    connect(bGrid, &QToolButton::clicked, this, &TPrintPreviewForm::ToggleGrid);
    connect(bMargins, &QToolButton::clicked, this, &TPrintPreviewForm::ToggleMargins);
    connect(bPrint, &QToolButton::clicked, this, &TPrintPreviewForm::PrintClick);
    // A lambda rather than a direct connection: clicked carries a bool that would otherwise arrive
    // as the mail argument.
    connect(bPdf, &QToolButton::clicked, this, [this] { ExportPdfClick(); });
    connect(bJpg, &QToolButton::clicked, this, [this] { ExportJpgClick(); });
    // The main part of the e-mail button attaches a PDF; its menu chooses between PDF and JPG.
    connect(bEmail, &QToolButton::clicked, this, [this] { ExportPdfClick(true); });
    connect(attachPdf, &QAction::triggered, this, [this] { ExportPdfClick(true); });
    connect(attachJpg, &QAction::triggered, this, [this] { ExportJpgClick(true); });
    connect(bClose, &QToolButton::clicked, this, &QDialog::reject);
}

void TPrintPreviewForm::CreateRulers()
{
    pHorz = new TdsPanel(this);
    pHorz->setObjectName(QStringLiteral("pHorz"));
    pHorz->SetBevelOuter(bvNone);
    pHorz->setFixedHeight(RulerBreadth);
    // Panel2 is the corner square where the two rulers meet; it shows the unit, "mm".
    Panel2 = new TdsPanel(pHorz);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->SetBevelOuter(bvNone);
    lblUnits = new QLabel(QStringLiteral("mm"), Panel2);
    lblUnits->setObjectName(QStringLiteral("lblUnits"));
    lblUnits->setAlignment(Qt::AlignCenter);
    pVert = new TdsPanel(this);
    pVert->setObjectName(QStringLiteral("pVert"));
    pVert->SetBevelOuter(bvNone);
    pVert->setFixedWidth(RulerBreadth);

    // The rulers are children of their panels without a layout, so PlaceRulers sets their geometry
    // by hand.
    HRuler = new TdsRuler(pHorz);
    HRuler->setObjectName(QStringLiteral("HRuler"));
    VRuler = new TdsRuler(pVert);
    VRuler->setObjectName(QStringLiteral("VRuler"));
    VRuler->SetRulerType(rtVert);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    for (TdsRuler *ruler : {HRuler, VRuler}) {
        ruler->SetRulerAlignment(raRightDown);
        ruler->SetDrawPositionHair(true);
        ruler->SetHairColor(Qt::red);
        ruler->SetShowPositionHint(false);
        ruler->setFont(font);
    }
}

void TPrintPreviewForm::LoadPage()
{
    // The old recording and the cached image are dropped first, so a PreparePage that raises
    // leaves no stale page to paint.
    PageMetafile.reset();
    m_sheetImage = QImage();
    TdsPrinter &printer = Printer();
    // Only the upper end is clamped: page 12 of 10 becomes 10.
    Preview->CurrentPreviewPage = qMin(Preview->CurrentPreviewPage, printer.PageCount());
    printer.PrintBackground = true;
    // Recorded with no device; PaintSheet replays the recording scaled to the sheet.
    PageMetafile = printer.PreparePage(nullptr, Preview->CurrentPreviewPage);
}

void TPrintPreviewForm::UpdateNavigation()
{
    const int page = Preview->CurrentPreviewPage;
    const int count = Printer().PageCount();
    // First and Prior need a page before the current one, Next and Last a page after it.
    bFirst->setEnabled(page > 1);
    bPrior->setEnabled(page > 1);
    bNext->setEnabled(page < count);
    bLast->setEnabled(page < count);
    PageText = Translate(QStringLiteral("Page")) + QLatin1Char(' ') + QString::number(page) + QLatin1Char(' ')
               + Translate(QStringLiteral("of")) + QLatin1Char(' ') + QString::number(count);
    // the page panel grows with its text ("Page 2000 of 2000"), never below its designed width
    QWidget *pagePanel = m_statusPanels.first();
    pagePanel->setMinimumWidth(qMax(PagePanelWidth, PanelTextLeft + pagePanel->fontMetrics().horizontalAdvance(PageText) + 4));
    // Every panel is repainted, not only the page panel.
    for (QWidget *panel : m_statusPanels)
        panel->update();
}

void TPrintPreviewForm::LayoutPage()
{
    // The current page's own size is used, so a landscape page gets a wide sheet even in a
    // portrait document.
    const TdsPage &page = Printer().Pages().Items(Preview->CurrentPreviewPage - 1);
    const double pageWidth = page.Width();
    const double pageHeight = page.Height();
    const double ratio = pageHeight / pageWidth;
    // the page's width in screen pixels at real size
    const double realWidth = qRound(pageWidth / 254 * logicalDpiX());
    const QSize client = ScrollBox1->maximumViewportSize();
    int width = 0;
    int height = 0;
    switch (Preview->Zoom) {
    case tzWholePage:
        // For a 780x600 viewport and a 2100x2970 page: height 595, width round(595 / 1.4143) =
        // 421. That fits across, so the zoom becomes round(421 / 794 * 100) = 53.
        height = client.height() - 5;
        width = qRound(height / ratio);
        // When the whole-page sheet is too wide, the width is fitted instead with a 2% gutter: a
        // 1000-pixel viewport gives a 980-pixel sheet.
        if (client.width() < width) {
            width = client.width() - client.width() / 50;
            height = qRound(width * pageHeight / pageWidth);
        }
        // Whole-page and page-width zooms store the percent they produce, so ZoomIn and ZoomOut
        // continue from what is on screen.
        Preview->m_zoomPercent = qRound(width / realWidth * 100);
        break;
    case tzPageWidth:
        // Same page, 780 wide: height round(1.4143 * 750) = 1061, width round(1061 / 1.4143) =
        // 750, zoom round(750 / 794 * 100) = 94.
        height = qRound(ratio * (client.width() - 30));
        width = qRound(height / ratio);
        Preview->m_zoomPercent = qRound(width / realWidth * 100);
        break;
    case tzZoomPercent:
        // At 125%: width round(794 * 125 / 100) = 993, height round(1.4143 * 993) = 1404.
        width = qRound(realWidth * Preview->ZoomPercent() / 100);
        height = qRound(ratio * width);
        break;
    }
    // Zooming out stops once the sheet is 300 pixels tall or less.
    bZoomOut->setEnabled(height > 300);
    // At least 4 pixels, so the paper inside the 3-pixel shadow, 4 - 3 = 1, never has an empty
    // size.
    m_sheetSize = QSize(qMax(width, 4), qMax(height, 4));
    PaintBox1->resize(m_sheetSize);
    // The scrolled content is 10 pixels wider than the sheet, leaving a margin on the right.
    ScrollBox1->widget()->resize(m_sheetSize.width() + 10, m_sheetSize.height());
    // Ruler ends are in mm: 2100 tenths become 210.
    HRuler->SetRulerEnd(qRound(pageWidth / 10));
    VRuler->SetRulerEnd(qRound(pageHeight / 10));
    PlaceRulers();
    PaintBox1->update();
}

// The rulers' zero stands at the sheet's edge, wherever it is scrolled.
void TPrintPreviewForm::PlaceRulers()
{
    const int x = ScrollBox1->horizontalScrollBar()->value();
    const int y = ScrollBox1->verticalScrollBar()->value();
    // The horizontal ruler begins at the corner square's right edge, less the scroll. Scrolled 100
    // pixels, it starts 100 pixels under the square, so its zero stays over the sheet's left edge.
    // Its length leaves out the 3-pixel shadow.
    HRuler->setGeometry(pVert->width() - x, 0, m_sheetSize.width() - 3, pHorz->height());
    VRuler->setGeometry(0, -y, pVert->width(), m_sheetSize.height() - 3);
    Panel2->setGeometry(0, 0, pVert->width(), pHorz->height());
    lblUnits->setGeometry(Panel2->rect());
    // Raised so the corner square covers the part of the ruler that slides under it.
    Panel2->raise();
}

void TPrintPreviewForm::ShowPage()
{
    // The page is loaded first, which clamps the page number; navigation then reads that number,
    // and layout reads the new page's size.
    LoadPage();
    UpdateNavigation();
    LayoutPage();
}

void TPrintPreviewForm::ZoomIn()
{
    Preview->Zoom = tzZoomPercent;
    // Grows by a quarter of the current value with integer division: 100 becomes 125, then 156.
    Preview->SetZoomPercent(Preview->ZoomPercent() + Preview->ZoomPercent() / 4);
    LayoutPage();
}

void TPrintPreviewForm::ZoomOut()
{
    Preview->Zoom = tzZoomPercent;
    // Shrinks by a quarter: 100 becomes 75, then 57. A result of 10 or less is refused by
    // SetZoomPercent.
    Preview->SetZoomPercent(Preview->ZoomPercent() - Preview->ZoomPercent() / 4);
    LayoutPage();
}

void TPrintPreviewForm::PageWidth()
{
    Preview->Zoom = tzPageWidth;
    LayoutPage();
}

void TPrintPreviewForm::WholePage()
{
    Preview->Zoom = tzWholePage;
    LayoutPage();
}

void TPrintPreviewForm::First()
{
    Preview->CurrentPreviewPage = 1;
    ShowPage();
}

void TPrintPreviewForm::Prior()
{
    // The enabled state doubles as the bound, so keys and the repeat timer cannot move before page
    // 1.
    if (!bPrior->isEnabled())
        return;
    --Preview->CurrentPreviewPage;
    ShowPage();
}

void TPrintPreviewForm::Next()
{
    // The same bound at the last page.
    if (!bNext->isEnabled())
        return;
    ++Preview->CurrentPreviewPage;
    ShowPage();
}

void TPrintPreviewForm::Last()
{
    Preview->CurrentPreviewPage = Printer().PageCount();
    ShowPage();
}

// A held paging button pages again every 100 ms after the first 500, while
// there are pages both ways.
void TPrintPreviewForm::Repeat()
{
    // The first timeout comes after the 500 ms set on press; every later one after 100 ms.
    Timer1->setInterval(100);
    // Marks the hold as repeated so the clicked signal on release does not page once more.
    m_repeated = true;
    RepeatPrior ? Prior() : Next();
    // Checks both buttons after the step, so the repeat stops as soon as either end of the
    // document is reached.
    if (!bNext->isEnabled() || !bPrior->isEnabled())
        Timer1->stop();
}

void TPrintPreviewForm::ToggleRulers()
{
    Preview->ShowRulers = bRulers->isChecked();
    // Hidden rulers leave 5-pixel strips, so the sheet shifts only slightly.
    const int breadth = Preview->ShowRulers ? RulerBreadth : HiddenRulerBreadth;
    pHorz->setFixedHeight(breadth);
    pVert->setFixedWidth(breadth);
    HRuler->setVisible(Preview->ShowRulers);
    VRuler->setVisible(Preview->ShowRulers);
    lblUnits->setVisible(Preview->ShowRulers);
    bRulers->setToolTip(Translate(Preview->ShowRulers ? QStringLiteral("Hide ruler") : QStringLiteral("Show ruler")));
    // The panels changed size, so the rulers and the corner square are placed again.
    PlaceRulers();
}

void TPrintPreviewForm::ToggleGrid()
{
    Preview->ShowGrid = bGrid->isChecked();
    bGrid->setToolTip(Translate(Preview->ShowGrid ? QStringLiteral("Hide grid") : QStringLiteral("Show grid")));
    PaintBox1->update();
}

void TPrintPreviewForm::ToggleMargins()
{
    bMargins->setToolTip(Translate(bMargins->isChecked() ? QStringLiteral("Hide margins") : QStringLiteral("Show margins")));
    PaintBox1->update();
    // The status panels are repainted too, because panel 2 shows the margin legend only while
    // margins are shown.
    for (QWidget *panel : m_statusPanels)
        panel->update();
}

void TPrintPreviewForm::PaintSheet(QPainter &painter)
{
    // Nothing is painted until a page has been loaded and a printer is set.
    if (!PageMetafile || !Preview->Printer())
        return;
    const int w = m_sheetSize.width();
    const int h = m_sheetSize.height();
    painter.fillRect(PaintBox1->rect(), palette().color(QPalette::Mid));
    if (Preview->DrawShadow)
        painter.fillRect(QRect(3, 3, w, h), Qt::gray);
    // The paper is 3 pixels smaller than the sheet, which leaves the shadow showing to the right
    // and below.
    const QSize paper(w - 3, h - 3);
    // The page is replayed only when the paper size changes. LoadPage resets the image to a null
    // image, whose size never matches, so a new page is always redrawn.
    if (m_sheetImage.size() != paper) {
        m_sheetImage = QImage(paper, QImage::Format_RGB32);
        m_sheetImage.fill(Qt::white);
        QPainter page(&m_sheetImage);
        page.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        // Scales the recording's pixels onto the paper's pixels separately in each direction.
        playPageRecording(*PageMetafile, page,
                          QTransform::fromScale(double(paper.width()) / PageMetafile->size().width(),
                                                double(paper.height()) / PageMetafile->size().height()));
    }
    painter.drawImage(0, 0, m_sheetImage);
    // Called before the grid is drawn from the rulers' ticks.
    HRuler->CalcUnits();
    VRuler->CalcUnits();
    if (Preview->ShowGrid)
        DrawGrid(painter);
    if (bMargins->isChecked())
        DrawMargins(painter);
}

// Gray lines at the rulers' numbered ticks, up to the sheet's edges.
void TPrintPreviewForm::DrawGrid(QPainter &painter) const
{
    const int w = m_sheetSize.width();
    const int h = m_sheetSize.height();
    painter.setPen(QPen(Qt::gray, 1));
    // The test reads the previous line's position, so one line at or past the ruler's end is still
    // drawn before the loop stops; at most TickCount + 1 lines are drawn in any case.
    for (int k = 1, x = 0; x < HRuler->width() && k <= HRuler->TickCount() + 1; ++k) {
        x = HRuler->ValueToPosition(double(k) * HRuler->LongUnit());
        painter.drawLine(x, 0, x, h - 3);
    }
    for (int k = 1, y = 0; y < VRuler->height() && k <= VRuler->TickCount() + 1; ++k) {
        y = VRuler->ValueToPosition(double(k) * VRuler->LongUnit());
        painter.drawLine(0, y, w - 3, y);
    }
}

// Green: the margins; blue: header and footer lines; red: where the printer
// cannot print. Scaled from the page's own size to the sheet.
void TPrintPreviewForm::DrawMargins(QPainter &painter) const
{
    TdsPrinter &printer = Printer();
    const TdsPage &page = printer.Pages().Items(Preview->CurrentPreviewPage - 1);
    const int w = m_sheetSize.width();
    const int h = m_sheetSize.height();
    // Sheet pixels per page unit: a 421-pixel sheet for a page 2100 wide gives about 0.2, so a 200
    // margin lands 40 pixels in.
    const double sx = double(w) / page.Width();
    const double sy = double(h) / page.Height();
    const auto vertical = [&](int x) { painter.drawLine(x, 0, x, h - 3); };
    const auto horizontal = [&](int y) { painter.drawLine(0, y, w - 3, y); };
    const auto frame = [&](const QMargins &m) {
        vertical(qRound(m.left() * sx));
        // Right and bottom lines are measured from the paper's edge, 3 pixels inside the sheet
        // because of the shadow.
        vertical(w - qRound(m.right() * sx) - 3);
        horizontal(qRound(m.top() * sy));
        horizontal(h - qRound(m.bottom() * sy) - 3);
    };
    const TdsMargins &margins = printer.PageSettings().Margins();
    painter.setPen(QPen(Qt::green, 1));
    frame(QMargins(margins.Left(), margins.Top(), margins.Right(), margins.Bottom()));
    painter.setPen(QPen(Qt::blue, 1));
    horizontal(qRound(margins.HeaderFromEdge() * sy));
    horizontal(h - qRound(margins.FooterFromEdge() * sy) - 3);
    painter.setPen(QPen(Qt::red, 1));
    // The printer's unprintable border is scaled the same way as the margins.
    frame(printer.GetUnprintableMargins());
}

// A left click on a special object of the page clicks it; elsewhere it
// zooms in. A right click zooms out.
void TPrintPreviewForm::SheetClicked(const QPoint &position, Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        // A right click at the smallest zoom does nothing.
        if (bZoomOut->isEnabled())
            ZoomOut();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    TdsPage &page = Printer().Pages().Items(Preview->CurrentPreviewPage - 1);
    // Maps a sheet pixel to page units over the full sheet size: x 210 on a 421-wide sheet of a
    // 2100-wide page gives round(1047.5) = 1048.
    const QPoint at(qRound(double(position.x()) * page.Width() / m_sheetSize.width()),
                    qRound(double(position.y()) * page.Height() / m_sheetSize.height()));
    for (const auto &object : page.SpecialObjects) {
        // The first object whose rectangle holds the point gets the click; the others are not
        // tried.
        if (object->Rect.contains(at)) {
            object->Click();
            // After the click the page is loaded and laid out again.
            ShowPage();
            return;
        }
    }
    ZoomIn();
}

void TPrintPreviewForm::PaintStatus(int panel, QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, palette().color(QPalette::Window));
    const QFontMetrics metrics = painter.fontMetrics();
    // The baseline that centres one line of text vertically in the panel.
    const int textTop = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    if (panel == 0) {
        painter.drawPixmap(rect.left(), rect.top(), PreviewIcon(PreviewPicture::Page).pixmap(18, 18));
        painter.drawText(rect.left() + PanelTextLeft, textTop, PageText);
    } else if (panel == 1 && Preview->Printer()) {
        TdsPrinter &printer = Printer();
        // Called before the paper's name and size are read.
        printer.MatchPaper();
        painter.drawPixmap(rect.left(), rect.top(), PreviewIcon(PreviewPicture::Paper).pixmap(18, 18));
        // Sizes are shown in whole mm through integer division: 2100 becomes 210.
        painter.drawText(rect.left() + PanelTextLeft, textTop,
                         QStringLiteral("%1 (%2x%3)").arg(printer.PaperName()).arg(printer.PaperWidth() / 10)
                             .arg(printer.PaperHeight() / 10));
    } else if (panel == 2 && bMargins->isChecked()) {
        int x = rect.left() + 10;
        const std::pair<QString, QColor> legend[] = {{Translate(QStringLiteral("Printing area")), Qt::red},
                                                     {Translate(QStringLiteral("Margins")), Qt::darkGreen},
                                                     {Translate(QStringLiteral("Header and footer")), Qt::blue}};
        // The gap grows after each entry: 20 pixels after the first, 30 after the second.
        int gap = 20;
        for (const auto &[text, colour] : legend) {
            painter.setPen(colour);
            painter.drawText(x, textTop, text);
            x += metrics.horizontalAdvance(text) + gap;
            gap += 10;
        }
    }
}

void TPrintPreviewForm::PrintClick()
{
    // Ctrl+P calls this even when the button is disabled because no printer is installed, so the
    // check is made here.
    if (!bPrint->isEnabled())
        return;
    TdsPrinter &printer = Printer();
    TPrintFromPreview dialog(this);
    dialog.SetPrinter(&printer);
    if (ExecModal(dialog) != QDialog::Accepted)
        return;
    // The combo's index is passed back as is; it matches the printer list only because SetPrinter
    // filled the combo from Printers() in order.
    printer.SelectPrinter(dialog.cbPrinter->currentIndex());
    printer.SetCopies(unsigned(dialog.udCopies->value()));
    printer.Collate = dialog.cbCollate->isChecked();
    printer.FirstPageBin = dialog.TrayCode();
    // The same tray feeds the first page and every page after it.
    printer.NextPagesBin = dialog.TrayCode();
    switch (dialog.RangeKind()) {
    case 0: printer.PagesToPrint.clear(); break;
    // Kind 1 prints only the page shown, as a one-page list.
    case 1: printer.PagesToPrint = QString::number(Preview->CurrentPreviewPage); break;
    default: printer.PagesToPrint = dialog.ePagesToPrint->text();
    }
    printer.Print();
    // Reports the page list actually printed, which is empty for all pages.
    Preview->Report(ptPrint, printer.PagesToPrint);
}

void TPrintPreviewForm::ExportPdfClick(bool mail)
{
    // A new dialog for each export, so no choices carry over from an earlier one.
    TPrintFromPreview dialog(this);
    const QString fileName = askExportFile(dialog, dialog.btnPDF, QStringLiteral("Export to PDF"),
                                           QStringLiteral("Adobe PDF (*.pdf)"), QStringLiteral("pdf"));
    if (fileName.isEmpty())
        return;
    // The dialog has closed but still exists as a local, so its controls can still be read.
    Preview->ExportToPDF(fileName, dialog.ePagesToPrint->text(), dialog.RangeKind());
    // Opens the file with the system's default application for its type.
    if (dialog.cbOpenDoc->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    // The mail flag changes only the type reported; the file is the same.
    Preview->Report(mail ? ptPdfMail : ptPdf, fileName);
}

void TPrintPreviewForm::ExportJpgClick(bool mail)
{
    TPrintFromPreview dialog(this);
    const QString fileName = askExportFile(dialog, dialog.btnJPG, QStringLiteral("Export to JPG"),
                                           QStringLiteral("JPEG (*.jpg)"), QStringLiteral("jpg"));
    if (fileName.isEmpty())
        return;
    QStringList names;
    // SaveJPEGPages appends one name per page written, and only after all of them are committed.
    SaveJPEGPages(fileName, dialog.ePagesToPrint->text(), names, dialog.RangeKind());
    if (dialog.cbOpenDoc->isChecked() && !names.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(names.first()));
    // One name per line.
    Preview->Report(mail ? ptJpgMail : ptJpg, names.join(QLatin1Char('\n')));
}

QString TPrintPreviewForm::JPEGFileName(const QString &fileName, int pageNumber)
{
    // Page 1 keeps the name given. Other pages get a three-digit number after the base name:
    // "out/report.jpg" becomes "out/report007.jpg" for page 7, and "a.b.jpg" becomes "a012.b.jpg"
    // for page 12, because the base ends at the first dot.
    if (pageNumber == 1)
        return fileName;
    const QString name = QFileInfo(fileName).fileName();
    const QString base = name.section(QLatin1Char('.'), 0, 0);
    // A name such as ".jpg" has no base, so later pages could not be told apart from it.
    if (base.isEmpty())
        throw Exception(QStringLiteral("The file name \"%1\" needs a name before its extension: each page is "
                                       "written to a file of its own").arg(name));
    const QString folder = fileName.left(fileName.size() - name.size());
    // The number is padded to at least three digits; page 1234 gives "report1234.jpg".
    return folder + base + QStringLiteral("%1").arg(pageNumber, 3, 10, QLatin1Char('0')) + name.mid(base.size());
}

QImage TPrintPreviewForm::RenderJPEGPage(int pageNumber)
{
    TdsPrinter &printer = Printer();
    const TdsPage &page = printer.Pages().Items(pageNumber - 1);
    // For a page of 2100x2970: 992x1403 pixels.
    const QSize size(qRound(page.Width() / 254.0 * JPEGDotsPerInch), qRound(page.Height() / 254.0 * JPEGDotsPerInch));
    // Prepared on its own, so the preview's cached page is not touched.
    const PageRecording prepared = printer.PreparePage(nullptr, pageNumber);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // 120 / 0.0254 ≈ 4724 dots per metre, so the file records 120 dpi.
    image.setDotsPerMeterX(qRound(JPEGDotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(JPEGDotsPerInch / 0.0254));
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    playPageRecording(prepared, painter,
                      QTransform::fromScale(double(size.width()) / prepared.size().width(),
                                            double(size.height()) / prepared.size().height()));
    return image;
}

void TPrintPreviewForm::SaveJPEGPages(const QString &fileName, const QString &pageList, QStringList &names,
                                      int rangeKind)
{
    const QList<int> pages = Preview->PagesToWrite(pageList, rangeKind);
    // Every name is worked out before any file is created, so a name that raises leaves nothing on
    // disk.
    QStringList written;
    for (const int page : pages)
        written.append(JPEGFileName(fileName, page));
    const WaitCursor wait;
    Printer().PrintBackground = true;
    FileBatch batch;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Opened through the batch, so the file takes its name only when the whole batch commits.
        WholeFile &file = batch.Add(written[i]);
        QImageWriter writer(&file, "jpeg");
        const bool drawn = writer.write(RenderJPEGPage(pages[i]));
        // a file that could not be written says why first; the page then
        // holds no handle while the others are written
        file.Finish();
        if (!drawn)
            throw EStreamError(QStringLiteral("Cannot create file \"%1\". %2").arg(written[i], writer.errorString()));
    }
    // Reached only when every page was written.
    batch.Commit();
    // Names are handed out only after the commit, so a failure gives the caller none.
    names.append(written);
}

void TPrintPreviewForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Print stays disabled when the printer is not installed.
    bPrint->setEnabled(Printer().PrinterInstalled());
    if (Preview->Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Laid out after the window is shown, when the viewport has its real size.
    LayoutPage();
    ScrollBox1->setFocus();
}

void TPrintPreviewForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Layout needs a loaded page; resizes that come before LoadPage are skipped.
    if (PageMetafile)
        LayoutPage();
}

void TPrintPreviewForm::ScrollBy(Qt::Orientation orientation, int steps)
{
    QScrollBar *bar = orientation == Qt::Horizontal ? ScrollBox1->horizontalScrollBar()
                                                    : ScrollBox1->verticalScrollBar();
    // Moves in whole single steps: the arrow keys move 2, the wheel 10.
    bar->setValue(bar->value() + steps * bar->singleStep());
}

bool TPrintPreviewForm::HandleKey(QKeyEvent *event)
{
    // Runs the action only when its button is enabled, and always reports the key as handled.
    const auto whenEnabled = [](QToolButton *button, auto action) {
        if (button->isEnabled())
            action();
        return true;
    };
    // Every Ctrl combination is taken, even unlisted ones, so none reaches the focused control or
    // the dialog.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        // Ctrl+E needs no enabled check here; Ctrl+P's check is made in PrintClick.
        case Qt::Key_E: ExportPdfClick(); break;
        case Qt::Key_H: whenEnabled(bWholePage, [this] { WholePage(); }); break;
        case Qt::Key_P: PrintClick(); break;
        case Qt::Key_W: whenEnabled(bPageWidth, [this] { PageWidth(); }); break;
        default: break;
        }
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_PageUp: return whenEnabled(bPrior, [this] { Prior(); });
    case Qt::Key_PageDown: return whenEnabled(bNext, [this] { Next(); });
    case Qt::Key_Home: return whenEnabled(bFirst, [this] { First(); });
    case Qt::Key_End: return whenEnabled(bLast, [this] { Last(); });
    case Qt::Key_Left: ScrollBy(Qt::Horizontal, -2); return true;
    case Qt::Key_Right: ScrollBy(Qt::Horizontal, 2); return true;
    case Qt::Key_Up: ScrollBy(Qt::Vertical, -2); return true;
    case Qt::Key_Down: ScrollBy(Qt::Vertical, 2); return true;
    case Qt::Key_Plus: return whenEnabled(bZoomIn, [this] { ZoomIn(); });
    case Qt::Key_Minus: return whenEnabled(bZoomOut, [this] { ZoomOut(); });
    // Other keys go on: to the watched control from the filter, or to QDialog from keyPressEvent.
    default: return false;
    }
}

void TPrintPreviewForm::keyPressEvent(QKeyEvent *event)
{
    if (!HandleKey(event))
        QDialog::keyPressEvent(event);
}

bool TPrintPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return HandleKey(static_cast<QKeyEvent *>(event));
    if (event->type() == QEvent::Wheel && watched == ScrollBox1->viewport()) {
        // Only the wheel's direction counts: each event scrolls 10 steps, upwards for a positive
        // delta.
        ScrollBy(Qt::Vertical, static_cast<QWheelEvent *>(event)->angleDelta().y() > 0 ? -10 : 10);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PrintWithPreview(TdsPrinter &printer, const std::function<void()> &record)
{
    {
        // The wait cursor shows only while the pages are recorded and is gone before the preview
        // opens.
        const WaitCursor wait;
        record();
    }
    // A local preview is enough because ShowModal returns only after the window has closed.
    TdsPrintPreview preview;
    preview.SetPrinter(&printer);
    preview.ShowModal();
}
