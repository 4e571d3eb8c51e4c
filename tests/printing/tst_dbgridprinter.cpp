/*
 * Tests a grid printer that spreads a database grid's visible columns over one or more sheets
 * across, picks the page orientation and prints the records with page breaks. Each test fills a
 * table through the export fixture and sets column widths in screen pixels. It then gets a printer
 * with fixed margins from printer(), calls Prepare or Execute, and reads back the text runs and
 * images recorded on each page. init installs a scoped catalog holding one 300 dpi office printer
 * and a fresh fixture, and cleanup releases the printer first, because it points at the fixture's
 * grid.
 */
#include "platform/core/exceptions.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/field.h"
#include "platform/dataset/memorydataset.h"
#include "printing/dbgridprinter.h"
#include "support/exportfixture.h"
#include "support/picturebytes.h"
#include "support/sheetsink.h"

#include <QHeaderView>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// One text run of a recorded page: its text, where its line's top is (in
// 0.1 mm) and whether it is bold.
struct Run
{
    QString Text;
    qint32 Top = 0;
    bool Bold = false;
};

// The text runs of page `page` (1-based), as recorded.
QList<Run> runsOf(TdsPrinter &printer, int page)
{
    QList<Run> runs;
    // Pages are numbered from 1 here, while Items is indexed from 0.
    const PageRecording &recording = printer.Pages().Items(page - 1).Metafile();
    for (const PageRecord &record : recording.records()) {
        if (const auto *text = std::get_if<PageRecords::Text>(&record)) {
            QFont font = text->font;
            font.setPixelSize(text->pixelSize);
            // The recorded origin is the text baseline, so subtracting the font's ascent gives the
            // line's top, converted from device pixels to 0.1 mm; runs on one line then share a
            // Top whatever their font.
            const qreal ascent = QFontMetricsF(font).ascent();
            runs.append({text->text, printer.DeviceToUnitY(qRound(text->origin.y() - ascent)), font.bold()});
        }
    }
    return runs;
}

// In these tests bold runs are the column captions and plain runs are cell values.
QStringList textsOf(const QList<Run> &runs, bool bold)
{
    QStringList texts;
    for (const Run &run : runs)
        if (run.Bold == bold)
            texts << run.Text;
    return texts;
}

int imagesOn(TdsPrinter &printer, int page)
{
    int images = 0;
    for (const PageRecord &record : printer.Pages().Items(page - 1).Metafile().records())
        images += std::holds_alternative<PageRecords::Image>(record);
    return images;
}

// Screen pixels of a column that is `mm` millimetres wide on paper.
int pixels(int mm)
{
    // Uses 96 screen pixels per inch and 25.4 mm per inch: 100 mm gives 377.95, rounded to 378,
    // and 80 mm gives 302.36, rounded to 302.
    return qRound(mm * 96 / 25.4);
}

QByteArray pngPicture()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    return PictureBytes(image, "PNG");
}

} // namespace

