#include "data/connection/odbcconnection.h"

#include "data/connection/loginprompt.h"
#include "platform/dataset/odbcdialect.h"
#include "platform/dataset/sqlcursor.h"
#include "platform/odbc/odbcapi.h"
#include "platform/odbc/odbcconnectionstring.h"

#include <QSqlError>

namespace {

const QString PersistSecurityInfo = QStringLiteral("Persist Security Info");
const QString LoginRefused = QStringLiteral("28000");

// The text Qt's ODBC driver is to be given for a connection string. The
// driver takes a text naming no driver or server (and no .dsn file) for a
// data source name and puts "DSN=" before it, so "DSN=x;UID=u" would reach
// the driver manager as "DSN=DSN=x;UID=u": such a string goes with its data
// source's name first and without its key.
QString QodbcDatabaseName(const TOdbcConnectionString &entries)
{
    const QString text = entries.ToString();
    const bool asItIs = text.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)
                     || text.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive)
                     || text.contains(QLatin1String("SERVER="), Qt::CaseInsensitive);
    if (asItIs || !entries.Contains(QStringLiteral("DSN")))
        return text;
    TOdbcConnectionString rest = entries;
    rest.Remove(QStringLiteral("DSN"));
    TOdbcConnectionString name;
    name.SetValue(QStringLiteral("DSN"), entries.Value(QStringLiteral("DSN")));
    const QString first = name.ToString().mid(4);   // the value as the string writes it
    return rest.Entries().isEmpty() ? first : first + QLatin1Char(';') + rest.ToString();
}

} // namespace

TOdbcConnection::TOdbcConnection(QObject *parent)
    : TSqlConnection(QStringLiteral("QODBC"), StandardSqlDialect(), parent)
{
}

void TOdbcConnection::ConnectWith(const QString &connectionString)
{
    TOdbcConnectionString entries = TOdbcConnectionString::Parse(connectionString);
    if (entries.Entries().isEmpty())
        throw EDatabaseError(QStringLiteral("The connection string is empty"));
    const bool persist = entries.Value(PersistSecurityInfo).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    QString driverString = connectionString;
    if (entries.Contains(PersistSecurityInfo)) {
        entries.Remove(PersistSecurityInfo);
        driverString = entries.ToString();
    }

    const QString databaseName = QodbcDatabaseName(entries);

    QSqlDatabase db = Database();
    db.close();
    db.setDatabaseName(databaseName);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        // the driver's error stands unless it refused a login the string did not complete
        if (persist || !entries.FirstValue(OdbcPasswordKeys()).isEmpty()
            || OdbcTryConnect(driverString).State != LoginRefused)
            RaiseSqlError(error);
        QString user = entries.FirstValue(OdbcUserKeys());
        QString password;
        PromptLoginOrAbort(user, password);
        for (const QString &key : OdbcUserKeys() + OdbcPasswordKeys())
            entries.Remove(key);
        entries.SetValue(QStringLiteral("UID"), user);
        entries.SetValue(QStringLiteral("PWD"), password);
        db.setDatabaseName(QodbcDatabaseName(entries));
        Connect();
        // what was typed is not kept in the connection
        db.setDatabaseName(databaseName);
    }
    SetDialect(TOdbcDialect::ForConnection(db));
}

QString TOdbcConnection::DescribeConnectionString(const QString &connectionString)
{
    static const QList<QStringList> parts{
        {QStringLiteral("Provider"), QStringLiteral("Driver")},
        {QStringLiteral("Data Source"), QStringLiteral("DSN"), QStringLiteral("Server")},
        {QStringLiteral("Initial Catalog"), QStringLiteral("Database")}};
    const TOdbcConnectionString entries = TOdbcConnectionString::Parse(connectionString);
    QStringList described;
    for (const QStringList &names : parts) {
        for (const QString &name : names) {
            const QString value = entries.Value(name);
            if (!value.isEmpty()) {
                described << name + QLatin1Char(' ') + value;
                break;
            }
        }
    }
    return described.join(QStringLiteral(", "));
}
