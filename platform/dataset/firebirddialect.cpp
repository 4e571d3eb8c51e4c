#include "platform/dataset/firebirddialect.h"

#include <QSet>
#include <QSqlQuery>

namespace {

// The driver's column types (the client's SQL type codes without the bit
// that says the column may be null).
enum TSqlType { SqlText = 452, SqlBlob = 520, SqlShort = 500 };

int SqlTypeOf(const QSqlField &column)
{
    return column.typeID() & ~1;
}

// A text the driver read as Latin-1 from UTF-8 bytes.
QString FromDriverName(const QString &name)
{
    return QString::fromUtf8(name.toLatin1());
}

// How a column's values are mended on their way from the driver.
struct TColumnMend
{
    enum TKind { None, Char, Scaled, TextBlob } Kind = None;
    int Count = 0;   // Char: the characters of the column; Scaled: its decimals
};

class TFirebirdCursor : public TQueryCursor
{
public:
    TFirebirdCursor(QSqlQuery executed, const QSqlDatabase &database)
        : TQueryCursor(std::move(executed))
    {
        const QSqlRecord driverRecord = Record();
        QSqlRecord record;
        QHash<QString, QSet<QString>> textBlobs;   // by table
        for (int c = 0; c < driverRecord.count(); ++c) {
            QSqlField field = driverRecord.field(c);
            field.setName(FromDriverName(field.name()));
            field.setTableName(FromDriverName(field.tableName()));
            TColumnMend mend;
            if (SqlTypeOf(field) == SqlText) {
                // the driver pads to the column's bytes, four for each UTF-8 character
                mend = {TColumnMend::Char, qMax(1, field.length() / 4)};
            } else if (field.metaType().id() == QMetaType::Double && field.precision() > 0) {
                mend = {TColumnMend::Scaled, field.precision()};
            } else if (SqlTypeOf(field) == SqlBlob && !field.tableName().isEmpty()) {
                if (!textBlobs.contains(field.tableName()))
                    textBlobs.insert(field.tableName(), TextBlobColumns(database, field.tableName()));
                if (textBlobs.value(field.tableName()).contains(field.name())) {
                    mend = {TColumnMend::TextBlob, 0};
                    field.setMetaType(QMetaType::fromType<QString>());
                }
            }
            record.append(field);
            m_mends << mend;
        }
        SetRecord(record);
    }

private:
    static QSet<QString> TextBlobColumns(const QSqlDatabase &database, const QString &table)
    {
        const QStringList names = FirebirdNames(
            database,
            QStringLiteral("SELECT rf.RDB$FIELD_NAME FROM RDB$RELATION_FIELDS rf"
                           " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                           " WHERE rf.RDB$RELATION_NAME = ? AND f.RDB$FIELD_TYPE = 261 AND f.RDB$FIELD_SUB_TYPE = 1"),
            {table});
        return QSet<QString>(names.begin(), names.end());
    }

    QVariant Value(int column) const override
    {
        const QVariant value = TQueryCursor::Value(column);
        const TColumnMend &mend = m_mends.at(column);
        if (mend.Kind == TColumnMend::None || value.isNull())
            return value;
        switch (mend.Kind) {
        case TColumnMend::Char: {
            QString text = value.toString();
            qsizetype size = text.size();
            while (size > mend.Count && text.at(size - 1) == QLatin1Char(' '))
                --size;
            text.truncate(size);
            return text;
        }
        case TColumnMend::Scaled:
            return QString::number(value.toDouble(), 'f', mend.Count);
        case TColumnMend::TextBlob:
            return QString::fromUtf8(value.toByteArray());
        case TColumnMend::None:
            break;
        }
        return value;
    }

    QList<TColumnMend> m_mends;
};

} // namespace

bool TFirebirdDialect::IsReservedWord(const QString &word) const
{
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "ADD", "ADMIN", "ALL", "ALTER", "AND", "ANY", "AS", "AT", "AVG", "BEGIN", "BETWEEN", "BIGINT",
            "BIT_LENGTH", "BLOB", "BOOLEAN", "BOTH", "BY", "CASE", "CAST", "CHAR", "CHAR_LENGTH", "CHARACTER",
            "CHARACTER_LENGTH", "CHECK", "CLOSE", "COLLATE", "COLUMN", "COMMIT", "CONNECT", "CONSTRAINT", "CORR",
            "COUNT", "COVAR_POP", "COVAR_SAMP", "CREATE", "CROSS", "CURRENT", "CURRENT_CONNECTION", "CURRENT_DATE",
            "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_TRANSACTION", "CURRENT_USER", "CURSOR",
            "DATE", "DAY", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELETE", "DELETING", "DETERMINISTIC",
            "DISCONNECT", "DISTINCT", "DOUBLE", "DROP", "ELSE", "END", "ESCAPE", "EXECUTE", "EXISTS", "EXTERNAL",
            "EXTRACT", "FALSE", "FETCH", "FILTER", "FLOAT", "FOR", "FOREIGN", "FROM", "FULL", "FUNCTION",
            "GDSCODE", "GLOBAL", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INDEX", "INNER", "INSENSITIVE",
            "INSERT", "INSERTING", "INT", "INTEGER", "INTO", "IS", "JOIN", "LEADING", "LEFT", "LIKE", "LONG",
            "LOWER", "MAX", "MERGE", "MIN", "MINUTE", "MONTH", "NATIONAL", "NATURAL", "NCHAR", "NO", "NOT", "NULL",
            "NUMERIC", "OCTET_LENGTH", "OF", "OFFSET", "ON", "ONLY", "OPEN", "OR", "ORDER", "OUTER", "OVER",
            "PARAMETER", "PLAN", "POSITION", "POST_EVENT", "PRECISION", "PRIMARY", "PROCEDURE", "REAL",
            "RECORD_VERSION", "RECREATE", "RECURSIVE", "REFERENCES", "REGR_AVGX", "REGR_AVGY", "REGR_COUNT",
            "REGR_INTERCEPT", "REGR_R2", "REGR_SLOPE", "REGR_SXX", "REGR_SXY", "REGR_SYY", "RELEASE", "RETURN",
            "RETURNING_VALUES", "RETURNS", "REVOKE", "RIGHT", "ROLLBACK", "ROW", "ROW_COUNT", "ROWS", "SAVEPOINT",
            "SCROLL", "SECOND", "SELECT", "SENSITIVE", "SET", "SIMILAR", "SMALLINT", "SOME", "SQLCODE", "SQLSTATE",
            "START", "STDDEV_POP", "STDDEV_SAMP", "SUM", "TABLE", "THEN", "TIME", "TIMESTAMP", "TO", "TRAILING",
            "TRIGGER", "TRIM", "TRUE", "UNION", "UNIQUE", "UNKNOWN", "UPDATE", "UPDATING", "UPPER", "USER", "USING",
            "VALUE", "VALUES", "VAR_POP", "VAR_SAMP", "VARCHAR", "VARIABLE", "VARYING", "VIEW", "WHEN", "WHERE",
            "WHILE", "WITH", "YEAR"};
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QLatin1String(w));
        return set;
    }();
    return words.contains(word.toUpper());
}

