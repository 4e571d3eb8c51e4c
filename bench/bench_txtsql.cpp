// SQL over the large text table of bench_txtdataset through the text-file
// connection kind, beside the sqlite3 client doing the same on the same CSV
// imported into a typed table. Every measurement is a child process of its
// own; the best of three runs counts, by CPU time (steadier than the clock
// on a busy machine).
//
//   bench_txtsql [--records N]   N rows (1,000,000 by default)
//
// SELECT with a WHERE and an ORDER BY, every row of the result fetched:
//   - from the CSV: sqlite3 imports and selects; the connection reads the
//     file at its first statement and selects;
//   - again: sqlite3 on the table it imported before; the connection's
//     second run of the statement, the file already read.
// UPDATE of every row: the connection reads the file, updates and writes it
// once; beside it the text dataset's own open and save of the same file.
// Targets: each SELECT within 2x sqlite3's; the UPDATE within 3x the open
// and save. Exits non-zero when one is missed.

#include "data/files/txtdataset.h"
#include "data/kinds/txt/connectiontxt.h"

#include "benchcommon.h"
#include "childrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

const QString Select = QStringLiteral("SELECT Id, Name, Price FROM t WHERE City = 'Oslo' AND Qty < 500 "
                                      "ORDER BY Price DESC, Id");
const QString Update = QStringLiteral("UPDATE t SET Qty = Qty + 1");
const QString SqliteTable = QStringLiteral("CREATE TABLE t(Id INTEGER, Name TEXT, City TEXT, Qty INTEGER, "
                                           "Price REAL, Day TEXT, At TEXT, Paid TEXT, Code TEXT, Note TEXT);");

double cpuNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A connection over folder/t.csv.
std::unique_ptr<TConnectionTXT> connectionOver(const QString &folder)
{
    auto connection = std::make_unique<TConnectionTXT>();
    connection->SetDatabase(folder);
    TTxtTable *table = connection->Tables().Add();
    table->SetFileName(QStringLiteral("t.csv"));
    table->SetDelimiter(QLatin1Char(','));
    table->SetDecimalSeparator(QLatin1Char('.'));
    table->SetFloatFormat(QStringLiteral("0.00"));
    table->SetDateFormat(QStringLiteral("dd.mm.yyyy"));
    table->SetTimeFormat(QStringLiteral("hh:nn:ss"));
    table->SetBoolTrue(QStringLiteral("T"));
    table->SetBoolFalse(QStringLiteral("F"));
    for (const auto &[name, type] : TextTableColumns())
        table->Fields().Add(name, type, 40);
    connection->Open();
    return connection;
}

// Runs the SELECT twice, every row fetched; prints the second run's CPU
// time, then the row count.
int selectChild(const QString &folder)
{
    auto connection = connectionOver(folder);
    int rows = 0;
    double second = 0;
    for (int run = 0; run < 2; ++run) {
        const double start = cpuNow();
        std::unique_ptr<TDataSet> query(connection->CreateQuery(nullptr, Select, {}));
        query->Open();
        rows = 0;
        for (; !query->Eof(); query->Next())
            ++rows;
        second = cpuNow() - start;
    }
    std::printf("%.6f\n%d\n", second, rows);
    return 0;
}

int updateChild(const QString &folder, int rowCount)
{
    auto connection = connectionOver(folder);
    return connection->ExecSQL(Update, {}) == rowCount ? 0 : 1;
}

int openSaveChild(const QString &folder)
{
    auto connection = connectionOver(folder);
    std::unique_ptr<TDataSet> table(connection->CreateTable(nullptr, QStringLiteral("t")));
    auto &dataSet = static_cast<TdsTxtDataset &>(*table);
    dataSet.SetReadOnly(false);
    dataSet.Open();
    dataSet.SaveTable();
    return 0;
}

