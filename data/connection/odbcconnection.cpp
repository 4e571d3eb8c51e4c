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

    QSqlDatabase db = Database();
    db.close();
    db.setDatabaseName(driverString);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        // the driver's error stands unless it refused a login the string did not complete
        if (persist || !entries.FirstValue(OdbcPasswordKeys()).isEmpty()
            || OdbcTryConnect(driverString).State != LoginRefused)
            RaiseSqlError(error);
        QString user = entries.FirstValue(OdbcUserKeys());
        QString password;
        if (!LoginPrompt(user, password, true, true))
            throw EAbort();
        for (const QString &key : OdbcUserKeys() + OdbcPasswordKeys())
            entries.Remove(key);
        entries.SetValue(QStringLiteral("UID"), user);
        entries.SetValue(QStringLiteral("PWD"), password);
        db.setDatabaseName(entries.ToString());
        Connect();
        // what was typed is not kept in the connection
        db.setDatabaseName(driverString);
    }
    SetDialect(TOdbcDialect::ForConnection(db));
}
