// The row import from a SQLite table into database servers, beside each
// database's own client loading the same rows in one transaction.
//
//   bench_serverimport [--records N] [--targets mariadb,odbc,firebird]
//
// The source is bench_sqlitegrid's table (made in the temporary folder when
// missing); its first N/10 and N rows (1,000,000 by default) are appended
// into an empty table of the same ten columns:
// - mariadb: through the MySQL kind into the MariaDB server of
//   scripts/test-servers; beside it `sqlite3 -csv` writing the rows to a file
//   and the mariadb client's `LOAD DATA LOCAL INFILE` of that file;
// - odbc: through the ADO kind and MariaDB's ODBC driver into the same
//   server; beside it the mariadb client running the rows as INSERT
//   statements (written by sqlite3) in one transaction, and the LOAD DATA
//   above;
// - firebird: through the InterBase/Firebird kind into a database of the
//   embedded engine; beside it isql-fb running the same INSERT statements
//   in one transaction.
// And, with no target of their own, the MariaDB imports of the N/10 rows by
// the key id in the modes SKIP and OVERWRITE into a table holding every
// second one of them.
// The MariaDB and ODBC imports run twice: from the bench table, and from its
// variant with NULLs at random in three of its six nullable columns
// (BenchTableWithNulls) into a table of that variant's columns; the
// clients' loads too (LOAD DATA reads the NULLs as \N).
// Each run is a child process of its own on an emptied target; the best of
// three counts. The servers' work is part of either side, so times are by
// the clock.
//
// Targets: into MariaDB within 2x of LOAD DATA, through ODBC within the
// mariadb client's INSERTs (1x), into Firebird within 3x of isql-fb, with
// NULLs and without. Exits non-zero when one is
// missed. Needs bench/run's servers (TARVEL_MARIADB_*, ODBCSYSINI and the
// Firebird engine's TARVEL_FIREBIRD_TEMPLATE).

#include "benchcommon.h"
#include "benchmariadb.h"
#include "benchtable.h"
#include "childrun.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/ib/connectionib.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/dataset/dataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <memory>

namespace {

const char Columns[] = "id, name, city, qty, price, day, at, paid, code, note";

QByteArray SourceSelect(int rows)
{
    return QByteArray("SELECT ") + Columns + " FROM t WHERE id <= " + QByteArray::number(rows);
}

QString OdbcConnectionString(const TBenchServer &server)
{
    return QStringLiteral("DRIVER=%1;SERVER=%2;PORT=%3;DATABASE=%4;UID=%5;PWD=%6")
        .arg(OdbcDriverLibrary(QStringLiteral("libmaodbc.so")), server.host)
        .arg(server.port)
        .arg(BenchDatabaseName(), server.user, server.password);
}

// The Firebird database with the empty table IMP, made when missing.
QString FirebirdTemplate()
{
    const QString fileName = QDir::temp().filePath(QStringLiteral("bench_serverimport.fdb"));
    if (QFileInfo::exists(fileName))
        return fileName;
    const QString making = fileName + QStringLiteral(".part");
    QFile::remove(making);
    if (!QFile::copy(qEnvironmentVariable("TARVEL_FIREBIRD_TEMPLATE"), making))
        qFatal("cannot copy the Firebird template database to %s", qPrintable(making));
    QFile::setPermissions(making, QFile::ReadOwner | QFile::WriteOwner);
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                                           QStringLiteral("SYSDBA"), making});
    isql.write("CREATE TABLE IMP (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), CITY VARCHAR(20), QTY INTEGER,"
               " PRICE DOUBLE PRECISION, \"DAY\" VARCHAR(10), \"AT\" VARCHAR(8), PAID INTEGER, CODE VARCHAR(12),"
               " NOTE VARCHAR(60));\nCOMMIT;\n");
    isql.closeWriteChannel();
    if (!isql.waitForFinished(-1) || isql.exitCode() != 0)
        qFatal("isql-fb failed:\n%s", isql.readAll().constData());
    if (!QFile::rename(making, fileName))
        qFatal("cannot rename %s", qPrintable(making));
    return fileName;
}

