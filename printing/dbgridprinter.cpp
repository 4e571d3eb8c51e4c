/*
 * Prints a grid's dataset as a table. Prepare reads the grid's exported columns and its
 * resolution, then ChooseLayout tries orientation and sheets across until LayoutColumns fits every
 * column, keeping each column's sheet and left edge in Layout. PrintRecords prints the title once,
 * then captions on every page and each record across its sheets, reading records through a buffer
 * of its own. CurrentY, in 0.1 mm, is the cursor down the page that all these steps share. Each
 * sheet across is a printer canvas, picked per column by SelectSheet. Execute runs Prepare and
 * PrintRecords between BeginDoc and EndDoc.
 */
#include "printing/dbgridprinter.h"

#include "platform/core/exceptions.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/field.h"
#include "platform/widgets/dbgrideh.h"
#include "printing/pagesetup.h"

#include <QImage>
#include <QScopeGuard>

#include <cmath>

namespace {

// The grid's font with its size in points, so that it keeps its size on
// paper: a font set in pixels is taken at the grid's screen resolution.
QFont paperFont(const TDBGridEh &grid)
{
    QFont font = grid.font();
    // pixelSize is -1 for a font set in points, which then stays as it is; 16 px at 96 dpi becomes
    // 16 * 72 / 96 = 12 pt.
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / grid.logicalDpiY());
    return font;
}

} // namespace

TdsDBGridPrinter::TdsDBGridPrinter(QObject *owner)
    : TdsPrinter(owner)
{
}

qint32 TdsDBGridPrinter::ColumnWidth(int column) const
{
    // 254 tenths of a millimetre make an inch, so 96 px at 96 dpi gives 254, that is 25.4 mm,
    // rounded to the nearest tenth.
    return qint32(std::lround(m_columns.at(column).Width * 254.0 / m_screenPixelsPerInch));
}

void TdsDBGridPrinter::Prepare()
{
    if (!m_grid)
        throw Exception(QStringLiteral("DBGrid not assigned."));
    if (!m_grid->OpenDataSet())
        DatabaseError(DbMessages::DataSetClosed);
    m_columns = TDBGridEhExport::ExportedColumns(*m_grid);
    // The grid's own horizontal resolution, which ColumnWidth uses to turn its screen widths into
    // paper widths.
    m_screenPixelsPerInch = m_grid->logicalDpiX();
    // One entry per column; ChooseLayout fills them all.
    Layout.resize(m_columns.size());
    ChooseLayout();
    // Runs after ChooseLayout, so it sees the orientation chosen there.
    CheckMargins(PageSettings());
    CurrentY = PageSettings().Margins().Top() + TopOffset;
}

bool TdsDBGridPrinter::LayoutColumns()
{
    const TdsPageSettings &settings = PageSettings();
    int sheets = 1;
    qint32 used = 0;
    for (int column = 0; column < m_columns.size(); ++column) {
        qint32 width = ColumnWidth(column);
        // A nonzero FontWidth scales every column as a percentage: 500 at 80 becomes 400.
        if (FontWidth() != 0)
            width = qint32(std::lround(width * FontWidth() / 100.0));
        // A column that would pass the printable width starts the next sheet; with a printable
        // width of 1900 and widths 800, 800, 600, the third (1600 + 600 > 1900) goes to sheet 1.
        if (used + width > settings.PrintableWidth()) {
            ++sheets;
            used = 0;
        }
        // X counts from the paper's left edge: the width used so far on this sheet plus the left
        // margin.
        Layout[column] = TColumnPlace{sheets - 1, used + settings.Margins().Left()};
        used += width;
    }
    // sheets is the number this orientation needs.
    return sheets <= PagesAcross;
}

void TdsDBGridPrinter::ChooseLayout()
{
    TdsPageSettings &settings = PageSettings();
    // Each call starts again from portrait with one sheet, so an earlier run's choice does not
    // carry over; the page settings keep the orientation found.
    PagesAcross = 1;
    settings.SetOrientation(poPortrait);
    // Each failure adds landscape or one more sheet, and the loop ends once PagesAcross reaches
    // the sheets needed.
    while (!LayoutColumns()) {
        if (settings.Orientation() == poPortrait) {
            settings.SetOrientation(poLandscape);
        } else {
            settings.SetOrientation(poPortrait);
            ++PagesAcross;
        }
    }
}

void TdsDBGridPrinter::PrintRecords()
{
    TDataSet *dataSet = m_grid ? m_grid->OpenDataSet() : nullptr;
    if (!dataSet)
        DatabaseError(DbMessages::DataSetClosed);
    // Paired with EnableControls in the guard, so the pair holds even when printing throws.
    dataSet->DisableControls();
    const auto done = qScopeGuard([&] {
        dataSet->EnableControls();
        // With Layout emptied, another PrintRecords needs Prepare again.
        Layout.clear();
    });
    SetFont(paperFont(*m_grid));
    const int textHeight = Canvas().fontMetrics().height();
    // A line's height plus a quarter, in page units: a 40 px line gives a 50 px row.
    m_rowHeight = DeviceToUnitY(textHeight + textHeight / 4);

    PrintTitle();
    PrintCaptions();
    const TdsPageSettings &settings = PageSettings();
    const auto buffer = dataSet->NewRecordBuffer();
    TBookmark at;
    // at holds the bookmark of the record last read, so each read continues after it.
    while (dataSet->ReadNextRecord(at, *buffer)) {
        const TDataSet::TReadScope scope(*dataSet, *buffer);
        // a record that starts above the bottom margin is printed whole on its page
        if (CurrentY > settings.OrientedHeight() - settings.Margins().Bottom()) {
            // A new page starts at the top margin, without TopOffset, and repeats the captions.
            NewPage();
            CurrentY = settings.Margins().Top();
            PrintCaptions();
        }
        PrintRecord(*dataSet);
        at = buffer->Bookmark;
    }
}

