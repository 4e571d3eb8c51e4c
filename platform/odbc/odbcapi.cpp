#include "platform/odbc/odbcapi.h"

#include "platform/core/exceptions.h"

#include <QSqlDriver>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <map>

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC speaks UTF-16");

SQLWCHAR *Wide(const QString &text)
{
    return reinterpret_cast<SQLWCHAR *>(const_cast<char16_t *>(reinterpret_cast<const char16_t *>(text.utf16())));
}

QString FromWide(const SQLWCHAR *text, int characters = -1)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), characters);
}

TOdbcDiagnostic Diagnostic(SQLSMALLINT handleType, SQLHANDLE handle)
{
    TOdbcDiagnostic diagnostic;
    SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLWCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, 1, state, &native, message, SQL_MAX_MESSAGE_LENGTH, &length))) {
        diagnostic.State = FromWide(state);
        diagnostic.Message = FromWide(message, qMin<int>(length, SQL_MAX_MESSAGE_LENGTH - 1));
    } else {
        diagnostic.Message = QStringLiteral("Unknown ODBC error");
    }
    return diagnostic;
}

[[noreturn]] void Raise(SQLSMALLINT handleType, SQLHANDLE handle)
{
    throw EDatabaseError(Diagnostic(handleType, handle).Message);
}

// An ODBC handle freed when it goes.
class Handle
{
public:
    Handle(SQLSMALLINT type, SQLHANDLE parent)
        : m_type(type)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(type, parent, &m_handle))) {
            if (parent != SQL_NULL_HANDLE)
                Raise(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent);
            throw EDatabaseError(QStringLiteral("The ODBC driver manager cannot be used"));
        }
    }
    ~Handle() { SQLFreeHandle(m_type, m_handle); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    SQLHANDLE get() const { return m_handle; }

private:
    SQLSMALLINT m_type;
    SQLHANDLE m_handle = SQL_NULL_HANDLE;
};

// An environment of ODBC 3.
class Environment : public Handle
{
public:
    Environment()
        : Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE)
    {
        SQLSetEnvAttr(get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
};

// A column of the current row as text; empty for NULL.
QString ColumnText(SQLHSTMT statement, SQLUSMALLINT column)
{
    QString text;
    SQLWCHAR buffer[512];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(statement, column, SQL_C_WCHAR, buffer, sizeof buffer, &indicator);
        if (!SQL_SUCCEEDED(r) || indicator == SQL_NULL_DATA)
            return text;
        const qsizetype available = sizeof buffer / sizeof(SQLWCHAR) - 1;
        const qsizetype given = indicator == SQL_NO_TOTAL || indicator / qsizetype(sizeof(SQLWCHAR)) > available
            ? available : indicator / qsizetype(sizeof(SQLWCHAR));
        text += FromWide(buffer, int(given));
        if (r != SQL_SUCCESS_WITH_INFO)
            return text;
    }
}

// The text columns of every row of a catalogue call's result.
QList<QStringList> Rows(SQLHSTMT statement, const QList<SQLUSMALLINT> &columns)
{
    QList<QStringList> rows;
    for (;;) {
        const SQLRETURN r = SQLFetch(statement);
        if (r == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(r))
            Raise(SQL_HANDLE_STMT, statement);
        QStringList row;
        for (const SQLUSMALLINT column : columns)
            row << ColumnText(statement, column);
        rows << row;
    }
    return rows;
}

} // namespace

QList<TOdbcDriver> OdbcDrivers()
{
    const Environment env;
    QList<TOdbcDriver> drivers;
    SQLWCHAR name[512];
    SQLWCHAR attributes[4096];
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT attributesLength = 0;
    while (SQL_SUCCEEDED(SQLDriversW(env.get(), direction, name, 512, &nameLength, attributes, 4096,
                                     &attributesLength))) {
        TOdbcDriver driver;
        driver.Name = FromWide(name);
        // the attributes are NUL-separated and end with two NULs
        for (const SQLWCHAR *p = attributes; *p; ) {
            const QString attribute = FromWide(p);
            driver.Attributes << attribute;
            p += attribute.size() + 1;
        }
        drivers << driver;
        direction = SQL_FETCH_NEXT;
    }
    return drivers;
}

