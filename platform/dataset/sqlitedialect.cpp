#include "platform/dataset/sqlitedialect.h"

#include "platform/dataset/dataset.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>

#include <sqlite3.h>

namespace {

// The connection's own handle; nullptr while it is closed.
sqlite3 *SQLiteHandle(const QSqlDatabase &database)
{
    if (!database.isOpen())
        return nullptr;
    const QVariant handle = database.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The type of a column as SQLite's affinity rules read its declared type;
// a varchar(n) keeps its length. A column without one (an expression) takes
// the type of its value in the first row, when there is one.
QSqlField ColumnField(sqlite3_stmt *statement, int column, bool hasRow)
{
    const QString name = QString::fromUtf8(sqlite3_column_name(statement, column));
    const char *declared = sqlite3_column_decltype(statement, column);
    const QString type = QString::fromUtf8(declared ? declared : "").toUpper();
    QMetaType metaType = QMetaType::fromType<QString>();
    if (!declared && hasRow) {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: metaType = QMetaType::fromType<qlonglong>(); break;
        case SQLITE_FLOAT: metaType = QMetaType::fromType<double>(); break;
        case SQLITE_BLOB: metaType = QMetaType::fromType<QByteArray>(); break;
        default: break;
        }
    } else if (type.contains(QLatin1String("INT")))
        metaType = QMetaType::fromType<qlonglong>();
    else if (type.contains(QLatin1String("BOOL")))
        metaType = QMetaType::fromType<bool>();
    else if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")))
        metaType = QMetaType::fromType<QString>();
    else if (type.contains(QLatin1String("BLOB")))
        metaType = QMetaType::fromType<QByteArray>();
    else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB"))
             || type.contains(QLatin1String("NUMERIC")) || type.contains(QLatin1String("DECIMAL")))
        metaType = QMetaType::fromType<double>();
    QSqlField field(name, metaType);
    static const QRegularExpression length(QStringLiteral("CHAR\\s*\\(\\s*(\\d+)"));
    const QRegularExpressionMatch match = length.match(type);
    if (match.hasMatch())
        field.setLength(match.captured(1).toInt());
    return field;
}

