#include "platform/dataset/mysqldialect.h"

#include "platform/core/invariant.h"
#include "platform/core/sysutils.h"
#include "platform/core/utf8text.h"
#include "platform/core/wallclock.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/sqlcursor.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringEncoder>

#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <iterator>
#include <vector>

namespace {

// Reserved by MySQL 8 or MariaDB 10.11, sorted.
constexpr const char *ReservedWords[] = {
    "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE", "BETWEEN",
    "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE", "CHAR", "CHARACTER",
    "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT", "CONTINUE", "CONVERT", "CREATE", "CROSS", "CUBE",
    "CUME_DIST", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER",
    "CURSOR", "DATABASE", "DATABASES", "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND", "DEC",
    "DECIMAL", "DECLARE", "DEFAULT", "DELAYED", "DELETE", "DELETE_DOMAIN_ID", "DENSE_RANK", "DESC",
    "DESCRIBE", "DETERMINISTIC", "DISTINCT", "DISTINCTROW", "DIV", "DOUBLE", "DO_DOMAIN_IDS", "DROP", "DUAL",
    "EACH", "ELSE", "ELSEIF", "EMPTY", "ENCLOSED", "ESCAPED", "EXCEPT", "EXISTS", "EXIT", "EXPLAIN", "FALSE",
    "FETCH", "FIRST_VALUE", "FLOAT", "FLOAT4", "FLOAT8", "FOR", "FORCE", "FOREIGN", "FROM", "FULLTEXT",
    "FUNCTION", "GENERAL", "GENERATED", "GET", "GRANT", "GROUP", "GROUPING", "GROUPS", "HAVING",
    "HIGH_PRIORITY", "HOUR_MICROSECOND", "HOUR_MINUTE", "HOUR_SECOND", "IF", "IGNORE", "IGNORE_DOMAIN_IDS",
    "IGNORE_SERVER_IDS", "IN", "INDEX", "INFILE", "INNER", "INOUT", "INSENSITIVE", "INSERT", "INT", "INT1",
    "INT2", "INT3", "INT4", "INT8", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IO_AFTER_GTIDS",
    "IO_BEFORE_GTIDS", "IS", "ITERATE", "JOIN", "JSON_TABLE", "KEY", "KEYS", "KILL", "LAG", "LAST_VALUE",
    "LATERAL", "LEAD", "LEADING", "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES", "LOAD", "LOCALTIME",
    "LOCALTIMESTAMP", "LOCK", "LONG", "LONGBLOB", "LONGTEXT", "LOOP", "LOW_PRIORITY", "MASTER_BIND",
    "MASTER_DEMOTE_TO_REPLICA", "MASTER_DEMOTE_TO_SLAVE", "MASTER_HEARTBEAT_PERIOD",
    "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH", "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT",
    "MIDDLEINT", "MINUTE_MICROSECOND", "MINUTE_SECOND", "MOD", "MODIFIES", "NATURAL", "NOT",
    "NO_WRITE_TO_BINLOG", "NTH_VALUE", "NTILE", "NULL", "NUMERIC", "OF", "OFFSET", "ON", "OPTIMIZE",
    "OPTIMIZER_COSTS", "OPTION", "OPTIONALLY", "OR", "ORDER", "OUT", "OUTER", "OUTFILE", "OVER",
    "PAGE_CHECKSUM", "PARSE_VCOL_EXPR", "PARTITION", "PERCENT_RANK", "PORTION", "POSITION", "PRECISION",
    "PRIMARY", "PROCEDURE", "PURGE", "RANGE", "RANK", "READ", "READS", "READ_WRITE", "REAL", "RECURSIVE",
    "REFERENCES", "REF_SYSTEM_ID", "REGEXP", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE", "RESIGNAL",
    "RESTRICT", "RETURN", "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROW", "ROWS", "ROW_NUMBER", "SCHEMA",
    "SCHEMAS", "SECOND_MICROSECOND", "SELECT", "SENSITIVE", "SEPARATOR", "SET", "SHOW", "SIGNAL", "SLOW",
    "SMALLINT", "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING", "SQL_BIG_RESULT",
    "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL", "STARTING", "STATS_AUTO_RECALC", "STATS_PERSISTENT",
    "STATS_SAMPLE_PAGES", "STORED", "STRAIGHT_JOIN", "SYSTEM", "TABLE", "TERMINATED", "THEN", "TINYBLOB",
    "TINYINT", "TINYTEXT", "TO", "TRAILING", "TRIGGER", "TRUE", "UNDO", "UNION", "UNIQUE", "UNLOCK",
    "UNSIGNED", "UPDATE", "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP", "VALUES",
    "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "VIRTUAL", "WHEN", "WHERE", "WHILE", "WINDOW", "WITH",
    "WRITE", "XOR", "YEAR_MONTH", "ZEROFILL",
};


// The client library's handle of an open QMYSQL connection.
MYSQL *MySQLHandle(const QSqlDatabase &database)
{
    if (!database.isOpen())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    // the driver declares it as MYSQL*, which Qt names by its struct
    if (qstrcmp(handle.typeName(), "MYSQL*") != 0 && qstrcmp(handle.typeName(), "st_mysql*") != 0)
        return nullptr;
    return *static_cast<MYSQL *const *>(handle.constData());
}

constexpr unsigned BinaryCharset = 63;
constexpr int MaxDecimalDigits = 65;

// The type a column's values are read as.
QMetaType ColumnType(const MYSQL_FIELD &field)
{
    const bool isUnsigned = field.flags & UNSIGNED_FLAG;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
        return isUnsigned ? QMetaType::fromType<ushort>() : QMetaType::fromType<short>();
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return isUnsigned ? QMetaType::fromType<uint>() : QMetaType::fromType<int>();
    case MYSQL_TYPE_YEAR:
        return QMetaType::fromType<int>();
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_BIT:
        return isUnsigned || field.type == MYSQL_TYPE_BIT ? QMetaType::fromType<qulonglong>()
                                                          : QMetaType::fromType<qlonglong>();
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return QMetaType::fromType<double>();
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType::fromType<QString>();   // its exact digits, as the server writes them
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return QMetaType::fromType<QDate>();
    case MYSQL_TYPE_TIME:
        return QMetaType::fromType<QTime>();
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType::fromType<QDateTime>();
    case MYSQL_TYPE_GEOMETRY:
        return QMetaType::fromType<QByteArray>();
    default:
        return field.charsetnr == BinaryCharset ? QMetaType::fromType<QByteArray>() : QMetaType::fromType<QString>();
    }
}