QString FirebirdTarget()
{
    return QDir::temp().filePath(QStringLiteral("bench_serverimport_target.fdb"));
}

// The rows of the Firebird table IMP, as isql-fb counts them.
int FirebirdRows()
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), FirebirdTarget()});
    isql.write("SET HEADING OFF;\nSELECT COUNT(*) FROM IMP;\n");
    isql.closeWriteChannel();
    isql.waitForFinished(-1);
    return isql.readAllStandardOutput().trimmed().toInt();
}

// The MariaDB table imp, emptied; with NULLs, of the columns of the bench
// table's variant with NULLs.
void EmptyMariaDBTable(const TBenchServer &server, bool withNulls = false)
{
    {
        QSqlQuery query(OpenBenchDatabase(server, QStringLiteral("emptier")));
        const QString notNull = withNulls ? QStringLiteral(" NOT NULL") : QString();
        for (const QString &statement :
             {QStringLiteral("DROP TABLE IF EXISTS imp"),
              QStringLiteral("CREATE TABLE imp (id INT PRIMARY KEY, name VARCHAR(40), city VARCHAR(20), qty INT, price DOUBLE,"
                             " day VARCHAR(10), at VARCHAR(8), paid INT%1, code VARCHAR(12)%1, note VARCHAR(60)%1)")
                  .arg(notNull)}) {
            if (!query.exec(statement))
                qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("emptier"));
}

// The rows of the MariaDB table imp, and how many of them are not NULL in
// the columns that hold NULLs in the bench table's variant with NULLs:
// "rows|city|qty|price".
QString MariaDBCounts(const TBenchServer &server)
{
    QString counts;
    {
        QSqlQuery query(OpenBenchDatabase(server, QStringLiteral("counter")));
        if (!query.exec(QStringLiteral("SELECT CONCAT_WS('|', COUNT(*), COUNT(city), COUNT(qty), COUNT(price)) FROM imp"))
            || !query.next())
            qFatal("%s", qPrintable(query.lastError().text()));
        counts = query.value(0).toString();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("counter"));
    return counts;
}

// The same counts of the source's first rows.
QString SourceCounts(const QString &source, int rows)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {source, QStringLiteral("SELECT COUNT(*), COUNT(city), COUNT(qty), COUNT(price) "
                                                                    "FROM t WHERE id <= %1").arg(rows)});
    sqlite.waitForFinished(-1);
    return QString::fromLatin1(sqlite.readAllStandardOutput().trimmed());
}

// --- the child ---

