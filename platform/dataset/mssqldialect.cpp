/*
 * Builds the Transact-SQL pieces of TMSSQLDialect: table names bracketed part by part, the
 * reserved-word check, column types for field kinds, and catalogue queries over
 * INFORMATION_SCHEMA. Every table name goes through SplitSchemaTable at its first dot.
 * TableCondition turns the parts into a WHERE condition and appends the matching bound values, so
 * the condition text and its parameter list are built together and handed to FirstColumnValues as
 * a pair.
 */
#include "platform/dataset/mssqldialect.h"

#include "platform/dataset/fields.h"
#include "platform/dataset/sqlcursor.h"

#include <QSet>
#include <QSqlQuery>

namespace {

// The conditions on INFORMATION_SCHEMA's TABLE_SCHEMA and TABLE_NAME (of
// the view named by prefix) for a table named "schema.table" or only
// "table" (then in the user's default schema).
QString TableCondition(const QString &table, const QString &prefix, QVariantList &parameters)
{
    const TSchemaTable parts = SplitSchemaTable(table);
    // The table is always bound first, then the schema, the order of the two placeholders in the
    // returned text.
    parameters << parts.Table;
    // No schema: SCHEMA_NAME() gives the caller's default schema, so "Orders" becomes TABLE_NAME =
    // 'Orders' in that schema, with one parameter instead of two.
    if (parts.Schema.isEmpty())
        return QStringLiteral("%1TABLE_NAME = ? AND %1TABLE_SCHEMA = SCHEMA_NAME()").arg(prefix);
    parameters << parts.Schema;
    return QStringLiteral("%1TABLE_NAME = ? AND %1TABLE_SCHEMA = ?").arg(prefix);
}

} // namespace

TSchemaTable SplitSchemaTable(const QString &name)
{
    // Only the first dot splits: "dbo.a.b" gives schema "dbo" and table "a.b"; ".T" gives an empty
    // schema, which callers treat as naming none.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), name};
    return {name.left(dot), name.mid(dot + 1)};
}

bool TMSSQLDialect::IsReservedWord(const QString &word) const
{
    // Built once, on the first call, and shared by every later call.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w : {
                 "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUTHORIZATION", "BACKUP", "BEGIN", "BETWEEN",
                 "BREAK", "BROWSE", "BULK", "BY", "CASCADE", "CASE", "CHECK", "CHECKPOINT", "CLOSE", "CLUSTERED",
                 "COALESCE", "COLLATE", "COLUMN", "COMMIT", "COMPUTE", "CONSTRAINT", "CONTAINS", "CONTAINSTABLE",
                 "CONTINUE", "CONVERT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE", "CURRENT_TIME",
                 "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASE", "DBCC", "DEALLOCATE", "DECLARE",
                 "DEFAULT", "DELETE", "DENY", "DESC", "DISK", "DISTINCT", "DISTRIBUTED", "DOUBLE", "DROP", "DUMP",
                 "ELSE", "END", "ERRLVL", "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "EXIT", "EXTERNAL",
                 "FETCH", "FILE", "FILLFACTOR", "FOR", "FOREIGN", "FREETEXT", "FREETEXTTABLE", "FROM", "FULL",
                 "FUNCTION", "GOTO", "GRANT", "GROUP", "HAVING", "HOLDLOCK", "IDENTITY", "IDENTITY_INSERT",
                 "IDENTITYCOL", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO", "IS", "JOIN", "KEY",
                 "KILL", "LEFT", "LIKE", "LINENO", "LOAD", "MERGE", "NATIONAL", "NOCHECK", "NONCLUSTERED", "NOT",
                 "NULL", "NULLIF", "OF", "OFF", "OFFSETS", "ON", "OPEN", "OPENDATASOURCE", "OPENQUERY",
                 "OPENROWSET", "OPENXML", "OPTION", "OR", "ORDER", "OUTER", "OVER", "PERCENT", "PIVOT", "PLAN",
                 "PRECISION", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "PUBLIC", "RAISERROR", "READ", "READTEXT",
                 "RECONFIGURE", "REFERENCES", "REPLICATION", "RESTORE", "RESTRICT", "RETURN", "REVERT", "REVOKE",
                 "RIGHT", "ROLLBACK", "ROWCOUNT", "ROWGUIDCOL", "RULE", "SAVE", "SCHEMA", "SECURITYAUDIT",
                 "SELECT", "SEMANTICKEYPHRASETABLE", "SEMANTICSIMILARITYDETAILSTABLE",
                 "SEMANTICSIMILARITYTABLE", "SESSION_USER", "SET", "SETUSER", "SHUTDOWN", "SOME", "STATISTICS",
                 "SYSTEM_USER", "TABLE", "TABLESAMPLE", "TEXTSIZE", "THEN", "TO", "TOP", "TRAN", "TRANSACTION",
                 "TRIGGER", "TRUNCATE", "TRY_CONVERT", "TSEQUAL", "UNION", "UNIQUE", "UNPIVOT", "UPDATE",
                 "UPDATETEXT", "USE", "USER", "VALUES", "VARYING", "VIEW", "WAITFOR", "WHEN", "WHERE", "WHILE",
                 "WITH", "WITHIN", "WRITETEXT"})
            set.insert(QLatin1String(w));
        return set;
    }();
    // The set holds capitals, so the word is upper-cased first: "select" and "Select" both count.
    return words.contains(word.toUpper());
}

