/*
 * Builds the print and export dialog in code and hands the user's choices back to the caller. The
 * constructor creates every control and hides the open-document check box and both export buttons;
 * CreateRangeBox and CreateCopiesBox build the range and copies groups. SetPrinter then fills
 * printers, trays and copies from a printer, or ArrangeForExport hides the printer-only groups
 * instead. The dialog acts on nothing itself: once it is accepted, the caller reads its public
 * controls, RangeKind and TrayCode. TCollatePicture is the small drawing beside the collate check
 * box and is repainted whenever the box is toggled.
 */
#include "printing/printfrompreview.h"

#include "foundation/translate.h"
#include "printing/dsprinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Sets the object name from a Latin-1 literal and returns the same pointer, so each control is
// created, named and stored in a single assignment.
template <class Control>
Control *named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

} // namespace

TCollatePicture::TCollatePicture(QWidget *parent)
    : QWidget(parent)
{
    // Fixed to hold the largest sheet: a sheet is 15x22, and the farthest corner is (70, 30), so
    // the drawing reaches 85 across and 52 down.
    setFixedSize(90, 56);
}

// Listed back to front, so each later sheet is painted over the one before. Collated gives two
// stacks of 3, 2, 1 with sheet 1 in front, that is, two whole sets. Not collated gives three
// stacks, each holding two copies of one page number.
QList<TCollatePicture::Sheet> TCollatePicture::Sheets(bool collate)
{
    if (collate)
        return {{3, {20, 10}}, {2, {10, 20}}, {1, {0, 30}}, {3, {70, 10}}, {2, {60, 20}}, {1, {50, 30}}};
    return {{1, {10, 10}}, {1, {0, 20}}, {2, {40, 10}}, {2, {30, 20}}, {3, {70, 10}}, {3, {60, 20}}};
}

void TCollatePicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont small = font();
    // A 4-point font is small enough for a digit to fit inside a 15x22 sheet.
    small.setPointSize(4);
    painter.setFont(small);
    painter.setBrush(Qt::white);
    painter.setPen(palette().color(QPalette::WindowText));
    for (const Sheet &sheet : Sheets(Collate)) {
        painter.drawRect(QRect(sheet.Corner, QSize(15, 22)));
        // The text position is a baseline, so adding the ascent puts the top of the digit 5 pixels
        // below the sheet's top edge and 6 pixels in from its left.
        painter.drawText(sheet.Corner + QPoint(6, 5 + painter.fontMetrics().ascent()), QString::number(sheet.Number));
    }
}

TPrintFromPreview::TPrintFromPreview(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintFromPreview"));
    setWindowTitle(Translate(QStringLiteral("Print")));
    resize(601, 338);

    grPrinter = named(new QGroupBox(QStringLiteral("Printer"), this), "grPrinter");
    lblName = named(new QLabel(QStringLiteral("Name:"), grPrinter), "lblName");
    cbPrinter = named(new QComboBox(grPrinter), "cbPrinter");
    lblName->setBuddy(cbPrinter);
    auto *printerLine = new QHBoxLayout(grPrinter);
    printerLine->addWidget(lblName);
    printerLine->addWidget(cbPrinter, 1);

    grTray = named(new QGroupBox(this), "grTray");
    Label1 = named(new QLabel(QStringLiteral("Source:"), grTray), "Label1");
    cbTray = named(new QComboBox(grTray), "cbTray");
    Label1->setBuddy(cbTray);
    auto *trayLine = new QHBoxLayout(grTray);
    trayLine->addWidget(Label1);
    trayLine->addWidget(cbTray, 1);

    cbOpenDoc = named(new QCheckBox(QStringLiteral("Open document"), this), "cbOpenDoc");
    // Hidden while printing; ArrangeForExport shows it together with the export button it is
    // given.
    cbOpenDoc->hide();
    btnPrinter = named(new QPushButton(QStringLiteral("&Print"), this), "btnPrinter");
    btnPrinter->setDefault(true);
    btnPDF = named(new QPushButton(QStringLiteral("Ex&port"), this), "btnPDF");
    btnJPG = named(new QPushButton(QStringLiteral("Ex&port"), this), "btnJPG");
    btnPDF->hide();
    btnJPG->hide();
    btnCancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "btnCancel");
    // All three buttons only accept the dialog; the caller learns which action was meant from the
    // button it showed, not from the dialog's result.
    for (QPushButton *ok : {btnPrinter, btnPDF, btnJPG})
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *middle = new QHBoxLayout;
    // The range group gets 3 parts of the row's width and the copies group 2.
    middle->addWidget(CreateRangeBox(), 3);
    middle->addWidget(CreateCopiesBox(), 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbOpenDoc);
    buttons->addStretch();
    for (QPushButton *button : {btnPrinter, btnPDF, btnJPG, btnCancel})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grPrinter);
    layout->addLayout(middle);
    layout->addWidget(grTray);
    layout->addStretch();
    layout->addLayout(buttons);
    // Runs last, once every control and caption exists.
    TranslateForm(this);
}

