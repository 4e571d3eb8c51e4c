/*
 * Drives a page-recording printer through whole documents and checks what comes back out. Helpers
 * record pages that each hold a marker rectangle, a "Body n" line and a footer hook. Results are
 * read either as the recorded text items or as pixels rendered from a prepared page. The usual
 * order is BeginDoc, drawing on Canvas, NewPage or AddCanvas, EndDoc, and only then PreparePage or
 * PrintPage, which replay a stored page through the header, footer and text hooks. Further tests
 * cover error messages, the state left after failures, swapping pages to a temporary file, and a
 * PDF written through QPrinter and checked with command-line PDF tools.
 */
#include "platform/core/exceptions.h"
#include "platform/pagerecord/pageplayer.h"
#include "printing/dsprinter.h"
#include "support/tooloutput.h"

#include <QPrinter>
#include <QtTest>

#include <functional>

using PrinterAction = std::function<void(TdsPrinter &)>;
// Registers the callback type with Qt's meta-type system, which QTest::addColumn needs so that
// each data row can carry a PrinterAction.
Q_DECLARE_METATYPE(PrinterAction)

namespace {

// isMarker compares colours exactly, so the points the tests probe lie well inside the rectangle,
// away from edges that scaling may blend.
const QColor Marker(200, 30, 30);

QString footerText(const TdsPrinter &printer)
{
    // Uses PageNumber and PageCount as they stand at the call; from the footer hook during
    // PreparePage this gives the final count, e.g. "Page 2 of 3", which the tests expect to be
    // absent from the recorded page itself.
    return QStringLiteral("Page %1 of %2").arg(printer.PageNumber()).arg(printer.PageCount());
}

// Draws the footer on the page being prepared, near its bottom left.
void printFooter(TdsPrinter *printer)
{
    // While a page is prepared, CurrentPage is a 0-based index into Pages(), and using that page's
    // own Height keeps a landscape page's footer at its bottom.
    const TdsPage &page = printer->Pages().Items(printer->CurrentPage());
    // Units are tenths of a millimetre, as in drawMarker: 20 mm from the left and 15 mm above the
    // bottom, e.g. 2970 - 150 = 2820 on a portrait page.
    TextOut(printer->Canvas(), printer->UnitToDeviceX(200),
            printer->UnitToDeviceY(page.Height() - 150), footerText(*printer));
}

// Marks the top-left corner of the canvas: 20 x 10 mm from (10 mm, 10 mm).
void drawMarker(TdsPrinter &printer)
{
    printer.Canvas().fillRect(QRect(QPoint(printer.UnitToDeviceX(100), printer.UnitToDeviceY(100)),
                                    QPoint(printer.UnitToDeviceX(300) - 1, printer.UnitToDeviceY(200) - 1)),
                              Marker);
}

// One page per orientation given, each with its marker and "Body n".
void recordDocument(TdsPrinter &printer, const QList<TPaperOrientation> &orientations)
{
    // Assigned before BeginDoc, but the tests expect the footer to be drawn only at prepare time,
    // not while recording.
    printer.OnPrintFooter = printFooter;
    // The orientation is set before the page it applies to is started: before BeginDoc for the
    // first page, and before NewPage for each later one.
    printer.PageSettings().SetOrientation(orientations.first());
    printer.BeginDoc();
    for (int i = 0; i < orientations.size(); ++i) {
        if (i > 0) {
            printer.PageSettings().SetOrientation(orientations[i]);
            printer.NewPage();
        }
        drawMarker(printer);
        TextOut(printer.Canvas(), printer.UnitToDeviceX(300), printer.UnitToDeviceY(400),
                QStringLiteral("Body %1").arg(i + 1));
    }
    printer.EndDoc();
    // Returns the printer's settings to portrait; landscapePageKeepsItsShape shows that pages
    // already stored keep their own orientation.
    printer.PageSettings().SetOrientation(poPortrait);
}

// Collects the text items of a recording in record order and skips every other kind of record.
QStringList textsOf(const PageRecording &recording)
{
    QStringList texts;
    for (const PageRecord &record : recording.records())
        if (const auto *text = std::get_if<PageRecords::Text>(&record))
            texts.append(text->text);
    return texts;
}

QImage whiteImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Replays a recording onto a white image of the recording's own size, so a landscape page gives a
// landscape image.
QImage render(const PageRecording &recording)
{
    QImage image = whiteImage(recording.size());
    QPainter painter(&image);
    playPageRecording(recording, painter);
    return image;
}

// The box of the dark or coloured pixels, leaving out a border of 3 pixels
// (where each page has its frame).
QRect inkBox(const QImage &image)
{
    QRect box;
    // The box starts null and grows to the bounding box of each pixel with a grey level below 160,
    // so pale anti-aliased edges are left out; an image with no ink gives a null QRect.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (qGray(image.pixel(x, y)) < 160)
                box |= QRect(x, y, 1, 1);
    return box;
}

bool isMarker(const QImage &image, QPoint point)
{
    // The bounds check makes a probe that falls outside the image after scaling and offset give
    // false.
    return image.rect().contains(point) && image.pixelColor(point) == Marker;
}

// Records into a list owned by the test the objectName of the owner passed to Draw, or an empty
// string for a null owner; the list must outlive the object.
class LoggingObject : public TSpecialPageObject
{
public:
    LoggingObject(QStringList &log) : TSpecialPageObject(QRect(0, 0, 100, 100)), m_log(log) {}
    void Draw(QObject *owner) override { m_log.append(owner ? owner->objectName() : QString()); }

private:
    QStringList &m_log;
};

} // namespace