TFieldDef TFirebirdDialect::FieldDefFor(const QSqlField &column) const
{
    TFieldDef def = TSqlDialect::FieldDefFor(column);
    if (SqlTypeOf(column) == SqlBlob && column.metaType().id() == QMetaType::QString) {
        def.DataType = ftMemo;
        def.Size = 0;
    } else if (column.metaType().id() == QMetaType::Double && column.precision() > 0) {
        // the driver gives a scaled column's precision as its length
        def.DataType = ftBCD;
        def.Size = column.precision();
        def.Precision = column.length() > column.precision() && column.length() <= 18 ? column.length() : 18;
    } else if (SqlTypeOf(column) == SqlShort) {
        def.DataType = ftSmallint;   // the driver reads it as an int
    }
    return def;
}

std::unique_ptr<TSqlCursor> TFirebirdDialect::OpenCursor(const QSqlDatabase &database, const QString &statement,
                                                         const QVariantList &parameters) const
{
    return std::make_unique<TFirebirdCursor>(ExecuteSelectQuery(database, statement, parameters), database);
}

QString FirebirdName(const QVariant &value)
{
    // the system tables keep names in CHAR columns; a name's own blanks come first
    QString name = value.toString();
    while (name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

QStringList FirebirdNames(const QSqlDatabase &database, const QString &select, const QVariantList &parameters)
{
    QStringList names = FirstColumnValues(database, select, parameters);
    for (QString &name : names)
        name = FirebirdName(name);
    return names;
}

QStringList TFirebirdDialect::TableNames(const QSqlDatabase &database) const
{
    return FirebirdNames(database,
                         QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS"
                                        " WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"),
                         {});
}

QStringList TFirebirdDialect::FieldNames(const QSqlDatabase &database, const QString &table) const
{
    return FirebirdNames(database,
                         QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS"
                                        " WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION"),
                         {table});
}

QStringList TFirebirdDialect::KeyColumns(const QSqlDatabase &database, const QString &table) const
{
    return FirebirdNames(database,
                         QStringLiteral("SELECT s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c"
                                        " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME"
                                        " WHERE c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND c.RDB$RELATION_NAME = ?"
                                        " ORDER BY s.RDB$FIELD_POSITION"),
                         {table});
}
