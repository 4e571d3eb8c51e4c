/*
 * Turns SQL Server catalogue rows into a CREATE TABLE statement: MSSQLColumnsQuery gives the rows,
 * the caller fills a TMSSQLColumn from each in column order, and MSSQLTableDDL writes one line per
 * column with the type MSSQLColumnType declares.
 */
#include "data/kinds/mssql/mssqlddl.h"

#include "platform/dataset/sqldialect.h"

#include <QStringList>

QString MSSQLColumnsQuery()
{
    // Joining on user_type_id keeps user types under their own names; an unknown table gives
    // OBJECT_ID NULL, hence no rows.
    return QStringLiteral("SELECT c.name, t.name, c.max_length, c.precision, c.scale, c.is_nullable "
                          "FROM sys.columns c JOIN sys.types t ON t.user_type_id = c.user_type_id "
                          "WHERE c.object_id = OBJECT_ID(?) ORDER BY c.column_id");
}

QString MSSQLColumnType(const TMSSQLColumn &column)
{
    const QString type = column.Type.toLower();
    // MaxLength is in bytes, -1 for max. Example: nvarchar with max_length 100 gives
    // "nvarchar(50)".
    const auto length = [&](int bytesPerCharacter) {
        if (column.MaxLength < 0)
            return type + QStringLiteral("(max)");
        return type + QStringLiteral("(%1)").arg(column.MaxLength / bytesPerCharacter);
    };
    if (type == QLatin1String("char") || type == QLatin1String("varchar") || type == QLatin1String("binary")
        || type == QLatin1String("varbinary"))
        return length(1);
    if (type == QLatin1String("nchar") || type == QLatin1String("nvarchar"))
        return length(2);
    if (type == QLatin1String("decimal") || type == QLatin1String("numeric"))
        return type + QStringLiteral("(%1,%2)").arg(column.Precision).arg(column.Scale);
    if (type == QLatin1String("datetime2") || type == QLatin1String("time")
        || type == QLatin1String("datetimeoffset"))
        return type + QStringLiteral("(%1)").arg(column.Scale);
    // Precision 53 is float's default, so it is written bare.
    if (type == QLatin1String("float") && column.Precision != 53)
        return type + QStringLiteral("(%1)").arg(column.Precision);
    // other types, and types of the user's, stand by their names
    return column.Type;
}

QString MSSQLTableDDL(const TSqlDialect &dialect, const QString &table, const QList<TMSSQLColumn> &columns)
{
    // Also the result for a table OBJECT_ID does not find.
    if (columns.isEmpty())
        return QStringLiteral("Unable to retrieve struct");
    QStringList lines;
    for (const TMSSQLColumn &column : columns)
        lines << QStringLiteral(" ") + dialect.QuoteName(column.Name) + QLatin1Char(' ') + MSSQLColumnType(column)
                     + (column.Nullable ? QString() : QStringLiteral(" NOT NULL"));
    // Example, with names quoted by brackets: "CREATE TABLE [dbo].[t](\r\n [id] int NOT NULL,\r\n
    // [name] nvarchar(50)\r\n)".
    return QStringLiteral("CREATE TABLE ") + dialect.QuoteTableName(table) + QStringLiteral("(\r\n")
         + lines.join(QStringLiteral(",\r\n")) + QStringLiteral("\r\n)");
}