class TestDsPrinter : public QObject
{
    Q_OBJECT
private slots:
    // The page is prepared after the whole document is known, so its header and footer see a
    // PageCount of 3; the special object is drawn with the printer as owner, and before the header
    // hook runs.
    void preparedPageHasTheFinalPageNumbers()
    {
        TdsPrinter printer;
        printer.setObjectName(QStringLiteral("printer"));
        recordDocument(printer, {poPortrait, poPortrait, poPortrait});
        QCOMPARE(printer.PageCount(), 3);
        QVERIFY(!textsOf(printer.Pages().Items(1).Metafile()).contains(QStringLiteral("Page 2 of 3")));

        QStringList log;
        printer.Pages().Items(1).SpecialObjects.push_back(std::make_unique<LoggingObject>(log));
        printer.OnPrintHeader = [&log](TdsPrinter *p) {
            log.append(QStringLiteral("header %1 of %2").arg(p->PageNumber()).arg(p->PageCount()));
        };
        const PageRecording prepared = printer.PreparePage(nullptr, 2);

        QCOMPARE(log, (QStringList{QStringLiteral("printer"), QStringLiteral("header 2 of 3")}));
        QCOMPARE(textsOf(prepared), (QStringList{QStringLiteral("Body 2"), QStringLiteral("Page 2 of 3")}));
        // CurrentPage is left at the index of the prepared page (Items(1) is page 2), and no
        // canvas stays open once preparing ends.
        QCOMPARE(printer.CurrentPage(), 1);
        QVERIFY(!printer.Preparing());
        QCOMPARE(printer.CanvasCount(), 0);
        QVERIFY_THROWS_EXCEPTION(Exception, printer.Canvas());
    }

    void textHookPassesThePrinter()
    {
        TdsPrinter printer;
        printer.BeginDoc();
        TextOut(printer.Canvas(), 10, 10, QStringLiteral("Page {n}"));
        printer.EndDoc();
        QObject *sender = nullptr;
        // The hook is set after EndDoc and still applies, because text is parsed when a page is
        // prepared; the sender is the printer, and PageNumber is already the prepared page's
        // number.
        printer.OnParseText = [&sender, &printer](QObject *s, QString &text) {
            sender = s;
            text.replace(QStringLiteral("{n}"), QString::number(printer.PageNumber()));
        };
        QCOMPARE(textsOf(printer.PreparePage(nullptr, 1)), QStringList{QStringLiteral("Page 1")});
        QCOMPARE(sender, &printer);
    }

