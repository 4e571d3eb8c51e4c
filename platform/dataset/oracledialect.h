#pragma once

#include "platform/dataset/sqldialect.h"

// Oracle's SQL, on connections of our Oracle driver (platform/oci). Unquoted
// names are read in capitals. A row of defaults sets its first column to
// DEFAULT (Oracle has no DEFAULT VALUES). The tables are the user's own; a
// table without a primary key is written by its ROWID. NUMBER columns with
// decimals are BCD fields, CLOB and LONG columns memos.
class TOracleDialect : public TSqlDialect
{
public:
    // Oracle's reserved words.
    bool IsReservedWord(const QString &word) const override;
    TNameCase UnquotedCase() const override { return TNameCase::Upper; }
    QString EmptyInsert(const QString &table, const QStringList &columns) const override;
    TFieldDef FieldDefFor(const QSqlField &column) const override;
    // The user's tables, sorted by name.
    QStringList TableNames(const QSqlDatabase &database) const override;
    // The columns of a query of the table that returns no row.
    QStringList FieldNames(const QSqlDatabase &database, const QString &table) const override;
    QStringList KeyColumns(const QSqlDatabase &database, const QString &table) const override;
    QString RowIdColumn(const QSqlDatabase &database, const QString &table) const override;
    // Oracle's own types: NUMBER, VARCHAR2, DATE and TIMESTAMP, CLOB and BLOB.
    QString ColumnType(const TField &field) const override;
};
