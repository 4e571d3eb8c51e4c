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
#include "childrun.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "foundation/scrambler/tokens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <memory>

namespace {

const QString databaseName = QStringLiteral("bench_mysqlgrid");

struct Server
{
    QString host = qEnvironmentVariable("TARVEL_MARIADB_HOST", QStringLiteral("127.0.0.1"));
    int port = qEnvironmentVariableIntValue("TARVEL_MARIADB_PORT");
    QString user = qEnvironmentVariable("TARVEL_MARIADB_USER");
    QString password = qEnvironmentVariable("TARVEL_MARIADB_PASSWORD");
};

void Exec(QSqlQuery &query, const QString &statement)
{
    if (!query.exec(statement))
        qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
}

// Makes the table of rowCount rows unless it is there: integers, texts, a
// float, a date, a time; about 110 bytes a row.
void MakeTable(const Server &server, int rowCount)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("maker"));
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        if (!db.open())
            qFatal("%s", qPrintable(db.lastError().text()));
        QSqlQuery query(db);
        Exec(query, QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + databaseName);
        Exec(query, QStringLiteral("USE ") + databaseName);
        Exec(query, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() "
                                   "AND table_name = 't' AND table_rows > 0"));
        query.next();
        bool made = query.value(0).toInt() > 0;
        if (made) {
            Exec(query, QStringLiteral("SELECT COUNT(*) FROM t"));
            query.next();
            made = query.value(0).toInt() == rowCount;
        }
        if (!made) {
            std::printf("making %s.t ...\n", qPrintable(databaseName));
            std::fflush(stdout);
            Exec(query, QStringLiteral("DROP TABLE IF EXISTS t"));
            Exec(query, QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40), city VARCHAR(20), qty INT,"
                                       " price DOUBLE, day DATE, at TIME, paid TINYINT, code VARCHAR(12), note VARCHAR(60))"));
            Exec(query, QStringLiteral(
                "INSERT INTO t SELECT seq, CONCAT('Customer ', (seq * 7919) % 100000),"
                " ELT(1 + seq % 6, 'Berlin', 'Lisbon', 'Oslo', 'Rome', 'Vienna', 'Zagreb'), (seq * 31) % 1000,"
                " ((seq * 17) % 100000) / 100, DATE('1990-01-01') + INTERVAL (seq % 10000) DAY,"
                " SEC_TO_TIME(36000 + (seq * 13) % 40000), seq % 2, CONCAT('C', (seq * 104729) % 1000000),"
                " CONCAT('a note of some length for row ', seq) FROM seq_1_to_%1").arg(rowCount));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

// --- the children ---

// Opens the table through the MySQL kind, its table dataset and the model,
// and goes as far as mode says. Prints the seconds it took.
int Browse(const Server &server, TBrowse mode, int rowCount)
{
    QElapsedTimer timer;
    timer.start();
    TConnectionMySQL connection;
    connection.SetHost(server.host);
    connection.SetPort(server.port);
    connection.SetDatabaseName(databaseName);
    connection.SetUserName(server.user);
    connection.SetPassword(EncodeToken(server.password));
    connection.SetSavePassword(true);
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
    const Server server;
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return Browse(server, BrowseMode(args.at(2)), args.at(3).toInt());
    if (server.port == 0) {
        std::printf("bench_mysqlgrid: no MariaDB test server (TARVEL_MARIADB_PORT is not set): run it through bench/run\n");
        return 1;
    }

    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    if (rowCount < ScreenRows) {
        std::fprintf(stderr, "bench_mysqlgrid: --records needs at least %d\n", ScreenRows);
        return 2;
    }
    MakeTable(server, rowCount);
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray rows = QByteArray::number(rowCount);

    const TChildRun client = BestOfThree({"mariadb", "--no-defaults", "--batch", "--quick",
                                          "--host=" + server.host.toLocal8Bit(), "--port=" + QByteArray::number(server.port),
                                          "--user=" + server.user.toLocal8Bit(), "--password=" + server.password.toLocal8Bit(),
                                          databaseName.toLocal8Bit(), "--execute=SELECT * FROM t"},
                                         true);
    const TChildRun first = BestOfThree({self, "--child", "first", rows}, false);
    const TChildRun all = BestOfThree({self, "--child", "all", rows}, false);

    const bool firstMet = first.seconds < 0.050;
    const bool allMet = all.seconds <= 2 * client.seconds;
    std::printf("table: %s.t, %d rows of 10 columns\n", qPrintable(databaseName), rowCount);
    std::printf("mariadb --batch --quick to /dev/null: %6.3f s (cpu %6.3f s), peak %7.1f MiB\n", client.seconds,
                client.cpuSeconds, client.peakMiB);
    std::printf("first %d rows (connect, open, read cells): %6.3f s, peak %7.1f MiB  (target < 0.050 s: %s)\n",
                ScreenRows, first.seconds, first.peakMiB, firstMet ? "met" : "MISSED");
    std::printf("every row fetched:                %6.3f s (cpu %6.3f s), peak %7.1f MiB  (target <= %.3f s: %s)\n",
                all.seconds, all.cpuSeconds, all.peakMiB, 2 * client.seconds, allMet ? "met" : "MISSED");
    return firstMet && allMet ? 0 : 1;
}
