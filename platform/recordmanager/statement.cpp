/*
 * Wraps one SQLite prepared statement so it is finalized with its owner, and turns every failing
 * SQLite result into a thrown StorageError. A caller chains bind calls, then either steps through
 * rows while step returns true, reading columns, or calls run for statements without results.
 * reset lets the statement run again, since bindings survive a reset.
 */
#include "platform/recordmanager/statement.h"

#include <utility>

namespace RecordManager {

Statement::Statement(sqlite3 *db, const char *sql)
{
    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused many times.
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throw StorageError{rc};
}

Statement::~Statement()
{
    // A moved-from statement holds null, which sqlite3_finalize accepts as a no-op.
    sqlite3_finalize(m_stmt);
}

Statement::Statement(Statement &&other) noexcept : m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    // Swapping hands this object's old statement to other, whose destructor finalizes it.
    std::swap(m_stmt, other.m_stmt);
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so value may be released after the call.
    const int rc = sqlite3_bind_blob(m_stmt, index, value.constData(), int(value.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        throw StorageError{rc};
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        throw StorageError{rc};
    return *this;
}

Statement &Statement::bindText(int index, const char *value)
{
    // SQLITE_STATIC keeps only the pointer, so the text must stay alive until the statement is
    // rebound or has run.
    const int rc = sqlite3_bind_text(m_stmt, index, value, -1, SQLITE_STATIC);
    if (rc != SQLITE_OK)
        throw StorageError{rc};
    return *this;
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is reset before throwing so it can be used again after the error.
    sqlite3_reset(m_stmt);
    throw StorageError{rc};
}

void Statement::run()
{
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
}

QByteArray Statement::blob(int column) const
{
    // The bytes are copied out, because SQLite's pointer lasts only until the next step or reset.
    return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                      sqlite3_column_bytes(m_stmt, column));
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

void execute(sqlite3 *db, const char *sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw StorageError{rc};
}

} // namespace RecordManager
