#pragma once

#include "data/connection/connection.h"

// A BDE alias, or a folder of desktop tables (Paradox .db, dBASE .dbf, text
// .txt). The kind has no connection of its own: every operation goes to the
// engine on the alias or folder name. No transactions, no import, no login.
//
// The engine exists only where it was installed: IsBDEInstalled says so, and
// RegisterConnections leaves the kind out otherwise, so that a saved file of
// this kind is not read. On this platform there is no such engine: the kind
// lists the tables of a folder, and whatever needs the engine (statements,
// datasets) raises EDatabaseError saying it is missing.
class TConnectionBDE : public TConnection
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TConnectionBDE(QObject *parent = nullptr);

    const QString &DatabaseName() const { return m_databaseName; }
    void SetDatabaseName(const QString &name) { m_databaseName = name; }

    TConnectionParamsFrame *CreateFrame() override;

    // Nothing to connect: the engine opens the database when it is used.
    void Open() override {}
    void Close() override {}
    bool GetConnected() const override { return true; }

    // A folder's tables: its files of the three table formats, without
    // their extensions, each name once, in file-name order.
    void GetTableNames(QStringList &list) override;
    // Never raises: the list stays empty when the engine cannot tell.
    void GetFieldNames(const QString &tableName, QStringList &list) override;
    void GetParams(const QString &sql, TTarvelParams &list) override;
    void GetInfo(QStringList &lines) override;

    TDataSet *CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params) override;
    // The table of the name's file: see TableFileName.
    TDataSet *CreateTable(QObject *owner, const QString &tableName) override;
    int ExecSQL(const QString &sql, const TTarvelParams &params) override;
    void ReopenWithFilter(TDataSet *dataSet, const QString &sql, const TFilterItems &filter,
                          const TTarvelParams &params) override;
    void LookupValue(const QString &sql, const QString &keyField, QVariant &value, const TTarvelParams &params,
                     const QString &resultField) override;

    bool CanQuery() const override { return true; }
    bool CanOpenTable() const override { return true; }
    bool CanFilterTable() const override { return true; }
    bool CanTransact() const override { return false; }

    QString GetDescription() const override { return m_databaseName; }
    QString GetTypeName() const override { return QStringLiteral("BDE"); }

    // The table name with the first of ".db", ".dbf" and ".txt" for which
    // the folder databaseName holds a file; as it is when none does (or
    // databaseName is an alias).
    static QString TableFileName(const QString &databaseName, const QString &tableName);

private:
    [[noreturn]] void RaiseNoEngine() const;

    QString m_databaseName;
};

// Whether the BDE can be initialised here; false on this platform.
bool IsBDEInstalled();