// Binds a text as UTF-8 (SQLite copies it). Texts of a row are mostly short
// and plain ASCII: those are narrowed on the stack, without a QByteArray.
int BindText(sqlite3_stmt *statement, int index, const QString &text)
{
    constexpr qsizetype Short = 256;
    if (text.size() <= Short) {
        char ascii[Short];
        const QChar *p = text.constData();
        qsizetype i = 0;
        for (; i < text.size() && p[i].unicode() < 0x80; ++i)
            ascii[i] = char(p[i].unicode());
        if (i == text.size())
            return sqlite3_bind_text64(statement, index, ascii, sqlite3_uint64(i), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

// Binds a value the way the QSQLITE driver binds it, so that both read and
// write the same texts.
int Bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::UChar:
    case QMetaType::SChar: case QMetaType::Long: case QMetaType::ULong: case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QString:
        return BindText(statement, index, *static_cast<const QString *>(value.constData()));
    case QMetaType::QDateTime:
        return BindText(statement, index, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return BindText(statement, index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return BindText(statement, index, value.toString());
    }
}

// Does anything but blanks and comments follow the first statement?
bool MoreStatements(sqlite3 *database, const char *tail, const char *end)
{
    while (tail < end) {
        sqlite3_stmt *next = nullptr;
        const char *rest = nullptr;
        const int rc = sqlite3_prepare_v2(database, tail, int(end - tail), &next, &rest);
        sqlite3_finalize(next);
        if (rc != SQLITE_OK || next)
            return true;
        if (!rest || rest <= tail)
            return false;
        tail = rest;
    }
    return false;
}

[[noreturn]] void MoreThanOneStatement()
{
    DatabaseError(QStringLiteral("The text holds more than one statement; end each statement with \";\" at the end "
                                 "of its line"));
}

// Raises with the message of the connection's last error.
[[noreturn]] void RaiseSQLiteError(sqlite3 *database)
{
    DatabaseError(QString::fromUtf8(sqlite3_errmsg(database)));
}

struct Finalize
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using TStatementHandle = std::unique_ptr<sqlite3_stmt, Finalize>;

// The one statement of a text, prepared on the connection's handle; raises
// with SQLite's message, and when the text holds more than one statement.
TStatementHandle PrepareOne(sqlite3 *database, const QString &statement)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *prepared = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(database, sql.constData(), int(sql.size()), &prepared, &tail);
    TStatementHandle handle(prepared);
    if (rc != SQLITE_OK)
        RaiseSQLiteError(database);
    if (MoreStatements(database, tail, sql.constData() + sql.size()))
        MoreThanOneStatement();
    return handle;
}

class TSQLiteCursor : public TSqlCursor
{
public:
    TSQLiteCursor(sqlite3 *database, const QString &statement, const QVariantList &parameters)
        : m_database(database)
        , m_statement(PrepareOne(database, statement))
    {
        sqlite3_stmt *prepared = m_statement.get();
        if (sqlite3_column_count(prepared) == 0)
            NoRowsError();
        for (int i = 0; i < parameters.size(); ++i) {
            if (Bind(prepared, i + 1, parameters.at(i)) != SQLITE_OK)
                RaiseSQLiteError(m_database);
        }
        // the first row is read now: it gives the types of expressions
        m_pending = Step();
        for (int c = 0; c < sqlite3_column_count(prepared); ++c)
            m_record.append(ColumnField(prepared, c, m_pending));
    }

    QSqlRecord Record() const override { return m_record; }
    bool Fetch(TRowStore &store) override
    {
        if (!std::exchange(m_pending, false) && !Step())
            return false;
        sqlite3_stmt *statement = m_statement.get();
        store.BeginRow();
        for (int c = 0; c < store.Columns(); ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                store.AddInteger(sqlite3_column_int64(statement, c));
                break;
            case SQLITE_FLOAT:
                store.AddFloat(sqlite3_column_double(statement, c));
                break;
            case SQLITE_TEXT:
                store.AddText(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)),
                              sqlite3_column_bytes(statement, c));
                break;
            case SQLITE_BLOB:
                store.AddBytes(static_cast<const char *>(sqlite3_column_blob(statement, c)),
                               sqlite3_column_bytes(statement, c));
                break;
            default:
                store.AddNull();
                break;
            }
        }
        store.EndRow();
        return true;
    }

private:
    // The next row; false after the last one.
    bool Step()
    {
        const int rc = sqlite3_step(m_statement.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            RaiseSQLiteError(m_database);
        return rc == SQLITE_ROW;
    }

    sqlite3 *m_database;
    TStatementHandle m_statement;
    QSqlRecord m_record;
    bool m_pending = false;   // the statement stands on a row not fetched yet
};

// A prepared statement on the connection's handle: no QVariant bookkeeping
// of the driver between a row's values and SQLite.
class TSQLiteStatement : public TSqlStatement
{
public:
    TSQLiteStatement(sqlite3 *database, const QString &statement)
        : m_database(database)
        , m_statement(PrepareOne(database, statement))
    {
    }

    void Exec(const QVariantList &parameters) override
    {
        sqlite3_stmt *statement = m_statement.get();
        sqlite3_reset(statement);
        for (int i = 0; i < parameters.size(); ++i) {
            if (Bind(statement, i + 1, parameters.at(i)) != SQLITE_OK)
                RaiseSQLiteError(m_database);
        }
        const int rc = sqlite3_step(statement);
        m_pending = rc == SQLITE_ROW;
        if (rc == SQLITE_DONE)
            sqlite3_reset(statement);   // a write ends here, and lets its locks go
        else if (rc != SQLITE_ROW)
            RaiseAndReset();
    }
    bool Next() override
    {
        if (std::exchange(m_pending, false))
            return true;
        const int rc = sqlite3_step(m_statement.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            RaiseAndReset();
        return rc == SQLITE_ROW;
    }
    QVariant Value(int column) const override
    {
        sqlite3_stmt *statement = m_statement.get();
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT: return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                                     sqlite3_column_bytes(statement, column));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column));
        default: return Null();
        }
    }
    int RowsAffected() const override { return sqlite3_changes(m_database); }
    void Finish() override
    {
        m_pending = false;
        sqlite3_reset(m_statement.get());
    }

