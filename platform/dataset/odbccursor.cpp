#include "platform/dataset/odbccursor.h"

#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/core/wallclock.h"
#include "platform/odbc/odbcapi.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlResult>
#include <QStringEncoder>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <vector>

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC speaks UTF-16");

// How a column's values are asked for, by the type of its field.
enum class TRead { Integer, Unsigned, Float, Number, Text, Text8, Bytes, Date, Time, DateTime, DateText, DateTimeText };

TRead ReadOf(const QSqlField &field, TOdbcTexts texts, TOdbcDates dates)
{
    switch (field.metaType().id()) {
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong:
        return TRead::Integer;
    case QMetaType::ULongLong:
        return TRead::Unsigned;
    case QMetaType::Double: case QMetaType::Float:
        return TRead::Float;
    case QMetaType::QString:
        return texts == TOdbcTexts::Utf8 ? TRead::Text8 : TRead::Text;
    case QMetaType::QByteArray:
        return TRead::Bytes;
    case QMetaType::QDate:
        return dates == TOdbcDates::Texts ? TRead::DateText : TRead::Date;
    case QMetaType::QTime:
        return TRead::Time;
    case QMetaType::QDateTime:
        return dates == TOdbcDates::Texts ? TRead::DateTimeText : TRead::DateTime;
    default:
        // what Qt's driver reads as a text of 8-bit characters
        return TRead::Text8;
    }
}

// A buffer the values of variable length are read into, kept from value to
// value and grown for longer ones.
template <typename T>
class TBuffer
{
public:
    T *At(qsizetype offset) { return m_data.data() + offset; }
    qsizetype Size() const { return qsizetype(m_data.size()); }
    void Grow(qsizetype size) { m_data.resize(size_t(qMax(size, 2 * Size()))); }
    // After a very long value, the memory goes back to what an ordinary value needs.
    void Shrink()
    {
        if (Size() > MaxKept) {
            m_data.resize(Initial);
            m_data.shrink_to_fit();
        }
    }

private:
    static constexpr qsizetype Initial = 4096;
    static constexpr qsizetype MaxKept = 1 << 20;
    std::vector<T> m_data = std::vector<T>(Initial);
};

class TOdbcCursor : public TSqlCursor
{
public:
    TOdbcCursor(QSqlQuery executed, TOdbcTexts texts, TOdbcNumberType numberType, TOdbcDates dates)
        : m_query(std::move(executed))
        , m_record(m_query.record())
    {
        const QVariant handle = m_query.result() ? m_query.result()->handle() : QVariant();
        if (handle.metaType() == QMetaType::fromType<void *>())
            m_statement = *static_cast<void *const *>(handle.constData());
        if (!m_statement)
            throw EDatabaseError(QStringLiteral("The ODBC statement is not open"));
        for (int c = 0; c < m_record.count(); ++c) {
            QSqlField field = m_record.field(c);
            // a decimal's digits as the driver writes them, not a double (which Qt's driver reads)
            if (IsOdbcDecimal(field))
                field.setMetaType(QMetaType::fromType<QString>());
            // Qt's driver may have read a name's UTF-8 bytes as Latin-1
            const QString name = ColumnName(SQLUSMALLINT(c + 1));
            if (!name.isNull())
                field.setName(name);
            const bool numbers = numberType
                && (field.metaType() == QMetaType::fromType<QString>() || field.metaType() == QMetaType::fromType<double>())
                && numberType(ColumnTypeName(SQLUSMALLINT(c + 1)));
            if (numbers)
                field.setMetaType(QMetaType::fromType<double>());
            m_record.replace(c, field);
            m_reads << (numbers ? TRead::Number : ReadOf(field, texts, dates));
        }
    }

    QSqlRecord Record() const override { return m_record; }

