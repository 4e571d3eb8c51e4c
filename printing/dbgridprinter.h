#pragma once

#include "printing/dsprinter.h"
#include "platform/widgets/dbgrideh.h"
#include "printing/gridexport.h"

#include <QList>
#include <QPointer>

class TDataSet;

// Prints every record of a grid's dataset as a table: the grid's visible
// columns in display order with their screen widths turned into paper
// widths, laid over as few sheets across as fit, in portrait or landscape as
// needed; bold captions with a rule under them at the top of every page, one
// line per record (MaxMemoRows lines for a record with a memo column).
//
// Records are read beside the dataset's current record: the current record,
// a record left in edit and the grid's position stay as they are.
//
// Calling order: Prepare (it may turn the page settings to landscape), then
// BeginDoc, anything printed above the grid (moving CurrentY below it),
// PrintRecords, EndDoc. Execute does all of that.
class TdsDBGridPrinter : public TdsPrinter
{
    Q_OBJECT
public:
    // Where one column is printed: the sheet across (0-based) and its left
    // edge in 0.1 mm.
    struct TColumnPlace
    {
        int Sheet = 0;
        qint32 X = 0;
        bool operator==(const TColumnPlace &) const = default;
    };

    explicit TdsDBGridPrinter(QObject *owner = nullptr);

    TDBGridEh *DBGrid() const { return m_grid; }
    // The printer forgets a grid that is destroyed.
    void SetDBGrid(TDBGridEh *grid) { m_grid = grid; }

    bool WordWrapMemos = false;
    int MaxMemoRows = 3;
    // After each record is printed.
    TdsPrinterEvent OnPrintRecord;

    // From Prepare to the end of PrintRecords: one place per printed column.
    QList<TColumnPlace> Layout;
    int PagesAcross = 1;
    // Top of the next line to print, 0.1 mm from the top of the page.
    qint32 CurrentY = 0;
    // Added to the top margin by Prepare.
    qint32 TopOffset = 0;

    // The printed columns, read from the grid by Prepare.
    const QList<TColumnEh> &Columns() const { return m_columns; }
    // A printed column's screen width on paper, in 0.1 mm.
    qint32 ColumnWidth(int column) const;

    // Raises "DBGrid not assigned." without a grid; reads the columns,
    // chooses orientation and sheets across, and puts CurrentY at the top
    // margin. Runs before BeginDoc.
    void Prepare();
    // The title, the captions and every record.
    void PrintRecords();
    void Execute() override;

protected:
    // Lays the columns over sheets for the current orientation; false when
    // they need more than PagesAcross sheets.
    bool LayoutColumns();
    // Tries portrait 1, landscape 1, portrait 2, landscape 2, ... sheets
    // across and keeps the first that takes every column.
    void ChooseLayout();
    void PrintTitle();
    void PrintCaptions();
    void PrintRecord(TDataSet &dataSet);

private:
    void SelectSheet(int sheet);
    // Draws a memo's text into its cell of MaxMemoRows lines.
    void PrintMemo(const TField &field, const QRect &cell);
    // A picture field stretched into a square of one row; nothing when
    // its value is no picture.
    void PrintPicture(const TField &field, const QRect &square);

    QPointer<TDBGridEh> m_grid;
    QList<TColumnEh> m_columns;
    int m_screenPixelsPerInch = 96;
    qint32 m_rowHeight = 0;
};
