#include "platform/dataset/sqlitedialect.h"

#include "platform/core/cp1252.h"
#include "platform/core/invariant.h"
#include "platform/core/utf8text.h"
#include "platform/dataset/dataset.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>
#include <functional>

namespace {

using TTextEncoding = TSQLiteDialect::TTextEncoding;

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

// --- texts ---

// The byte of a character in the 8-bit encoding, Windows-1252; -1 where it
// has none. Every byte reads as a character (those the code page leaves out
// as C1 controls), which writes back as that byte.
int EightBitByte(char16_t c)
{
    const int byte = Cp1252Byte(c);
    return byte < 0 && c >= 0x80 && c < 0xA0 && Cp1252Char(uchar(c)) == c ? int(c) : byte;
}

QString DecodeText(TTextEncoding encoding, const char *data, qsizetype size)
{
    if (encoding == TTextEncoding::Utf8)
        return TextFromUtf8(data, size);
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(Cp1252Char(uchar(data[i])));
    return text;
}

QByteArray EncodeText(TTextEncoding encoding, QStringView text)
{
    if (encoding == TTextEncoding::Utf8)
        return Utf8Bytes(text);
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const int byte = EightBitByte(c);
        if (byte < 0)
            DatabaseError(QStringLiteral("The character U+%1 cannot be written in the database's 8-bit encoding "
                                         "(Windows-1252)")
                              .arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
        bytes[i] = char(byte);
    }
    return bytes;
}

// An 8-bit text of the database into the row store, which keeps texts as UTF-8.
void AddEightBitText(TRowStore &store, const char *data, qsizetype size)
{
    thread_local QByteArray utf8;
    utf8.resize(size * 3);
    char *out = utf8.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = Cp1252Char(uchar(data[i]));
        if (c < 0x80) {
            *out++ = char(c);
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    store.AddText(utf8.constData(), out - utf8.constData());
}

// Raises with the message of the connection's last error.
[[noreturn]] void RaiseSQLiteError(sqlite3 *database, TTextEncoding encoding)
{
    const char *message = sqlite3_errmsg(database);
    DatabaseError(DecodeText(encoding, message, qsizetype(qstrlen(message))));
}

// The type of a column as SQLite's affinity rules read its declared type;
// a varchar(n) keeps its length. A column without one (an expression) takes
// the type of its value in the first row, when there is one.
QSqlField ColumnField(sqlite3_stmt *statement, int column, bool hasRow, TTextEncoding encoding)
{
    const char *columnName = sqlite3_column_name(statement, column);
    const QString name = DecodeText(encoding, columnName, qsizetype(qstrlen(columnName)));
    const char *declared = sqlite3_column_decltype(statement, column);
    const QString type = QString::fromUtf8(declared ? declared : "").toUpper();
    QMetaType metaType = TSQLiteDialect::DeclaredValueType(type);
    if (!declared && hasRow) {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER: metaType = QMetaType::fromType<qlonglong>(); break;
        case SQLITE_FLOAT: metaType = QMetaType::fromType<double>(); break;
        case SQLITE_BLOB: metaType = QMetaType::fromType<QByteArray>(); break;
        default: break;
        }
    }
    QSqlField field(name, metaType);
    static const QRegularExpression length(QStringLiteral("CHAR\\s*\\(\\s*(\\d+)"));
    const QRegularExpressionMatch match = length.match(type);
    if (match.hasMatch())
        field.setLength(match.captured(1).toInt());
    return field;
}

// Binds a text in the database's encoding (SQLite copies it). Texts of a
// row are mostly short and plain ASCII: those are narrowed on the stack,
// without a QByteArray.
int BindText(sqlite3_stmt *statement, int index, const QString &text, TTextEncoding encoding)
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
    const QByteArray bytes = EncodeText(encoding, text);
    return sqlite3_bind_text64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

// Binds a value as the QSQLITE driver binds it, but for dates and times,
// which go as the texts SQLite's tables hold (those of its date and time
// functions, the invariant forms): 2024-03-05, 12:30:00, 2024-03-05
// 12:30:00, a fraction only where the value has one, with its digits
// (.250, .1234). A parameter then equals the column's text.
int Bind(sqlite3_stmt *statement, int index, const QVariant &value, TTextEncoding encoding)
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
        return BindText(statement, index, *static_cast<const QString *>(value.constData()), encoding);
    default:
        // dates and times (TWallTime and TWallDateTime too) as their invariant texts
        return BindText(statement, index, InvariantText(value), encoding);
    }
}