class TestDBGridPrinter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ScopedPrinterCatalog> m_printers;
    std::unique_ptr<ExportFixture> m_fixture;
    // Declared last, so it is also destroyed first, before the fixture whose grid it points at.
    std::unique_ptr<TdsDBGridPrinter> m_printer;

    // A table of text columns c0, c1, ... with `rows` rows ("r<row>c<column>"),
    // shown in the grid with the columns `mm` millimetres wide.
    void showTable(const QList<int> &mm, int rows)
    {
        QStringList columns;
        for (int i = 0; i < mm.size(); ++i)
            columns << QStringLiteral("c%1 TEXT").arg(i);
        // Every column is TEXT, so each cell prints as its plain "r<row>c<column>" string.
        m_fixture->Exec(QStringLiteral("CREATE TABLE wide (%1)").arg(columns.join(QLatin1Char(','))));
        QSqlQuery insert(m_fixture->Database);
        // All inserts go into one transaction, committed before Show, so the grid opens on every
        // row.
        m_fixture->Database.transaction();
        for (int row = 1; row <= rows; ++row) {
            QStringList values;
            for (int column = 0; column < mm.size(); ++column)
                values << QStringLiteral("'r%1c%2'").arg(row).arg(column);
            QVERIFY(insert.exec(QStringLiteral("INSERT INTO wide VALUES (%1)").arg(values.join(QLatin1Char(',')))));
        }
        m_fixture->Database.commit();
        m_fixture->Show(QStringLiteral("wide"));
        // Widths are set after Show, once the grid has its columns.
        for (int i = 0; i < mm.size(); ++i)
            m_fixture->Grid.setColumnWidth(i, pixels(mm[i]));
    }

    // A grid printer of the fixture's grid on A4 with 10 mm side margins,
    // 20 mm at the top and bottom.
    TdsDBGridPrinter &printer()
    {
        // Each call replaces the previous printer, so a test uses only the most recent one.
        m_printer = std::make_unique<TdsDBGridPrinter>();
        TdsMargins &margins = m_printer->PageSettings().Margins();
        // Margins are in 0.1 mm. This leaves 190 mm of A4 width in portrait and 277 mm in
        // landscape.
        margins.SetLeft(100);
        margins.SetRight(100);
        margins.SetTop(200);
        margins.SetBottom(200);
        m_printer->SetDBGrid(&m_fixture->Grid);
        return *m_printer;
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        auto catalog = std::make_shared<SheetSinkCatalog>();
        FakePrinter office = OfficePrinter();
        // 300 dpi fixes the device-to-unit scale that the recorded positions are converted with.
        office.DpiX = office.DpiY = 300;
        catalog->Printers = {office};
        m_printers = std::make_unique<ScopedPrinterCatalog>(catalog);
        m_fixture = std::make_unique<ExportFixture>(m_folder->path());
    }
    void cleanup()
    {
        m_printer.reset();
        m_fixture.reset();
        m_printers.reset();
    }

    void chooseLayout_data()
    {
        QTest::addColumn<QList<int>>("mm");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("across");
        QTest::addColumn<QList<int>>("sheets");
        QTest::newRow("portrait, one sheet") << QList<int>{50, 50} << -1 << int(poPortrait) << 1 << QList<int>{0, 0};
        // 240 mm is wider than portrait's 190 mm but fits landscape's 277 mm, so one landscape
        // sheet is enough.
        QTest::newRow("240 mm: landscape") << QList<int>{100, 80, 60} << -1 << int(poLandscape) << 1
                                           << QList<int>{0, 0, 0};
        // 300 mm is too wide even for landscape; in portrait each 150 mm column fits a sheet of
        // its own.
        QTest::newRow("two of 150 mm: portrait, two sheets")
            << QList<int>{150, 150} << -1 << int(poPortrait) << 2 << QList<int>{0, 1};
        // wider than 190 mm: portrait would leave its first sheet empty and need four
        QTest::newRow("three of 200 mm: landscape, three sheets")
            << QList<int>{200, 200, 200} << -1 << int(poLandscape) << 3 << QList<int>{0, 1, 2};
        // Only the two visible 50 mm columns count, 100 mm in all, so the list of sheets has two
        // entries.
        QTest::newRow("a hidden wide column takes no room")
            << QList<int>{50, 300, 50} << 1 << int(poPortrait) << 1 << QList<int>{0, 0};
    }
    void chooseLayout()
    {
        QFETCH(QList<int>, mm);
        QFETCH(int, hidden);
        QFETCH(int, orientation);
        QFETCH(int, across);
        QFETCH(QList<int>, sheets);
        showTable(mm, 2);
        if (hidden >= 0)
            m_fixture->Grid.setColumnHidden(hidden, true);
        TdsDBGridPrinter &grid = printer();
        grid.Prepare();
        QCOMPARE(int(grid.PageSettings().Orientation()), orientation);
        QCOMPARE(grid.PagesAcross, across);
        QList<int> actualSheets;
        for (const auto &place : std::as_const(grid.Layout))
            actualSheets << place.Sheet;
        QCOMPARE(actualSheets, sheets);
        // After Prepare, printing starts at the 200 (20 mm) top margin.
        QCOMPARE(grid.CurrentY, 200);

        grid.BeginDoc();
        grid.PrintRecords();
        grid.EndDoc();
        QCOMPARE(grid.PageCount(), across);
        QStringList captions;
        for (int page = 1; page <= across; ++page)
            captions += textsOf(runsOf(grid, page), true);
        QStringList expected;
        for (int i = 0; i < mm.size(); ++i)
            if (i != hidden)
                expected << QStringLiteral("c%1").arg(i);
        QCOMPARE(captions, expected);
    }

    void columnsOnPaper()
    {
        showTable({100, 80, 60}, 1);
        TdsDBGridPrinter &grid = printer();
        grid.Prepare();
        // 378 pixels convert back to exactly 1000 (100 mm).
        QCOMPARE(grid.ColumnWidth(0), 1000);
        QCOMPARE(grid.ColumnWidth(1), 799);   // 302 pixels
        // Each column starts where the one before it ends, beginning at the 100 left margin: 100,
        // 100 + 1000 = 1100, 1100 + 799 = 1899.
        QCOMPARE(grid.Layout, (QList<TdsDBGridPrinter::TColumnPlace>{{0, 100}, {0, 1100}, {0, 1899}}));
    }

    void visibleColumnsInDisplayOrder()
    {
        // the fixture hides "note" and shows "price" second
        TdsDBGridPrinter &grid = printer();
        // Hides the picture column as well, so only text cells are left to compare.
        m_fixture->Grid.setColumnHidden(5, true);   // pic
        grid.Execute();
        const QList<Run> runs = runsOf(grid, 1);
        // Captions follow the grid's display order, not the order of the table's fields.
        QCOMPARE(textsOf(runs, true), (QStringList{"id", "price", "name", "qty", "born"}));
        const QStringList cells = textsOf(runs, false);
        // The first five plain runs are the first record's cells, in the same column order.
        QCOMPARE(cells.mid(0, 5), (QStringList{"1", "12.5", "say \"hi\"; ok", "7", "2024-02-29"}));
        QVERIFY(!cells.contains(QStringLiteral("a")));   // the hidden note
    }

    void emptyDatasetPrintsCaptions()
    {
        // With no rows the two 150 mm columns still need two portrait sheets.
        showTable({150, 150}, 0);
        TdsDBGridPrinter &grid = printer();
        grid.Execute();
        QCOMPARE(grid.PageCount(), 2);
        // No records means no plain runs; only the caption is drawn.
        QCOMPARE(textsOf(runsOf(grid, 1), false), QStringList());
        QCOMPARE(textsOf(runsOf(grid, 1), true), QStringList{"c0"});
        QCOMPARE(textsOf(runsOf(grid, 2), true), QStringList{"c1"});
    }

    // Every page of a long table starts with the captions; a record that
    // starts above the bottom margin stays on its page, the next one
    // starts a new page; sheets across follow each other.
    void pageBreaks_data()
    {
        QTest::addColumn<QList<int>>("mm");
        QTest::newRow("one sheet across") << QList<int>{40, 40};
        QTest::newRow("two sheets across") << QList<int>{150, 150};
    }
    void pageBreaks()
    {
        QFETCH(QList<int>, mm);
        // 300 rows are enough to fill more than two pages down for either width.
        const int rows = 300;
        showTable(mm, rows);
        TdsDBGridPrinter &grid = printer();
        grid.Execute();
        const int across = grid.PagesAcross;
        QVERIFY(grid.PageCount() > 2 * across);
        // Pages come in full groups of one page per sheet across.
        QCOMPARE(grid.PageCount() % across, 0);
        // The lowest position a record may start at: the oriented page height minus the 200 bottom
        // margin, in 0.1 mm.
        const qint32 limit = grid.PageSettings().OrientedHeight() - 200;
        QStringList firstColumn;
        // Stepping by `across` visits the leftmost sheet of each group, the one that holds column
        // c0.
        for (int page = 1; page <= grid.PageCount(); page += across) {
            const QList<Run> runs = runsOf(grid, page);
            QCOMPARE(textsOf(runs, true), QStringList{"c0"} + (across == 1 ? QStringList{"c1"} : QStringList()));
            QList<Run> cells;
            for (const Run &run : runs)
                if (!run.Bold && run.Text.endsWith(QLatin1String("c0")))
                    cells << run;
            QVERIFY(cells.size() > 1);
            // The row height is taken from the first two records on the page.
            const qint32 rowHeight = cells[1].Top - cells[0].Top;
            // The first record starts two row heights below the top margin; a tolerance of 1
            // absorbs rounding.
            QVERIFY(qAbs(cells.first().Top - (200 + 2 * rowHeight)) <= 1);
            QVERIFY2(cells.last().Top <= limit + 1, qPrintable(QString::number(cells.last().Top)));
            // On every group except the last, one more row would have started past the limit, so
            // no page breaks early.
            if (page + across <= grid.PageCount())
                QVERIFY2(cells.last().Top + rowHeight > limit - 1, qPrintable(QString::number(cells.last().Top)));
            for (const Run &cell : std::as_const(cells))
                firstColumn << cell.Text;
            if (across == 2) {
                // the right sheet holds the same records' right column
                QStringList right = textsOf(runsOf(grid, page + 1), false);
                QStringList left;
                for (const Run &cell : std::as_const(cells))
                    left << QString(cell.Text).replace(QLatin1String("c0"), QLatin1String("c1"));
                QCOMPARE(right, left);
            }
        }
        QStringList expected;
        for (int row = 1; row <= rows; ++row)
            expected << QStringLiteral("r%1c0").arg(row);
        // Over all pages each record appears exactly once and in order, so no record is lost or
        // repeated at a break.
        QCOMPARE(firstColumn, expected);
    }

    // A record with a memo takes MaxMemoRows lines; its text wraps inside
    // the cell only with WordWrapMemos. Pictures show in a square of one
    // row; a value that is no picture leaves the cell empty.
    void memosAndPictures_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("one line") << false;
        QTest::newRow("word wrap") << true;
    }
    void memosAndPictures()
    {
        QFETCH(bool, wrap);
        TDataSource source;
        // The grid is bound to the source first; the data set is attached once its records exist.
        TDBGridEh memoGrid(&source);
        TMemoryDataSet data;
        data.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        data.FieldDefs().Add(QStringLiteral("NOTE"), ftMemo);
        data.FieldDefs().Add(QStringLiteral("PIC"), ftGraphic);
        data.Open();
        const QString note = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa");
        data.AppendRecord({1, note, pngPicture()});
        // This picture field holds bytes that are not an image.
        data.AppendRecord({2, QStringLiteral("short"), QByteArray("no picture")});
        source.SetDataSet(&data);
        // A 30 mm note column is narrow enough for the note to need several lines when wrapped.
        memoGrid.setColumnWidth(1, pixels(30));

        TdsDBGridPrinter &grid = printer();
        grid.SetDBGrid(&memoGrid);
        grid.WordWrapMemos = wrap;
        grid.Execute();
        const QList<Run> runs = runsOf(grid, 1);
        // Returns the Top of the first run with that text, or -1 if there is none.
        const auto top = [&](const QString &text) {
            for (const Run &run : runs)
                if (run.Text == text)
                    return run.Top;
            return -1;
        };
        const qint32 captions = top(QStringLiteral("ID"));
        // Record 1 starts two row heights below the captions, so half that gap is one row height.
        const qint32 rowHeight = (top(QStringLiteral("1")) - captions) / 2;
        QVERIFY(rowHeight > 0);
        // Record 1 spans three row heights before record 2 starts, taking the lines given to its
        // memo.
        QVERIFY(qAbs(top(QStringLiteral("2")) - top(QStringLiteral("1")) - 3 * rowHeight) <= 1);
        QStringList noteRuns;
        for (const Run &run : runs)
            if (run.Top >= top(QStringLiteral("1")) && run.Top < top(QStringLiteral("2")) && run.Text != QLatin1String("1"))
                noteRuns << run.Text;
        if (wrap) {
            QVERIFY2(noteRuns.size() > 1, qPrintable(noteRuns.join(QLatin1Char('|'))));
            // Joining the wrapped lines gives back the whole note, so wrapping loses no words.
            QCOMPARE(noteRuns.join(QLatin1Char(' ')).simplified(), note);
        } else {
            // Without wrapping the whole note is one run.
            QCOMPARE(noteRuns, QStringList{note});
        }
        // Only the PNG is drawn; the field holding "no picture" adds no image.
        QCOMPARE(imagesOn(grid, 1), 1);
    }

    // Printing reads the records beside the current one: the current
    // record, a record left in edit and the stored rows are as they were.
    void currentRecordAndEditStay()
    {
        TSqlTableDataSet &data = *m_fixture->DataSet;
        data.First();
        // Moves to the third record, whose stored row is the one with id 3 queried below.
        data.MoveBy(2);
        const int recNo = data.RecNo();
        // The edit is left unposted, so "typed" is only in the record buffer.
        data.Edit();
        data.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("typed"));
        TdsDBGridPrinter &grid = printer();
        grid.Execute();

        QCOMPARE(data.RecNo(), recNo);
        QCOMPARE(data.State(), dsEdit);
        QCOMPARE(data.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("typed"));
        QVERIFY(!data.ControlsDisabled());
        QSqlQuery stored(QStringLiteral("SELECT name FROM items WHERE id = 3"), m_fixture->Database);
        QVERIFY(stored.next());
        // The stored name is still NULL, so printing posted nothing.
        QVERIFY(stored.value(0).isNull());
        const QStringList cells = textsOf(runsOf(grid, 1), false);
        // Printed cells come from the stored rows, not from the record being edited.
        QVERIFY(!cells.contains(QStringLiteral("typed")));
        QVERIFY(cells.contains(QStringLiteral("last")));
        // The column layout is cleared once the records are printed.
        QCOMPARE(grid.Layout.size(), 0);   // dropped after the records
    }

    void errors()
    {
        TdsDBGridPrinter &grid = printer();
        grid.SetDBGrid(nullptr);
        QVERIFY_THROWS_EXCEPTION(Exception, grid.Prepare());
        try {
            grid.Prepare();
        } catch (const Exception &e) {
            // Only reached when Prepare throws, which the check above has already required.
            QCOMPARE(e.message(), QStringLiteral("DBGrid not assigned."));
        }
        {
            TDataSource source;
            auto *gone = new TDBGridEh(&source);
            grid.SetDBGrid(gone);
            // The grid is deleted while still assigned to the printer.
            delete gone;
        }
        // The printer no longer reports the deleted grid.
        QCOMPARE(grid.DBGrid(), nullptr);

        // margins that leave nothing of the page even in landscape
        grid.SetDBGrid(&m_fixture->Grid);
        // 150 mm at the top plus 150 mm at the bottom is more than A4's height in either
        // orientation (297 mm or 210 mm).
        grid.PageSettings().Margins().SetTop(1500);
        grid.PageSettings().Margins().SetBottom(1500);
        QVERIFY_THROWS_EXCEPTION(Exception, grid.Prepare());
    }
};

// Builds the application and runs each private slot, with init before and cleanup after each test.
QTEST_MAIN(TestDBGridPrinter)
#include "tst_dbgridprinter.moc"
