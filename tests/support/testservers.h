#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The servers that scripts/test starts (scripts/test-servers) reach the tests
// through environment variables. A test that needs one starts with
// REQUIRE_TEST_SERVER: without the server it fails when scripts/test runs it
// (TARVEL_SERVERS_REQUIRED is set) and skips, saying why, in a bare ctest.

// Empty when the environment variable is set; else why the test cannot run.
QString MissingTestServer(const char *variable, const char *server);
bool TestServersRequired();

#define REQUIRE_TEST_SERVER(variable, server)                                  \
    do {                                                                       \
        const QString missing_ = MissingTestServer(variable, server);          \
        if (!missing_.isEmpty()) {                                             \
            if (TestServersRequired())                                         \
                QFAIL(qPrintable(missing_));                                   \
            QSKIP(qPrintable(missing_));                                       \
        }                                                                      \
    } while (false)

#define REQUIRE_MARIADB() REQUIRE_TEST_SERVER("TARVEL_MARIADB_PORT", "MariaDB")

// The private MariaDB's address and its user, who may do anything.
struct MariaDBServer
{
    QString Host;
    int Port = 0;
    QString Socket;
    QString User;
    QString Password;

    static MariaDBServer FromEnvironment();
};

// A database of its own on the test MariaDB (named after the test program
// and its process, so that tests running side by side never meet), with a
// connection of the test to it; dropped when it goes.
class MariaDBDatabase
{
public:
    MariaDBDatabase();
    ~MariaDBDatabase();
    MariaDBDatabase(const MariaDBDatabase &) = delete;
    MariaDBDatabase &operator=(const MariaDBDatabase &) = delete;

    const MariaDBServer &Server() const { return m_server; }
    const QString &Name() const { return m_name; }
    QSqlDatabase Connection() const;
    // Runs statements; an error fails the test program at once.
    void Exec(const QString &statement) const;
    // The rows of a SELECT, each as its values joined by "|" (NULL for null).
    QStringList Rows(const QString &select) const;

private:
    MariaDBServer m_server;
    QString m_name;
    QString m_connectionName;
};

// A MariaDB server of the test's own, started by scripts/servers/mariadb in
// a folder of its own, for a test that stops and restarts it while other
// tests use the shared one; stopped when it goes.
class PrivateMariaDB
{
public:
    // Error() says why it did not start.
    PrivateMariaDB();
    ~PrivateMariaDB();
    PrivateMariaDB(const PrivateMariaDB &) = delete;
    PrivateMariaDB &operator=(const PrivateMariaDB &) = delete;

    const QString &Error() const { return m_error; }
    const MariaDBServer &Server() const { return m_server; }
    // The server stopped, and started again on its port; false with Error()
    // set when the script fails.
    bool Stop();
    bool Restart();

private:
    bool Run(const QString &command, QByteArray *output = nullptr);

    QTemporaryDir m_dir;
    MariaDBServer m_server;
    QString m_error;
};

// Firebird's embedded engine needs no server: scripts/test-servers makes a
// private engine root (FIREBIRD, FIREBIRD_LOCK) and a template database.
#define REQUIRE_FIREBIRD() REQUIRE_TEST_SERVER("TARVEL_FIREBIRD_TEMPLATE", "Firebird")