QList<TOdbcDataSource> OdbcDataSources()
{
    const Environment env;
    QList<TOdbcDataSource> sources;
    SQLWCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLWCHAR description[1024];
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    while (SQL_SUCCEEDED(SQLDataSourcesW(env.get(), direction, name, SQL_MAX_DSN_LENGTH + 1, &nameLength,
                                         description, 1024, &descriptionLength))) {
        sources << TOdbcDataSource{FromWide(name), FromWide(description)};
        direction = SQL_FETCH_NEXT;
    }
    return sources;
}

TOdbcDiagnostic OdbcDiagnostic(short handleType, void *handle)
{
    return Diagnostic(handleType, handle);
}

TOdbcDiagnostic OdbcTryConnect(const QString &connectionString)
{
    const Environment env;
    const Handle connection(SQL_HANDLE_DBC, env.get());
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLDriverConnectW(connection.get(), nullptr, Wide(connectionString), SQL_NTS, nullptr, 0,
                                          &length, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(r))
        return Diagnostic(SQL_HANDLE_DBC, connection.get());
    SQLDisconnect(connection.get());
    return {};
}

TOdbcCatalog::TOdbcCatalog(const QSqlDatabase &database)
    : m_connection(nullptr)
{
    const QVariant handle = database.isOpen() && database.driver() ? database.driver()->handle() : QVariant();
    if (handle.metaType() == QMetaType::fromType<void *>())
        m_connection = *static_cast<void *const *>(handle.constData());
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("The ODBC connection is not open"));
}

QString TOdbcCatalog::InfoText(unsigned short infoType) const
{
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_connection, infoType, buffer, sizeof buffer, &length)))
        return QString();
    return FromWide(buffer, qMin<int>(length / sizeof(SQLWCHAR), 511));
}

unsigned TOdbcCatalog::InfoNumber(unsigned short infoType) const
{
    // the answer is 16 or 32 bits wide, depending on the question
    SQLUINTEGER value = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(m_connection, infoType, &value, sizeof value, &length)))
        return 0;
    return length == sizeof(SQLUSMALLINT) ? unsigned(static_cast<SQLUSMALLINT>(value)) : unsigned(value);
}

QString TOdbcCatalog::CurrentCatalog() const
{
    SQLWCHAR buffer[512] = {};
    SQLINTEGER length = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttrW(m_connection, SQL_ATTR_CURRENT_CATALOG, buffer, sizeof buffer, &length)))
        return QString();
    return FromWide(buffer, qMin<int>(length / sizeof(SQLWCHAR), 511));
}

bool TOdbcCatalog::ConnectionLost() const
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttr(m_connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
}

