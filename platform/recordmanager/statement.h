#pragma once

#include <QByteArray>
#include <sqlite3.h>

namespace RecordManager {

// A failed SQLite call; the caller turns it into a status.
struct StorageError
{
    int code;
};

// One prepared SQLite statement, kept for the life of its connection.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QByteArray &value);
    Statement &bind(int index, qint64 value);
    Statement &bindText(int index, const char *value);
    // The next row: true while there is one.
    bool step();
    // Runs the statement to its end and resets it.
    void run();
    void reset();

    QByteArray blob(int column) const;
    qint64 integer(int column) const;

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Runs SQL text without results.
void execute(sqlite3 *db, const char *sql);

} // namespace RecordManager
