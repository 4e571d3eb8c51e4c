/*
 * Checks how TdsPrinter turns a recorded document into printed sheets, using a fake printer
 * catalog whose sink logs each job's start, end or abort and keeps each sheet with its recording,
 * bin and job. Each test records pages with recordDocument, sets the job's options, calls Print,
 * then reads the sink. pagesOf recovers the page order from each sheet's "Body n" text, and
 * markerCentre finds where a page's marker landed on its sheet. init installs a fresh catalog
 * before every test, so each TdsPrinter made inside a test sees the printers Draft and Office,
 * with Office the default.
 */
#include "platform/core/exceptions.h"
#include "platform/pagerecord/pageplayer.h"
#include "printing/dsprinter.h"
#include "support/errormessage.h"
#include "support/sheetsink.h"

#include <QtTest>

Q_DECLARE_METATYPE(TPaperOrientation)
Q_DECLARE_METATYPE(TPrinterPaper)

namespace {

// A colour only the marker is drawn in, so markerCentre can find the marker's pixels by exact
// match.
const QColor Marker(200, 30, 30);

// One page per orientation, each with a marker 20 x 10 mm at (10 mm, 10 mm)
// of its top-left corner and the text "Body n".
void recordDocument(TdsPrinter &printer, const QList<TPaperOrientation> &orientations)
{
    // The orientation is set before the page is opened with BeginDoc or NewPage, so each new page
    // takes the orientation given for it.
    for (int i = 0; i < orientations.size(); ++i) {
        printer.PageSettings().SetOrientation(orientations[i]);
        if (i == 0)
            printer.BeginDoc();
        else
            printer.NewPage();
        // Units are tenths of a millimetre, so 100 to 300 across and 100 to 200 down give the 20 x
        // 10 mm marker; the bottom-right corner is one device pixel in, because QRect's corner
        // constructor is inclusive.
        printer.Canvas().fillRect(QRect(QPoint(printer.UnitToDeviceX(100), printer.UnitToDeviceY(100)),
                                        QPoint(printer.UnitToDeviceX(300) - 1, printer.UnitToDeviceY(200) - 1)),
                                  Marker);
        // This text is what pagesOf reads back to tell which page a sheet carries.
        TextOut(printer.Canvas(), printer.UnitToDeviceX(300), printer.UnitToDeviceY(400),
                QStringLiteral("Body %1").arg(i + 1));
    }
    printer.EndDoc();
}

// The page each sheet carries, by its "Body n" text.
QList<int> pagesOf(const QList<PrintedSheet> &sheets)
{
    QList<int> pages;
    // Each "Body " text on a sheet adds one number, skipping the five characters of "Body ", so a
    // sheet carrying no page or two pages shows up as a list of the wrong length.
    for (const PrintedSheet &sheet : sheets)
        for (const QString &text : TextsOf(sheet.Recording))
            if (text.startsWith(QLatin1String("Body ")))
                pages.append(text.mid(5).toInt());
    return pages;
}

// Turns an expected list such as "1,2,3" into numbers; an empty string gives an empty list because
// empty pieces are skipped.
QList<int> numbers(const QString &text)
{
    QList<int> list;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        list.append(piece.toInt());
    return list;
}

QPointF markerCentre(const PageRecording &sheet)
{
    // Plays the sheet's recording onto a white image of the sheet's size, then returns the centre
    // of the bounding box of all marker-coloured pixels.
    QImage image(sheet.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter is scoped so it has finished drawing before the pixels are read.
        QPainter painter(&image);
        playPageRecording(sheet, painter);
    }
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == Marker)
                box |= QRect(x, y, 1, 1);
    return QRectF(box).center();
}

} // namespace

class TestPrintJob : public QObject
{
    Q_OBJECT

    std::shared_ptr<SheetSinkCatalog> m_catalog;
    std::unique_ptr<ScopedPrinterCatalog> m_scope;

