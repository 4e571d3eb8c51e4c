// What scripts/test-servers hands the tests: a private MariaDB reached by
// its address and by its socket, and ODBC drivers found by their names.
#include "support/testservers.h"

#include <QtSql>
#include <QtTest>

#include <QTcpServer>

class TestServers : public QObject
{
    Q_OBJECT
private slots:
    void mariadbByAddressAndSocket_data()
    {
        QTest::addColumn<bool>("bySocket");
        QTest::newRow("127.0.0.1 and port") << false;
        QTest::newRow("socket") << true;
    }
    void mariadbByAddressAndSocket()
    {
        REQUIRE_MARIADB();
        QFETCH(bool, bySocket);
        const MariaDBServer server = MariaDBServer::FromEnvironment();
        {
            // The connection lives in an inner scope so that no QSqlDatabase handle is left when
            // removeDatabase runs; Qt warns about removing a connection that is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("probe"));
            db.setUserName(server.User);
            db.setPassword(server.Password);
            // The socket goes through the MySQL driver's UNIX_SOCKET connect option; otherwise
            // host and port are used. User and password are the same either way.
            if (bySocket)
                db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + server.Socket);
            else {
                db.setHostName(server.Host);
                db.setPort(server.Port);
            }
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT @@port, @@socket, CURRENT_USER()")));
            QVERIFY(query.next());
            // this run's own server, not one of the system's
            QCOMPARE(query.value(0).toInt(), server.Port);
            QCOMPARE(query.value(1).toString(), server.Socket);
            // CURRENT_USER() reports the account that matched, so the account must be the server
            // user granted for any host, '%'.
            QCOMPARE(query.value(2).toString(), server.User + QStringLiteral("@%"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    }

    void odbcDriversByName_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("error");
        // DIR and PORT are placeholders that the test body replaces with a temporary folder and a
        // port nobody listens on.
        QTest::newRow("SQLite3 opens") << "DRIVER={SQLite3};Database=DIR/x.db" << "";
        // the driver loads and reports that no server answers
        QTest::newRow("FreeTDS loads") << "DRIVER={FreeTDS};SERVER=127.0.0.1;PORT=PORT;TDS_Version=7.4"
                                       << "Adaptive Server is unavailable";
    }
    void odbcDriversByName()
    {
        REQUIRE_TEST_SERVER("ODBCSYSINI", "ODBC driver registration");
        QFETCH(QString, connectionString);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QTcpServer closed;   // a port nobody listens on once closed
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        // Once closed, the port number stays free, so a connection attempt to it finds no server.
        closed.close();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("odbc"));
            // QString::replace changes the fetched copy in place, so the chained calls substitute
            // both placeholders.
            db.setDatabaseName(connectionString.replace(QStringLiteral("DIR"), dir.path())
                                  .replace(QStringLiteral("PORT"), QString::number(port)));
            const bool opened = db.open();
            // An empty expected error means the open must succeed; otherwise it must fail with
            // text that contains the expected error.
            if (error.isEmpty())
                QVERIFY2(opened, qPrintable(db.lastError().text()));
            else {
                QVERIFY(!opened);
                QVERIFY2(db.lastError().text().contains(error), qPrintable(db.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("odbc"));
    }
};

QTEST_GUILESS_MAIN(TestServers)
#include "tst_testservers.moc"