// Binds a value of a statement's values: one in its stored form as it is
// (a text's UTF-8 byte for byte), where keep says whether SQLite copies it
// (SQLITE_STATIC: the values stay until the statement is done with them).
int Bind(sqlite3_stmt *statement, int index, const TStatementValues &values, qsizetype i,
         sqlite3_destructor_type keep, TTextEncoding encoding)
{
    const TStoredValue value = values.At(i);
    switch (value.Kind) {
    case TStoredValue::Null:
        return sqlite3_bind_null(statement, index);
    case TStoredValue::Integer:
        return sqlite3_bind_int64(statement, index, value.IntValue);
    case TStoredValue::Float:
        return sqlite3_bind_double(statement, index, value.FloatValue);
    case TStoredValue::Text:
        if (encoding == TTextEncoding::Utf8)
            return sqlite3_bind_text64(statement, index, value.Data, sqlite3_uint64(value.Size), keep, SQLITE_UTF8);
        return BindText(statement, index, TextFromUtf8(value.Data, value.Size), encoding);
    case TStoredValue::Bytes:
        return sqlite3_bind_blob64(statement, index, value.Data, sqlite3_uint64(value.Size), keep);
    default:
        return Bind(statement, index, values.VariantAt(i), encoding);
    }
}

// Whether every one of names is among columns, ignoring case.
bool AllAmong(const QStringList &names, const QStringList &columns)
{
    return std::all_of(names.cbegin(), names.cend(), [&](const QString &name) { return columns.contains(name, Qt::CaseInsensitive); });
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

struct Finalize
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using TStatementHandle = std::unique_ptr<sqlite3_stmt, Finalize>;

// The one statement of a text, prepared on the connection's handle; raises
// with SQLite's message, and when the text holds more than one statement.
TStatementHandle PrepareOne(sqlite3 *database, const QString &statement, TTextEncoding encoding)
{
    const QByteArray sql = EncodeText(encoding, statement);
    sqlite3_stmt *prepared = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(database, sql.constData(), int(sql.size()), &prepared, &tail);
    TStatementHandle handle(prepared);
    if (rc != SQLITE_OK)
        RaiseSQLiteError(database, encoding);
    if (MoreStatements(database, tail, sql.constData() + sql.size()))
        MoreThanOneStatement();
    return handle;
}

class TSQLiteCursor : public TSqlCursor
{
public:
    TSQLiteCursor(sqlite3 *database, const QString &statement, const QVariantList &parameters, TTextEncoding encoding)
        : m_database(database)
        , m_statement(PrepareOne(database, statement, encoding))
        , m_encoding(encoding)
    {
        sqlite3_stmt *prepared = m_statement.get();
        if (sqlite3_column_count(prepared) == 0)
            NoRowsError();
        for (int i = 0; i < parameters.size(); ++i) {
            if (Bind(prepared, i + 1, parameters.at(i), encoding) != SQLITE_OK)
                RaiseSQLiteError(m_database, encoding);
        }
        // the first row is read now: it gives the types of expressions
        m_pending = Step();
        for (int c = 0; c < sqlite3_column_count(prepared); ++c)
            m_record.append(ColumnField(prepared, c, m_pending, encoding));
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
            case SQLITE_TEXT: {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
                const int size = sqlite3_column_bytes(statement, c);
                if (m_encoding == TTextEncoding::Utf8)
                    store.AddText(text, size);
                else
                    AddEightBitText(store, text, size);
                break;
            }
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
            RaiseSQLiteError(m_database, m_encoding);
        return rc == SQLITE_ROW;
    }

    sqlite3 *m_database;
    TStatementHandle m_statement;
    TTextEncoding m_encoding;
    QSqlRecord m_record;
    bool m_pending = false;   // the statement stands on a row not fetched yet
};

// A prepared statement on the connection's handle: no QVariant bookkeeping
// of the driver between a row's values and SQLite.
class TSQLiteStatement : public TSqlStatement
{
public:
    TSQLiteStatement(sqlite3 *database, const QString &statement, TTextEncoding encoding)
        : m_database(database)
        , m_statement(PrepareOne(database, statement, encoding))
        , m_encoding(encoding)
    {
    }

    void Exec(const QVariantList &parameters) override
    {
        sqlite3_stmt *statement = m_statement.get();
        sqlite3_reset(statement);
        for (int i = 0; i < parameters.size(); ++i) {
            if (Bind(statement, i + 1, parameters.at(i), m_encoding) != SQLITE_OK)
                RaiseSQLiteError(m_database, m_encoding);
        }
        Step();
    }
    void ExecValues(const TStatementValues &parameters) override
    {
        sqlite3_stmt *statement = m_statement.get();
        sqlite3_reset(statement);
        // a write is done with its values when Step returns; rows read later may still need theirs
        const sqlite3_destructor_type keep = sqlite3_column_count(statement) == 0 ? SQLITE_STATIC : SQLITE_TRANSIENT;
        for (qsizetype i = 0; i < parameters.Count(); ++i) {
            if (Bind(statement, int(i + 1), parameters, i, keep, m_encoding) != SQLITE_OK)
                RaiseSQLiteError(m_database, m_encoding);
        }
        Step();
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
            return DecodeText(m_encoding, reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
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

    int Columns() const { return sqlite3_column_count(m_statement.get()); }
    QSqlRecord Record() const
    {
        QSqlRecord record;
        for (int c = 0; c < Columns(); ++c)
            record.append(ColumnField(m_statement.get(), c, false, m_encoding));
        return record;
    }

private:
    // Runs the statement bound to its first row, or to its end.
    void Step()
    {
        sqlite3_stmt *statement = m_statement.get();
        const int rc = sqlite3_step(statement);
        m_pending = rc == SQLITE_ROW;
        if (rc == SQLITE_DONE)
            sqlite3_reset(statement);   // a write ends here, and lets its locks go
        else if (rc != SQLITE_ROW)
            RaiseAndReset();
    }
    [[noreturn]] void RaiseAndReset()
    {
        const char *message = sqlite3_errmsg(m_database);
        const QString text = DecodeText(m_encoding, message, qsizetype(qstrlen(message)));
        sqlite3_reset(m_statement.get());
        DatabaseError(text);
    }

    sqlite3 *m_database;
    TStatementHandle m_statement;
    TTextEncoding m_encoding;
    bool m_pending = false;   // Exec stopped on a row that Next has not given yet
};

// A QSqlQuery's result over a statement on the connection's handle, for the
// statements a dataset runs through a QSqlQuery: its texts take the
// database's encoding and are written byte for byte, which the driver's own
// statements would not do (it drops a leading byte-order mark). Forward only.
class TSQLiteResult : public QSqlResult
{
public:
    TSQLiteResult(const QSqlDriver *driver, sqlite3 *database, TTextEncoding encoding)
        : QSqlResult(driver), m_database(database), m_encoding(encoding)
    {
    }

protected:
    // Prepared as it is written: the statements have "?" for their parameters.
    bool savePrepare(const QString &query) override
    {
        clear();
        setQuery(query);
        return prepare(query);
    }
    bool prepare(const QString &query) override
    {
        m_statement.reset();
        return Run([&] { m_statement = std::make_unique<TSQLiteStatement>(m_database, query, m_encoding); },
                   QSqlError::StatementError);
    }
    bool exec() override
    {
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        if (!m_statement || !Run([&] { m_statement->Exec(boundValues()); }, QSqlError::StatementError))
            return false;
        setSelect(m_statement->Columns() > 0);
        setActive(true);
        return true;
    }
    bool reset(const QString &query) override { return prepare(query) && exec(); }
    QVariant data(int column) override { return m_statement->Value(column); }
    bool isNull(int column) override { return VarIsNull(m_statement->Value(column)); }
    bool fetch(int row) override { return row == at() + 1 && fetchNext(); }
    bool fetchNext() override
    {
        bool found = false;
        if (m_statement && Run([&] { found = m_statement->Next(); }, QSqlError::StatementError) && found) {
            setAt(at() + 1);
            return true;
        }
        setAt(QSql::AfterLastRow);
        return false;
    }
    bool fetchFirst() override { return at() == QSql::BeforeFirstRow && fetchNext(); }
    bool fetchLast() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override { return m_statement ? m_statement->RowsAffected() : -1; }
    QVariant lastInsertId() const override { return qlonglong(sqlite3_last_insert_rowid(m_database)); }
    QSqlRecord record() const override { return m_statement ? m_statement->Record() : QSqlRecord(); }
    void detachFromResultSet() override
    {
        if (m_statement)
            m_statement->Finish();
    }

private:
    // Runs a step of the statement; an error becomes the result's error.
    bool Run(const std::function<void()> &step, QSqlError::ErrorType type)
    {
        try {
            step();
            return true;
        } catch (const Exception &e) {
            setLastError(QSqlError(QString(), e.message(), type));
            return false;
        }
    }

    sqlite3 *m_database;
    TTextEncoding m_encoding;
    std::unique_ptr<TSQLiteStatement> m_statement;
};

// The nullable columns of a table (the parameter) whose default is NULL,
// neither generated nor of its primary key.
QString NullDefaultQuery()
{
    return QStringLiteral("SELECT name FROM pragma_table_xinfo(?) WHERE \"notnull\" = 0 AND pk = 0 AND hidden = 0 "
                          "AND (dflt_value IS NULL OR upper(dflt_value) = 'NULL')");
}

} // namespace

bool TSQLiteDialect::IsReservedWord(const QString &word) const
{
    const QByteArray utf8 = word.toUtf8();
    return sqlite3_keyword_check(utf8.constData(), int(utf8.size())) != 0;
}

QMetaType TSQLiteDialect::DeclaredValueType(const QString &declared)
{
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT")))
        return QMetaType::fromType<qlonglong>();
    if (type.contains(QLatin1String("BOOL")))
        return QMetaType::fromType<bool>();
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) || type.contains(QLatin1String("TEXT")))
        return QMetaType::fromType<QString>();
    if (type.contains(QLatin1String("BLOB")))
        return QMetaType::fromType<QByteArray>();
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB"))
        || type.contains(QLatin1String("NUMERIC")) || type.contains(QLatin1String("DECIMAL")))
        return QMetaType::fromType<double>();
    return QMetaType::fromType<QString>();
}

