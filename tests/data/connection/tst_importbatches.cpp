// Rows an import writes many a statement store what the same rows store
// written one a statement, byte for byte: each case's rows are imported
// once whole and once one row an import (which writes each row alone), into
// two tables made alike, whose rows are then compared with what each import
// said. Into SQLite and MariaDB, through their own kinds and through ODBC.
#include "data/connection/connection.h"
#include "data/connection/sqlconnection.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "foundation/scrambler/tokens.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "support/sqlitefile.h"
#include "support/testservers.h"

#include <QRegularExpression>
#include <QtSql>
#include <QtTest>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

#define REQUIRE_ODBC() REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration")

// The source of every case: the table s of 40 rows in the order of n, whose
// columns are NULL in patterns that change from row to row: a text beyond
// ASCII, an integer, a float, a date-time text across centuries, bytes, a
// key that is sometimes missing, and z, always NULL.
const QStringList SourceTable{
    QStringLiteral("CREATE TABLE s (n INTEGER PRIMARY KEY, id INTEGER, k INTEGER, a TEXT, b INTEGER, c REAL, d TEXT, e BLOB, z)"),
    QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 40) "
                   "INSERT INTO s SELECT n, n, CASE WHEN n % 3 = 0 THEN NULL ELSE 100 + n END, "
                   "CASE WHEN n % 2 = 0 THEN NULL ELSE 'Grüße ' || n END, "
                   "CASE WHEN n % 3 = 0 THEN NULL ELSE n * 10 END, "
                   "CASE WHEN n % 5 = 0 THEN NULL ELSE n / 7.0 END, "
                   "CASE WHEN n % 4 = 1 THEN NULL ELSE printf('%04d-%02d-%02d 12:34:56.789', 1600 + n * 13, 1 + n % 12, 1 + n % 28) END, "
                   "CASE WHEN n % 7 < 3 THEN NULL ELSE CAST(zeroblob(n % 5) || x'ff' AS BLOB) END, NULL FROM r")};

// An import's outcome as one import says it: the rows written, or
// "W rows imported, F rows failed; the first failed with: ...".
struct TOutcome
{
    int Written = 0;
    int Failed = 0;
    QString FirstError;

    static TOutcome Of(const QString &said)
    {
        static const QRegularExpression failed(QStringLiteral("^(\\d+) rows imported, (\\d+) rows failed; the first failed with: (.*)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = failed.match(said);
        if (!match.hasMatch()) {
            bool ok = false;
            const int written = said.toInt(&ok);
            return ok ? TOutcome{written, 0, {}} : TOutcome{0, -1, said};
        }
        return {match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3)};
    }
    void Add(const TOutcome &other)
    {
        Written += other.Written;
        if (Failed == 0 && other.Failed != 0)
            FirstError = other.FirstError;
        Failed += other.Failed;
    }
    QString Said() const
    {
        return Failed == 0 ? QString::number(Written)
                           : QStringLiteral("%1 rows imported, %2 rows failed; the first failed with: %3").arg(Written).arg(Failed).arg(FirstError);
    }
};

// Imports the rows of select on the SQLite file source into table: what the import said.
QString Import(TConnection &to, const QString &source, const QString &select, const QString &table, const QString &fields,
               const QString &keys, const QString &mode)
{
    TConnectionSQLite from;
    from.SetDatabaseName(source);
    from.Open();
    std::unique_ptr<TDataSet> rows(from.CreateQuery(nullptr, select, {}));
    rows->Open();
    try {
        return QString::number(to.ImportData(*rows, table, fields, keys, mode));
    } catch (const Exception &e) {
        return e.message();
    }
}

// The rows of select (of the source's table s) imported whole, in the order of n.
QString ImportWhole(TConnection &to, const QString &source, const QString &select, const QString &table,
                    const QString &fields, const QString &keys, const QString &mode)
{
    return Import(to, source, select + QStringLiteral(" ORDER BY n"), table, fields, keys, mode);
}

// The same rows imported one an import, each alone: what one import of
// them all would say (a row's position in its own import's source, always
// the first, is its position in the whole source).
QString ImportOneByOne(TConnection &to, const QString &source, int rows, const QString &select, const QString &table,
                       const QString &fields, const QString &keys, const QString &mode)
{
    TOutcome outcome;
    for (int n = 1; n <= rows; ++n) {
        QString said = Import(to, source, select + QStringLiteral(" WHERE n = %1").arg(n), table, fields, keys, mode);
        said.replace(QStringLiteral("Row 1 of the source"), QStringLiteral("Row %1 of the source").arg(n));
        outcome.Add(TOutcome::Of(said));
    }
    return outcome.Said();
}

// Counts the INSERT statements run on a SQLite connection while it lives.
class SQLiteInserts
{
public:
    explicit SQLiteInserts(const QSqlDatabase &database)
    {
        const QVariant handle = database.driver()->handle();
        m_handle = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &Traced, this);
    }
    ~SQLiteInserts() { sqlite3_trace_v2(m_handle, 0, nullptr, nullptr); }
    int Count() const { return m_count; }

private:
    static int Traced(unsigned, void *self, void *statement, void *)
    {
        if (qstrncmp(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)), "INSERT", 6) == 0)
            ++static_cast<SQLiteInserts *>(self)->m_count;
        return 0;
    }

    sqlite3 *m_handle = nullptr;
    int m_count = 0;
};

