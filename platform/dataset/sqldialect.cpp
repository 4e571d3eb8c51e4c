/*
 * The standard SQL behaviour that TSqlDialect gives: quoting names, turning driver columns into
 * field definitions, binding values, preparing statements and cursors, counting rows and reading a
 * table's names, columns and key. Values to bind pass through BindValues first, which turns
 * wall-clock values into Qt time types, before PrepareQuery, OpenCursor and PrepareStatement hand
 * them on. PrepareQuery and PrepareStatement also pass the statement through ExactParameters,
 * while OpenCursor takes it as given. StandardSqlDialect hands every caller one shared instance.
 */
#include "platform/dataset/sqldialect.h"

#include "platform/core/exceptions.h"
#include "platform/core/wallclock.h"
#include "platform/dataset/fields.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlIndex>
#include <QSqlRecord>

TSqlDialect::~TSqlDialect() = default;

bool TSqlDialect::IsReservedWord(const QString &word) const
{
    // reserved in standard SQL and in most databases
    static const QSet<QString> words = {
        QStringLiteral("ADD"), QStringLiteral("ALL"), QStringLiteral("ALTER"), QStringLiteral("AND"),
        QStringLiteral("ANY"), QStringLiteral("AS"), QStringLiteral("ASC"), QStringLiteral("BETWEEN"),
        QStringLiteral("BY"), QStringLiteral("CASE"), QStringLiteral("CHECK"), QStringLiteral("COLUMN"),
        QStringLiteral("CONSTRAINT"), QStringLiteral("CREATE"), QStringLiteral("CROSS"), QStringLiteral("CURRENT"),
        QStringLiteral("DEFAULT"), QStringLiteral("DELETE"), QStringLiteral("DESC"), QStringLiteral("DISTINCT"),
        QStringLiteral("DROP"), QStringLiteral("ELSE"), QStringLiteral("END"), QStringLiteral("EXISTS"),
        QStringLiteral("FOREIGN"), QStringLiteral("FROM"), QStringLiteral("FULL"), QStringLiteral("GRANT"),
        QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("IN"), QStringLiteral("INDEX"),
        QStringLiteral("INNER"), QStringLiteral("INSERT"), QStringLiteral("INTO"), QStringLiteral("IS"),
        QStringLiteral("JOIN"), QStringLiteral("KEY"), QStringLiteral("LEFT"), QStringLiteral("LIKE"),
        QStringLiteral("NOT"), QStringLiteral("NULL"), QStringLiteral("ON"), QStringLiteral("OR"),
        QStringLiteral("ORDER"), QStringLiteral("OUTER"), QStringLiteral("PRIMARY"), QStringLiteral("REFERENCES"),
        QStringLiteral("RIGHT"), QStringLiteral("SELECT"), QStringLiteral("SET"), QStringLiteral("TABLE"),
        QStringLiteral("THEN"), QStringLiteral("TO"), QStringLiteral("UNION"), QStringLiteral("UNIQUE"),
        QStringLiteral("UPDATE"), QStringLiteral("USER"), QStringLiteral("VALUES"), QStringLiteral("VIEW"),
        QStringLiteral("WHEN"), QStringLiteral("WHERE"), QStringLiteral("WITH")};
    // The word is upper-cased first, so "order" and "Order" both count as reserved.
    return words.contains(word.toUpper());
}

QString TSqlDialect::QuoteIdentifier(const QString &name) const
{
    const QChar close = CloseQuote();
    // Each closing quote inside the name is doubled: with a double quote as CloseQuote, a"b
    // becomes "a""b".
    return OpenQuote() + QString(name).replace(close, QString(2, close)) + close;
}

QString TSqlDialect::QuoteName(const QString &name) const
{
    // Plain means a letter or underscore first, then letters, digits and underscores; a name
    // starting with a digit or holding a space is quoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    bool asWritten = true;
    // A name stays bare only if the database's folding of unquoted names leaves it as written.
    // With Upper folding, NAME stays bare while Name is quoted, since bare it would be read as
    // NAME.
    switch (UnquotedCase()) {
    case TNameCase::AsWritten: break;
    case TNameCase::Upper: asWritten = name == name.toUpper(); break;
    case TNameCase::Lower: asWritten = name == name.toLower(); break;
    }
    if (asWritten && plain.match(name).hasMatch() && !IsReservedWord(name))
        return name;
    return QuoteIdentifier(name);
}

QString TSqlDialect::EmptyInsert(const QString &table, const QStringList &) const
{
    // The column list is not used here. The table is put into the text as given, so it must
    // already be quoted where that is needed.
    return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
}

