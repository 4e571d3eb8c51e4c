/*
 * Connects to SQL Server through Qt's ODBC driver with FreeTDS, building a connection string from
 * the published properties and the user name and password resolved when connecting. Open decodes
 * the stored password and prompts only under SQL Server authentication without a saved password.
 * ConnectWith then writes the string into the Qt connection and connects, adding a Kerberos hint
 * to Windows-authentication failures. DatabaseNames opens and closes its own connection around a
 * catalogue query, and GetTableDDL feeds catalogue rows into MSSQLTableDDL. ReadFromFrame keeps a
 * Windows-authentication connection from holding a password.
 */
#include "data/kinds/mssql/connectionmssql.h"

#include "data/connection/loginprompt.h"
#include "data/kinds/mssql/connectionmssqlframe.h"
#include "data/kinds/mssql/mssqlddl.h"
#include "foundation/scrambler/tokens.h"
#include "platform/dataset/mssqldialect.h"

#include <QSqlQuery>

namespace {

// A value of an ODBC connection string, braced: a "}" inside is doubled,
// so ";" and "=" are its own characters, never a new keyword.
QString OdbcValue(const QString &value)
{
    // Example: "a}b;c" becomes "{a}}b;c}".
    return QLatin1Char('{') + QString(value).replace(QLatin1Char('}'), QStringLiteral("}}")) + QLatin1Char('}');
}

} // namespace

const PropertyList &TConnectionMSSQL::properties()
{
    using T = TConnectionMSSQL;
    // Static, so the list is built on the first call and shared by every instance; storedWhen,
    // chained after Password, takes SavePassword as its condition.
    static const PropertyList list = Published<T>(TConnection::properties())
        .string("Server", &T::Server, &T::SetServer)
        .enumeration("Authentication", &T::Authentication, &T::SetAuthentication,
                     {QStringLiteral("auWindows"), QStringLiteral("auServer")})
        .string("Database", &T::DatabaseName, &T::SetDatabaseName)
        .string("UserName", &T::UserName, &T::SetUserName)
        .string("Password", &T::Password, &T::SetPassword)
        .storedWhen(&T::SavePassword)
        .boolean("SavePassword", &T::SavePassword, &T::SetSavePassword);
    return list;
}

TConnectionMSSQL::TConnectionMSSQL(QObject *parent)
    : TSqlConnection(QStringLiteral("QODBC"), std::make_shared<TMSSQLDialect>(), parent)
{
}

TConnectionParamsFrame *TConnectionMSSQL::CreateFrame()
{
    return new TConnectionMSSQLFrame(this);
}

void TConnectionMSSQL::ReadFromFrame(TConnectionParamsFrame *frame)
{
    // The base reads every bound widget, so the user name and save flag are kept here to be put
    // back when the authentication is not SQL Server.
    const QString userName = m_userName;
    const bool savePassword = m_savePassword;
    TSqlConnection::ReadFromFrame(frame);
    // Any value other than auServer, even one out of range, becomes auWindows, and no password
    // stays stored for it.
    if (m_authentication != auServer) {
        m_authentication = auWindows;
        m_userName = userName;
        m_savePassword = savePassword;
        m_password.clear();
    }
}

QString TConnectionMSSQL::ConnectionString(const QString &userName, const QString &password)
{
    // "host,port" names a port; "host\instance" is found through the server's browser
    QString server = TranslateParam(m_server);
    QString port;
    // Example: "db1, 1444" gives server "db1" and port "1444"; "db1\SQLEXPRESS" has no comma and
    // goes whole into SERVER.
    const qsizetype comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    }
    // A result:
    // "DRIVER={FreeTDS};SERVER={db1};PORT={1444};DATABASE={sales};UID={sa};PWD={pw};ClientCharset=UTF-8".
    QStringList parts{QStringLiteral("DRIVER={FreeTDS}"), QStringLiteral("SERVER=") + OdbcValue(server)};
    if (!port.isEmpty())
        parts << QStringLiteral("PORT=") + OdbcValue(port);
    const QString database = TranslateParam(m_database);
    if (!database.isEmpty())
        parts << QStringLiteral("DATABASE=") + OdbcValue(database);
    // Under Windows authentication the user name and password given are not written at all.
    if (m_authentication == auServer)
        parts << QStringLiteral("UID=") + OdbcValue(userName) << QStringLiteral("PWD=") + OdbcValue(password);
    else
        parts << QStringLiteral("Trusted_Connection=Yes");
    parts << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(QLatin1Char(';'));
}

void TConnectionMSSQL::ConnectWith(const QString &userName, const QString &password)
{
    QSqlDatabase db = Database();
    db.setDatabaseName(ConnectionString(userName, password));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
    try {
        Connect();
    } catch (const EDatabaseError &e) {
        // Only Windows authentication gets the hint; any other failure is rethrown as it was.
        if (m_authentication != auWindows)
            throw;
        throw EDatabaseError(e.message() + QStringLiteral("\r\nWindows authentication through FreeTDS needs Kerberos "
                                                          "set up on this computer (a ticket from kinit for the "
                                                          "server's domain)."));
    }
}

void TConnectionMSSQL::Open()
{
    QString userName = TranslateParam(m_userName);
    QString password = TranslateParam(DecodeToken(m_password));
    // With a saved password, or Windows authentication, no prompt is shown.
    if (!m_savePassword && m_authentication == auServer)
        PromptLoginOrAbort(userName, password);
    ConnectWith(userName, password);
}

QStringList TConnectionMSSQL::DatabaseNames()
{
    // No prompt here: the stored password is used whatever SavePassword says, which is why the
    // frame calls ReadFromFrame before this.
    ConnectWith(TranslateParam(m_userName), TranslateParam(DecodeToken(m_password)));
    QStringList names;
    try {
        names = ColumnValues(QStringLiteral("SELECT name FROM sys.databases ORDER BY name"));
    } catch (...) {
        // Closed on failure as well as on success, so the connection opened here never stays open.
        Close();
        throw;
    }
    Close();
    return names;
}

void TConnectionMSSQL::GetInfo(QStringList &lines)
{
    // The Password line shows the stored, encoded value.
    lines << QStringLiteral("Server: ") + m_server;
    if (m_authentication == auServer)
        lines << QStringLiteral("Authentication: Server") << QStringLiteral("UserName: ") + m_userName
              << QStringLiteral("Password: ") + m_password;
    else
        lines << QStringLiteral("Authentication: Windows");
    lines << QStringLiteral("Database: ") + m_database;
}

QString TConnectionMSSQL::GetSelectSQL(const QString &tableName) const
{
    return QStringLiteral("SELECT TOP 100 * FROM ") + QuoteTableName(tableName);
}

QString TConnectionMSSQL::GetTableDDL(const QString &tableName)
{
    QList<TMSSQLColumn> columns;
    {
        // The query's scope ends before the DDL is built; the value indexes follow
        // MSSQLColumnsQuery's select list, and rows come in column_id order.
        QSqlQuery query = SelectQuery(MSSQLColumnsQuery(), {QuoteTableName(tableName)});
        while (query.next())
            columns << TMSSQLColumn{query.value(0).toString(), query.value(1).toString(), query.value(2).toInt(),
                                    query.value(3).toInt(), query.value(4).toInt(), query.value(5).toBool()};
    }
    return MSSQLTableDDL(Dialect(), tableName, columns);
}

QString TConnectionMSSQL::GetDescription() const
{
    // Example: "sales on db1,1444".
    return m_database + QStringLiteral(" on ") + m_server;
}