// A BIT column's value: its bytes, most significant first.
qulonglong BitValue(const char *data, qsizetype size)
{
    qulonglong value = 0;
    for (qsizetype i = 0; i < size && i < 8; ++i)
        value = (value << 8) | quint8(data[i]);
    return value;
}

// A value as the server writes it (its text protocol, and a prepared
// statement's values read as texts), of a column whose values are read as
// typeId (ColumnType), given to a sink: the row store, or TVariantSink.
// Dates and times keep every digit of their fraction; a date with a zero
// part (0000-00-00, 2024-00-15) and a time beyond a day or negative are
// the text they are.
template <typename Sink>
void ReadColumnValue(Sink &sink, int typeId, const char *data, unsigned long size)
{
    if (!data) {
        sink.AddNull();
        return;
    }
    switch (typeId) {
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong:
        sink.AddInteger(QByteArrayView(data, qsizetype(size)).toLongLong());
        return;
    case QMetaType::ULongLong: {
        bool ok = false;
        const qulonglong value = QByteArrayView(data, qsizetype(size)).toULongLong(&ok);
        if (ok && value <= qulonglong(std::numeric_limits<qint64>::max()))
            sink.AddInteger(qint64(value));
        else
            sink.AddValue(ok ? QVariant(value) : QVariant(BitValue(data, qsizetype(size))));
        return;
    }
    case QMetaType::Double:
        sink.AddFloat(QByteArrayView(data, qsizetype(size)).toDouble());
        return;
    case QMetaType::QDate:
        if (QDate date; ReadIsoDate(data, qsizetype(size), date)) {
            sink.AddValue(date);
            return;
        }
        break;
    case QMetaType::QTime:
        if (TWallTime time; ReadIsoTime(data, qsizetype(size), time)) {
            sink.AddTime(time);
            return;
        }
        break;
    case QMetaType::QDateTime:
        if (TWallDateTime dateTime; ReadIsoDateTime(data, qsizetype(size), dateTime)) {
            sink.AddDateTime(dateTime);
            return;
        }
        break;
    case QMetaType::QByteArray:
        sink.AddBytes(data, qsizetype(size));
        return;
    default:
        break;
    }
    sink.AddText(data, qsizetype(size));
}

// One value as ReadColumnValue gives it, as the row store would read it back.
struct TVariantSink
{
    QVariant Value;

    void AddNull() { Value = Null(); }
    void AddInteger(qint64 value) { Value = value; }
    void AddFloat(double value) { Value = value; }
    void AddValue(const QVariant &value) { Value = value; }
    void AddTime(const TWallTime &value) { Value = QVariant::fromValue(value); }
    void AddDateTime(const TWallDateTime &value) { Value = QVariant::fromValue(value); }
    void AddBytes(const char *data, qsizetype size) { Value = QByteArray(data, size); }
    void AddText(const char *data, qsizetype size) { Value = TextFromUtf8(data, size); }
};

// The columns of a result as a record, and the type each one's values are read as.
void DescribeColumns(const MYSQL_FIELD *fields, unsigned count, QSqlRecord &record, QList<int> &types)
{
    for (unsigned c = 0; c < count; ++c) {
        QSqlField field(QString::fromUtf8(fields[c].name), ColumnType(fields[c]), QString::fromUtf8(fields[c].table));
        field.setLength(int(qMin<unsigned long>(fields[c].length, INT_MAX)));
        field.setPrecision(int(fields[c].decimals));
        field.setSqlType(int(fields[c].type));
        record.append(field);
        types << record.field(int(c)).metaType().id();
    }
}

// Asks the server, on a short connection of its own, to end the statement
// that its connection threadId runs. Nothing when it cannot: the cursor then
// reads the rest of the rows as it goes.
void EndStatementOnServer(const QSqlDatabase &database, unsigned long threadId)
{
    const QString name = database.connectionName() + QStringLiteral(" (cancel)");
    {
        QSqlDatabase side = QSqlDatabase::cloneDatabase(database, name);
        if (side.open())
            QSqlQuery(side).exec(QStringLiteral("KILL QUERY %1").arg(threadId));
    }
    QSqlDatabase::removeDatabase(name);
}

