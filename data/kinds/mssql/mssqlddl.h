#pragma once

#include <QList>
#include <QString>

class TSqlDialect;

// A column as SQL Server's catalogue describes it (sys.columns joined with
// sys.types by user type): max_length in bytes, -1 for "max".
struct TMSSQLColumn
{
    QString Name;
    QString Type;
    int MaxLength = 0;
    int Precision = 0;
    int Scale = 0;
    bool Nullable = true;
};

// The catalogue query of a table's columns, in order; its one parameter is
// the table's name as OBJECT_ID takes it ([schema].[table]).
QString MSSQLColumnsQuery();
// A column's type as it is declared: lengths in characters, "max",
// precision and scale where the type has them.
QString MSSQLColumnType(const TMSSQLColumn &column);
// "CREATE TABLE name(" with one line per column and ")", names quoted the
// dialect's way; "Unable to retrieve struct" when there are no columns.
QString MSSQLTableDDL(const TSqlDialect &dialect, const QString &table, const QList<TMSSQLColumn> &columns);
