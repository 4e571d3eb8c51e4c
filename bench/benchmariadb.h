#pragma once

#include <QString>

class QSqlDatabase;
class TConnectionMySQL;

// The MariaDB server of scripts/test-servers, as bench/run hands its address
// over (TARVEL_MARIADB_HOST, _PORT, _USER and _PASSWORD); port 0 without one.
struct TBenchServer
{
    QString host = qEnvironmentVariable("TARVEL_MARIADB_HOST", QStringLiteral("127.0.0.1"));
    int port = qEnvironmentVariableIntValue("TARVEL_MARIADB_PORT");
    QString user = qEnvironmentVariable("TARVEL_MARIADB_USER");
    QString password = qEnvironmentVariable("TARVEL_MARIADB_PASSWORD");
};

// Whether bench/run handed a server over; says so for benchmark when not.
bool BenchServerGiven(const TBenchServer &server, const char *benchmark);
// The database of the benchmarks' MariaDB table.
QString BenchDatabaseName();
// A QMYSQL connection named name to the server's benchmark database (made
// when missing), open; ends the benchmark when it cannot connect.
QSqlDatabase OpenBenchDatabase(const TBenchServer &server, const QString &name);
// Makes the table t of rowCount rows and 10 columns in that database unless
// it is there: integers, texts, a double, a date, a time; about 110 bytes a
// row.
void MakeMariaDBTable(const TBenchServer &server, int rowCount);
// The MySQL kind's connection to the server's benchmark database, its
// password saved (not opened).
void SetUpBenchConnection(TConnectionMySQL &connection, const TBenchServer &server);
// The text of a saved connection to it (a .tvlnk file).
QByteArray SavedBenchConnection(const TBenchServer &server);
