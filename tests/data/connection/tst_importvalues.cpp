// Values an IMPORT copies from MariaDB and Firebird into SQLite keep their
// value, and text columns get one form of them whatever the user's locale:
// the imports run in a child process under a German and under the C locale,
// and the sqlite3 client reads what each stored.
#include "app/importrunner.h"
#include "data/connection/connection.h"
#include "data/kinds/ado/connectionado.h"
#include "data/kinds/ib/connectionib.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "app/datapath.h"
#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"
#include "support/firebirdfile.h"
#include "support/mariadbconnection.h"
#include "support/sqlitefile.h"
#include "support/savedfiles.h"
#include "support/temporaryhome.h"
#include "support/testservers.h"
#include "support/tooloutput.h"

#include <QtSql>
#include <QtTest>

#include <clocale>
#include <functional>
#include <optional>

namespace {

// Name of the environment variable that switches this executable into its child role: main runs
// the imports instead of the tests when it is set, and its value is the folder the child works in.
// ImportUnder sets it.
const char ChildFolder[] = "TARVEL_IMPORT_VALUES_CHILD";

// The declared types of the target's columns, one table each.
const QStringList DeclaredTypes{"TEXT", "VARCHAR(40)", "DATE", "DATETIME", "REAL", "NUMERIC", "DECIMAL(30,10)",
                                "INTEGER", "BLOB", ""};
// The source's value columns: a date, a date-time, a date-time at midnight, a float, a decimal.
const QStringList ValueColumns{"D", "S", "M", "R", "A"};
// The saved connections of the sources.
const QStringList Sources{"maria", "fire"};

// Each source gets its own SQLite file in the folder. For example, folder "/h/de_DE.UTF-8" and
// source "maria" give "/h/de_DE.UTF-8/maria.db". ImportUnder creates its tables, the child imports
// into it, and Stored reads it back.
QString TargetPath(const QString &folder, const QString &source)
{
    return folder + QLatin1Char('/') + source + QStringLiteral(".db");
}

// The child: every value column of each source imported into each table of
// its target, column by column, so that a value a column type refuses
// leaves only its own cell empty. Writes what locale it ran under, and what
// each import said.
int ImportUnderTheLocale(const QString &folder)
{
    // The child is a fresh process, so it registers the connection kinds itself before any IMPORT
    // names a connection.
    RegisterConnections();
    QFile locale(folder + QStringLiteral("/locale.txt"));
    QFile outcomes(folder + QStringLiteral("/outcomes.txt"));
    // Exit code 2 tells the parent that the child failed; ImportUnder then reports the failure
    // instead of a folder.
    if (!locale.open(QIODevice::WriteOnly) || !outcomes.open(QIODevice::WriteOnly))
        return 2;
    // Records Qt-side FormatSettings' decimal separator, a space, then the C library's LC_NUMERIC
    // locale name. setlocale with nullptr only queries the locale. The parent expects ",
    // de_DE.UTF-8" or ". C.UTF-8" here.
    locale.write(QString(FormatSettings().DecimalSeparator).toUtf8() + ' ' + std::setlocale(LC_NUMERIC, nullptr));
    locale.close();
    for (const QString &source : Sources) {
        // One SQLite connection per source, kept open across all its imports; tables t0 to t9
        // already exist, made by ImportUnder.
        TConnectionSQLite target;
        target.SetDatabaseName(TargetPath(folder, source));
        target.Open();
        for (int t = 0; t < DeclaredTypes.size(); ++t) {
            for (const QString &column : ValueColumns) {
                // The two-argument arg fills %1 with the column and %2 with the source, and the
                // later arg(t) fills %3. For column "D", source "maria" and t 2, this imports
                // "SELECT ID, D FROM SRC" from connection maria into t2 with key id, lines joined
                // by CRLF.
                const QString statement = QStringLiteral("IMPORT SELECT ID, %1 FROM SRC\r\nFROM CONNECTION %2\r\nINTO t%3\r\n"
                                                         "FIELDS id, %1\r\nKEY FIELDS id\r\nMODE OVERWRITE")
                                              .arg(column, source)
                                              .arg(t);
                QString outcome;
                try {
                    // A successful import records the count RunImportStatement returns, as text.
                    outcome = QString::number(RunImportStatement(statement, {}, target));
                } catch (const Exception &e) {
                    // the rows written and failed; the first error's text has numbers in the user's format
                    outcome = e.message().section(QStringLiteral("; the first"), 0, 0);
                }
                // One line per import, for example "fire t7 D: <outcome>". The parent compares
                // these files line by line between the two locales.
                outcomes.write(QStringLiteral("%1 t%2 %3: %4\n").arg(source).arg(t).arg(column, outcome).toUtf8());
            }
        }
        target.Close();
    }
    // Flushing reports whether the outcomes reached the file; a failed flush becomes exit code 2,
    // like a failed open.
    return outcomes.flush() ? 0 : 2;
}

} // namespace

// Runs all its slots against one MariaDB database and one Firebird file made in initTestCase. The
// first test also drives this same executable as a child process under two locales.
class TestImportValues : public QObject
{
    Q_OBJECT
private:
    // These helpers are optional so they are only built after initTestCase's requirement checks.
    // cleanupTestCase resets them in reverse order of creation.
    std::optional<TemporaryHome> m_home;
    std::optional<MariaDBDatabase> m_maria;
    std::optional<FirebirdFile> m_firebird;

    // The connection to the test's MariaDB database, its password saved.
    void Connect(TConnectionMySQL &maria) const { ConnectTo(maria, *m_maria); }

    // The connection to the test's MariaDB database through its ODBC driver.
    std::unique_ptr<TConnection> MariaDBThroughOdbc() const { return MariaDBConnection(*m_maria, true); }

