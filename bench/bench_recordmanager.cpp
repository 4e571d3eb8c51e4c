// The record manager beside SQLite used directly: inserting fixed-length
// records with two keys, then reading them all by key and by step.

#include "benchcommon.h"
#include "recordfile.h"

#include "data/btrieve/btrvapi32.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace RecordFile;

namespace {

// The most the record manager's figure may be against SQLite's for report to count it as met; it
// holds for times and file size alike, so 2.4 s against 1.0 s gives 2.40 and is missed.
constexpr double Target = 2.0;

// ---- SQLite, directly -------------------------------------------------------------

class SqliteRun
{
public:
    // Each run below opens its own connection on this path and closes it before returning.
    explicit SqliteRun(const QString &path) : m_path(path.toLocal8Bit()) {}

    // Creates the table and both indexes before any row, so index upkeep is part of the timed
    // insert; a second call on the same path fails at CREATE TABLE.
    void insert(int records)
    {
        sqlite3 *db = open();
        exec(db, "CREATE TABLE t(id INTEGER NOT NULL, name BLOB NOT NULL, rest BLOB NOT NULL)");
        exec(db, "CREATE UNIQUE INDEX t_id ON t(id)");
        exec(db, "CREATE INDEX t_name ON t(name)");
        // One transaction around every row, with one prepared statement bound, stepped and reset
        // per record.
        exec(db, "BEGIN");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(id, name, rest) VALUES(?1, ?2, ?3)", -1, &insert,
                           nullptr);
        for (int i = 0; i < records; ++i) {
            const QByteArray record = recordOf(i, records);
            sqlite3_bind_int(insert, 1, i);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since record is rebuilt on every pass
            // of the loop.
            sqlite3_bind_blob(insert, 2, record.constData() + NameOffset, NameLength,
                              SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 3, record.constData() + NameOffset + NameLength, RestLength,
                              SQLITE_TRANSIENT);
            if (sqlite3_step(insert) != SQLITE_DONE)
                fail("sqlite insert", sqlite3_errcode(db));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec(db, "COMMIT");
        sqlite3_close(db);
    }

    // ORDER BY name lets SQLite walk the t_name index; ORDER BY rowid reads the rows in the order
    // they were inserted.
    int readByKey() { return scan("SELECT id, name, rest FROM t ORDER BY name"); }
    int readByStep() { return scan("SELECT id, name, rest FROM t ORDER BY rowid"); }

private:
    sqlite3 *open()
    {
        sqlite3 *db = nullptr;
        sqlite3_open(m_path.constData(), &db);
        // A negative cache_size is in KiB, so -65536 asks for a 64 MiB page cache.
        exec(db, "PRAGMA synchronous = FULL");
        exec(db, "PRAGMA cache_size = -65536");
        return db;
    }

    static void exec(sqlite3 *db, const char *sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql, sqlite3_errcode(db));
    }

    // Reads every row into a record buffer, as a caller of the record manager gets it.
    int scan(const char *sql)
    {
        sqlite3 *db = open();
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &select, nullptr);
        // Copies each row into a buffer of RecordLength bytes (id in the first four, then name and
        // rest at their offsets), so copying is part of the read's cost; only the count is
        // returned.
        char record[RecordLength];
        int count = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            const int id = sqlite3_column_int(select, 0);
            memcpy(record, &id, 4);
            memcpy(record + NameOffset, sqlite3_column_blob(select, 1), NameLength);
            memcpy(record + NameOffset + NameLength, sqlite3_column_blob(select, 2), RestLength);
            ++count;
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        return count;
    }

    QByteArray m_path;
};

bool report(const char *what, double ours, double direct, const char *unit)
{
    // When SQLite's figure is zero, the ratio is taken as 1.0 and counts as met.
    const double ratio = direct > 0 ? ours / direct : 1.0;
    const bool met = ratio <= Target;
    std::printf("%-28s %12.0f %s %12.0f %s %8.2f  %s\n", what, ours, unit, direct, unit, ratio,
                met ? "ok" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int records = IntOption(app.arguments(), QStringLiteral("--records"), 1000000);

    QTemporaryDir folder;
    const QString ourFile = folder.filePath(QStringLiteral("bench.btr"));
    const QString sqliteFile = folder.filePath(QStringLiteral("bench.sqlite"));
    RecordManagerRun ours(ourFile);
    SqliteRun direct(sqliteFile);

    std::printf("bench_recordmanager: %d records of %d bytes, two keys\n", records, RecordLength);
    std::printf("%-28s %15s %15s %8s\n", "", "record manager", "SQLite", "ratio");
    bool met = true;
    met &= report("insert", timed([&] { ours.insert(records); }),
                  timed([&] { direct.insert(records); }), "ms");
    // Slots 0 to 3 hold the record manager's counts and slot 4 SQLite's by-step count; SQLite's
    // by-key read is timed once and compared against both by-key lines.
    int counts[5] = {};
    const qint64 directByKey = timed([&] { counts[0] = direct.readByKey(); });
    met &= report("read all by key", timed([&] { counts[1] = ours.readByKey(); }), directByKey,
                  "ms");
    met &= report("read all by key, in blocks", timed([&] { counts[2] = ours.readByKeyInBlocks(); }),
                  directByKey, "ms");
    const qint64 directByStep = timed([&] { counts[4] = direct.readByStep(); });
    met &= report("read all by step", timed([&] { counts[3] = ours.readByStep(); }), directByStep,
                  "ms");
    // File sizes go through the same Target as the times, in KB.
    met &= report("file size", double(QFileInfo(ourFile).size()) / 1024,
                  double(QFileInfo(sqliteFile).size()) / 1024, "KB");
    // A wrong count exits with 2, unlike the 1 for a missed target, and only after every line has
    // been printed.
    for (const int count : counts) {
        if (count != records) {
            std::fprintf(stderr, "bench_recordmanager: read %d records, not %d\n", count, records);
            return 2;
        }
    }
    // Reached only when every count matched; the exit with 2 returns before this call.
    FreeBtrieveLibrary();
    return met ? 0 : 1;
}
