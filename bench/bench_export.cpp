// The large SQLite table of bench_sqlitegrid exported to delimited text
// through the grid export's delimited writer, beside the sqlite3 client
// writing the same table as CSV. Each measurement runs in a child process of
// its own, so that its peak memory is its own; the best of three runs counts.
//
//   bench_export [--records N]   a table of N rows (1,000,000 by default), made
//                                in the temporary folder when missing
//
// Prints both times and peaks, and bench_sqlitegrid's full fetch of the same
// table through the grid model, whose peak the export's is held against.
// Exits non-zero when a target is missed.

#include "benchcommon.h"
#include "benchtable.h"
#include "childrun.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbgrideh.h"
#include "printing/gridexport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// Opens the table through the SQLite kind into a grid and exports it; prints the seconds it took.
int Export(const QString &fileName, const QString &output)
{
    QElapsedTimer timer;
    timer.start();
    TBenchTableView view(fileName);
    TDBGridEh grid(&view.Source());
    view.Table().Open();
    TDBGridEhExportAsCSV writer;
    writer.Separator = QLatin1Char(',');
    writer.DBGridEh = &grid;
    writer.SaveToFile(output);
    std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    return 0;
}

qint64 Lines(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    while (!file.atEnd())
        lines += file.read(1 << 20).count('\n');
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--child") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return Export(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    const QString fileName = BenchTable(rowCount);
    const QByteArray file = fileName.toLocal8Bit();
    const QByteArray rows = QByteArray::number(rowCount);
    const QString ours = QDir::temp().filePath(QStringLiteral("bench_export_%1.csv").arg(rowCount));
    const QString theirs = QDir::temp().filePath(QStringLiteral("bench_export_%1.sqlite3.csv").arg(rowCount));
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray gridBench = (app.applicationDirPath() + QStringLiteral("/bench_sqlitegrid")).toLocal8Bit();

    // the shell only sets up the output file; sqlite3 takes its place
    const QByteArray sqliteCommand = "exec sqlite3 -csv -header '" + file + "' 'SELECT * FROM t' > '"
        + theirs.toLocal8Bit() + "'";
    const TChildRun sqlite = BestOfThree({"sh", "-c", sqliteCommand}, true);
    const TChildRun exported = BestOfThree({self, "--child", file, ours.toLocal8Bit()}, false);
    const TChildRun fetched = BestOfThree({gridBench, "--child", "all", file, rows}, false);
    const qint64 lines = Lines(ours);
    const qint64 theirLines = Lines(theirs);
    const double ourMiB = QFileInfo(ours).size() / 1048576.0;
    const double theirMiB = QFileInfo(theirs).size() / 1048576.0;
    QFile::remove(ours);
    QFile::remove(theirs);

    // titles and rows, CR LF between them and none after the last
    const bool complete = lines == rowCount && theirLines == rowCount + 1;
    const bool timeMet = exported.seconds <= 1.5 * sqlite.seconds;
    const bool memoryMet = exported.peakMiB <= fetched.peakMiB + 16;
    std::printf("bench_export: %s, %d rows of 10 columns\n", qPrintable(fileName), rowCount);
    std::printf("sqlite3 -csv -header to a file:  %6.3f s (cpu %6.3f s), peak %7.1f MiB, %6.1f MiB written\n",
                sqlite.seconds, sqlite.cpuSeconds, sqlite.peakMiB, theirMiB);
    std::printf("TDBGridEhExportAsCSV to a file:  %6.3f s (cpu %6.3f s), peak %7.1f MiB, %6.1f MiB written"
                "  (target <= %.3f s: %s)\n",
                exported.seconds, exported.cpuSeconds, exported.peakMiB, ourMiB, 1.5 * sqlite.seconds,
                timeMet ? "met" : "MISSED");
    std::printf("grid model, every row fetched:   %6.3f s (cpu %6.3f s), peak %7.1f MiB"
                "  (export's peak target <= %.1f MiB: %s)\n",
                fetched.seconds, fetched.cpuSeconds, fetched.peakMiB, fetched.peakMiB + 16,
                memoryMet ? "met" : "MISSED");
    if (!complete)
        std::printf("line breaks written: %lld by the export, %lld by sqlite3; %d and %d expected\n", lines,
                    theirLines, rowCount, rowCount + 1);
    return complete && timeMet && memoryMet ? 0 : 1;
}
