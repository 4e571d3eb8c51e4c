/*
 * Drives the print preview window and its exports: TdsPrintPreview shows a TPrintPreviewForm over
 * a TdsPrinter's recorded document, and the tests press its keys and buttons, then check paging,
 * zoom, rulers, the status bar, printing and export to PDF and JPEG. showPreview installs a
 * ScopedModalHook that catches each modal dialog; the preview form runs the test's action and is
 * then rejected, while other dialogs have their captions recorded and are answered by m_answer,
 * which answerWith sets. usePrinters builds a fresh catalog, printer, document and preview, and
 * OnPrint reports land in m_reports. Exported files are read back with pdfinfo, pdftotext, qpdf
 * and djpeg, and the same executable doubles as a child process that is killed mid-export.
 */
#include "platform/widgets/modal.h"
#include "printing/dsprinter.h"
#include "printing/printfrompreview.h"
#include "printing/printpreview.h"
#include "printing/ruler.h"
#include "support/errormessage.h"
#include "support/savedfiles.h"
#include "support/sheetsink.h"

#include <QtTest>
#include <QtWidgets>

#include <csignal>

#include <sys/stat.h>

Q_DECLARE_METATYPE(TPrintType)

namespace {

using FormAction = std::function<void(TPrintPreviewForm &)>;
using DialogAnswer = std::function<int(QDialog &)>;

// Five pages, the third landscape; each with "Body n" and a footer.
void recordDocument(TdsPrinter &printer, int pages = 5)
{
    // The footer prints "Page n of m" from the printer's page number and count, which pdftotext
    // later finds in the exported pages.
    printer.OnPrintFooter = [](TdsPrinter *sender) {
        TextOut(sender->Canvas(), sender->UnitToDeviceX(200), sender->UnitToDeviceY(1800),
                QStringLiteral("Page %1 of %2").arg(sender->PageNumber()).arg(sender->PageCount()));
    };
    for (int page = 1; page <= pages; ++page) {
        // The orientation is set before each page opens, so page 3 is recorded landscape.
        printer.PageSettings().SetOrientation(page == 3 ? poLandscape : poPortrait);
        if (page == 1)
            printer.BeginDoc();
        else
            printer.NewPage();
        TextOut(printer.Canvas(), printer.UnitToDeviceX(200), printer.UnitToDeviceY(200),
                QStringLiteral("Body %1").arg(page));
    }
    printer.EndDoc();
    // Resetting to portrait after recording leaves the printer's own setting portrait for the
    // tests that follow.
    printer.PageSettings().SetOrientation(poPortrait);
}

// Runs a tool, waits up to 60 seconds, and returns its standard output; the exit code is stored
// only when a pointer is given.
QString run(const QString &tool, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The width and height djpeg reads from a JPEG file.
QSize jpegSize(const QString &file)
{
    // djpeg -pnm writes a PPM whose header is "P6", the width and the height separated by
    // whitespace; the first 40 characters hold that header, and any other output gives an empty
    // size.
    const QString header = run(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), file}).left(40);
    const QStringList fields = header.split(QRegularExpression(QStringLiteral("\\s+")));
    return fields.size() > 2 && fields[0] == QLatin1String("P6") ? QSize(fields[1].toInt(), fields[2].toInt()) : QSize();
}

// The child of jpegRunKilledLeavesItsPagesForTheNextRun: every page of the
// document to JPEG files in the folder, killed while it draws the third.
int exportJpegPagesUntilKilled(const QString &folder)
{
    // The child builds its own catalog, printer and preview, because it runs in a fresh process
    // where init has not run.
    auto catalog = std::make_shared<SheetSinkCatalog>();
    catalog->Printers = {OfficePrinter()};
    const ScopedPrinterCatalog scope(catalog);
    TdsPrinter printer;
    recordDocument(printer);
    TdsPrintPreview preview;
    preview.SetPrinter(&printer);
    TPrintPreviewForm form(&preview);
    // Page 3's footer raises SIGKILL, so the process dies after pages 1 and 2 have been drawn.
    printer.OnPrintFooter = [](TdsPrinter *sender) {
        if (sender->PageNumber() == 3)
            ::raise(SIGKILL);
    };
    QStringList names;
    // Mode 0 exports every page, as in jpegRunsWriteEveryFileOrNone.
    form.SaveJPEGPages(folder + QStringLiteral("/out.jpg"), QString(), names, 0);
    // Reached only if the kill did not happen; the parent then sees a normal exit and fails.
    return 1;
}

} // namespace