TFieldDef TSQLiteDialect::FieldDefFor(const QSqlField &column) const
{
    TFieldDef def = TSqlDialect::FieldDefFor(column);
    if (def.DataType == ftInteger)
        def.DataType = ftLargeint;   // SQLite's integers are 64-bit whatever the declared type
    return def;
}

QVariant TSQLiteDialect::FieldValue(const TField &field, const QVariant &stored) const
{
    if (field.DataType() == ftBoolean && stored.typeId() == QMetaType::LongLong) {
        const qlonglong flag = stored.toLongLong();
        if (flag == 0 || flag == 1)
            return flag == 1;
    }
    return stored;
}

QVariant TSQLiteDialect::TypedValue(const TField &field, const QString &text, const QVariant &native) const
{
    constexpr qlonglong exact = 1LL << 53;   // a double holds every integer up to this
    if (field.DataType() != ftFloat || VarIsNull(native))
        return native;
    bool whole = false;
    const qlonglong integer = text.trimmed().toLongLong(&whole);
    return whole && (integer > exact || integer < -exact) ? QVariant(integer) : native;
}

bool TSQLiteDialect::KeepsAsGiven(const QVariant &value) const
{
    switch (value.typeId()) {
    case QMetaType::LongLong: case QMetaType::Int: case QMetaType::Double: case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

bool TSQLiteDialect::ConvertsNoValue(const QSqlDatabase &database, const QString &table, const QString &column) const
{
    sqlite3 *handle = SQLiteHandle(database);
    if (!handle)
        return false;
    const char *declared = nullptr;
    const QByteArray tableName = EncodeText(m_encoding, table);
    const QByteArray columnName = EncodeText(m_encoding, column);
    if (sqlite3_table_column_metadata(handle, nullptr, tableName.constData(), columnName.constData(), &declared,
                                      nullptr, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return false;
    // SQLite's affinity rules, in their order: no type, or BLOB, is no affinity
    const QByteArray type = QByteArray(declared ? declared : "").toUpper();
    if (type.contains("INT") || type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT"))
        return false;
    return type.isEmpty() || type.contains("BLOB");
}

QVariant TSQLiteDialect::TypedParameter(const QVariant &value, const QString &typed) const
{
    return TypedParameterOf(value, typed);
}

QVariant TSQLiteDialect::TypedParameterOf(const QVariant &value, const QString &typed)
{
    return IsoDateTimeParts(typed) ? QVariant(typed) : value;
}

std::unique_ptr<TSqlCursor> TSQLiteDialect::OpenCursor(const QSqlDatabase &database, const QString &statement,
                                                       const QVariantList &parameters) const
{
    if (sqlite3 *handle = SQLiteHandle(database))
        return std::make_unique<TSQLiteCursor>(handle, statement, parameters, m_encoding);
    return TSqlDialect::OpenCursor(database, statement, parameters);
}

TSqlDialect::TInsertBatch TSQLiteDialect::InsertBatch(const QSqlDatabase &, const QString &, int columns) const
{
    return {qBound(1, 999 / qMax(1, columns), 100), 0};
}

bool TSQLiteDialect::KeyedWritesCommute(const QSqlDatabase &database, const QString &table, const QStringList &keys) const
{
    if (keys.isEmpty())
        return false;
    // a table of the main schema, no virtual one, that no temporary table hides
    const QStringList tables = FirstValues(database, QStringLiteral("SELECT type || ':' || (sql LIKE 'CREATE VIRTUAL%') "
                                                                    "FROM sqlite_master WHERE name = ?1 COLLATE NOCASE "
                                                                    "UNION ALL SELECT type FROM sqlite_temp_master "
                                                                    "WHERE name = ?1 COLLATE NOCASE"),
                                           {table});
    if (tables != QStringList{QStringLiteral("table:0")})
        return false;
    // a trigger may read or write any table; a foreign key may see the rows of
    // its table or of another (those of temporary tables stay among them)
    if (!FirstValues(database, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                              "UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'trigger' "
                                              "UNION ALL SELECT m.name FROM sqlite_master AS m, pragma_foreign_key_list(m.name, 'main') "
                                              "WHERE m.type = 'table' LIMIT 1"))
             .isEmpty())
        return false;
    // the primary key (a row id's column is in no index)
    const QStringList primaryKey = KeyColumns(database, table);
    if (!primaryKey.isEmpty() && !AllAmong(keys, primaryKey))
        return false;
    const QStringList unique = FirstValues(database, QStringLiteral("SELECT name FROM pragma_index_list(?, 'main') WHERE \"unique\""), {table});
    for (const QString &index : unique) {
        // an index holding the keys, partial or not, sets apart rows of keys
        // told apart; an expression, or a collation of the database's own,
        // holds no key
        const QStringList columns = FirstValues(database, QStringLiteral("SELECT CASE WHEN cid >= 0 AND upper(coll) IN ('BINARY', 'NOCASE', 'RTRIM') "
                                                                         "THEN name END FROM pragma_index_xinfo(?, 'main') WHERE key"),
                                                {index});
        if (!AllAmong(keys, columns))
            return false;
    }
    return true;
}

bool TSQLiteDialect::UpsertsByKey(const QSqlDatabase &database, const QString &table, const QStringList &keys,
                                  bool updating) const
{
    // the statement's new values are the table "excluded"
    if (keys.isEmpty() || table.compare(QLatin1String("excluded"), Qt::CaseInsensitive) == 0)
        return false;
    // the key columns, each once, of INTEGER affinity: an integer is kept as
    // it is given, and compares alike whatever the collation, in the primary
    // key's index as in WHERE key = ?
    const QStringList primaryKey = FirstValues(database, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 "
                                                                        "AND upper(type) LIKE '%INT%'"),
                                               {table});
    if (primaryKey.size() != keys.size() || primaryKey.size() != KeyColumns(database, table).size() || !AllAmong(keys, primaryKey))
        return false;
    // the counter of an AUTOINCREMENT table would follow the keys of the rows
    // there too; an update would meet CHECK constraints with the row's own
    // row id, the insert before it with a new one
    const QString words = updating ? QStringLiteral("sql LIKE '%AUTOINCREMENT%' OR sql LIKE '%CHECK%'")
                                   : QStringLiteral("sql LIKE '%AUTOINCREMENT%'");
    const QStringList barred = FirstValues(database,
                                           QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? "
                                                          "COLLATE NOCASE AND (%1)").arg(words),
                                           {table});
    return barred.isEmpty();
}

QString TSQLiteDialect::UpsertClause(const QStringList &keys, const QStringList &columns,
                                    const QStringList &keptWhereNull) const
{
    if (columns.isEmpty())
        return QStringLiteral(" ON CONFLICT (%1) DO NOTHING").arg(keys.join(QStringLiteral(", ")));
    QStringList assignments;
    for (const QString &column : columns) {
        assignments << column + (keptWhereNull.contains(column) ? QStringLiteral(" = coalesce(excluded.%1, %1)").arg(column)
                                                                 : QStringLiteral(" = excluded.") + column);
    }
    return QStringLiteral(" ON CONFLICT (%1) DO UPDATE SET %2")
        .arg(keys.join(QStringLiteral(", ")), assignments.join(QStringLiteral(", ")));
}

QStringList TSQLiteDialect::NullDefaultColumns(const QSqlDatabase &database, const QString &table) const
{
    return FirstValues(database, NullDefaultQuery(), {table});
}

QStringList TSQLiteDialect::NullDefaultColumnsOf(const QSqlDatabase &database, const QVariant &table)
{
    return FirstColumnValues(database, NullDefaultQuery(), {table});
}

std::unique_ptr<TSqlStatement> TSQLiteDialect::PrepareStatement(const QSqlDatabase &database, const QString &statement) const
{
    if (sqlite3 *handle = SQLiteHandle(database))
        return std::make_unique<TSQLiteStatement>(handle, statement, m_encoding);
    return TSqlDialect::PrepareStatement(database, statement);
}

QSqlQuery TSQLiteDialect::PrepareQuery(const QSqlDatabase &database, const QString &statement,
                                       const QVariantList &parameters) const
{
    sqlite3 *handle = SQLiteHandle(database);
    if (!handle)
        return TSqlDialect::PrepareQuery(database, statement, parameters);
    QSqlQuery query(new TSQLiteResult(database.driver(), handle, m_encoding));
    if (!query.prepare(statement))
        RaiseSqlError(query.lastError());
    for (int i = 0; i < parameters.size(); ++i)
        query.bindValue(i, VarIsNullOrEmpty(parameters.at(i)) ? Null() : parameters.at(i));
    return query;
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
    const QByteArray sql = EncodeText(m_encoding, statement);
    sqlite3_stmt *first = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &first, &tail);
    sqlite3_finalize(first);
    // an error in the first statement is the driver's to report
    if (rc != SQLITE_OK || !tail)
        return statement;
    if (MoreStatements(handle, tail, sql.constData() + sql.size()))
        MoreThanOneStatement();
    return DecodeText(m_encoding, sql.constData(), tail - sql.constData());
}

QStringList TSQLiteDialect::FirstValues(const QSqlDatabase &database, const QString &statement,
                                        const QVariantList &parameters) const
{
    sqlite3 *handle = SQLiteHandle(database);
    if (!handle)
        return FirstColumnValues(database, statement, parameters);
    TSQLiteStatement query(handle, statement, m_encoding);
    query.Exec(parameters);
    QStringList values;
    while (query.Next())
        values << VarToStr(query.Value(0));
    return values;
}

QStringList TSQLiteDialect::TableNames(const QSqlDatabase &database) const
{
    return FirstValues(database, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                "UNION ALL SELECT name FROM sqlite_temp_master WHERE type = 'table' "
                                                "ORDER BY name COLLATE NOCASE"));
}

QStringList TSQLiteDialect::FieldNames(const QSqlDatabase &database, const QString &table) const
{
    return FirstValues(database, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
}

QStringList TSQLiteDialect::KeyColumns(const QSqlDatabase &database, const QString &table) const
{
    return FirstValues(database, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), {table});
}

QString TSQLiteDialect::RowIdColumn(const QSqlDatabase &database, const QString &table) const
{
    const QStringList types = FirstValues(database, QStringLiteral("SELECT type FROM sqlite_master WHERE name = ? "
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