// What every table of a SQLite file holds, byte for byte: each value's
// storage class and exact form (a float with all its digits), rows in
// the order they were written.
QStringList SQLiteDump(const QString &path)
{
    QStringList dump;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery tables(db);
        tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
        while (tables.next()) {
            const QString table = tables.value(0).toString();
            QStringList values;
            QSqlQuery columns(db);
            columns.exec(QStringLiteral("SELECT name FROM pragma_table_xinfo('%1')").arg(table));
            while (columns.next()) {
                values << QStringLiteral("typeof(\"%1\") || ':' || CASE WHEN typeof(\"%1\") = 'real' "
                                         "THEN printf('%!.17g', \"%1\") ELSE quote(\"%1\") END")
                              .arg(columns.value(0).toString());
            }
            QSqlQuery rows(db);
            if (!rows.exec(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid").arg(values.join(QStringLiteral(" || '|' || ")), table)))
                dump << rows.lastError().text();
            while (rows.next())
                dump << table + QLatin1Char(' ') + rows.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dump"));
    return dump;
}

// What the tables of the MariaDB database whose names begin with prefix
// hold, byte for byte (each value's bytes, a number's exact value), named
// without the prefix, in the order of their columns.
QStringList MariaDBDump(const MariaDBDatabase &db, const QString &prefix)
{
    QStringList dump;
    for (const QString &table : db.Rows(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                                       "DATABASE() AND LEFT(table_name, %1) = '%2' ORDER BY table_name")
                                            .arg(prefix.size())
                                            .arg(prefix))) {
        const QStringList values = db.Rows(QStringLiteral("SELECT IF(data_type IN ('double', 'float', 'decimal'), "
                                                          "CONCAT('`', column_name, '`'), CONCAT('HEX(`', column_name, '`)')) "
                                                          "FROM information_schema.columns WHERE table_schema = DATABASE() "
                                                          "AND table_name = '%1' ORDER BY ordinal_position")
                                               .arg(table));
        QStringList rows = db.Rows(QStringLiteral("SELECT %1 FROM `%2`").arg(values.join(QStringLiteral(", ")), table));
        rows.sort();
        for (const QString &row : rows)
            dump << table.mid(prefix.size()) + QLatin1Char(' ') + row;
    }
    return dump;
}

// The INSERT statements a MySQL or MariaDB connection's session ran.
int SessionInserts(TConnection &connection)
{
    std::unique_ptr<TDataSet> status(connection.CreateQuery(nullptr, QStringLiteral("SHOW SESSION STATUS LIKE 'Com_insert'"), {}));
    status->Open();
    return status->Fields().Fields(1)->AsInteger();
}

const QString Batched = QStringLiteral("b_");
const QString Single = QStringLiteral("s_");

} // namespace

class TestImportBatches : public QObject
{
    Q_OBJECT

    std::optional<MariaDBDatabase> m_db;

    // The MariaDB kind's connection to the test database, or the ADO kind's through MariaDB's ODBC driver.
    std::unique_ptr<TConnection> MariaDBConnection(bool odbc) const
    {
        const MariaDBServer &server = m_db->Server();
        if (odbc) {
            auto ado = std::make_unique<TConnectionADO>();
            ado->SetPlainConnectionString(QStringLiteral("DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                                              .arg(server.Host)
                                              .arg(server.Port)
                                              .arg(m_db->Name(), server.User, server.Password));
            ado->Open();
            return ado;
        }
        auto mysql = std::make_unique<TConnectionMySQL>();
        mysql->SetHost(server.Host);
        mysql->SetPort(server.Port);
        mysql->SetDatabaseName(m_db->Name());
        mysql->SetUserName(server.User);
        mysql->SetSavePassword(true);
        mysql->SetPassword(EncodeToken(server.Password));
        mysql->Open();
        return mysql;
    }

    // Drops the tables whose names begin with prefix.
    void DropTables(const QString &prefix) const
    {
        for (const QString &table : m_db->Rows(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                                              "table_schema = DATABASE() AND LEFT(table_name, %1) = '%2'")
                                                   .arg(prefix.size())
                                                   .arg(prefix)))
            m_db->Exec(QStringLiteral("DROP TABLE `%1`").arg(table));
    }

private slots:
    void cleanupTestCase() { m_db.reset(); }

    // Into SQLite: a NULL gives an inserted row the column's default (NULL
    // where it has none) and leaves an overwritten row's value; rows that
    // fail fail alone, with the same message.
    void intoSQLite_data()
    {
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("inserts");   // INSERT statements of the import whole through the SQLite kind; -1: not counted
        const QString all = QStringLiteral("SELECT id, a, b, c, d, e FROM s");
        const QString allFields = QStringLiteral("id, a, b, c, d, e");
        // every second row there, with other values in every column
        const QString halfThere = QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 2 UNION ALL SELECT n + 2 FROM r WHERE n < 40) "
                                                 "INSERT INTO t (id, a, b, c, d) SELECT n, 'old', -n, -1.5, 'old' FROM r");
        QTest::newRow("NULLs in varying nullable columns")
            << QStringList{"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c REAL, d TEXT, e BLOB)"} << all << allFields
            << QString() << 1;
        QTest::newRow("columns with defaults and a generated one")
            << QStringList{"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT DEFAULT 'none', b INTEGER NOT NULL DEFAULT 7, "
                           "c REAL DEFAULT 2.5, d TEXT DEFAULT (upper('dflt')), e BLOB, g INTEGER GENERATED ALWAYS AS (id * 2))"}
            << QStringLiteral("SELECT id, a, b, c, d, e, z FROM s") << QStringLiteral("id, a, b, c, d, e, g") << QString() << -1;
        QTest::newRow("the row id key left out")
            << QStringList{"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER)"} << QStringLiteral("SELECT k, a, b FROM s")
            << QStringLiteral("id, a, b") << QString() << -1;
        QTest::newRow("a NOT NULL column without a default")
            << QStringList{"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT NOT NULL, b INTEGER)"} << QStringLiteral("SELECT id, a, b FROM s")
            << QStringLiteral("id, a, b") << QString() << -1;
        QTest::newRow("a failing row inside a batch")
            << QStringList{"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER UNIQUE CHECK (b <> 70))",
                           "INSERT INTO t VALUES (100, 'there', 100)"}
            << QStringLiteral("SELECT id, a, b FROM s") << QStringLiteral("id, a, b") << QString() << -1;
        QTest::newRow("OVERWRITE keeps the old values")
            << QStringList{"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c REAL DEFAULT 2.5, d TEXT)", halfThere}
            << QStringLiteral("SELECT id, a, b, c, d FROM s") << QStringLiteral("id, a, b, c, d") << QStringLiteral("OVERWRITE") << -1;
        // (an empty text and a zero are values, which overwrite)
        QTest::newRow("OVERWRITE with empty texts and zeros")
            << QStringList{"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c REAL DEFAULT 2.5, d TEXT)", halfThere}
            << QStringLiteral("SELECT id, CASE WHEN n % 4 = 0 THEN '' ELSE a END, CASE WHEN n % 6 = 0 THEN 0 ELSE b END, "
                              "CASE WHEN n % 8 = 0 THEN 0.0 ELSE c END, d FROM s")
            << QStringLiteral("id, a, b, c, d") << QStringLiteral("OVERWRITE") << -1;
        QTest::newRow("SKIP")
            << QStringList{"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c REAL DEFAULT 2.5, d TEXT)", halfThere}
            << QStringLiteral("SELECT id, a, b, c, d FROM s") << QStringLiteral("id, a, b, c, d") << QStringLiteral("SKIP") << -1;
        QTest::newRow("triggers")
            << QStringList{"CREATE TABLE t (id INTEGER PRIMARY KEY, a TEXT, b INTEGER, c REAL, d TEXT)", halfThere,
                           "CREATE TABLE log (what, id, a, b, c, d)",
                           "CREATE TRIGGER inserted AFTER INSERT ON t BEGIN "
                           "INSERT INTO log VALUES ('insert', new.id, new.a, new.b, new.c, new.d); END",
                           "CREATE TRIGGER updated AFTER UPDATE ON t BEGIN "
                           "INSERT INTO log VALUES ('update', new.id, new.a, new.b, new.c, new.d); END"}
            << QStringLiteral("SELECT id, a, b, c, d FROM s") << QStringLiteral("id, a, b, c, d") << QStringLiteral("OVERWRITE") << -1;
    }
    void intoSQLite()
    {
        QFETCH(QStringList, target);
        QFETCH(QString, select);
        QFETCH(QString, fields);
        QFETCH(QString, mode);
        QFETCH(int, inserts);
        REQUIRE_ODBC();
        const QString keys = mode.isEmpty() ? QString() : QStringLiteral("id");
        SQLiteFile source(SourceTable);
        for (const bool odbc : {false, true}) {
            SQLiteFile batched(target);
            SQLiteFile single(target);
            auto open = [odbc](const QString &path) -> std::unique_ptr<TConnection> {
                if (odbc) {
                    auto ado = std::make_unique<TConnectionADO>();
                    ado->SetPlainConnectionString(QStringLiteral("DRIVER={SQLite3};Database=") + path);
                    ado->Open();
                    return ado;
                }
                auto sqlite = std::make_unique<TConnectionSQLite>();
                sqlite->SetDatabaseName(path);
                sqlite->Open();
                return sqlite;
            };
            QString whole;
            {
                auto to = open(batched.Path());
                std::optional<SQLiteInserts> counted;
                if (!odbc)
                    counted.emplace(static_cast<TSqlConnection &>(*to).Database());
                whole = ImportWhole(*to, source.Path(), select, QStringLiteral("t"), fields, keys, mode);
                if (counted && inserts >= 0)
                    QCOMPARE(counted->Count(), inserts);
            }
            auto to = open(single.Path());
            QCOMPARE(whole, ImportOneByOne(*to, source.Path(), 40, select, QStringLiteral("t"), fields, keys, mode));
            to->Close();
            const QStringList rows = SQLiteDump(batched.Path());
            QCOMPARE(rows, SQLiteDump(single.Path()));
            QVERIFY(!rows.isEmpty());
        }
    }

    // Into MariaDB: the same, through the MySQL kind (rows as arrays, a
    // column left out given its default) and through MariaDB's ODBC driver
    // (rows as one INSERT, a column whose default is NULL given NULL).
    void intoMariaDB_data()
    {
        QTest::addColumn<QStringList>("target");   // %1: the tables' prefix
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("sqlMode");
        QTest::addColumn<int>("inserts");       // INSERT statements of the import whole through the MySQL kind; -1: not counted
        QTest::addColumn<int>("odbcInserts");   // and through ODBC
        QTest::addColumn<QString>("failure");   // a pattern in the first failing row's message (%1 the server's packet, %2 and 1,000 bytes)
        const QString all = QStringLiteral("SELECT id, a, b, c, d, e FROM s");
        const QString allFields = QStringLiteral("id, a, b, c, d, e");
        const QString strict = QStringLiteral("STRICT_TRANS_TABLES");
        const QString halfThere = QStringLiteral("INSERT INTO %1t (id, a, b, c, d) SELECT seq, 'old', -seq, -1.5, "
                                                 "'1999-12-31 23:59:59.999' FROM seq_2_to_40_step_2");
        QTest::newRow("NULLs in varying nullable columns")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40), b INT, c DOUBLE, d DATETIME(3), e BLOB) ENGINE=InnoDB"}
            << all << allFields << QString() << strict << 1 << 1 << QString();
        QTest::newRow("columns with defaults and a generated one")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40) DEFAULT 'none', b INT NOT NULL DEFAULT 7, "
                           "c DOUBLE DEFAULT 2.5, d DATETIME(3) DEFAULT '2001-02-03 04:05:06.700', e BLOB, "
                           "g INT AS (id * 2) VIRTUAL) ENGINE=InnoDB"}
            << QStringLiteral("SELECT id, a, b, c, d, e, z FROM s") << QStringLiteral("id, a, b, c, d, e, g") << QString() << strict
            << 1 << -1 << QString();
        QTest::newRow("an auto-increment key left out")
            << QStringList{"CREATE TABLE %1t (id INT AUTO_INCREMENT PRIMARY KEY, a VARCHAR(40), b INT) ENGINE=InnoDB"}
            << QStringLiteral("SELECT k, a, b FROM s") << QStringLiteral("id, a, b") << QString() << strict << 1 << -1 << QString();
        // (a row that gives DEFAULT computes it before the columns after it are set)
        QTest::newRow("a default computed from the row's other columns")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40) DEFAULT (CONCAT('b is ', b)), b INT, "
                           "c DOUBLE DEFAULT (id / 4)) ENGINE=InnoDB"}
            << QStringLiteral("SELECT id, a, b, c FROM s") << QStringLiteral("id, a, b, c") << QString() << strict << -1 << -1
            << QString();
        QTest::newRow("a NOT NULL column without a default")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40) NOT NULL, b INT) ENGINE=InnoDB"}
            << QStringLiteral("SELECT id, a, b FROM s") << QStringLiteral("id, a, b") << QString() << strict << -1 << -1
            << QStringLiteral("Field 'a' doesn't have a default value");
        QTest::newRow("a NOT NULL column without a default, not strict")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40) NOT NULL, b INT) ENGINE=InnoDB"}
            << QStringLiteral("SELECT id, a, b FROM s") << QStringLiteral("id, a, b") << QString() << QString() << 1 << -1 << QString();
        QTest::newRow("a failing row inside a batch")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40), b INT UNIQUE) ENGINE=InnoDB",
                           "INSERT INTO %1t VALUES (100, 'there', 100)"}
            << QStringLiteral("SELECT id, a, b FROM s") << QStringLiteral("id, a, b") << QString() << strict << -1 << -1
            << QStringLiteral("Duplicate entry '100' for key 'b'");
        QTest::newRow("OVERWRITE keeps the old values")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40), b INT DEFAULT 5, c DOUBLE, d DATETIME(3)) ENGINE=InnoDB",
                           halfThere}
            << QStringLiteral("SELECT id, a, b, c, d FROM s") << QStringLiteral("id, a, b, c, d") << QStringLiteral("OVERWRITE")
            << strict << -1 << -1 << QString();
        QTest::newRow("SKIP")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40), b INT DEFAULT 5, c DOUBLE, d DATETIME(3)) ENGINE=InnoDB",
                           halfThere}
            << QStringLiteral("SELECT id, a, b, c, d FROM s") << QStringLiteral("id, a, b, c, d") << QStringLiteral("SKIP") << strict
            << -1 << -1 << QString();
        QTest::newRow("triggers")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40), b INT DEFAULT 5, c DOUBLE, d DATETIME(3)) ENGINE=InnoDB",
                           halfThere, "CREATE TABLE %1log (what VARCHAR(10), id INT, a VARCHAR(40), b INT, c DOUBLE) ENGINE=InnoDB",
                           "CREATE TRIGGER %1inserted BEFORE INSERT ON %1t FOR EACH ROW "
                           "INSERT INTO %1log VALUES ('insert', NEW.id, NEW.a, NEW.b, NEW.c)",
                           "CREATE TRIGGER %1updated BEFORE UPDATE ON %1t FOR EACH ROW "
                           "INSERT INTO %1log VALUES ('update', NEW.id, NEW.a, NEW.b, NEW.c)"}
            << QStringLiteral("SELECT id, a, b, c FROM s") << QStringLiteral("id, a, b, c") << QStringLiteral("OVERWRITE") << strict
            << -1 << -1 << QString();
        QTest::newRow("Aria")
            << QStringList{"CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40) DEFAULT 'none', b INT, c DOUBLE) ENGINE=Aria"}
            << QStringLiteral("SELECT id, a, b, c FROM s") << QStringLiteral("id, a, b, c") << QString() << strict << 40 << 40
            << QString();
        // (the source's row 20 holds a value of the server's packet and 1,000 bytes)
        for (const char *engine : {"InnoDB", "Aria"}) {
            QTest::addRow("a value beyond the server's packet, %s", engine)
                << QStringList{QStringLiteral("CREATE TABLE %1t (id INT PRIMARY KEY, a VARCHAR(40), e LONGBLOB) ENGINE=") + engine}
                << QStringLiteral("SELECT id, a, e FROM s") << QStringLiteral("id, a, e") << QString() << strict << -1 << -1
                << QStringLiteral("Row 20 of the source was not written: its statement would take \\d+ bytes, more than the %1 bytes "
                                  "the server takes in one statement \\(max_allowed_packet\\); field 'e' holds %2 of them");
        }
    }
    void intoMariaDB()
    {
        QFETCH(QStringList, target);
        QFETCH(QString, select);
        QFETCH(QString, fields);
        QFETCH(QString, mode);
        QFETCH(QString, sqlMode);
        QFETCH(int, inserts);
        QFETCH(int, odbcInserts);
        QFETCH(QString, failure);
        REQUIRE_MARIADB();
        REQUIRE_ODBC();
        if (!m_db)
            m_db.emplace();
        const QString keys = mode.isEmpty() ? QString() : QStringLiteral("id");
        // the server's packet, for the source's value beyond it
        const qint64 packet = m_db->Rows(QStringLiteral("SELECT @@max_allowed_packet")).value(0).toLongLong();
        SQLiteFile source(SourceTable);
        if (failure.contains(QLatin1String("max_allowed_packet")))
            source.Exec(QStringLiteral("UPDATE s SET e = zeroblob(%1) WHERE n = 20").arg(packet + 1000));
        const QRegularExpression failing(failure.contains(QLatin1String("%1")) ? failure.arg(packet).arg(packet + 1000) : failure);
        for (const bool odbc : {false, true}) {
            for (const QString &prefix : {Batched, Single}) {
                DropTables(prefix);
                for (const QString &statement : target)
                    m_db->Exec(statement.arg(prefix));
            }
            auto to = MariaDBConnection(odbc);
            to->ExecSQL(QStringLiteral("SET SESSION sql_mode = '%1'").arg(sqlMode), {});
            const int before = SessionInserts(*to);
            const QString whole = ImportWhole(*to, source.Path(), select, Batched + QLatin1Char('t'), fields, keys, mode);
            const int counted = SessionInserts(*to) - before;
            if ((odbc ? odbcInserts : inserts) >= 0)
                QCOMPARE(counted, odbc ? odbcInserts : inserts);
            QCOMPARE(whole, ImportOneByOne(*to, source.Path(), 40, select, Single + QLatin1Char('t'), fields, keys, mode));
            QVERIFY2(failing.match(TOutcome::Of(whole).FirstError).hasMatch(), qPrintable(whole));
            to->Close();
            const QStringList rows = MariaDBDump(*m_db, Batched);
            QCOMPARE(rows, MariaDBDump(*m_db, Single));
            QVERIFY(!rows.isEmpty());
        }
    }

    // A connection the server ends ends the import's transaction, through
    // the MySQL kind and ODBC alike: the import stops at the first statement
    // after it (or before its commit), and its message says what stays:
    // nothing in a table whose rollback undoes the rows written before
    // (InnoDB), those rows in one that cannot (Aria), and maybe the row whose
    // statement the error cut off, which the server may have written first.
    void connectionLost_data()
    {
        QTest::addColumn<bool>("odbc");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("rows");   // of the source
        // when the server ends the connection: at the import's progress of
        // that percent (100 with 100 rows: after the last), or (-1) while it
        // writes the source's middle row
        QTest::addColumn<int>("killedAt");
        QTest::addColumn<QString>("result");   // %1: the rows the import wrote before the error, %2: and one more
        const QString noneKept = QStringLiteral("The database ended the transaction after an error; the import stopped and "
                                                "none of its rows were kept: ");
        const QString kept = QStringLiteral("The database ended the transaction after an error; the import stopped, and "
                                            "the table, which cannot roll back, keeps the %1 rows the import wrote before "
                                            "the error, or %2 if the database wrote the row the error cut off: ");
        for (const bool odbc : {false, true}) {
            const char *kind = odbc ? "ODBC" : "MySQL kind";
            // (half-way, after one of the InnoDB table's batches)
            QTest::addRow("%s, InnoDB, half-way", kind) << odbc << QStringLiteral("InnoDB") << 3000 << 50 << noneKept;
            QTest::addRow("%s, Aria, half-way", kind) << odbc << QStringLiteral("Aria") << 200 << 50 << kept;
            QTest::addRow("%s, Aria, while a row is written", kind) << odbc << QStringLiteral("Aria") << 200 << -1 << kept;
            QTest::addRow("%s, Aria, before the commit", kind)
                << odbc << QStringLiteral("Aria") << 100 << 100
                << QStringLiteral("The database ended the transaction before the import's rows were committed; the table, "
                                  "which cannot roll back, keeps the %1 rows the import wrote");
        }
    }
    void connectionLost()
    {
        QFETCH(bool, odbc);
        QFETCH(QString, engine);
        QFETCH(int, rows);
        QFETCH(int, killedAt);
        QFETCH(QString, result);
        REQUIRE_MARIADB();
        REQUIRE_ODBC();
        if (!m_db)
            m_db.emplace();
        SQLiteFile source({QStringLiteral("CREATE TABLE s (n INTEGER PRIMARY KEY, a TEXT)"),
                           QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < %1) "
                                          "INSERT INTO s SELECT n, 'row ' || n FROM r")
                               .arg(rows)});
        m_db->Exec(QStringLiteral("CREATE OR REPLACE TABLE lost (id INT PRIMARY KEY, a VARCHAR(40)) ENGINE=") + engine);
        // (the row stays in the table: its trigger runs after it is written)
        if (killedAt < 0)
            m_db->Exec(QStringLiteral("CREATE TRIGGER lost_ends AFTER INSERT ON lost FOR EACH ROW "
                                      "IF NEW.id = %1 THEN KILL CONNECTION CONNECTION_ID(); END IF")
                           .arg(rows / 2));
        auto to = MariaDBConnection(odbc);
        std::unique_ptr<TDataSet> id(to->CreateQuery(nullptr, QStringLiteral("SELECT CONNECTION_ID()"), {}));
        id->Open();
        QString connection = id->Fields().Fields(0)->AsString();
        id.reset();
        OnImportProgress = [&](int percent) {
            if (killedAt >= 0 && percent >= killedAt && !connection.isEmpty())
                m_db->Exec(QStringLiteral("KILL CONNECTION ") + std::exchange(connection, QString()));
        };
        const QString said = ImportWhole(*to, source.Path(), QStringLiteral("SELECT n, a FROM s"), QStringLiteral("lost"),
                                         QStringLiteral("id, a"), QString(), QString());
        OnImportProgress = nullptr;
        to->Close();
        const int kept = m_db->Rows(QStringLiteral("SELECT COUNT(*) FROM lost")).value(0).toInt();
        // the row written while the connection ended is not among those the import knows it wrote
        const int written = killedAt < 0 ? kept - 1 : kept;
        QVERIFY2(said.startsWith(result.contains(QLatin1String("%2")) ? result.arg(written).arg(written + 1)
                                 : result.contains(QLatin1String("%1")) ? result.arg(written) : result),
                 qPrintable(said));
        if (engine == QLatin1String("InnoDB"))
            QCOMPARE(kept, 0);
        else if (killedAt == 50)
            QVERIFY2(kept > 0 && kept < rows, qPrintable(QString::number(kept)));
        else
            QCOMPARE(kept, killedAt < 0 ? rows / 2 : rows);
        m_db->Exec(QStringLiteral("DROP TABLE lost"));
    }

    // A row whose statement would carry more than the server's packet is not
    // sent: it fails alone, named with the limit, and the import goes on.
    void rowBeyondThePacket_data()
    {
        QTest::addColumn<bool>("odbc");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("column");   // the type of the source's column e, and of the target's
        QTest::addColumn<QString>("value");    // the source's value of e in row 500, of %1 bytes
        QTest::addColumn<double>("share");     // those bytes: this share of the server's packet, and one
        QTest::addColumn<int>("sent");         // the bytes the statement carries for each of them
        for (const bool odbc : {false, true}) {
            for (const char *engine : {"InnoDB", "Aria"})
                QTest::addRow("%s, %s", odbc ? "ODBC" : "MySQL kind", engine)
                    << odbc << QString::fromLatin1(engine) << QStringLiteral("BLOB|LONGBLOB") << QStringLiteral("zeroblob(%1)") << 1.0 << 1;
        }
        // a text of characters of three bytes each: fewer characters than
        // the packet has bytes, but not its statement
        for (const char *type : {"TEXT", "VARCHAR(20)"}) {
            QTest::addRow("MySQL kind, a text of three bytes a character, %s", type)
                << false << QStringLiteral("InnoDB") << QString::fromLatin1(type) + QStringLiteral("|LONGTEXT")
                << QStringLiteral("replace(printf('%.*c', %1, 'x'), 'x', '€')") << 0.4 << 3;
        }
    }
    void rowBeyondThePacket()
    {
        QFETCH(bool, odbc);
        QFETCH(QString, engine);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(double, share);
        QFETCH(int, sent);
        REQUIRE_MARIADB();
        REQUIRE_ODBC();
        if (!m_db)
            m_db.emplace();
        const qint64 packet = m_db->Rows(QStringLiteral("SELECT @@max_allowed_packet")).value(0).toLongLong();
        const qint64 size = qint64(double(packet) * share) + 1;
        SQLiteFile source({QStringLiteral("CREATE TABLE s (n INTEGER PRIMARY KEY, a TEXT, e %1)")
                               .arg(column.section(QLatin1Char('|'), 0, 0)),
                           QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000) "
                                          "INSERT INTO s SELECT n, 'row ' || n, CASE n WHEN 500 THEN %1 END FROM r")
                               .arg(value.arg(size))});
        m_db->Exec(QStringLiteral("CREATE OR REPLACE TABLE big (id INT PRIMARY KEY, a VARCHAR(40), e %1) ENGINE=%2")
                       .arg(column.section(QLatin1Char('|'), 1), engine));
        auto to = MariaDBConnection(odbc);
        const QString said = ImportWhole(*to, source.Path(), QStringLiteral("SELECT n, a, e FROM s"), QStringLiteral("big"),
                                         QStringLiteral("id, a, e"), QString(), QString());
        QVERIFY2(said.startsWith(QStringLiteral("999 rows imported, 1 rows failed; the first failed with: Row 500 of the source was "
                                                "not written: its statement would take ")),
                 qPrintable(said));
        QVERIFY2(said.endsWith(QStringLiteral(" bytes, more than the %1 bytes the server takes in one statement "
                                              "(max_allowed_packet); field 'e' holds %2 of them")
                                   .arg(packet)
                                   .arg(size * sent)),
                 qPrintable(said));
        // the connection goes on
        QVERIFY(SessionInserts(*to) > 0);
        to->Close();
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT COUNT(*), CAST(SUM(id) AS CHAR), COUNT(e) FROM big")),
                 QStringList{QStringLiteral("999|%1|0").arg(1000 * 1001 / 2 - 500)});
        m_db->Exec(QStringLiteral("DROP TABLE big"));
    }

    // An overwrite's UPDATE carries the row's key twice, in its SET and its
    // WHERE: a row whose values are just within the server's packet, but not
    // its UPDATE, fails alone and the import goes on, where an append writes
    // the same row.
    void rowNearThePacket_data()
    {
        QTest::addColumn<bool>("odbc");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("mode");
        for (const bool odbc : {false, true}) {
            for (const char *engine : {"InnoDB", "Aria"}) {
                for (const char *mode : {"", "OVERWRITE"})
                    QTest::addRow("%s, %s, %s", odbc ? "ODBC" : "MySQL kind", engine, *mode ? mode : "APPEND")
                        << odbc << QString::fromLatin1(engine) << QString::fromLatin1(mode);
            }
        }
    }
    void rowNearThePacket()
    {
        QFETCH(bool, odbc);
        QFETCH(QString, engine);
        QFETCH(QString, mode);
        REQUIRE_MARIADB();
        REQUIRE_ODBC();
        if (!m_db)
            m_db.emplace();
        const qint64 packet = m_db->Rows(QStringLiteral("SELECT @@max_allowed_packet")).value(0).toLongLong();
        // keys of 500 characters; row 10's bytes: the packet less what the
        // INSERT of the row carries besides them
        const qint64 size = packet - 538;
        SQLiteFile source({QStringLiteral("CREATE TABLE s (n INTEGER PRIMARY KEY, a TEXT, e BLOB)"),
                           QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 20) "
                                          "INSERT INTO s SELECT n, printf('%0500d', n), CASE n WHEN 10 THEN zeroblob(%1) END FROM r")
                               .arg(size)});
        m_db->Exec(QStringLiteral("CREATE OR REPLACE TABLE near (a VARCHAR(500) PRIMARY KEY, e LONGBLOB) ENGINE=") + engine);
        const bool overwrite = !mode.isEmpty();
        if (overwrite)
            m_db->Exec(QStringLiteral("INSERT INTO near VALUES (LPAD('10', 500, '0'), NULL)"));
        auto to = MariaDBConnection(odbc);
        const QString said = ImportWhole(*to, source.Path(), QStringLiteral("SELECT a, e FROM s"), QStringLiteral("near"),
                                         QStringLiteral("a, e"), overwrite ? QStringLiteral("a") : QString(), mode);
        if (overwrite) {
            QVERIFY2(said.startsWith(QStringLiteral("19 rows imported, 1 rows failed; the first failed with: Row 10 of the source "
                                                    "was not written: its statement would take ")),
                     qPrintable(said));
            QVERIFY2(said.endsWith(QStringLiteral(" bytes, more than the %1 bytes the server takes in one statement "
                                                  "(max_allowed_packet); field 'e' holds %2 of them")
                                       .arg(packet)
                                       .arg(size)),
                     qPrintable(said));
        } else {
            QCOMPARE(said, QStringLiteral("20"));
        }
        // the connection goes on
        QVERIFY(SessionInserts(*to) > 0);
        to->Close();
        QCOMPARE(m_db->Rows(QStringLiteral("SELECT COUNT(*), SUM(LENGTH(e)), SUM(a = LPAD(10, 500, '0')) FROM near")),
                 QStringList{QStringLiteral("20|%1|1").arg(overwrite ? QStringLiteral("NULL") : QString::number(size))});
        m_db->Exec(QStringLiteral("DROP TABLE near"));
    }
};

QTEST_MAIN(TestImportBatches)
#include "tst_importbatches.moc"