    // Each row pairs an action, run on a fresh printer, with the exact message its Exception must
    // carry.
    void errorsCarryTheirMessages_data()
    {
        QTest::addColumn<PrinterAction>("action");
        QTest::addColumn<QString>("message");
        const QString notPrinting = QStringLiteral("Canvas not accessible if printing not in progress.");
        const QString resetting = QStringLiteral("Can't reset printer while printing in progress.");
        const QString outOfBounds = QStringLiteral("TdsPrinter.PreparePage (Page index out of bounds).");
        QTest::newRow("Canvas before BeginDoc") << PrinterAction([](TdsPrinter &p) { p.Canvas(); }) << notPrinting;
        QTest::newRow("Canvas after EndDoc") << PrinterAction([](TdsPrinter &p) {
            p.BeginDoc();
            p.EndDoc();
            p.Canvas();
        }) << notPrinting;
        QTest::newRow("BeginDoc while recording") << PrinterAction([](TdsPrinter &p) {
            p.BeginDoc();
            p.BeginDoc();
        }) << resetting;
        QTest::newRow("Clear while recording") << PrinterAction([](TdsPrinter &p) {
            p.BeginDoc();
            p.Clear();
        }) << resetting;
        QTest::newRow("canvas index too high") << PrinterAction([](TdsPrinter &p) {
            p.BeginDoc();
            p.SetCanvasIndex(1);
        }) << QStringLiteral("Canvas index out of bounds (1)");
        QTest::newRow("canvas index negative") << PrinterAction([](TdsPrinter &p) {
            p.BeginDoc();
            p.SetCanvasIndex(-1);
        }) << QStringLiteral("Canvas index out of bounds (-1)");
        QTest::newRow("Execute without OnPrint") << PrinterAction([](TdsPrinter &p) { p.Execute(); })
                                                 << QStringLiteral("OnPrint method not assigned.");
        // PreparePage takes 1-based page numbers, so 0 is out of bounds; an empty document has one
        // page, so 2 is out of bounds too.
        QTest::newRow("prepare page 0") << PrinterAction([](TdsPrinter &p) {
            p.BeginDoc();
            p.EndDoc();
            p.PreparePage(nullptr, 0);
        }) << outOfBounds;
        QTest::newRow("prepare beyond the last page") << PrinterAction([](TdsPrinter &p) {
            p.BeginDoc();
            p.EndDoc();
            p.PreparePage(nullptr, 2);
        }) << outOfBounds;
    }

