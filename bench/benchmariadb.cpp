/*
 * Helpers for benchmarks against a MariaDB test server. They check that a port was given, open a
 * Qt SQL connection to the benchmark database (creating it when needed), build table t of rowCount
 * rows, and set up a TConnectionMySQL or the text of its saved file for the same server.
 * MakeMariaDBTable keeps an existing t whose exact row count matches. Otherwise it drops t and
 * refills it with one INSERT ... SELECT from MariaDB's sequence table seq_1_to_N.
 */
#include "benchmariadb.h"

#include "data/kinds/mysql/connectionmysql.h"
#include "foundation/scrambler/tokens.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

void Exec(QSqlQuery &query, const QString &statement)
{
    // Any failing statement aborts the benchmark, naming the statement and the server's error.
    if (!query.exec(statement))
        qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
}

} // namespace

bool BenchServerGiven(const TBenchServer &server, const char *benchmark)
{
    // Port 0 stands for no server, so the caller skips its benchmark.
    if (server.port == 0)
        std::printf("%s: no MariaDB test server (TARVEL_MARIADB_PORT is not set): run it through bench/run\n", benchmark);
    return server.port != 0;
}

QString BenchDatabaseName()
{
    return QStringLiteral("bench_mysqlgrid");
}

QSqlDatabase OpenBenchDatabase(const TBenchServer &server, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    if (!db.open())
        qFatal("%s", qPrintable(db.lastError().text()));
    QSqlQuery query(db);
    // IF NOT EXISTS lets the first run create the database and later runs reuse it.
    Exec(query, QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + BenchDatabaseName());
    Exec(query, QStringLiteral("USE ") + BenchDatabaseName());
    return db;
}

void MakeMariaDBTable(const TBenchServer &server, int rowCount)
{
    {
        QSqlQuery query(OpenBenchDatabase(server, QStringLiteral("maker")));
        // table_rows is only an estimate for some engines, so it serves as a quick check that t
        // exists and is not empty, and an exact COUNT(*) follows.
        Exec(query, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() "
                                   "AND table_name = 't' AND table_rows > 0"));
        query.next();
        bool made = query.value(0).toInt() > 0;
        if (made) {
            Exec(query, QStringLiteral("SELECT COUNT(*) FROM t"));
            query.next();
            // A table left by a run of another size fails this check and is rebuilt.
            made = query.value(0).toInt() == rowCount;
        }
        if (!made) {
            std::printf("making %s.t ...\n", qPrintable(BenchDatabaseName()));
            std::fflush(stdout);
            Exec(query, QStringLiteral("DROP TABLE IF EXISTS t"));
            Exec(query, QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40), city VARCHAR(20), qty INT,"
                                       " price DOUBLE, day DATE, at TIME, paid TINYINT, code VARCHAR(12), note VARCHAR(60))"));
            // For seq = 1 the row is: name 'Customer 7919', city Lisbon, qty 31, price 0.17, day
            // 1990-01-02, at 10:00:13, paid 1, code 'C104729'. Ids 1 to rowCount match what
            // BrowseInGrid checks.
            Exec(query, QStringLiteral(
                "INSERT INTO t SELECT seq, CONCAT('Customer ', (seq * 7919) % 100000),"
                " ELT(1 + seq % 6, 'Berlin', 'Lisbon', 'Oslo', 'Rome', 'Vienna', 'Zagreb'), (seq * 31) % 1000,"
                " ((seq * 17) % 100000) / 100, DATE('1990-01-01') + INTERVAL (seq % 10000) DAY,"
                " SEC_TO_TIME(36000 + (seq * 13) % 40000), seq % 2, CONCAT('C', (seq * 104729) % 1000000),"
                " CONCAT('a note of some length for row ', seq) FROM seq_1_to_%1").arg(rowCount));
        }
    }
    // The inner block ends the query and the database handle first, because Qt's removeDatabase
    // expects no copies of the connection to be left.
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

void SetUpBenchConnection(TConnectionMySQL &connection, const TBenchServer &server)
{
    connection.SetHost(server.host);
    connection.SetPort(server.port);
    connection.SetDatabaseName(BenchDatabaseName());
    connection.SetUserName(server.user);
    // The password is stored encoded by EncodeToken, the same form SavedBenchConnection writes.
    connection.SetPassword(EncodeToken(server.password));
    connection.SetSavePassword(true);
}

QByteArray SavedBenchConnection(const TBenchServer &server)
{
    // The lines end in CRLF and describe the same server and database as SetUpBenchConnection,
    // with the password saved.
    return "object TTarvelRezovuziFile\r\n"
           "  ConnectionType = 'TConnectionMySQL'\r\n"
           "  Connection.Host = '" + server.host.toUtf8() + "'\r\n"
           "  Connection.DatabaseName = '" + BenchDatabaseName().toUtf8() + "'\r\n"
           "  Connection.UserName = '" + server.user.toUtf8() + "'\r\n"
           "  Connection.Password = '" + EncodeToken(server.password).toUtf8() + "'\r\n"
           "  Connection.SavePassword = True\r\n"
           "  Connection.Port = " + QByteArray::number(server.port) + "\r\n"
           "end\r\n";
}
