#pragma once

#include "data/connection/sqlconnection.h"

// A SQL kind that logs on to its database with a user name and a password.
// The password is kept plain in memory; the published Password reads as
// EncodeToken of it (empty for none), and a kind saves it only with
// SavePassword. Without a saved password, LogOn asks for both first.
class TSqlLoginConnection : public TSqlConnection
{
    Q_OBJECT
public:
    using TSqlConnection::TSqlConnection;

    const QString &UserName() const { return m_userName; }
    void SetUserName(const QString &name) { m_userName = name; }
    // The property holds EncodeToken of the password, which is kept plain.
    QString Password() const;
    void SetPassword(const QString &stored);
    const QString &PlainPassword() const { return m_password; }
    void SetPlainPassword(const QString &password) { m_password = password; }
    // Off: Open asks for user name and password, and the file holds no password.
    bool SavePassword() const { return m_savePassword; }
    void SetSavePassword(bool save) { m_savePassword = save; }

protected:
    // The password a stored Password value holds: DecodeToken of it.
    virtual QString PasswordFromStored(const QString &stored) const;
    // Connects to database as the user. Without a saved password the login
    // prompt comes first: the user name typed there becomes the connection's;
    // Cancel ends the operation silently.
    void LogOn(const QString &database);

private:
    QString m_userName;
    QString m_password;
    bool m_savePassword = false;
};
