// The MySQL kind when its server goes away and comes back: a MariaDB of the
// test's own, restarted between two actions of an open connection.
#include "data/kinds/mysql/connectionmysql.h"
#include "foundation/scrambler/tokens.h"
#include "platform/dataset/dataset.h"
#include "support/errormessage.h"
#include "support/testservers.h"

#include <QtSql>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

const QString TransactionLost = QStringLiteral("The connection to the server was lost, and with it the changes of the "
                                               "open transaction. Rollback ends the transaction and connects again.");

// What a test does with the connection and a table opened on it.
using Action = std::function<void(TConnectionMySQL &, TDataSet &)>;
// How a transaction is begun on the connection.
using Begin = std::function<void(TConnectionMySQL &)>;

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Begin)

class TestMySQLReconnect : public QObject
{
    Q_OBJECT
private:
    std::optional<PrivateMariaDB> m_server;

    // Rows of a SELECT as a second user sees them, values joined by "|".
    QStringList rows(const QString &select) const
    {
        QStringList result;
        {
            const MariaDBServer &server = m_server->Server();
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("check"));
            db.setHostName(server.Host);
            db.setPort(server.Port);
            db.setUserName(server.User);
            db.setPassword(server.Password);
            db.setDatabaseName(QStringLiteral("shop"));
            if (!db.open())
                qFatal("%s", qPrintable(db.lastError().text()));
            QSqlQuery query(db);
            if (!query.exec(select))
                qFatal("%s", qPrintable(query.lastError().text()));
            while (query.next()) {
                QStringList values;
                for (int i = 0; i < query.record().count(); ++i)
                    values << query.value(i).toString();
                result << values.join(QLatin1Char('|'));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        return result;
    }

    std::unique_ptr<TConnectionMySQL> opened(const QString &database = QStringLiteral("shop")) const
    {
        const MariaDBServer &server = m_server->Server();
        auto c = std::make_unique<TConnectionMySQL>();
        c->SetHost(server.Host);
        c->SetPort(server.Port);
        c->SetDatabaseName(database);
        c->SetUserName(server.User);
        c->SetSavePassword(true);
        c->SetPassword(EncodeToken(server.Password));
        c->Open();
        return c;
    }

    void restart()
    {
        QVERIFY2(m_server->Restart(), qPrintable(m_server->Error()));
    }

private slots:
    void initTestCase()
    {
        REQUIRE_MARIADB();
        m_server.emplace();
        QVERIFY2(m_server->Error().isEmpty(), qPrintable(m_server->Error()));
        opened(QString())->ExecSQL(QStringLiteral("CREATE DATABASE shop"), {});
    }
    void cleanupTestCase() { m_server.reset(); }

    void init()
    {
        if (!m_server)
            return;
        auto c = opened();
        c->ExecSQL(QStringLiteral("DROP TABLE IF EXISTS items"), {});
        c->ExecSQL(QStringLiteral("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(10))"), {});
        c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (1, 'bolt'), (2, 'nut')"), {});
    }

    // Outside a transaction the first action after the restart connects
    // again and is done as if nothing had happened.
    void actionsAfterARestart_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QStringList>("items");
        const QStringList unchanged{"1|bolt", "2|nut"};
        QTest::newRow("a statement") << Action([](TConnectionMySQL &c, TDataSet &) {
            c.ExecSQL(QStringLiteral("INSERT INTO items VALUES (3, 'pin')"), {});
        }) << QStringList{"1|bolt", "2|nut", "3|pin"};
        QTest::newRow("a query") << Action([](TConnectionMySQL &c, TDataSet &) {
            std::unique_ptr<TDataSet> query(c.CreateQuery(nullptr, QStringLiteral("SELECT name FROM items WHERE id = :id"),
                                                          {{QStringLiteral("id"), 2}}));
            query->Open();
            QCOMPARE(query->Fields()[0]->AsString(), QStringLiteral("nut"));
        }) << unchanged;
        QTest::newRow("a table opened") << Action([](TConnectionMySQL &c, TDataSet &) {
            std::unique_ptr<TDataSet> table(c.CreateTable(nullptr, QStringLiteral("items")));
            table->Open();
            QCOMPARE(table->RecordCount(), 2);
        }) << unchanged;
        QTest::newRow("a table refreshed") << Action([](TConnectionMySQL &, TDataSet &table) {
            table.Refresh();
            QCOMPARE(table.RecordCount(), 2);
        }) << unchanged;
        QTest::newRow("an edit posted") << Action([](TConnectionMySQL &, TDataSet &table) {
            table.Edit();
            table.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("screw"));
            table.Post();
        }) << QStringList{"1|screw", "2|nut"};
        QTest::newRow("a row deleted") << Action([](TConnectionMySQL &, TDataSet &table) {
            table.Delete();
        }) << QStringList{"2|nut"};
        QTest::newRow("the table names") << Action([](TConnectionMySQL &c, TDataSet &) {
            QStringList tables;
            c.GetTableNames(tables);
            QCOMPARE(tables, QStringList{"items"});
        }) << unchanged;
        QTest::newRow("a transaction started") << Action([](TConnectionMySQL &c, TDataSet &) {
            c.StartTransaction();
            c.ExecSQL(QStringLiteral("DELETE FROM items WHERE id = 2"), {});
            c.Commit();
        }) << QStringList{"1|bolt"};
    }
    void actionsAfterARestart()
    {
        QFETCH(Action, action);
        QFETCH(QStringList, items);
        auto c = opened();
        std::unique_ptr<TDataSet> table(c->CreateTable(nullptr, QStringLiteral("items")));
        table->Open();
        restart();
        const QString error = ErrorOf([&] { action(*c, *table); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows(QStringLiteral("SELECT id, name FROM items ORDER BY id")), items);
        QVERIFY(!c->InTransaction());
    }

    // Inside a transaction its changes went with the connection: every
    // action says so until the connection is closed and opened again. A
    // transaction begun by a statement, or autocommit turned off, counts as
    // one begun by the Start transaction action.
    void aTransactionLostSaysSo_data()
    {
        QTest::addColumn<Begin>("begin");
        QTest::addColumn<bool>("started");
        QTest::newRow("Start transaction") << Begin([](TConnectionMySQL &c) { c.StartTransaction(); }) << true;
        QTest::newRow("a START TRANSACTION statement") << Begin([](TConnectionMySQL &c) {
            c.ExecSQL(QStringLiteral("START TRANSACTION"), {});
        }) << false;
        QTest::newRow("autocommit off") << Begin([](TConnectionMySQL &c) {
            c.ExecSQL(QStringLiteral("SET autocommit = 0"), {});
        }) << false;
    }
    void aTransactionLostSaysSo()
    {
        QFETCH(Begin, begin);
        QFETCH(bool, started);
        auto c = opened();
        begin(*c);
        c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (3, 'pin')"), {});
        restart();
        QCOMPARE(ErrorOf([&] { c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (4, 'cap')"), {}); }), TransactionLost);
        QCOMPARE(ErrorOf([&] {
            std::unique_ptr<TDataSet> query(c->CreateQuery(nullptr, QStringLiteral("SELECT * FROM items"), {}));
            query->Open();
        }), TransactionLost);
        QCOMPARE(ErrorOf([&] { c->Commit(); }), TransactionLost);
        QCOMPARE(c->InTransaction(), started);
        QCOMPARE(rows(QStringLiteral("SELECT id FROM items ORDER BY id")), QStringList({"1", "2"}));
        c->Close();
        c->Open();
        QVERIFY(!c->InTransaction());
        c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (4, 'cap')"), {});
        QCOMPARE(rows(QStringLiteral("SELECT id FROM items ORDER BY id")), QStringList({"1", "2", "4"}));
    }

    // Rollback ends a transaction lost with its connection, however it was
    // begun: its changes went with the connection, which is made anew for
    // what comes next.
    void rollbackEndsALostTransaction_data() { aTransactionLostSaysSo_data(); }
    void rollbackEndsALostTransaction()
    {
        QFETCH(Begin, begin);
        auto c = opened();
        begin(*c);
        c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (3, 'pin')"), {});
        restart();
        c->Rollback();
        QVERIFY(!c->InTransaction());
        c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (4, 'cap')"), {});
        QCOMPARE(rows(QStringLiteral("SELECT id FROM items ORDER BY id")), QStringList({"1", "2", "4"}));
    }

    // A statement that changes data goes out once. When the connection is
    // lost while it runs, it may have taken effect: its error stands, and
    // the next statement finds the connection gone and makes it anew first.
    void aChangeIsNeverSentTwice()
    {
        auto c = opened();
        c->ExecSQL(QStringLiteral("CREATE OR REPLACE TABLE counter (n INT)"), {});
        c->ExecSQL(QStringLiteral("INSERT INTO counter VALUES (0)"), {});
        c->ExecSQL(QStringLiteral("CREATE OR REPLACE PROCEDURE bump() BEGIN "
                                  "UPDATE counter SET n = n + 1; KILL CONNECTION_ID(); END"), {});
        std::unique_ptr<TDataSet> id(c->CreateQuery(nullptr, QStringLiteral("SELECT CONNECTION_ID()"), {}));
        id->Open();
        const QString gone = QStringLiteral("SELECT count(*) FROM information_schema.processlist WHERE id = %1")
                                 .arg(id->Fields()[0]->AsString());
        QCOMPARE(ErrorOf([&] { c->ExecSQL(QStringLiteral("CALL bump()"), {}); }), QStringLiteral("Connection was killed"));
        QCOMPARE(rows(QStringLiteral("SELECT n FROM counter")), QStringList{"1"});
        // the server has closed its end, as it has by the time a user acts again
        QTRY_COMPARE(rows(gone), QStringList{"0"});
        c->ExecSQL(QStringLiteral("UPDATE counter SET n = n + 10"), {});
        QCOMPARE(rows(QStringLiteral("SELECT n FROM counter")), QStringList{"11"});
    }

    // The database a USE statement chose is chosen again on the new
    // connection, so that a statement acts where it did before.
    void theChosenDatabaseIsChosenAgain()
    {
        auto c = opened();
        c->ExecSQL(QStringLiteral("CREATE DATABASE IF NOT EXISTS store"), {});
        c->ExecSQL(QStringLiteral("CREATE OR REPLACE TABLE store.items (id INT)"), {});
        c->ExecSQL(QStringLiteral("INSERT INTO store.items VALUES (7)"), {});
        c->ExecSQL(QStringLiteral("USE store"), {});
        restart();
        c->ExecSQL(QStringLiteral("DELETE FROM items"), {});
        QCOMPARE(rows(QStringLiteral("SELECT id FROM store.items")), QStringList());
        QCOMPARE(rows(QStringLiteral("SELECT id FROM items ORDER BY id")), QStringList({"1", "2"}));
    }

    // While the server stays away the action fails saying so; once it is
    // back, the next action connects.
    void aServerStillAway()
    {
        auto c = opened();
        QVERIFY2(m_server->Stop(), qPrintable(m_server->Error()));
        const QString error = ErrorOf([&] { c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (3, 'pin')"), {}); });
        QVERIFY2(error.startsWith(QStringLiteral("The connection to the server was lost and cannot be made again: ")),
                 qPrintable(error));
        restart();
        c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (3, 'pin')"), {});
        QCOMPARE(rows(QStringLiteral("SELECT id FROM items ORDER BY id")), QStringList({"1", "2", "3"}));
    }

    // Rows a query had still to read when the server went away are not all
    // there: reading on says so, where it would otherwise end as if complete.
    void rowsStillToReadEndShortWithAWord()
    {
        auto c = opened();
        c->ExecSQL(QStringLiteral("CREATE TEMPORARY TABLE big AS SELECT seq AS id, REPEAT('x', 1000) AS pad "
                                  "FROM seq_1_to_20000"), {});
        std::unique_ptr<TDataSet> query(c->CreateQuery(nullptr, QStringLiteral("SELECT * FROM big"), {}));
        query->Open();
        restart();
        c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (3, 'pin')"), {});
        QCOMPARE(rows(QStringLiteral("SELECT id FROM items ORDER BY id")), QStringList({"1", "2", "3"}));
        const QString error = ErrorOf([&] { query->Last(); });
        QVERIFY2(error.startsWith(QStringLiteral("Not every row was read: ")), qPrintable(error));
        QVERIFY(query->RecNo() < 20000);
    }

    // A statement that fails on a connection that stands gives its own
    // error, once: nothing is run twice.
    void anErrorOfTheStatementIsNoLostConnection()
    {
        auto c = opened();
        QVERIFY(ErrorOf([&] { c->ExecSQL(QStringLiteral("INSERT INTO items VALUES (1, 'twin')"), {}); })
                    .startsWith(QStringLiteral("Duplicate entry '1'")));
        QCOMPARE(rows(QStringLiteral("SELECT id, name FROM items ORDER BY id")), QStringList({"1|bolt", "2|nut"}));
    }
};

QTEST_MAIN(TestMySQLReconnect)
#include "tst_mysqlreconnect.moc"
