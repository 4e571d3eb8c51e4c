// A large SQLite table through the editable table dataset and the grid
// model, headless, beside the sqlite3 client scanning the same table to
// /dev/null. Each measurement runs in a child process of its own, so that
// its peak memory is its own; the best of three runs counts.
//
//   bench_sqlitegrid [--records N]   a table of N rows (1,000,000 by default), made
//                                    in the temporary folder when missing
//
// Prints: the sqlite3 scan; the time to the first 100 rows and the memory
// while only they are shown; the time and peak memory to fetch every row;
// the time of the grid's Ctrl+End (the stepped fetch to the last row),
// headless and in a shown grid (offscreen), pressed as a user presses it.
// Exits non-zero when a target is missed (the full fetch is compared with
// the scan by CPU time, which a busy machine disturbs less than the clock).

#include "benchtable.h"
#include "benchcommon.h"
#include "childrun.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/widgets/dbgrideh.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// The most a grid showing the whole table of a million rows may take (what a
// widely used SQLite browser takes for it).
constexpr double ShownPeakMiB = 172;

// --- the children ---

// Opens the table through the SQLite kind, its table dataset and the model, and goes as far as mode
// says. Prints the seconds it took.
int Browse(const QString &fileName, TBrowse mode, int rowCount)
{
    QElapsedTimer timer;
    timer.start();
    TConnectionSQLite connection;
    connection.SetDatabaseName(fileName);
    connection.Open();
    const int status = BrowseInGrid(connection, mode, rowCount, timer);
    connection.Close();
    return status;
}

// The table in a shown grid (900 x 500, a label counting the rows as a table
// tab's status bar does); once its first rows are painted, Ctrl+End is
// pressed in it and the events run until the last row is current and
// painted. Prints the seconds from the key to then.
int ShowAndGoToEnd(const QString &fileName, int rowCount)
{
    TBenchTableView view(fileName);
    QWidget window;
    auto *grid = new TDBGridEh(&view.Source(), &window);
    auto *status = new QLabel(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    layout->addWidget(status);
    QObject::connect(grid, &TDBGridEh::FetchProgress, status,
                     [status](int rows, bool) { status->setText(QStringLiteral("%1 rows").arg(rows)); });
    window.resize(900, 500);
    view.Table().Open();
    window.show();
    grid->setFocus();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(grid, &press);
    QCoreApplication::sendEvent(grid, &release);
    while (grid->Fetching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();   // the last rows painted
    const int last = grid->currentIndex().row();
    const bool complete = last == rowCount - 1 && grid->Model()->rowCount() == rowCount
        && grid->Model()->data(grid->Model()->index(last, 0)).toInt() == rowCount;
    std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && QByteArray(argv[1]) == "--child" && QByteArray(argv[2]) == "shown") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return ShowAndGoToEnd(QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--child"))
        return Browse(args.at(3), BrowseMode(args.at(2)), args.at(4).toInt());

    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    if (rowCount < ScreenRows) {
        std::fprintf(stderr, "bench_sqlitegrid: --records needs at least %d\n", ScreenRows);
        return 2;
    }
    const QString fileName = BenchTable(rowCount);
    const double fileMiB = QFileInfo(fileName).size() / 1048576.0;
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray file = fileName.toLocal8Bit();
    const QByteArray rows = QByteArray::number(rowCount);

    const TChildRun sqlite = BestOfThree({"sqlite3", file, "SELECT * FROM t"}, true);
    const TChildRun first = BestOfThree({self, "--child", "first", file, rows}, false);
    const TChildRun all = BestOfThree({self, "--child", "all", file, rows}, false);
    const TChildRun last = BestOfThree({self, "--child", "last", file, rows}, false);
    const TChildRun shown = BestOfThree({self, "--child", "shown", file, rows}, false);

    const bool firstMet = first.seconds < 0.050;
    const bool allMet = all.cpuSeconds <= 1.3 * sqlite.cpuSeconds;
    // The libraries alone take some 20 MiB: the rows' memory is what the full
    // fetch takes beyond the process that shows the first screen.
    const double rowsMiB = all.peakMiB - first.peakMiB;
    const bool memoryMet = rowsMiB <= 2 * fileMiB;
    const bool lastMet = last.seconds <= 2 * all.seconds;
    const bool shownMet = shown.seconds <= 1.3 * all.seconds;
    const bool shownMemoryMet = shown.peakMiB <= ShownPeakMiB;
    std::printf("file: %s, %.1f MiB, %d rows of 10 columns\n", qPrintable(fileName), fileMiB, rowCount);
    std::printf("sqlite3 scan to /dev/null:        %6.3f s (cpu %6.3f s), peak %7.1f MiB\n", sqlite.seconds,
                sqlite.cpuSeconds, sqlite.peakMiB);
    std::printf("first %d rows (open, read cells): %6.3f s, peak %7.1f MiB  (target < 0.050 s: %s)\n", ScreenRows,
                first.seconds, first.peakMiB, firstMet ? "met" : "MISSED");
    std::printf("every row fetched:                %6.3f s (cpu %6.3f s), peak %7.1f MiB  (target cpu <= %.3f s: %s)\n",
                all.seconds, all.cpuSeconds, all.peakMiB, 1.3 * sqlite.cpuSeconds, allMet ? "met" : "MISSED");
    std::printf("memory of the rows:                         %7.1f MiB  (target <= %.1f MiB: %s)\n", rowsMiB,
                2 * fileMiB, memoryMet ? "met" : "MISSED");
    std::printf("Ctrl+End, the last row shown:     %6.3f s (cpu %6.3f s), peak %7.1f MiB  (target <= %.3f s: %s)\n",
                last.seconds, last.cpuSeconds, last.peakMiB, 2 * all.seconds, lastMet ? "met" : "MISSED");
    std::printf("Ctrl+End in a shown grid:         %6.3f s (cpu %6.3f s), peak %7.1f MiB  (target <= %.3f s: %s;"
                " peak <= %.0f MiB: %s)\n",
                shown.seconds, shown.cpuSeconds, shown.peakMiB, 1.3 * all.seconds, shownMet ? "met" : "MISSED",
                ShownPeakMiB, shownMemoryMet ? "met" : "MISSED");
    return firstMet && allMet && memoryMet && lastMet && shownMet && shownMemoryMet ? 0 : 1;
}
