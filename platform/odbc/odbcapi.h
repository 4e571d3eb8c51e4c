#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the ODBC driver manager (unixODBC) knows, and what the driver of an
// open connection of Qt's QODBC driver says about its database, through
// ODBC's own calls. Errors are raised as EDatabaseError with the driver's text.

struct TOdbcDriver
{
    QString Name;
    QStringList Attributes;   // "key=value" lines of odbcinst.ini
};
struct TOdbcDataSource
{
    QString Name;
    QString Driver;   // the driver's description
};

// The installed drivers and the data sources (user and system), as
// SQLDrivers and SQLDataSources give them.
QList<TOdbcDriver> OdbcDrivers();
QList<TOdbcDataSource> OdbcDataSources();

// A failed connection's first diagnostic: its SQLSTATE ("28000": the login
// was refused) and text.
struct TOdbcDiagnostic
{
    QString State;
    QString Message;
    bool Failed() const { return !State.isEmpty() || !Message.isEmpty(); }
};
// The first diagnostic of an ODBC handle of the given type (SQL_HANDLE_STMT,
// ...) after a call on it failed.
TOdbcDiagnostic OdbcDiagnostic(short handleType, void *handle);
// Connects with a connection string without any prompt of the driver's and
// disconnects again; nothing failed when the result has no state.
TOdbcDiagnostic OdbcTryConnect(const QString &connectionString);

// The catalogue and the facts of an open QODBC connection.
class TOdbcCatalog
{
public:
    // Raises when the connection is no open QODBC connection.
    explicit TOdbcCatalog(const QSqlDatabase &database);

    // SQLGetInfo's text and number answers.
    QString InfoText(unsigned short infoType) const;
    unsigned InfoNumber(unsigned short infoType) const;
    // The connection's current catalogue (database), empty when the driver has none.
    QString CurrentCatalog() const;
    // Whether the driver finds the connection to its database lost
    // (SQL_ATTR_CONNECTION_DEAD; MariaDB's driver asks the server); false
    // where it cannot tell.
    bool ConnectionLost() const;

    // The names of the current catalogue's objects of the given types
    // ("TABLE", "VIEW"), in the driver's order.
    QStringList Tables(const QStringList &types) const;
    // A table's columns in order: those of the table of that name (of the
    // one table named so in other letter case when none has it exactly),
    // never those of tables whose names its wildcard letters would match.
    QStringList Columns(const QString &table) const;
    // The columns of a table's primary key, in key order.
    QStringList PrimaryKey(const QString &table) const;
    // A pseudo column (no column of the table) that identifies its rows, as
    // the driver names it; empty when it has none.
    QString RowIdColumn(const QString &table) const;

private:
    void *m_connection;
};
