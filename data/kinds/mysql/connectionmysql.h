#pragma once

#include "data/connection/sqlconnection.h"

// A database on a MySQL or MariaDB server.
class TConnectionMySQL : public TSqlConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    static constexpr int DefaultPort = 3306;

    explicit TConnectionMySQL(QObject *parent = nullptr);

    const QString &Host() const { return m_host; }
    void SetHost(const QString &host) { m_host = host; }
    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name) { m_databaseName = name; }
    const QString &UserName() const { return m_userName; }
    void SetUserName(const QString &name) { m_userName = name; }
    // The password as it is stored: EncodeToken of the password typed.
    const QString &Password() const { return m_password; }
    void SetPassword(const QString &password) { m_password = password; }
    // Off: Open asks for user name and password, and the file holds no password.
    bool SavePassword() const { return m_savePassword; }
    void SetSavePassword(bool save) { m_savePassword = save; }
    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }

    TConnectionParamsFrame *CreateFrame() override;

    // Connects; "localhost" and an empty host mean the server's local socket,
    // and the error of a failed connect says which socket or address was tried.
    void Open() override;
    void GetInfo(QStringList &lines) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return true; }
    bool CanScriptCreate() const override { return true; }

    QString GetSelectSQL(const QString &tableName) const override;
    // CREATE TABLE with each column's name and type as DESCRIBE gives them.
    QString GetTableDDL(const QString &tableName) override;
    QString GetDescription() const override;
    QString GetTypeName() const override { return QStringLiteral("MySQL"); }

private:
    // Where a connect to host goes, for its error message.
    QString ConnectTarget(const QString &host) const;

    QString m_host;
    QString m_databaseName;
    QString m_userName;
    QString m_password;
    bool m_savePassword = false;
    int m_port = DefaultPort;
};
