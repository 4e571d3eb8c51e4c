#pragma once

#include "platform/dataset/sqldialect.h"

// The SQL of Microsoft SQL Server, on connections of Qt's QODBC driver with
// FreeTDS: names in brackets, "]" doubled inside, a table's schema and name
// bracketed each ([dbo].[T]); a row of defaults is "DEFAULT VALUES"; a new
// row's identity is read with @@IDENTITY right after the insert (the
// driver runs a statement with parameters in a scope of its own, where
// SCOPE_IDENTITY is empty); the catalogue is INFORMATION_SCHEMA, tables
// named "schema.table". FreeTDS allows one active statement per connection.
class TMSSQLDialect : public TSqlDialect
{
public:
    QChar OpenQuote() const override { return QLatin1Char('['); }
    QChar CloseQuote() const override { return QLatin1Char(']'); }
    // The words Transact-SQL reserves.
    bool IsReservedWord(const QString &word) const override;
    // Every part bracketed: "dbo.T" is [dbo].[T]; a name without a schema is one part.
    QString QuoteTableName(const QString &name) const override;
    TNewRowKey NewRowKey() const override { return TNewRowKey::Query; }
    QString NewRowKeyQuery() const override { return QStringLiteral("SELECT @@IDENTITY"); }
    bool OneActiveStatement() const override { return true; }
    // Dates and times of their own (DATETIME begins in 1753), blobs of any
    // length (BINARY holds one byte), no IDENTITY (its values are copied).
    QString ColumnType(const TField &field) const override;
    // "schema.table", sorted.
    QStringList TableNames(const QSqlDatabase &database) const override;
    QStringList FieldNames(const QSqlDatabase &database, const QString &table) const override;
    QStringList KeyColumns(const QSqlDatabase &database, const QString &table) const override;
};

// A table's name split into its schema (empty when it names none) and its name.
struct TSchemaTable
{
    QString Schema;
    QString Table;
};
TSchemaTable SplitSchemaTable(const QString &name);
