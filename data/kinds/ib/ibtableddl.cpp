/*
 * Builds a CREATE TABLE statement for a Firebird or InterBase table from the system tables.
 * ReadColumns loads each column's description in field position order, and ColumnDefinition, with
 * TypeText, turns each into one column line. KeyConstraints then adds the primary key and the
 * unique constraints. FirebirdTableDDL puts one item per line, separated by CRLF, and returns a
 * fixed message instead when the table has no columns. Each query passes the table or domain name
 * as a bound parameter to ExecuteSelectQuery.
 */
#include "data/kinds/ib/ibtableddl.h"

#include "platform/core/exceptions.h"
#include "platform/dataset/firebirddialect.h"
#include "platform/dataset/sqlcursor.h"

#include <QSqlQuery>

namespace {

// The field type codes of the system tables.
enum TFieldTypeCode {
    fcSmallint = 7,
    fcInteger = 8,
    fcFloat = 10,
    fcDFloat = 11,
    fcDate = 12,
    fcTime = 13,
    fcChar = 14,
    fcBigint = 16,
    fcBooleanInterBase = 17,
    fcBoolean = 23,
    fcDecFloat16 = 24,
    fcDecFloat34 = 25,
    fcInt128 = 26,
    fcDouble = 27,
    fcTimeWithZone = 28,
    fcTimestampWithZone = 29,
    fcTimestamp = 35,
    fcVarchar = 37,
    fcCString = 40,
    fcBlob = 261
};

// One column as the system tables describe it.
struct TColumn
{
    QString Name;
    QString Source;   // its domain, "RDB$..." for the column's own
    int Type = 0;
    int SubType = 0;
    int Length = 0;
    int Precision = 0;
    int Scale = 0;
    QVariant CharLength;
    int Segment = 0;
    bool IsArray = false;
    QString CharSet;
    int BytesPerChar = 1;
    QString Collation;
    int CollationId = 0;
    bool NotNull = false;
    QString Default;
    QString Computed;
    QVariant Identity;

    // A column whose source starts with RDB$ has its type written out; any other column names its
    // domain in place of a type.
    bool OwnDomain() const { return Source.startsWith(QLatin1String("RDB$")); }
    // Only these text types, CHAR, VARCHAR, CSTRING or a BLOB of sub-type 1, get character set and
    // collation clauses.
    bool IsText() const { return Type == fcChar || Type == fcVarchar || Type == fcCString || (Type == fcBlob && SubType == 1); }
};

// A text of the system tables, kept in a text BLOB.
QString SourceText(const QVariant &value)
{
    // The BLOB's bytes are read as UTF-8 and trimmed, so a null value gives an empty string.
    return QString::fromUtf8(value.toByteArray()).trimmed();
}

bool HasIdentityColumns(const QSqlDatabase &database)
{
    // Asks whether RDB$RELATION_FIELDS itself has an RDB$IDENTITY_TYPE column; a database without
    // it must not have that column named in ReadColumns.
    return !FirebirdNames(database,
                          QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS"
                                         " WHERE RDB$RELATION_NAME = 'RDB$RELATION_FIELDS' AND RDB$FIELD_NAME = ?"),
                          {QStringLiteral("RDB$IDENTITY_TYPE")})
                .isEmpty();
}

QList<TColumn> ReadColumns(const QSqlDatabase &database, const QString &table)
{
    // Without that column the query selects a typed NULL, so column 17 exists either way and reads
    // as null.
    const QString identity = HasIdentityColumns(database) ? QStringLiteral("rf.RDB$IDENTITY_TYPE")
                                                          : QStringLiteral("CAST(NULL AS SMALLINT)");
    QSqlQuery query = ExecuteSelectQuery(
        database,
        QStringLiteral(
            "SELECT rf.RDB$FIELD_NAME, rf.RDB$FIELD_SOURCE, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE,"
            " f.RDB$FIELD_LENGTH, f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, f.RDB$CHARACTER_LENGTH,"
            " f.RDB$SEGMENT_LENGTH, f.RDB$DIMENSIONS, cs.RDB$CHARACTER_SET_NAME, cs.RDB$BYTES_PER_CHARACTER,"
            " co.RDB$COLLATION_NAME, co.RDB$COLLATION_ID, rf.RDB$NULL_FLAG, rf.RDB$DEFAULT_SOURCE,"
            " f.RDB$COMPUTED_SOURCE, %1"
            " FROM RDB$RELATION_FIELDS rf"
            " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
            " LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"
            " LEFT JOIN RDB$COLLATIONS co ON co.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"
            " AND co.RDB$COLLATION_ID = COALESCE(rf.RDB$COLLATION_ID, f.RDB$COLLATION_ID)"
            " WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION")
            .arg(identity),
        {table});
    QList<TColumn> columns;
    while (query.next()) {
        TColumn c;
        c.Name = FirebirdName(query.value(0));
        c.Source = FirebirdName(query.value(1));
        c.Type = query.value(2).toInt();
        c.SubType = query.value(3).toInt();
        c.Length = query.value(4).toInt();
        c.Precision = query.value(5).toInt();
        c.Scale = query.value(6).toInt();
        c.CharLength = query.value(7);
        c.Segment = query.value(8).toInt();
        // Any dimension count above zero marks an array.
        c.IsArray = query.value(9).toInt() > 0;
        c.CharSet = FirebirdName(query.value(10));
        // Never below 1, so the division in TypeText cannot be by zero when the set is unknown.
        c.BytesPerChar = qMax(1, query.value(11).toInt());
        c.Collation = FirebirdName(query.value(12));
        c.CollationId = query.value(13).toInt();
        // Only a flag of 1 means NOT NULL, and a null flag reads as 0.
        c.NotNull = query.value(14).toInt() == 1;
        c.Default = SourceText(query.value(15));
        c.Computed = SourceText(query.value(16));
        // Kept as a QVariant: null means no identity, 0 is written as ALWAYS and any other value
        // as BY DEFAULT.
        c.Identity = query.value(17);
        columns << c;
    }
    return columns;
}

