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
// the time of the grid's Ctrl+End (the stepped fetch to the last row).
// Exits non-zero when a target is missed (the full fetch is compared with
// the scan by CPU time, which a busy machine disturbs less than the clock).

#include "benchtable.h"
#include "benchcommon.h"
#include "childrun.h"
#include "data/kinds/sqlite/connectionsqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char **argv)
{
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

    const bool firstMet = first.seconds < 0.050;
    const bool allMet = all.cpuSeconds <= 2 * sqlite.cpuSeconds;
    // The libraries alone take some 20 MiB: the rows' memory is what the full
    // fetch takes beyond the process that shows the first screen.
    const double rowsMiB = all.peakMiB - first.peakMiB;
    const bool memoryMet = rowsMiB <= 2 * fileMiB;
    const bool lastMet = last.seconds <= 2 * all.seconds;
    std::printf("file: %s, %.1f MiB, %d rows of 10 columns\n", qPrintable(fileName), fileMiB, rowCount);
    std::printf("sqlite3 scan to /dev/null:        %6.3f s (cpu %6.3f s), peak %7.1f MiB\n", sqlite.seconds,
                sqlite.cpuSeconds, sqlite.peakMiB);
    std::printf("first %d rows (open, read cells): %6.3f s, peak %7.1f MiB  (target < 0.050 s: %s)\n", ScreenRows,
                first.seconds, first.peakMiB, firstMet ? "met" : "MISSED");
    std::printf("every row fetched:                %6.3f s (cpu %6.3f s), peak %7.1f MiB  (target cpu <= %.3f s: %s)\n",
                all.seconds, all.cpuSeconds, all.peakMiB, 2 * sqlite.cpuSeconds, allMet ? "met" : "MISSED");
    std::printf("memory of the rows:                         %7.1f MiB  (target <= %.1f MiB: %s)\n", rowsMiB,
                2 * fileMiB, memoryMet ? "met" : "MISSED");
    std::printf("Ctrl+End, the last row shown:     %6.3f s (cpu %6.3f s), peak %7.1f MiB  (target <= %.3f s: %s)\n",
                last.seconds, last.cpuSeconds, last.peakMiB, 2 * all.seconds, lastMet ? "met" : "MISSED");
    return firstMet && allMet && memoryMet && lastMet ? 0 : 1;
}