QWidget *TPrintFromPreview::CreateRangeBox()
{
    grRange = named(new QGroupBox(QStringLiteral("Print range"), this), "grRange");
    // Radio buttons are exclusive among siblings of the same parent. All three are children of
    // grRange, even though rbPages sits in a nested layout, so exactly one of them stays checked.
    rbAll = named(new QRadioButton(QStringLiteral("All"), grRange), "rbAll");
    // Checked at the start, so RangeKind gives 0, all pages, until the user chooses otherwise.
    rbAll->setChecked(true);
    rbCurrent = named(new QRadioButton(QStringLiteral("Current page"), grRange), "rbCurrent");
    rbPages = named(new QRadioButton(QStringLiteral("Pages"), grRange), "rbPages");
    ePagesToPrint = named(new QLineEdit(grRange), "ePagesToPrint");
    lblExample = named(new QLabel(QStringLiteral("Enter page numbers and/or page ranges separated by commas "
                                                 "(example: 1,5,6,9-11)"),
                                  grRange),
                       "lblExample");
    lblExample->setWordWrap(true);
    // Choosing Pages moves the cursor into the page list so the user can type at once.
    connect(rbPages, &QRadioButton::clicked, ePagesToPrint, [this] { ePagesToPrint->setFocus(); });
    // Typing a list selects Pages by itself. Clearing the text does not switch back, so Pages with
    // an empty list is possible.
    connect(ePagesToPrint, &QLineEdit::textChanged, rbPages, [this](const QString &text) {
        if (!text.isEmpty())
            rbPages->setChecked(true);
    });
    auto *pagesLine = new QHBoxLayout;
    pagesLine->addWidget(rbPages);
    pagesLine->addWidget(ePagesToPrint, 1);
    auto *layout = new QVBoxLayout(grRange);
    layout->addWidget(rbAll);
    layout->addWidget(rbCurrent);
    layout->addLayout(pagesLine);
    layout->addWidget(lblExample);
    return grRange;
}

QWidget *TPrintFromPreview::CreateCopiesBox()
{
    grCopies = named(new QGroupBox(QStringLiteral("Copies"), this), "grCopies");
    lblCopies = named(new QLabel(QStringLiteral("Number of copies:"), grCopies), "lblCopies");
    udCopies = named(new QSpinBox(grCopies), "udCopies");
    // setValue clamps to this range, so a printer reporting 0 or 150 copies shows 1 or 99.
    udCopies->setRange(1, 99);
    udCopies->setValue(1);
    // Keeps the number plain, with no thousands separator.
    udCopies->setGroupSeparatorShown(false);
    lblCopies->setBuddy(udCopies);
    pbCollate = named(new TCollatePicture(grCopies), "pbCollate");
    cbCollate = named(new QCheckBox(QStringLiteral("Collate"), grCopies), "cbCollate");
    // The picture follows the check box through this signal, so SetPrinter's setChecked redraws it
    // too. When the box already matches, nothing fires and the picture keeps its value, which
    // starts out false just as the box does.
    connect(cbCollate, &QCheckBox::toggled, pbCollate, [this](bool checked) {
        pbCollate->Collate = checked;
        pbCollate->update();
    });
    auto *layout = new QGridLayout(grCopies);
    layout->addWidget(lblCopies, 0, 0);
    layout->addWidget(udCopies, 0, 1);
    layout->addWidget(pbCollate, 1, 0);
    layout->addWidget(cbCollate, 1, 1);
    return grCopies;
}

// A null printer is stored and leaves every control as it was.
void TPrintFromPreview::SetPrinter(TdsPrinter *printer)
{
    m_printer = printer;
    if (!printer)
        return;
    cbPrinter->clear();
    // The printer combo lists the names in Printers() order. The caller later passes its index
    // back to SelectPrinter, so the two lists must stay in the same order.
    cbPrinter->addItems(printer->Printers());
    // findText gives -1 when the printer's own name is not in the list, and the combo is then left
    // with no selection.
    cbPrinter->setCurrentIndex(cbPrinter->findText(printer->PrinterName()));
    QList<TPrinterBin> bins;
    // Bins are read before the tray list is cleared. If GetBins raises, the printer list is
    // already refilled, while the trays, copies and collation keep their earlier values.
    printer->GetBins(bins);
    cbTray->clear();
    for (const TPrinterBin &bin : bins)
        cbTray->addItem(bin.Name, bin.Code);
    // The first bin is selected; with no bins there is no selection, and TrayCode then gives 0.
    cbTray->setCurrentIndex(bins.isEmpty() ? -1 : 0);
    setWindowTitle(Translate(QStringLiteral("Print")));
    // Copies() is cast to int for the spin box, which then clamps it to 1..99.
    udCopies->setValue(int(printer->Copies()));
    cbCollate->setChecked(printer->Collate);
}

void TPrintFromPreview::ArrangeForExport(const QString &caption, QPushButton *exportButton)
{
    setWindowTitle(Translate(caption));
    // Only the range group stays visible, next to the buttons row.
    for (QWidget *hidden : {static_cast<QWidget *>(grPrinter), static_cast<QWidget *>(grCopies),
                            static_cast<QWidget *>(grTray), static_cast<QWidget *>(btnPrinter)})
        hidden->hide();
    cbOpenDoc->show();
    exportButton->show();
    // Made the default button so Enter triggers the export instead of the hidden Print button.
    exportButton->setDefault(true);
    // Shrinks the window to fit the fewer controls that remain.
    resize(392, 231);
}

int TPrintFromPreview::RangeKind() const
{
    // Pages is tested first. If none of the three buttons is checked, the result falls through to
    // 0.
    if (rbPages->isChecked())
        return 2;
    return rbCurrent->isChecked() ? 1 : 0;
}

int TPrintFromPreview::TrayCode() const
{
    // Reads the code stored with the selected item; with no selection (a printer without bins) it
    // gives 0.
    return cbTray->currentIndex() >= 0 ? cbTray->currentData().toInt() : 0;
}
