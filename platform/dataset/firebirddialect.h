#pragma once

#include "platform/dataset/sqldialect.h"

// The SQL of Firebird and InterBase, on connections of Qt's QIBASE driver.
// Unquoted names are read in capitals; a new row's key comes back through
// RETURNING. The catalogue is read from the system tables with the names
// bound as parameters (the driver pastes them into its own queries).
//
// Rows are read through a cursor that mends what the driver hands over:
// names arrive as UTF-8 (the driver reads them as Latin-1), a CHAR value has
// the length of its column and not the column's length in bytes, a NUMERIC or
// DECIMAL value is the exact decimal text of its scale (the driver reads it
// through a double, which keeps some 15 of its 18 digits), a TIME or
// TIMESTAMP keeps its ten-thousandths of a second and is the wall-clock
// reading it is (the driver keeps milliseconds, in the machine's time zone):
// the rows of a statement with such columns (decimals of 10 digits or more)
// are fetched by the client library itself, save where the statement makes
// blobs or reads a temporary table's, which only the driver's transaction
// reads, and a procedure's EXECUTE, whose one row the driver holds; there
// the driver's time stamps keep their readings, to the millisecond),
// and a text BLOB of a table's column is text. A table without a primary key
// cannot be written: its row id cannot be selected beside "*".
class TFirebirdDialect : public TSqlDialect
{
public:
    // Firebird's reserved words.
    bool IsReservedWord(const QString &word) const override;
    TNameCase UnquotedCase() const override { return TNameCase::Upper; }
    TNewRowKey NewRowKey() const override { return TNewRowKey::Returning; }
    // NUMERIC and DECIMAL columns are BCD fields, text BLOBs memos, SMALLINTs small integers.
    TFieldDef FieldDefFor(const QSqlField &column) const override;
    std::unique_ptr<TSqlCursor> OpenCursor(const QSqlDatabase &database, const QString &statement,
                                           const QVariantList &parameters) const override;
    // The driver binds a NUMERIC or DECIMAL parameter through a double: one
    // of 10 digits or more is given as a text, which the database reads
    // whole. It binds a TIME or TIMESTAMP to the millisecond: those are
    // given as texts too (BindValues).
    QString ExactParameters(const QSqlDatabase &database, const QString &statement) const override;
    // Times and date-times as the texts Firebird reads (yyyy-MM-dd
    // HH:mm:ss.ffff), to the ten-thousandth of a second it keeps: the digits
    // beyond are cut.
    QVariantList BindValues(const QVariantList &values) const override;
    // A number, date or time parameter given a text (a decimal no double
    // holds, a time typed with ten-thousandths of a second) is read by the
    // database from that text too, where the driver would read it through a
    // double or a time of milliseconds; here and in OpenCursor, where the
    // values are known.
    QSqlQuery PrepareQuery(const QSqlDatabase &database, const QString &statement,
                           const QVariantList &parameters) const override;
    // The tables that are no system tables and no views, sorted by name.
    QStringList TableNames(const QSqlDatabase &database) const override;
    // In the order of the table's columns.
    QStringList FieldNames(const QSqlDatabase &database, const QString &table) const override;
    QStringList KeyColumns(const QSqlDatabase &database, const QString &table) const override;
    // DOUBLE PRECISION for floats (FLOAT holds four bytes), TIMESTAMP,
    // BOOLEAN, text and binary BLOBs; decimals of at most 18 digits.
    QString ColumnType(const TField &field) const override;
};

// A name read from the system tables, without the blanks they pad names with.
QString FirebirdName(const QVariant &value);
// The first column of each row of a catalogue query, as names.
QStringList FirebirdNames(const QSqlDatabase &database, const QString &select, const QVariantList &parameters);
