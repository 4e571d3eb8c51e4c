/*
 * Builds the SQLite files that the grid benchmarks read, caches each in the temporary folder under
 * a name holding its row count, and opens one as a grid's data source. MakeBenchTable fills table
 * t from a fixed-seed generator, so every build for a given count has the same rows.
 * BenchTableWithNulls copies those rows and blanks three columns by a hash of the id. An existing
 * file is never rebuilt.
 */
#include "benchtable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Ends the process with SQLite's last message on any result other than OK, DONE or ROW. DONE and
// ROW count as success because sqlite3_step returns them.
void Check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("sqlite: %s", sqlite3_errmsg(db));
}

} // namespace

QByteArray BenchTableCreate(bool withNulls)
{
    return withNulls ? "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, city TEXT, qty INTEGER, price REAL,"
                       " day TEXT, at TEXT, paid INTEGER NOT NULL, code TEXT NOT NULL, note TEXT NOT NULL)"
                     : "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, city TEXT, qty INTEGER, price REAL,"
                       " day TEXT, at TEXT, paid INTEGER, code TEXT, note TEXT)";
}

void MakeBenchTable(const QString &fileName, int rowCount)
{
    sqlite3 *db = nullptr;
    Check(sqlite3_open(qPrintable(fileName), &db), db);
    // Turning the journal and syncs off and wrapping every insert in one transaction keeps the
    // build fast.
    Check(sqlite3_exec(db, ("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;" + BenchTableCreate(false)).constData(),
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt *insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr), db);
    const char *cities[] = {"Berlin", "Lisbon", "Oslo", "Rome", "Vienna", "Zagreb"};
    quint32 seed = 42;
    // A linear congruential step on a 32-bit seed that drops the low 8 bits. From seed 42,
    // next(100000) gives seed 1083814273, shifted to 4233649, so row 1 is Customer 33649. The
    // order of the calls below decides which number feeds which column.
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int i = 1; i <= rowCount; ++i) {
        const QByteArray name = "Customer " + QByteArray::number(next(100000));
        // Dates run from 1990-01-10 to 2019-09-19: the month is a literal 0 and one digit, the day
        // a 1 and one digit. Times run from 10:10:00 to 23:59:00.
        const QByteArray day = QByteArray::number(1990 + next(30)) + "-0" + QByteArray::number(1 + next(9)) + "-1"
            + QByteArray::number(next(10));
        const QByteArray at = QByteArray::number(10 + next(14)) + ":" + QByteArray::number(10 + next(50)) + ":00";
        const QByteArray code = "C" + QByteArray::number(next(1000000));
        const QByteArray note = "a note of some length for row " + QByteArray::number(i);
        sqlite3_bind_int64(insert, 1, i);
        sqlite3_bind_text(insert, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        // The city names are literals that outlive the statement, so SQLITE_STATIC is enough; the
        // other texts are per-row locals that SQLite copies.
        sqlite3_bind_text(insert, 3, cities[next(6)], -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 4, next(1000));
        sqlite3_bind_double(insert, 5, next(100000) / 100.0);
        sqlite3_bind_text(insert, 6, day.constData(), int(day.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, at.constData(), int(at.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 8, next(2));
        sqlite3_bind_text(insert, 9, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 10, note.constData(), int(note.size()), SQLITE_TRANSIENT);
        Check(sqlite3_step(insert), db);
        // The reset lets the prepared insert run again, and every parameter is bound anew for each
        // row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

QString BenchTable(int rowCount)
{
    const QString fileName = QDir::temp().filePath(QStringLiteral("bench_sqlitegrid_%1.db").arg(rowCount));
    if (!QFileInfo::exists(fileName)) {
        std::printf("making %s ...\n", qPrintable(fileName));
        std::fflush(stdout);
        MakeBenchTable(fileName, rowCount);
    }
    return fileName;
}

QString BenchTableWithNulls(int rowCount)
{
    const QString fileName = QDir::temp().filePath(QStringLiteral("bench_nulls_%1.db").arg(rowCount));
    if (QFileInfo::exists(fileName))
        return fileName;
    const QString source = BenchTable(rowCount);
    std::printf("making %s ...\n", qPrintable(fileName));
    std::fflush(stdout);
    // The rows go into a .part file that is renamed only after the commit, so the checked name
    // appears only for a complete file. A leftover .part is removed first.
    const QString making = fileName + QStringLiteral(".part");
    QFile::remove(making);
    sqlite3 *db = nullptr;
    Check(sqlite3_open(qPrintable(making), &db), db);
    // a column is NULL where a hash of the row's id and the column's number
    // falls into a quarter of its range
    const QByteArray fill = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; " + BenchTableCreate(true)
        + "; ATTACH '" + QByteArray(source.toUtf8()).replace("'", "''") + "' AS s;"
          " INSERT INTO main.t SELECT id, name,"
          " CASE WHEN ((id * 2654435761 + 1) >> 7) % 4 = 0 THEN NULL ELSE city END,"
          " CASE WHEN ((id * 2246822519 + 2) >> 7) % 4 = 0 THEN NULL ELSE qty END,"
          " CASE WHEN ((id * 3266489917 + 3) >> 7) % 4 = 0 THEN NULL ELSE price END,"
          " day, at, paid, code, note FROM s.t; COMMIT; DETACH s;";
    // For id 1, city's hash is (2654435762 >> 7) % 4 = 20737779 % 4 = 3, so city is kept. Qty's
    // hash is 2246822521 >> 7 = 17553300, and % 4 = 0, so qty is NULL. DETACH follows COMMIT
    // because SQLite does not detach inside a transaction.
    Check(sqlite3_exec(db, fill.constData(), nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    if (!QFile::rename(making, fileName))
        qFatal("cannot rename %s", qPrintable(making));
    return fileName;
}

// Members are destroyed in reverse order, so the source goes before the table, and the table
// before the connection it came from.
TBenchTableView::TBenchTableView(const QString &fileName)
{
    m_connection.SetDatabaseName(fileName);
    m_connection.Open();
    m_table.reset(m_connection.CreateTable(nullptr, QStringLiteral("t")));
    m_source.SetDataSet(m_table.get());
}
