#include "platform/dataset/odbcdialect.h"

#include "platform/core/invariant.h"
#include "platform/dataset/field.h"
#include "platform/dataset/mssqldialect.h"
#include "platform/dataset/mysqldialect.h"
#include "platform/dataset/odbcstatement.h"
#include "platform/dataset/sqlitedialect.h"

#include "platform/odbc/odbcapi.h"

#include <QSqlDriver>

#include <sql.h>
#include <sqlext.h>

std::shared_ptr<const TOdbcDialect> TOdbcDialect::ForConnection(const QSqlDatabase &database)
{
    const TOdbcCatalog catalog(database);
    TFacts facts;
    facts.DbmsName = catalog.InfoText(SQL_DBMS_NAME);
    const QString quote = catalog.InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
    facts.Quote = quote.isEmpty() ? QLatin1Char(' ') : quote.front();
    facts.OneActiveStatement = catalog.InfoNumber(SQL_MAX_CONCURRENT_ACTIVITIES) == 1;
    facts.WideTexts = database.driver()->hasFeature(QSqlDriver::Unicode);
    return std::make_shared<const TOdbcDialect>(facts);
}

TOdbcDialect::TOdbcDialect(const TFacts &facts)
    : m_facts(facts)
    , m_mySQLFamily(facts.DbmsName.startsWith(QLatin1String("MySQL"), Qt::CaseInsensitive)
                    || facts.DbmsName.startsWith(QLatin1String("MariaDB"), Qt::CaseInsensitive))
    , m_sqlite(facts.DbmsName.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive))
    , m_sqlServer(facts.DbmsName.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
{
    m_texts = facts.WideTexts ? TOdbcTexts::Wide : TOdbcTexts::Utf8;
    if (IsMySQLFamily()) {
        m_newRowKeyQuery = QStringLiteral("SELECT LAST_INSERT_ID()");
        // unless the connection string sets the driver's FOUND_ROWS option
        m_countsChangedRows = true;
    } else if (IsSQLite()) {
        m_newRowKeyQuery = QStringLiteral("SELECT last_insert_rowid()");
        m_texts = TOdbcTexts::Utf8;
    } else if (IsSqlServer()) {
        m_newRowKeyQuery = QStringLiteral("SELECT SCOPE_IDENTITY()");
    }
}

QChar TOdbcDialect::OpenQuote() const
{
    // a driver that cannot quote gets standard SQL's quote all the same:
    // a name that needs one fails in the database, not here
    return m_facts.Quote == QLatin1Char(' ') ? QLatin1Char('"') : m_facts.Quote;
}

QString TOdbcDialect::EmptyInsert(const QString &table, const QStringList &columns) const
{
    if (IsMySQLFamily())
        return QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table);
    return TSqlDialect::EmptyInsert(table, columns);
}

QVariant TOdbcDialect::BoundTemporal(const QVariant &value) const
{
    QDate date;
    TWallTime time;
    if (value.typeId() == QMetaType::QDate || !WallClockOf(value, date, time) || !time.IsValid())
        return value;
    // ODBC's time structure has no place for a fraction of a second: a time
    // with one goes as its text, which the database reads
    if (!date.isValid())
        return time.Microsecond() != 0 ? QVariant(InvariantTime(time)) : QVariant(time.ToTime());
    // MySQL's and SQLite's drivers write a time stamp's fraction to the
    // millisecond: its text keeps every digit (and is what SQLite holds);
    // Qt's driver binds one to the millisecond, so elsewhere a time stamp
    // with digits beyond goes as its text too, which the database reads or
    // refuses with its own message
    const TWallDateTime dateTime(date, time);
    if (IsMySQLFamily() || IsSQLite() || time.Microsecond() % 1000 != 0)
        return InvariantDateTime(dateTime);
    return dateTime.ToDateTime();
}

QVariantList TOdbcDialect::BindValues(const QVariantList &values) const
{
    // the list is copied only where a value changes
    QVariantList bound = values;
    const bool utf8 = IsMySQLFamily();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        const int type = value.typeId();
        const bool temporal = type == QMetaType::QTime || type == QMetaType::QDateTime || IsWallTime(value)
                              || IsWallDateTime(value);
        if (!temporal && !(utf8 && type == QMetaType::QString))
            continue;
        QVariant given = temporal ? BoundTemporal(value) : value;
        if (utf8 && given.typeId() == QMetaType::QString)
            given = given.toString().toUtf8();
        bound[i] = std::move(given);
    }
    return bound;
}

QVariant TOdbcDialect::TypedParameter(const QVariant &value, const QString &typed) const
{
    return IsSQLite() ? TSQLiteDialect::TypedParameterOf(value, typed) : value;
}

