/*
 * Supplies Oracle's answers to the dialect's questions: a fixed reserved-word list, the row of
 * defaults, and field definitions from the driver's column types. It also reads the catalogue from
 * the user_ views and chooses the column types used to create a table.
 */
#include "platform/dataset/oracledialect.h"

#include "platform/dataset/fields.h"

#include <QSet>

// Oracle's internal type codes of the columns our driver reports as their type id.
enum TOracleType { otLong = 8, otClob = 112 };

// The set is built once, on the first call. The word is upper-cased first, so "select" matches.
bool TOracleDialect::IsReservedWord(const QString &word) const
{
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY", "CHAR", "CHECK",
            "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE", "CURRENT", "DATE", "DECIMAL", "DEFAULT",
            "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM",
            "GRANT", "GROUP", "HAVING", "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT",
            "INTEGER", "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS", "MLSLABEL",
            "MODE", "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER", "OF", "OFFLINE", "ON",
            "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR", "PUBLIC", "RAW", "RENAME", "RESOURCE", "REVOKE",
            "ROW", "ROWID", "ROWNUM", "ROWS", "SELECT", "SESSION", "SET", "SHARE", "SIZE", "SMALLINT", "START",
            "SUCCESSFUL", "SYNONYM", "SYSDATE", "TABLE", "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE", "UPDATE",
            "USER", "VALIDATE", "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER", "WHERE", "WITH"};
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QLatin1String(w));
        return set;
    }();
    return words.contains(word.toUpper());
}

QString TOracleDialect::EmptyInsert(const QString &table, const QStringList &columns) const
{
    // Columns ID and NAME of T give INSERT INTO T (ID) VALUES (DEFAULT); every other column takes
    // its default too.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (DEFAULT)").arg(table, columns.value(0));
}

TFieldDef TOracleDialect::FieldDefFor(const QSqlField &column) const
{
    // The base definition stands unless the column is a CLOB, a LONG or a text with a precision.
    TFieldDef def = TSqlDialect::FieldDefFor(column);
    if (column.typeID() == otClob || column.typeID() == otLong) {
        def.DataType = ftMemo;
        def.Size = 0;
    } else if (column.metaType().id() == QMetaType::QString && column.precision() > 0) {
        // a NUMBER with decimals, read as its decimal text
        def.DataType = ftBCD;
        // A precision above 0 is what marks a NUMBER read as text with decimals; its precision
        // becomes Size and its length Precision.
        def.Size = column.precision();
        def.Precision = column.length();
    }
    return def;
}

QStringList TOracleDialect::TableNames(const QSqlDatabase &database) const
{
    // user_tables lists only the current user's tables, no views.
    return FirstColumnValues(database, QStringLiteral("SELECT table_name FROM user_tables ORDER BY table_name"), {});
}

QStringList TOracleDialect::FieldNames(const QSqlDatabase &database, const QString &table) const
{
    // The condition is never true, so the query gives the columns and no rows.
    const QSqlRecord record = OpenCursor(database, QStringLiteral("SELECT * FROM %1 WHERE 1 = -1").arg(QuoteTableName(table)), {})->Record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

QStringList TOracleDialect::KeyColumns(const QSqlDatabase &database, const QString &table) const
{
    // 'P' selects the primary key, and position keeps the key's column order. The name is compared
    // exactly, so it must be in the case Oracle stored.
    return FirstColumnValues(database,
                       QStringLiteral("SELECT cc.column_name FROM user_constraints c"
                                      " JOIN user_cons_columns cc ON cc.constraint_name = c.constraint_name"
                                      " WHERE c.constraint_type = 'P' AND c.table_name = ? ORDER BY cc.position"),
                       {table});
}

QString TOracleDialect::RowIdColumn(const QSqlDatabase &database, const QString &table) const
{
    // a view's rows have none
    const QStringList count =
        FirstColumnValues(database, QStringLiteral("SELECT COUNT(*) FROM user_tables WHERE table_name = ?"), {table});
    // A table of the user counts "1"; a view or a name not found counts "0" and gives no row id
    // column.
    return count.value(0) == QLatin1String("1") ? QStringLiteral("ROWID") : QString();
}

QString TOracleDialect::ColumnType(const TField &field) const
{
    switch (field.DataType()) {
    // Integers map to NUMBER sized to the digits of their range. ftTime becomes TIMESTAMP, as
    // Oracle has no time-only type.
    case ftSmallint: case ftWord: return QStringLiteral("NUMBER(5)");
    case ftInteger: case ftAutoInc: return QStringLiteral("NUMBER(10)");
    case ftLargeint: return QStringLiteral("NUMBER(19)");
    case ftBoolean: return QStringLiteral("NUMBER(1)");
    case ftFloat: return QStringLiteral("BINARY_DOUBLE");
    case ftCurrency: return QStringLiteral("NUMBER(19,4)");
    case ftBCD: case ftFMTBcd: return DecimalType(field, 38);
    case ftDate: return QStringLiteral("DATE");
    case ftTime: case ftDateTime: case ftTimeStamp: return QStringLiteral("TIMESTAMP");
    case ftBlob: return QStringLiteral("BLOB");
    case ftMemo: case ftFmtMemo: case ftWideMemo: return QStringLiteral("NCLOB");
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar:
        // Texts of up to 2000 characters become NVARCHAR2 of their size; size 0 or anything above
        // 2000, such as 3000, becomes NCLOB.
        return field.Size() > 0 && field.Size() <= 2000 ? QStringLiteral("NVARCHAR2(%1)").arg(field.Size())
                                                        : QStringLiteral("NCLOB");
    case ftGuid: return QStringLiteral("CHAR(38)");
    // Types not listed give an empty string.
    default: return QString();
    }
}
