// Opens and scans a large delimited file through TdsTxtDataset, beside the
// sqlite3 client importing the same file into an in-memory database, and
// reports time and peak memory of each: each runs as a child process, five
// times, and the best run counts. Exits with 1 when a target is missed.
//
//   bench_txtdataset [--records N]   N rows (1,000,000: about 100 MB), in a file
//                                    of the temporary folder made when missing

#include "data/files/txtdataset.h"

#include "benchcommon.h"
#include "childrun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

// The child's side: open the file and read every field of every record.
int scan(const QString &fileName, int rowCount)
{
    TdsTxtDataset dataSet;
    dataSet.SetFileName(fileName);
    dataSet.SetDelimiter(QLatin1Char(','));
    dataSet.SetDecimalSeparator(QLatin1Char('.'));
    for (const auto &[name, type] : TextTableColumns())
        dataSet.TxtFields().Add(name, type, 40);
    dataSet.Open();
    qint64 rows = 0, nulls = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (TField *field : dataSet.Fields())
            nulls += field->AsVariant().isNull();
        ++rows;
    }
    return rows == rowCount && nulls == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--scan"))
        return scan(args.at(2), args.at(3).toInt());
    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);

    const QString fileName = TextTableFile(rowCount);
    const QString emptyName = TextTableFile(0);
    const double fileMiB = QFileInfo(fileName).size() / 1048576.0;
    std::printf("bench_txtdataset: %s, %.1f MiB, %d rows\n", qPrintable(fileName), fileMiB, rowCount);

    // the best of five interleaved runs each: the machine's other work only adds
    constexpr int runs = 5;
    const auto best = [](const TChildRun &a, const TChildRun &b) {
        return TChildRun{qMin(a.seconds, b.seconds), qMin(a.cpuSeconds, b.cpuSeconds), qMin(a.peakMiB, b.peakMiB), {}};
    };
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QList<QByteArray> sqliteCommand = {"sqlite3", ":memory:", ".import --csv " + fileName.toLocal8Bit() + " t"};
    const QList<QByteArray> ourCommand = {self, "--scan", fileName.toLocal8Bit(), QByteArray::number(rowCount)};
    TChildRun sqlite = RunChild(sqliteCommand, true);
    TChildRun ours = RunChild(ourCommand, true);
    for (int i = 1; i < runs; ++i) {
        sqlite = best(sqlite, RunChild(sqliteCommand, true));
        ours = best(ours, RunChild(ourCommand, true));
    }
    // what the program takes before any row: libraries, heap
    const TChildRun empty = RunChild({self, "--scan", emptyName.toLocal8Bit(), "0"}, true);
    const double rowsMiB = ours.peakMiB - empty.peakMiB;
    const bool fastEnough = ours.cpuSeconds <= sqlite.cpuSeconds;
    const bool smallEnough = rowsMiB < 2 * fileMiB;
    std::printf("sqlite3 .import --csv:   %6.2f s (cpu %6.2f s), peak %7.1f MiB\n", sqlite.seconds,
                sqlite.cpuSeconds, sqlite.peakMiB);
    std::printf("TdsTxtDataset open+scan: %6.2f s (cpu %6.2f s), peak %7.1f MiB, %.1f MiB above an empty table\n",
                ours.seconds, ours.cpuSeconds, ours.peakMiB, rowsMiB);
    std::printf("targets: cpu time <= sqlite3's (%s), memory for the rows < 2x file = %.1f MiB (%s)\n",
                fastEnough ? "met" : "missed", 2 * fileMiB, smallEnough ? "met" : "missed");
    return fastEnough && smallEnough ? 0 : 1;
}
