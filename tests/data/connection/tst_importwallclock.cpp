// Dates and times an IMPORT copies between MariaDB, Firebird and SQLite keep
// every digit both columns hold (a target of fewer digits keeps its own:
// MariaDB's DATETIME(3) cuts, Firebird keeps ten-thousandths), whatever the
// machine's time zone, also in the hours the zones skip; MySQL's zero dates
// go where the target takes them and are refused with a message where it
// does not. Each database's own client reads what was stored.
#include "app/datapath.h"
#include "app/importrunner.h"
#include "data/connection/connection.h"
#include "data/kinds/ib/connectionib.h"
#include "data/kinds/mysql/connectionmysql.h"
#include "data/kinds/sqlite/connectionsqlite.h"
#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "support/firebirdfile.h"
#include "support/mariadbconnection.h"
#include "support/savedfiles.h"
#include "support/sqlitefile.h"
#include "support/temporaryhome.h"
#include "support/testservers.h"
#include "support/timezone.h"

#include <QtTest>

#include <memory>
#include <optional>

// The fixture owns one MariaDB database, one Firebird file and one SQLite file. Each is seeded
// once in initTestCase with its source tables and empty targets. Link files named maria, fire and
// lite are written under the data path, and those are the names the IMPORT statements give after
// FROM CONNECTION. Each data row empties its target, imports into it through a connection from
// Target, and reads the rows back through that database's own client with Held.
class TestImportWallClock : public QObject
{
    Q_OBJECT

