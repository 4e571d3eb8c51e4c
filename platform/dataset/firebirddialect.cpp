#include "platform/dataset/firebirddialect.h"

#include "platform/core/wallclock.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fields.h"

#include <QDateTime>
#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <ibase.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// A column's type as the driver gives it: the client's SQL type code
// (SQL_TEXT, ...) without the bit that says the column may be null.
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

QVariant Mended(const TColumnMend &mend, const QVariant &value)
{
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
        // the exact text, as the own fetch gives it, or the driver's double at the column's scale
        return value.typeId() == QMetaType::QString ? value : QVariant(QString::number(value.toDouble(), 'f', mend.Count));
    case TColumnMend::TextBlob:
        return QString::fromUtf8(value.toByteArray());
    case TColumnMend::None:
        break;
    }
    return value;
}

// A scaled integer as its exact decimal text: 123456 of scale -4 is "12.3456".
QString ScaledText(qint64 value, int scale)
{
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude);
    const int places = -scale;
    if (digits.size() <= places)
        digits.prepend(QString(places - digits.size() + 1, QLatin1Char('0')));
    digits.insert(digits.size() - places, QLatin1Char('.'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// The kind of a prepared statement (isc_info_sql_stmt_select, ...); 0 when
// the client library cannot tell.
int StatementType(isc_stmt_handle statement)
{
    ISC_STATUS_ARRAY status = {};
    const char item[] = {isc_info_sql_stmt_type};
    char info[8] = {};
    if (isc_dsql_sql_info(status, &statement, short(sizeof item), item, short(sizeof info), info) != 0
        || info[0] != isc_info_sql_stmt_type)
        return 0;
    return int(isc_vax_integer(info + 3, short(isc_vax_integer(info + 1, 2))));
}

// Whether the values of a blob column of a statement are blobs stored in a
// table's column, which a transaction other than the statement's finds by
// their ids. A blob an expression, a procedure or a computed column makes
// belongs to the transaction that made it, as do the rows of a temporary
// table kept until commit: only the statement's transaction reads those. A
// view's column is its base table's.
bool StoredBlobs(const QSqlDatabase &database, QString relation, QString column)
{
    enum { Table = 0, View = 1, ConnectionTemporaryTable = 4 };   // RDB$RELATION_TYPE
    while (!relation.isEmpty()) {
        QSqlQuery source = ExecuteSelectQuery(
            database,
            QStringLiteral("SELECT r.RDB$RELATION_TYPE, f.RDB$COMPUTED_BLR IS NULL, v.RDB$RELATION_NAME, rf.RDB$BASE_FIELD"
                           " FROM RDB$RELATIONS r"
                           " JOIN RDB$RELATION_FIELDS rf ON rf.RDB$RELATION_NAME = r.RDB$RELATION_NAME"
                           " JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
                           " LEFT JOIN RDB$VIEW_RELATIONS v ON v.RDB$VIEW_NAME = r.RDB$RELATION_NAME"
                           " AND v.RDB$VIEW_CONTEXT = rf.RDB$VIEW_CONTEXT"
                           " WHERE r.RDB$RELATION_NAME = ? AND rf.RDB$FIELD_NAME = ?"),
            {relation, column});
        if (!source.next())
            return false;   // a procedure's output, or no column of a table
        switch (source.value(0).toInt()) {
        case Table:
        case ConnectionTemporaryTable:
            return source.value(1).toBool();
        case View:
            // an expression of the view has no base
            relation = FirebirdName(source.value(2));
            column = FirebirdName(source.value(3));
            break;
        default:
            return false;
        }
    }
    return false;
}

// The rows of the driver's executed statement, fetched by the client library
// into buffers of our own. The driver reads a NUMERIC or DECIMAL value
// through a double, which holds some 15 digits of the 18 such a value can
// have: here it is read as the integer it is stored as. Every other value is
// what the driver would give; blobs are read in a read-only transaction of
// our own, since the driver's is out of reach: so only a statement whose
// blobs are stored in tables can be read here (see StoredBlobs).
class TFirebirdFetch
{
public:
    TFirebirdFetch(isc_db_handle database, isc_stmt_handle statement)
        : m_database(database), m_statement(statement)
    {
        m_sqlda.resize(XSQLDA_LENGTH(1));
        Descriptor()->version = SQLDA_VERSION1;
        Descriptor()->sqln = 1;
        Check(isc_dsql_describe(m_status, &m_statement, SQL_DIALECT_V6, Descriptor()));
        const int columns = Descriptor()->sqld;
        if (columns > Descriptor()->sqln) {
            m_sqlda.assign(XSQLDA_LENGTH(columns), 0);
            Descriptor()->version = SQLDA_VERSION1;
            Descriptor()->sqln = ISC_SHORT(columns);
            Check(isc_dsql_describe(m_status, &m_statement, SQL_DIALECT_V6, Descriptor()));
        }
        m_buffers.resize(columns);
        m_nulls.resize(columns);
        for (int c = 0; c < columns; ++c) {
            XSQLVAR &column = Descriptor()->sqlvar[c];
            const int type = column.sqltype & ~1;
            m_buffers[c].resize(column.sqllen + (type == SQL_VARYING ? int(sizeof(short)) : 0));
            column.sqldata = m_buffers[c].data();
            column.sqlind = &m_nulls[c];
            column.sqltype |= 1;   // every column may be null
        }
    }

    ~TFirebirdFetch()
    {
        if (m_blobTransaction)
            isc_commit_transaction(m_status, &m_blobTransaction);
    }

    TFirebirdFetch(const TFirebirdFetch &) = delete;
    TFirebirdFetch &operator=(const TFirebirdFetch &) = delete;

    // Whether the statement's columns are all of the types read here, and its
    // blobs any transaction's to read.
    bool CanRead(const QSqlDatabase &database) const
    {
        for (int c = 0; c < Descriptor()->sqld; ++c) {
            const XSQLVAR &column = Descriptor()->sqlvar[c];
            const int type = column.sqltype & ~1;
            if (type == SQL_ARRAY)
                return false;
            if (type == SQL_BLOB
                && !StoredBlobs(database, QString::fromUtf8(column.relname, column.relname_length),
                                QString::fromUtf8(column.sqlname, column.sqlname_length)))
                return false;
        }
        return true;
    }

    // Goes to the next row; false after the last.
    bool Next()
    {
        const ISC_STATUS fetched = isc_dsql_fetch(m_status, &m_statement, SQL_DIALECT_V6, Descriptor());
        if (fetched == 100)
            return false;
        Check(fetched);
        return true;
    }

    QVariant Value(int column)
    {
        if (m_nulls.at(column) < 0)
            return Null();
        const XSQLVAR &var = Descriptor()->sqlvar[column];
        const char *data = var.sqldata;
        const auto read = [data](auto value) {
            std::memcpy(&value, data, sizeof value);
            return value;
        };
        switch (var.sqltype & ~1) {
        case SQL_VARYING:
            return QString::fromUtf8(data + sizeof(short), read(short()));
        case SQL_TEXT:
            return QString::fromUtf8(data, var.sqllen);
        case SQL_SHORT:
            return Integer(read(ISC_SHORT()), var.sqlscale);
        case SQL_LONG:
            return Integer(read(ISC_LONG()), var.sqlscale);
        case SQL_INT64:
            return var.sqlscale < 0 ? QVariant(ScaledText(read(ISC_INT64()), var.sqlscale)) : QVariant(qlonglong(read(ISC_INT64())));
        case SQL_FLOAT:
            return double(read(float()));
        case SQL_DOUBLE:
            return read(double());
        case SQL_TYPE_DATE:
            return Day(read(ISC_DATE()));
        case SQL_TYPE_TIME:
            return QVariant::fromValue(Time(read(ISC_TIME())));
        case SQL_TIMESTAMP: {
            const ISC_TIMESTAMP stamp = read(ISC_TIMESTAMP());
            return QVariant::fromValue(TWallDateTime(Day(stamp.timestamp_date), Time(stamp.timestamp_time)));
        }
        case SQL_BOOLEAN:
            return read(FB_BOOLEAN()) != 0;
        case SQL_BLOB:
            return Blob(read(ISC_QUAD()));
        default:
            return Null();
        }
    }

private:
    XSQLDA *Descriptor() { return reinterpret_cast<XSQLDA *>(m_sqlda.data()); }
    const XSQLDA *Descriptor() const { return reinterpret_cast<const XSQLDA *>(m_sqlda.data()); }

    void Check(ISC_STATUS result)
    {
        if (result == 0)
            return;
        QString message;
        char line[512];
        const ISC_STATUS *vector = m_status;
        while (fb_interpret(line, sizeof line, &vector) > 0)
            message += (message.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(line);
        DatabaseError(message.isEmpty() ? QStringLiteral("Unknown database error") : message);
    }

    static QVariant Integer(qint64 value, int scale)
    {
        return scale < 0 ? QVariant(ScaledText(value, scale)) : QVariant(int(value));
    }
    static QDate Day(ISC_DATE day)
    {
        static const QDate base(1858, 11, 17);
        return base.addDays(day);
    }
    static TWallTime Time(ISC_TIME time)
    {
        // ten-thousandths of a second, every one of them (the driver keeps milliseconds)
        return TWallTime::FromUSecs(qint64(time) * 100);
    }

    QByteArray Blob(ISC_QUAD id)
    {
        if (!m_blobTransaction) {
            static const char readOnly[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                            isc_tpb_rec_version, isc_tpb_nowait};
            Check(isc_start_transaction(m_status, &m_blobTransaction, 1, &m_database, short(sizeof readOnly), readOnly));
        }
        isc_blob_handle blob = 0;
        Check(isc_open_blob2(m_status, &m_database, &m_blobTransaction, &blob, &id, 0, nullptr));
        QByteArray bytes;
        char segment[32768];
        for (;;) {
            unsigned short length = 0;
            const ISC_STATUS got = isc_get_segment(m_status, &blob, &length, sizeof segment, segment);
            if (got != 0 && got != isc_segment) {
                if (got != isc_segstr_eof) {
                    ISC_STATUS_ARRAY closing;
                    isc_close_blob(closing, &blob);
                    Check(got);
                }
                break;
            }
            bytes.append(segment, length);
        }
        Check(isc_close_blob(m_status, &blob));
        return bytes;
    }

    ISC_STATUS_ARRAY m_status = {};
    isc_db_handle m_database;
    isc_stmt_handle m_statement;
    isc_tr_handle m_blobTransaction = 0;
    std::vector<char> m_sqlda;
    QList<QByteArray> m_buffers;
    std::vector<ISC_SHORT> m_nulls;
};

// The statement's columns hold values the driver reads otherwise than the
// database holds them: NUMERIC or DECIMAL values beyond the 15 digits of a
// double, times and time stamps (the driver keeps their milliseconds, and
// makes a time stamp in the machine's time zone, where 02:30 on the night
// the clocks go forward is no time).
bool HasMendedColumns(const QSqlRecord &record)
{
    for (int c = 0; c < record.count(); ++c) {
        const int type = SqlTypeOf(record.field(c));
        if ((type == SQL_INT64 && record.field(c).precision() > 0) || type == SQL_TIMESTAMP || type == SQL_TYPE_TIME)
            return true;
    }
    return false;
}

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
            if (SqlTypeOf(field) == SQL_TEXT) {
                // the driver pads to the column's bytes, four for each UTF-8 character
                mend = {TColumnMend::Char, qMax(1, field.length() / 4)};
            } else if (field.metaType().id() == QMetaType::Double && field.precision() > 0) {
                mend = {TColumnMend::Scaled, field.precision()};
            } else if (SqlTypeOf(field) == SQL_BLOB && !field.tableName().isEmpty()) {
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
        const QVariant handle = Query().result() ? Query().result()->handle() : QVariant();
        const isc_stmt_handle statement = handle.typeId() == QMetaType::UInt ? handle.toUInt() : 0;
        const int type = statement ? StatementType(statement) : 0;
        m_oneRow = type == isc_info_sql_stmt_exec_procedure;
        if ((type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) && HasMendedColumns(driverRecord))
            m_fetch = OwnFetch(database, statement);
        SetRecord(record);
    }

    bool Fetch(TRowStore &store) override
    {
        // the driver's forward-only query gives a procedure's row again and again
        if (m_oneRow)
            return !std::exchange(m_rowRead, true) && TQueryCursor::Fetch(store);
        if (!m_fetch)
            return TQueryCursor::Fetch(store);
        if (!m_fetch->Next())
            return false;
        store.BeginRow();
        for (int c = 0; c < store.Columns(); ++c)
            store.AddValue(Mended(m_mends.at(c), m_fetch->Value(c)));
        store.EndRow();
        return true;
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

    // The client library's fetch on the driver's statement (a cursor's);
    // none when the handle of the connection is not there or it cannot read
    // the statement's rows: the driver reads them, its doubles keeping 15
    // digits of the decimals.
    static std::unique_ptr<TFirebirdFetch> OwnFetch(const QSqlDatabase &database, isc_stmt_handle statement)
    {
        const QVariant connection = database.driver()->handle();
        if (connection.typeId() != QMetaType::UInt)
            return nullptr;
        auto fetch = std::make_unique<TFirebirdFetch>(connection.toUInt(), statement);
        return fetch->CanRead(database) ? std::move(fetch) : nullptr;
    }

    QVariant Value(int column) const override
    {
        return Mended(m_mends.at(column), TQueryCursor::Value(column));
    }

    QList<TColumnMend> m_mends;
    std::unique_ptr<TFirebirdFetch> m_fetch;
    bool m_oneRow = false;    // a procedure's EXECUTE: its output is one row
    bool m_rowRead = false;
};

// Where the parameters ("?") of a statement stand, leaving out question marks
// in texts, quoted names and comments.
QList<qsizetype> ParameterMarks(const QString &statement)
{
    QList<qsizetype> marks;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // a quote inside is doubled: the scan goes on after the closing one either way
            i = statement.indexOf(c, i + 1);
        } else if (statement.mid(i, 2) == QLatin1String("--")) {
            i = statement.indexOf(QLatin1Char('\n'), i);
        } else if (statement.mid(i, 2) == QLatin1String("/*")) {
            i = statement.indexOf(QLatin1String("*/"), i + 2);
            if (i >= 0)
                ++i;
        } else if (c == QLatin1Char('?')) {
            marks << i;
        }
        if (i < 0)
            break;
    }
    return marks;
}

// The type a parameter is described as, as CAST names it: the numbers,
// dates and times the driver converts a text to on its own; empty for the
// others.
QString CastType(const XSQLVAR &parameter)
{
    const int scale = -parameter.sqlscale;
    const auto number = [scale](int digits, const char *integer) {
        return scale > 0 ? QStringLiteral("NUMERIC(%1, %2)").arg(digits).arg(scale) : QString::fromLatin1(integer);
    };
    switch (parameter.sqltype & ~1) {
    case SQL_SHORT: return number(4, "SMALLINT");
    case SQL_LONG: return number(9, "INTEGER");
    case SQL_INT64: return number(18, "BIGINT");
    case SQL_FLOAT: return QStringLiteral("FLOAT");
    case SQL_DOUBLE: return QStringLiteral("DOUBLE PRECISION");
    case SQL_TYPE_DATE: return QStringLiteral("DATE");
    case SQL_TYPE_TIME: return QStringLiteral("TIME");
    case SQL_TIMESTAMP: return QStringLiteral("TIMESTAMP");
    default: return QString();
    }
}

// The statement with the parameters the driver would not bind whole given
// as texts the database reads itself (CAST(CAST(? AS VARCHAR(n)) AS type)):
// a NUMERIC or DECIMAL one of 10 digits or more, which the driver binds
// through a double; every TIME and TIMESTAMP, which BindValues gives as the
// text of its ten-thousandths (the driver binds milliseconds); and, where
// values are known, a number or date given a text (a decimal no double
// holds), which the driver would read through a double.
QString ExactParameterTexts(const QSqlDatabase &database, const QString &statement, const QVariantList *values)
{
    const QList<qsizetype> marks = statement.contains(QLatin1Char('?')) ? ParameterMarks(statement) : QList<qsizetype>();
    if (marks.isEmpty())
        return statement;
    // the parameters' types, as the database describes them
    QSqlQuery probe(database);
    if (!probe.prepare(statement))
        return statement;   // its own prepare says why
    const QVariant handle = probe.result() ? probe.result()->handle() : QVariant();
    if (handle.typeId() != QMetaType::UInt)
        return statement;
    isc_stmt_handle prepared = handle.toUInt();
    std::vector<char> buffer(XSQLDA_LENGTH(marks.size()));
    auto *parameters = reinterpret_cast<XSQLDA *>(buffer.data());
    parameters->version = SQLDA_VERSION1;
    parameters->sqln = ISC_SHORT(marks.size());
    ISC_STATUS_ARRAY status = {};
    if (isc_dsql_describe_bind(status, &prepared, SQL_DIALECT_V6, parameters) != 0 || parameters->sqld != marks.size())
        return statement;
    QString exact = statement;
    for (qsizetype i = marks.size() - 1; i >= 0; --i) {
        const XSQLVAR &parameter = parameters->sqlvar[i];
        const QVariant value = values ? values->value(i) : QVariant();
        const bool text = value.typeId() == QMetaType::QString;
        const int sqlType = parameter.sqltype & ~1;
        const bool decimal = sqlType == SQL_INT64 && parameter.sqlscale < 0;
        // BindValues gives every time as a text of its ten-thousandths
        const bool clock = sqlType == SQL_TIMESTAMP || sqlType == SQL_TYPE_TIME;
        const QString type = CastType(parameter);
        if ((decimal || text || clock) && !type.isEmpty()) {
            const qsizetype length = text ? qMax<qsizetype>(40, value.toString().toUtf8().size()) : 40;
            exact.replace(marks.at(i), 1, QStringLiteral("CAST(CAST(? AS VARCHAR(%1)) AS %2)").arg(length).arg(type));
        }
    }
    return exact;
}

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
    if (SqlTypeOf(column) == SQL_BLOB && column.metaType().id() == QMetaType::QString) {
        def.DataType = ftMemo;
        def.Size = 0;
    } else if (column.metaType().id() == QMetaType::Double && column.precision() > 0) {
        // the driver gives a table column's digits as its length, and an
        // expression's (which the catalogue does not know) as the bytes of
        // the integer it is stored in: it has as many digits as that holds
        const int type = SqlTypeOf(column);
        const int bytes = type == SQL_SHORT ? 2 : type == SQL_LONG ? 4 : 8;
        const int digits = type == SQL_SHORT ? 4 : type == SQL_LONG ? 9 : 18;
        const bool declared = column.length() != bytes && column.length() >= column.precision() && column.length() <= digits;
        def.DataType = ftBCD;
        def.Size = column.precision();
        def.Precision = declared ? column.length() : digits;
    } else if (SqlTypeOf(column) == SQL_SHORT) {
        def.DataType = ftSmallint;   // the driver reads it as an int
    } else if (SqlTypeOf(column) == SQL_TIMESTAMP || SqlTypeOf(column) == SQL_TYPE_TIME) {
        def.Precision = 4;   // ten-thousandths of a second
    }
    return def;
}

