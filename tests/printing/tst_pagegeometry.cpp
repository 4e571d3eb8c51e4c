/*
 * Tests page geometry kept in 0.1 mm units: paper sizes and their names in PaperSizes, custom and
 * oriented sizes in TdsPageSettings, its change notices and Assign, conversion between units and
 * device pixels, the screen fallback of TdsPrinter when no printer exists, and how TPagesToPrint
 * parses page lists. The data-driven slots take their rows from the matching _data slot, one row
 * per run. A new TdsPageSettings starts as A4 portrait, and several checks below rely on that.
 */
#include "platform/core/exceptions.h"
#include "printing/dsprinter.h"
#include "printing/pagegeometry.h"

#include <QPrinterInfo>
#include <QtTest>

using Range = QPair<int, int>;

class TestPageGeometry : public QObject
{
    Q_OBJECT
private slots:
    void paperSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("name");
        // Widths and heights are in 0.1 mm, so A4 is 210 x 297 mm. The inch sizes are inches times
        // 254: Letter's 8.5 in is 2159 and its 11 in is 2794.
        QTest::newRow("A4") << int(psA4) << 2100 << 2970 << "A4";
        QTest::newRow("A5") << int(psA5) << 1480 << 2100 << "A5";
        QTest::newRow("A3") << int(psA3) << 2970 << 4200 << "A3";
        QTest::newRow("Fanfold") << int(psFanfold210x12in) << 2100 << 3048 << "Fanfold 210 x 12\"";
        QTest::newRow("Letter") << int(psLetter) << 2159 << 2794 << "Letter 8.5 x 11 in";
        QTest::newRow("Legal") << int(psLegal) << 2159 << 3556 << "Legal 8.5 x 14 in";
    }

    void paperSizes()
    {
        QFETCH(int, size);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, name);
        // The enum value indexes PaperSizes directly, so the table's order must follow the enum.
        QCOMPARE(QString(PaperSizes[size].Name), name);

        TdsPageSettings settings;
        // Switching to a different size first makes the next call a real change. The dimensions
        // checked then come from setting this size and not from the A4 defaults.
        settings.SetPageSize(size == psA4 ? psA5 : psA4);
        settings.SetPageSize(TPaperSize(size));
        QCOMPARE(settings.PageWidth(), width);
        QCOMPARE(settings.PageHeight(), height);
    }

    void customSizeKeepsTheSizeHeld()
    {
        TdsPageSettings settings;
        QCOMPARE(settings.PageSize(), psA4);
        QCOMPARE(settings.PageWidth(), 2100);
        settings.SetPageSize(psLetter);
        // psCustom keeps the width and height already held and loads no table entry. After Letter
        // they stay 2159 x 2794, and after SetPageWidth(1234) the width stays 1234.
        settings.SetPageSize(psCustom);
        QCOMPARE(settings.PageWidth(), 2159);
        QCOMPARE(settings.PageHeight(), 2794);
        settings.SetPageWidth(1234);
        settings.SetPageSize(psCustom);
        QCOMPARE(settings.PageWidth(), 1234);
    }

    void orientedSizes_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("orientedWidth");
        QTest::addColumn<int>("orientedHeight");
        QTest::addColumn<int>("printableWidth");
        // Printable width is the oriented width less both 10 mm side margins: 2100 - 200 = 1900 in
        // portrait, and 2970 - 200 = 2770 in landscape, where the sides swap.
        QTest::newRow("portrait") << int(poPortrait) << 2100 << 2970 << 1900;
        QTest::newRow("landscape") << int(poLandscape) << 2970 << 2100 << 2770;
    }

    void orientedSizes()
    {
        QFETCH(int, orientation);
        TdsPageSettings settings;
        settings.SetOrientation(TPaperOrientation(orientation));
        settings.Margins().SetLeft(100);
        settings.Margins().SetRight(100);
        QTEST(settings.OrientedWidth(), "orientedWidth");
        QTEST(settings.OrientedHeight(), "orientedHeight");
        QTEST(settings.PrintableWidth(), "printableWidth");
    }

    void changesAreReportedOnlyForNewValues()
    {
        TdsPageSettings settings;
        int changes = 0;
        settings.OnChange = [&changes](TdsPageSettings *) { ++changes; };
        // Each of these calls passes a value the test expects to be held already (A4, portrait,
        // top 0, and 50 at index 6), so none of them may fire OnChange.
        settings.SetPageSize(psA4);
        settings.SetOrientation(poPortrait);
        settings.Margins().SetTop(0);
        settings.Margins().SetValue(6, 50);
        QCOMPARE(changes, 0);
        settings.Margins().SetTop(150);
        QCOMPARE(changes, 1);
        QCOMPARE(settings.Margins().Top(), 150);
        // Only the top margin, the size and the orientation really change, which gives three
        // notices in all.
        settings.SetPageSize(psLetter);
        settings.SetOrientation(poLandscape);
        QCOMPARE(changes, 3);

        TdsPageSettings copy;
        int copyChanges = 0;
        copy.OnChange = [&copyChanges](TdsPageSettings *) { ++copyChanges; };
        // Assign takes over size, orientation and margins without firing the target's OnChange.
        // The copy's oriented width is Letter's 2794 height because the source is landscape.
        copy.Assign(settings);
        QCOMPARE(copyChanges, 0);
        QCOMPARE(copy.PageSize(), psLetter);
        QCOMPARE(copy.OrientedWidth(), 2794);
        QCOMPARE(copy.Margins().Top(), 150);
    }

    void unitsAndDevicePixels_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("unitsBack");
        // A pixel count is units / 254 * dpi. For example, 2100 units at 600 dpi gives 4960.6,
        // which rounds to 4961.
        QTest::newRow("A4 width at 600") << 2100 << 600 << 4961 << 2100;
        // 127 units is exactly half an inch. At 1 dpi that is 0.5 px, which rounds to the even 0.
        // At 3 dpi it is 1.5 px, which rounds to 2, and 2 px converts back to 2/3 in = 169.3, so
        // 169 units.
        QTest::newRow("half rounds down to even at 1") << 127 << 1 << 0 << 0;
        QTest::newRow("half rounds up to even at 3") << 127 << 3 << 2 << 169;
        // 10 units is 23.6 px, so 24. Going back, 24 px is 10.16 units, so the round trip lands on
        // 10 here but loses precision in general.
        QTest::newRow("one millimetre at 600") << 10 << 600 << 24 << 10;
        // Negative values round the same way: -236.2 px becomes -236, and going back -99.9 becomes
        // -100.
        QTest::newRow("negative") << -100 << 600 << -236 << -100;
    }

    void unitsAndDevicePixels()
    {
        QFETCH(int, units);
        QFETCH(int, dpi);
        QFETCH(int, pixels);
        QCOMPARE(UnitToDevice(units, dpi), pixels);
        QTEST(DeviceToUnit(pixels, dpi), "unitsBack");
    }

    // Without printers the screen's resolution holds from creation on.
    void printerWithoutPrintersUsesTheScreen()
    {
        // The expectations below hold only when no printer exists, so the test is skipped on any
        // machine that has one.
        if (!QPrinterInfo::availablePrinterNames().isEmpty())
            QSKIP("this machine has printers");
        TdsPrinter printer;
        QCOMPARE(printer.PixelsPerInchX(), 96);
        QCOMPARE(printer.PixelsPerInchY(), 96);
        // At 96 dpi, 2540 units (10 in) are 960 px, and 96 px are one inch, which is 254 units.
        QCOMPARE(printer.UnitToDeviceX(2540), 960);
        QCOMPARE(printer.DeviceToUnitY(96), 254);
        QCOMPARE(printer.GetUnprintableMargins(), QMargins());
        QCOMPARE(printer.PrinterName(), QStringLiteral("No printers installed"));
    }

    void pageLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Range>>("ranges");
        // Ranges keep the order and direction they were written in, with no sorting, merging or
        // swapping. A single page n becomes the range n to n.
        QTest::newRow("repeats kept in order") << "1-3,2" << QList<Range>{{1, 3}, {2, 2}};
        QTest::newRow("backwards range kept") << "5-3" << QList<Range>{{5, 3}};
        QTest::newRow("empty") << "" << QList<Range>{};
        // Tabs and spaces around numbers and dashes are allowed, and a trailing comma adds no
        // range.
        QTest::newRow("blanks and trailing comma") << "\t 2 - 4 , 7 ,"
                                                   << QList<Range>{{2, 4}, {7, 7}};
        QTest::newRow("several") << "1,5,6,9-11" << QList<Range>{{1, 1}, {5, 5}, {6, 6}, {9, 11}};
    }

    void pageLists()
    {
        QFETCH(QString, text);
        QFETCH(QList<Range>, ranges);
        const TPagesToPrint pages(text);
        QList<Range> found;
        // GetRange fills first and last through references. Both are reset before each range, so a
        // range that writes nothing would show up as a mismatch.
        for (int i = 0; i < pages.Count(); ++i) {
            int first = 0;
            int last = 0;
            pages.GetRange(i, first, last);
            found.append({first, last});
        }
        QCOMPARE(found, ranges);
    }

    void badPieceRaisesWhenRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("range");
        QTest::addColumn<QString>("message");
        // A leading empty piece raises an error, unlike a trailing comma. The error message quotes
        // the text of the piece.
        QTest::newRow("empty piece") << ",3" << 0 << "'' is not a valid integer value";
        QTest::newRow("open end") << "1,2-" << 1 << "'' is not a valid integer value";
        QTest::newRow("letters") << "a" << 0 << "'a' is not a valid integer value";
        // The first dash splits the piece, so the rest, '2-3', is read as one number and fails.
        QTest::newRow("two dashes") << "1-2-3" << 0 << "'2-3' is not a valid integer value";
    }

    void badPieceRaisesWhenRead()
    {
        QFETCH(QString, text);
        QFETCH(int, range);
        QFETCH(QString, message);
        // Parsing is lazy: the constructor accepts bad text, and the error comes only from the
        // GetRange call for the bad piece. That is why the good ranges before it are read first.
        const TPagesToPrint pages(text);
        int first = 0;
        int last = 0;
        for (int i = 0; i < range; ++i)
            pages.GetRange(i, first, last);
        try {
            pages.GetRange(range, first, last);
            QFAIL("no error raised");
        } catch (const EConvertError &error) {
            QCOMPARE(error.message(), message);
        }
    }
};

QTEST_MAIN(TestPageGeometry)
#include "tst_pagegeometry.moc"