// The rows of a statement read straight from the server (mysql_use_result):
// each value goes from the client library's buffer into the row store.
class TMySQLCursor : public TSqlCursor
{
public:
    TMySQLCursor(const QSqlDatabase &database, MYSQL *mysql, const QString &statement)
        : m_connectionName(database.connectionName())
        , m_mysql(mysql)
    {
        const QByteArray sql = statement.toUtf8();
        if (mysql_real_query(mysql, sql.constData(), sql.size()) != 0)
            Raise();
        m_result = mysql_use_result(mysql);
        if (!m_result) {
            if (mysql_field_count(mysql) != 0)
                Raise();
            NoRowsError();
        }
        DescribeColumns(mysql_fetch_fields(m_result), mysql_num_fields(m_result), m_record, m_types);
    }

    ~TMySQLCursor() override
    {
        // the rest of the rows are read and dropped; a connection closed
        // meanwhile took the result's buffers with it
        const QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        if (MySQLHandle(database) == m_mysql)
            mysql_free_result(m_result);
    }

    QSqlRecord Record() const override { return m_record; }

    bool Fetch(TRowStore &store) override
    {
        const MYSQL_ROW row = mysql_fetch_row(m_result);
        if (!row) {
            m_ended = true;
            if (mysql_errno(m_mysql) != 0)
                Raise();
            return false;
        }
        const unsigned long *lengths = mysql_fetch_lengths(m_result);
        store.BeginRow();
        for (int c = 0; c < m_types.size(); ++c)
            ReadColumnValue(store, m_types.at(c), row[c], lengths[c]);
        store.EndRow();
        return true;
    }

    // Until its last row is read the server goes on sending: reading the
    // rest of a million rows takes as long as reading them all. The server
    // ends the statement instead (the connection's transaction goes on), and
    // only what it sent before is read.
    void Cancel() override
    {
        const QSqlDatabase database = QSqlDatabase::database(m_connectionName, false);
        if (!m_ended && MySQLHandle(database) == m_mysql)
            EndStatementOnServer(database, mysql_thread_id(m_mysql));
    }

private:
    [[noreturn]] void Raise() const { DatabaseError(QString::fromUtf8(mysql_error(m_mysql))); }

    QString m_connectionName;
    MYSQL *m_mysql;
    MYSQL_RES *m_result = nullptr;
    bool m_ended = false;   // the last row was read
    QSqlRecord m_record;
    QList<int> m_types;
};

bool IsDecimal(const QSqlField &column)
{
    return column.typeID() == MYSQL_TYPE_NEWDECIMAL || column.typeID() == MYSQL_TYPE_DECIMAL;
}

// A statement prepared by the client library on the connection's handle,
// and its parameters' values bound as the driver would bind them (numbers
// as numbers, texts as UTF-8, bytes as a BLOB), but for dates and times:
// the library's time values with every digit of their microseconds, from
// the wall-clock readings they are, never through the machine's zone. A
// text bound is a text whatever column it goes to (a zero date, a TIME
// beyond a day): the server reads it.
class TMySQLPrepared
{
protected:
    TMySQLPrepared(MYSQL *mysql, const QString &statement)
        : m_statement(mysql_stmt_init(mysql))
    {
        if (!m_statement)
            DatabaseError(QString::fromUtf8(mysql_error(mysql)));
        const QByteArray sql = statement.toUtf8();
        if (mysql_stmt_prepare(m_statement.get(), sql.constData(), sql.size()) != 0)
            Raise();
    }

    struct Close
    {
        void operator()(MYSQL_STMT *statement) const { mysql_stmt_close(statement); }
    };
    // Where a parameter's value stays while the statement runs.
    struct TValue
    {
        union {
            qint64 integer;
            double real;
            MYSQL_TIME time;
        };
        qsizetype textAt;   // its UTF-8 in m_texts; -1 for other values
    };

    MYSQL_STMT *Statement() const { return m_statement.get(); }
    [[noreturn]] void Raise() const { DatabaseError(QString::fromUtf8(mysql_stmt_error(m_statement.get()))); }

    // Binds one row of parameters, in order (one not given as NULL).
    void BindParameters(const QVariantList &parameters)
    {
        MYSQL_STMT *statement = m_statement.get();
        const qsizetype count = qsizetype(mysql_stmt_param_count(statement));
        m_binds.assign(size_t(count), MYSQL_BIND{});
        m_values.resize(size_t(count));
        m_texts.clear();
        for (qsizetype i = 0; i < count; ++i)
            Bind(m_binds[size_t(i)], m_values[size_t(i)], i < parameters.size() ? parameters.at(i) : QVariant());
        // the texts' buffer is whole now: its place no longer moves
        for (qsizetype i = 0; i < count; ++i) {
            if (m_values[size_t(i)].textAt >= 0)
                m_binds[size_t(i)].buffer = m_texts.data() + m_values[size_t(i)].textAt;
        }
        if (mysql_stmt_bind_param(statement, m_binds.data()) != 0)
            Raise();
    }