    // A connection to a SQLite file: the SQLite kind's, or through SQLite's ODBC driver.
    static std::unique_ptr<TConnection> SQLiteConnection(const QString &path, bool odbc)
    {
        // Builds an ADO connection whose plain connection string names the SQLite3 ODBC driver and
        // the file.
        if (odbc) {
            auto ado = std::make_unique<TConnectionADO>();
            ado->SetPlainConnectionString(QStringLiteral("DRIVER={SQLite3};Database=") + path);
            return ado;
        }
        auto lite = std::make_unique<TConnectionSQLite>();
        lite->SetDatabaseName(path);
        return lite;
    }

    // Runs the child under the locale (LANG, nothing set above it) into a fresh folder.
    QString ImportUnder(const QString &lang)
    {
        // The folder is named after the locale, so the German and C runs each write their own
        // targets, locale.txt and outcomes.txt.
        const QString folder = m_home->filePath(lang);
        QDir().mkpath(folder);
        for (const QString &source : Sources) {
            // The name "make" is reused on each pass of the loop, so the connection must be fully
            // removed before the next addDatabase.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make"));
            db.setDatabaseName(TargetPath(folder, source));
            if (!db.open())
                return db.lastError().text();
            for (int t = 0; t < DeclaredTypes.size(); ++t) {
                QString columns;
                for (const QString &column : ValueColumns)
                    columns += QStringLiteral(", %1 %2").arg(column.toLower(), DeclaredTypes.at(t));
                // For example, t 2 gives "CREATE TABLE t2 (id INTEGER PRIMARY KEY, d DATE, s DATE,
                // m DATE, r DATE, a DATE)". Table names t0 to t9 match the child's "INTO t%3".
                db.exec(QStringLiteral("CREATE TABLE t%1 (id INTEGER PRIMARY KEY%2)").arg(t).arg(columns));
            }
            db.close();
            // The handle is dropped before removeDatabase, which warns and leaves the connection
            // in place while a QSqlDatabase still uses it.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("make"));
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing every LC_ variable, LC_ALL included, leaves LANG alone to choose the child's
        // locale, so the run is German or C regardless of the caller's environment.
        for (const QString &variable : environment.keys()) {
            if (variable.startsWith(QLatin1String("LC_")))
                environment.remove(variable);
        }
        environment.insert(QStringLiteral("LANG"), lang);
        // Setting this variable makes main run ImportUnderTheLocale on this folder instead of the
        // test slots.
        environment.insert(QString::fromLatin1(ChildFolder), folder);
        child.setProcessEnvironment(environment);
        // The child's standard error shows up in the test's output, so its failures can be read.
        // Standard output stays captured and unread.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this same test executable with no arguments; only the environment makes it the
        // child.
        child.start(QCoreApplication::applicationFilePath(), {});
        // Waits up to 300000 ms, five minutes. A timeout, crash or non-zero exit returns an error
        // text instead of a folder. The caller's isDir check then fails and prints that text.
        if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return QStringLiteral("the child under %1 failed (%2)").arg(lang).arg(child.exitCode());
        return folder;
    }

    // What the sqlite3 client reads from every table of a target: each value's storage class and SQL literal.
    static QString Stored(const QString &path)
    {
        // Builds one sqlite3 script with a SELECT per table, so a single client run reads all ten
        // tables.
        QString select;
        for (int t = 0; t < DeclaredTypes.size(); ++t) {
            QStringList values;
            for (const QString &column : ValueColumns)
                values << QStringLiteral("typeof(%1) || ' ' || quote(%1)").arg(column.toLower());
            // For t 0 this is "SELECT 'TEXT', id, typeof(d) || ' ' || quote(d), ... FROM t0 ORDER
            // BY id;". In sqlite3's default list mode it prints rows like "TEXT|1|text
            // '1980-02-29'|..." with three rows per table, in table order.
            select += QStringLiteral("SELECT '%1', id, %2 FROM t%3 ORDER BY id;\n")
                          .arg(DeclaredTypes.at(t), values.join(QStringLiteral(", ")))
                          .arg(t);
        }
        // The script goes to the sqlite3 client on its standard input. Reading with the client,
        // not the program's own driver, shows what the file actually holds.
        return ToolOutput(QStringLiteral("sqlite3"), {path}, select.toUtf8());
    }

private slots:
    void initTestCase()
    {
        // Connection kinds are registered before the saved connections below are written.
        RegisterConnections();
        REQUIRE_MARIADB();
        REQUIRE_FIREBIRD();
        // The temporary home is made first; ImportUnder creates its locale folders inside it.
        m_home.emplace();
        m_maria.emplace();
        // Both sources get an SRC table with the same IDs and column names D, S, M, R and A. This
        // is what the child's "SELECT ID, <column> FROM SRC" expects from either connection.
        m_maria->Exec(QStringLiteral("CREATE TABLE SRC (ID INT PRIMARY KEY, D DATE, S DATETIME, M DATETIME, R DOUBLE, "
                                     "A DECIMAL(30,10))"));
        // The values cover a leap day, a year before 1000, date-times at midnight, a float of
        // 1e300, and decimals using every digit of DECIMAL(30,10).
        m_maria->Exec(QStringLiteral(
            "INSERT INTO SRC VALUES (1, '1980-02-29', '2024-01-05 13:45:10', '2000-01-01 00:00:00', 1.5, "
            "'12345678.1234567891'), (2, '2024-12-31', '1999-12-31 23:59:59', '1970-01-01 00:00:00', 99999999.99, "
            "'-99999999.0000000001'), (3, '0999-03-01', '2000-03-01 00:00:01', '2038-01-19 00:00:00', 1e300, "
            "'0.0000000001')"));
        // Firebird's A is NUMERIC(18,4), so its decimals differ from MariaDB's. The other columns
        // hold the same values.
        m_firebird.emplace(QStringList{
            QStringLiteral("CREATE TABLE SRC (ID INTEGER NOT NULL PRIMARY KEY, D DATE, S TIMESTAMP, M TIMESTAMP, "
                           "R DOUBLE PRECISION, A NUMERIC(18,4))"),
            QStringLiteral("INSERT INTO SRC VALUES (1, '1980-02-29', '2024-01-05 13:45:10', '2000-01-01 00:00:00', 1.5, "
                           "12345678901234.5678)"),
            QStringLiteral("INSERT INTO SRC VALUES (2, '2024-12-31', '1999-12-31 23:59:59', '1970-01-01 00:00:00', "
                           "99999999.99, -99999999999999.9999)"),
            QStringLiteral("INSERT INTO SRC VALUES (3, '0999-03-01', '2000-03-01 00:00:01', '2038-01-19 00:00:00', 1e300, "
                           "0.0001)")});
        // The saved connection "maria" is written to the data path as a .tvlnk file of CRLF-joined
        // lines. Its file name matches the name used in the child's "FROM CONNECTION maria".
        TConnectionMySQL maria;
        Connect(maria);
        WriteFile(GetDataPath() + QStringLiteral("maria.tvlnk"), SavedConnectionLines(maria).join(QStringLiteral("\r\n")).toUtf8());
        // The saved "fire" connection names the test's Firebird file as SYSDBA, with the password
        // saved, so the child can open it unattended.
        TConnectionIB fire;
        fire.SetDatabaseName(m_firebird->Path());
        fire.SetUserName(QStringLiteral("SYSDBA"));
        fire.SetSavePassword(true);
        WriteFile(GetDataPath() + QStringLiteral("fire.tvlnk"), SavedConnectionLines(fire).join(QStringLiteral("\r\n")).toUtf8());
    }
    void cleanupTestCase()
    {
        // Released in reverse order of creation.
        m_firebird.reset();
        m_maria.reset();
        m_home.reset();
    }

    // Under both locales every target holds the same storage classes and
    // values; a text column holds ISO dates and date-times (midnight kept)
    // and numbers with "." and every digit.
    void sameValuesUnderEveryLocale_data()
    {
        // The texts are the first three rows Stored prints, the TEXT table t0, in sqlite3's
        // '|'-separated form.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("texts");
        // For example, MariaDB's 12345678.1234567891 rounds to 12345678 and -99999999.0000000001
        // to -99999999. Firebird's 12345678901234.5678 rounds to 12345678901235 and
        // -99999999999999.9999 to -100000000000000.
        QTest::addColumn<QStringList>("integers");   // the decimals in an INTEGER column, rounded
        QTest::newRow("MariaDB") << "maria"
                                 << QStringList{
                                        "TEXT|1|text '1980-02-29'|text '2024-01-05 13:45:10'|text '2000-01-01 00:00:00'|text '1.5'|text '12345678.1234567891'",
                                        "TEXT|2|text '2024-12-31'|text '1999-12-31 23:59:59'|text '1970-01-01 00:00:00'|text '99999999.99'|text '-99999999.0000000001'",
                                        "TEXT|3|text '0999-03-01'|text '2000-03-01 00:00:01'|text '2038-01-19 00:00:00'|text '1e+300'|text '0.0000000001'"}
                                 << QStringList{"integer 12345678", "integer -99999999", "integer 0"};
        QTest::newRow("Firebird") << "fire"
                                  << QStringList{
                                         "TEXT|1|text '1980-02-29'|text '2024-01-05 13:45:10'|text '2000-01-01 00:00:00'|text '1.5'|text '12345678901234.5678'",
                                         "TEXT|2|text '2024-12-31'|text '1999-12-31 23:59:59'|text '1970-01-01 00:00:00'|text '99999999.99'|text '-99999999999999.9999'",
                                         "TEXT|3|text '0999-03-01'|text '2000-03-01 00:00:01'|text '2038-01-19 00:00:00'|text '1e+300'|text '0.0001'"}
                                  << QStringList{"integer 12345678901235", "integer -100000000000000", "integer 0"};
    }
    void sameValuesUnderEveryLocale()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, integers);
        // These are static, so both child runs happen once, on the first data row, and serve both
        // rows; each child imports from both sources anyway. If a run fails, the error text is
        // kept, and every row then fails its isDir check.
        static QString german;
        static QString plain;
        if (german.isEmpty()) {
            german = ImportUnder(QStringLiteral("de_DE.UTF-8"));
            plain = ImportUnder(QStringLiteral("C.UTF-8"));
        }
        QVERIFY2(QFileInfo(german).isDir(), qPrintable(german));
        QVERIFY2(QFileInfo(plain).isDir(), qPrintable(plain));
        // the German run read its numbers with a decimal comma, in Qt and in the C library
        QCOMPARE(ReadFile(german + QStringLiteral("/locale.txt")), QByteArray(", de_DE.UTF-8"));
        QCOMPARE(ReadFile(plain + QStringLiteral("/locale.txt")), QByteArray(". C.UTF-8"));
        // the same rows failed in both (a date is no integer)
        QCOMPARE(QString::fromUtf8(ReadFile(german + QStringLiteral("/outcomes.txt"))).split(QLatin1Char('\n')),
                 QString::fromUtf8(ReadFile(plain + QStringLiteral("/outcomes.txt"))).split(QLatin1Char('\n')));

