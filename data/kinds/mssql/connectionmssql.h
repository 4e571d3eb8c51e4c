#pragma once

#include "data/connection/sqlconnection.h"

enum TMSAuthentication { auWindows = 0, auServer = 1 };

// A database on a Microsoft SQL Server, through ODBC with the FreeTDS
// driver, found by its name ("FreeTDS") among the drivers unixODBC knows.
class TConnectionMSSQL : public TSqlConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionMSSQL(QObject *parent = nullptr);

    // "host", "host,port" or "host\instance".
    const QString &Server() const { return m_server; }
    void SetServer(const QString &server) { m_server = server; }
    int Authentication() const { return m_authentication; }
    void SetAuthentication(int authentication) { m_authentication = authentication; }
    // The "Database" property (Database() is the Qt SQL connection).
    const QString &DatabaseName() const { return m_database; }
    void SetDatabaseName(const QString &database) { m_database = database; }
    const QString &UserName() const { return m_userName; }
    void SetUserName(const QString &name) { m_userName = name; }
    // The password as it is stored: EncodeToken of the password typed.
    const QString &Password() const { return m_password; }
    void SetPassword(const QString &password) { m_password = password; }
    bool SavePassword() const { return m_savePassword; }
    void SetSavePassword(bool save) { m_savePassword = save; }

    // The ODBC connection string for the user and password given, every
    // value braced so that none can add a keyword of its own.
    QString ConnectionString(const QString &userName, const QString &password);

    TConnectionParamsFrame *CreateFrame() override;
    // With SQL Server authentication the frame's user name, password and
    // "Save password"; with Windows authentication the user name and
    // "Save password" stay, and the stored password is cleared.
    void ReadFromFrame(TConnectionParamsFrame *frame) override;

    // Connects; the prompt asks for the password when it is not saved (SQL
    // Server authentication only).
    void Open() override;
    // Connects with the saved password and no prompt, gives the server's
    // databases and disconnects.
    QStringList DatabaseNames();
    void GetInfo(QStringList &lines) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return true; }
    bool CanScriptCreate() const override { return true; }

    QString GetSelectSQL(const QString &tableName) const override;
    // CREATE TABLE from the catalogue; "Unable to retrieve struct" for a table not found.
    QString GetTableDDL(const QString &tableName) override;
    QString GetDescription() const override;
    QString GetTypeName() const override { return QStringLiteral("MSSQL"); }

private:
    void ConnectWith(const QString &userName, const QString &password);

    QString m_server;
    int m_authentication = auServer;
    QString m_database;
    QString m_userName;
    QString m_password;
    bool m_savePassword = false;
};
