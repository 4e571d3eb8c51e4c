/*
 * Implements a Qt SQL driver on a dynamically loaded Oracle client API. open loads the API, logs
 * on and fixes the session's date and number text formats. TOciResult, made by createResult,
 * prepares statements after OciStatementText rewrites '?' placeholders. It binds every value as
 * text or raw bytes and, for queries, defines each column into a buffer and reads rows forward
 * only. Results reach the session through the driver on each call, so closing the driver makes
 * live results fail. Statements commit as they run unless beginTransaction set the session's flag,
 * which lasts until commit or rollback.
 */
#include "platform/oci/ocidriver.h"

#include "platform/oci/ocilibrary.h"

#include "platform/core/wallclock.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariant>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// What values of a column arrive as; LOBs and LONGs are read whole up to this.
constexpr int32_t LongValueLimit = 1 << 20;
// Statements end with a commit unless a transaction was begun.
constexpr uint32_t CommitOnSuccess = 0x20;
// Bound with this indicator a parameter is sent as NULL, and a fetched column reports a NULL value
// with it.
constexpr int16_t NullIndicator = -1;
// fetchNext treats a column with this return code like one with a positive indicator: the value
// did not fit its buffer.
constexpr uint16_t TruncatedCode = 1406;

// A date or date-time value's text in the session's date format (whole
// seconds): the reading it is, never through the machine's zone.
QString DateTimeText(const QDate &date, const TWallTime &time)
{
    // The microseconds are cut to whole seconds, since the session's NLS_DATE_FORMAT set in open
    // has no fraction: 12:34:56.789 binds as 12:34:56.
    return date.toString(Qt::ISODate) + QLatin1Char(' ')
        + TWallTime::FromUSecs(time.USecs() - time.USecs() % 1'000'000).ToIso();
}

} // namespace