class TestPrintPreview : public QObject
{
    Q_OBJECT

    std::shared_ptr<SheetSinkCatalog> m_catalog;
    std::unique_ptr<ScopedPrinterCatalog> m_scope;
    std::unique_ptr<TdsPrinter> m_printer;
    std::unique_ptr<TdsPrintPreview> m_preview;
    // A temporary folder per test holds the exported files.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Answers the dialogs the preview opens; records their captions.
    DialogAnswer m_answer;
    QStringList m_dialogs;
    // What OnPrint reported: the print type and the name.
    QStringList m_reports;

    QString path(const QString &name) const { return m_folder->filePath(name); }
    // QDir built from a path sorts by name by default, so the list order is stable for
    // comparisons.
    QStringList files() const { return QDir(m_folder->path()).entryList(QDir::Files); }

    // Shows the preview modally and runs the action on its window.
    void showPreview(const FormAction &action)
    {
        // Every modal dialog opened while the hook lives passes through here.
        ScopedModalHook hook([&](QDialog &dialog) {
            if (auto *form = qobject_cast<TPrintPreviewForm *>(&dialog)) {
                form->show();
                // The action runs only once the form is exposed, so focus and geometry are real;
                // the form is then rejected so that ShowModal returns.
                if (QTest::qWaitForWindowExposed(form))
                    action(*form);
                return int(QDialog::Rejected);
            }
            // Any other dialog has its caption recorded and is answered by m_answer, or rejected
            // when none is set.
            m_dialogs.append(dialog.windowTitle());
            return m_answer ? m_answer(dialog) : int(QDialog::Rejected);
        });
        m_preview->ShowModal();
    }

