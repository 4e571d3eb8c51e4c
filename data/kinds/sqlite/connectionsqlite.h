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
    // Kept for the saved file; Qt's SQLite driver always speaks UTF-8.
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