    std::optional<TemporaryHome> m_home;
    std::optional<MariaDBDatabase> m_maria;
    std::optional<FirebirdFile> m_firebird;
    std::optional<SQLiteFile> m_sqlite;
    // Emplaced from the row's zone at the start of digitsAndSkippedHoursKept and reset in
    // cleanup(), so a zone lasts for one data row only.
    std::optional<TimeZoneScope> m_zone;   // the running test's
    // Used both by Target and by the saved fire link in initTestCase, so the connection that
    // receives rows and the link an IMPORT reads from name the same file and user.
    void ConnectFire(TConnectionIB &fire) const
    {
        fire.SetDatabaseName(m_firebird->Path());
        fire.SetUserName(QStringLiteral("SYSDBA"));
        fire.SetSavePassword(true);
    }
    // Any kind other than "maria" or "fire" gets a SQLite connection on the fixture's file. The
    // connection is returned unopened; the caller opens it before the import and closes it before
    // reading the rows back.
    std::unique_ptr<TConnection> Target(const QString &kind) const
    {
        if (kind == QLatin1String("maria")) {
            auto maria = std::make_unique<TConnectionMySQL>();
            ConnectTo(*maria, *m_maria);
            return maria;
        }
        if (kind == QLatin1String("fire")) {
            auto fire = std::make_unique<TConnectionIB>();
            ConnectFire(*fire);
            return fire;
        }
        auto lite = std::make_unique<TConnectionSQLite>();
        lite->SetDatabaseName(m_sqlite->Path());
        return lite;
    }
    // The rows of a table of a kind as its own client writes them: "id|dt|t".
    QStringList Held(const QString &kind, const QString &table)
    {
        // Casting to CHAR lets the server format the value at the column's own precision, so a
        // DATETIME(6) shows six fraction digits even when they are zero ("2018-11-04
        // 00:00:00.000000"), and a DATETIME(3) shows three.
        if (kind == QLatin1String("maria"))
            return m_maria->Rows(QStringLiteral("SELECT ID, CAST(DT AS CHAR), CAST(T AS CHAR) FROM %1 ORDER BY ID").arg(table));
        if (kind == QLatin1String("fire")) {
            // Firebird's cast shows TIMESTAMP and TIME with four fraction digits, e.g.
            // "23:59:59.9999" or a zero fraction as ".0000".
            return m_firebird->Rows(QStringLiteral("SELECT ID, CAST(DT AS VARCHAR(30)), CAST(T AS VARCHAR(30)) FROM %1 ORDER BY ID")
                                        .arg(table));
        }
        // SQLite keeps the text it was given, so a value comes back with exactly the fraction
        // digits written, e.g. "2018-11-04 00:00:00" with none. The client's trailing newline is
        // trimmed before the output is split into one entry per row.
        return SQLiteClient(m_sqlite->Path(), QStringLiteral("SELECT id, dt, t FROM %1 ORDER BY id;").arg(table))
            .trimmed()
            .split(QLatin1Char('\n'));
    }
    // Every data row that shares a target table (DST6 serves ten rows) starts from an empty table,
    // so Held sees only that row's import.
    void Empty(const QString &kind, const QString &table)
    {
        const QString statement = QStringLiteral("DELETE FROM %1").arg(table);
        if (kind == QLatin1String("maria"))
            m_maria->Exec(statement);
        else if (kind == QLatin1String("fire"))
            m_firebird->Exec(statement);
        else
            m_sqlite->Exec(statement);
    }

private slots:
    void initTestCase()
    {
        RegisterConnections();
        REQUIRE_MARIADB();
        REQUIRE_FIREBIRD();
        m_home.emplace();
        m_maria.emplace();
        // Both %1 markers take the same argument, so arg(6) gives "(ID INT PRIMARY KEY, DT
        // DATETIME(6), T TIME(6))" and arg(3) the millisecond columns of DST3.
        const QString dateTimes = QStringLiteral("(ID INT PRIMARY KEY, DT DATETIME(%1), T TIME(%1))");
        m_maria->Exec(QStringLiteral("CREATE TABLE SRC ") + dateTimes.arg(6));
        // Row 1 falls in the hour Europe/Berlin skips on 2024-03-31, and row 3 is the midnight
        // America/Sao_Paulo skipped on 2018-11-04. Row 2 holds the smallest microsecond of year 1,
        // and row 3's time holds the largest fraction DATETIME(6) can keep.
        m_maria->Exec(QStringLiteral("INSERT INTO SRC VALUES (1, '2024-03-31 02:30:00.123456', '12:30:15.123456'), "
                                     "(2, '0001-01-01 00:00:00.000001', '00:00:00.000001'), "
                                     "(3, '2018-11-04 00:00:00', '23:59:59.999999')"));
        m_maria->Exec(QStringLiteral("CREATE TABLE DST6 ") + dateTimes.arg(6));
        m_maria->Exec(QStringLiteral("CREATE TABLE DST3 ") + dateTimes.arg(3));
        // T is a DATE in the zero-date tables. Row 1 is all zeros; row 2 has a zero month in DT
        // and a zero day in T.
        m_maria->Exec(QStringLiteral("CREATE TABLE ZSRC (ID INT PRIMARY KEY, DT DATETIME, T DATE)"));
        m_maria->Exec(QStringLiteral("INSERT INTO ZSRC VALUES (1, '0000-00-00 00:00:00', '0000-00-00'), "
                                     "(2, '2024-00-15 00:00:00', '2024-03-00')"));
        m_maria->Exec(QStringLiteral("CREATE TABLE ZDST (ID INT PRIMARY KEY, DT DATETIME, T DATE)"));
        // The Firebird source holds the same instants as MariaDB's SRC, cut to the four fraction
        // digits a Firebird TIMESTAMP keeps.
        m_firebird.emplace(QStringList{
            QStringLiteral("CREATE TABLE SRC (ID INTEGER NOT NULL PRIMARY KEY, DT TIMESTAMP, T TIME)"),
            QStringLiteral("INSERT INTO SRC VALUES (1, '2024-03-31 02:30:00.1234', '12:30:15.1234')"),
            QStringLiteral("INSERT INTO SRC VALUES (2, '0001-01-01 00:00:00.0001', '00:00:00.0001')"),
            QStringLiteral("INSERT INTO SRC VALUES (3, '2018-11-04 00:00:00', '23:59:59.9999')"),
            QStringLiteral("CREATE TABLE DST (ID INTEGER NOT NULL PRIMARY KEY, DT TIMESTAMP, T TIME)"),
            QStringLiteral("CREATE TABLE ZDST (ID INTEGER NOT NULL PRIMARY KEY, DT TIMESTAMP, T DATE)")});
        // Row 2 holds four fraction digits, so the import into MariaDB's DATETIME(6) shows it
        // padded as ".123400".
        m_sqlite.emplace(QStringList{
            QStringLiteral("CREATE TABLE src (id INTEGER PRIMARY KEY, dt DATETIME, t TIME)"),
            QStringLiteral("INSERT INTO src VALUES (1, '2024-03-31 02:30:00.123456', '12:30:15.123456'), "
                           "(2, '2024-03-05 12:30:15.1234', '12:30:15.1234'), (3, '2018-11-04 00:00:00', '00:00:00')"),
            QStringLiteral("CREATE TABLE dst (id INTEGER PRIMARY KEY, dt DATETIME, t TIME)"),
            QStringLiteral("CREATE TABLE zdst (id INTEGER PRIMARY KEY, dt DATETIME, t DATE)")});
        // Each connection is saved as a file of CRLF-joined lines named after its kind, and these
        // are the names the IMPORT statements give as their source.
        TConnectionMySQL maria;
        ConnectTo(maria, *m_maria);
        WriteFile(GetDataPath() + QStringLiteral("maria.tvlnk"), SavedConnectionLines(maria).join(QStringLiteral("\r\n")).toUtf8());
        TConnectionIB fire;
        ConnectFire(fire);
        WriteFile(GetDataPath() + QStringLiteral("fire.tvlnk"), SavedConnectionLines(fire).join(QStringLiteral("\r\n")).toUtf8());
        TConnectionSQLite lite;
        lite.SetDatabaseName(m_sqlite->Path());
        WriteFile(GetDataPath() + QStringLiteral("lite.tvlnk"), SavedConnectionLines(lite).join(QStringLiteral("\r\n")).toUtf8());
    }
    // The members are released in the reverse order of their creation, with the temporary home
    // last.
    void cleanupTestCase()
    {
        m_sqlite.reset();
        m_firebird.reset();
        m_maria.reset();
        m_home.reset();
    }
    // Runs after every data row. It restores the default format settings and the machine's zone,
    // so one row's locale or zone cannot reach the next.
    void cleanup()
    {
        FormatSettings() = TFormatSettings();
        m_zone.reset();
    }

