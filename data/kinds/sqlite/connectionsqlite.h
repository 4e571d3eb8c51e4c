#pragma once

#include "data/connection/sqlconnection.h"

// One SQLite database file.
class TConnectionSQLite : public TSqlConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionSQLite(QObject *parent = nullptr);

    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name) { m_databaseName = name; }
    // How the database's texts are read and written: empty or "UTF8" (in any
    // case) as UTF-8; any other value as the program's 8-bit code page,
    // Windows-1252, byte for byte. Takes effect when the connection opens.
    const QString &Encoding() const { return m_encoding; }
    void SetEncoding(const QString &encoding) { m_encoding = encoding; }

    TConnectionParamsFrame *CreateFrame() override;

    // Opens an existing database file; a missing one is an error, not a new database.
    void Open() override;
    void GetInfo(QStringList &lines) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return true; }

    QString GetSelectSQL(const QString &tableName) const override;
    QString GetDescription() const override { return m_databaseName; }
    QString GetTypeName() const override { return QStringLiteral("SQLite"); }

private:
    QString m_databaseName;
    QString m_encoding;
};
