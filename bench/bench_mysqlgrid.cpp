// A large MariaDB table through the MySQL kind, its table dataset and the
// grid model, headless, beside the mariadb client dumping the same table
// (--batch --quick) to /dev/null. Each measurement runs in a child process of
// its own; the best of three runs counts.
//
//   bench_mysqlgrid [--records N]   a table of N rows (1,000,000 by default), made
//                                   in the database bench_mysqlgrid when missing
//
// Needs the server of scripts/test-servers (bench/run starts it): its address
// comes from TARVEL_MARIADB_HOST, _PORT, _USER and _PASSWORD.
//
// Prints: the client's dump; the time to the first 100 rows (connect, open,
// every cell of them read); the time to fetch every row. Exits non-zero when
// a target is missed: the first rows in under 50 ms, every row within 2x the
// client's time (both by the clock: the server's work is part of either).

#include "benchcommon.h"
#include "benchmariadb.h"
#include "childrun.h"
#include "data/kinds/mysql/connectionmysql.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

// --- the children ---

// Opens the table through the MySQL kind, its table dataset and the model,
// and goes as far as mode says. Prints the seconds it took.
int Browse(const TBenchServer &server, TBrowse mode, int rowCount)
{
    QElapsedTimer timer;
    timer.start();
    TConnectionMySQL connection;
    SetUpBenchConnection(connection, server);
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
    const TBenchServer server;
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return Browse(server, BrowseMode(args.at(2)), args.at(3).toInt());
    if (!BenchServerGiven(server, "bench_mysqlgrid"))
        return 1;

    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    if (rowCount < ScreenRows) {
        std::fprintf(stderr, "bench_mysqlgrid: --records needs at least %d\n", ScreenRows);
        return 2;
    }
    MakeMariaDBTable(server, rowCount);
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray rows = QByteArray::number(rowCount);

    const TChildRun client = BestOfThree({"mariadb", "--no-defaults", "--batch", "--quick",
                                          "--host=" + server.host.toLocal8Bit(), "--port=" + QByteArray::number(server.port),
                                          "--user=" + server.user.toLocal8Bit(), "--password=" + server.password.toLocal8Bit(),
                                          BenchDatabaseName().toLocal8Bit(), "--execute=SELECT * FROM t"},
                                         true);
    const TChildRun first = BestOfThree({self, "--child", "first", rows}, false);
    const TChildRun all = BestOfThree({self, "--child", "all", rows}, false);

    const bool firstMet = first.seconds < 0.050;
    const bool allMet = all.seconds <= 2 * client.seconds;
    std::printf("table: %s.t, %d rows of 10 columns\n", qPrintable(BenchDatabaseName()), rowCount);
    std::printf("mariadb --batch --quick to /dev/null: %6.3f s (cpu %6.3f s), peak %7.1f MiB\n", client.seconds,
                client.cpuSeconds, client.peakMiB);
    std::printf("first %d rows (connect, open, read cells): %6.3f s, peak %7.1f MiB  (target < 0.050 s: %s)\n",
                ScreenRows, first.seconds, first.peakMiB, firstMet ? "met" : "MISSED");
    std::printf("every row fetched:                %6.3f s (cpu %6.3f s), peak %7.1f MiB  (target <= %.3f s: %s)\n",
                all.seconds, all.cpuSeconds, all.peakMiB, 2 * client.seconds, allMet ? "met" : "MISSED");
    return firstMet && allMet ? 0 : 1;
}