// Quoted texts, quoted names and both comment forms are copied unchanged, so a '?' inside them
// stays; every other '?' becomes a numbered placeholder in order. Example: "select ? from t where
// a='?' and b=?" becomes "select :1 from t where a='?' and b=:2". An unterminated quote or comment
// is copied to the end of the text.
QString OciStatementText(const QString &statement)
{
    QString out;
    out.reserve(statement.size() + 8);
    int number = 0;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = statement.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? statement.size() : end + 1;
            out += QStringView(statement).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('-') && statement.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = statement.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? statement.size() : end;
            out += QStringView(statement).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('/') && statement.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = statement.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? statement.size() : end + 2;
            out += QStringView(statement).mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char(':') + QString::number(++number);
        } else {
            out += c;
        }
    }
    // Matches PL/SQL blocks and stored-code definitions, whose closing ';' belongs to their syntax
    // and must be kept.
    static const QRegularExpression block(
        QStringLiteral("^\\s*(BEGIN|DECLARE|CREATE\\s+(OR\\s+REPLACE\\s+)?(PROCEDURE|FUNCTION|PACKAGE|TRIGGER|TYPE))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    // A trailing ';' after a plain SQL statement is dropped; for a block matched above it stays.
    if (out.endsWith(QLatin1Char(';')) && !block.match(out).hasMatch())
        out.chop(1);
    return out;
}

// The client's handles of one logon.
class TOciSession
{
public:
    const Oci::Api *Api = nullptr;
    Oci::Handle *Env = nullptr;
    Oci::Handle *Error = nullptr;
    Oci::Handle *Service = nullptr;
    // Set by beginTransaction and cleared when the transaction ends; while set, exec runs
    // statements without committing them.
    bool InTransaction = false;

    // Logoff is called first because it still uses the error handle; the environment is freed
    // last, since the error handle was allocated from it.
    ~TOciSession()
    {
        if (Service)
            Api->Logoff(Service, Error);
        if (Error)
            Api->HandleFree(Error, Oci::HtypeError);
        if (Env)
            Api->HandleFree(Env, Oci::HtypeEnv);
    }

    // The client's message of the last call's failure ("ORA-00942: ...").
    QString Message(Oci::Status status) const
    {
        // An invalid handle leaves no error record to read, so a fixed text is returned instead.
        if (status == Oci::InvalidHandle)
            return QStringLiteral("Invalid handle");
        // The zeroed buffer keeps the text terminated even when the client writes nothing.
        unsigned char text[2048] = {};
        int32_t code = 0;
        Api->ErrorGet(Error, 1, nullptr, &code, text, sizeof text, Oci::HtypeError);
        return QString::fromUtf8(reinterpret_cast<const char *>(text)).trimmed();
    }
    // A success with information counts as success, so warnings never fail a call.
    bool Failed(Oci::Status status) const { return status != Oci::Success && status != Oci::SuccessWithInfo; }
};

namespace {

// One result column: how it is fetched and what its values become.
struct TColumn
{
    QSqlField Field;
    uint16_t Type = 0;   // the external type it is defined as
    // Holds a 4-byte length followed by the value's bytes, as the LONG VARCHAR and LONG VARRAW
    // forms deliver them.
    QByteArray Buffer;
    // Written by the client on each fetch: -1 for NULL, a positive value when the value was cut.
    int16_t Indicator = 0;
    // The column's return code from the last fetch; fetchNext compares it to TruncatedCode.
    uint16_t Code = 0;
};

// A forward-only result: each fetch reads the next row from the server into m_values, and only
// that row can be read.
class TOciResult : public QSqlResult
{
public:
    explicit TOciResult(const TOciDriver *driver) : QSqlResult(driver), m_driver(driver) {}
    ~TOciResult() override { Release(); }

protected:
    QVariant data(int index) override { return m_values.value(index); }
    bool isNull(int index) override { return m_values.value(index).isNull(); }
    bool reset(const QString &query) override { return prepare(query) && exec(); }
    // Only the row right after the current one can be reached, so any jump or backward move fails.
    bool fetch(int index) override { return index == at() + 1 && fetchNext(); }
    bool fetchFirst() override { return at() == QSql::BeforeFirstRow && fetchNext(); }
    bool fetchLast() override { return false; }
    // The number of rows isn't known before they are all fetched, so -1 is reported.
    int size() override { return -1; }
    int numRowsAffected() override { return m_rowsAffected; }
    QSqlRecord record() const override
    {
        QSqlRecord record;
        for (const TColumn &column : m_columns)
            record.append(column.Field);
        return record;
    }

    // Any previous statement is released first, so one result holds at most one statement handle.
    bool prepare(const QString &query) override
    {
        Release();
        TOciSession *session = Session();
        if (!session)
            return false;
        const QByteArray text = OciStatementText(query).toUtf8();
        const Oci::Status status = session->Api->StmtPrepare2(
            session->Service, &m_statement, session->Error, reinterpret_cast<const unsigned char *>(text.constData()),
            uint32_t(text.size()), nullptr, 0, Oci::NativeSyntax, Oci::Default);
        if (session->Failed(status)) {
            // A null handle makes a later exec fail at once and keeps Release from releasing a
            // statement that was never prepared.
            m_statement = nullptr;
            return Fail(QSqlError::StatementError, session->Message(status));
        }
        return true;
    }

    // Binds the values in order, runs the statement and either defines the query's columns or
    // records the count of changed rows.
    bool exec() override
    {
        TOciSession *session = Session();
        if (!session || !m_statement)
            return false;
        setAt(QSql::BeforeFirstRow);
        setActive(false);
        m_columns.clear();
        m_values.clear();
        m_rowsAffected = -1;
        uint16_t type = 0;
        // The statement type decides whether rows are fetched later or a row count is read now.
        session->Api->AttrGet(m_statement, Oci::HtypeStmt, &type, nullptr, Oci::AttrStmtType, session->Error);
        const bool select = type == Oci::StmtSelect;
        // the values bound live until the statement ran
        const QList<QVariant> values = boundValues();
        // Sized once so that no element moves; the client keeps pointers into these buffers until
        // the statement has run.
        std::vector<QByteArray> buffers(values.size());
        std::vector<int16_t> indicators(values.size(), 0);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            uint16_t bindType = Oci::TypeString;
            QDate date;
            TWallTime time;
            // A null value is bound with an empty buffer and the null indicator. Bytes go as LONG
            // RAW, wall-clock values as text in the session date format, Booleans as 1 or 0, and
            // doubles with 17 significant digits so that they read back equal; everything else
            // goes as UTF-8 text.
            if (value.isNull())
                indicators[i] = NullIndicator;
            else if (value.typeId() == QMetaType::QByteArray) {
                buffers[i] = value.toByteArray();
                bindType = Oci::TypeLongRaw;
            } else if (WallClockOf(value, date, time) && date.isValid())
                buffers[i] = DateTimeText(date, time).toUtf8();
            else if (value.typeId() == QMetaType::Bool)
                buffers[i] = value.toBool() ? "1" : "0";
            else if (value.typeId() == QMetaType::Double)
                buffers[i] = QByteArray::number(value.toDouble(), 'g', 17);
            else
                buffers[i] = value.toString().toUtf8();
            // Text is bound as a terminated string, and the size passed includes the added
            // terminator.
            if (bindType == Oci::TypeString)
                buffers[i].append('\0');
            Oci::Handle *bind = nullptr;
            const Oci::Status status = session->Api->BindByPos(
                m_statement, &bind, session->Error, uint32_t(i + 1), buffers[i].data(), int32_t(buffers[i].size()),
                bindType, &indicators[i], nullptr, nullptr, 0, nullptr, Oci::Default);
            if (session->Failed(status))
                return Fail(QSqlError::StatementError, session->Message(status));
        }
        // Outside a transaction each statement commits as soon as it succeeds.
        const uint32_t mode = session->InTransaction ? Oci::Default : CommitOnSuccess;
        // A query is run with 0 iterations so that no row is read now; fetchNext reads them one at
        // a time.
        const Oci::Status status = session->Api->StmtExecute(session->Service, m_statement, session->Error,
                                                             select ? 0 : 1, 0, nullptr, nullptr, mode);
        if (session->Failed(status))
            return Fail(QSqlError::StatementError, session->Message(status));
        if (select) {
            if (!Describe(*session))
                return false;
        } else {
            uint32_t count = 0;
            // The count is read into an unsigned 32-bit value and stored as an int.
            session->Api->AttrGet(m_statement, Oci::HtypeStmt, &count, nullptr, Oci::AttrRowCount, session->Error);
            m_rowsAffected = int(count);
        }
        setSelect(select);
        setActive(true);
        return true;
    }

private:
    // Records a ConnectionError when the driver has been closed, so every caller only needs to
    // check for null.
    TOciSession *Session()
    {
        TOciSession *session = m_driver->Session();
        if (!session)
            Fail(QSqlError::ConnectionError, QStringLiteral("The Oracle connection is not open"));
        return session;
    }

    // Always returns false, so callers can return its result directly.
    bool Fail(QSqlError::ErrorType type, const QString &message)
    {
        setLastError(QSqlError(QString(), message, type));
        return false;
    }

    void Release()
    {
        // After the driver is closed the session's handles are gone, so the statement is only
        // forgotten, never released against them.
        if (m_statement && m_driver->Session())
            m_driver->Session()->Api->StmtRelease(m_statement, m_driver->Session()->Error, nullptr, 0, Oci::Default);
        m_statement = nullptr;
        m_columns.clear();
    }

    // The result's columns, each defined to arrive as text or as bytes.
    bool Describe(TOciSession &session)
    {
        // The client fetches 200 rows per round trip, although fetchNext hands them out one at a
        // time.
        uint32_t prefetch = 200;
        session.Api->AttrSet(m_statement, Oci::HtypeStmt, &prefetch, 0, Oci::AttrPrefetchRows, session.Error);
        uint32_t count = 0;
        session.Api->AttrGet(m_statement, Oci::HtypeStmt, &count, nullptr, Oci::AttrParamCount, session.Error);
        // One TColumn is made for each column, in the query's column order.
        m_columns.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            Oci::Handle *parameter = nullptr;
            Oci::Status status = session.Api->ParamGet(m_statement, Oci::HtypeStmt, session.Error, &parameter, i + 1);
            if (session.Failed(status))
                return Fail(QSqlError::StatementError, session.Message(status));
            uint16_t dataType = 0;
            uint16_t dataSize = 0;
            int16_t precision = 0;
            int8_t scale = 0;
            uint8_t nullable = 1;
            unsigned char *name = nullptr;
            uint32_t nameLength = 0;
            session.Api->AttrGet(parameter, Oci::DtypeParam, &dataType, nullptr, Oci::AttrDataType, session.Error);
            session.Api->AttrGet(parameter, Oci::DtypeParam, &dataSize, nullptr, Oci::AttrDataSize, session.Error);
            session.Api->AttrGet(parameter, Oci::DtypeParam, &precision, nullptr, Oci::AttrPrecision, session.Error);
            session.Api->AttrGet(parameter, Oci::DtypeParam, &scale, nullptr, Oci::AttrScale, session.Error);
            session.Api->AttrGet(parameter, Oci::DtypeParam, &nullable, nullptr, Oci::AttrIsNull, session.Error);
            session.Api->AttrGet(parameter, Oci::DtypeParam, &name, &nameLength, Oci::AttrName, session.Error);
            // the name belongs to the descriptor
            const QString columnName = QString::fromUtf8(reinterpret_cast<const char *>(name), nameLength);
            // The parameter descriptor is freed here; its name was copied just above.
            session.Api->DescriptorFree(parameter, Oci::DtypeParam);
            TColumn &column = m_columns[i];
            column.Field = QSqlField(columnName, ColumnType(dataType, precision, scale));
            // as the other drivers give them: digits or characters, and decimals
            column.Field.setLength(precision > 0 ? precision : dataSize);
            // Example: NUMBER(10,2) gets length 10 and precision 2; VARCHAR2(30) has no precision,
            // so it gets length 30 and precision 0.
            column.Field.setPrecision(scale > 0 ? scale : 0);
            column.Field.setRequiredStatus(nullable ? QSqlField::Optional : QSqlField::Required);
            column.Field.setSqlType(dataType);
            const bool bytes = column.Field.metaType().id() == QMetaType::QByteArray;
            const bool whole = dataType == Oci::TypeClob || dataType == Oci::TypeBlob || dataType == Oci::TypeLong
                || dataType == Oci::TypeLongRaw;
            // every value arrives after its 4-byte length (which LOBs need); text in UTF-8,
            // up to four bytes for each byte of the column's character set
            column.Type = bytes ? Oci::TypeLongVarRaw : Oci::TypeLongVarChar;
            // LOB and LONG columns get LongValueLimit bytes; other byte columns get their size;
            // text gets four bytes per byte of the column, but at least 64. All sizes add 4 for
            // the length. Example: VARCHAR2(10) gets 4 + max(64, 40) = 68 bytes, and VARCHAR2(20)
            // gets 4 + 80 = 84.
            column.Buffer.resize(whole ? LongValueLimit : 4 + (bytes ? dataSize : qMax(64, dataSize * 4)));
            Oci::Handle *define = nullptr;
            status = session.Api->DefineByPos(m_statement, &define, session.Error, i + 1, column.Buffer.data(),
                                              int32_t(column.Buffer.size()), column.Type, &column.Indicator,
                                              nullptr, &column.Code, Oci::Default);
            if (session.Failed(status))
                return Fail(QSqlError::StatementError, session.Message(status));
        }
        return true;
    }

    // Chooses the Qt type that Value converts a column's text into.
    static QMetaType ColumnType(uint16_t dataType, int16_t precision, int8_t scale)
    {
        switch (dataType) {
        case Oci::TypeNumber:
            // Up to 18 digits with no decimals always fit a qlonglong.
            if (scale == 0 && precision > 0 && precision <= 18)
                return QMetaType::fromType<qlonglong>();
            if (scale > 0)   // its decimal text, every digit kept
                return QMetaType::fromType<QString>();
            // An unconstrained NUMBER, one with more than 18 digits, or one with a negative scale
            // becomes a double.
            return QMetaType::fromType<double>();
        case Oci::TypeBinaryFloat:
        case Oci::TypeBinaryDouble:
            return QMetaType::fromType<double>();
        case Oci::TypeDate:
        case Oci::TypeTimestamp:
        case Oci::TypeTimestampTz:
        case Oci::TypeTimestampLtz:
        case 180:   // the described forms of the time stamps
        case 181:
        case 231:
            return QMetaType::fromType<QDateTime>();
        case Oci::TypeRaw:
        case Oci::TypeLongRaw:
        case Oci::TypeBlob:
            return QMetaType::fromType<QByteArray>();
        default:
            return QMetaType::fromType<QString>();
        }
    }

    // Reads one row and converts every column before the row position moves, so a failed row
    // leaves the position where it was.
    bool fetchNext() override
    {
        TOciSession *session = Session();
        if (!session || !m_statement || !isSelect())
            return false;
        // The client fills the column buffers defined in Describe; NoData marks the end of the
        // rows.
        const Oci::Status status = session->Api->StmtFetch2(m_statement, session->Error, 1, Oci::FetchNext, 0,
                                                            Oci::Default);
        if (status == Oci::NoData) {
            setAt(QSql::AfterLastRow);
            return false;
        }
        if (session->Failed(status))
            return Fail(QSqlError::StatementError, session->Message(status));
        m_values.resize(int(m_columns.size()));
        for (int i = 0; i < int(m_columns.size()); ++i) {
            const TColumn &column = m_columns[size_t(i)];
            // A NULL value becomes a null QVariant of the column's type rather than an invalid
            // one.
            if (column.Indicator == NullIndicator) {
                m_values[i] = QVariant(column.Field.metaType());
                continue;
            }
            // A cut value fails the row rather than returning part of it.
            if (column.Indicator > 0 || column.Code == TruncatedCode)
                return Fail(QSqlError::StatementError,
                            QStringLiteral("A value of the column %1 is longer than %2 bytes and cannot be read")
                                .arg(column.Field.name()).arg(column.Buffer.size()));
            m_values[i] = Value(column);
        }
        setAt(at() + 1);
        return true;
    }

    // Converts a column's buffer into a value of its field's type.
    static QVariant Value(const TColumn &column)
    {
        int32_t length = 0;
        // memcpy reads the leading length whatever the buffer's alignment.
        memcpy(&length, column.Buffer.constData(), sizeof length);
        // The length is clamped to what the buffer can hold, so a bad length can't read past it;
        // for a length of 5, bytes 4 to 8 are taken.
        const QByteArray bytes = column.Buffer.mid(sizeof length, qBound(0, length, int(column.Buffer.size()) - 4));
        if (column.Type == Oci::TypeLongVarRaw)
            return bytes;
        const QString text = QString::fromUtf8(bytes);
        // Numbers arrive as text with '.' as the decimal point, as set by open; a LongLong text
        // that can't be parsed becomes 0.
        switch (column.Field.metaType().id()) {
        case QMetaType::LongLong:
            return text.toLongLong();
        case QMetaType::Double:
            return text.toDouble();
        case QMetaType::QDateTime:
            // Dates and time stamps arrive in the ISO-like formats set by open and become
            // wall-clock date-times; text that ReadIsoDateTime rejects is returned as it stands.
            if (TWallDateTime dateTime; ReadIsoDateTime(text, dateTime))
                return QVariant::fromValue(dateTime);
            return text;
        default:
            return text;
        }
    }

    // Not owned; the session is looked up through it on every call.
    const TOciDriver *m_driver;
    // Owned by this result and released by Release.
    Oci::Handle *m_statement = nullptr;
    std::vector<TColumn> m_columns;
    // The current row's values, replaced on each fetch.
    QList<QVariant> m_values;
    int m_rowsAffected = -1;
};

} // namespace