TFieldDef TSqlDialect::FieldDefFor(const QSqlField &column) const
{
    TFieldDef def;
    def.Name = column.name();
    // A precision the driver does not know, given as a negative number, becomes 0.
    def.Precision = qMax(0, column.precision());
    static const QHash<int, TFieldType> types = {
        {QMetaType::Bool, ftBoolean}, {QMetaType::Int, ftInteger}, {QMetaType::UInt, ftLargeint},
        {QMetaType::LongLong, ftLargeint}, {QMetaType::ULongLong, ftLargeint}, {QMetaType::Long, ftLargeint},
        {QMetaType::ULong, ftLargeint}, {QMetaType::Short, ftSmallint}, {QMetaType::Char, ftSmallint},
        {QMetaType::SChar, ftSmallint}, {QMetaType::UShort, ftWord}, {QMetaType::UChar, ftWord},
        {QMetaType::Double, ftFloat}, {QMetaType::Float, ftFloat}, {QMetaType::QByteArray, ftBlob},
        {QMetaType::QDate, ftDate}, {QMetaType::QTime, ftTime}, {QMetaType::QDateTime, ftDateTime}};
    // Metatypes missing from the table, such as QString or a driver's own types, fall to the text
    // branch below.
    def.DataType = types.value(column.metaType().id(), ftUnknown);
    if (def.DataType == ftUnknown) {
        // Texts; very long ones are memos. A length the driver does not know stays 0.
        def.DataType = column.length() > 8192 ? ftMemo : ftString;
        // A length of 100 gives ftString of size 100. A length of 10000 gives ftMemo of size 0,
        // and a length of -1 gives ftString of size 0.
        def.Size = column.length() > 0 && column.length() <= 8192 ? column.length() : 0;
    }
    if (column.isReadOnly())
        def.Attributes |= faReadonly;
    // Only a 64-bit unsigned column is marked unsigned; UInt and ULong also map to ftLargeint but
    // stay unmarked.
    if (column.metaType().id() == QMetaType::ULongLong)
        def.Attributes |= faUnsigned;
    return def;
}

QVariant TSqlDialect::FieldValue(const TField &field, const QVariant &stored) const
{
    // When the field cannot convert the stored value and raises Exception, the value comes back
    // unchanged, so a row never fails to read over one value.
    try {
        return field.ToNative(stored);
    } catch (const Exception &) {
        return stored;
    }
}

QVariantList TSqlDialect::BindValues(const QVariantList &values) const
{
    // the list is copied only where a value changes
    QVariantList bound = values;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        // Only wall-clock time and date-time values change; every other value is bound as it is.
        if (IsWallTime(value))
            bound[i] = WallTimeOf(value).ToTime();
        else if (IsWallDateTime(value))
            bound[i] = WallDateTimeOf(value).ToDateTime();
    }
    return bound;
}

QSqlQuery TSqlDialect::PrepareQuery(const QSqlDatabase &database, const QString &statement,
                                    const QVariantList &parameters) const
{
    return PrepareSqlQuery(database, ExactParameters(database, statement), BindValues(parameters));
}

std::unique_ptr<TSqlCursor> TSqlDialect::OpenCursor(const QSqlDatabase &database, const QString &statement,
                                                    const QVariantList &parameters) const
{
    return OpenQueryCursor(database, statement, BindValues(parameters));
}

std::unique_ptr<TSqlStatement> TSqlDialect::PrepareStatement(const QSqlDatabase &database, const QString &statement) const
{
    return PrepareQueryStatement(database, ExactParameters(database, statement),
                                 [this](const QVariantList &values) { return BindValues(values); });
}

// The standard dialect takes the text as it stands, even when it holds several statements.
QString TSqlDialect::OneStatement(const QSqlDatabase &, const QString &statement) const
{
    return statement;
}

// The statement becomes a derived table named counted, since several databases refuse a derived
// table without a name.
QString TSqlDialect::CountStatement(const QString &statement) const
{
    // on lines of its own, so that a comment at the statement's end ends there
    return QStringLiteral("SELECT COUNT(*) FROM (\n%1\n) counted").arg(statement);
}

QStringList TSqlDialect::TableNames(const QSqlDatabase &database) const
{
    // Only user tables are listed: views and system tables are left out.
    return database.tables(QSql::Tables);
}

QStringList TSqlDialect::FieldNames(const QSqlDatabase &database, const QString &table) const
{
    const QSqlRecord record = database.record(table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

QStringList TSqlDialect::KeyColumns(const QSqlDatabase &database, const QString &table) const
{
    // A table without a primary key gives an empty index, so the list comes back empty.
    const QSqlIndex primary = database.primaryIndex(table);
    QStringList names;
    for (int i = 0; i < primary.count(); ++i)
        names << primary.fieldName(i);
    return names;
}

QString TSqlDialect::DecimalType(const TField &field, int maxDigits)
{
    // field must be a TBCDField; any other field type makes this cast undefined.
    const int precision = static_cast<const TBCDField &>(field).Precision();
    // With precision 0 and maxDigits 38, digits is 18. With precision 40 it is cut to 38, and it
    // is never below 1.
    const int digits = qBound(1, precision > 0 ? precision : 18, maxDigits);
    // The scale is the field's Size, capped at digits: Size 4 with 18 digits gives DECIMAL(18,4),
    // and Size 50 with 10 digits gives DECIMAL(10,10).
    return QStringLiteral("DECIMAL(%1,%2)").arg(digits).arg(qMin(field.Size(), digits));
}

std::shared_ptr<const TSqlDialect> StandardSqlDialect()
{
    // Created once on the first call, in a thread-safe way as function-local statics are; every
    // caller then shares this one object.
    static const auto dialect = std::make_shared<const TSqlDialect>();
    return dialect;
}
