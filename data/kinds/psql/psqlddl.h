#pragma once

#include <QList>
#include <QString>

class TSqlDialect;

// A row of a Pervasive dictionary's X$Field for one table: a column, or
// (data types 227 and above) an entry of another kind, such as the name of
// an index, which is no column.
struct TPSQLField
{
    int Id = 0;
    QString Name;
    int DataType = 0;
    int Offset = 0;
    int Size = 0;
    int Decimals = 0;   // the bit's number within its byte for a BIT column
    int Flags = 0;
};

// The dictionary query of a table's X$Field rows; its one parameter is the
// table's name as X$File holds it.
QString PSQLFieldsQuery();
// A column's SQL type from its dictionary type code and size: lengths,
// precision and scale where the type has them (a VARCHAR's size counts its
// terminating zero, which is no character of it). "UNKNOWN" for a code the
// dictionary does not define.
QString PSQLColumnType(const TPSQLField &field);
// "CREATE TABLE name (" with one line per column in the order of the
// record (by offset) and ")", names quoted the dialect's way; rows that are
// no column are left out. "Unable to retrieve struct" when none is a column.
QString PSQLTableDDL(const TSqlDialect &dialect, const QString &table, QList<TPSQLField> fields);
