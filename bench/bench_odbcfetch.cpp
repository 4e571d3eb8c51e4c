// Every row of a large SQLite table read through the ADO kind (Qt's ODBC
// driver over unixODBC and the SQLite ODBC driver, a DSN-less string naming
// the driver's library) beside the SQLite kind (Qt's SQLite driver). Each
// measurement runs in a child process of its own; the best of three counts.
//
//   bench_odbcfetch [--records N]   a table of N rows (1,000,000 by default)
//
// Target: the ODBC fetch within 3x of the SQLite kind's (by CPU time).

#include "benchcommon.h"
#include "benchtable.h"
#include "childrun.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

#include <cstdio>

namespace {

// Reads every cell of every row of t through the kind; prints the seconds it took.
int Fetch(const QString &kind, const QString &fileName, int rowCount)
{
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<TConnection> connection;
    if (kind == QLatin1String("odbc")) {
        auto ado = std::make_unique<TConnectionADO>();
        ado->SetPlainConnectionString(QStringLiteral("DRIVER=%1;Database=%2").arg(SQLiteOdbcDriver(), fileName));
        connection = std::move(ado);
    } else {
        auto sqlite = std::make_unique<TConnectionSQLite>();
        sqlite->SetDatabaseName(fileName);
        connection = std::move(sqlite);
    }
    connection->Open();
    int rows = 0;
    qint64 length = 0;
    {
        std::unique_ptr<TDataSet> query(connection->CreateQuery(nullptr, QStringLiteral("SELECT * FROM t"), {}));
        query->Open();
        for (; !query->Eof(); query->Next()) {
            for (const TField *field : query->Fields())
                length += field->AsString().size();
            ++rows;
        }
        std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
        std::fflush(stdout);
    }
    connection->Close();
    return rows == rowCount && length > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("--child"))
        return Fetch(args.at(2), args.at(3), args.at(4).toInt());
    if (SQLiteOdbcDriver().isEmpty()) {
        std::fprintf(stderr, "bench_odbcfetch: the SQLite ODBC driver (libsqliteodbc) is missing\n");
        return 2;
    }
    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    const QString fileName = BenchTable(rowCount);
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray file = fileName.toLocal8Bit();
    const QByteArray rows = QByteArray::number(rowCount);

    const TChildRun sqlite = BestOfThree({self, "--child", "sqlite", file, rows}, false);
    const TChildRun odbc = BestOfThree({self, "--child", "odbc", file, rows}, false);
    const bool met = odbc.cpuSeconds <= 3 * sqlite.cpuSeconds;
    std::printf("bench_odbcfetch: %d rows of 10 columns, every cell read\n", rowCount);
    std::printf("SQLite kind (QSQLITE):        %6.3f s (cpu %6.3f s), peak %7.1f MiB\n", sqlite.seconds,
                sqlite.cpuSeconds, sqlite.peakMiB);
    std::printf("ADO kind (QODBC, SQLite ODBC): %6.3f s (cpu %6.3f s), peak %7.1f MiB  (target cpu <= %.3f s: %s)\n",
                odbc.seconds, odbc.cpuSeconds, odbc.peakMiB, 3 * sqlite.cpuSeconds, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
