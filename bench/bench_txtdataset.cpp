// Opens and scans a large delimited file through TdsTxtDataset, beside the
// sqlite3 client importing the same file into an in-memory database, and
// reports time and peak memory of each: each runs as a child process, five
// times, and the best run counts. Exits with 1 when a target is missed.
//
//   bench_txtdataset [--records N]   N rows (1,000,000: about 100 MB), in a file
//                                    of the temporary folder made when missing

#include "data/files/txtdataset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {


const QList<QPair<QString, TTxtDataType>> columns = {
    {"Id", tdtInteger},   {"Name", tdtString},  {"City", tdtString}, {"Qty", tdtInteger},
    {"Price", tdtFloat},  {"Day", tdtDate},     {"At", tdtTime},     {"Paid", tdtBool},
    {"Code", tdtString},  {"Note", tdtString},
};

// About 100 bytes a row: ten values of every type.
void makeFile(const QString &fileName, int rowCount)
{
    QSaveFile file(fileName); // never a half-made file to be taken for a whole one
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(fileName));
    QRandomGenerator random(42);
    const char *cities[] = {"Berlin", "Lisbon", "Oslo", "Rome", "Vienna", "Zagreb"};
    QByteArray line;
    for (int i = 1; i <= rowCount; ++i) {
        line = QByteArray::number(i) + ",Customer " + QByteArray::number(random.bounded(100000)) + ","
               + cities[random.bounded(6)] + "," + QByteArray::number(random.bounded(1000)) + ","
               + QByteArray::number(random.bounded(100000) / 100.0, 'f', 2) + ","
               + QString::asprintf("%02d.%02d.%04d", 1 + random.bounded(28), 1 + random.bounded(12),
                                   1990 + random.bounded(30)).toLatin1() + ","
               + QString::asprintf("%02d:%02d:%02d", random.bounded(24), random.bounded(60),
                                   random.bounded(60)).toLatin1() + ","
               + (random.bounded(2) ? "T" : "F") + ",C" + QByteArray::number(random.bounded(1000000)) + ","
               + "a note of some length for row " + QByteArray::number(i) + "\n";
        file.write(line);
    }
    if (!file.commit())
        qFatal("cannot write %s", qPrintable(fileName));
}

// The child's side: open the file and read every field of every record.
int scan(const QString &fileName, int rowCount)
{
    TdsTxtDataset dataSet;
    dataSet.SetFileName(fileName);
    dataSet.SetDelimiter(QLatin1Char(','));
    dataSet.SetDecimalSeparator(QLatin1Char('.'));
    for (const auto &[name, type] : columns)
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

struct Run
{
    double seconds;    // wall clock
    double cpuSeconds; // user and system: steadier on a busy machine
    double peakMiB;
};

// Runs a program to its end: wall time and peak resident memory.
Run measure(const QStringList &arguments)
{
    QList<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes << a.toLocal8Bit();
    QList<char *> argv;
    for (QByteArray &b : bytes)
        argv << b.data();
    argv << nullptr;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv.at(0), nullptr, nullptr, argv.data(), environ) != 0)
        qFatal("cannot start %s", argv.at(0));
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = timer.elapsed() / 1000.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("%s failed", argv.at(0));
    const auto toSeconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return {seconds, toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime), usage.ru_maxrss / 1024.0};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--scan"))
        return scan(args.at(2), args.at(3).toInt());
    const qsizetype records = args.indexOf(QLatin1String("--records"));
    const int rowCount = records > 0 && records + 1 < args.size() ? args.at(records + 1).toInt() : 1000000;

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString fileName = QStringLiteral("%1/bench_txtdataset_%2.csv").arg(folder).arg(rowCount);
    const QString emptyName = folder + QStringLiteral("/bench_txtdataset_0.csv");
    if (!QFileInfo::exists(fileName))
        makeFile(fileName, rowCount);
    if (!QFileInfo::exists(emptyName))
        makeFile(emptyName, 0);
    const double fileMiB = QFileInfo(fileName).size() / 1048576.0;
    std::printf("bench_txtdataset: %s, %.1f MiB, %d rows\n", qPrintable(fileName), fileMiB, rowCount);

    // the best of five interleaved runs each: the machine's other work only adds
    constexpr int runs = 5;
    const auto best = [](const Run &a, const Run &b) {
        return Run{qMin(a.seconds, b.seconds), qMin(a.cpuSeconds, b.cpuSeconds), qMin(a.peakMiB, b.peakMiB)};
    };
    const QStringList sqliteCommand = {QStringLiteral("sqlite3"), QStringLiteral(":memory:"),
                                       QStringLiteral(".import --csv %1 t").arg(fileName)};
    const QStringList ourCommand = {app.applicationFilePath(), QStringLiteral("--scan"), fileName,
                                    QString::number(rowCount)};
    Run sqlite = measure(sqliteCommand);
    Run ours = measure(ourCommand);
    for (int i = 1; i < runs; ++i) {
        sqlite = best(sqlite, measure(sqliteCommand));
        ours = best(ours, measure(ourCommand));
    }
    // what the program takes before any row: libraries, heap
    const Run empty = measure({app.applicationFilePath(), QStringLiteral("--scan"), emptyName, QStringLiteral("0")});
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