// A private copy of the table as folder/t.csv.
QString copyOf(const QString &file, const QString &name)
{
    const QString folder = QDir::temp().filePath(name);
    QDir().mkpath(folder);
    const QString copy = folder + QStringLiteral("/t.csv");
    QFile::remove(copy);
    if (!QFile::copy(file, copy))
        qFatal("cannot copy %s", qPrintable(file));
    return folder + QLatin1Char('/');
}

QByteArray sqlite3(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        qFatal("sqlite3 failed: %s", process.readAllStandardError().constData());
    return process.readAllStandardOutput().trimmed();
}

void report(const char *what, const TChildRun &ours, const TChildRun &theirs, double factor, const char *theirName, bool &met)
{
    const bool ok = ours.cpuSeconds <= factor * theirs.cpuSeconds;
    met = met && ok;
    std::printf("%-34s cpu %6.2f s   %-22s cpu %6.2f s   ratio %.2f  (target <= %.0fx: %s)\n", what,
                ours.cpuSeconds, theirName, theirs.cpuSeconds, ours.cpuSeconds / theirs.cpuSeconds, factor,
                ok ? "met" : "MISSED");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--select"))
        return selectChild(args.at(2));
    if (args.size() == 4 && args.at(1) == QLatin1String("--update"))
        return updateChild(args.at(2), args.at(3).toInt());
    if (args.size() == 3 && args.at(1) == QLatin1String("--opensave"))
        return openSaveChild(args.at(2));
    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);

    const QString file = TextTableFile(rowCount);
    const QString selectFolder = copyOf(file, QStringLiteral("bench_txtsql_select"));
    const QString updateFolder = copyOf(file, QStringLiteral("bench_txtsql_update"));
    const QString database = QDir::temp().filePath(QStringLiteral("bench_txtsql_%1.db").arg(rowCount));
    QFile::remove(database);
    sqlite3({database, SqliteTable, QStringLiteral(".import --csv %1 t").arg(file)});
    const QByteArray expected = sqlite3({database, QStringLiteral("SELECT count(*) FROM (%1)").arg(Select)});
    std::printf("bench_txtsql: %s, %.1f MiB, %d rows; the SELECT gives %s rows\n", qPrintable(file),
                QFileInfo(file).size() / 1048576.0, rowCount, expected.constData());

    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray select = Select.toUtf8() + ';';
    const TChildRun sqliteFromCsv = BestOfThree({"sqlite3", ":memory:", SqliteTable.toUtf8(),
                                    ".import --csv " + file.toLocal8Bit() + " t", select}, true);
    const TChildRun sqliteAgain = BestOfThree({"sqlite3", database.toLocal8Bit(), select}, true);
    const TChildRun ours = BestOfThree({self, "--select", selectFolder.toLocal8Bit()}, false);
    const QList<QByteArray> printed = ours.printed.split('\n');
    if (printed.value(1) != expected)
        qFatal("the connection's SELECT gives %s rows, sqlite3's %s", printed.value(1).constData(), expected.constData());
    TChildRun oursAgain;
    oursAgain.cpuSeconds = ours.seconds; // the child's own figure for its second run
    const TChildRun update = BestOfThree({self, "--update", updateFolder.toLocal8Bit(), QByteArray::number(rowCount)}, true);
    const TChildRun openSave = BestOfThree({self, "--opensave", updateFolder.toLocal8Bit()}, true);

    bool met = true;
    report("SELECT from the CSV file:", ours, sqliteFromCsv, 2, "sqlite3 import+select", met);
    report("SELECT again (file read before):", oursAgain, sqliteAgain, 2, "sqlite3 on its table", met);
    report("UPDATE of every row, one write:", update, openSave, 3, "dataset open+save", met);
    std::printf("peak memory: SELECT %.1f MiB, UPDATE %.1f MiB, open+save %.1f MiB\n", ours.peakMiB,
                update.peakMiB, openSave.peakMiB);
    return met ? 0 : 1;
}
