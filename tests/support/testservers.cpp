#include "testservers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

QString MissingTestServer(const char *variable, const char *server)
{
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
        const QString admin = m_connectionName + QStringLiteral("-admin");
        {
            QSqlDatabase db = connect(admin, m_server, QString());
            exec(db, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
            exec(db, QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(m_name));
        }
        QSqlDatabase::removeDatabase(admin);
    }
    connect(m_connectionName, m_server, m_name);
}

MariaDBDatabase::~MariaDBDatabase()
{
    {
        QSqlDatabase db = Connection();
        exec(db, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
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
        for (int i = 0; i < query.record().count(); ++i)
            values << (query.isNull(i) ? QStringLiteral("NULL") : query.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}