TOciDriver::TOciDriver(QObject *parent)
    : QSqlDriver(parent)
{
}

TOciDriver::~TOciDriver()
{
    close();
}

// Only positional placeholders are offered, since OciStatementText numbers each '?'; query size,
// last insert id and other features report false.
bool TOciDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case PreparedQueries:
    case PositionalPlaceholders:
    case Unicode:
    case BLOB:
        return true;
    default:
        return false;
    }
}

// Host, port and connect options are ignored; the database text is passed to the client's logon as
// it stands.
bool TOciDriver::open(const QString &database, const QString &user, const QString &password, const QString &,
                      int, const QString &)
{
    // An open session is closed first, so reopening starts from scratch.
    close();
    QString reason;
    const Oci::Api *api = Oci::Load(reason);
    if (!api)
        return OpenFailed(QSqlError(QString(), reason, QSqlError::ConnectionError));
    auto session = std::make_unique<TOciSession>();
    session->Api = api;
    // UTF-8 is chosen for both character sets, which matches the toUtf8 and fromUtf8 conversions
    // used for statements, binds and fetched text.
    Oci::Status status = api->EnvNlsCreate(&session->Env, Oci::Threaded, nullptr, nullptr, nullptr, nullptr, 0,
                                           nullptr, Oci::Al32Utf8, Oci::Al32Utf8);
    if (status == Oci::Success)
        status = api->HandleAlloc(session->Env, &session->Error, Oci::HtypeError, 0, nullptr);
    // On failure the unique_ptr deletes the session, and its destructor frees whatever handles
    // were already made.
    if (status != Oci::Success)
        return OpenFailed(QSqlError(QString(), QStringLiteral("The Oracle client could not be set up"),
                                    QSqlError::ConnectionError));
    const QByteArray userText = user.toUtf8();
    const QByteArray passwordText = password.toUtf8();
    const QByteArray databaseText = database.toUtf8();
    status = api->Logon2(session->Env, session->Error, &session->Service,
                         reinterpret_cast<const unsigned char *>(userText.constData()), uint32_t(userText.size()),
                         reinterpret_cast<const unsigned char *>(passwordText.constData()),
                         uint32_t(passwordText.size()),
                         reinterpret_cast<const unsigned char *>(databaseText.constData()),
                         uint32_t(databaseText.size()), Oci::Default);
    if (session->Failed(status)) {
        // A failed logon leaves no session to log off, so Service is cleared before the destructor
        // runs.
        session->Service = nullptr;
        return OpenFailed(QSqlError(QString(), session->Message(status), QSqlError::ConnectionError));
    }
    // The session is stored and the driver marked open before the ALTER SESSION below, because its
    // result reaches the session through Session().
    m_session = session.release();
    setOpen(true);
    setOpenError(false);
    // dates, time stamps and numbers as the driver reads and writes their texts
    QSqlQuery formats(createResult());
    if (!formats.exec(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS' "
                                     "NLS_TIMESTAMP_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF3' "
                                     "NLS_TIMESTAMP_TZ_FORMAT = 'YYYY-MM-DD HH24:MI:SS.FF3' "
                                     "NLS_NUMERIC_CHARACTERS = '.,'"))) {
        const QSqlError error = formats.lastError();
        // Closing logs off again, so a failed open never leaves a session behind.
        close();
        return OpenFailed(error);
    }
    return true;
}