    // Binds value, held where it stays while the statement runs (a text's
    // UTF-8 in m_texts, whose place bind learns once they are all there; a
    // QByteArray's bytes in the value itself).
    void Bind(MYSQL_BIND &bind, TValue &held, const QVariant &value)
    {
        held.textAt = -1;
        if (VarIsNullOrEmpty(value)) {
            bind.buffer_type = MYSQL_TYPE_NULL;
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Bool: case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short:
        case QMetaType::Char: case QMetaType::SChar: case QMetaType::Long: case QMetaType::UInt:
        case QMetaType::UShort: case QMetaType::UChar:
            held.integer = value.toLongLong();
            BindNumber(bind, MYSQL_TYPE_LONGLONG, &held.integer, false);
            return;
        case QMetaType::ULongLong: case QMetaType::ULong:
            held.integer = qint64(value.toULongLong());
            BindNumber(bind, MYSQL_TYPE_LONGLONG, &held.integer, true);
            return;
        case QMetaType::Double: case QMetaType::Float:
            held.real = value.toDouble();
            BindNumber(bind, MYSQL_TYPE_DOUBLE, &held.real, false);
            return;
        case QMetaType::QByteArray: {
            const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
            bind.buffer_type = MYSQL_TYPE_BLOB;
            bind.buffer = const_cast<char *>(bytes.constData());
            bind.buffer_length = (unsigned long)bytes.size();
            return;
        }
        case QMetaType::QString:
            break;
        default: {
            QDate date;
            TWallTime clock;
            if (WallClockOf(value, date, clock)) {
                BindTime(bind, held.time, date, clock, value);
                return;
            }
            break;
        }
        }
        const QString text = value.typeId() == QMetaType::QString ? *static_cast<const QString *>(value.constData())
                                                                  : value.toString();
        held.textAt = m_texts.size();
        m_texts.resize(held.textAt + text.size() * 3);
        char *end = m_encoder.appendToBuffer(m_texts.data() + held.textAt, text);
        m_texts.truncate(end - m_texts.constData());
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer_length = (unsigned long)(m_texts.size() - held.textAt);
    }
    static void BindNumber(MYSQL_BIND &bind, enum_field_types type, void *number, bool isUnsigned)
    {
        bind.buffer_type = type;
        bind.buffer = number;
        bind.is_unsigned = isUnsigned;
    }
    // A date (value a QDate), a time of day (a time: date invalid) or both.
    static void BindTime(MYSQL_BIND &bind, MYSQL_TIME &time, const QDate &date, const TWallTime &clock,
                         const QVariant &value)
    {
        time = MYSQL_TIME{};
        if (date.isValid()) {
            time.year = unsigned(date.year());
            time.month = unsigned(date.month());
            time.day = unsigned(date.day());
        }
        if (clock.IsValid()) {
            time.hour = unsigned(clock.Hour());
            time.minute = unsigned(clock.Minute());
            time.second = unsigned(clock.Second());
            time.second_part = (unsigned long)clock.Microsecond();
        }
        if (value.typeId() == QMetaType::QDate) {
            time.time_type = MYSQL_TIMESTAMP_DATE;
            bind.buffer_type = MYSQL_TYPE_DATE;
        } else if (!date.isValid()) {
            time.time_type = MYSQL_TIMESTAMP_TIME;
            bind.buffer_type = MYSQL_TYPE_TIME;
        } else {
            time.time_type = MYSQL_TIMESTAMP_DATETIME;
            bind.buffer_type = MYSQL_TYPE_DATETIME;
        }
        bind.buffer = &time;
        bind.buffer_length = sizeof(MYSQL_TIME);
    }

    std::unique_ptr<MYSQL_STMT, Close> m_statement;
    std::vector<MYSQL_BIND> m_binds;
    std::vector<TValue> m_values;
    QByteArray m_texts;   // the UTF-8 of the texts bound, one after another
    QStringEncoder m_encoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
};

// A SELECT prepared by the client library, run with parameters and its
// whole result held by the library; each value is read as the text the
// library writes of it, as the rows of a statement without parameters are
// (TMySQLCursor): every digit of a decimal and of a fraction of a second, a
// zero date as its text, a float as the number it is.
class TMySQLReadStatement : public TSqlStatement, private TMySQLPrepared
{
public:
    TMySQLReadStatement(MYSQL *mysql, const QString &statement)
        : TMySQLPrepared(mysql, statement)
    {
        // the result's longest values told, so that each column's buffer holds them
        const my_bool longest = 1;
        if (mysql_stmt_attr_set(Statement(), STMT_ATTR_UPDATE_MAX_LENGTH, &longest) != 0)
            Raise();
    }

    void Exec(const QVariantList &parameters) override
    {
        MYSQL_STMT *prepared = Statement();
        mysql_stmt_free_result(prepared);
        BindParameters(parameters);
        if (mysql_stmt_execute(prepared) != 0 || mysql_stmt_store_result(prepared) != 0)
            Raise();
        m_metadata.reset(mysql_stmt_result_metadata(prepared));
        if (!m_metadata)
            NoRowsError();
        const unsigned count = mysql_num_fields(m_metadata.get());
        const MYSQL_FIELD *fields = mysql_fetch_fields(m_metadata.get());
        if (m_types.isEmpty())   // the same columns each time it runs
            DescribeColumns(fields, count, m_record, m_types);
        m_columns.resize(count);
        m_results.assign(count, MYSQL_BIND{});
        for (unsigned c = 0; c < count; ++c) {
            // texts and bytes as long as the longest; another value's text is short
            const qsizetype size = qMax<qsizetype>(qsizetype(fields[c].max_length) + 1, 128);
            if (m_columns[c].buffer.size() < size)
                m_columns[c].buffer.resize(size);
            BindResult(c);
        }
        if (mysql_stmt_bind_result(prepared, m_results.data()) != 0)
            Raise();
    }
    bool Next() override
    {
        MYSQL_STMT *prepared = Statement();
        const int fetched = mysql_stmt_fetch(prepared);
        if (fetched == MYSQL_NO_DATA)
            return false;
        if (fetched == 1)
            Raise();
        for (unsigned c = 0; c < unsigned(m_columns.size()); ++c) {
            TColumn &column = m_columns[c];
            if (column.isNull || column.length <= (unsigned long)column.buffer.size())
                continue;
            // longer than its buffer: read whole
            column.buffer.resize(qsizetype(column.length) + 1);
            BindResult(c);
            if (mysql_stmt_fetch_column(prepared, &m_results[c], c, 0) != 0
                || mysql_stmt_bind_result(prepared, m_results.data()) != 0)
                Raise();
        }
        return true;
    }
    QVariant Value(int column) const override
    {
        TVariantSink value;
        Read(value, column);
        return value.Value;
    }
    int RowsAffected() const override { return int(mysql_stmt_affected_rows(Statement())); }
    void Finish() override { mysql_stmt_free_result(Statement()); }