    void errorsCarryTheirMessages()
    {
        QFETCH(PrinterAction, action);
        QFETCH(QString, message);
        TdsPrinter printer;
        try {
            // QFAIL is reached only when the action returns normally; an exception that is not an
            // Exception escapes and fails the test.
            action(printer);
            QFAIL("no error raised");
        } catch (const Exception &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void failingHeaderEndsPreparing()
    {
        TdsPrinter printer;
        printer.BeginDoc();
        printer.EndDoc();
        printer.OnPrintHeader = [](TdsPrinter *p) {
            TextOut(p->Canvas(), 5, 5, QStringLiteral("drawn before the failure"));
            throw Exception(QStringLiteral("header failed"));
        };
        // The header's exception passes out of PreparePage after the hook has already drawn, and
        // the checks below show that the open canvas was closed and the preparing state cleared
        // anyway.
        QVERIFY_THROWS_EXCEPTION(Exception, printer.PreparePage(nullptr, 1));
        QVERIFY(!printer.Preparing());
        QCOMPARE(printer.CanvasCount(), 0);
        QVERIFY_THROWS_EXCEPTION(Exception, printer.Canvas());
    }

    // Pages added after EndDoc have open canvases; a new document must
    // close them before it frees their pages.
    void newDocumentClosesCanvasesOpenedAfterEndDoc()
    {
        TdsPrinter printer;
        printer.BeginDoc();
        printer.EndDoc();
        // AddCanvas and NewPage after EndDoc open a canvas outside any document, and Clear must
        // close it.
        printer.AddCanvas();
        printer.NewPage();
        QCOMPARE(printer.CanvasCount(), 1);
        printer.Clear();
        QCOMPARE(printer.CanvasCount(), 0);
        QCOMPARE(printer.PageCount(), 0);

        // This page is made before BeginDoc, which discards it, so the document below has exactly
        // one page.
        printer.NewPage();
        printer.BeginDoc();
        TextOut(printer.Canvas(), 5, 5, QStringLiteral("fresh"));
        printer.EndDoc();
        QCOMPARE(printer.PageCount(), 1);
        QCOMPARE(textsOf(printer.Pages().Items(0).Metafile()), QStringList{QStringLiteral("fresh")});
    }

    void pagesAcrossAreConsecutivePages()
    {
        TdsPrinter printer;
        int newPages = 0;
        printer.OnNewPage = [&newPages](TdsPrinter *) { ++newPages; };
        printer.BeginDoc();
        TextOut(printer.Canvas(), 10, 10, QStringLiteral("A"));
        // AddCanvas returns the index of the new canvas but leaves drawing on canvas 0; PageNumber
        // already counts all three pages of the row across.
        QCOMPARE(printer.AddCanvas(), 1);
        QCOMPARE(printer.AddCanvas(), 2);
        QCOMPARE(printer.CanvasIndex(), 0);
        QCOMPARE(printer.PageNumber(), 3);
        printer.SetCanvasIndex(2);
        // C is drawn before B, yet the pages come out in canvas order, so canvas i becomes page i
        // + 1 of the row.
        TextOut(printer.Canvas(), 10, 10, QStringLiteral("C"));
        printer.SetCanvasIndex(1);
        TextOut(printer.Canvas(), 10, 10, QStringLiteral("B"));
        // NewPage closes the row and starts one fresh page with a single canvas at index 0.
        printer.NewPage();
        QCOMPARE(printer.CanvasCount(), 1);
        QCOMPARE(printer.CanvasIndex(), 0);
        TextOut(printer.Canvas(), 10, 10, QStringLiteral("D"));
        printer.EndDoc();

        // The hook is expected twice for this four-page document.
        QCOMPARE(newPages, 2);
        QCOMPARE(printer.PageCount(), 4);
        QStringList texts;
        for (int i = 0; i < printer.PageCount(); ++i)
            texts += textsOf(printer.Pages().Items(i).Metafile());
        QCOMPARE(texts, (QStringList{"A", "B", "C", "D"}));
    }

    void drawingAttributesReachTheOpenCanvases()
    {
        TdsPrinter printer;
        printer.BeginDoc();
        TextOut(printer.Canvas(), 10, 10, QStringLiteral("W"));
        QFont font = printer.Font();
        font.setPointSize(20);
        printer.SetFont(font);
        TextOut(printer.Canvas(), 10, 100, QStringLiteral("W"));
        // A font width of 50 is recorded as a stretch of 50, and 0 restores the default stretch.
        printer.SetFontWidth(50);
        TextOut(printer.Canvas(), 10, 200, QStringLiteral("W"));
        printer.SetFontWidth(0);
        // Escapement is in tenths of a degree, so 900 is recorded as a rotation of 90.
        printer.SetFontEscapement(900);
        TextOut(printer.Canvas(), 10, 300, QStringLiteral("W"));
        printer.EndDoc();

        QList<PageRecords::Text> texts;
        for (const PageRecord &record : printer.Pages().Items(0).Metafile().records())
            if (const auto *text = std::get_if<PageRecords::Text>(&record))
                texts.append(*text);
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts[0].font.family(), QStringLiteral("Arial"));
        QCOMPARE(texts[0].pixelSize, 13);  // 10 pt at 96 dpi
        QCOMPARE(texts[1].pixelSize, 27);  // 20 pt
        QCOMPARE(texts[2].font.stretch(), 50);
        QCOMPARE(texts[3].font.stretch(), int(QFont::AnyStretch));
        QCOMPARE(texts[3].rotation, 90.0);

        // Measures eight W's in the default font against the same font at stretch 50; a ratio near
        // 0.5 shows that stretch really narrows the glyphs on this platform.
        QFont wide(printer.Font());
        QFont narrow(printer.Font());
        narrow.setStretch(50);
        const qreal ratio = QFontMetricsF(narrow).horizontalAdvance(QStringLiteral("WWWWWWWW"))
                            / QFontMetricsF(wide).horizontalAdvance(QStringLiteral("WWWWWWWW"));
        QVERIFY2(qAbs(ratio - 0.5) < 0.05, qPrintable(QString::number(ratio)));
    }

    void landscapePageKeepsItsShape()
    {
        TdsPrinter printer;
        recordDocument(printer, {poLandscape, poPortrait});
        const TdsPage &landscape = printer.Pages().Items(0);
        QCOMPARE(landscape.Orientation, poLandscape);
        // Width and Height are in tenths of a millimetre, so 2970 x 2100 is a landscape A4 page.
        QCOMPARE(landscape.Width(), 2970);
        QCOMPARE(landscape.Height(), 2100);
        QCOMPARE(printer.Pages().Items(1).Width(), 2100);
        // At 96 dpi the landscape page prepares to 1123 x 794 pixels and its portrait neighbour to
        // 794 x 1123.
        QCOMPARE(printer.PreparePage(nullptr, 1).size(), QSize(1123, 794));
        QCOMPARE(printer.PreparePage(nullptr, 2).size(), QSize(794, 1123));

        // Changing the settings afterwards alters neither recorded page.
        printer.PageSettings().SetOrientation(poLandscape);
        QCOMPARE(landscape.Width(), 2970);
        QCOMPARE(printer.Pages().Items(1).Width(), 2100);
        QCOMPARE(printer.Pages().Items(1).Height(), 2970);
    }

    // A landscape page printed on portrait sheets is turned a quarter
    // clockwise with its top along the sheet's right edge, whatever the
    // scale and offset; the portrait page after it is not turned.
    void turnedPageLeavesNoTransformBehind_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("scale 1") << 1.0 << QPoint(0, 0);
        QTest::newRow("scale 2 with an offset") << 2.0 << QPoint(-10, -20);
        QTest::newRow("scale 0.5") << 0.5 << QPoint(0, 0);
    }

