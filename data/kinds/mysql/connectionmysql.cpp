/*
 * Implements the MySQL connection kind on Qt's QMYSQL driver. Its settings are published as
 * properties, edited through its own frame, and read by Open. Open fills the shared QSqlDatabase
 * from those fields before Connect. When the password is not saved, Open asks for the login, and a
 * failed connect has the socket or address it tried added to its message. The SQL text for table
 * previews and CREATE TABLE scripts is built here; the DDL comes from DESCRIBE.
 */
#include "data/kinds/mysql/connectionmysql.h"

#include "data/connection/loginprompt.h"
#include "data/kinds/mysql/connectionmysqlframe.h"
#include "foundation/scrambler/tokens.h"
#include "platform/dataset/mysqldialect.h"

#include <QSqlQuery>

const PropertyList &TConnectionMySQL::properties()
{
    using T = TConnectionMySQL;
    // Built once, on the first call, on top of the base connection's list. storedWhen ties the
    // Password entry to SavePassword, so with saving off no password is written. Port falls back
    // to 3306.
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("Host", &T::Host, &T::SetHost)
        .string("DatabaseName", &T::DatabaseName, &T::SetDatabaseName)
        .string("UserName", &T::UserName, &T::SetUserName)
        .string("Password", &T::Password, &T::SetPassword)
        .storedWhen(&T::SavePassword)
        .boolean("SavePassword", &T::SavePassword, &T::SetSavePassword)
        .integer("Port", &T::Port, &T::SetPort, DefaultPort);
    return list;
}

TConnectionMySQL::TConnectionMySQL(QObject *parent)
    : TSqlConnection(QStringLiteral("QMYSQL"), std::make_shared<TMySQLDialect>(), parent)
{
}

TConnectionParamsFrame *TConnectionMySQL::CreateFrame()
{
    return new TConnectionMySQLFrame(this);
}

QString TConnectionMySQL::ConnectTarget(const QString &host) const
{
    // The comparison ignores case, so "LocalHost" and an empty host both give the socket text,
    // taken from MYSQL_UNIX_PORT or the default path. A host "db1" with port 3306 gives "db1 port
    // 3306".
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("the local socket %1, which \"localhost\" means; 127.0.0.1 connects by TCP")
            .arg(qEnvironmentVariable("MYSQL_UNIX_PORT", QStringLiteral("/run/mysqld/mysqld.sock")));
    return QStringLiteral("%1 port %2").arg(host).arg(m_port);
}

void TConnectionMySQL::Open()
{
    QSqlDatabase db = Database();
    // Translated once and kept, so the error below names the host actually tried rather than the
    // raw parameter.
    const QString host = TranslateParam(m_host);
    db.setDatabaseName(TranslateParam(m_databaseName));
    db.setHostName(host);
    db.setPort(m_port);
    QString userName = TranslateParam(m_userName);
    // m_password holds the EncodeToken form, so it is decoded before TranslateParam.
    QString password = TranslateParam(DecodeToken(m_password));
    // Replaces both values with what the user types, or ends Open there.
    if (!m_savePassword)
        PromptLoginOrAbort(userName, password);
    db.setUserName(userName);
    db.setPassword(password);
    // an address that does not answer fails in seconds, not minutes
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=15"));
    // Only EDatabaseError is rewrapped, keeping its message and adding the target; other
    // exceptions pass unchanged.
    try {
        Connect();
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(QStringLiteral("%1 (tried %2)").arg(e.message(), ConnectTarget(host)));
    }
}

void TConnectionMySQL::GetInfo(QStringList &lines)
{
    // Shows the stored values untranslated, so the password appears in its coded form.
    lines << QStringLiteral("Host: ") + m_host << QStringLiteral("Port: %1").arg(m_port)
          << QStringLiteral("Database name: ") + m_databaseName << QStringLiteral("User name: ") + m_userName
          << QStringLiteral("Password: ") + m_password;
}

QString TConnectionMySQL::GetSelectSQL(const QString &tableName) const
{
    return QStringLiteral("SELECT * FROM ") + QuoteTableName(tableName) + QStringLiteral(" LIMIT 100");
}

QString TConnectionMySQL::GetTableDDL(const QString &tableName)
{
    const QString table = QuoteTableName(tableName);
    QSqlQuery query = SelectQuery(QStringLiteral("DESCRIBE ") + table);
    QString s = QStringLiteral("CREATE TABLE ") + table + QLatin1Char('(');
    // DESCRIBE's first column is the column name and its second the type, each followed by a
    // comma; chop(1) then removes the last comma. Columns id int and name varchar(20) give "CREATE
    // TABLE t(\r\n id int,\r\n name varchar(20)\r\n)", with names quoted by the dialect.
    while (query.next())
        s += QStringLiteral("\r\n ") + QuoteName(query.value(0).toString()) + QLatin1Char(' ')
           + query.value(1).toString() + QLatin1Char(',');
    s.chop(1);
    return s + QStringLiteral("\r\n)");
}

QString TConnectionMySQL::GetDescription() const
{
    return QStringLiteral("%1 on %2:%3").arg(m_databaseName, m_host).arg(m_port);
}
