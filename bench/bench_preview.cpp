// Records a long grid-like document on a TdsPrinter with page swapping on,
// shows it in the print preview (offscreen): the first page, then the last
// and a few in between; then writes it all as one PDF file. Reports the
// time each page took to show, the PDF's time, and the peak memory while
// the PDF was written. Exits with 1 when a target is missed.
//
//   bench_preview [--pages N]   N pages (500); other arguments are ignored

#include "benchcommon.h"
#include "childrun.h"
#include "printing/dsprinter.h"
#include "printing/printpreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int SwapPages = 10;
constexpr double PageTarget = 100;        // ms, any page shown
constexpr double PdfTimeTarget = 10;      // s
constexpr double PdfMemoryTarget = 200;   // MiB, peak

// The number of pages pdfinfo reads in a PDF file; -1 when it cannot.
int pdfPages(const QString &fileName)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {fileName});
    pdfinfo.waitForFinished(60000);
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// Starts the process's peak memory afresh from its present size.
void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Fifty rows of six columns a page, with lines, a header and a footer: what
// the grid printer makes of a table.
void recordDocument(TdsPrinter &printer, int pageCount)
{
    printer.OnPrintHeader = [](TdsPrinter *p) {
        TextOut(p->Canvas(), p->UnitToDeviceX(100), p->UnitToDeviceY(100), QStringLiteral("Connection: bench"));
    };
    printer.OnPrintFooter = [](TdsPrinter *p) {
        TextOut(p->Canvas(), p->UnitToDeviceX(950), p->UnitToDeviceY(2850),
                QStringLiteral("Page %1 of %2").arg(p->PageNumber()).arg(p->PageCount()));
    };
    const int columns[] = {100, 300, 700, 1100, 1400, 1700, 2000};
    printer.BeginDoc();
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            printer.NewPage();
        QPainter &canvas = printer.Canvas();
        for (int row = 0; row < 50; ++row) {
            const int y = 200 + row * 50;
            canvas.drawLine(printer.UnitToDeviceX(100), printer.UnitToDeviceY(y), printer.UnitToDeviceX(2000),
                            printer.UnitToDeviceY(y));
            const int id = page * 50 + row + 1;
            const QString cells[] = {QString::number(id), QStringLiteral("Customer %1").arg(id),
                                     QStringLiteral("Ljubljana"), QString::number(id * 37 % 1000),
                                     QStringLiteral("%1.%2").arg(id % 997).arg(id % 100, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("2024-05-%1").arg(id % 28 + 1, 2, 10, QLatin1Char('0'))};
            for (int column = 0; column < 6; ++column)
                TextOut(canvas, printer.UnitToDeviceX(columns[column] + 20), printer.UnitToDeviceY(y + 8),
                        cells[column]);
        }
        for (const int x : columns)
            canvas.drawLine(printer.UnitToDeviceX(x), printer.UnitToDeviceY(200), printer.UnitToDeviceX(x),
                            printer.UnitToDeviceY(2700));
    }
    printer.EndDoc();
}

double showPage(TPrintPreviewForm &form, int page)
{
    QElapsedTimer clock;
    clock.start();
    form.Preview->CurrentPreviewPage = page;
    form.LoadPage();
    form.UpdateNavigation();
    form.LayoutPage();
    form.PaintBox1->repaint();
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int pageCount = IntOption(application.arguments(), QStringLiteral("--pages"), 500);

    TdsPrinter printer;
    printer.SwapPages = SwapPages;
    QElapsedTimer clock;
    clock.start();
    recordDocument(printer, pageCount);
    const double recordSeconds = clock.nsecsElapsed() / 1e9;
    const qint64 swapSize = QFileInfo(printer.Pages().SwapFileName()).size();

    TdsPrintPreview preview;
    preview.SetPrinter(&printer);
    preview.Maximized = false;
    clock.restart();
    preview.Show(false);
    auto *form = qobject_cast<TPrintPreviewForm *>(QApplication::topLevelWidgets().constFirst());
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<TPrintPreviewForm *>(window))
            form = found;
    QCoreApplication::processEvents();
    form->PaintBox1->repaint();
    const double firstMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    form->Last();
    form->PaintBox1->repaint();
    const double lastMs = clock.nsecsElapsed() / 1e6;
    double worstMs = qMax(firstMs, lastMs);
    for (const int page : {pageCount / 2, 2, pageCount - 1, pageCount / 3})
        worstMs = qMax(worstMs, showPage(*form, qBound(1, page, pageCount)));

    QTemporaryDir folder;
    const QString pdf = folder.filePath(QStringLiteral("bench.pdf"));
    const double before = StatusMiB("VmRSS:");
    resetPeakMemory();
    clock.restart();
    preview.ExportToPDF(pdf, QString(), 0);
    const double pdfSeconds = clock.nsecsElapsed() / 1e9;
    const double peak = StatusMiB("VmHWM:");
    form->close();
    const int pagesWritten = pdfPages(pdf);

    const bool pagesMet = worstMs < PageTarget;
    const bool timeMet = pdfSeconds < PdfTimeTarget && pagesWritten == pageCount;
    const bool memoryMet = peak < PdfMemoryTarget;
    std::printf("bench_preview: %d pages recorded in %.2f s, at most %d in memory, swap file %.1f MiB\n",
                pageCount, recordSeconds, SwapPages, swapSize / 1048576.0);
    std::printf("first page shown:  %7.1f ms\n", firstMs);
    std::printf("last page shown:   %7.1f ms\n", lastMs);
    std::printf("slowest page:      %7.1f ms  (target < %.0f ms: %s)\n", worstMs, PageTarget,
                pagesMet ? "met" : "MISSED");
    std::printf("PDF of every page: %7.2f s, %.1f MiB, %d pages read back by pdfinfo  (target < %.0f s: %s)\n",
                pdfSeconds, QFileInfo(pdf).size() / 1048576.0, pagesWritten, PdfTimeTarget,
                timeMet ? "met" : "MISSED");
    std::printf("peak memory while writing it: %.1f MiB (%.1f MiB before)  (target < %.0f MiB: %s)\n", peak,
                before, PdfMemoryTarget, memoryMet ? "met" : "MISSED");
    return pagesMet && timeMet && memoryMet ? 0 : 1;
}
