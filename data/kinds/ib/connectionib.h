#pragma once

#include "data/connection/sqlloginconnection.h"

// A Firebird or InterBase database: a file opened by the embedded engine
// (a path), or a database on a server ("server:path", "server/port:path").
//
// Outside a transaction begun with StartTransaction every statement commits
// as it runs, so closing the connection never takes back work that was done.
class TConnectionIB : public TSqlLoginConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionIB(QObject *parent = nullptr);

    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name) { m_databaseName = name; }

    TConnectionParamsFrame *CreateFrame() override;

    // Without a saved password, the login prompt first: the user name typed
    // there becomes the connection's; Cancel ends the operation silently.
    void Open() override;
    void GetInfo(QStringList &lines) override;

    // The rows of partly read results are fetched first: the end of a
    // transaction closes the statements that read in it.
    void Commit() override;
    void Rollback() override;
    // The target table as the database names it: a name that is no table
    // finds the one table whose name differs from it only in letter case.
    int ImportData(TDataSet &source, const QString &tableName, const QString &fields, const QString &keyFields,
                   const QString &mode) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return true; }
    bool CanScriptCreate() const override { return true; }

    QString GetSelectSQL(const QString &tableName) const override;
    QString GetTableDDL(const QString &tableName) override;
    QString GetDescription() const override { return m_databaseName; }
    QString GetTypeName() const override { return QStringLiteral("Interbase/Firebird"); }

private:
    QString m_databaseName;
};