namespace {

// Runs a catalogue call on a statement of the connection with the current
// catalogue's name (NULL when there is none) and gives the rows' columns.
template <typename Call>
QList<QStringList> CatalogRows(void *connection, const QString &catalog, const QList<SQLUSMALLINT> &columns,
                               Call call)
{
    const Handle statement(SQL_HANDLE_STMT, connection);
    SQLWCHAR *name = catalog.isEmpty() ? nullptr : Wide(catalog);
    const SQLSMALLINT length = catalog.isEmpty() ? 0 : SQL_NTS;
    if (!SQL_SUCCEEDED(call(statement.get(), name, length)))
        Raise(SQL_HANDLE_STMT, statement.get());
    return Rows(statement.get(), columns);
}

QStringList FirstColumn(const QList<QStringList> &rows)
{
    QStringList values;
    for (const QStringList &row : rows)
        values << row.constFirst();
    return values;
}

// A search pattern that matches the name (and perhaps a few others): its
// wildcards escaped with the driver's escape (none when it has none), and its
// escape characters left to the one-character wildcard.
QString SearchPattern(const QString &name, const QString &escape)
{
    if (escape.isEmpty())
        return name;
    QString pattern;
    pattern.reserve(name.size() * 2);
    for (const QChar c : name) {
        if (c == QLatin1Char('_') || c == QLatin1Char('%'))
            pattern += escape;
        pattern += c == escape ? QChar(QLatin1Char('_')) : c;
    }
    return pattern;
}

// The columns (second value) of the rows whose table (first value) has the
// name; when none has it exactly, those of the one table that has it in
// other letter case (a database that ignores case in names finds it so).
QStringList ColumnsOf(const QList<QStringList> &rows, const QString &table)
{
    QStringList exact;
    QStringList otherCase;
    QString otherTable;
    bool oneOtherTable = true;
    for (const QStringList &row : rows) {
        if (row.at(0) == table) {
            exact << row.at(1);
        } else if (row.at(0).compare(table, Qt::CaseInsensitive) == 0) {
            oneOtherTable = oneOtherTable && (otherTable.isNull() || otherTable == row.at(0));
            otherTable = row.at(0);
            otherCase << row.at(1);
        }
    }
    return !exact.isEmpty() || !oneOtherTable ? exact : otherCase;
}

} // namespace

QStringList TOdbcCatalog::Tables(const QStringList &types) const
{
    const QString typeList = types.join(QLatin1Char(','));
    const QString pattern = QStringLiteral("%");
    return FirstColumn(CatalogRows(m_connection, CurrentCatalog(), {3}, [&](SQLHSTMT s, SQLWCHAR *c, SQLSMALLINT cl) {
        return SQLTablesW(s, c, cl, nullptr, 0, Wide(pattern), SQL_NTS, Wide(typeList), SQL_NTS);
    }));
}

QStringList TOdbcCatalog::Columns(const QString &table) const
{
    // The table argument is a search pattern: the name with its wildcards
    // escaped where the driver says how. Drivers differ in what their escape
    // does before itself (MariaDB's takes it as an escape, FreeTDS's as a
    // letter), so the name's own escape characters are left to the
    // one-character wildcard, and the driver's LIKE may ignore case: the
    // rows are those of the table named so.
    const QString pattern = SearchPattern(table, InfoText(SQL_SEARCH_PATTERN_ESCAPE));
    const QList<QStringList> rows = CatalogRows(m_connection, CurrentCatalog(), {3, 4},
                                                [&](SQLHSTMT s, SQLWCHAR *c, SQLSMALLINT cl) {
        return SQLColumnsW(s, c, cl, nullptr, 0, Wide(pattern), SQL_NTS, nullptr, 0);
    });
    return ColumnsOf(rows, table);
}

QStringList TOdbcCatalog::PrimaryKey(const QString &table) const
{
    const QList<QStringList> rows = CatalogRows(m_connection, CurrentCatalog(), {4, 5},
                                                [&](SQLHSTMT s, SQLWCHAR *c, SQLSMALLINT cl) {
        return SQLPrimaryKeysW(s, c, cl, nullptr, 0, Wide(table), SQL_NTS);
    });
    std::map<int, QString> byPosition;
    for (const QStringList &row : rows)
        byPosition[row.at(1).toInt()] = row.at(0);
    QStringList key;
    for (const auto &[position, column] : byPosition)
        key << column;
    return key;
}

QString TOdbcCatalog::RowIdColumn(const QString &table) const
{
    const QList<QStringList> rows = CatalogRows(m_connection, CurrentCatalog(), {2, 8},
                                                [&](SQLHSTMT s, SQLWCHAR *c, SQLSMALLINT cl) {
        return SQLSpecialColumnsW(s, SQL_BEST_ROWID, c, cl, nullptr, 0, Wide(table), SQL_NTS, SQL_SCOPE_SESSION,
                                  SQL_NULLABLE);
    });
    for (const QStringList &row : rows) {
        if (row.at(1).toInt() == SQL_PC_PSEUDO)
            return row.at(0);
    }
    return QString();
}
