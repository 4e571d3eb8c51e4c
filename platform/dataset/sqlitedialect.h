#pragma once

#include "platform/dataset/sqldialect.h"

// SQLite's SQL, on connections of Qt's QSQLITE driver. Rows are read with
// SQLite's own statements on the connection's handle, which hand over values
// without converting them twice; a column's type follows SQLite's affinity
// rules for its declared type (an expression's, the type of its first value),
// and its integers are 64-bit. SQLite would run the first statement of a text
// and drop the rest: a text of several statements is refused. A new row's key
// comes back through RETURNING; the tables are those of the main and the
// temporary schema; a table without a key is written by its row id.
class TSQLiteDialect : public TSqlDialect
{
public:
    // SQLite's keywords.
    bool IsReservedWord(const QString &word) const override;
    TNewRowKey NewRowKey() const override { return TNewRowKey::Returning; }
    TFieldDef FieldDefFor(const QSqlField &column) const override;
    std::unique_ptr<TSqlCursor> OpenCursor(const QSqlDatabase &database, const QString &statement,
                                           const QVariantList &parameters) const override;
    // Up to 100 rows, within the 999 parameters of a statement of SQLite's oldest limit.
    int RowsPerInsert(int columns) const override;
    // SQLite's own statements on the connection's handle.
    std::unique_ptr<TSqlStatement> PrepareStatement(const QSqlDatabase &database, const QString &statement) const override;
    // Not in autocommit mode.
    bool TransactionOpen(const QSqlDatabase &database) const override;
    // The statement without the blanks and comments after it.
    QString OneStatement(const QSqlDatabase &database, const QString &statement) const override;
    // Sorted by name, ignoring case.
    QStringList TableNames(const QSqlDatabase &database) const override;
    QStringList FieldNames(const QSqlDatabase &database, const QString &table) const override;
    // "rowid", or "_rowid_" or "oid" when a column has that name; none for a view.
    QString RowIdColumn(const QSqlDatabase &database, const QString &table) const override;
    // Types whose affinity keeps the values: BLOB for bytes (BINARY's would
    // read them as text), BOOLEAN, DECIMAL for money.
    QString ColumnType(const TField &field) const override;
};
