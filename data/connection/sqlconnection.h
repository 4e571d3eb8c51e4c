#pragma once

#include "data/connection/connection.h"
#include "platform/dataset/sqldialect.h"

#include <QSqlDatabase>

#include <functional>
#include <memory>

class QSqlDriver;
class QSqlQuery;
class TSqlImportTarget;
class TSqlQueryDataSet;
class TSqlTableDataSet;

// The shape every SQL kind shares: one Qt SQL connection, statements run on
// it through query datasets, transactions delegated to it, and one dialect
// (platform/dataset/sqldialect.h) for everything its database does its own
// way, handed to every dataset the connection creates. A kind supplies its
// driver and dialect, how Open fills in the connection, its texts, and
// where its database needs it, its own datasets (NewQueryDataSet,
// NewTableDataSet).
//
// A kind whose driver is no Qt driver name (a layer of our own over a
// client library loaded at run time) hands over a driver object instead;
// when the library is missing, the driver's open says so.
class TSqlConnection : public TConnection
{
    Q_OBJECT
public:
    TSqlConnection(const QString &driver, std::shared_ptr<const TSqlDialect> dialect, QObject *parent = nullptr);
    // The connection takes the driver over.
    TSqlConnection(QSqlDriver *driver, std::shared_ptr<const TSqlDialect> dialect, QObject *parent = nullptr);
    ~TSqlConnection() override;

    QSqlDatabase Database() const;
    const TSqlDialect &Dialect() const { return *m_dialect; }

    // Ends an open transaction, rolled back, and the statements of the
    // connection's datasets (their rows read so far stay), then closes.
    void Close() override;
    bool GetConnected() const override;

    // The dialect's catalogue, connecting first when needed.
    void GetTableNames(QStringList &list) override;
    void GetFieldNames(const QString &tableName, QStringList &list) override;
    // The statement's ":name" parameters, each new name once, in order.
    void GetParams(const QString &sql, TTarvelParams &list) override;
    // Executes on the connection; -1 (the kind does not count rows).
    int ExecSQL(const QString &sql, const TTarvelParams &params) override;

    // A query or table dataset of the kind (NewQueryDataSet, NewTableDataSet)
    // on this connection with its dialect, connecting first when needed.
    TDataSet *CreateQuery(QObject *owner, const QString &sql, const TTarvelParams &params) override;
    TDataSet *CreateTable(QObject *owner, const QString &tableName) override;
    // Copies the source's rows into the table by key (TSqlImportTarget), in
    // one transaction committed at the end, or in the user's open one.
    int ImportData(TDataSet &source, const QString &tableName, const QString &fields, const QString &keyFields,
                   const QString &mode) override;

    // The dialect's quoting: as it is when the name is a plain identifier.
    QString QuoteName(const QString &name) const override;
    QString QuoteTableName(const QString &name) const override;
    // The dialect's type where its database has its own.
    QString ColumnType(const TField &field) const override;

    void StartTransaction() override;
    void Commit() override;
    // Also ends a transaction whose connection was lost (its changes went
    // with it), making the connection anew.
    void Rollback() override;
    bool InTransaction() const override { return m_inTransaction; }

protected:
    // The datasets CreateQuery and CreateTable hand out, unbound; a kind
    // whose database needs datasets of its own returns them here.
    virtual TSqlQueryDataSet *NewQueryDataSet(QObject *owner);
    virtual TSqlTableDataSet *NewTableDataSet(QObject *owner);
    // A kind that learns what it speaks to only once connected (ODBC) sets
    // its dialect then, before any dataset is made.
    void SetDialect(std::shared_ptr<const TSqlDialect> dialect) { m_dialect = std::move(dialect); }
    // NewTableDataSet on this connection and its dialect, for tableName.
    TSqlTableDataSet *BoundTable(QObject *owner, const QString &tableName);
    // Connects with the connection's current settings; raises the driver's error.
    void Connect();
    // When the connection is known to be lost (a server restarted), outside
    // a transaction it is made anew and true returned, so that a statement
    // can run (once more, when it only read); inside one, raises that the
    // transaction's changes went with it. False when the connection stands.
    bool ReconnectIfLost();
    // Makes a lost connection anew where session stood; the rows still to
    // come of its datasets are lost.
    void ConnectAgain(const TSqlDialect::TSession &session);
    // Runs work, which only reads, once more after ReconnectIfLost.
    void Reconnecting(const std::function<void()> &work);
    // The same as the datasets of the connection ask it.
    std::function<bool()> Reconnect();
    // Connects when not connected yet.
    void EnsureConnected();
    // Before a statement of the connection's own: a dialect with one active
    // statement has the rows of partly read results fetched first.
    void BeforeStatement();
    // Executes a statement through a query dataset of the kind, its
    // parameters bound by name; the rows the driver says it affected, -1
    // when it does not tell.
    int ExecuteStatement(const QString &sql, const TTarvelParams &params);
    // Runs a statement that returns rows and gives the first column of each.
    QStringList ColumnValues(const QString &sql);
    // Runs a statement of the connection's own that returns rows, its
    // parameters ("?") bound in order, connecting first when needed; the
    // rows are read forward. Raises the database's error.
    QSqlQuery SelectQuery(const QString &sql, const QVariantList &params = {});

private:
    // Close, also when the connection goes.
    void Disconnect();
    // Commits an import's own transaction. Where the database ended it
    // first (the connection was lost), or the commit fails, raises what
    // stays of the import's rows (rollsBack: the table's rollback undoes
    // them) and, after it, what the import said of its rows (said).
    void CommitImport(const TSqlImportTarget &target, bool rollsBack, const QString &said);

    QString m_connectionName;
    std::shared_ptr<const TSqlDialect> m_dialect;
    bool m_inTransaction = false;
    bool m_importing = false;   // an import's own transaction is open
};