    SheetSink &sink() { return *m_catalog->Sink; }

private slots:
    void init()
    {
        // A new catalog per test keeps one test's sheets and log out of the next; Draft ends up at
        // index 0 and Office at index 1.
        m_catalog = std::make_shared<SheetSinkCatalog>();
        FakePrinter office = OfficePrinter();
        // This physical offset of (20, 10) device pixels is what shifts the marker in
        // pagesOfTheOtherOrientationAreTurned.
        office.PhysicalOffset = QPoint(20, 10);
        m_catalog->Printers = {OfficePrinter(QStringLiteral("Draft")), office};
        m_catalog->DefaultPrinter = office.Name;
        // The scope is created after the catalog is filled, so every printer made in the test sees
        // both printers.
        m_scope = std::make_unique<ScopedPrinterCatalog>(m_catalog);
    }

    void cleanup()
    {
        // The scope goes before the catalog it was given.
        m_scope.reset();
        m_catalog.reset();
    }

    void sheetsComeInTheOrderOfTheListAndCopies_data()
    {
        QTest::addColumn<QString>("pages");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QString>("sheets");
        // An empty list prints every page; collate repeats the whole set per copy, otherwise each
        // page's copies come together. "C" is the current page, set to 2 below, and a range like
        // 3-1 whose end is before its start adds no page.
        QTest::newRow("all, collated") << "" << 2 << true << "1,2,3,1,2,3";
        QTest::newRow("all, not collated") << "" << 2 << false << "1,1,2,2,3,3";
        QTest::newRow("backwards") << "3,1" << 1 << false << "3,1";
        QTest::newRow("a page twice") << "2-2,2" << 1 << false << "2,2";
        QTest::newRow("ranges, collated") << "2-3,1" << 2 << true << "2,3,1,2,3,1";
        QTest::newRow("current page") << "C" << 1 << false << "2";
        QTest::newRow("a range ending before it starts") << "3-1,2" << 1 << false << "2";
    }
    void sheetsComeInTheOrderOfTheListAndCopies()
    {
        QFETCH(QString, pages);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QString, sheets);
        TdsPrinter printer;
        printer.Title = QStringLiteral("Orders");
        recordDocument(printer, {poPortrait, poPortrait, poPortrait});
        // PreparePage with page 2 makes 2 the current page that "C" refers to.
        printer.PreparePage(nullptr, 2); // the current page is 2
        printer.PagesToPrint = pages;
        printer.SetCopies(unsigned(copies));
        printer.Collate = collate;
        QList<int> sent;
        printer.OnPageSentToPrinter = [&sent](TdsPrinter *, int page) { sent.append(page); };
        printer.Print();

