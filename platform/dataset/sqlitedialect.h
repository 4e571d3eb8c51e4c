#pragma once

#include "platform/dataset/sqldialect.h"

// SQLite's SQL, on connections of Qt's QSQLITE driver. Statements run as
// SQLite's own on the connection's handle, which hand over values without
// converting them twice; a column's type follows SQLite's affinity rules for
// its declared type (an expression's, the type of its first value), and its
// integers are 64-bit. SQLite would run the first statement of a text and
// drop the rest: a text of several statements is refused. A new row's key
// comes back through RETURNING; the tables are those of the main and the
// temporary schema; a table without a key is written by its row id.
//
// SQLite keeps any value in any column. A value is read as it is stored,
// in its own type where that is not its field's (an integer in a NUMERIC
// column, a text in a REAL one, an empty text anywhere), but for the 0 and
// 1 of a Boolean column, which are its False and True; an import writes the
// values it is given as they are, for the column's affinity to convert them
// the way SQLite reads them.
//
// Texts are stored as UTF-8, or with an 8-bit encoding as Windows-1252;
// either way each text is read and written back byte for byte (a leading
// byte-order mark and bytes that are no UTF-8 included), and statements and
// names take the same encoding.
class TSQLiteDialect : public TSqlDialect
{
public:
    enum class TTextEncoding { Utf8, EightBit };
    explicit TSQLiteDialect(TTextEncoding encoding = TTextEncoding::Utf8) : m_encoding(encoding) {}
    TTextEncoding TextEncoding() const { return m_encoding; }

    // SQLite's keywords.
    bool IsReservedWord(const QString &word) const override;
    // The type a column's values are read as by its declared type, as
    // SQLite's affinity rules read the type (a varchar(n) is a text, a
    // DECIMAL(10,2) a number, a type of none of SQLite's words a text).
    static QMetaType DeclaredValueType(const QString &declared);
    TNewRowKey NewRowKey() const override { return TNewRowKey::Returning; }
    TFieldDef FieldDefFor(const QSqlField &column) const override;
    QVariant FieldValue(const TField &field, const QVariant &stored) const override;
    // An integer typed into a float field that a double cannot hold: the
    // integer, every digit of which a NUMERIC column keeps.
    QVariant TypedValue(const TField &field, const QString &text, const QVariant &native) const override;
    // Integers, reals, texts and bytes.
    bool KeepsAsGiven(const QVariant &value) const override;
    bool HoldsTextBytes() const override { return true; }
    // A column of no declared type, or of a type SQLite gives no affinity (BLOB).
    bool ConvertsNoValue(const QSqlDatabase &database, const QString &table, const QString &column) const override;
    std::unique_ptr<TSqlCursor> OpenCursor(const QSqlDatabase &database, const QString &statement,
                                           const QVariantList &parameters) const override;
    // SQLite compares the texts it holds: a date or time typed in an ISO form
    // (2024-03-05T12:30, 12:30) binds as typed, and finds the rows that hold
    // that text. The same through any connection to a SQLite database.
    QVariant TypedParameter(const QVariant &value, const QString &typed) const override;
    static QVariant TypedParameterOf(const QVariant &value, const QString &typed);
    // Up to 100 rows, within the 999 parameters of a statement of SQLite's oldest limit.
    TInsertBatch InsertBatch(const QSqlDatabase &database, const QString &table, int columns) const override;
    // A table of the main schema with no trigger and no foreign key in the
    // database, whose primary key and UNIQUE indexes each hold the keys as
    // columns of a built-in collation.
    bool KeyedWritesCommute(const QSqlDatabase &database, const QString &table, const QStringList &keys) const override;
    // Where the keys are the table's primary key, each once and of INTEGER
    // affinity, and the table is not named "excluded" and counts no
    // AUTOINCREMENT keys (updating: has no CHECK constraint), judged by the
    // words of its CREATE statement.
    bool UpsertsByKey(const QSqlDatabase &database, const QString &table, const QStringList &keys, bool updating) const override;
    // ON CONFLICT (keys) DO UPDATE SET each column to the row's own value
    // (coalesce(...) with the old one for those kept where NULL); with no
    // columns, DO NOTHING.
    QString UpsertClause(const QStringList &keys, const QStringList &columns,
                         const QStringList &keptWhereNull) const override;
    // Nullable columns of no default (or DEFAULT NULL), neither generated
    // nor of the primary key, by the table's own description.
    QStringList NullDefaultColumns(const QSqlDatabase &database, const QString &table) const override;
    // The same through any connection to a SQLite database.
    static QStringList NullDefaultColumnsOf(const QSqlDatabase &database, const QVariant &table);
    // A statement runs in the program's own process: a key is looked up
    // alone for less than the client's work of looking many up together.
    bool LooksUpKeysTogether() const override { return false; }
    // SQLite's own statements on the connection's handle.
    std::unique_ptr<TSqlStatement> PrepareStatement(const QSqlDatabase &database, const QString &statement) const override;
    // On the connection's handle, in the database's encoding.
    QSqlQuery PrepareQuery(const QSqlDatabase &database, const QString &statement,
                           const QVariantList &parameters) const override;
    // Not in autocommit mode.
    bool TransactionOpen(const QSqlDatabase &database) const override;
    // The statement without the blanks and comments after it.
    QString OneStatement(const QSqlDatabase &database, const QString &statement) const override;
    // Sorted by name, ignoring case.
    QStringList TableNames(const QSqlDatabase &database) const override;
    QStringList FieldNames(const QSqlDatabase &database, const QString &table) const override;
    // The primary key's columns in key order.
    QStringList KeyColumns(const QSqlDatabase &database, const QString &table) const override;
    // "rowid", or "_rowid_" or "oid" when a column has that name; none for a view.
    QString RowIdColumn(const QSqlDatabase &database, const QString &table) const override;
    // Types whose affinity keeps the values: BLOB for bytes (BINARY's would
    // read them as text), BOOLEAN, DECIMAL for money.
    QString ColumnType(const TField &field) const override;

protected:
    // The first column of each row a statement gives, as texts.
    QStringList FirstValues(const QSqlDatabase &database, const QString &statement,
                            const QVariantList &parameters = {}) const;

private:
    TTextEncoding m_encoding;
};
