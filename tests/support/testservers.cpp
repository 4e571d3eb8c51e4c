/*
 * Helpers for tests that need MariaDB: a skip-or-fail check on environment variables, the shared
 * server's address read from the environment, a per-process database created and dropped on that
 * server, and a private server driven through scripts/servers/mariadb. MariaDBDatabase keeps its
 * open connection only in Qt's named-connection registry, so Connection, Exec and Rows look it up
 * by name. Any statement error ends the program through qFatal.
 */
#include "testservers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

QString MissingTestServer(const char *variable, const char *server)
{
    // An empty value counts as unset, so a variable exported as empty still gives the message.
    if (!qEnvironmentVariableIsEmpty(variable))
        return QString();
    return QStringLiteral("no %1 test server (%2 is not set): run scripts/test, or scripts/test-servers start "
                          "/tmp/tvs.NAME and source /tmp/tvs.NAME/env before ctest")
        .arg(QLatin1String(server), QLatin1String(variable));
}

bool TestServersRequired()
{
    return !qEnvironmentVariableIsEmpty("TARVEL_SERVERS_REQUIRED");
}

MariaDBServer MariaDBServer::FromEnvironment()
{
    MariaDBServer server;
    // Only the host has a default; an unset or non-numeric port reads as 0.
    server.Host = qEnvironmentVariable("TARVEL_MARIADB_HOST", QStringLiteral("127.0.0.1"));
    server.Port = qEnvironmentVariableIntValue("TARVEL_MARIADB_PORT");
    server.Socket = qEnvironmentVariable("TARVEL_MARIADB_SOCKET");
    server.User = qEnvironmentVariable("TARVEL_MARIADB_USER");
    server.Password = qEnvironmentVariable("TARVEL_MARIADB_PASSWORD");
    return server;
}

namespace {

QSqlDatabase connect(const QString &connectionName, const MariaDBServer &server, const QString &database)
{
    // addDatabase registers the connection under connectionName, so the connection outlives the
    // handle returned here.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connectionName);
    db.setHostName(server.Host);
    db.setPort(server.Port);
    db.setUserName(server.User);
    db.setPassword(server.Password);
    db.setDatabaseName(database);
    if (!db.open())
        qFatal("cannot reach the test MariaDB at %s:%d: %s", qPrintable(server.Host), server.Port,
               qPrintable(db.lastError().text()));
    return db;
}

void exec(const QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
}

} // namespace

MariaDBDatabase::MariaDBDatabase()
    : m_server(MariaDBServer::FromEnvironment())
    , m_name(QStringLiteral("%1_%2").arg(QFileInfo(QCoreApplication::applicationFilePath()).baseName())
                 .arg(QCoreApplication::applicationPid()))
    , m_connectionName(QStringLiteral("fixture-") + m_name)
{
    {
        // The admin connection names no database so that it can drop and create one. The inner
        // block ends its handle before removeDatabase, which wants no handle still in use.
        const QString admin = m_connectionName + QStringLiteral("-admin");
        {
            QSqlDatabase db = connect(admin, m_server, QString());
            // Dropping first clears a database of the same name left on the server from before.
            exec(db, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
            exec(db, QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(m_name));
        }
        QSqlDatabase::removeDatabase(admin);
    }
    // The returned handle is discarded; the open connection stays registered under
    // m_connectionName.
    connect(m_connectionName, m_server, m_name);
}

MariaDBDatabase::~MariaDBDatabase()
{
    {
        QSqlDatabase db = Connection();
        exec(db, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
        // The handle is closed and its block ends before removeDatabase, for the same reason as in
        // the constructor.
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase MariaDBDatabase::Connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void MariaDBDatabase::Exec(const QString &statement) const
{
    exec(Connection(), statement);
}

QStringList MariaDBDatabase::Rows(const QString &select) const
{
    QSqlQuery query(Connection());
    if (!query.exec(select))
        qFatal("%s: %s", qPrintable(select), qPrintable(query.lastError().text()));
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // Values go through QVariant::toString, so a row of 1, null and 'x' reads "1|NULL|x".
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

PrivateMariaDB::PrivateMariaDB()
{
    QByteArray output;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no folder for the server: ") + m_dir.errorString();
        return;
    }
    // On failure Run has already set m_error, and m_server stays at its defaults.
    if (!Run(QStringLiteral("start"), &output))
        return;
    // NAME=value lines, as scripts/test-servers reads them
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromUtf8(line);
        // section from index 1 keeps everything after the first '=', so a password holding '='
        // stays whole.
        const QString value = text.section(QLatin1Char('='), 1);
        if (text.startsWith(QLatin1String("TARVEL_MARIADB_HOST=")))
            m_server.Host = value;
        else if (text.startsWith(QLatin1String("TARVEL_MARIADB_PORT=")))
            m_server.Port = value.toInt();
        else if (text.startsWith(QLatin1String("TARVEL_MARIADB_SOCKET=")))
            m_server.Socket = value;
        else if (text.startsWith(QLatin1String("TARVEL_MARIADB_USER=")))
            m_server.User = value;
        else if (text.startsWith(QLatin1String("TARVEL_MARIADB_PASSWORD=")))
            m_server.Password = value;
    }
    // Without a port line, Port stays 0, which is taken as the sign that the start did not go
    // through.
    if (m_server.Port == 0)
        m_error = QStringLiteral("the server gave no port: ") + QString::fromUtf8(output);
}

PrivateMariaDB::~PrivateMariaDB()
{
    Stop();
}

bool PrivateMariaDB::Stop()
{
    return Run(QStringLiteral("stop"));
}

bool PrivateMariaDB::Restart()
{
    return Run(QStringLiteral("restart"));
}

bool PrivateMariaDB::Run(const QString &command, QByteArray *output)
{
    QProcess script;
    // Standard input is the null device, so the script cannot wait on the test's input.
    script.setStandardInputFile(QProcess::nullDevice());
    script.start(QStringLiteral(TARVEL_SOURCE_DIR "/scripts/servers/mariadb"), {command, m_dir.path()});
    // Waits up to two minutes. A timeout, a crash or a nonzero exit all count as failure and put
    // the script's error output and QProcess's error text in m_error.
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        m_error = QStringLiteral("scripts/servers/mariadb %1 failed: %2%3")
                      .arg(command, QString::fromUtf8(script.readAllStandardError()), script.errorString());
        return false;
    }
    if (output)
        *output = script.readAllStandardOutput();
    return true;
}