        QCOMPARE(pagesOf(sink().Sheets), numbers(sheets));
        // The callback sees the same pages in the same order, one call per sheet.
        QCOMPARE(sent, numbers(sheets));
        // All copies go out in a single job, whose start line names the printer, title,
        // orientation and paper; 827 x 1169 is 210 x 297 mm at 100 dots per inch, rounded.
        QCOMPARE(sink().Log, QStringList({QStringLiteral("start Office: Orders portrait paper 9 2100x2970 source 0"),
                                          QStringLiteral("end")}));
        for (const PrintedSheet &sheet : sink().Sheets)
            QCOMPARE(sheet.Recording.size(), QSize(827, 1169));
    }

    // The page's marker, 10-30 mm from the left and 10-20 mm from the top
    // of the page, lands where the sheet has it: shifted by the printer's
    // physical offset (20, 10), and turned a quarter clockwise when the
    // page's orientation is not the job's, the page's top along the
    // sheet's right edge.
    void pagesOfTheOtherOrientationAreTurned_data()
    {
        QTest::addColumn<TPaperOrientation>("job");
        QTest::addColumn<TPaperOrientation>("page");
        QTest::addColumn<QPointF>("centre");
        // The marker's centre lies at 20 mm across and 15 mm down, which is 78.7 and 59.1 at 100
        // dots per inch; less the offset (20, 10) that gives 58.7, 49.1. Turned, the 15 mm down
        // becomes the distance from the sheet's right edge (826.8 - 59.1) and the 20 mm across the
        // distance down (78.7), both less the offset.
        QTest::newRow("portrait in portrait") << poPortrait << poPortrait << QPointF(58.7, 49.1);
        QTest::newRow("landscape in portrait") << poPortrait << poLandscape << QPointF(826.8 - 59.1 - 20, 78.7 - 10);
        QTest::newRow("landscape in landscape") << poLandscape << poLandscape << QPointF(58.7, 49.1);
        QTest::newRow("portrait in landscape") << poLandscape << poPortrait << QPointF(1169.3 - 59.1 - 20, 78.7 - 10);
    }
    void pagesOfTheOtherOrientationAreTurned()
    {
        QFETCH(TPaperOrientation, job);
        QFETCH(TPaperOrientation, page);
        TdsPrinter printer;
        recordDocument(printer, {page});
        // The job's orientation is set after recording, so it can differ from the page's.
        printer.PageSettings().SetOrientation(job);
        printer.Print();

        QCOMPARE(sink().Jobs.size(), 1);
        QCOMPARE(sink().Jobs[0].Orientation, job);
        QCOMPARE(sink().Sheets.size(), 1);
        const QSize sheetSize = sink().Sheets[0].Recording.size();
        QCOMPARE(sheetSize, job == poPortrait ? QSize(827, 1169) : QSize(1169, 827));
        const QPointF found = markerCentre(sink().Sheets[0].Recording);
        QFETCH(QPointF, centre);
        // Two pixels of slack absorb rounding at the marker's edges.
        QVERIFY2(qAbs(found.x() - centre.x()) <= 2 && qAbs(found.y() - centre.y()) <= 2,
                 qPrintable(QStringLiteral("marker at %1, %2").arg(found.x()).arg(found.y())));
    }

    void laterSheetsComeFromTheirBin_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("next");
        QTest::addColumn<QList<int>>("sources");
        // The job starts with FirstPageBin and the first sheet takes it; later sheets take
        // NextPagesBin, and when both are 7 the later sheets report 0.
        QTest::newRow("one bin") << 7 << 7 << QList<int>{7, 0, 0};
        QTest::newRow("two bins") << 7 << 2 << QList<int>{7, 2, 2};
        QTest::newRow("the printer's choice first") << 0 << 2 << QList<int>{0, 2, 2};
    }
    void laterSheetsComeFromTheirBin()
    {
        QFETCH(int, first);
        QFETCH(int, next);
        TdsPrinter printer;
        recordDocument(printer, {poPortrait, poPortrait, poPortrait});
        printer.FirstPageBin = first;
        printer.NextPagesBin = next;
        printer.Print();

        QCOMPARE(sink().Jobs.size(), 1);
        QCOMPARE(sink().Jobs[0].Source, first);
        QList<int> found;
        for (const PrintedSheet &sheet : sink().Sheets)
            found.append(sheet.Source);
        QTEST(found, "sources");
    }

    void pagesPerJobSplitsTheJobs()
    {
        TdsPrinter printer;
        recordDocument(printer, {poPortrait, poPortrait, poPortrait});
        // Three pages at two per job give two jobs, each started and ended; the second job starts
        // from NextPagesBin, and the third sheet counts as job 2.
        printer.PagesPerJob = 2;
        printer.FirstPageBin = 7;
        printer.NextPagesBin = 2;
        printer.Print();
        QCOMPARE(sink().Log.filter(QStringLiteral("start")).size(), 2);
        QCOMPARE(sink().Log.filter(QStringLiteral("end")).size(), 2);
        QCOMPARE(sink().Jobs[1].Source, 2);
        QCOMPARE(pagesOf(sink().Sheets), QList<int>({1, 2, 3}));
        QCOMPARE(sink().Sheets[2].Job, 2);
    }

    void thePaperIsTheFirstWithinATenthOfACentimetre_data()
    {
        QTest::addColumn<QList<TPrinterPaper>>("papers");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // Sizes are in tenths of a millimetre: a4near is 0.2 mm off the page's 2100 x 2970, a4far
        // 1.5 mm off, and bound 1.1 mm off in both directions yet still matches.
        const TPrinterPaper a4near{9, QStringLiteral("A4"), 2100, 2972};
        const TPrinterPaper a4far{70, QStringLiteral("A4 long"), 2100, 2985};
        const TPrinterPaper a4exact{71, QStringLiteral("A4 exact"), 2100, 2970};
        const TPrinterPaper bound{72, QStringLiteral("Bound"), 2111, 2959};
        // The first paper in the list within reach wins even when a later one is exact; when none
        // fits, the code is 256 with the name "Custom size" and the page's own size.
        QTest::newRow("within 1.1 mm") << QList<TPrinterPaper>{a4far, a4near} << 9 << "A4" << QSize(2100, 2972);
        QTest::newRow("the first that fits") << QList<TPrinterPaper>{a4near, a4exact} << 9 << "A4" << QSize(2100, 2972);
        QTest::newRow("bounds included") << QList<TPrinterPaper>{bound} << 72 << "Bound" << QSize(2111, 2959);
        QTest::newRow("too long") << QList<TPrinterPaper>{a4far} << 256 << "Custom size" << QSize(2100, 2970);
        QTest::newRow("no papers") << QList<TPrinterPaper>{} << 256 << "Custom size" << QSize(2100, 2970);
    }
    void thePaperIsTheFirstWithinATenthOfACentimetre()
    {
        QFETCH(QList<TPrinterPaper>, papers);
        // Index 1 is Office, the default printer that the TdsPrinter below opens.
        m_catalog->Printers[1].Papers = papers;
        TdsPrinter printer;
        // the paper as set, not as turned
        printer.PageSettings().SetOrientation(poLandscape);
        // MatchPaper's result equals the number of papers the printer lists, 0 when it lists none.
        QCOMPARE(printer.MatchPaper(), int(papers.size()));
        QTEST(printer.PaperCode(), "code");
        QTEST(printer.PaperName(), "name");
        QFETCH(QSize, size);
        QCOMPARE(QSize(printer.PaperWidth(), printer.PaperHeight()), size);

        // The job carries the matched paper, the duplex flag and the landscape orientation.
        recordDocument(printer, {poLandscape});
        printer.Duplex = true;
        printer.Print();
        QCOMPARE(sink().Jobs[0].PaperCode, printer.PaperCode());
        QCOMPARE(QSize(sink().Jobs[0].PaperWidth, sink().Jobs[0].PaperHeight), size);
        QVERIFY(sink().Jobs[0].Duplex);
        QCOMPARE(sink().Jobs[0].Orientation, poLandscape);
    }

    void binsAndPapersFollowTheSelectedPrinter()
    {
        // Draft gets its own bin and resolution so that selecting it can be told apart from
        // Office.
        m_catalog->Printers[0].Bins = {{15, QStringLiteral("Manual feed")}};
        m_catalog->Printers[0].DpiX = 300;
        m_catalog->Printers[0].DpiY = 600;
        TdsPrinter printer;
        QCOMPARE(printer.PrinterName(), QStringLiteral("Office"));
        QCOMPARE(printer.Printers(), QStringList({QStringLiteral("Draft"), QStringLiteral("Office")}));
        QList<TPrinterBin> bins{{99, QStringLiteral("kept")}};
        // GetBins appends to the list it is given, keeping the entry already there, and returns
        // how many bins it added.
        QCOMPARE(printer.GetBins(bins), 2);
        QCOMPARE(bins.size(), 3);
        QCOMPARE(bins[2].Code, 2);
        QCOMPARE(bins[2].Name, QStringLiteral("Tray 2"));

        printer.SelectPrinter(0);
        QCOMPARE(printer.PrinterName(), QStringLiteral("Draft"));
        QCOMPARE(printer.PixelsPerInchX(), 300);
        QCOMPARE(printer.PixelsPerInchY(), 600);
        bins.clear();
        QCOMPARE(printer.GetBins(bins), 1);
        QCOMPARE(bins[0].Name, QStringLiteral("Manual feed"));

        // With BinsFail set, Draft is selected again and GetBins then throws "DevCap Error".
        m_catalog->Printers[0].BinsFail = true;
        printer.SelectPrinter(0);
        QCOMPARE(ErrorOf([&] { printer.GetBins(bins); }), QStringLiteral("DevCap Error"));
    }

    void withoutPrintersThereIsNothingToPrintOn()
    {
        // With no printers, PrinterName reports the lack, GetBins and MatchPaper give 0 and the
        // paper falls back to code 256; recording still works, while Print throws.
        m_catalog->Printers.clear();
        TdsPrinter printer;
        QVERIFY(!printer.PrinterInstalled());
        QCOMPARE(printer.PrinterName(), QStringLiteral("No printers installed"));
        QList<TPrinterBin> bins;
        QCOMPARE(printer.GetBins(bins), 0);
        QCOMPARE(printer.MatchPaper(), 0);
        QCOMPARE(printer.PaperCode(), 256);
        recordDocument(printer, {poPortrait});
        QCOMPARE(ErrorOf([&] { printer.Print(); }), QStringLiteral("No printers installed"));
    }

    // Nothing reaches the printer when a page asked for is not there or a
    // piece of the list is no number: the list is read whole first.
    void aBadPageListFailsBeforeAnySheet_data()
    {
        QTest::addColumn<QString>("pages");
        QTest::addColumn<QString>("message");
        // Page 0 is out of range just as page 4 is, and "x" fails as an integer.
        QTest::newRow("beyond the last page") << "1,4" << "There is no page 4: the document has 3 pages.";
        QTest::newRow("page 0") << "0-2" << "There is no page 0: the document has 3 pages.";
        QTest::newRow("not a number") << "1,x" << "'x' is not a valid integer value";
    }
    void aBadPageListFailsBeforeAnySheet()
    {
        QFETCH(QString, pages);
        TdsPrinter printer;
        recordDocument(printer, {poPortrait, poPortrait, poPortrait});
        printer.PagesToPrint = pages;
        QList<int> sent;
        printer.OnPageSentToPrinter = [&sent](TdsPrinter *, int page) { sent.append(page); };
        QTEST(ErrorOf([&] { printer.Print(); }), "message");
        // An empty log means no job was ever started.
        QVERIFY(sink().Log.isEmpty());
        QVERIFY(sent.isEmpty());
    }

    // An error in the middle of a job drops the job: nothing of it prints.
    void anErrorInTheMiddleDropsTheJob()
    {
        TdsPrinter printer;
        recordDocument(printer, {poPortrait, poPortrait, poPortrait});
        // The throw comes while page 2's footer is printed, after the job has started.
        printer.OnPrintFooter = [](TdsPrinter *sender) {
            if (sender->PageNumber() == 2)
                throw Exception(QStringLiteral("footer failed"));
        };
        QCOMPARE(ErrorOf([&] { printer.Print(); }), QStringLiteral("footer failed"));
        // The log holds the job's start and then "abort", and no sheet of the job is kept.
        QCOMPARE(sink().Log.size(), 2);
        QCOMPARE(sink().Log[1], QStringLiteral("abort"));
        QVERIFY(sink().Sheets.isEmpty());

        // the printer prints again afterwards
        printer.OnPrintFooter = nullptr;
        // After a failed job the printer prints the whole document again.
        printer.Print();
        QCOMPARE(pagesOf(sink().Sheets), QList<int>({1, 2, 3}));
    }

    void aCancelledJobIsDropped()
    {
        TdsPrinter printer;
        recordDocument(printer, {poPortrait, poPortrait, poPortrait});
        QList<int> sent;
        // Cancelling from the first sheet's callback stops before page 2 is sent and aborts the
        // job.
        printer.OnPageSentToPrinter = [&sent](TdsPrinter *sender, int page) {
            sent.append(page);
            sender->CancelRequested = true;
        };
        printer.Print();
        QCOMPARE(sent, QList<int>({1}));
        QCOMPARE(sink().Log.last(), QStringLiteral("abort"));
        QVERIFY(sink().Sheets.isEmpty());
    }

    void anEmptyDocumentPrintsNoSheet()
    {
        TdsPrinter printer;
        // With nothing recorded, Print still starts and ends a job but sends no sheet.
        printer.Print();
        QCOMPARE(sink().Log.size(), 2);
        QCOMPARE(sink().Log[1], QStringLiteral("end"));
        QVERIFY(sink().Sheets.isEmpty());
    }
};

QTEST_MAIN(TestPrintJob)
#include "tst_printjob.moc"
