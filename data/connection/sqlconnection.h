#pragma once

#include "data/connection/connection.h"

#include <QSqlDatabase>

// The shape every SQL kind shares: one Qt SQL connection, statements run on
// it through query datasets, transactions delegated to it. A kind supplies
// its driver, how Open fills in the connection, its lists and its texts.
class TSqlConnection : public TConnection
{
    Q_OBJECT
public:
    explicit TSqlConnection(const QString &driver, QObject *parent = nullptr);
    ~TSqlConnection() override;

    QSqlDatabase Database() const;

    void Close() override;
    bool GetConnected() const override;

    // The statement's ":name" parameters, each new name once, in order.
    void GetParams(const QString &sql, TTarvelParams &list) override;
    // Executes on the connection; -1 (the kind does not count rows).
    int ExecSQL(const QString &sql, const TTarvelParams &params) override;

    TDataSet *CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params) override;
    TDataSet *CreateTable(QObject *owner, const QString &tableName) override;
    void ReopenWithFilter(TDataSet *dataSet, const QString &sql, const TFilterItems &filter,
                          const TTarvelParams &params) override;
    void LookupValue(const QString &sql, const QString &keyField, QVariant &value, const TTarvelParams &params,
                     const QString &resultField) override;
    // Opens a table dataset and copies the source's rows into it.
    int ImportData(TDataSet &source, const QString &tableName, const QString &fields, const QString &keyFields,
                   const QString &mode) override;

    // Quotes the name the driver's way when it is not a plain identifier.
    QString QuoteName(const QString &name) const override;

    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override { return m_inTransaction; }

protected:
    // A word the kind's SQL reserves, which must be quoted as a name.
    virtual bool IsReservedWord(const QString &word) const { return false; }
    // The character that quotes names in the kind's SQL.
    virtual QChar IdentifierQuote() const { return QLatin1Char('"'); }
    // Connects with the connection's current settings; raises the driver's error.
    void Connect();
    // Connects when not connected yet.
    void EnsureConnected();
    // Runs a statement that returns rows and gives the first column of each.
    QStringList ColumnValues(const QString &sql);

private:
    QString m_connectionName;
    bool m_inTransaction = false;
};
