/*
 * Runs a write statement that Qt's ODBC driver has prepared, through direct ODBC calls on the
 * driver's statement handle. Each Exec converts the values with bindValues and lays the texts out
 * in m_utf8. It then binds every parameter to storage the object holds, executes, reads the row
 * count and closes the cursor. The storage is kept in members because ODBC reads bound buffers at
 * SQLExecute. No rows come back.
 */
#include "platform/dataset/odbcstatement.h"

#include "platform/core/exceptions.h"
#include "platform/core/utf8text.h"
#include "platform/dataset/variants.h"
#include "platform/odbc/odbcapi.h"

#include <QDateTime>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

#include <vector>

namespace {

class TOdbcWriteStatement : public TSqlStatement
{
public:
    // The handle belongs to the query's result, so m_query is kept alive with it.
    TOdbcWriteStatement(QSqlQuery prepared, TOdbcTexts texts, std::function<QVariantList(const QVariantList &)> bindValues)
        : m_query(std::move(prepared))
        , m_texts(texts)
        , m_bindValues(std::move(bindValues))
    {
        // Anything but a void* handle, or no result at all, leaves m_statement null and throws.
        const QVariant handle = m_query.result() ? m_query.result()->handle() : QVariant();
        if (handle.metaType() == QMetaType::fromType<void *>())
            m_statement = *static_cast<void *const *>(handle.constData());
        if (!m_statement)
            throw EDatabaseError(QStringLiteral("The ODBC statement is not open"));
    }

    void Exec(const QVariantList &given) override
    {
        const QVariantList parameters = m_bindValues(given);
        // Earlier bindings point into buffers that are rebuilt below, so they are dropped first.
        SQLFreeStmt(m_statement, SQL_RESET_PARAMS);
        // m_values and m_wide keep their size until SQLExecute, so the addresses bound below stay
        // valid.
        m_values.resize(size_t(parameters.size()));
        m_wide.assign(size_t(parameters.size()), QString());
        m_utf8.clear();
        // texts as UTF-8 first, so that their buffer no longer moves when they are bound
        for (qsizetype i = 0; i < parameters.size(); ++i) {
            const QVariant &value = parameters.at(i);
            // -1 marks a parameter with no bytes in m_utf8; a text then goes through m_wide
            // instead.
            m_values[size_t(i)].utf8At = -1;
            if (VarIsNullOrEmpty(value))
                continue;
            // Texts lie end to end in m_utf8: if the first gives 2 bytes, the second starts at
            // utf8At 2.
            if (m_texts == TOdbcTexts::Utf8 && IsText(value)) {
                m_values[size_t(i)].utf8At = m_utf8.size();
                // a text's bytes that were no UTF-8 as those bytes
                m_utf8 += Utf8Bytes(value.toString());
                m_values[size_t(i)].utf8Size = m_utf8.size() - m_values[size_t(i)].utf8At;
            }
        }
        for (qsizetype i = 0; i < parameters.size(); ++i) {
            if (!SQL_SUCCEEDED(Bind(SQLUSMALLINT(i + 1), parameters.at(i), m_values[size_t(i)])))
                Raise();
        }
        const SQLRETURN r = SQLExecute(m_statement);
        // ODBC returns SQL_NO_DATA for an UPDATE or DELETE that matches no rows; that is no error
        // here.
        if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
            Raise();
        m_rowsAffected = 0;
        // Anything but SQL_SUCCESS leaves -1.
        if (SQLRowCount(m_statement, &m_rowsAffected) != SQL_SUCCESS)
            m_rowsAffected = -1;
        // Closing ends pending results so the statement can run again.
        SQLFreeStmt(m_statement, SQL_CLOSE);
    }
    bool Next() override { return false; }
    QVariant Value(int) const override { return Null(); }
    int RowsAffected() const override { return int(m_rowsAffected); }
    void Finish() override {}

private:
    // Where a parameter's value stays while the statement runs.
    struct TValue
    {
        union {
            qint64 integer;
            double real;
            unsigned char bit;
            DATE_STRUCT date;
            TIME_STRUCT time;
            TIMESTAMP_STRUCT stamp;
        };
        // Passed to ODBC by address and read at SQLExecute; it holds a byte count or
        // SQL_NULL_DATA.
        SQLLEN indicator = 0;
        qsizetype utf8At = -1;   // its UTF-8 in m_utf8
        qsizetype utf8Size = 0;
    };

    // Returns false for exactly the types Bind's switch binds natively and true for all others,
    // which bind as text, so both lists must change together.
    static bool IsText(const QVariant &value)
    {
        switch (value.typeId()) {
        case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long:
        case QMetaType::ULong: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        case QMetaType::Double: case QMetaType::Float: case QMetaType::QByteArray: case QMetaType::QDate:
        case QMetaType::QTime: case QMetaType::QDateTime:
            return false;
        default:
            return true;
        }
    }

    // The diagnostic is read before SQLFreeStmt, since a further call on the handle clears it.
    [[noreturn]] void Raise() const
    {
        const QString message = OdbcDiagnostic(SQL_HANDLE_STMT, m_statement).Message;
        SQLFreeStmt(m_statement, SQL_CLOSE);
        throw EDatabaseError(message);
    }

    SQLRETURN BindAs(SQLUSMALLINT number, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits,
                     const void *buffer, SQLLEN length, TValue &held)
    {
        held.indicator = length;
        return SQLBindParameter(m_statement, number, SQL_PARAM_INPUT, cType, sqlType, size, digits,
                                const_cast<void *>(buffer), length, &held.indicator);
    }