    // The print dialog answered with a page list (and copies); the save
    // dialog with a file name.
    void answerWith(const QString &pages, const QString &fileName = QString(), int copies = 1)
    {
        // Captures by value so the answer outlives this call; the page-range dialog gets the list
        // and copies, a file dialog the file name, and anything else is rejected.
        m_answer = [=](QDialog &dialog) {
            if (auto *range = qobject_cast<TPrintFromPreview *>(&dialog)) {
                range->ePagesToPrint->setText(pages);
                range->udCopies->setValue(copies);
                return int(QDialog::Accepted);
            }
            if (auto *save = qobject_cast<QFileDialog *>(&dialog)) {
                save->selectFile(fileName);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
    }

    void usePrinters(bool withPrinters)
    {
        m_catalog = std::make_shared<SheetSinkCatalog>();
        if (withPrinters)
            m_catalog->Printers = {OfficePrinter()};
        m_scope = std::make_unique<ScopedPrinterCatalog>(m_catalog);
        // The old preview is destroyed before the printer it points to is replaced.
        m_preview.reset();
        m_printer = std::make_unique<TdsPrinter>();
        recordDocument(*m_printer);
        m_preview = std::make_unique<TdsPrintPreview>();
        m_preview->SetPrinter(m_printer.get());
        // Each report is the print type's number and the name, such as "0 2-3" for printing pages
        // 2-3 or "1 " followed by the path for PDF.
        m_preview->OnPrint = [this](TdsPrintPreview *, TPrintType type, const QString &name) {
            m_reports << QStringLiteral("%1 %2").arg(int(type)).arg(name);
        };
    }

private slots:
    void init()
    {
        // Every test starts with a new folder, printers, document and preview, and no answer or
        // record.
        m_folder = std::make_unique<QTemporaryDir>();
        usePrinters(true);
        m_answer = nullptr;
        m_dialogs.clear();
        m_reports.clear();
    }

    void cleanup()
    {
        // The preview goes first, then the printer it shows, then the catalog scope.
        m_preview.reset();
        m_printer.reset();
        m_scope.reset();
    }

    void showingNeedsAPrinter()
    {
        TdsPrintPreview preview;
        // ShowModal throws for a preview with no printer.
        QCOMPARE(ErrorOf([&] { preview.ShowModal(); }), QStringLiteral("Printer not assigned"));
        preview.SetPrinter(m_printer.get());
        // Destroying the printer clears the preview's pointer to it.
        m_printer.reset();
        QCOMPARE(preview.Printer(), nullptr);
    }

    void opensOnTheWholeFirstPage()
    {
        // Both values are overridden by ShowModal: a percent zoom, and page 9 of a five-page
        // document.
        m_preview->Zoom = tzZoomPercent;
        m_preview->CurrentPreviewPage = 9;
        showPreview([this](TPrintPreviewForm &form) {
            QCOMPARE(form.windowTitle(), QStringLiteral("Preview  ()"));
            // Page 9 is brought to the last page, 5, and the zoom to the whole page.
            QCOMPARE(m_preview->CurrentPreviewPage, 5);
            QCOMPARE(m_preview->Zoom, tzWholePage);
            QCOMPARE(form.PageText, QStringLiteral("Page 5 of 5"));
            QVERIFY(form.isMaximized());
            QVERIFY(form.bPrint->isEnabled());
            QVERIFY(!form.bEmail->isEnabled());
            QVERIFY(form.bRulers->isChecked());
            QVERIFY(form.HRuler->isVisible());
            QVERIFY(form.bMatrix->isHidden());
            // the whole page: as high as the scroll box less 5 pixels
            QCOMPARE(form.PaintBox1->height(), form.ScrollBox1->maximumViewportSize().height() - 5);
            // The rulers span the portrait page in millimetres, 210 across and 297 down, and the
            // horizontal ruler starts at the sheet's left edge.
            QCOMPARE(form.HRuler->RulerEnd(), 210);
            QCOMPARE(form.VRuler->RulerEnd(), 297);
            QCOMPARE(form.HRuler->width(), form.PaintBox1->width() - 3);
            QCOMPARE(form.HRuler->mapTo(&form, QPoint()).x(), form.PaintBox1->mapTo(&form, QPoint()).x());
        });
    }

    // 100 percent zoomed in and out, a quarter each time (integer
    // arithmetic), within 10 and 500 exclusive.
    void zoomStepsByAQuarterWithinLimits_data()
    {
        QTest::addColumn<bool>("in");
        QTest::addColumn<QList<int>>("steps");
        // Each step adds or removes a quarter by integer division: 100 + 25 = 125, 125 + 31 = 156,
        // up to 378 + 94 = 472, where 472 + 118 = 590 would pass 500 and is refused. Going out,
        // 100 - 25 = 75, 75 - 18 = 57, down to 15 - 3 = 12, where 12 - 3 = 9 would fall below 10.
        QTest::newRow("in") << true << QList<int>{125, 156, 195, 243, 303, 378, 472, 472};
        QTest::newRow("out") << false << QList<int>{75, 57, 43, 33, 25, 19, 15, 12, 12};
    }
    void zoomStepsByAQuarterWithinLimits()
    {
        QFETCH(bool, in);
        QFETCH(QList<int>, steps);
        showPreview([&](TPrintPreviewForm &form) {
            m_preview->SetZoomPercent(100);
            QList<int> found;
            // One step more than the limit needs, to show the last value repeats.
            for (qsizetype i = 0; i < steps.size(); ++i) {
                in ? form.ZoomIn() : form.ZoomOut();
                found.append(m_preview->ZoomPercent());
            }
            QCOMPARE(found, steps);
            QCOMPARE(m_preview->Zoom, tzZoomPercent);
            // the sheet at that zoom: real size is 210 mm at 96 dots per inch
            QCOMPARE(form.PaintBox1->width(), qRound(qRound(2100 / 254.0 * form.logicalDpiX()) * steps.last() / 100.0));
            // zooming out stops with the sheet 300 pixels high
            QCOMPARE(form.bZoomOut->isEnabled(), form.PaintBox1->height() > 300);
        });
    }

    void pagingFollowsTheKeysAndButtons()
    {
        showPreview([this](TPrintPreviewForm &form) {
            // The scroll box has focus when the form opens, and the paging keys go to it.
            QWidget *focus = QApplication::focusWidget();
            QCOMPARE(focus, form.ScrollBox1);
            // The enabled states of First, Prior, Next and Last, in that order.
            const auto state = [&form] {
                return QList<bool>{form.bFirst->isEnabled(), form.bPrior->isEnabled(), form.bNext->isEnabled(),
                                   form.bLast->isEnabled()};
            };
            QCOMPARE(state(), QList<bool>({false, false, true, true}));
            // PageUp on page 1 stays on page 1, as PageDown on page 5 stays on 5.
            QTest::keyClick(focus, Qt::Key_PageUp);
            QCOMPARE(m_preview->CurrentPreviewPage, 1);
            QTest::keyClick(focus, Qt::Key_End);
            QCOMPARE(m_preview->CurrentPreviewPage, 5);
            QCOMPARE(state(), QList<bool>({true, true, false, false}));
            QCOMPARE(form.PageText, QStringLiteral("Page 5 of 5"));
            QTest::keyClick(focus, Qt::Key_PageDown);
            QCOMPARE(m_preview->CurrentPreviewPage, 5);
            QTest::keyClick(focus, Qt::Key_PageUp);
            QTest::keyClick(focus, Qt::Key_PageUp);
            QCOMPARE(m_preview->CurrentPreviewPage, 3);
            // the landscape page is shown in its own shape
            QVERIFY(form.PaintBox1->width() > form.PaintBox1->height());
            // Its horizontal ruler then runs to 297 mm.
            QCOMPARE(form.HRuler->RulerEnd(), 297);
            QTest::keyClick(focus, Qt::Key_Home);
            QCOMPARE(m_preview->CurrentPreviewPage, 1);
            QTest::mouseClick(form.bLast, Qt::LeftButton);
            QCOMPARE(m_preview->CurrentPreviewPage, 5);
            QTest::mouseClick(form.bPrior, Qt::LeftButton);
            QCOMPARE(m_preview->CurrentPreviewPage, 4);
            QCOMPARE(form.PageText, QStringLiteral("Page 4 of 5"));
        });
    }

    // Holding Next pages after 500 ms, then every 100 ms, and stops at the
    // last page; letting go pages no further.
    void aHeldPagingButtonRepeats()
    {
        m_printer = std::make_unique<TdsPrinter>();
        recordDocument(*m_printer, 3);
        m_preview->SetPrinter(m_printer.get());
        showPreview([this](TPrintPreviewForm &form) {
            QElapsedTimer clock;
            clock.start();
            // The press is held: the first step waits about 500 ms, checked as at least 450 to
            // allow for timer slack, then repeats every 100 ms.
            QTest::mousePress(form.bNext, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(m_preview->CurrentPreviewPage, 2, 2000);
            QVERIFY(clock.elapsed() >= 450);
            QTRY_COMPARE_WITH_TIMEOUT(m_preview->CurrentPreviewPage, 3, 2000);
            // At the last page the repeat timer has stopped before the button is released.
            QVERIFY(!form.Timer1->isActive());
            QTest::mouseRelease(form.bNext, Qt::LeftButton);
            QCOMPARE(m_preview->CurrentPreviewPage, 3);
        });
    }

    void keysZoomAndScroll()
    {
        showPreview([this](TPrintPreviewForm &form) {
            QWidget *focus = QApplication::focusWidget();
            // Ctrl+W fits the page width, the sheet 30 pixels narrower than the viewport, which
            // leaves a vertical scroll range.
            QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
            QCOMPARE(m_preview->Zoom, tzPageWidth);
            QCOMPARE(form.PaintBox1->width(), form.ScrollBox1->maximumViewportSize().width() - 30);
            QScrollBar *vertical = form.ScrollBox1->verticalScrollBar();
            QVERIFY(vertical->maximum() > 0);
            // An arrow key scrolls two single steps, and one wheel notch of -120 scrolls ten.
            QTest::keyClick(focus, Qt::Key_Down);
            QCOMPARE(vertical->value(), 2 * vertical->singleStep());
            QTest::keyClick(focus, Qt::Key_Up);
            QCOMPARE(vertical->value(), 0);
            QWheelEvent wheel(QPointF(50, 50), form.ScrollBox1->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(form.ScrollBox1->viewport(), &wheel);
            QCOMPARE(vertical->value(), 10 * vertical->singleStep());
            // The vertical ruler moves up with the scrolled content.
            QCOMPARE(form.VRuler->y(), -vertical->value());

            const int zoom = m_preview->ZoomPercent();
            // Keypad plus adds a quarter of the current percent; keypad minus stays in percent
            // zoom.
            QTest::keyClick(focus, Qt::Key_Plus, Qt::KeypadModifier);
            QCOMPARE(m_preview->ZoomPercent(), zoom + zoom / 4);
            QTest::keyClick(focus, Qt::Key_Minus, Qt::KeypadModifier);
            QCOMPARE(m_preview->Zoom, tzZoomPercent);
            QTest::keyClick(focus, Qt::Key_H, Qt::ControlModifier);
            QCOMPARE(m_preview->Zoom, tzWholePage);
            // a click on the sheet zooms in, the right button out
            QTest::mouseClick(form.PaintBox1, Qt::LeftButton, {}, QPoint(20, 20));
            QCOMPARE(m_preview->Zoom, tzZoomPercent);
            const int zoomed = m_preview->ZoomPercent();
            QTest::mouseClick(form.PaintBox1, Qt::RightButton, {}, QPoint(20, 20));
            QCOMPARE(m_preview->ZoomPercent(), zoomed - zoomed / 4);
            // the mouse moves the rulers' hairs
            QTest::mouseMove(form.PaintBox1, QPoint(40, 60));
            // The hair positions equal the mouse position within the sheet.
            QCOMPARE(form.HRuler->HairPos(), 40);
            QCOMPARE(form.VRuler->HairPos(), 60);

            // Escape closes the form.
            QTest::keyClick(focus, Qt::Key_Escape);
            QVERIFY(!form.isVisible());
        });
    }

    void rulersGridAndMarginsToggle()
    {
        showPreview([this](TPrintPreviewForm &form) {
            // Hiding the rulers leaves a 5-pixel strip above the sheet, showing them again gives
            // the vertical ruler panel 38 pixels, and each tooltip names the next action.
            QTest::mouseClick(form.bRulers, Qt::LeftButton);
            QVERIFY(!m_preview->ShowRulers);
            QVERIFY(!form.HRuler->isVisible());
            QCOMPARE(form.pHorz->height(), 5);
            QCOMPARE(form.bRulers->toolTip(), QStringLiteral("Show ruler"));
            QTest::mouseClick(form.bRulers, Qt::LeftButton);
            QCOMPARE(form.pVert->width(), 38);
            QTest::mouseClick(form.bGrid, Qt::LeftButton);
            QVERIFY(m_preview->ShowGrid);
            QCOMPARE(form.bGrid->toolTip(), QStringLiteral("Hide grid"));
            QTest::mouseClick(form.bMargins, Qt::LeftButton);
            QCOMPARE(form.bMargins->toolTip(), QStringLiteral("Hide margins"));

            // grid lines at the rulers' numbered ticks, the shadow at the sheet's edge
            const QImage sheet = form.PaintBox1->grab().toImage();
            // At the ruler's long unit a grid line is gray while two pixels to its right is white,
            // and a gray shadow runs down the sheet's right edge.
            const int x = form.HRuler->ValueToPosition(form.HRuler->LongUnit());
            QCOMPARE(sheet.pixelColor(x, 5).rgb(), QColor(Qt::gray).rgb());
            QCOMPARE(sheet.pixelColor(x + 2, 5).rgb(), QColor(Qt::white).rgb());
            QCOMPARE(sheet.pixelColor(sheet.width() - 2, sheet.height() / 2).rgb(), QColor(Qt::gray).rgb());
        });
    }

    // The page panel of the status bar holds its whole text: a document of
    // 2000 pages, or a large font.
    void pagePanelHoldsItsText_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("text");
        QTest::newRow("2000 pages") << 2000 << 0 << "Page 2000 of 2000";
        QTest::newRow("a large font") << 5 << 24 << "Page 5 of 5";
    }
    void pagePanelHoldsItsText()
    {
        QFETCH(int, pages);
        QFETCH(int, pixels);
        QFETCH(QString, text);
        // Preview and printer are rebuilt for the row's page count, the preview first since it
        // points to the printer.
        m_preview.reset();
        m_printer = std::make_unique<TdsPrinter>();
        recordDocument(*m_printer, pages);
        m_preview = std::make_unique<TdsPrintPreview>();
        m_preview->SetPrinter(m_printer.get());
        m_preview->CurrentPreviewPage = 1;
        showPreview([&](TPrintPreviewForm &form) {
            // A larger font must widen the panel too.
            if (pixels > 0) {
                QFont font = form.font();
                font.setPixelSize(pixels);
                form.setFont(font);
            }
            // End goes to the last page, whose text is the longest.
            QTest::keyClick(&form, Qt::Key_End);
            QCOMPARE(form.PageText, text);
            const QWidget *panel = form.StatusBar1->findChild<QWidget *>(QStringLiteral("StatusPanel0"));
            QVERIFY(panel);
            // The panel needs 26 pixels beyond the text's width; QTRY waits for the layout to
            // settle.
            const int needed = 26 + panel->fontMetrics().horizontalAdvance(text);
            QTRY_VERIFY2(panel->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(panel->width()).arg(needed)));
            // the paper panel keeps its place beside it
            const QWidget *paper = form.StatusBar1->findChild<QWidget *>(QStringLiteral("StatusPanel1"));
            QTRY_VERIFY2(paper->geometry().left() > panel->geometry().right(),
                         qPrintable(QStringLiteral("%1 %2").arg(paper->geometry().left()).arg(panel->geometry().right())));
        });
    }

    void withoutPrintersPrintIsOff()
    {
        // Without printers Print is disabled, and Ctrl+P opens no dialog.
        usePrinters(false);
        showPreview([this](TPrintPreviewForm &form) {
            QVERIFY(!form.bPrint->isEnabled());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        });
        QVERIFY(m_dialogs.isEmpty());
    }

    void printsThroughTheDialog()
    {
        // Two copies of pages 2-3 make four sheets, the second and third holding pages 2 and 3;
        // the job starts from bin 7, and OnPrint reports type 0 with the page list as the name.
        answerWith(QStringLiteral("2-3"), QString(), 2);
        showPreview([](TPrintPreviewForm &) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
        });
        QCOMPARE(m_dialogs, QStringList({QStringLiteral("Print")}));
        QCOMPARE(m_catalog->Sink->Sheets.size(), 4);
        QCOMPARE(TextsOf(m_catalog->Sink->Sheets[1].Recording).first(), QStringLiteral("Body 2"));
        QCOMPARE(TextsOf(m_catalog->Sink->Sheets[2].Recording).first(), QStringLiteral("Body 3"));
        QCOMPARE(m_catalog->Sink->Jobs.first().Source, 7);
        QCOMPARE(m_reports, QStringList({QStringLiteral("0 2-3")}));
    }

    // Pages 2 and 3 of five, the third landscape: two pages, each in its
    // own shape, read back by pdfinfo, pdftotext and qpdf.
    void pdfHoldsThePagesAskedFor()
    {
        const QString pdf = path(QStringLiteral("out.pdf"));
        answerWith(QStringLiteral("2-3"), pdf);
        m_printer->Title = QStringLiteral("Orders");
        // Ctrl+E opens the export dialog, answered with "2-3", then the save dialog, answered with
        // the path.
        showPreview([](TPrintPreviewForm &) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);
        });
        QCOMPARE(m_dialogs, QStringList({QStringLiteral("Export to PDF"), QStringLiteral("Save As")}));
        QCOMPARE(m_reports, QStringList({QStringLiteral("1 ") + pdf}));