// Sets the error and the open-error flag and returns false, so open can return its result.
bool TOciDriver::OpenFailed(const QSqlError &error)
{
    setLastError(error);
    setOpenError(true);
    return false;
}

// Deleting the session logs off and frees its handles; results still alive then fail with a
// connection error.
void TOciDriver::close()
{
    delete m_session;
    m_session = nullptr;
    setOpen(false);
}

QSqlResult *TOciDriver::createResult() const
{
    return new TOciResult(this);
}

// No call is made to the server; the flag only stops the automatic commit of later statements.
bool TOciDriver::beginTransaction()
{
    if (!m_session)
        return false;
    m_session->InTransaction = true;
    return true;
}

bool TOciDriver::commitTransaction()
{
    return EndTransaction(true);
}

bool TOciDriver::rollbackTransaction()
{
    return EndTransaction(false);
}

// The flag is cleared even when the commit or rollback fails, so later statements commit on their
// own again.
bool TOciDriver::EndTransaction(bool commit)
{
    if (!m_session)
        return false;
    const auto end = commit ? m_session->Api->TransCommit : m_session->Api->TransRollback;
    const Oci::Status status = end(m_session->Service, m_session->Error, Oci::Default);
    m_session->InTransaction = false;
    if (m_session->Failed(status)) {
        setLastError(QSqlError(QString(), m_session->Message(status), QSqlError::TransactionError));
        return false;
    }
    return true;
}