    const QSqlRecord &Record() const { return m_record; }
    // The values of the row Next went to.
    void AddRow(TRowStore &store) const
    {
        for (int c = 0; c < m_types.size(); ++c)
            Read(store, c);
    }

private:
    struct TColumn
    {
        QByteArray buffer;
        unsigned long length = 0;
        my_bool isNull = 0;
        my_bool error = 0;
    };
    struct FreeResult
    {
        void operator()(MYSQL_RES *result) const { mysql_free_result(result); }
    };

    template <typename Sink>
    void Read(Sink &sink, int c) const
    {
        const TColumn &column = m_columns[size_t(c)];
        ReadColumnValue(sink, m_types.at(c), column.isNull ? nullptr : column.buffer.constData(), column.length);
    }
    void BindResult(unsigned c)
    {
        TColumn &column = m_columns[c];
        MYSQL_BIND &bind = m_results[c];
        bind = MYSQL_BIND{};
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = column.buffer.data();
        bind.buffer_length = (unsigned long)column.buffer.size();
        bind.length = &column.length;
        bind.is_null = &column.isNull;
        bind.error = &column.error;
    }

    std::unique_ptr<MYSQL_RES, FreeResult> m_metadata;
    QSqlRecord m_record;
    QList<int> m_types;
    std::vector<TColumn> m_columns;
    std::vector<MYSQL_BIND> m_results;
};

// The rows of a statement with parameters (TMySQLReadStatement).
class TMySQLStatementCursor : public TSqlCursor
{
public:
    TMySQLStatementCursor(MYSQL *mysql, const QString &statement, const QVariantList &parameters)
        : m_statement(mysql, statement)
    {
        m_statement.Exec(parameters);
    }

    QSqlRecord Record() const override { return m_statement.Record(); }
    bool Fetch(TRowStore &store) override
    {
        if (!m_statement.Next())
            return false;
        store.BeginRow();
        m_statement.AddRow(store);
        store.EndRow();
        return true;
    }

private:
    TMySQLReadStatement m_statement;
};

// A statement that writes (INSERT, UPDATE, DELETE), prepared by the client
// library on the connection's handle and given its parameters as
// TMySQLPrepared binds them, without the driver's bookkeeping per value:
// Qt's driver names each placeholder it binds and looks the name up, which
// costs more than the value's way to the server.
class TMySQLWriteStatement : public TSqlStatement, private TMySQLPrepared
{
public:
    TMySQLWriteStatement(MYSQL *mysql, const QString &statement)
        : TMySQLPrepared(mysql, statement)
    {
    }

    void Exec(const QVariantList &parameters) override
    {
        SetArraySize(0);
        BindParameters(parameters);
        if (mysql_stmt_execute(Statement()) != 0)
            Raise();
    }
    // MariaDB's bulk execution: each parameter bound as an array of the
    // rows' values (numbers in place, other values by pointer), with an
    // indicator for each that says NULL or the column's default. The server
    // runs it as one statement. The values of a column take one type in all
    // rows, that of its first value; the import holds rows back so.
    void ExecRows(const TStatementValues &rows, int count) override
    {
        MYSQL_STMT *statement = m_statement.get();
        const qsizetype width = qsizetype(mysql_stmt_param_count(statement));
        const size_t cells = size_t(width) * size_t(count);
        if (rows.Count() != qsizetype(cells))
            DatabaseError(QStringLiteral("%1 values given for %2 rows of %3 parameters").arg(rows.Count()).arg(count).arg(width));
        // each value bound alone first, row by row
        m_cells.assign(cells, MYSQL_BIND{});
        m_values.resize(cells);
        m_variants.resize(qsizetype(cells));
        m_indicators.assign(cells, STMT_INDICATOR_NONE);   // by parameter, then row
        m_texts.clear();
        for (qsizetype i = 0; i < qsizetype(cells); ++i) {
            char &indicator = m_indicators[size_t((i % width) * count + i / width)];
            if (rows.IsDefault(i)) {
                indicator = STMT_INDICATOR_DEFAULT;
                continue;
            }
            m_variants[i] = rows.Variant(i);
            Bind(m_cells[size_t(i)], m_values[size_t(i)], m_variants.at(i));
            if (m_cells[size_t(i)].buffer_type == MYSQL_TYPE_NULL)
                indicator = STMT_INDICATOR_NULL;
        }
        // then each parameter as the arrays of its rows' values
        m_binds.assign(size_t(width), MYSQL_BIND{});
        m_numbers.assign(cells, 0);
        m_pointers.assign(cells, nullptr);
        m_lengths.assign(cells, 0);
        for (qsizetype p = 0; p < width; ++p) {
            MYSQL_BIND &bind = m_binds[size_t(p)];
            const size_t first = size_t(p * count);
            bind.buffer_type = MYSQL_TYPE_NULL;
            for (int row = 0; row < count; ++row) {
                if (m_indicators[first + size_t(row)] != STMT_INDICATOR_NONE)
                    continue;
                const size_t i = size_t(row * width + p);
                const MYSQL_BIND &cell = m_cells[i];
                if (bind.buffer_type == MYSQL_TYPE_NULL) {
                    bind.buffer_type = cell.buffer_type;
                    bind.is_unsigned = cell.is_unsigned;
                } else if (cell.buffer_type != bind.buffer_type || cell.is_unsigned != bind.is_unsigned) {
                    DatabaseError(QStringLiteral("The rows give parameter %1 values of different types").arg(p + 1));
                }
                if (IsNumber(cell.buffer_type))
                    std::memcpy(&m_numbers[first + size_t(row)], cell.buffer, sizeof(qint64));
                else
                    m_pointers[first + size_t(row)] = m_values[i].textAt >= 0 ? m_texts.data() + m_values[i].textAt : cell.buffer;
                m_lengths[first + size_t(row)] = cell.buffer_length;
            }
            // numbers one after another, every other value by its pointer
            bind.buffer = IsNumber(bind.buffer_type) ? static_cast<void *>(&m_numbers[first]) : static_cast<void *>(&m_pointers[first]);
            bind.length = &m_lengths[first];
            bind.u.indicator = &m_indicators[first];
        }
        SetArraySize(unsigned(count));
        if (mysql_stmt_bind_param(statement, m_binds.data()) != 0 || mysql_stmt_execute(statement) != 0)
            Raise();
    }
    bool Next() override { return false; }
    QVariant Value(int) const override { return Null(); }
    int RowsAffected() const override { return int(mysql_stmt_affected_rows(m_statement.get())); }
    void Finish() override {}

private:
    // The parameters' values are the rows' arrays (ExecRows), or one row's.
    void SetArraySize(unsigned rows)
    {
        if (rows != m_arraySize && mysql_stmt_attr_set(m_statement.get(), STMT_ATTR_ARRAY_SIZE, &rows) != 0)
            Raise();
        m_arraySize = rows;
    }
    // The types Bind binds in place: 8 bytes each.
    static bool IsNumber(enum_field_types type) { return type == MYSQL_TYPE_LONGLONG || type == MYSQL_TYPE_DOUBLE; }