        // pdfinfo -f 1 -l 2 prints both pages' sizes: 595 x 842 points is A4 portrait and the
        // landscape page swaps them, with 841 and fractions allowed.
        const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("2"), pdf});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages: +2\\n"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Title: +Orders"))), qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(info));
        // Pages 1 and 4 must be absent; the footers of the pages present still count 5 pages.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY2(text.contains(QLatin1String("Body 2")) && text.contains(QLatin1String("Page 2 of 5")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Body 3")) && text.contains(QLatin1String("Page 3 of 5")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("Body 1")) && !text.contains(QLatin1String("Body 4")));
        int checked = -1;
        // qpdf --check exits with 0 when it finds no problem in the file.
        const QString check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &checked);
        QVERIFY2(checked == 0, qPrintable(check));
    }

    void pdfPageListsAndFailures_data()
    {
        QTest::addColumn<QString>("pages");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");
        // Kind 0 exports every page, 1 only the current page, set to 2 below, and 2 the list,
        // where an empty list means every page and "4,2-2,2" gives pages 4, 2 and 2.
        QTest::newRow("all") << "" << 0 << 5 << "";
        QTest::newRow("an empty list is every page") << "" << 2 << 5 << "";
        QTest::newRow("current page") << "" << 1 << 1 << "";
        QTest::newRow("backwards and twice") << "4,2-2,2" << 2 << 3 << "";
        QTest::newRow("beyond the end") << "4-6" << 2 << 0 << "There is no page 6: the document has 5 pages.";
        QTest::newRow("not a number") << "2,a" << 2 << 0 << "'a' is not a valid integer value";
        QTest::newRow("failing page") << "1-5" << 2 << 0 << "no footer on page 4";
    }
    void pdfPageListsAndFailures()
    {
        QFETCH(QString, pages);
        QFETCH(int, kind);
        QFETCH(QString, error);
        const QString pdf = path(QStringLiteral("list.pdf"));
        // A file already at the path must come through any failure unchanged.
        WriteFile(pdf, "the file before");
        // Only the failing row throws, from page 4's footer, after pages 1 to 3 are done.
        if (QTest::currentDataTag() == QLatin1String("failing page"))
            m_printer->OnPrintFooter = [](TdsPrinter *sender) {
                if (sender->PageNumber() == 4)
                    throw Exception(QStringLiteral("no footer on page 4"));
            };
        m_preview->CurrentPreviewPage = 2;
        QCOMPARE(ErrorOf([&] { m_preview->ExportToPDF(pdf, pages, kind); }), error);
        if (!error.isEmpty()) {
            // On failure the old content stays and no other file is left in the folder.
            QCOMPARE(ReadFile(pdf), QByteArray("the file before"));
            QCOMPARE(files(), QStringList({QStringLiteral("list.pdf")}));
            return;
        }
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QFETCH(int, count);
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages: +%1\\n").arg(count))), qPrintable(info));
    }

    void jpegNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("result");
        QTest::newRow("first page") << "/out/report.jpg" << 1 << "/out/report.jpg";
        // Page 1 keeps the name; later pages insert the number, padded to three digits, before the
        // first dot of the file name but not of the folder, so sales.q1.jpg at page 5 becomes
        // sales005.q1.jpg. Four digits are kept whole, and a name with nothing before its dot
        // fails beyond page 1.
        QTest::newRow("page 2") << "/out/report.jpg" << 2 << "/out/report002.jpg";
        QTest::newRow("page 1234") << "/out/report.jpg" << 1234 << "/out/report1234.jpg";
        QTest::newRow("two dots") << "sales.q1.jpg" << 5 << "sales005.q1.jpg";
        QTest::newRow("a dot in the folder") << "/data/v1.2/out.jpg" << 2 << "/data/v1.2/out002.jpg";
        QTest::newRow("the base in the folder") << "/out/out.jpg" << 3 << "/out/out003.jpg";
        QTest::newRow("no extension") << "/tmp/scan" << 12 << "/tmp/scan012";
        QTest::newRow("nothing before the dot, first page") << "/out/.jpg" << 1 << "/out/.jpg";
        QTest::newRow("nothing before the dot") << "/out/.jpg" << 2 << "";
    }
    void jpegNames()
    {
        QFETCH(QString, name);
        QFETCH(int, page);
        QFETCH(QString, result);
        QString found;
        // An error leaves found empty, so an empty result means an error is expected.
        const QString error = ErrorOf([&] { found = TPrintPreviewForm::JPEGFileName(name, page); });
        QCOMPARE(found, result);
        QCOMPARE(error.isEmpty(), !result.isEmpty());
    }

    // JPEG files at 120 dots per inch in each page's own shape, read back by djpeg.
    void jpegPagesTakeTheirOwnShape()
    {
        const QString jpg = path(QStringLiteral("out.jpg"));
        answerWith(QStringLiteral("2-3"), jpg);
        // bJpg starts the JPEG export through the same page-list and save dialogs.
        showPreview([](TPrintPreviewForm &form) { QTest::mouseClick(form.bJpg, Qt::LeftButton); });
        QCOMPARE(m_dialogs.first(), QStringLiteral("Export to JPG"));
        const QString page2 = path(QStringLiteral("out002.jpg"));
        const QString page3 = path(QStringLiteral("out003.jpg"));
        // One report of type 2 lists the written files joined by newlines; page 2 goes to
        // out002.jpg, and out.jpg is not written because page 1 was not asked for.
        QCOMPARE(m_reports, QStringList({QStringLiteral("2 %1\n%2").arg(page2, page3)}));
        QCOMPARE(files(),
                 QStringList({QStringLiteral("out002.jpg"), QStringLiteral("out003.jpg")}));
        // At 120 dots per inch 210 mm is 992 pixels and 297 mm is 1403; the landscape page 3 swaps
        // them, and 4724 dots per metre is 120 dots per inch.
        QCOMPARE(jpegSize(page2), QSize(992, 1403));
        QCOMPARE(jpegSize(page3), QSize(1403, 992));
        QCOMPARE(QImage(page2).dotsPerMeterX(), 4724);
    }

    // A new page file gets the mode the umask leaves, like every output file;
    // a page file written over keeps its own.
    void jpegPagesTakeTheOutputMode()
    {
        // umask 022 gives a new file mode 644: owner read-write, group and others read.
        const mode_t oldMask = ::umask(022);
        const auto restore = qScopeGuard([oldMask] { ::umask(oldMask); });
        const QString page1 = path(QStringLiteral("out.jpg"));
        const QString page2 = path(QStringLiteral("out002.jpg"));
        WriteFile(page2, "old page 2");
        // page2 exists beforehand with mode 640.
        QVERIFY(QFile::setPermissions(page2, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        TPrintPreviewForm form(m_preview.get());
        QStringList names;
        // Mode 2 writes the list 1-2, and names receives each written path.
        form.SaveJPEGPages(page1, QStringLiteral("1-2"), names, 2);
        QCOMPARE(names, QStringList({page1, page2}));
        // Masking 0xF00 drops the ReadUser, WriteUser and ExeUser flags, which follow the owner
        // flags for whoever runs the test.
        QCOMPARE(QFile::permissions(page1) & ~QFile::Permissions(0xF00),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QCOMPARE(QFile::permissions(page2) & ~QFile::Permissions(0xF00),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QCOMPARE(jpegSize(page2), QSize(992, 1403));
        QCOMPARE(files(), QStringList({QStringLiteral("out.jpg"), QStringLiteral("out002.jpg")}));
    }

    void jpegRunsWriteEveryFileOrNone()
    {
        TPrintPreviewForm form(m_preview.get());
        QStringList names;
        m_preview->CurrentPreviewPage = 1;
        // Mode 1 writes only the current page, 1, under the name as given.
        form.SaveJPEGPages(path(QStringLiteral("one.jpg")), QString(), names, 1);
        QCOMPARE(names, QStringList({path(QStringLiteral("one.jpg"))}));
        QCOMPARE(jpegSize(names.first()), QSize(992, 1403));

        m_printer->OnPrintFooter = [](TdsPrinter *sender) {
            if (sender->PageNumber() == 3)
                throw Exception(QStringLiteral("no footer on page 3"));
        };
        names.clear();
        // The throw at page 3 ends the run, and a name with nothing before its dot fails for a
        // list of two pages; neither leaves a file or a name.
        QCOMPARE(ErrorOf([&] { form.SaveJPEGPages(path(QStringLiteral("all.jpg")), QString(), names, 0); }),
                 QStringLiteral("no footer on page 3"));
        QCOMPARE(ErrorOf([&] { form.SaveJPEGPages(path(QStringLiteral(".jpg")), QStringLiteral("1-2"), names, 2); }),
                 QStringLiteral("The file name \".jpg\" needs a name before its extension: each page is written to a "
                                "file of its own"));
        QVERIFY(names.isEmpty());
        QCOMPARE(files(), QStringList({QStringLiteral("one.jpg")}));
    }

    // A run killed while it writes its pages leaves those it wrote waiting
    // beside their names; the next run that writes those names takes them
    // away.
    void jpegRunKilledLeavesItsPagesForTheNextRun()
    {
        QProcess child;
        // Runs this same executable as the child, through the --child branch of main.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), m_folder->path()});
        QVERIFY(child.waitForFinished(60000));
        // QProcess reports a death by signal as CrashExit with the signal number as the exit code.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), int(SIGKILL));
        // Pages 1 and 2 are left as out.jpg. and out002.jpg. plus a suffix, not under their final
        // names; sorted by name they come in this order.
        const QStringList left = files();
        QCOMPARE(left.size(), 2);
        QVERIFY2(left.at(0).startsWith(QLatin1String("out.jpg.")) && left.at(1).startsWith(QLatin1String("out002.jpg.")),
                 qPrintable(left.join(QLatin1Char(' '))));

        TPrintPreviewForm form(m_preview.get());
        QStringList names;
        // Writing the same names again removes the leftovers, leaving just the two final files.
        form.SaveJPEGPages(path(QStringLiteral("out.jpg")), QStringLiteral("1-2"), names, 2);
        QCOMPARE(files(), QStringList({QStringLiteral("out.jpg"), QStringLiteral("out002.jpg")}));
    }

    void emailReportsTheMailKinds_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<TPrintType>("type");
        QTest::newRow("attach as PDF") << 0 << ptPdfMail;
        QTest::newRow("attach as JPG") << 1 << ptJpgMail;
    }
    void emailReportsTheMailKinds()
    {
        QFETCH(int, item);
        QFETCH(TPrintType, type);
        // Each mail kind is answered through the save dialog with its own file.
        answerWith(QStringLiteral("1"), path(item == 0 ? QStringLiteral("mail.pdf") : QStringLiteral("mail.jpg")));
        m_preview->EmailEnabled = true;
        showPreview([item](TPrintPreviewForm &form) {
            QVERIFY(form.bEmail->isEnabled());
            // Item 0 of the email menu reports ptPdfMail and item 1 ptJpgMail.
            form.PopupEmail->actions()[item]->trigger();
        });
        QCOMPARE(m_reports.size(), 1);
        QVERIFY(m_reports.first().startsWith(QString::number(int(type)) + QLatin1Char(' ')));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Started with --child and a folder, the process runs the killed export instead of the tests.
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return exportJpegPagesUntilKilled(QString::fromLocal8Bit(argv[2]));
    TestPrintPreview test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_printpreview.moc"