// "[3]" for bounds 1 to 3, "[0:2]" otherwise; one pair for each dimension.
QString ArrayBounds(const QSqlDatabase &database, const QString &domain)
{
    QSqlQuery query = ExecuteSelectQuery(database,
                             QStringLiteral("SELECT RDB$LOWER_BOUND, RDB$UPPER_BOUND FROM RDB$FIELD_DIMENSIONS"
                                            " WHERE RDB$FIELD_NAME = ? ORDER BY RDB$DIMENSION"),
                             {domain});
    QStringList dimensions;
    while (query.next()) {
        const int lower = query.value(0).toInt();
        const int upper = query.value(1).toInt();
        dimensions << (lower == 1 ? QString::number(upper) : QStringLiteral("%1:%2").arg(lower).arg(upper));
    }
    // Several dimensions are joined with a comma, for example "[3, 0:2]" for two.
    return QLatin1Char('[') + dimensions.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A precision of 0 falls back to defaultPrecision, and the negative scale is written as positive.
// For example, an INTEGER of sub-type 1 with precision 0 and scale -2 gives NUMERIC(9, 2).
QString ExactNumeric(const TColumn &c, int defaultPrecision)
{
    const int precision = c.Precision > 0 ? c.Precision : defaultPrecision;
    return QStringLiteral("%1(%2, %3)")
        .arg(c.SubType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
        .arg(precision)
        .arg(-c.Scale);
}

// The type as a table definition writes it.
QString TypeText(const TColumn &c)
{
    // A column is written as exact numeric for sub-type 1 or 2, or for any negative scale even
    // with sub-type 0.
    const bool exact = c.SubType == 1 || c.SubType == 2 || c.Scale < 0;
    // Characters come from CHARACTER_LENGTH when it is set, and otherwise from bytes divided by
    // bytes per character: a Length of 40 in a 4-byte set gives 10.
    const int characters = c.CharLength.isNull() ? c.Length / c.BytesPerChar : c.CharLength.toInt();
    switch (c.Type) {
    case fcSmallint: return exact ? ExactNumeric(c, 4) : QStringLiteral("SMALLINT");
    case fcInteger: return exact ? ExactNumeric(c, 9) : QStringLiteral("INTEGER");
    case fcBigint: return exact ? ExactNumeric(c, 18) : QStringLiteral("BIGINT");
    case fcInt128: return exact ? ExactNumeric(c, 38) : QStringLiteral("INT128");
    // A DOUBLE with a negative scale is written as an exact numeric with default precision 15.
    case fcDouble: return c.Scale < 0 ? ExactNumeric(c, 15) : QStringLiteral("DOUBLE PRECISION");
    case fcDFloat: return QStringLiteral("DOUBLE PRECISION");
    case fcFloat: return QStringLiteral("FLOAT");
    case fcDecFloat16: return QStringLiteral("DECFLOAT(16)");
    case fcDecFloat34: return QStringLiteral("DECFLOAT(34)");
    case fcDate: return QStringLiteral("DATE");
    case fcTime: return QStringLiteral("TIME");
    case fcTimeWithZone: return QStringLiteral("TIME WITH TIME ZONE");
    case fcTimestamp: return QStringLiteral("TIMESTAMP");
    case fcTimestampWithZone: return QStringLiteral("TIMESTAMP WITH TIME ZONE");
    case fcBoolean:
    case fcBooleanInterBase: return QStringLiteral("BOOLEAN");
    case fcChar: return QStringLiteral("CHAR(%1)").arg(characters);
    case fcVarchar:
    case fcCString: return QStringLiteral("VARCHAR(%1)").arg(characters);
    case fcBlob:
        // Sub-type 1 is written as TEXT and any other by its number, followed by the segment
        // length.
        return QStringLiteral("BLOB SUB_TYPE %1 SEGMENT SIZE %2")
            .arg(c.SubType == 1 ? QStringLiteral("TEXT") : QString::number(c.SubType))
            .arg(c.Segment);
    default:
        // An unknown code stops the whole definition rather than writing a type that may be wrong.
        throw EDatabaseError(QStringLiteral("The column %1 has a type that no table definition can name (code %2)")
                                 .arg(c.Name).arg(c.Type));
    }
}

QString ColumnDefinition(const QSqlDatabase &database, const TSqlDialect &dialect, const TColumn &c,
                         const QString &databaseCharSet)
{
    QString s = dialect.QuoteName(c.Name);
    // A computed column is only its expression: no type, identity, default, NOT NULL or collation
    // follows.
    if (!c.Computed.isEmpty())
        return s + QStringLiteral(" COMPUTED BY ") + c.Computed;
    if (!c.OwnDomain())
        s += QLatin1Char(' ') + dialect.QuoteName(c.Source);
    else {
        s += QLatin1Char(' ') + TypeText(c);
        if (c.IsArray)
            s += ArrayBounds(database, c.Source);
    }
    const bool collation = c.OwnDomain() && c.IsText() && c.CollationId != 0 && !c.Collation.isEmpty();
    // CHARACTER SET is written when the set differs from the database's, or when a COLLATE
    // follows. A UTF8 column in a UTF8 database with no collation gets neither clause.
    if (c.OwnDomain() && c.IsText() && !c.CharSet.isEmpty() && (c.CharSet != databaseCharSet || collation))
        s += QStringLiteral(" CHARACTER SET ") + c.CharSet;
    if (c.Identity.isValid() && !c.Identity.isNull())
        s += c.Identity.toInt() == 0 ? QStringLiteral(" GENERATED ALWAYS AS IDENTITY")
                                     : QStringLiteral(" GENERATED BY DEFAULT AS IDENTITY");
    if (!c.Default.isEmpty())
        s += QLatin1Char(' ') + c.Default;
    if (c.NotNull)
        s += QStringLiteral(" NOT NULL");
    if (collation)
        s += QStringLiteral(" COLLATE ") + c.Collation;
    return s;
}

// "PRIMARY KEY (A)", "CONSTRAINT UQ_T UNIQUE (B, C)": the primary key, then
// the unique constraints by name; a name the database made up is left out.
QStringList KeyConstraints(const QSqlDatabase &database, const TSqlDialect &dialect, const QString &table)
{
    // Ordering by type puts 'PRIMARY KEY' before 'UNIQUE', then sorts by name and by field
    // position, so each constraint's fields arrive together and in order.
    QSqlQuery query = ExecuteSelectQuery(
        database,
        QStringLiteral("SELECT c.RDB$CONSTRAINT_NAME, c.RDB$CONSTRAINT_TYPE, s.RDB$FIELD_NAME"
                       " FROM RDB$RELATION_CONSTRAINTS c"
                       " JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME"
                       " WHERE c.RDB$RELATION_NAME = ? AND c.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE')"
                       " ORDER BY c.RDB$CONSTRAINT_TYPE, c.RDB$CONSTRAINT_NAME, s.RDB$FIELD_POSITION"),
        {table});
    QStringList constraints;
    QString current;
    QString head;
    QStringList fields;
    auto flush = [&] {
        // Emits the constraint collected so far; on the first row current is still empty, so
        // nothing is written.
        if (!current.isEmpty())
            constraints << head + QStringLiteral(" (") + fields.join(QStringLiteral(", ")) + QLatin1Char(')');
        fields.clear();
    };
    while (query.next()) {
        const QString name = FirebirdName(query.value(0));
        if (name != current) {
            flush();
            current = name;
            head = FirebirdName(query.value(1));
            // Names starting INTEG_ get no CONSTRAINT clause; any other name is quoted through the
            // dialect.
            if (!name.startsWith(QLatin1String("INTEG_")))
                head = QStringLiteral("CONSTRAINT ") + dialect.QuoteName(name) + QLatin1Char(' ') + head;
        }
        fields << dialect.QuoteName(FirebirdName(query.value(2)));
    }
    // No name change follows the last constraint, so it is flushed after the loop.
    flush();
    return constraints;
}

} // namespace

QString FirebirdTableDDL(const QSqlDatabase &database, const TSqlDialect &dialect, const QString &table)
{
    const QList<TColumn> columns = ReadColumns(database, table);
    // No columns, as for a name that matches no table exactly, returns this text rather than
    // throwing.
    if (columns.isEmpty())
        return QStringLiteral("Unable to retrieve struct");
    // NONE is kept when the database has no default set, so any text column of its own type with a
    // set then gets a CHARACTER SET clause.
    QString databaseCharSet = QStringLiteral("NONE");
    {
        QSqlQuery query = ExecuteSelectQuery(database, QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE"), {});
        if (query.next() && !query.isNull(0))
            databaseCharSet = FirebirdName(query.value(0));
    }
    QString s = QStringLiteral("CREATE TABLE ") + dialect.QuoteTableName(table) + QLatin1Char('(');
    for (const TColumn &column : columns)
        s += QStringLiteral("\r\n ") + ColumnDefinition(database, dialect, column, databaseCharSet) + QLatin1Char(',');
    for (const QString &constraint : KeyConstraints(database, dialect, table))
        s += QStringLiteral("\r\n ") + constraint + QLatin1Char(',');
    // Drops the comma after the last item; there is always one, since at least one column was
    // written.
    s.chop(1);
    return s + QStringLiteral("\r\n)");
}