    void turnedPageLeavesNoTransformBehind()
    {
        QFETCH(double, scale);
        QFETCH(QPoint, offset);
        TdsPrinter printer;
        recordDocument(printer, {poLandscape, poPortrait});

        // The markers cover x 38..112, y 38..75 of their page (96 dpi); the
        // points below are sheet points at scale 1.
        QImage sheet = whiteImage(QSize(qRound(794 * scale), qRound(1123 * scale)));
        QPainter painter(&sheet);
        // Maps a sheet point taken at scale 1 into the scaled and offset sheet, using the same
        // scale and offset that PrintPage is given.
        const auto at = [&](double x, double y) {
            return QPoint(qRound(x * scale) + offset.x(), qRound(y * scale) + offset.y());
        };
        // The last argument turns the landscape page onto the portrait sheet. The marker, at page
        // x 38..112 and y 38..75, lands at sheet x 794-75..794-38 = 719..756 and y 38..112. So
        // (747, 56) is inside it, (47, 56) is where a counter-clockwise turn would put it, and y
        // 130 lies below it.
        printer.PrintPage(nullptr, painter, 1, offset.x(), offset.y(), scale, scale, true);
        const double height = 794; // of the turned page
        QVERIFY(isMarker(sheet, at(height - 47, 56)));
        QVERIFY(!isMarker(sheet, at(47, 56)));
        QVERIFY(!isMarker(sheet, at(height - 47, 130)));

        sheet.fill(Qt::white);
        printer.PrintPage(nullptr, painter, 2, offset.x(), offset.y(), scale, scale, true);
        QVERIFY(isMarker(sheet, at(56, 47)));
        QVERIFY(!isMarker(sheet, at(height - 47, 56)));
        // The shared painter's world transform must be back to identity after both pages, so the
        // rotation used for page 1 is not left behind.
        QCOMPARE(painter.worldTransform(), QTransform());
    }