    SQLRETURN Bind(SQLUSMALLINT number, const QVariant &value, TValue &held)
    {
        if (VarIsNullOrEmpty(value)) {
            // The indicator alone marks NULL; the VARCHAR of size 1 only gives the parameter a
            // type.
            held.indicator = SQL_NULL_DATA;
            return SQLBindParameter(m_statement, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                                    &held.indicator);
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
            held.bit = value.toBool() ? 1 : 0;
            return BindAs(number, SQL_C_BIT, SQL_BIT, 1, 0, &held.bit, 0, held);
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Short: case QMetaType::Long:
        case QMetaType::Char: case QMetaType::SChar: case QMetaType::UInt: case QMetaType::UShort:
        case QMetaType::UChar:
            // Each of these fits in qint64.
            held.integer = value.toLongLong();
            return BindAs(number, SQL_C_SBIGINT, SQL_BIGINT, 20, 0, &held.integer, 0, held);
        case QMetaType::ULongLong: case QMetaType::ULong:
            // The bits are stored unchanged and read as unsigned through SQL_C_UBIGINT, so
            // 18446744073709551615 sits here as -1.
            held.integer = qint64(value.toULongLong());
            return BindAs(number, SQL_C_UBIGINT, SQL_BIGINT, 20, 0, &held.integer, 0, held);
        case QMetaType::Double: case QMetaType::Float:
            held.real = value.toDouble();
            return BindAs(number, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &held.real, 0, held);
        case QMetaType::QByteArray: {
            const QByteArray &bytes = *static_cast<const QByteArray *>(value.constData());
            // The bytes stay in Exec's parameters list until after SQLExecute. The size is at
            // least 1, so an empty array does not give size 0.
            return BindAs(number, SQL_C_BINARY, bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY,
                          SQLULEN(qMax<qsizetype>(bytes.size(), 1)), 0, bytes.constData(), SQLLEN(bytes.size()), held);
        }
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            held.date = {SQLSMALLINT(date.year()), SQLUSMALLINT(date.month()), SQLUSMALLINT(date.day())};
            return BindAs(number, SQL_C_DATE, SQL_DATE, 10, 0, &held.date, 0, held);
        }
        case QMetaType::QTime: {
            const QTime time = value.toTime();
            held.time = {SQLUSMALLINT(time.hour()), SQLUSMALLINT(time.minute()), SQLUSMALLINT(time.second())};
            // TIME_STRUCT has no fraction, so milliseconds are dropped.
            return BindAs(number, SQL_C_TIME, SQL_TIME, 8, 0, &held.time, 0, held);
        }
        case QMetaType::QDateTime: {
            const QDateTime stamp = value.toDateTime();
            const QDate date = stamp.date();
            const QTime time = stamp.time();
            // The fraction counts nanoseconds, so 250 ms becomes 250000000. Size 23 with 3 digits
            // fits yyyy-mm-dd hh:mm:ss.fff.
            held.stamp = {SQLSMALLINT(date.year()), SQLUSMALLINT(date.month()), SQLUSMALLINT(date.day()),
                          SQLUSMALLINT(time.hour()), SQLUSMALLINT(time.minute()), SQLUSMALLINT(time.second()),
                          SQLUINTEGER(time.msec()) * 1000000};
            return BindAs(number, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 23, 3, &held.stamp, 0, held);
        }
        default:
            break;
        }
        // The length is in bytes, with no terminating NUL counted.
        if (held.utf8At >= 0) {
            const SQLLEN bytes = SQLLEN(held.utf8Size);
            return BindAs(number, SQL_C_CHAR, bytes > 8000 ? SQL_LONGVARCHAR : SQL_VARCHAR, SQLULEN(qMax<SQLLEN>(bytes, 1)), 0,
                          m_utf8.constData() + held.utf8At, bytes, held);
        }
        // toString makes a new string, which is kept in m_wide until SQLExecute; 5 UTF-16 units
        // give 10 bytes and size 5.
        const QString &text = m_wide[number - 1] = value.toString();
        const SQLLEN bytes = SQLLEN(text.size() * 2);
        return BindAs(number, SQL_C_WCHAR, text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                      SQLULEN(qMax<qsizetype>(text.size(), 1)), 0, text.utf16(), bytes, held);
    }

    QSqlQuery m_query;
    TOdbcTexts m_texts;
    std::function<QVariantList(const QVariantList &)> m_bindValues;
    SQLHSTMT m_statement = SQL_NULL_HSTMT;
    std::vector<TValue> m_values;
    QByteArray m_utf8;      // the UTF-8 of the texts bound, one after another
    std::vector<QString> m_wide;   // the texts bound as UTF-16, by parameter
    SQLLEN m_rowsAffected = 0;
};

} // namespace

// The statement takes the prepared query's ODBC handle; texts and bindValues decide how each Exec
// binds.
std::unique_ptr<TSqlStatement> PrepareOdbcWriteStatement(const QSqlDatabase &database, const QString &statement,
                                                         TOdbcTexts texts,
                                                         std::function<QVariantList(const QVariantList &)> bindValues)
{
    return std::make_unique<TOdbcWriteStatement>(PrepareSqlQuery(database, statement, {}, true), texts,
                                                 std::move(bindValues));
}