    unsigned m_arraySize = 0;
    // ExecRows: each value bound alone, the values, and the parameters' arrays
    std::vector<MYSQL_BIND> m_cells;
    QVariantList m_variants;
    std::vector<char> m_indicators;
    std::vector<qint64> m_numbers;
    std::vector<void *> m_pointers;
    std::vector<unsigned long> m_lengths;
};

bool IsSelect(const QString &statement)
{
    return QStringView(statement).trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive);
}

// Whether the server runs a statement for arrays of rows at once (MariaDB's bulk execution).
bool RunsArraysOfRows(MYSQL *mysql)
{
    unsigned long capabilities = 0;
    unsigned long extended = 0;
    return mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) == 0
        && !(capabilities & CLIENT_MYSQL)
        && mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) == 0
        && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32));
}

// Whether a column of the table has a default computed from other columns
// (MariaDB writes the names an expression reads in backquotes; a text
// default holding one counts too). A row given DEFAULT among its values
// computes it before the columns after it are set, where a row that leaves
// the column out computes it from the row's values.
bool DefaultReadsColumns(const QSqlDatabase &database, const QString &table)
{
    return !FirstColumnValues(database,
                              QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = DATABASE() "
                                             "AND table_name = ? AND column_default LIKE '%`%' LIMIT 1"),
                              {table})
                .isEmpty();
}

// The largest statement the server takes; its default when it cannot be read.
qint64 MaxAllowedPacket(const QSqlDatabase &database)
{
    bool ok = false;
    const qint64 bytes = FirstColumnValues(database, QStringLiteral("SELECT @@max_allowed_packet")).value(0).toLongLong(&ok);
    return ok && bytes > 0 ? bytes : 16 << 20;
}

} // namespace

std::unique_ptr<TSqlCursor> TMySQLDialect::OpenCursor(const QSqlDatabase &database, const QString &statement,
                                                      const QVariantList &parameters) const
{
    MYSQL *mysql = MySQLHandle(database);
    if (!mysql)
        DatabaseError(QStringLiteral("The database connection is not open"));
    if (parameters.isEmpty())
        return std::make_unique<TMySQLCursor>(database, mysql, statement);
    return std::make_unique<TMySQLStatementCursor>(mysql, statement, parameters);
}

QVariantList TMySQLDialect::BindValues(const QVariantList &values) const
{
    QVariantList bound = values;
    for (QVariant &value : bound) {
        if (IsWallTime(value) || IsWallDateTime(value))
            value = InvariantText(value);
    }
    return bound;
}

std::unique_ptr<TSqlStatement> TMySQLDialect::PrepareStatement(const QSqlDatabase &database, const QString &statement) const
{
    MYSQL *mysql = MySQLHandle(database);
    if (!mysql)
        return TSqlDialect::PrepareStatement(database, statement);
    if (IsSelect(statement))
        return std::make_unique<TMySQLReadStatement>(mysql, statement);
    return std::make_unique<TMySQLWriteStatement>(mysql, statement);
}

TSqlDialect::TInsertBatch TMySQLDialect::InsertBatch(const QSqlDatabase &database, const QString &table, int columns) const
{
    TInsertBatch batch = InnoDBInsertBatch(database, table, columns);
    MYSQL *mysql = MySQLHandle(database);
    batch.ArrayRows = batch.Rows > 1 && mysql && RunsArraysOfRows(mysql) && !DefaultReadsColumns(database, table);
    return batch;
}