    // A page recorded at another resolution (as after selecting another
    // printer) keeps its physical size in the prepared page.
    void pageKeepsItsRecordingResolution()
    {
        TdsPrinter printer;
        printer.BeginDoc();
        printer.EndDoc();
        // 1588 x 2246 pixels is the same A4 page at 192 dpi.
        PageRecording at192(QSize(1588, 2246), 192, 192);
        {
            PageRecorder recorder(at192);
            QPainter painter(&recorder);
            painter.fillRect(QRect(76, 76, 76, 38), Marker); // 10 mm from the corner
        }
        // Overwrites the stored recording of page 1 with the 192 dpi one.
        printer.Pages().Items(0).Metafile() = at192;

        // Preparing halves everything to 96 dpi: the 76 x 38 rectangle at (76, 76) becomes x
        // 38..75 and y 38..56, so (50, 45) is inside it and (100, 60) is not.
        const QImage prepared = render(printer.PreparePage(nullptr, 1));
        QCOMPARE(prepared.size(), QSize(794, 1123));
        QVERIFY(isMarker(prepared, QPoint(50, 45)));
        QVERIFY(!isMarker(prepared, QPoint(100, 60)));
    }

    void backgroundIsStoredBeforeTheFirstPage()
    {
        const QTemporaryDir folder;
        const QString jpeg = folder.filePath(QStringLiteral("paper.jpg"));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 160));
        QVERIFY(picture.save(jpeg, "JPEG"));

        TdsPrinter printer;
        // Set before BeginDoc, this background is taken by the first page; the missing file set
        // after NewPage reaches only the second page, which then prepares without an image.
        printer.SetBackground(jpeg);
        printer.BeginDoc();
        printer.NewPage();
        printer.SetBackground(folder.filePath(QStringLiteral("missing.jpg")));
        printer.EndDoc();
        QCOMPARE(printer.Pages().Items(0).Background, jpeg);

        const auto hasImage = [&printer](int page) {
            const PageRecording prepared = printer.PreparePage(nullptr, page);
            return std::any_of(prepared.records().begin(), prepared.records().end(), [](const PageRecord &r) {
                return std::holds_alternative<PageRecords::Image>(r);
            });
        };
        // The background is stored with the page but drawn only when PrintBackground is true.
        QVERIFY(!hasImage(1));
        printer.PrintBackground = true;
        QVERIFY(hasImage(1));
        QVERIFY(!hasImage(2));
        // The solid blue 64-pixel picture is scaled over the page, so a point near the middle
        // shows its blue; a difference of up to 3 is allowed for JPEG loss.
        QVERIFY(qAbs(render(printer.PreparePage(nullptr, 1)).pixelColor(400, 500).blue() - 160) <= 3);
    }

    void executeEndsTheDocumentWhateverHappens()
    {
        TdsPrinter printer;
        printer.OnPrint = [](TdsPrinter *p) {
            TextOut(p->Canvas(), 5, 5, QStringLiteral("printed"));
            p->NewPage();
        };
        // OnPrint draws on one page and starts another, so Execute leaves two pages.
        printer.Execute();
        QVERIFY(!printer.Printing());
        QCOMPARE(printer.PageCount(), 2);

        // A throwing OnPrint still leaves Printing false; the new document replaces the old one
        // and keeps the one page it started with.
        printer.OnPrint = [](TdsPrinter *) { throw Exception(QStringLiteral("drawing failed")); };
        QVERIFY_THROWS_EXCEPTION(Exception, printer.Execute());
        QVERIFY(!printer.Printing());
        QCOMPARE(printer.PageCount(), 1);
    }

    void cancelAtNewPageEndsTheDocumentSilently()
    {
        TdsPrinter printer;
        printer.BeginDoc();
        printer.CancelRequested = true;
        // The cancel request is acted on at NewPage by throwing EAbort, which ends the document
        // without adding the new page.
        QVERIFY_THROWS_EXCEPTION(EAbort, printer.NewPage());
        QVERIFY(!printer.Printing());
        QCOMPARE(printer.PageCount(), 1);
    }

    // Pages go to the swap file and come back the same; pages still being
    // drawn (a row of pages across) are never swapped out.
    void swappedPagesComeBackTheSame()
    {
        const QTemporaryDir folder;
        TdsPrinter inMemory;
        TdsPrinter swapping;
        // For this four-page document, the first three pages are expected to go to the swap file
        // and the last to stay in memory.
        swapping.SwapPages = 1;
        swapping.SwapPath = folder.path();
        const QList<TPaperOrientation> orientations{poPortrait, poLandscape, poPortrait, poPortrait};
        // The same document recorded without swapping serves as the reference that each prepared
        // page is compared with.
        recordDocument(inMemory, orientations);
        recordDocument(swapping, orientations);

        const QString swapFile = swapping.Pages().SwapFileName();
        // The swap file has a "dsP" prefix and sits directly inside SwapPath.
        QVERIFY(QFileInfo(swapFile).fileName().startsWith(QLatin1String("dsP")));
        QCOMPARE(QFileInfo(swapFile).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(swapping.Pages().Items(i).Swapped());
            QVERIFY(!swapping.Pages().Items(i).InMemory());
        }
        QVERIFY(swapping.Pages().Items(3).InMemory());

        // Two rounds read each page back from the swap file a second time, after it has been used
        // once; page 1 is out of memory again afterwards.
        for (int round = 0; round < 2; ++round)
            for (int page = 1; page <= orientations.size(); ++page)
                QCOMPARE(swapping.PreparePage(nullptr, page), inMemory.PreparePage(nullptr, page));
        QVERIFY(!swapping.Pages().Items(0).InMemory());

        swapping.BeginDoc();
        // BeginDoc deletes the old swap file.
        QVERIFY(!QFileInfo::exists(swapFile));
        TextOut(swapping.Canvas(), 5, 5, QStringLiteral("left"));
        swapping.AddCanvas();
        swapping.AddCanvas();
        // The pages of a row across stay in memory while their canvases are open.
        for (int i = 0; i < 3; ++i)
            QVERIFY(swapping.Pages().Items(i).InMemory());
        swapping.SetCanvasIndex(2);
        TextOut(swapping.Canvas(), 5, 5, QStringLiteral("right"));
        swapping.NewPage();
        swapping.EndDoc();
        // Once EndDoc closes the row, page 1 is swapped out again and a new swap file exists.
        QVERIFY(!swapping.Pages().Items(0).InMemory());
        QCOMPARE(textsOf(swapping.Pages().Items(0).Metafile()), QStringList{QStringLiteral("left")});
        QCOMPARE(textsOf(swapping.Pages().Items(2).Metafile()), QStringList{QStringLiteral("right")});
        QVERIFY(QFileInfo::exists(swapping.Pages().SwapFileName()));
    }

    // A swap file damaged behind the printer's back gives a clear error
    // and leaves the printer usable.
    void damagedSwapFileRaises_data()
    {
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut short") << true << "Cannot read the page swap file %1";
        QTest::newRow("bytes changed") << false << "The page swap file %1 is damaged.";
    }
    void damagedSwapFileRaises()
    {
        QFETCH(bool, cutShort);
        QFETCH(QString, message);
        const QTemporaryDir folder;
        TdsPrinter printer;
        printer.SwapPages = 1;
        printer.SwapPath = folder.path();
        recordDocument(printer, {poPortrait, poPortrait, poPortrait});
        QVERIFY(printer.Pages().Items(0).Swapped());
        const QString swapFile = printer.Pages().SwapFileName();
        if (cutShort) {
            // Cutting the file to 10 bytes makes reading fail, while overwriting 16 bytes a
            // quarter of the way in keeps its length but changes its contents.
            QVERIFY(QFile::resize(swapFile, 10));
        } else {
            QFile file(swapFile);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(file.size() / 4));
            QCOMPARE(file.write(QByteArray(16, '\xff')), 16);
        }

        // Both cases must raise an EStreamError whose message names the swap file.
        try {
            printer.PreparePage(nullptr, 1);
            QFAIL("no error raised");
        } catch (const EStreamError &error) {
            QCOMPARE(error.message(), message.arg(swapFile));
        }
        QVERIFY(!printer.Preparing());
        QCOMPARE(printer.CanvasCount(), 0);
        // The printer stays usable after the failure: page 3 still prepares, footer included.
        QCOMPARE(textsOf(printer.PreparePage(nullptr, 3)),
                 (QStringList{QStringLiteral("Body 3"), QStringLiteral("Page 3 of 3")}));
    }

    // One recorded document: the same on an image, after swapping and in
    // a PDF written through QPrinter, page sizes and footers included.
    void oneDocumentComesOutTheSameEverywhere()
    {
        const QTemporaryDir folder;
        TdsPrinter printer;
        printer.SwapPages = 1;
        printer.SwapPath = folder.path();
        recordDocument(printer, {poPortrait, poLandscape, poPortrait});
        QList<QImage> images;
        for (int page = 1; page <= 3; ++page)
            images.append(render(printer.PreparePage(nullptr, page)));
        // Preparing the pages in reverse order must give the same pixels, so the result does not
        // depend on the order in which pages are swapped in and out.
        for (int page = 3; page >= 1; --page)
            QCOMPARE(render(printer.PreparePage(nullptr, page)), images[page - 1]);

        const QString pdf = folder.filePath(QStringLiteral("document.pdf"));
        {
            // Full-page mode with no margins makes sheet coordinates start at the paper's corner,
            // as they do in the rendered images.
            QPrinter output(QPrinter::HighResolution);
            output.setOutputFormat(QPrinter::PdfFormat);
            output.setOutputFileName(pdf);
            output.setFullPage(true);
            const auto layoutOf = [&printer](int page) {
                const bool landscape = printer.Pages().Items(page - 1).Orientation == poLandscape;
                return QPageLayout(QPageSize(QPageSize::A4),
                                   landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
            };
            output.setPageLayout(layoutOf(1));
            QPainter painter(&output);
            // Scales 96 dpi page pixels to the QPrinter's device resolution.
            const double scale = double(output.resolution()) / printer.PixelsPerInchX();
            for (int page = 1; page <= 3; ++page) {
                if (page > 1) {
                    // Each page's layout is set before newPage, so landscape pages get landscape
                    // paper and PrintPage is told not to turn them.
                    output.setPageLayout(layoutOf(page));
                    output.newPage();
                }
                printer.PrintPage(nullptr, painter, page, 0, 0, scale, scale, false);
            }
        }

        const QString info = ToolOutput(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                QStringLiteral("-l"), QStringLiteral("3"), pdf});
        QVERIFY2(info.contains(QLatin1String("Pages:           3")), qPrintable(info));
        // A4 is 595 x 841.89 points, so 841 or 842 is accepted for the long side.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page +3 size: +595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))), qPrintable(info));
        const QString text = ToolOutput(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        for (int page = 1; page <= 3; ++page) {
            QVERIFY2(text.contains(QStringLiteral("Page %1 of 3").arg(page)), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Body %1").arg(page)), qPrintable(text));
        }

        const QString stem = folder.filePath(QStringLiteral("page"));
        // Rasterising at 96 dpi gives images the same size as the rendered pages; the files are
        // named after the stem with "-1.png" and so on.
        ToolOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), pdf, stem});
        for (int page = 1; page <= 3; ++page) {
            const QImage fromPdf(QStringLiteral("%1-%2.png").arg(stem).arg(page));
            QCOMPARE(fromPdf.size(), images[page - 1].size());
            // Only the ink boxes are compared, allowing 2 pixels of difference on each side
            // between the two renderings.
            const QRect expected = inkBox(images[page - 1]);
            const QRect found = inkBox(fromPdf);
            QVERIFY2(qAbs(found.left() - expected.left()) <= 2 && qAbs(found.top() - expected.top()) <= 2
                     && qAbs(found.right() - expected.right()) <= 2 && qAbs(found.bottom() - expected.bottom()) <= 2,
                     qPrintable(QStringLiteral("page %1: %2,%3 %4x%5 against %6,%7 %8x%9").arg(page)
                                .arg(found.x()).arg(found.y()).arg(found.width()).arg(found.height())
                                .arg(expected.x()).arg(expected.y()).arg(expected.width()).arg(expected.height())));
        }
    }
};

QTEST_MAIN(TestDsPrinter)
#include "tst_dsprinter.moc"