// Imports the source's first rows into the target of kind by mode (an empty
// one appends); prints the seconds it took.
int Import(const QString &kind, const QString &source, int rows, const QString &mode)
{
    QElapsedTimer timer;
    timer.start();
    TConnectionSQLite from;
    from.SetDatabaseName(source);
    from.Open();
    std::unique_ptr<TConnection> to;
    QString table = QStringLiteral("imp");
    const TBenchServer server;
    if (kind == QLatin1String("mariadb")) {
        auto mysql = std::make_unique<TConnectionMySQL>();
        SetUpBenchConnection(*mysql, server);
        to = std::move(mysql);
    } else if (kind == QLatin1String("odbc")) {
        auto ado = std::make_unique<TConnectionADO>();
        ado->SetPlainConnectionString(OdbcConnectionString(server));
        to = std::move(ado);
    } else {
        auto ib = std::make_unique<TConnectionIB>();
        ib->SetDatabaseName(FirebirdTarget());
        ib->SetUserName(QStringLiteral("SYSDBA"));
        ib->SetSavePassword(true);
        to = std::move(ib);
        table = QStringLiteral("IMP");
    }
    to->Open();
    int written = 0;
    {
        std::unique_ptr<TDataSet> query(from.CreateQuery(nullptr, QString::fromLatin1(SourceSelect(rows)), {}));
        query->Open();
        written = to->ImportData(*query, table, QString::fromLatin1(Columns), QStringLiteral("id"), mode);
    }
    to->Close();
    std::printf("%.6f\n", timer.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    return written == (mode == QLatin1String("SKIP") ? rows / 2 : rows) ? 0 : 1;
}

// --- the parent ---

QByteArray ShellQuoted(const QByteArray &text)
{
    return "'" + QByteArray(text).replace("'", "'\\''") + "'";
}

QByteArray MariaDBClient(const TBenchServer &server)
{
    return "mariadb --host=" + server.host.toUtf8() + " --port=" + QByteArray::number(server.port) + " --user="
        + ShellQuoted(server.user.toUtf8()) + " --password=" + ShellQuoted(server.password.toUtf8()) + " "
        + BenchDatabaseName().toUtf8();
}

// The statement that loads the rows of a CSV file the sqlite3 client wrote into imp.
QByteArray LoadData(const QByteArray &csv)
{
    return "LOAD DATA LOCAL INFILE '" + csv
        + "' INTO TABLE imp FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' LINES TERMINATED BY '\\n'";
}

// The source's rows as INSERT statements into table, written by the sqlite3
// client (floats with all their digits and an exponent, which both servers
// read as a double; NULL for a NULL).
QByteArray InsertScript(const QString &source, int rows, const char *table)
{
    const QByteArray select = "SELECT printf('INSERT INTO " + QByteArray(table)
        + " VALUES (%d, %Q, %Q, %s, %s, %Q, %Q, %d, %Q, %Q);', id, name, city, ifnull(qty, 'NULL'),"
          " CASE WHEN price IS NULL THEN 'NULL' ELSE printf('%.17e', price) END, day, at, paid, code, note) FROM t WHERE id <= "
        + QByteArray::number(rows);
    return "sqlite3 " + ShellQuoted(source.toUtf8()) + " " + ShellQuoted(select);
}

struct TLine
{
    const char *label;
    TChildRun ours;
    TChildRun peer;
};

bool Report(const char *label, const TChildRun &ours, const char *peerName, const TChildRun &peer, double factor)
{
    const double ratio = ours.seconds / peer.seconds;
    const bool met = ratio <= factor;
    std::printf("%-34s %8.3f s (cpu %7.3f s), peak %6.1f MiB   %-22s %8.3f s   %5.2fx (target <= %.0fx: %s)\n", label,
                ours.seconds, ours.cpuSeconds, ours.peakMiB, peerName, peer.seconds, ratio, factor, met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 6 && args.at(1) == QLatin1String("--child"))
        return Import(args.at(2), args.at(3), args.at(4).toInt(), args.at(5));

    const TBenchServer server;
    if (!BenchServerGiven(server, "bench_serverimport"))
        return 1;
    const int rowCount = IntOption(args, QStringLiteral("--records"), 1000000);
    const qsizetype at = args.indexOf(QStringLiteral("--targets"));
    const QStringList targets = (at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QStringLiteral("mariadb,odbc,firebird"))
                                    .split(QLatin1Char(','));
    const QString plainSource = BenchTable(rowCount);
    const QString nullsSource = BenchTableWithNulls(rowCount);
    const QByteArray self = app.applicationFilePath().toLocal8Bit();
    const QByteArray csv = QDir::temp().filePath(QStringLiteral("bench_serverimport.csv")).toLocal8Bit();
    std::printf("bench_serverimport: sources %s and %s\n", qPrintable(plainSource), qPrintable(nullsSource));
    std::fflush(stdout);

    auto freshFirebird = [&] {
        const QString templateFile = FirebirdTemplate();
        QFile::remove(FirebirdTarget());
        if (!QFile::copy(templateFile, FirebirdTarget()))
            qFatal("cannot copy %s", qPrintable(templateFile));
        QFile::setPermissions(FirebirdTarget(), QFile::ReadOwner | QFile::WriteOwner);
    };
    auto shell = [&](const QByteArray &command, const std::function<void()> &before) {
        return BestOfThree({"sh", "-c", command}, true, before);
    };

    bool met = true;
    for (const int rows : {rowCount / 10, rowCount}) {
        const QByteArray n = QByteArray::number(rows);
        for (const bool withNulls : {false, true}) {
            const QString source = withNulls ? nullsSource : plainSource;
            const QByteArray variant = withNulls ? " rows, NULLs" : " rows";
            auto emptyMariaDB = [&] { EmptyMariaDBTable(server, withNulls); };
            auto ours = [&](const char *kind, const std::function<void()> &before, const QByteArray &mode = {}) {
                return BestOfThree({self, "--child", kind, source.toUtf8(), QByteArray::number(rows), mode}, false, before);
            };
            // the table holds the source's rows, NULLs where the source has them
            auto checkRows = [&](const char *who) {
                if (MariaDBCounts(server) != SourceCounts(source, rows))
                    qFatal("%s did not write the %d rows of the source: %s", who, rows, qPrintable(MariaDBCounts(server)));
            };
            TChildRun loadData;
            if (targets.contains(QLatin1String("mariadb")) || targets.contains(QLatin1String("odbc"))) {
                loadData = shell("sqlite3 -csv -nullvalue '\\N' " + ShellQuoted(source.toUtf8()) + " " + ShellQuoted(SourceSelect(rows))
                                     + " > " + ShellQuoted(csv) + " && " + MariaDBClient(server) + " --local-infile=1 -e "
                                     + ShellQuoted(LoadData(csv)),
                                 emptyMariaDB);
                checkRows("LOAD DATA");
            }
            if (targets.contains(QLatin1String("mariadb"))) {
                const TChildRun run = ours("mariadb", emptyMariaDB);
                checkRows("the MySQL kind");
                met = Report(("MariaDB, " + n + variant).constData(), run, "sqlite3 + LOAD DATA", loadData, 2) && met;
                // the keyed modes into a table holding every second row (no target of their own)
                auto halfThere = [&] {
                    emptyMariaDB();
                    RunChild({"sh", "-c", MariaDBClient(server) + " --local-infile=1 -e "
                                              + ShellQuoted(LoadData(csv) + "; DELETE FROM imp WHERE id % 2 = 1")},
                             true);
                };
                for (const char *mode : {"SKIP", "OVERWRITE"}) {
                    if (rows != rowCount / 10)
                        break;
                    const TChildRun keyed = ours("mariadb", halfThere, mode);
                    checkRows("the MySQL kind");
                    std::printf("%-34s %8.3f s (cpu %7.3f s), peak %6.1f MiB\n",
                                ("  " + QByteArray(mode).toLower() + ", half there").constData(), keyed.seconds,
                                keyed.cpuSeconds, keyed.peakMiB);
                }
            }
            if (targets.contains(QLatin1String("odbc"))) {
                const TChildRun client = shell("{ echo 'START TRANSACTION;'; " + InsertScript(source, rows, "imp")
                                                   + "; echo 'COMMIT;'; } | " + MariaDBClient(server),
                                               emptyMariaDB);
                checkRows("the mariadb client");
                const TChildRun run = ours("odbc", emptyMariaDB);
                checkRows("the ADO kind");
                met = Report(("ODBC MariaDB, " + n + variant).constData(), run, "mariadb INSERTs", client, 1) && met;
                std::printf("%-34s %38s sqlite3 + LOAD DATA    %8.3f s   %5.2fx\n", "", "", loadData.seconds,
                            run.seconds / loadData.seconds);
            }
        }
        if (targets.contains(QLatin1String("firebird"))) {
            if (qEnvironmentVariableIsEmpty("TARVEL_FIREBIRD_TEMPLATE")) {
                std::printf("no Firebird engine (TARVEL_FIREBIRD_TEMPLATE is not set): run it through bench/run\n");
                return 1;
            }
            const TChildRun client = shell("{ " + InsertScript(plainSource, rows, "IMP") + "; echo 'COMMIT;'; } | isql-fb -q -bail -user SYSDBA "
                                               + ShellQuoted(FirebirdTarget().toUtf8()),
                                           freshFirebird);
            if (FirebirdRows() != rows)
                qFatal("isql-fb did not insert %d rows", rows);
            const TChildRun run = BestOfThree({self, "--child", "firebird", plainSource.toUtf8(), n, {}}, false, freshFirebird);
            met = Report(("Firebird, " + n + " rows").constData(), run, "isql-fb INSERTs", client, 3) && met;
        }
    }
    return met ? 0 : 1;
}
