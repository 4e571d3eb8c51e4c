/*
 * Stores a user name and a plain password, shows the password encoded as a token, and logs on by
 * filling the database handle before connecting.
 */
#include "data/connection/sqlloginconnection.h"

#include "data/connection/loginprompt.h"
#include "foundation/scrambler/tokens.h"

QString TSqlLoginConnection::Password() const
{
    return m_password.isEmpty() ? QString() : EncodeToken(m_password);
}

void TSqlLoginConnection::SetPassword(const QString &stored)
{
    m_password = PasswordFromStored(stored);
}

QString TSqlLoginConnection::PasswordFromStored(const QString &stored) const
{
    return DecodeToken(stored);
}

void TSqlLoginConnection::LogOn(const QString &database)
{
    // The prompt comes first so that the name and password typed there reach the handle.
    if (!m_savePassword)
        PromptLoginOrAbort(m_userName, m_password);
    QSqlDatabase db = Database();
    db.setDatabaseName(database);
    db.setUserName(m_userName);
    db.setPassword(m_password);
    Connect();
}