QString TMSSQLDialect::QuoteTableName(const QString &name) const
{
    const TSchemaTable parts = SplitSchemaTable(name);
    // A name without a dot is quoted whole, as one part.
    if (parts.Schema.isEmpty())
        return QuoteIdentifier(parts.Table);
    return QuoteIdentifier(parts.Schema) + QLatin1Char('.') + QuoteIdentifier(parts.Table);
}

QStringList TMSSQLDialect::TableNames(const QSqlDatabase &database) const
{
    // Schema and name come back joined by a dot, the form SplitSchemaTable reads back in
    // FieldNames and KeyColumns.
    return FirstColumnValues(database,
                           QStringLiteral("SELECT TABLE_SCHEMA + '.' + TABLE_NAME FROM INFORMATION_SCHEMA.TABLES "
                                          "ORDER BY TABLE_SCHEMA, TABLE_NAME"),
                           {});
}

QStringList TMSSQLDialect::FieldNames(const QSqlDatabase &database, const QString &table) const
{
    QVariantList parameters;
    // An empty prefix leaves the conditions on COLUMNS' own unqualified TABLE_NAME and
    // TABLE_SCHEMA.
    const QString condition = TableCondition(table, QString(), parameters);
    return FirstColumnValues(database,
                           QStringLiteral("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE ") + condition
                               + QStringLiteral(" ORDER BY ORDINAL_POSITION"),
                           parameters);
}

QStringList TMSSQLDialect::KeyColumns(const QSqlDatabase &database, const QString &table) const
{
    QVariantList parameters;
    // The prefix "k." is needed because TABLE_CONSTRAINTS has columns of the same names; joining
    // on constraint schema and name keeps only the primary key's columns, in the key's own order.
    const QString condition = TableCondition(table, QStringLiteral("k."), parameters);
    return FirstColumnValues(database,
                           QStringLiteral("SELECT k.COLUMN_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS c "
                                          "JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE k "
                                          "ON k.CONSTRAINT_SCHEMA = c.CONSTRAINT_SCHEMA AND k.CONSTRAINT_NAME = c.CONSTRAINT_NAME "
                                          "WHERE c.CONSTRAINT_TYPE = 'PRIMARY KEY' AND ") + condition
                               + QStringLiteral(" ORDER BY k.ORDINAL_POSITION"),
                           parameters);
}

QString TMSSQLDialect::ColumnType(const TField &field) const
{
    switch (field.DataType()) {
    // An unsigned small integer (SMALLINT UNSIGNED in the MySQL dialect) is given INT, which holds
    // its whole range.
    case ftWord: return QStringLiteral("INT");
    // 38 is SQL Server's largest DECIMAL precision, given to DecimalType as the most digits.
    case ftBCD: case ftFMTBcd: return DecimalType(field, 38);
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME");
    case ftDateTime: case ftTimeStamp: return QStringLiteral("DATETIME2");
    case ftAutoInc: return QStringLiteral("INT");
    case ftBlob: return QStringLiteral("VARBINARY(MAX)");
    // Every field kind not listed here gets an empty text.
    default: return QString();
    }
}