std::unique_ptr<TSqlCursor> TFirebirdDialect::OpenCursor(const QSqlDatabase &database, const QString &statement,
                                                         const QVariantList &parameters) const
{
    const QString exact = parameters.isEmpty() ? statement : ExactParameterTexts(database, statement, &parameters);
    return std::make_unique<TFirebirdCursor>(ExecuteSelectQuery(database, exact, BindValues(parameters)), database);
}

QSqlQuery TFirebirdDialect::PrepareQuery(const QSqlDatabase &database, const QString &statement,
                                         const QVariantList &parameters) const
{
    return PrepareSqlQuery(database, ExactParameterTexts(database, statement, &parameters), BindValues(parameters));
}

QString TFirebirdDialect::ExactParameters(const QSqlDatabase &database, const QString &statement) const
{
    return ExactParameterTexts(database, statement, nullptr);
}

namespace {

// A time's text with the ten-thousandths of a second Firebird keeps, the
// digits beyond cut (as its clients cut a time they give it: its string
// conversion refuses more).
QString FirebirdTimeText(const TWallTime &time)
{
    const TWallTime kept = TWallTime::FromUSecs(time.USecs() - time.USecs() % 100);
    return kept.ToIso();
}

} // namespace

QVariantList TFirebirdDialect::BindValues(const QVariantList &values) const
{
    // the list is copied only where a value changes
    QVariantList bound = values;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QString)
            continue;
        QDate date;
        TWallTime time;
        if (!WallClockOf(value, date, time) || !time.IsValid())
            continue;
        const QString clock = FirebirdTimeText(time);
        bound[i] = date.isValid() ? date.toString(Qt::ISODate) + QLatin1Char(' ') + clock : clock;
    }
    return bound;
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

QString TFirebirdDialect::ColumnType(const TField &field) const
{
    switch (field.DataType()) {
    case ftWord: return QStringLiteral("INTEGER");
    case ftBoolean: return QStringLiteral("BOOLEAN");
    case ftFloat: return QStringLiteral("DOUBLE PRECISION");
    case ftCurrency: return QStringLiteral("DECIMAL(18,4)");
    case ftBCD: case ftFMTBcd: return DecimalType(field, 18);
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME");
    case ftDateTime: case ftTimeStamp: return QStringLiteral("TIMESTAMP");
    case ftAutoInc: return QStringLiteral("INTEGER");
    case ftBlob: return QStringLiteral("BLOB");
    case ftMemo: case ftFmtMemo: case ftWideMemo: return QStringLiteral("BLOB SUB_TYPE TEXT");
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar:
        // a VARCHAR holds 32765 bytes, four to a character of UTF-8
        return field.Size() > 0 && field.Size() <= 8191 ? QStringLiteral("VARCHAR(%1)").arg(field.Size())
                                                        : QStringLiteral("BLOB SUB_TYPE TEXT");
    case ftGuid: return QStringLiteral("CHAR(38)");
    default: return QString();
    }
}
