#include "platform/dataset/mysqldialect.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"
#include "platform/dataset/sqlcursor.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <iterator>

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

// A date, time or date-time value as the text protocol sends it; an invalid
// QVariant for the zero date and for times beyond a day.
QVariant TemporalValue(int typeId, const char *data, unsigned long size)
{
    const QString text = QString::fromLatin1(data, qsizetype(size));
    switch (typeId) {
    case QMetaType::QDate: {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case QMetaType::QTime: {
        const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
        return time.isValid() ? QVariant(time) : QVariant();
    }
    default: {
        const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
        return dateTime.isValid() ? QVariant(dateTime) : QVariant();
    }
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
        const unsigned count = mysql_num_fields(m_result);
        const MYSQL_FIELD *fields = mysql_fetch_fields(m_result);
        for (unsigned c = 0; c < count; ++c) {
            QSqlField field(QString::fromUtf8(fields[c].name), ColumnType(fields[c]),
                            QString::fromUtf8(fields[c].table));
            field.setLength(int(qMin<unsigned long>(fields[c].length, INT_MAX)));
            field.setPrecision(int(fields[c].decimals));
            field.setSqlType(int(fields[c].type));
            m_record.append(field);
            m_types << m_record.field(int(c)).metaType().id();
        }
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
            AddValue(store, m_types.at(c), row[c], lengths[c]);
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

    static void AddValue(TRowStore &store, int typeId, const char *data, unsigned long size)
    {
        if (!data) {
            store.AddNull();
            return;
        }
        switch (typeId) {
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
        case QMetaType::LongLong:
            store.AddInteger(QByteArrayView(data, qsizetype(size)).toLongLong());
            break;
        case QMetaType::ULongLong: {
            bool ok = false;
            const qulonglong value = QByteArrayView(data, qsizetype(size)).toULongLong(&ok);
            if (ok && value <= qulonglong(std::numeric_limits<qint64>::max()))
                store.AddInteger(qint64(value));
            else
                store.AddValue(ok ? QVariant(value) : QVariant(BitValue(data, qsizetype(size))));
            break;
        }
        case QMetaType::Double:
            store.AddFloat(QByteArrayView(data, qsizetype(size)).toDouble());
            break;
        case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime: {
            const QVariant value = TemporalValue(typeId, data, size);
            if (value.isValid())
                store.AddValue(value);
            else
                store.AddText(data, qsizetype(size));
            break;
        }
        case QMetaType::QByteArray:
            store.AddBytes(data, qsizetype(size));
            break;
        default:
            store.AddText(data, qsizetype(size));
            break;
        }
    }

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

// The rows of a statement with parameters, through the driver's prepared
// statement, which is given the numbers' texts (high precision): a DECIMAL
// keeps its digits, a FLOAT or DOUBLE is read as the number it is. The driver
// hands a BIT column's value over as a text of its bytes: it is read as the
// number it is.
class TMySQLQueryCursor : public TQueryCursor
{
public:
    explicit TMySQLQueryCursor(QSqlQuery executed)
        : TQueryCursor(std::move(executed))
    {
        QSqlRecord record = Record();
        m_mends.resize(record.count(), None);
        for (int c = 0; c < record.count(); ++c) {
            QSqlField field = record.field(c);
            if (field.typeID() == MYSQL_TYPE_BIT) {
                m_mends[c] = Bits;
                field.setMetaType(QMetaType::fromType<qulonglong>());
            } else if (IsDecimal(field)) {
                field.setMetaType(QMetaType::fromType<QString>());
            } else if (field.metaType().id() == QMetaType::Double) {
                m_mends[c] = Float;
            }
            record.replace(c, field);
        }
        SetRecord(record);
    }

private:
    enum TMend { None, Bits, Float };

    QVariant Value(int column) const override
    {
        const QVariant value = TQueryCursor::Value(column);
        if (m_mends.at(column) == None || value.isNull())
            return value;
        if (m_mends.at(column) == Float)
            return value.toString().toDouble();
        const QByteArray bytes = value.toString().toLatin1();
        return BitValue(bytes.constData(), bytes.size());
    }

    QList<TMend> m_mends;
};

} // namespace

std::unique_ptr<TSqlCursor> TMySQLDialect::OpenCursor(const QSqlDatabase &database, const QString &statement,
                                                      const QVariantList &parameters) const
{
    MYSQL *mysql = MySQLHandle(database);
    if (mysql && parameters.isEmpty())
        return std::make_unique<TMySQLCursor>(database, mysql, statement);
    QSqlQuery query = ExecuteSelectQuery(database, statement, parameters);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return std::make_unique<TMySQLQueryCursor>(std::move(query));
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
        characters.setLength((column.length() + 3) / 4);
    return TSqlDialect::FieldDefFor(characters);
}

QString TMySQLDialect::ColumnType(const TField &field) const
{
    switch (field.DataType()) {
    case ftWord: return QStringLiteral("SMALLINT UNSIGNED");
    case ftFloat: return QStringLiteral("DOUBLE");
    case ftCurrency: return QStringLiteral("DECIMAL(19,4)");
    case ftBCD: case ftFMTBcd: return DecimalType(field, MaxDecimalDigits);
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME(3)");
    case ftDateTime: case ftTimeStamp: return QStringLiteral("DATETIME(3)");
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