std::unique_ptr<TSqlStatement> TOdbcDialect::PrepareStatement(const QSqlDatabase &database, const QString &statement) const
{
    if (QStringView(statement).trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return TSqlDialect::PrepareStatement(database, statement);
    return PrepareOdbcWriteStatement(database, statement, m_texts,
                                     [this](const QVariantList &values) { return BindValues(values); });
}

TSqlDialect::TInsertBatch TOdbcDialect::InsertBatch(const QSqlDatabase &database, const QString &table, int columns) const
{
    if (IsMySQLFamily())
        return TMySQLDialect::InnoDBInsertBatch(database, BindValues({table}).first(), columns);
    if (IsSqlServer())
        return {qBound(1, 2000 / qMax(1, columns), 1000), 0};   // 2,100 parameters, 1,000 rows a statement
    if (IsSQLite())
        return {qBound(1, 999 / qMax(1, columns), 100), 0};
    return {};
}

QStringList TOdbcDialect::NullDefaultColumns(const QSqlDatabase &database, const QString &table) const
{
    if (IsMySQLFamily())
        return TMySQLDialect::NullDefaultColumnsOf(database, BindValues({table}).first());
    if (IsSQLite())
        return TSQLiteDialect::NullDefaultColumnsOf(database, table);
    if (IsSqlServer()) {
        // neither computed nor an identity, nor a row version (which are not nullable)
        return FirstColumnValues(database,
                                 QStringLiteral("SELECT name FROM sys.columns WHERE object_id = OBJECT_ID(?) "
                                                "AND is_nullable = 1 AND default_object_id = 0 AND is_computed = 0 "
                                                "AND is_identity = 0"),
                                 {table});
    }
    return {};
}

TSqlDialect::TStatementLimit TOdbcDialect::StatementLimit(const QSqlDatabase &database) const
{
    return IsMySQLFamily() ? TMySQLDialect::PacketLimit(database) : TStatementLimit{};
}

bool TOdbcDialect::RollsBack(const QSqlDatabase &database, const QString &table) const
{
    return !IsMySQLFamily() || TMySQLDialect::TableRollsBack(database, BindValues({table}).first());
}

bool TOdbcDialect::TransactionOpen(const QSqlDatabase &database) const
{
    return database.isOpen() && !TOdbcCatalog(database).ConnectionLost();
}

std::unique_ptr<TSqlCursor> TOdbcDialect::OpenCursor(const QSqlDatabase &database, const QString &statement,
                                                     const QVariantList &parameters) const
{
    const TOdbcNumberType numberType = [](const QString &typeName) {
        return TSQLiteDialect::DeclaredValueType(typeName) == QMetaType::fromType<double>();
    };
    return OpenOdbcCursor(ExecuteSelectQuery(database, statement, BindValues(parameters)), m_texts,
                          IsSQLite() ? numberType : nullptr, IsMySQLFamily() ? TOdbcDates::Texts : TOdbcDates::Structures);
}

TSqlDialect::TNewRowKey TOdbcDialect::NewRowKey() const
{
    return m_newRowKeyQuery.isEmpty() ? TNewRowKey::None : TNewRowKey::Query;
}

QStringList TOdbcDialect::TableNames(const QSqlDatabase &database) const
{
    return TOdbcCatalog(database).Tables({QStringLiteral("TABLE"), QStringLiteral("VIEW")});
}

QStringList TOdbcDialect::FieldNames(const QSqlDatabase &database, const QString &table) const
{
    return TOdbcCatalog(database).Columns(table);
}

QStringList TOdbcDialect::KeyColumns(const QSqlDatabase &database, const QString &table) const
{
    return TOdbcCatalog(database).PrimaryKey(table);
}

QString TOdbcDialect::RowIdColumn(const QSqlDatabase &database, const QString &table) const
{
    const QString column = TOdbcCatalog(database).RowIdColumn(table);
    // a pseudo column named like a column of the table would not be told apart
    return FieldNames(database, table).contains(column, Qt::CaseInsensitive) ? QString() : column;
}

TFieldDef TOdbcDialect::FieldDefFor(const QSqlField &column) const
{
    TFieldDef def = TSqlDialect::FieldDefFor(column);
    if (IsOdbcDecimal(column)) {
        // the driver gives the digits after the point as the precision, all of them as the length
        def.DataType = ftBCD;
        def.Size = qMax(0, column.precision());
        def.Precision = qMax(0, column.length());
    } else if (IsSQLite() && (def.DataType == ftSmallint || def.DataType == ftInteger || def.DataType == ftWord)) {
        def.DataType = ftLargeint;   // SQLite's integers are 64-bit whatever the declared type
    }
    return def;
}

QVariant TOdbcDialect::FieldValue(const TField &field, const QVariant &stored) const
{
    if (IsSQLite() && field.DataType() == ftFloat)
        return stored;
    return TSqlDialect::FieldValue(field, stored);
}

QVariant TOdbcDialect::TypedValue(const TField &field, const QString &text, const QVariant &native) const
{
    return IsSQLite() ? TSQLiteDialect().TypedValue(field, text, native) : native;
}

QVariant TOdbcDialect::KeptText(const TField &field, const QString &text) const
{
    return IsMySQLFamily() ? TMySQLDialect().KeptText(field, text) : QVariant();
}

QString TOdbcDialect::KeptTextShown(const TField &field, const QString &kept) const
{
    return IsMySQLFamily() ? TMySQLDialect().KeptTextShown(field, kept) : kept;
}

QString TOdbcDialect::ColumnType(const TField &field) const
{
    if (IsMySQLFamily())
        return TMySQLDialect().ColumnType(field);
    if (IsSqlServer())
        return TMSSQLDialect().ColumnType(field);
    return QString();
}
