// The record manager beside SQLite used directly: inserting fixed-length
// records with two keys, then reading them all by key and by step.

#include "data/btrieve/btrvapi32.h"
#include "platform/recordmanager/btrcall.h"
#include "platform/recordmanager/filelayout.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace Btrieve;
using namespace RecordManager;

namespace {

constexpr int RecordLength = 100;
constexpr int NameOffset = 4;
constexpr int NameLength = 20;
constexpr int RestLength = RecordLength - NameOffset - NameLength;
constexpr double Target = 2.0;
constexpr int ExtendedBuffer = 12288;

// The name of record i: five records share each name, in an order unlike theirs.
QByteArray nameOf(int i, int records)
{
    const quint64 spread = (quint64(i) * 2654435761u) % quint64(qMax(1, records / 5));
    return QByteArray("N").append(QByteArray::number(spread).rightJustified(12, '0'))
        .leftJustified(NameLength, ' ');
}

QByteArray recordOf(int i, int records)
{
    QByteArray record(RecordLength, char('a' + i % 26));
    memcpy(record.data(), &i, 4);
    record.replace(NameOffset, NameLength, nameOf(i, records));
    return record;
}

QByteArray createBuffer()
{
    QByteArray definition(FileLayout::HeaderSize + 2 * FileLayout::SegmentSize, '\0');
    writeU16(definition.data(), RecordLength);
    writeU16(definition.data() + 2, 4096);
    definition[4] = 2;
    char *id = definition.data() + FileLayout::HeaderSize;
    writeU16(id, 1);
    writeU16(id + 2, 4);
    writeU16(id + 4, KeyExtendedType);
    id[10] = char(TypeInteger);
    char *name = id + FileLayout::SegmentSize;
    writeU16(name, NameOffset + 1);
    writeU16(name + 2, NameLength);
    writeU16(name + 4, KeyExtendedType | KeyDuplicates);
    name[10] = char(TypeString);
    name[14] = 1;
    return definition;
}

qint64 timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.elapsed();
}

[[noreturn]] void fail(const char *what, int status)
{
    std::fprintf(stderr, "bench_recordmanager: %s failed with status %d\n", what, status);
    std::exit(2);
}

// ---- the record manager ------------------------------------------------------

class RecordManagerRun
{
public:
    explicit RecordManagerRun(const QString &path) : m_path(path.toLocal8Bit()) {}

    void insert(int records)
    {
        QByteArray key = m_path.leftJustified(256, '\0');
        QByteArray definition = createBuffer();
        quint16 length = quint16(definition.size());
        check("create", BtrvCall(OpCreate, m_position, definition.data(), length, key.data(), 0));
        open();
        for (int i = 0; i < records; ++i) {
            QByteArray record = recordOf(i, records);
            length = RecordLength;
            check("insert", call(OpInsert, record.data(), length, 0));
        }
        close();
    }

    int readByKey()
    {
        return walk(OpGetFirst, OpGetNext, 1);
    }

    int readByStep()
    {
        return walk(OpStepFirst, OpStepNext, 0);
    }

    int readByKeyInBlocks()
    {
        open();
        QByteArray buffer(ExtendedBuffer, '\0');
        quint16 length = RecordLength;
        check("get first", call(OpGetFirst, buffer.data(), length, 1));
        int count = 1;
        const int perCall = (ExtendedBuffer - 2) / (6 + RecordLength);
        for (qint16 status = 0; status == 0;) {
            // "EG": from the next record, no filter, whole records
            const char descriptor[] = {16, 0, 'E', 'G', 0, 0, 0, 0, char(perCall), 0, 1, 0,
                                       RecordLength, 0, 0, 0};
            memcpy(buffer.data(), descriptor, sizeof descriptor);
            length = ExtendedBuffer;
            status = call(OpGetNextExtended, buffer.data(), length, 1);
            if (status != 0 && status != StatusEndOfFile)
                fail("get next extended", status);
            count += uchar(buffer[0]) | uchar(buffer[1]) << 8;
        }
        close();
        return count;
    }

private:
    qint16 call(quint16 operation, char *data, quint16 &length, int keyNumber)
    {
        return BtrvCallId(operation, m_position, data, length, m_key, keyNumber, m_client);
    }

    static void check(const char *what, qint16 status)
    {
        if (status != 0)
            fail(what, status);
    }

    void open()
    {
        memcpy(m_key, m_path.constData(), size_t(m_path.size()) + 1);
        char owner[1] = {};
        quint16 length = 0;
        check("open", call(OpOpen, owner, length, OpenNormal));
    }

    void close()
    {
        char none[1] = {};
        quint16 length = 0;
        check("close", call(OpClose, none, length, 0));
    }

    int walk(quint16 first, quint16 next, int keyNumber)
    {
        open();
        char record[RecordLength];
        int count = 0;
        quint16 length = RecordLength;
        for (qint16 status = call(first, record, length, keyNumber); status == 0;
             status = call(next, record, length, keyNumber)) {
            ++count;
            length = RecordLength;
        }
        close();
        return count;
    }

    QByteArray m_path;
    char m_position[PositionBlockSize] = {};
    char m_key[256] = {};
    char m_client[ClientIdSize] = {};
};

// ---- SQLite, directly -------------------------------------------------------------

class SqliteRun
{
public:
    explicit SqliteRun(const QString &path) : m_path(path.toLocal8Bit()) {}

    void insert(int records)
    {
        sqlite3 *db = open();
        exec(db, "CREATE TABLE t(id INTEGER NOT NULL, name BLOB NOT NULL, rest BLOB NOT NULL)");
        exec(db, "CREATE UNIQUE INDEX t_id ON t(id)");
        exec(db, "CREATE INDEX t_name ON t(name)");
        exec(db, "BEGIN");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t(id, name, rest) VALUES(?1, ?2, ?3)", -1, &insert,
                           nullptr);
        for (int i = 0; i < records; ++i) {
            const QByteArray record = recordOf(i, records);
            sqlite3_bind_int(insert, 1, i);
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

    int readByKey() { return scan("SELECT id, name, rest FROM t ORDER BY name"); }
    int readByStep() { return scan("SELECT id, name, rest FROM t ORDER BY rowid"); }

private:
    sqlite3 *open()
    {
        sqlite3 *db = nullptr;
        sqlite3_open(m_path.constData(), &db);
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
    int records = 1000000;
    const QStringList arguments = app.arguments();
    const int at = int(arguments.indexOf(QStringLiteral("--records")));
    if (at > 0 && at + 1 < arguments.size())
        records = arguments[at + 1].toInt();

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
    int counts[5] = {};
    const qint64 directByKey = timed([&] { counts[0] = direct.readByKey(); });
    met &= report("read all by key", timed([&] { counts[1] = ours.readByKey(); }), directByKey,
                  "ms");
    met &= report("read all by key, in blocks", timed([&] { counts[2] = ours.readByKeyInBlocks(); }),
                  directByKey, "ms");
    const qint64 directByStep = timed([&] { counts[4] = direct.readByStep(); });
    met &= report("read all by step", timed([&] { counts[3] = ours.readByStep(); }), directByStep,
                  "ms");
    met &= report("file size", double(QFileInfo(ourFile).size()) / 1024,
                  double(QFileInfo(sqliteFile).size()) / 1024, "KB");
    for (const int count : counts) {
        if (count != records) {
            std::fprintf(stderr, "bench_recordmanager: read %d records, not %d\n", count, records);
            return 2;
        }
    }
    FreeBtrieveLibrary();
    return met ? 0 : 1;
}
