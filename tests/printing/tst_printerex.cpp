/*
 * Tests TdsPrinterEx: rich text flowing across pages, a rectangle too low for one line, and header
 * and footer decorations. The decorations are checked in recorded pages, in a PDF export read with
 * pdftotext, and in JPEG pages decoded with djpeg, so both tools have to be runnable. Recorded
 * pages are inspected by replaying their records: runsOf tracks the current transform and maps
 * each text origin to page pixels, find looks up a run by its text, and inkIn counts dark pixels
 * of a rendered image. For each test, init installs a catalog with one office printer at 300 dpi,
 * and the expected device coordinates follow from that resolution.
 */
#include "platform/core/exceptions.h"
#include "printing/printerex.h"
#include "printing/printpreview.h"
#include "support/sheetsink.h"
#include "support/tooloutput.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// One text record, with its origin already mapped through the transform in force when it was
// drawn.
struct Run
{
    QString Text;
    QPointF Origin;   // device pixels of the page
    int PixelSize = 0;
};

QList<Run> runsOf(const PageRecording &recording)
{
    QList<Run> runs;
    // Starts as the identity and is replaced, not combined, by each Transform record, so a text
    // record uses the last transform recorded before it.
    QTransform transform;
    for (const PageRecord &record : recording.records()) {
        if (const auto *set = std::get_if<PageRecords::Transform>(&record))
            transform = set->transform;
        else if (const auto *text = std::get_if<PageRecords::Text>(&record))
            runs.append({text->text, transform.map(text->origin), text->pixelSize});
    }
    return runs;
}

const Run *find(const QList<Run> &runs, const QString &text)
{
    for (const Run &run : runs)
        if (run.Text == text)
            return &run;
    return nullptr;
}

// Dark pixels of a picture inside a rectangle.
int inkIn(const QImage &image, const QRect &rect)
{
    int ink = 0;
    // Both edges are inclusive, since QRect's right and bottom are the last column and row. A
    // pixel counts as ink when its grey level is below 128.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// A page list of `pages` pages, each with "Body n", on A4 with the
// standard decorations for connection "shop" when asked for.
void recordPages(TdsPrinterEx &printer, int pages, bool decorated)
{
    // Sets a 10 mm left margin, a 20 mm top margin, and header and footer each 10 mm from the
    // edge. On A4 that puts the footer line at 297 - 10 = 287 mm.
    TdsMargins &margins = printer.PageSettings().Margins();
    margins.SetLeft(100);
    margins.SetTop(200);
    margins.SetHeaderFromEdge(100);
    margins.SetFooterFromEdge(100);
    if (decorated) {
        // These callbacks draw the header and footer of each page. Without them no decoration
        // appears, as noDecorationsByDefault checks.
        printer.OnPrintHeader = [](TdsPrinter *sender) { PrintConnectionHeader(*sender, QStringLiteral("shop")); };
        printer.OnPrintFooter = [](TdsPrinter *sender) { PrintPageFooter(*sender); };
    }
    printer.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        // BeginDoc opens page 1, so only the later pages need NewPage.
        if (page > 1)
            printer.NewPage();
        // The body text sits at 30 mm across and 40 mm down, converted to device pixels at the
        // printer's resolution.
        TextOut(printer.Canvas(), printer.UnitToDeviceX(300), printer.UnitToDeviceY(400),
                QStringLiteral("Body %1").arg(page));
    }
    printer.EndDoc();
}

} // namespace

class TestPrinterEx : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedPrinterCatalog> m_printers;