QStringList TMySQLDialect::NullDefaultColumns(const QSqlDatabase &database, const QString &table) const
{
    return NullDefaultColumnsOf(database, table);
}

QStringList TMySQLDialect::NullDefaultColumnsOf(const QSqlDatabase &database, const QVariant &table)
{
    // MariaDB writes a default NULL as the word, a text default in quotes;
    // MySQL neither, so that there only no default at all tells
    return FirstColumnValues(database,
                             QStringLiteral("SELECT column_name FROM information_schema.columns "
                                            "WHERE table_schema = DATABASE() AND table_name = ? AND is_nullable = 'YES' "
                                            "AND (column_default IS NULL OR (column_default = 'NULL' AND VERSION() LIKE '%MariaDB%')) "
                                            "AND extra NOT LIKE '%auto_increment%' AND extra NOT LIKE '%GENERATED%' "
                                            "AND extra NOT LIKE '%VIRTUAL%' AND extra NOT LIKE '%STORED%' "
                                            "AND extra NOT LIKE '%PERSISTENT%'"),
                             {table});
}

TSqlDialect::TStatementLimit TMySQLDialect::StatementLimit(const QSqlDatabase &database) const
{
    return PacketLimit(database);
}

TSqlDialect::TStatementLimit TMySQLDialect::PacketLimit(const QSqlDatabase &database)
{
    return {MaxAllowedPacket(database), QStringLiteral("max_allowed_packet")};
}

bool TMySQLDialect::RollsBack(const QSqlDatabase &database, const QString &table) const
{
    return TableRollsBack(database, table);
}

bool TMySQLDialect::TableRollsBack(const QSqlDatabase &database, const QVariant &table)
{
    // MyISAM, Aria and MEMORY keep what a statement wrote whatever becomes of the transaction
    const QString transactions = FirstColumnValues(database,
                                                   QStringLiteral("SELECT e.transactions FROM information_schema.tables t "
                                                                  "JOIN information_schema.engines e ON e.engine = t.engine "
                                                                  "WHERE t.table_schema = DATABASE() AND t.table_name = ?"),
                                                   {table})
                                     .value(0);
    return transactions.compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0;
}

TSqlDialect::TInsertBatch TMySQLDialect::InnoDBInsertBatch(const QSqlDatabase &database, const QVariant &table, int columns)
{
    // a MyISAM or Aria table keeps the rows a failing INSERT wrote before
    // its failing row: only InnoDB's statements are whole or nothing; and
    // only where no trigger runs, which may write where the rollback of a
    // failing statement does not reach (a MyISAM table)
    const QString engine = FirstColumnValues(database,
                                             QStringLiteral("SELECT engine FROM information_schema.tables "
                                                            "WHERE table_schema = DATABASE() AND table_name = ? "
                                                            "AND NOT EXISTS (SELECT 1 FROM information_schema.triggers "
                                                            "WHERE event_object_schema = DATABASE() "
                                                            "AND event_object_table = ?)"),
                                             {table, table})
                               .value(0);
    if (engine.compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
        return {};
    // a statement has at most 65,535 parameters; its values go to the server in one packet
    return {qBound(1, 65535 / qMax(1, columns), MaxRowsPerInsert), MaxAllowedPacket(database) / 2};
}

bool TMySQLDialect::IsReservedWord(const QString &word) const
{
    const QByteArray upper = word.toUpper().toLatin1();
    return std::binary_search(std::begin(ReservedWords), std::end(ReservedWords), upper.constData(),
                              [](const char *a, const char *b) { return qstrcmp(a, b) < 0; });
}

QString TMySQLDialect::EmptyInsert(const QString &table, const QStringList &) const
{
    return QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table);
}

TFieldDef TMySQLDialect::FieldDefFor(const QSqlField &column) const
{
    // the driver's lengths count bytes of utf8mb4, four to a character
    if (IsDecimal(column)) {
        // exact: the digits as the server writes them; its length counts the sign and the point
        TFieldDef def = TSqlDialect::FieldDefFor(column);
        def.DataType = ftBCD;
        def.Size = qMax(0, column.precision());
        def.Precision = qBound(1, column.length() - 1 - (def.Size > 0 ? 1 : 0), MaxDecimalDigits);
        return def;
    }
    QSqlField characters = column;
    if (column.metaType().id() == QMetaType::QString && column.length() > 0)
        characters.setLength(int((qint64(column.length()) + 3) / 4));
    return TSqlDialect::FieldDefFor(characters);
}

namespace {

// A TIME the server writes beyond a day or negative; false for a time of day.
bool IsDuration(const QString &text)
{
    static const QRegularExpression duration(QStringLiteral("^(-?)(\\d{1,3}):[0-5]\\d:[0-5]\\d(?:\\.\\d{1,6})?$"));
    const QRegularExpressionMatch match = duration.match(text);
    if (!match.hasMatch())
        return false;
    const int hours = match.captured(2).toInt();
    const bool withinADay = match.capturedLength(1) == 0 && hours < 24;
    return !withinADay && hours <= 838;
}

// A date the server writes with a zero part (0000-00-00, 2024-00-15,
// 0000-01-01), which no QDate holds; with a time of day after it where
// withTime says so (the zero date-time, 0000-00-00 00:00:00, too).
bool IsZeroDate(const QString &text, bool withTime)
{
    static const QRegularExpression date(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?: (\\d{2}:\\d{2}:\\d{2}(?:\\.\\d{1,6})?))?$"));
    const QRegularExpressionMatch match = date.match(text);
    if (!match.hasMatch() || (match.capturedLength(4) > 0 && !withTime))
        return false;
    const int year = match.captured(1).toInt();
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    TWallTime time;
    if (match.capturedLength(4) > 0 && !ReadIsoTime(match.captured(4), time))
        return false;
    return (year == 0 || month == 0 || day == 0) && month <= 12 && day <= 31;
}

// Whether a text is one the server holds in a column of the field's type
// that the field's type holds no value for.
bool IsKeptText(const TField &field, const QString &text)
{
    switch (field.DataType()) {
    case ftTime: return IsDuration(text);
    case ftDate: return IsZeroDate(text, false);
    case ftDateTime: case ftTimeStamp: return IsZeroDate(text, true);
    default: return false;
    }
}

} // namespace