private:
    [[noreturn]] void RaiseAndReset()
    {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_database));
        sqlite3_reset(m_statement.get());
        DatabaseError(message);
    }

    sqlite3 *m_database;
    TStatementHandle m_statement;
    bool m_pending = false;   // Exec stopped on a row that Next has not given yet
};

} // namespace

bool TSQLiteDialect::IsReservedWord(const QString &word) const
{
    const QByteArray utf8 = word.toUtf8();
    return sqlite3_keyword_check(utf8.constData(), int(utf8.size())) != 0;
}

TFieldDef TSQLiteDialect::FieldDefFor(const QSqlField &column) const
{
    TFieldDef def = TSqlDialect::FieldDefFor(column);
    if (def.DataType == ftInteger)
        def.DataType = ftLargeint;   // SQLite's integers are 64-bit whatever the declared type
    return def;
}

std::unique_ptr<TSqlCursor> TSQLiteDialect::OpenCursor(const QSqlDatabase &database, const QString &statement,
                                                       const QVariantList &parameters) const
{
    if (sqlite3 *handle = SQLiteHandle(database))
        return std::make_unique<TSQLiteCursor>(handle, statement, parameters);
    return TSqlDialect::OpenCursor(database, statement, parameters);
}

int TSQLiteDialect::RowsPerInsert(int columns) const
{
    return qBound(1, 999 / qMax(1, columns), 100);
}

std::unique_ptr<TSqlStatement> TSQLiteDialect::PrepareStatement(const QSqlDatabase &database, const QString &statement) const
{
    if (sqlite3 *handle = SQLiteHandle(database))
        return std::make_unique<TSQLiteStatement>(handle, statement);
    return TSqlDialect::PrepareStatement(database, statement);
}

bool TSQLiteDialect::TransactionOpen(const QSqlDatabase &database) const
{
    sqlite3 *handle = SQLiteHandle(database);
    return !handle || sqlite3_get_autocommit(handle) == 0;
}

QString TSQLiteDialect::OneStatement(const QSqlDatabase &database, const QString &statement) const
{
    sqlite3 *handle = SQLiteHandle(database);
    if (!handle)
        return statement;
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *first = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &first, &tail);
    sqlite3_finalize(first);
    // an error in the first statement is the driver's to report
    if (rc != SQLITE_OK || !tail)
        return statement;
    if (MoreStatements(handle, tail, sql.constData() + sql.size()))
        MoreThanOneStatement();
    return QString::fromUtf8(sql.constData(), int(tail - sql.constData()));
}

QStringList TSQLiteDialect::TableNames(const QSqlDatabase &database) const
{
    return FirstColumnValues(database, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                "UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'table' "
                                                "ORDER BY name COLLATE NOCASE"));
}

QStringList TSQLiteDialect::FieldNames(const QSqlDatabase &database, const QString &table) const
{
    return FirstColumnValues(database, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
}

QString TSQLiteDialect::RowIdColumn(const QSqlDatabase &database, const QString &table) const
{
    const QStringList types = FirstColumnValues(database, QStringLiteral("SELECT type FROM sqlite_master WHERE name = ? "
                                                                   "UNION ALL SELECT type FROM sqlite_temp_master WHERE name = ?"),
                                          {table, table});
    if (types.value(0) != QLatin1String("table"))
        return QString();
    const QStringList columns = FieldNames(database, table);
    for (const QString &name : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
        if (!columns.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return QString();
}

QString TSQLiteDialect::ColumnType(const TField &field) const
{
    switch (field.DataType()) {
    case ftBoolean: return QStringLiteral("BOOLEAN");
    case ftCurrency: return QStringLiteral("DECIMAL(19,4)");
    case ftBlob: return QStringLiteral("BLOB");
    default: return QString();
    }
}