        // Both locales' files for this source must read the same through sqlite3, every table and
        // storage class included.
        const QString stored = Stored(TargetPath(german, source));
        QCOMPARE(stored, Stored(TargetPath(plain, source)));
        const QStringList rows = stored.split(QLatin1Char('\n'));
        QCOMPARE(rows.mid(0, 3), texts);
        // VARCHAR holds the same texts; DATE and DATETIME the same dates (the
        // numbers there are SQLite's: NUMERIC affinity makes them REALs)
        for (int t = 1; t < 4; ++t) {
            const QString type = DeclaredTypes.at(t);
            for (int r = 0; r < 3; ++r) {
                // The expected row is the TEXT row with its type label swapped. For example,
                // "TEXT|1|..." becomes "DATE|1|...".
                const QString expected = QString(texts.at(r)).replace(QStringLiteral("TEXT|"), type + QLatin1Char('|'));
                // VARCHAR compares all seven fields: type, id and five values. DATE and DATETIME
                // compare only the first five: type, id, D, S and M. Their R and A hold SQLite's
                // numbers, not text.
                const int compared = t == 1 ? 7 : 5;
                QCOMPARE(rows.at(t * 3 + r).section(QLatin1Char('|'), 0, compared - 1),
                         expected.section(QLatin1Char('|'), 0, compared - 1));
            }
        }
        // This is 7. Its rows are 21 to 23, and field 6 is A after type, id, D, S, M and R.
        const int integerTable = int(DeclaredTypes.indexOf(QStringLiteral("INTEGER")));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(rows.at(integerTable * 3 + r).section(QLatin1Char('|'), 6, 6), integers.at(r));
    }

    // The import wizard's new table on each kind holds the values of a
    // source of every kind of column: its CREATE TABLE runs, and the rows
    // imported into it read back as they were.
    void newTablesHoldTheSourcesValues_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("rows");
        // Each row joins ID, W, F, N, D, T, S, V, X and B with '|'. MariaDB reads times to six
        // fractional digits and B as hex.
        QTest::newRow("MariaDB") << "maria"
                                 << QStringList{"1|65535|99999999.99|12345678901234.5678|1980-02-29|23:59:58.125000|"
                                                "2000-01-01 00:00:00.250000|Größe|long text|00FF",
                                                "2|0|1e300|-0.0001|NULL|NULL|NULL|NULL|NULL|NULL"};
        QTest::newRow("Firebird") << "fire"
                                  << QStringList{"1|65535|99999999.98999999|12345678901234.5678|1980-02-29|23:59:58.1250|"
                                                 "2000-01-01 00:00:00.2500|Größe|long text|00FF",
                                                 "2|0|1.000000000000000e+300|-0.0001|NULL|NULL|NULL|NULL|NULL|NULL"};
        // SQLite keeps a decimal of NUMERIC affinity as a REAL
        QTest::newRow("SQLite") << "lite"
                                << QStringList{"1|65535|99999999.99|12345678901234.6|1980-02-29|23:59:58.125|"
                                               "2000-01-01 00:00:00.250|Größe|long text|00FF",
                                               "2|0|1.0e+300|-0.0001|NULL|NULL|NULL|NULL|NULL|"};
    }
    void newTablesHoldTheSourcesValues()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, rows);
        // KINDS is created if absent and emptied on each run, so every data row starts from the
        // same two rows.
        m_maria->Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS KINDS (ID INT PRIMARY KEY, W SMALLINT UNSIGNED, F DOUBLE, "
                                     "N DECIMAL(18,4), D DATE, T TIME(3), S DATETIME(3), V VARCHAR(10), X TEXT, B BLOB)"));
        m_maria->Exec(QStringLiteral("DELETE FROM KINDS"));
        // Row 1 fills every kind of column. Row 2 keeps a zero, 1e300 and a small negative
        // decimal, and leaves the rest NULL.
        m_maria->Exec(QStringLiteral("INSERT INTO KINDS VALUES (1, 65535, 99999999.99, 12345678901234.5678, '1980-02-29', "
                                     "'23:59:58.125', '2000-01-01 00:00:00.25', 'Größe', 'long text', x'00FF'), "
                                     "(2, 0, 1e300, -0.0001, NULL, NULL, NULL, NULL, NULL, NULL)"));
        TConnectionMySQL maria;
        Connect(maria);
        maria.Open();
        // The source is one MariaDB query over KINDS; every target kind imports from it.
        std::unique_ptr<TDataSet> source(maria.CreateQuery(nullptr, QStringLiteral("SELECT * FROM KINDS ORDER BY ID"), {}));
        source->Open();

        const QString fields = QStringLiteral("ID, W, F, N, D, T, S, V, X, B");
        // A fresh Firebird file exists only for the Firebird target, and is released when this
        // test ends.
        std::optional<FirebirdFile> firebird;
        QTemporaryDir dir;
        std::unique_ptr<TConnection> target;
        QString select;
        if (kind == QLatin1String("maria")) {
            target = std::make_unique<TConnectionMySQL>();
            // The target takes the source connection's settings, so NEWT is created in the test's
            // MariaDB database and read back through m_maria.
            target->Assign(maria);
            // Casting to CHAR reads the stored decimals, times and date-times as the server's own
            // text, not through a driver's types.
            select = QStringLiteral("SELECT ID, W, CAST(F AS CHAR), CAST(N AS CHAR), CAST(D AS CHAR), CAST(T AS CHAR), "
                                    "CAST(S AS CHAR), V, X, HEX(B) FROM NEWT ORDER BY ID");
        } else if (kind == QLatin1String("fire")) {
            firebird.emplace();
            auto fire = std::make_unique<TConnectionIB>();
            fire->SetDatabaseName(firebird->Path());
            fire->SetUserName(QStringLiteral("SYSDBA"));
            fire->SetSavePassword(true);
            target = std::move(fire);
        } else {
            auto lite = std::make_unique<TConnectionSQLite>();
            WriteFile(dir.filePath(QStringLiteral("t.db")), QByteArray());   // an empty file is a new database
            lite->SetDatabaseName(dir.filePath(QStringLiteral("t.db")));
            target = std::move(lite);
            select = QStringLiteral("SELECT ID, W, F, N, D, T, S, V, X, hex(B) FROM NEWT ORDER BY ID");
        }
        target->Open();
        // The CREATE TABLE is built by the target from the source dataset's columns. Running it
        // shows the generated statement is valid on that kind.
        const QString create = target->GetCreateTableSQL(QStringLiteral("NEWT"), *source);
        target->ExecSQL(create, {});
        // The source is put on its first row before the copy. ImportData must report both rows
        // written.
        source->First();
        QCOMPARE(target->ImportData(*source, QStringLiteral("NEWT"), fields, QString(), QString()), 2);
        target->Close();
        QStringList stored;
        if (kind == QLatin1String("maria")) {
            stored = m_maria->Rows(select);
            // NEWT is dropped so the next MariaDB row can create it again.
            m_maria->Exec(QStringLiteral("DROP TABLE NEWT"));
        } else if (kind == QLatin1String("fire")) {
            // isql-fb reads the decimals whole, where Qt's driver would go through a double
            const QStringList lines = QString::fromUtf8(firebird->Isql(
                "SET LIST ON; SELECT ID, W, CAST(F AS VARCHAR(30)) F, CAST(N AS VARCHAR(30)) N, D, T, S, V, "
                "CAST(X AS VARCHAR(30)) X, CAST(B AS VARCHAR(10) CHARACTER SET OCTETS) B FROM NEWT ORDER BY ID;"))
                                          .split(QLatin1Char('\n'));
            // With SET LIST ON, isql prints each column as "NAME value" on its own line, with a
            // blank line between records.
            QStringList values;
            for (const QString &line : lines) {
                const QString trimmed = line.trimmed();
                if (trimmed.isEmpty()) {
                    if (!values.isEmpty())
                        stored << values.join(QLatin1Char('|'));
                    values.clear();
                    continue;
                }
                // Everything after the first space is the value. For example, "F
                // 99999999.98999999" gives "99999999.98999999". "<null>" becomes NULL, as the
                // other kinds print it.
                const QString value = trimmed.section(QLatin1Char(' '), 1).trimmed();
                values << (value == QLatin1String("<null>") ? QStringLiteral("NULL") : value);
            }
            // The last record may end without a blank line, so it is flushed after the loop.
            if (!values.isEmpty())
                stored << values.join(QLatin1Char('|'));
        } else {
            // -nullvalue NULL makes sqlite3 print SQL NULLs as "NULL", matching the other kinds.
            // hex(B) still gives an empty string for a NULL blob.
            stored = ToolOutput(QStringLiteral("sqlite3"),
                                {QStringLiteral("-nullvalue"), QStringLiteral("NULL"), dir.filePath(QStringLiteral("t.db"))},
                                select.toUtf8())
                         .trimmed()
                         .split(QLatin1Char('\n'));
        }
        QCOMPARE(stored, rows);
        // The dataset is released before the connection it came from is closed.
        source.reset();
        maria.Close();
    }

    // A decimal the source computes, whose digits the catalogue does not
    // know, gets a new table's column as wide as its type: every digit lands.
    void newTablesHoldComputedDecimals()
    {
        TConnectionIB fire;
        fire.SetDatabaseName(m_firebird->Path());
        fire.SetUserName(QStringLiteral("SYSDBA"));
        fire.SetSavePassword(true);
        fire.Open();
        // Adding 0 turns the NUMERIC(18,4) column into a computed value, so its column no longer
        // comes straight from a table.
        std::unique_ptr<TDataSet> source(fire.CreateQuery(nullptr, QStringLiteral("SELECT ID, A + 0 AS A FROM SRC ORDER BY ID"), {}));
        source->Open();
        TConnectionMySQL maria;
        Connect(maria);
        maria.Open();
        // MariaDB's new table is built from that computed column. The three expected values then
        // need their full width and four decimals.
        maria.ExecSQL(maria.GetCreateTableSQL(QStringLiteral("NEWD"), *source), {});
        QCOMPARE(maria.ImportData(*source, QStringLiteral("NEWD"), QStringLiteral("ID, A"), QString(), QString()), 3);
        maria.Close();
        QCOMPARE(m_maria->Rows(QStringLiteral("SELECT ID, CAST(A AS CHAR) FROM NEWD ORDER BY ID")),
                 (QStringList{"1|12345678901234.5678", "2|-99999999999999.9999", "3|0.0001"}));
        m_maria->Exec(QStringLiteral("DROP TABLE NEWD"));
    }

    // A MySQL TIME beyond a day or negative, which the program holds as its
    // text, is imported into a MariaDB TIME column as the server held it,
    // straight and through ODBC, under a locale with a decimal comma too.
    void timesBeyondADayImportAsHeld_data()
    {
        QTest::addColumn<bool>("odbc");
        QTest::addColumn<QString>("locale");
        // Four rows: straight MariaDB and ODBC MariaDB, each under the C locale and under de_DE.
        for (const bool odbc : {false, true}) {
            for (const char *locale : {"C", "de_DE"})
                QTest::addRow("%s, %s", odbc ? "ODBC MariaDB" : "MariaDB", locale) << odbc << QString::fromLatin1(locale);
        }
    }
    void timesBeyondADayImportAsHeld()
    {
        QFETCH(bool, odbc);
        QFETCH(QString, locale);
        // ODBC rows need the ODBC driver registration; the other rows run without it.
        if (odbc)
            REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration");
        const TFormatSettings before = FormatSettings();
        // The guard restores the program's format settings when the slot returns, even when a
        // QCOMPARE returns early. Later tests then keep the original settings.
        const auto restore = qScopeGuard([&] { FormatSettings() = before; });
        // Under de_DE this sets a decimal comma, so a fraction like ".500" would change if the
        // time went through the number format.
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        m_maria->Exec(QStringLiteral("CREATE OR REPLACE TABLE TIMES (ID INT PRIMARY KEY, T TIME(3))"));
        // The values are more than a day, negative with a fraction, the negative -838:59:59, an
        // ordinary time with milliseconds, and NULL.
        m_maria->Exec(QStringLiteral("INSERT INTO TIMES VALUES (1, '25:00:00.500'), (2, '-01:00:00.250'), (3, '-838:59:59'), "
                                     "(4, '12:30:00.125'), (5, NULL)"));
        // The copy has the same TIME(3) column, emptied by being recreated on each run.
        m_maria->Exec(QStringLiteral("CREATE OR REPLACE TABLE TIMESCOPY LIKE TIMES"));
        TConnectionMySQL maria;
        Connect(maria);
        maria.Open();
        std::unique_ptr<TDataSet> source(maria.CreateQuery(nullptr, QStringLiteral("SELECT * FROM TIMES ORDER BY ID"), {}));
        source->Open();
        std::unique_ptr<TConnection> target;
        if (odbc) {
            target = MariaDBThroughOdbc();
        } else {
            target = std::make_unique<TConnectionMySQL>();
            target->Assign(maria);
        }
        target->Open();
        // All five rows must be written, the NULL included.
        QCOMPARE(target->ImportData(*source, QStringLiteral("TIMESCOPY"), QStringLiteral("ID, T"), QString(), QString()), 5);
        target->Close();
        const QString select = QStringLiteral("SELECT ID, CAST(T AS CHAR) FROM %1 ORDER BY ID");
        // Both tables are read as the server's text, so "25:00:00.500" must come back unchanged,
        // not wrapped into a day or reformatted.
        QCOMPARE(m_maria->Rows(select.arg(QStringLiteral("TIMESCOPY"))), m_maria->Rows(select.arg(QStringLiteral("TIMES"))));
    }

    // Texts, bytes and integers between kinds: each copy holds what the
    // source holds, read by each database's own client (its value of the
    // first row; a second row of NULL is written beside it), or that one row
    // fails alone with a message that names it: a text with bytes that are
    // no UTF-8 where the target cannot hold them (a binary column gets the
    // bytes), bytes into a text column as the text their UTF-8 is, a text
    // into a binary column as its UTF-8, a number there as its text, an
    // integer beyond the signed range where the column holds it (and where
    // it does not, refused with every digit), and SQLite's texts through
    // ODBC as the texts they are.
    void importedAsHeld_data()
    {
        QTest::addColumn<QString>("source");   // maria, sqlite, odbc sqlite
        QTest::addColumn<QString>("sourceType");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("target");   // maria, odbc maria, fire, sqlite, odbc sqlite
        QTest::addColumn<QString>("targetType");
        QTest::addColumn<QString>("read");     // the target's client reads SELECT <read> FROM DSTV
        QTest::addColumn<QString>("stored");   // or the failed row's message
        // Expected when the one row is refused. Only the text after "; the first failed with: " of
        // the exception is compared.
        const QString noUtf8 = QStringLiteral("Row 1 of the source was not written: the text for field 'V' holds bytes that "
                                              "are no UTF-8, which the database cannot hold as they are");
        // The refused value is prepended. For example, 18446744073709551615 plus this text is the
        // message for a signed BIGINT.
        const QString beyondSigned = QStringLiteral(" is not a valid value for field 'V'. The allowed range is "
                                                    "-9223372036854775808 to 9223372036854775807");
        const QString beyondUnsigned = QStringLiteral(" is not a valid value for field 'V'. The allowed range is 0 to "
                                                      "18446744073709551615");
        const QString liteForm = QStringLiteral("typeof(V) || ' ' || quote(V)");
        const QString liteBytes = QStringLiteral("typeof(V) || ' ' || hex(V)");
        const QString fireBytes = QStringLiteral("CAST(V AS VARCHAR(10) CHARACTER SET OCTETS)");
        const QString unsignedMaximum = QStringLiteral("18446744073709551615");
        // This is a SQLite text cast from raw bytes that are not valid UTF-8. Each target either
        // refuses it, keeps the bytes, or stores them in a binary column.
        const QString cafeNoUtf8 = QStringLiteral("CAST(X'636166E9' AS TEXT)");

        // ODBC SQLite sources hold texts like 'nan' in a NUMERIC column. The target must keep them
        // as texts, not turn them into numbers.
        QTest::newRow("nan text through ODBC") << "odbc sqlite" << "NUMERIC" << "'nan'" << "sqlite" << "NUMERIC" << liteForm
                                               << "text 'nan'";
        QTest::newRow("inf text through ODBC") << "odbc sqlite" << "NUMERIC" << "'inf'" << "sqlite" << "NUMERIC" << liteForm
                                               << "text 'inf'";
        QTest::newRow("-inf text through ODBC") << "odbc sqlite" << "DECIMAL(10,2)" << "'-inf'" << "sqlite" << "NUMERIC"
                                                << liteForm << "text '-inf'";
        // The literal -1e999 overflows to a real infinity in SQLite. The copy must stay a real of
        // -Inf.
        QTest::newRow("infinite real through ODBC") << "odbc sqlite" << "NUMERIC" << "-1e999" << "sqlite" << "NUMERIC"
                                                    << liteForm << "real -Inf";

        QTest::newRow("unsigned maximum") << "maria" << "BIGINT UNSIGNED" << unsignedMaximum << "maria" << "BIGINT UNSIGNED"
                                          << "CAST(V AS CHAR)" << unsignedMaximum;
        QTest::newRow("unsigned maximum through ODBC") << "maria" << "BIGINT UNSIGNED" << unsignedMaximum << "odbc maria"
                                                       << "BIGINT UNSIGNED" << "CAST(V AS CHAR)" << unsignedMaximum;
        QTest::newRow("unsigned maximum into a decimal") << "maria" << "BIGINT UNSIGNED" << unsignedMaximum << "maria"
                                                         << "DECIMAL(20,0)" << "CAST(V AS CHAR)" << unsignedMaximum;
        QTest::newRow("unsigned maximum into SQLite's text") << "maria" << "BIGINT UNSIGNED" << unsignedMaximum << "sqlite"
                                                             << "TEXT" << liteForm << "text '18446744073709551615'";
        QTest::newRow("unsigned maximum into SQLite's integer") << "maria" << "BIGINT UNSIGNED" << unsignedMaximum << "sqlite"
                                                                << "INTEGER" << liteForm << unsignedMaximum + beyondSigned;
        QTest::newRow("unsigned maximum into a signed column") << "maria" << "BIGINT UNSIGNED" << unsignedMaximum << "maria"
                                                               << "BIGINT" << "CAST(V AS CHAR)" << unsignedMaximum + beyondSigned;
        QTest::newRow("2^63 into Firebird") << "maria" << "BIGINT UNSIGNED" << "9223372036854775808" << "fire" << "BIGINT"
                                            << "V" << "9223372036854775808" + beyondSigned;
        // The decimal 18446744073709551614.5 rounds up to the unsigned maximum, which still fits.
        QTest::newRow("decimal rounding to the unsigned maximum")
            << "maria" << "DECIMAL(21,1)" << "18446744073709551614.5" << "maria" << "BIGINT UNSIGNED" << "CAST(V AS CHAR)"
            << unsignedMaximum;
        // The decimal 18446744073709551615.5 rounds to 18446744073709551616, one past the unsigned
        // maximum. The row is refused, and the message shows the rounded value.
        QTest::newRow("decimal rounding beyond the unsigned maximum")
            << "maria" << "DECIMAL(21,1)" << "18446744073709551615.5" << "maria" << "BIGINT UNSIGNED" << "CAST(V AS CHAR)"
            << "18446744073709551616" + beyondUnsigned;
        QTest::newRow("negative into an unsigned column") << "maria" << "BIGINT" << "-1" << "odbc maria" << "BIGINT UNSIGNED"
                                                          << "CAST(V AS CHAR)" << "-1" + beyondUnsigned;

        QTest::newRow("text that is no UTF-8 into MariaDB") << "sqlite" << "TEXT" << cafeNoUtf8 << "maria" << "VARCHAR(10)"
                                                            << "HEX(V)" << noUtf8;
        QTest::newRow("text that is no UTF-8 through ODBC into MariaDB")
            << "sqlite" << "TEXT" << cafeNoUtf8 << "odbc maria" << "VARCHAR(10)" << "HEX(V)" << noUtf8;
        QTest::newRow("text that is no UTF-8 into Firebird") << "sqlite" << "TEXT" << cafeNoUtf8 << "fire" << "VARCHAR(10)"
                                                             << fireBytes << noUtf8;
        QTest::newRow("text that is no UTF-8 through ODBC into SQLite")
            << "sqlite" << "TEXT" << cafeNoUtf8 << "odbc sqlite" << "TEXT" << liteBytes << "text 636166E9";
        QTest::newRow("text that is no UTF-8 into bytes") << "sqlite" << "TEXT" << cafeNoUtf8 << "maria" << "VARBINARY(10)"
                                                          << "HEX(V)" << "636166E9";
        QTest::newRow("text that is no UTF-8 through ODBC into bytes")
            << "sqlite" << "TEXT" << cafeNoUtf8 << "odbc maria" << "VARBINARY(10)" << "HEX(V)" << "636166E9";
        QTest::newRow("text that is no UTF-8 into Firebird's bytes") << "sqlite" << "TEXT" << cafeNoUtf8 << "fire" << "BLOB"
                                                                     << fireBytes << "636166E9";
        // The expected hex is the UTF-8 bytes of 'é', C3 A9, written as they are into the binary
        // column.
        QTest::newRow("text into bytes") << "sqlite" << "TEXT" << "'é'" << "maria" << "VARBINARY(10)" << "HEX(V)" << "C3A9";
        QTest::newRow("text into Firebird's bytes") << "sqlite" << "TEXT" << "'é'" << "fire" << "BLOB" << fireBytes << "C3A9";
        QTest::newRow("UTF-8 bytes into text") << "maria" << "VARBINARY(10)" << "x'C3A9'" << "maria" << "VARCHAR(10)"
                                               << "HEX(V)" << "C3A9";
        QTest::newRow("UTF-8 bytes into Firebird's text") << "maria" << "VARBINARY(10)" << "x'C3A9'" << "fire" << "VARCHAR(10)"
                                                          << "V" << "é";
        QTest::newRow("other bytes into text") << "maria" << "VARBINARY(10)" << "x'E9'" << "maria" << "VARCHAR(10)" << "HEX(V)"
                                               << noUtf8;
        QTest::newRow("other bytes through ODBC into SQLite's text") << "maria" << "VARBINARY(10)" << "x'E9'" << "odbc sqlite"
                                                                     << "TEXT" << liteBytes << "text E9";
        // A number into a binary column is stored as its text's bytes. For example, 12 gives 3132,
        // 1.5 gives 312E35, and -12 gives 2D3132.
        QTest::newRow("integer into bytes") << "maria" << "INT" << "12" << "maria" << "VARBINARY(10)" << "HEX(V)" << "3132";
        QTest::newRow("float into bytes through ODBC") << "maria" << "DOUBLE" << "1.5" << "odbc maria" << "BLOB" << "HEX(V)"
                                                       << "312E35";
        QTest::newRow("integer into Firebird's bytes") << "maria" << "INT" << "-12" << "fire" << "BLOB" << fireBytes << "2D3132";
    }
    void importedAsHeld()
    {
        QFETCH(QString, source);
        QFETCH(QString, sourceType);
        QFETCH(QString, literal);
        QFETCH(QString, target);
        QFETCH(QString, targetType);
        QFETCH(QString, read);
        QFETCH(QString, stored);
        // Any ODBC side needs the driver registration; rows without ODBC run without it.
        if (source.startsWith(QLatin1String("odbc")) || target.startsWith(QLatin1String("odbc")))
            REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration");
        QTemporaryDir dir;
        // The second row is always NULL. For literal 12 this gives "(1, 12), (2, NULL)", so a
        // successful import writes 2 rows and a refused one writes 1.
        const QString rows = QStringLiteral("(1, %1), (2, NULL)").arg(literal);

        // the source's rows
        std::unique_ptr<TConnection> from;
        if (source == QLatin1String("maria")) {
            // SRCV is recreated each row with that row's source type.
            m_maria->Exec(QStringLiteral("CREATE OR REPLACE TABLE SRCV (ID INT PRIMARY KEY, V %1)").arg(sourceType));
            m_maria->Exec(QStringLiteral("INSERT INTO SRCV VALUES %1").arg(rows));
            auto maria = std::make_unique<TConnectionMySQL>();
            Connect(*maria);
            from = std::move(maria);
        } else {
            const QString path = dir.filePath(QStringLiteral("source.db"));
            // The sqlite3 client must print nothing, so a failed CREATE or INSERT fails here with
            // the client's message.
            QCOMPARE(SQLiteClient(path, QStringLiteral("CREATE TABLE SRCV (ID INTEGER PRIMARY KEY, V %1); "
                                                       "INSERT INTO SRCV VALUES %2;").arg(sourceType, rows)),
                     QString());
            from = SQLiteConnection(path, source.startsWith(QLatin1String("odbc")));
        }
        from->Open();
        std::unique_ptr<TDataSet> rowsRead(from->CreateQuery(nullptr, QStringLiteral("SELECT ID, V FROM SRCV ORDER BY ID"), {}));
        rowsRead->Open();

        // the target's table, and what its client reads of the first row
        const QString create = QStringLiteral("CREATE TABLE DSTV (ID INTEGER NOT NULL PRIMARY KEY, V %1)").arg(targetType);
        std::unique_ptr<TConnection> into;
        std::optional<FirebirdFile> firebird;
        std::function<QString()> held;
        // endsWith matches both "maria" and "odbc maria"; both read back through the test's own
        // MariaDB helper.
        if (target.endsWith(QLatin1String("maria"))) {
            m_maria->Exec(QStringLiteral("DROP TABLE IF EXISTS DSTV"));
            m_maria->Exec(create);
            if (target == QLatin1String("maria")) {
                auto maria = std::make_unique<TConnectionMySQL>();
                Connect(*maria);
                into = std::move(maria);
            } else {
                into = MariaDBThroughOdbc();
            }
            // Captures by reference, which is safe because held is only called within this slot.
            // value(0) gives an empty string if no row came back.
            held = [&] { return m_maria->Rows(QStringLiteral("SELECT %1 FROM DSTV WHERE ID = 1").arg(read)).value(0); };
        } else if (target == QLatin1String("fire")) {
            // A fresh Firebird file is created with DSTV already in it, so the target only needs
            // to open it.
            firebird.emplace(QStringList{create});
            auto fire = std::make_unique<TConnectionIB>();
            fire->SetDatabaseName(firebird->Path());
            fire->SetUserName(QStringLiteral("SYSDBA"));
            fire->SetSavePassword(true);
            into = std::move(fire);
            held = [&] {
                const QString out = QString::fromUtf8(
                    firebird->Isql(QStringLiteral("SET LIST ON; SELECT %1 AS R FROM DSTV WHERE ID = 1;").arg(read).toUtf8()));
                // The LIST output is "R <value>"; everything after the first space is the value.
                return out.trimmed().section(QLatin1Char(' '), 1).trimmed();
            };
        } else {
            const QString path = dir.filePath(QStringLiteral("target.db"));
            QCOMPARE(SQLiteClient(path, create + QLatin1Char(';')), QString());
            into = SQLiteConnection(path, target.startsWith(QLatin1String("odbc")));
            // Captures the path and read expression by value, then reads the first row through the
            // sqlite3 client.
            held = [=] { return SQLiteClient(path, QStringLiteral("SELECT %1 FROM DSTV WHERE ID = 1;").arg(read)).trimmed(); };
        }
        into->Open();
        QString outcome;
        try {
            // Success means both rows were written. Then the client's reading of row 1 becomes the
            // outcome.
            QCOMPARE(into->ImportData(*rowsRead, QStringLiteral("DSTV"), QStringLiteral("ID, V"), QString(), QString()), 2);
            outcome = held();
        } catch (const Exception &e) {
            // The text after "; the first failed with: " is the failing row's own message,
            // compared with the expected value.
            outcome = e.message().section(QStringLiteral("; the first failed with: "), 1);
            // the one row failed alone
            QCOMPARE(e.message().section(QStringLiteral("; "), 0, 0), QStringLiteral("1 rows imported, 1 rows failed"));
        }
        into->Close();
        // The dataset is released before its connection is closed.
        rowsRead.reset();
        from->Close();
        QCOMPARE(outcome, stored);
    }
};

int main(int argc, char **argv)
{
    // With the child variable set, the executable only imports and exits with that status. A
    // QCoreApplication is enough, and no test slot runs.
    if (qEnvironmentVariableIsSet(ChildFolder)) {
        QCoreApplication app(argc, argv);
        return ImportUnderTheLocale(qEnvironmentVariable(ChildFolder));
    }
    // Without it, this is the test run itself. QTest::qExec runs every slot above with the
    // command-line arguments.
    QApplication app(argc, argv);
    TestImportValues test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_importvalues.moc"