    // Every road between the kinds, in a time zone that skips an hour of the
    // values and under a locale; MariaDB to MariaDB in every zone and locale.
    void digitsAndSkippedHoursKept_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("held");
        const QStringList fromMaria{"1|2024-03-31 02:30:00.123456|12:30:15.123456", "2|0001-01-01 00:00:00.000001|00:00:00.000001",
                                    "3|2018-11-04 00:00:00.000000|23:59:59.999999"};
        // There are nine MariaDB-to-MariaDB rows, one for each of three zones times three locales,
        // all expecting the same held text.
        for (const char *zone : {"UTC", "Europe/Berlin", "America/Sao_Paulo"}) {
            for (const char *locale : {"C", "en_US", "de_DE"}) {
                QTest::addRow("MariaDB to MariaDB, %s, %s", zone, locale)
                    << "maria" << "maria" << "DST6" << QByteArray(zone) << QString::fromLatin1(locale) << fromMaria;
            }
        }
        const QByteArray berlin("Europe/Berlin");
        // DATETIME(3) cuts rather than rounds: ".123456" becomes ".123", ".999999" becomes ".999"
        // and not the next second, and ".000001" becomes ".000".
        QTest::newRow("MariaDB to MariaDB's milliseconds: its own cut")
            << "maria" << "maria" << "DST3" << berlin << "de_DE"
            << QStringList{"1|2024-03-31 02:30:00.123|12:30:15.123", "2|0001-01-01 00:00:00.000|00:00:00.000",
                           "3|2018-11-04 00:00:00.000|23:59:59.999"};
        // The zero fraction of row 3 reaches SQLite's text as no fraction at all, while ".000001"
        // keeps all six digits.
        QTest::newRow("MariaDB to SQLite")
            << "maria" << "lite" << "dst" << QByteArray("America/Sao_Paulo") << "en_US"
            << QStringList{"1|2024-03-31 02:30:00.123456|12:30:15.123456", "2|0001-01-01 00:00:00.000001|00:00:00.000001",
                           "3|2018-11-04 00:00:00|23:59:59.999999"};
        // Firebird keeps four digits and drops the rest without rounding: ".999999" becomes
        // ".9999" and ".000001" becomes ".0000".
        QTest::newRow("MariaDB to Firebird: ten-thousandths, the rest cut")
            << "maria" << "fire" << "DST" << berlin << "de_DE"
            << QStringList{"1|2024-03-31 02:30:00.1234|12:30:15.1234", "2|0001-01-01 00:00:00.0000|00:00:00.0000",
                           "3|2018-11-04 00:00:00.0000|23:59:59.9999"};
        // Four Firebird digits shown in six MariaDB digits are padded with zeros: ".1234" becomes
        // ".123400".
        QTest::newRow("Firebird to MariaDB")
            << "fire" << "maria" << "DST6" << berlin << "de_DE"
            << QStringList{"1|2024-03-31 02:30:00.123400|12:30:15.123400", "2|0001-01-01 00:00:00.000100|00:00:00.000100",
                           "3|2018-11-04 00:00:00.000000|23:59:59.999900"};
        // Only the all-zero fraction of row 3 is left out of SQLite's text; ".0001" is kept.
        QTest::newRow("Firebird to SQLite")
            << "fire" << "lite" << "dst" << berlin << "C"
            << QStringList{"1|2024-03-31 02:30:00.1234|12:30:15.1234", "2|0001-01-01 00:00:00.0001|00:00:00.0001",
                           "3|2018-11-04 00:00:00|23:59:59.9999"};
        QTest::newRow("SQLite to MariaDB")
            << "lite" << "maria" << "DST6" << berlin << "de_DE"
            << QStringList{"1|2024-03-31 02:30:00.123456|12:30:15.123456", "2|2024-03-05 12:30:15.123400|12:30:15.123400",
                           "3|2018-11-04 00:00:00.000000|00:00:00.000000"};
        // SQLite's ".123456" is cut to Firebird's ".1234".
        QTest::newRow("SQLite to Firebird")
            << "lite" << "fire" << "DST" << QByteArray("America/Sao_Paulo") << "de_DE"
            << QStringList{"1|2024-03-31 02:30:00.1234|12:30:15.1234", "2|2024-03-05 12:30:15.1234|12:30:15.1234",
                           "3|2018-11-04 00:00:00.0000|00:00:00.0000"};
    }
    void digitsAndSkippedHoursKept()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, table);
        QFETCH(QByteArray, zone);
        QFETCH(QString, locale);
        QFETCH(QStringList, held);
        // The zone and the locale are set before any connection opens, so both the reading and the
        // writing of values happen under them.
        m_zone.emplace(zone);
        FormatSettings() = TFormatSettings::fromLocale(QLocale(locale));
        Empty(target, table);
        const auto into = Target(target);
        into->Open();
        // The source is the name of a saved link and the target is the table in the already open
        // connection; every source table holds 3 rows, hence the expected count of 3.
        const QString statement = QStringLiteral("IMPORT SELECT ID, DT, T FROM SRC\r\nFROM CONNECTION %1\r\nINTO %2\r\n"
                                                 "FIELDS ID, DT, T")
                                      .arg(source, table);
        QCOMPARE(RunImportStatement(statement, {}, *into), 3);
        // The connection is closed before the database's own client reads the table.
        into->Close();
        QCOMPARE(Held(target, table), held);
    }

    // MySQL's zero dates and dates with a zero part go as the server holds
    // them into MariaDB and into SQLite's texts; Firebird, which has no such
    // date, refuses each row with a message that names its value.
    void zeroDates_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("held");
        // MariaDB and SQLite both expect each zero part exactly as ZSRC holds it, e.g. "2024-00-15
        // 00:00:00".
        QTest::newRow("MariaDB") << "maria" << "ZDST"
                                 << QStringList{"1|0000-00-00 00:00:00|0000-00-00", "2|2024-00-15 00:00:00|2024-03-00"};
        QTest::newRow("SQLite") << "lite" << "zdst"
                                << QStringList{"1|0000-00-00 00:00:00|0000-00-00", "2|2024-00-15 00:00:00|2024-03-00"};
        // An empty expected list marks the target that must refuse the rows.
        QTest::newRow("Firebird") << "fire" << "ZDST" << QStringList();
    }
    void zeroDates()
    {
        QFETCH(QString, target);
        QFETCH(QString, table);
        QFETCH(QStringList, held);
        Empty(target, table);
        const auto into = Target(target);
        into->Open();
        const QString statement = QStringLiteral("IMPORT SELECT ID, DT, T FROM ZSRC\r\nFROM CONNECTION maria\r\nINTO %1\r\n"
                                                 "FIELDS ID, DT, T")
                                      .arg(table);
        // Two paths are accepted. Either both rows import and the row expects rows, or an
        // exception is raised where the row expects none, and its message must contain row 1's
        // zero datetime.
        try {
            QCOMPARE(RunImportStatement(statement, {}, *into), 2);
            QVERIFY(!held.isEmpty());
        } catch (const Exception &e) {
            QVERIFY2(held.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("0000-00-00 00:00:00")), qPrintable(e.message()));
        }
        into->Close();
        // For Firebird this checks that no row reached ZDST, including row 2 with its partly zero
        // date.
        QCOMPARE(Held(target, table), held);
    }
};

QTEST_MAIN(TestImportWallClock)
#include "tst_importwallclock.moc"