void TdsDBGridPrinter::PrintTitle()
{
    if (Title.isEmpty())
        return;
    TextOut(Canvas(), UnitToDeviceX(PageSettings().Margins().Left()), UnitToDeviceY(CurrentY), Title);
    // The title takes one row, with one empty row below it.
    CurrentY += 2 * m_rowHeight;
}

void TdsDBGridPrinter::PrintCaptions()
{
    // A new page brings one canvas; every further sheet across is added here before any column is
    // drawn on it.
    while (CanvasCount() < PagesAcross)
        AddCanvas();
    // The font in use comes back after each bold caption, so records print in it.
    const QFont normal = Font();
    QFont bold = normal;
    bold.setBold(true);
    for (int column = 0; column < m_columns.size(); ++column) {
        const qint32 x = Layout[column].X;
        SelectSheet(Layout[column].Sheet);
        SetFont(bold);
        TextOut(Canvas(), UnitToDeviceX(x), UnitToDeviceY(CurrentY), m_columns[column].Title.Caption);
        SetFont(normal);
        // The rule lies one row below the caption's top, across the column's width.
        const int ruleY = UnitToDeviceY(CurrentY) + UnitToDeviceY(m_rowHeight);
        Canvas().drawLine(UnitToDeviceX(x), ruleY, UnitToDeviceX(x + ColumnWidth(column)), ruleY);
    }
    CurrentY += 2 * m_rowHeight;
}

void TdsDBGridPrinter::PrintRecord(TDataSet &dataSet)
{
    // lines becomes MaxMemoRows when any column is a memo, so the next record starts below the
    // tallest cell.
    int lines = 1;
    // All sheets share the one top, since CurrentY covers the whole page.
    const int top = UnitToDeviceY(CurrentY);
    for (int column = 0; column < m_columns.size(); ++column) {
        const TField &field = *m_columns[column].Field;
        const qint32 x = Layout[column].X;
        SelectSheet(Layout[column].Sheet);
        const QPoint topLeft(UnitToDeviceX(x), top);
        const int right = UnitToDeviceX(x + ColumnWidth(column));
        if (IsMemoFieldType(field.DataType())) {
            lines = MaxMemoRows;
            PrintMemo(field, QRect(topLeft, QPoint(right, UnitToDeviceY(CurrentY + m_rowHeight * MaxMemoRows))));
        } else if (field.DataType() == ftGraphic || field.DataType() == ftTypedBinary) {
            // A square of one row: width and height both m_rowHeight.
            PrintPicture(field, QRect(topLeft, QPoint(UnitToDeviceX(x + m_rowHeight),
                                                       UnitToDeviceY(CurrentY + m_rowHeight))));
        } else {
            const QRect cell(topLeft, QPoint(right, UnitToDeviceY(CurrentY + m_rowHeight)));
            Canvas().drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              TDataSetModel::CellText(field));
        }
    }
    // The handler sees CurrentY still at this record's top; it moves on below.
    if (OnPrintRecord)
        OnPrintRecord(this);
    CurrentY += m_rowHeight * lines;
}

void TdsDBGridPrinter::PrintMemo(const TField &field, const QRect &cell)
{
    const int wrap = WordWrapMemos ? Qt::TextWordWrap : Qt::TextSingleLine;
    QPainter &canvas = Canvas();
    // save and restore keep the clip from reaching later cells on the same canvas.
    canvas.save();
    canvas.setClipRect(cell);
    canvas.drawText(cell, Qt::AlignLeft | Qt::AlignTop | wrap, TDataSetModel::CellText(field));
    canvas.restore();
}

void TdsDBGridPrinter::PrintPicture(const TField &field, const QRect &square)
{
    QImage picture;
    // A null value or bytes QImage cannot decode leave the square blank.
    if (field.IsNull() || !picture.loadFromData(field.AsBytes()))
        return;
    Canvas().drawImage(square, picture);
}

void TdsDBGridPrinter::SelectSheet(int sheet)
{
    // SetCanvasIndex raises for a sheet past the canvases, so PrintCaptions adds them first.
    if (sheet != CanvasIndex())
        SetCanvasIndex(sheet);
}

void TdsDBGridPrinter::Execute()
{
    // Before BeginDoc, because the first page takes the orientation Prepare may set.
    Prepare();
    BeginDoc();
    // EndDoc runs also when printing throws.
    const auto endDoc = qScopeGuard([this] { EndDoc(); });
    PrintRecords();
}