    bool Fetch(TRowStore &store) override
    {
        if (m_done)
            return false;
        const SQLRETURN r = SQLFetch(m_statement);
        if (r == SQL_NO_DATA) {
            m_done = true;
            return false;
        }
        if (!SQL_SUCCEEDED(r))
            Raise();
        store.BeginRow();
        for (int c = 0; c < m_reads.size(); ++c)
            AddValue(store, SQLUSMALLINT(c + 1), m_reads.at(c));
        store.EndRow();
        return true;
    }

private:
    // A column's name as the driver reports it in UTF-16; a null text when it cannot.
    QString ColumnName(SQLUSMALLINT column) const
    {
        SQLWCHAR name[512] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(m_statement, column, name, SQLSMALLINT(std::size(name)), &length, nullptr,
                                           nullptr, nullptr, nullptr)))
            return QString();
        // up to its terminating NUL: SQLite's driver counts the length in UTF-8 bytes
        const auto *begin = reinterpret_cast<const char16_t *>(name);
        const auto *end = std::find(begin, begin + qMin<qsizetype>(length, qsizetype(std::size(name)) - 1), u'\0');
        return QString::fromUtf16(begin, end - begin);
    }

    // The name of a column's type as the driver gives it; empty when it cannot.
    QString ColumnTypeName(SQLUSMALLINT column) const
    {
        SQLWCHAR name[256] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLColAttributeW(m_statement, column, SQL_DESC_TYPE_NAME, name, SQLSMALLINT(sizeof name),
                                            &length, nullptr)))
            return QString();
        const auto *begin = reinterpret_cast<const char16_t *>(name);
        return QString::fromUtf16(begin, std::find(begin, begin + std::size(name) - 1, u'\0') - begin);
    }

    [[noreturn]] void Raise() const
    {
        throw EDatabaseError(OdbcDiagnostic(SQL_HANDLE_STMT, m_statement).Message);
    }

    // A value's read failed: one the driver cannot convert to its column's
    // type (SQLSTATE class 22) is NULL, as Qt's driver gives it; anything
    // else is the fetch's error.
    void Failed(TRowStore &store) const
    {
        const TOdbcDiagnostic diagnostic = OdbcDiagnostic(SQL_HANDLE_STMT, m_statement);
        if (!diagnostic.State.startsWith(QLatin1String("22")))
            throw EDatabaseError(diagnostic.Message);
        store.AddNull();
    }

    // A value of fixed size into value; false when it is NULL or failed (then added to store).
    template <typename T>
    bool Fixed(TRowStore &store, SQLUSMALLINT column, SQLSMALLINT type, T &value) const
    {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(m_statement, column, type, &value, sizeof value, &indicator);
        if (!SQL_SUCCEEDED(r)) {
            Failed(store);
            return false;
        }
        if (indicator == SQL_NULL_DATA) {
            store.AddNull();
            return false;
        }
        return true;
    }

    // A value of variable length into buffer, in as many parts as it takes;
    // terminator is the units of the NUL the driver ends a text with (0 for
    // bytes). The number of units read; -1 when it is NULL or failed.
    template <typename T>
    qsizetype Variable(TRowStore &store, SQLUSMALLINT column, SQLSMALLINT type, TBuffer<T> &buffer,
                       qsizetype terminator) const
    {
        constexpr qsizetype unit = sizeof(T);
        qsizetype read = 0;
        for (;;) {
            const qsizetype offered = (buffer.Size() - read) * unit;
            SQLLEN indicator = 0;
            const SQLRETURN r = SQLGetData(m_statement, column, type, buffer.At(read), SQLLEN(offered), &indicator);
            if (r == SQL_NO_DATA)   // all of it came with the parts before
                return read;
            if (!SQL_SUCCEEDED(r)) {
                Failed(store);
                return -1;
            }
            if (indicator == SQL_NULL_DATA) {
                store.AddNull();
                return -1;
            }
            const bool cut = r == SQL_SUCCESS_WITH_INFO
                && (indicator == SQL_NO_TOTAL || indicator + terminator * unit > offered);
            if (!cut)
                return read + qsizetype(indicator) / unit;
            // the part that came fills the buffer but for the terminator;
            // the indicator counted what was left before it
            const qsizetype whole = read + qsizetype(indicator) / unit;
            read += offered / unit - terminator;
            buffer.Grow(indicator == SQL_NO_TOTAL ? 2 * buffer.Size() : whole + terminator);
        }
    }

    // Some drivers end a text with a NUL of their own, which Qt's driver drops.
    template <typename T>
    static qsizetype WithoutNul(const T *text, qsizetype size)
    {
        return size > 0 && text[size - 1] == 0 ? size - 1 : size;
    }

    void AddValue(TRowStore &store, SQLUSMALLINT column, TRead read)
    {
        switch (read) {
        case TRead::Integer: {
            SQLBIGINT value = 0;
            if (Fixed(store, column, SQL_C_SBIGINT, value))
                store.AddInteger(value);
            return;
        }
        case TRead::Unsigned: {
            SQLUBIGINT value = 0;
            if (!Fixed(store, column, SQL_C_UBIGINT, value))
                return;
            if (value <= SQLUBIGINT(std::numeric_limits<qint64>::max()))
                store.AddInteger(qint64(value));
            else
                store.AddValue(qulonglong(value));
            return;
        }
        case TRead::Float: {
            SQLDOUBLE value = 0;
            if (Fixed(store, column, SQL_C_DOUBLE, value))
                store.AddFloat(value);
            return;
        }
        case TRead::Text: {
            const qsizetype size = Variable(store, column, SQL_C_WCHAR, m_wide, 1);
            if (size < 0)
                return;
            const QStringView text(m_wide.At(0), WithoutNul(m_wide.At(0), size));
            m_utf8.resize(m_toUtf8.requiredSpace(text.size()));
            char *end = m_toUtf8.appendToBuffer(m_utf8.data(), text);
            store.AddText(m_utf8.constData(), end - m_utf8.constData());
            m_wide.Shrink();
            return;
        }
        case TRead::Text8:
        case TRead::Number:
        case TRead::Time:
        case TRead::DateText:
        case TRead::DateTimeText: {
            // a time as text too: ODBC's time structure holds no fraction, no sign and no hours beyond a day
            const qsizetype size = Variable(store, column, SQL_C_CHAR, m_bytes, 1);
            if (size >= 0) {
                const char *text = m_bytes.At(0);
                const qsizetype length = WithoutNul(text, size);
                if (read == TRead::Number)
                    AddNumber(store, text, length);
                else if (read == TRead::Text8)
                    store.AddText(text, length);
                else
                    AddTemporal(store, read, text, length);
            }
            m_bytes.Shrink();
            return;
        }
        case TRead::Bytes: {
            const qsizetype size = Variable(store, column, SQL_C_BINARY, m_bytes, 0);
            if (size >= 0)
                store.AddBytes(m_bytes.At(0), size);
            m_bytes.Shrink();
            return;
        }
        case TRead::Date: {
            DATE_STRUCT value{};
            if (Fixed(store, column, SQL_C_DATE, value))
                store.AddValue(QDate(value.year, value.month, value.day));
            return;
        }
        case TRead::DateTime: {
            // the fraction in billionths of a second, of which six digits are kept
            TIMESTAMP_STRUCT value{};
            if (Fixed(store, column, SQL_C_TIMESTAMP, value)) {
                store.AddDateTime(TWallDateTime(QDate(value.year, value.month, value.day),
                                                TWallTime(value.hour, value.minute, value.second, int(value.fraction / 1000))));
            }
            return;
        }
        }
    }

    // A number as SQLite holds it: an integer as one (every digit of it), a
    // float as one, in the forms SQLite writes them (1.5, 1.0e+300, Inf and
    // -Inf); any other text as it is, "nan" and "inf" too.
    static void AddNumber(TRowStore &store, const char *text, qsizetype size)
    {
        const char *end = text + size;
        qint64 integer = 0;
        if (const auto [at, error] = std::from_chars(text, end, integer); error == std::errc() && at == end) {
            store.AddInteger(integer);
            return;
        }
        const QByteArrayView number(text, size);
        const qsizetype digit = number.startsWith('-') ? 1 : 0;
        double real = 0;
        if (size > digit && text[digit] >= '0' && text[digit] <= '9') {
            if (const auto [at, error] = std::from_chars(text, end, real); error == std::errc() && at == end) {
                store.AddFloat(real);
                return;
            }
        } else if (number == "Inf" || number == "-Inf") {
            store.AddFloat(digit ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
            return;
        }
        store.AddText(text, size);
    }

    // A time of day, a date or a date-time given as text, with every digit
    // of its fraction; one that is no such value (MySQL's TIME beyond a day
    // or negative, up to 838 hours either way, and its dates with a zero
    // part, 0000-00-00) as the text it is.
    static void AddTemporal(TRowStore &store, TRead read, const char *text, qsizetype size)
    {
        QDate date;
        TWallTime time;
        TWallDateTime dateTime;
        if (read == TRead::Time && ReadIsoTime(text, size, time))
            store.AddTime(time);
        else if (read == TRead::DateText && ReadIsoDate(text, size, date))
            store.AddValue(date);
        else if (read == TRead::DateTimeText && ReadIsoDateTime(text, size, dateTime))
            store.AddDateTime(dateTime);
        else
            store.AddText(text, size);
    }

    QSqlQuery m_query;   // owns the statement, and frees it when the cursor goes
    QSqlRecord m_record;
    SQLHSTMT m_statement = SQL_NULL_HSTMT;
    QList<TRead> m_reads;
    bool m_done = false;
    TBuffer<char16_t> m_wide;
    TBuffer<char> m_bytes;
    QByteArray m_utf8;
    QStringEncoder m_toUtf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

} // namespace

bool IsOdbcDecimal(const QSqlField &column)
{
    return column.typeID() == SQL_DECIMAL || column.typeID() == SQL_NUMERIC;
}

std::unique_ptr<TSqlCursor> OpenOdbcCursor(QSqlQuery executed, TOdbcTexts texts, TOdbcNumberType numberType,
                                           TOdbcDates dates)
{
    return std::make_unique<TOdbcCursor>(std::move(executed), texts, numberType, dates);
}