QVariant TMySQLDialect::KeptText(const TField &field, const QString &text) const
{
    QString held = text.trimmed();
    held.replace(FormatSettings().DecimalSeparator, QLatin1Char('.'));
    return IsKeptText(field, held) ? QVariant(held) : QVariant();
}

QString TMySQLDialect::KeptTextShown(const TField &field, const QString &kept) const
{
    if (!IsKeptText(field, kept))
        return kept;
    return QString(kept).replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

QString TMySQLDialect::ColumnType(const TField &field) const
{
    switch (field.DataType()) {
    case ftWord: return QStringLiteral("SMALLINT UNSIGNED");
    case ftFloat: return QStringLiteral("DOUBLE");
    case ftCurrency: return QStringLiteral("DECIMAL(19,4)");
    case ftBCD: case ftFMTBcd: return DecimalType(field, MaxDecimalDigits);
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME(6)");
    case ftDateTime: case ftTimeStamp: return QStringLiteral("DATETIME(6)");
    case ftAutoInc: return QStringLiteral("INT");
    case ftBlob: return QStringLiteral("LONGBLOB");
    case ftMemo: case ftFmtMemo: case ftWideMemo: return QStringLiteral("LONGTEXT");
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar:
        return field.Size() > 0 ? QString() : QStringLiteral("LONGTEXT");
    case ftGuid: return QStringLiteral("CHAR(38)");
    default: return QString();
    }
}

QStringList TMySQLDialect::TableNames(const QSqlDatabase &database) const
{
    return FirstColumnValues(database,
                           QStringLiteral("SELECT table_name FROM information_schema.tables "
                                          "WHERE table_schema = DATABASE() ORDER BY table_name"),
                           {});
}

QStringList TMySQLDialect::FieldNames(const QSqlDatabase &database, const QString &table) const
{
    return FirstColumnValues(database,
                           QStringLiteral("SELECT column_name FROM information_schema.columns "
                                          "WHERE table_schema = DATABASE() AND table_name = ? ORDER BY ordinal_position"),
                           {table});
}

QStringList TMySQLDialect::KeyColumns(const QSqlDatabase &database, const QString &table) const
{
    return FirstColumnValues(database,
                           QStringLiteral("SELECT column_name FROM information_schema.key_column_usage "
                                          "WHERE table_schema = DATABASE() AND table_name = ? "
                                          "AND constraint_name = 'PRIMARY' ORDER BY ordinal_position"),
                           {table});
}

bool TMySQLDialect::ConnectionAlive(const QSqlDatabase &database) const
{
    MYSQL *mysql = MySQLHandle(database);
    if (!mysql)
        return true;
    // the client library ends a connection that broke under it
    const my_socket socket = mysql_get_socket(mysql);
    if (socket == MARIADB_INVALID_SOCKET)
        return false;
    // a server that went away closed its end: the socket reads as ended
    pollfd ready{socket, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0)
        return true;
    char byte = 0;
    const ssize_t peeked = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // bytes waiting (rows still being read) leave the connection as it is
    return peeked > 0 || (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

bool TMySQLDialect::TransactionOpen(const QSqlDatabase &database) const
{
    MYSQL *mysql = MySQLHandle(database);
    if (!mysql)
        return true;
    // an error leaves the session's status as the statement before left it:
    // a statement of no effect brings the server's (a deadlock, or a lock
    // wait timeout with innodb_rollback_on_timeout, ends the transaction)
    if (mysql_query(mysql, "DO 0") != 0)
        return false;   // the connection is gone, and the transaction with it
    unsigned status = 0;
    return mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0 || (status & SERVER_STATUS_IN_TRANS);
}

TSqlDialect::TSession TMySQLDialect::Session(const QSqlDatabase &database) const
{
    TSession session;
    MYSQL *mysql = MySQLHandle(database);
    unsigned status = 0;
    if (!mysql || mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0)
        return session;
    session.InTransaction = (status & SERVER_STATUS_IN_TRANS) || !(status & SERVER_STATUS_AUTOCOMMIT);
    const char *chosen = nullptr;
    if (mariadb_get_infov(mysql, MARIADB_CONNECTION_SCHEMA, &chosen) == 0 && chosen)
        session.Database = QString::fromUtf8(chosen);
    return session;
}

void TMySQLDialect::ResumeSession(const QSqlDatabase &database, const TSession &session) const
{
    MYSQL *mysql = MySQLHandle(database);
    if (mysql && !session.Database.isEmpty() && mysql_select_db(mysql, session.Database.toUtf8().constData()) != 0)
        DatabaseError(QString::fromUtf8(mysql_error(mysql)));
}
