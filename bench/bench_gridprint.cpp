// Prints a large SQLite table through the grid printer, as a table tab's
// Print does: the table opened through the SQLite kind and shown in a data
// grid (offscreen), then every record recorded with page swapping on.
// Reports the time, the pages, the swap file and the process's peak memory.
//
//   bench_gridprint [--rows N]   a table of N rows (100,000 by default), made
//                                in the temporary folder when missing; other
//                                arguments are ignored
//
// Exits with 1 when a target is missed.

#include "benchcommon.h"
#include "benchtable.h"
#include "childrun.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbgrideh.h"
#include "printing/dbgridprinter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

constexpr int SwapPages = 20;             // as the tabs print
constexpr double TimeTarget = 15;         // s
constexpr double MemoryTarget = 250;      // MiB, peak of the process

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int rowCount = IntOption(arguments, QStringLiteral("--rows"), 100000);
    const QString fileName = BenchTable(rowCount);

    TBenchTableView view(fileName);
    TDBGridEh grid(&view.Source());
    QFont font(QStringLiteral("MS Shell Dlg 2"));
    font.setPixelSize(13);
    grid.setFont(font);
    grid.resize(900, 600);
    view.Table().Open();
    const double before = StatusMiB("VmRSS:");

    TdsDBGridPrinter printer;
    printer.SwapPages = SwapPages;
    TdsMargins &margins = printer.PageSettings().Margins();
    margins.SetLeft(100);
    margins.SetTop(200);
    margins.SetRight(100);
    margins.SetBottom(200);
    printer.SetDBGrid(&grid);
    QElapsedTimer clock;
    clock.start();
    printer.Execute();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double peak = StatusMiB("VmHWM:");
    const qint64 swapSize = QFileInfo(printer.Pages().SwapFileName()).size();
    const QString lastPage = printer.PreparePage(nullptr, printer.PageCount()).records().isEmpty()
        ? QStringLiteral("empty") : QStringLiteral("prepared");

    const bool timeMet = seconds < TimeTarget;
    const bool memoryMet = peak < MemoryTarget;
    std::printf("bench_gridprint: %d rows of %d columns from %s\n", rowCount, int(printer.Columns().size()),
                qPrintable(fileName));
    std::printf("recorded:  %d pages (%s, %d across), at most %d in memory, swap file %.1f MiB, last page %s\n",
                printer.PageCount(), printer.PageSettings().Orientation() == poPortrait ? "portrait" : "landscape",
                printer.PagesAcross, SwapPages, swapSize / 1048576.0, qPrintable(lastPage));
    std::printf("time:      %6.2f s  (target < %.0f s: %s)\n", seconds, TimeTarget, timeMet ? "met" : "MISSED");
    std::printf("peak memory: %.1f MiB, %.1f MiB before printing  (target < %.0f MiB: %s)\n", peak, before,
                MemoryTarget, memoryMet ? "met" : "MISSED");
    return timeMet && memoryMet ? 0 : 1;
}