private slots:
    void init()
    {
        auto catalog = std::make_shared<SheetSinkCatalog>();
        FakePrinter office = OfficePrinter();
        // At 300 dpi the expected sizes follow directly: 8 points are 33.3 px, which rounds to 33.
        office.DpiX = office.DpiY = 300;
        catalog->Printers = {office};
        m_printers = std::make_unique<ScopedPrinterCatalog>(catalog);
    }

    // The text runs on over new pages in the same rectangle, every line
    // once and in order; every page keeps the first page's orientation.
    void richTextRunsOverPages()
    {
        QTextDocument document;
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPointSize(12);
        document.setDefaultFont(font);
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines << QStringLiteral("Line %1 of the rich text").arg(i);
        // a paragraph of many lines across the first page break
        QStringList words;
        for (int i = 1; i <= 120; ++i)
            words << QStringLiteral("w%1").arg(i);
        // Inserted at index 8, the 120-word paragraph wraps over several printed lines and crosses
        // the first page break.
        lines.insert(8, words.join(QLatin1Char(' ')));
        document.setHtml(QStringLiteral("<p>") + lines.join(QLatin1String("</p><p>")) + QStringLiteral("</p>"));

        TdsPrinterEx printer;
        printer.BeginDoc();
        TextOut(printer.Canvas(), 0, 0, QStringLiteral("before"));
        // a later change of the settings does not turn the document's pages
        printer.PageSettings().SetOrientation(poLandscape);
        // The corners in 0.1 mm are 20,30 mm and 150,100 mm. On every page, each run's origin must
        // fall inside the same rectangle in device pixels.
        const QRect rect(QPoint(200, 300), QPoint(1500, 1000));   // 0.1 mm
        printer.PrintRichEdit(document, rect);
        TextOut(printer.Canvas(), 0, 0, QStringLiteral("after"));
        printer.EndDoc();

        const QRect area(QPoint(printer.UnitToDeviceX(200), printer.UnitToDeviceY(300)),
                         QPoint(printer.UnitToDeviceX(1500), printer.UnitToDeviceY(1000)));
        QStringList printed;
        QList<int> perPage;
        for (int page = 1; page <= printer.PageCount(); ++page) {
            QCOMPARE(printer.Pages().Items(page - 1).Orientation, poPortrait);
            int onPage = 0;
            for (const Run &run : runsOf(printer.Pages().Items(page - 1).Metafile())) {
                // These two runs are drawn at 0,0, outside the rectangle, so the flow check leaves
                // them out.
                if (run.Text == QLatin1String("before") || run.Text == QLatin1String("after"))
                    continue;
                QVERIFY2(area.contains(run.Origin.toPoint()),
                         qPrintable(QStringLiteral("%1 at %2,%3 on page %4").arg(run.Text).arg(run.Origin.x())
                                        .arg(run.Origin.y()).arg(page)));
                printed << run.Text;
                ++onPage;
            }
            perPage << onPage;
        }
        // every line once, in order
        QCOMPARE(printed.join(QLatin1Char(' ')).simplified(), lines.join(QLatin1Char(' ')));
        // More runs than source lines shows that the long paragraph was wrapped into several runs.
        QVERIFY(printed.size() > lines.size());
        QVERIFY2(perPage.first() > 1, qPrintable(QString::number(perPage.first())));
        QVERIFY2(printer.PageCount() >= 3, qPrintable(QString::number(printer.PageCount())));
        // Output drawn before PrintRichEdit stays on the first page, and output drawn after it
        // lands on the last page, so the text continues the current page.
        QVERIFY(find(runsOf(printer.Pages().Items(0).Metafile()), QStringLiteral("before")));
        QVERIFY(find(runsOf(printer.Pages().Items(printer.PageCount() - 1).Metafile()), QStringLiteral("after")));
    }

    // A rectangle lower than a line can never take the text: an error,
    // and no page added.
    void richTextHigherThanTheRectangle()
    {
        QTextDocument document;
        QFont font;
        font.setPointSize(40);
        document.setDefaultFont(font);
        document.setPlainText(QStringLiteral("tall\ntall"));
        TdsPrinterEx printer;
        printer.BeginDoc();
        // A 40-point line is about 14 mm high, far more than this 3 mm rectangle, so the text can
        // never fit. The throw must come before any page is added.
        QVERIFY_THROWS_EXCEPTION(Exception, printer.PrintRichEdit(document, QRect(QPoint(200, 200), QPoint(1000, 230))));
        QCOMPARE(printer.PageCount(), 1);
        // A rectangle whose corners share the same y must throw too.
        QVERIFY_THROWS_EXCEPTION(Exception, printer.PrintRichEdit(document, QRect(QPoint(200, 200), QPoint(1000, 200))));
        printer.EndDoc();
    }

    // Header and footer of every page of a 12-page document in the
    // prepared page, the PDF and the JPEG.
    void decorationsOnEveryPage()
    {
        TdsPrinterEx printer;
        recordPages(printer, 12, true);
        for (int page = 1; page <= 12; ++page) {
            // Pages are numbered from 1 here.
            const QList<Run> runs = runsOf(printer.PreparePage(nullptr, page));
            const QString footer = QStringLiteral("Page %1 of 12").arg(page);
            const Run *header = find(runs, QStringLiteral("Connection: shop"));
            const Run *number = find(runs, footer);
            QVERIFY(header);
            QVERIFY2(number, qPrintable(footer));
            // 2 points smaller than the printer's 10 points
            QCOMPARE(header->PixelSize, qRound(8 * 300 / 72.0));
            // The header starts at the 10 mm left margin.
            QCOMPARE(qRound(header->Origin.x()), printer.UnitToDeviceX(100));
            // centred on the page, hanging below the footer line (287 mm)
            QVERIFY(number->Origin.y() > printer.UnitToDeviceY(2870));
            QVERIFY(number->Origin.y() < printer.UnitToDeviceY(2920));
            const qreal centre = printer.UnitToDeviceX(1050);
            // The origin is where the text starts, so centred text begins left of the 105 mm
            // centre, by at least 50 px and at most 400 px.
            QVERIFY(number->Origin.x() < centre - 50 && number->Origin.x() > centre - 400);
        }

        QTemporaryDir folder;
        TdsPrintPreview preview;
        preview.SetPrinter(&printer);
        const QString pdf = folder.filePath(QStringLiteral("pages.pdf"));
        preview.ExportToPDF(pdf, QString(), 0);
        for (const int page : {1, 3, 12}) {
            // With -f and -l both set to n, pdftotext extracts that single page to standard
            // output.
            const QString text = ToolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page),
                                                                   QStringLiteral("-l"), QString::number(page),
                                                                   pdf, QStringLiteral("-")});
            QVERIFY2(text.contains(QStringLiteral("Connection: shop")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Page %1 of 12").arg(page)), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Body %1").arg(page)), qPrintable(text));
        }

        // the JPEG of page 3 has the footer's ink centred under the
        // footer line, where the page without decorations has none
        TdsPrinterEx plain;
        recordPages(plain, 12, false);
        TdsPrintPreview plainPreview;
        plainPreview.SetPrinter(&plain);
        // The boxes are in pixels of a 120 dpi rendering, computed as mm / 25.4 * 120. The footer
        // box starts at 80 mm, 287 mm (378, 1356) and is 50 x 4 mm. The header box is 40 x 4 mm
        // and starts 10 mm from the left and top edges.
        const QRect footerBox(qRound(80 / 25.4 * 120), qRound(287 / 25.4 * 120), qRound(50 / 25.4 * 120),
                              qRound(4 / 25.4 * 120));
        const QRect headerBox(qRound(10 / 25.4 * 120), qRound(10 / 25.4 * 120), qRound(40 / 25.4 * 120),
                              qRound(4 / 25.4 * 120));
        // The same page is rendered with and without decorations, so any ink in the boxes can come
        // only from the header and footer.
        for (auto [source, inked] : {std::pair{&preview, true}, std::pair{&plainPreview, false}}) {
            TPrintPreviewForm form(source);
            QStringList names;
            const QString jpeg = folder.filePath(inked ? QStringLiteral("decorated.jpg") : QStringLiteral("plain.jpg"));
            // The page list '3' exports only page 3, and names receives the file that was written.
            form.SaveJPEGPages(jpeg, QStringLiteral("3"), names, 2);
            QCOMPARE(names.size(), 1);
            QProcess djpeg;
            djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), names.first()});
            QVERIFY(djpeg.waitForFinished(60000));
            const QImage image = QImage::fromData(djpeg.readAllStandardOutput(), "PPM");
            // 992 x 1403 is A4 at 120 dpi (210 and 297 mm times 120 / 25.4), which is the scale
            // the boxes assume.
            QCOMPARE(image.size(), QSize(992, 1403));
            // More than 20 dark pixels counts as printed text, so a few stray pixels do not.
            QCOMPARE(inkIn(image, footerBox) > 20, inked);
            QCOMPARE(inkIn(image, headerBox) > 20, inked);
        }
    }

    // Without decorations a document has neither header nor page numbers.
    void noDecorationsByDefault()
    {
        TdsPrinterEx printer;
        recordPages(printer, 2, false);
        // Only the body run is recorded on the page.
        QCOMPARE(TextsOf(printer.PreparePage(nullptr, 2)), QStringList{"Body 2"});
    }
};

QTEST_MAIN(TestPrinterEx)
#include "tst_printerex.moc"
