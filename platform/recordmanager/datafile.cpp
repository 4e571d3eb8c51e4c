/*
 * Keeps a record file in an SQLite database with three parts: a records table keyed by position, a
 * meta table holding the format, layout, owner and counters, and one WITHOUT ROWID table per key
 * whose primary key is the encoded index entry. Changes go through beginWrite, which opens a
 * bundle with BEGIN IMMEDIATE and rereads the counters. commit saves the counters and ends the
 * bundle, and tick calls it once the bundle is idle or old. Keys that allow duplicates get an
 * 8-byte big-endian sequence appended to each entry, so equal values stay distinct and sort by
 * when they were set. Scans keep a prepared statement per cursor, key and seek, and reuse it only
 * while m_generation is unchanged; every write or endScans bumps it, which forces a fresh search.
 */
#include "platform/recordmanager/datafile.h"

#include "platform/recordmanager/btrcall.h"
#include "platform/recordmanager/ownername.h"

#include <cerrno>
#include <limits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordManager {

namespace {

// Width of the sequence suffix on entries of duplicate-allowing keys, and of each slot in
// Record::sequences.
constexpr int SequenceSize = 8;
// The SQLite database header is 100 bytes; isOurs reads all of it.
constexpr int HeaderSize = 100;
// sizeof counts the terminating NUL, so isOurs compares 16 bytes, matching the NUL-terminated
// magic string at the start of an SQLite file.
constexpr char SqliteMagic[] = "SQLite format 3";

// All-zero suffix: with a value in front, it sorts at or below every duplicate of that value.
const QByteArray &lowestSequence()
{
    static const QByteArray bytes(SequenceSize, '\0');
    return bytes;
}

// All-0xff suffix: with a value in front, it sorts at or above every duplicate of that value.
const QByteArray &highestSequence()
{
    static const QByteArray bytes(SequenceSize, '\xff');
    return bytes;
}

// Above every index entry (the widest is well below this).
const QByteArray &top()
{
    // advance binds this for Less and LessOrEqual scans given an empty anchor, so the backward
    // scan starts from the last entry.
    static const QByteArray bytes(1024, '\xff');
    return bytes;
}

// Big-endian, so byte order matches numeric order; for example 258 gives 00 00 00 00 00 00 01 02.
QByteArray sequenceBytes(uint64_t sequence)
{
    QByteArray out(SequenceSize, '\0');
    for (int i = 0; i < SequenceSize; ++i)
        out[i] = char(sequence >> (8 * (SequenceSize - 1 - i)));
    return out;
}

// Four bytes per count, written with writeU32; countsFrom reads them back.
QByteArray countsBlob(const QList<uint32_t> &counts)
{
    QByteArray out(4 * counts.size(), '\0');
    for (int i = 0; i < counts.size(); ++i)
        writeU32(out.data() + 4 * i, counts[i]);
    return out;
}

// Always returns size values; counts missing from a short or empty blob, as in a file never
// committed, read as 0.
QList<uint32_t> countsFrom(const QByteArray &blob, int size)
{
    QList<uint32_t> out(size, 0);
    for (int i = 0; i < size && 4 * i + 4 <= blob.size(); ++i)
        out[i] = readU32(blob.constData() + 4 * i);
    return out;
}

// Completes a query that ends in "WHERE <column> ", with %1 later replaced by the column. Less and
// LessOrEqual sort descending so the first row is the nearest one below the bound.
const char *comparison(Seek seek)
{
    switch (seek) {
    case Seek::Greater: return "> ?1 ORDER BY %1 ASC";
    case Seek::GreaterOrEqual: return ">= ?1 ORDER BY %1 ASC";
    case Seek::Less: return "< ?1 ORDER BY %1 DESC";
    case Seek::LessOrEqual: return "<= ?1 ORDER BY %1 DESC";
    }
    return "";
}

bool forward(Seek seek)
{
    return seek == Seek::Greater || seek == Seek::GreaterOrEqual;
}

// application_id is set before the transaction, and the tables and meta rows are created in one
// transaction. Key tables are named key0, key1 and so on by key index. The counters are not
// written here; loadCounters treats their absence as a fresh file.
void createSchema(sqlite3 *db, const FileLayout &layout)
{
    execute(db, QByteArray("PRAGMA application_id = " + QByteArray::number(DataFile::ApplicationId))
                    .constData());
    execute(db, "BEGIN");
    execute(db, "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID");
    execute(db, "CREATE TABLE records(position INTEGER PRIMARY KEY, data BLOB NOT NULL, "
                "sequences BLOB)");
    for (int i = 0; i < layout.keys().size(); ++i) {
        execute(db, QByteArray("CREATE TABLE key" + QByteArray::number(i)
                               + "(entry BLOB PRIMARY KEY, position INTEGER NOT NULL) "
                                 "WITHOUT ROWID")
                        .constData());
    }
    Statement insert(db, "INSERT INTO meta(name, value) VALUES(?1, ?2)");
    insert.bindText(1, "format").bind(2, qint64(DataFile::FormatVersion)).run();
    insert.bindText(1, "layout").bind(2, layout.definition()).run();
    execute(db, "COMMIT");
}

// Makes a rename in the file's folder durable.
void syncFolder(const QByteArray &path)
{
    // Examples: "/a/b" gives "/a"; "/b" has its slash at 0, and qMax(0, 1) keeps "/"; "b" gives
    // ".".
    const int slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : path.left(qMax(slash, 1));
    // A failure to open or sync the folder is ignored, because the rename has already happened.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
}

// Closes the handle on every way out of create's block, including a thrown StorageError.
struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

} // namespace

// Statements prepared per key by prepare, each bound to that key's table key<i>.
struct DataFile::KeyStatements
{
    Statement insert, remove, exists, range, rank, nth, first, last;
};

// Where a running scan stands: the last entry and position it returned, which advance compares
// with the next anchor, and the m_generation it started under.
struct DataFile::Scan
{
    Statement statement;
    QByteArray last;
    uint32_t lastPosition = 0;
    uint64_t generation = 0;
    bool running = false;
};

// If the path exists, it fails without overwrite, fails for a directory, and otherwise replaces
// only an empty file or one that isOurs accepts.
int16_t DataFile::create(const QByteArray &path, const FileLayout &layout, bool overwrite)
{
    struct stat st;
    if (stat(path.constData(), &st) == 0) {
        if (!overwrite)
            return Btrieve::StatusFileExists;
        if (S_ISDIR(st.st_mode))
            return Btrieve::StatusInvalidFileName;
        // A file of another kind is never replaced.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        // An empty file may be replaced; a file that cannot be opened counts as not ours.
        const bool ours = fd >= 0 && (st.st_size == 0 || isOurs(fd));
        if (fd >= 0)
            ::close(fd);
        if (!ours)
            return Btrieve::StatusFileExists;
    }
    // Written beside the target and renamed over it once whole.
    const QByteArray temporary = path + ".creating." + QByteArray::number(getpid());
    // The process id keeps concurrent creators apart. O_EXCL makes a leftover temporary with the
    // same name fail as a create error rather than be reused.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A missing or non-folder path component means the folder is not there.
        if (errno == ENOENT || errno == ENOTDIR)
            return Btrieve::StatusFileNotFound;
        return errno == EACCES ? Btrieve::StatusPermissionError : Btrieve::StatusCreateIoError;
    }
    ::close(fd);
    bool written = false;
    {
        // The connection is closed at the end of this scope, before the rename, so no handle is
        // left on the temporary name.
        Connection connection;
        if (sqlite3_open_v2(temporary.constData(), &connection.db, SQLITE_OPEN_READWRITE, nullptr)
            == SQLITE_OK) {
            try {
                execute(connection.db, "PRAGMA synchronous = FULL");
                createSchema(connection.db, layout);
                written = true;
            } catch (const StorageError &) {
            }
        }
    }
    // On any failure the temporary is removed and the target is left untouched.
    if (!written || rename(temporary.constData(), path.constData()) != 0) {
        unlink(temporary.constData());
        return Btrieve::StatusCreateIoError;
    }
    // The folder is synced so the rename survives a crash.
    syncFolder(path);
    return Btrieve::StatusSuccess;
}

bool DataFile::isOurs(int fd)
{
    uchar header[HeaderSize];
    if (pread(fd, header, HeaderSize, 0) != HeaderSize)
        return false;
    if (memcmp(header, SqliteMagic, sizeof SqliteMagic) != 0)
        return false;
    // Bytes 68 to 71 of the SQLite header hold the big-endian application_id that createSchema
    // sets.
    const uint32_t id = uint32_t(header[68]) << 24 | uint32_t(header[69]) << 16
        | uint32_t(header[70]) << 8 | header[71];
    return id == uint32_t(ApplicationId);
}

int16_t DataFile::open(const QByteArray &path, bool writable, std::unique_ptr<DataFile> &file)
{
    sqlite3 *db = nullptr;
    // every call is serialized by the record manager itself
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    // SQLite can hand back a handle even when the open fails, so it is closed here.
    if (sqlite3_open_v2(path.constData(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return Btrieve::StatusIoError;
    }
    // From here the DataFile owns db; on the error path below, opened is destroyed and closes it.
    std::unique_ptr<DataFile> opened(new DataFile(db, writable));
    try {
        execute(db, "PRAGMA synchronous = FULL");
        // A negative cache_size is in KiB: 65536 KiB gives a 64 MiB page cache.
        execute(db, "PRAGMA cache_size = -65536");
        // A file that is not an SQLite database, or lacks the meta table, fails at load's first
        // query.
        opened->load();
    } catch (const StorageError &error) {
        // held by another process for longer than the wait, or not one of ours
        return (error.code & 0xFF) == SQLITE_BUSY ? Btrieve::StatusFileLocked
                                                  : Btrieve::StatusNotRecordManagerFile;
    }
    file = std::move(opened);
    return Btrieve::StatusSuccess;
}

DataFile::DataFile(sqlite3 *db, bool writable) : m_db(db), m_writable(writable)
{
    // Waits up to 10000 ms for another process's lock before SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, 10000);
}

// An open bundle is committed on close; if the commit fails, it is rolled back and its changes are
// lost.
DataFile::~DataFile()
{
    try {
        commit();
    } catch (const StorageError &) {
        rollback();
    }
    // Finalizes the scan statements now; the member statements are finalized after this body runs.
    m_scans.clear();
    sqlite3_close_v2(m_db); // closes when the statements below are finalized
}

// m_selectMeta comes first because every check here reads meta. A format mismatch throws
// SQLITE_NOTADB, which open reports as not a record manager file.
void DataFile::load()
{
    m_selectMeta = Statement(m_db, "SELECT value FROM meta WHERE name = ?1");
    if (meta("format").toLongLong() != FormatVersion)
        throw StorageError{SQLITE_NOTADB};
    const QByteArray definition = meta("layout");
    if (m_layout.parse(definition.constData(), uint32_t(definition.size())) != 0)
        throw StorageError{SQLITE_CORRUPT};
    for (const KeyDefinition &key : m_layout.keys())
        m_sequenceSlot.append(key.allowsDuplicates() ? m_sequenceSlots++ : -1);
    prepare();
    // Counters read outside a bundle; beginWrite, count and statistics read them again.
    loadCounters();
}

void DataFile::prepare()
{
    m_selectRecord = Statement(m_db, "SELECT data, sequences FROM records WHERE position = ?1");
    m_insertRecord = Statement(m_db, "INSERT INTO records(position, data, sequences) "
                                     "VALUES(?1, ?2, ?3)");
    m_updateRecord = Statement(m_db, "UPDATE records SET data = ?2, sequences = ?3 "
                                     "WHERE position = ?1");
    m_deleteRecord = Statement(m_db, "DELETE FROM records WHERE position = ?1");
    m_upsertMeta = Statement(m_db, "INSERT OR REPLACE INTO meta(name, value) VALUES(?1, ?2)");
    m_deleteMeta = Statement(m_db, "DELETE FROM meta WHERE name = ?1");
    m_rankRecords = Statement(m_db, "SELECT count(*) FROM records WHERE position < ?1");
    // NULL stands in for the entry column so the row has the same shape as a key's nth query
    // (entry, position, data). OFFSET is zero-based.
    m_nthRecord = Statement(m_db, "SELECT NULL, position, data FROM records "
                                  "ORDER BY position LIMIT 1 OFFSET ?1");
    for (int i = 0; i < m_layout.keys().size(); ++i) {
        const QByteArray table = "key" + QByteArray::number(i);
        auto sql = [&](const char *text) {
            return QByteArray(text).replace("%1", table);
        };
        KeyStatements s;
        // an entry that is there already is left, and reported by no change
        s.insert = Statement(m_db, sql("INSERT OR IGNORE INTO %1(entry, position) "
                                       "VALUES(?1, ?2)"));
        s.remove = Statement(m_db, sql("DELETE FROM %1 WHERE entry = ?1"));
        s.exists = Statement(m_db, sql("SELECT 1 FROM %1 WHERE entry = ?1"));
        // For a duplicate-allowing key, finds any entry whose first bytes are the value, lying
        // between the all-zero and all-0xff suffixes.
        s.range = Statement(m_db, sql("SELECT 1 FROM %1 WHERE entry >= ?1 AND entry <= ?2 "
                                      "LIMIT 1"));
        s.rank = Statement(m_db, sql("SELECT count(*) FROM %1 WHERE entry < ?1"));
        // CROSS JOIN makes SQLite keep the key table as the outer loop, so rows come in entry
        // order.
        s.nth = Statement(m_db, sql("SELECT e.entry, e.position, r.data FROM %1 "
                                    "AS e CROSS JOIN records AS r ON r.position = e.position "
                                    "ORDER BY e.entry LIMIT 1 OFFSET ?1"));
        // The smallest and largest entries; assignAutoIncrement reads the highest stored value
        // from one of them.
        s.first = Statement(m_db, sql("SELECT entry FROM %1 ORDER BY entry ASC LIMIT 1"));
        s.last = Statement(m_db, sql("SELECT entry FROM %1 ORDER BY entry DESC LIMIT 1"));
        m_keyStatements.push_back(std::move(s));
    }
}

// Gives an empty value for a missing name, which toLongLong turns into 0 for numeric callers.
QByteArray DataFile::meta(const char *name)
{
    m_selectMeta.bindText(1, name);
    const QByteArray value = m_selectMeta.step() ? m_selectMeta.blob(0) : QByteArray();
    m_selectMeta.reset();
    return value;
}

// INSERT OR REPLACE overwrites an existing row of the same name.
void DataFile::setMeta(const char *name, const QByteArray &value)
{
    m_upsertMeta.bindText(1, name).bind(2, value).run();
}

void DataFile::setMeta(const char *name, qint64 value)
{
    m_upsertMeta.bindText(1, name).bind(2, value).run();
}

void DataFile::loadCounters()
{
    const int keys = int(m_layout.keys().size());
    // Positions and sequences start at 1, so a missing counter of 0 becomes 1 and position 0 is
    // never handed out.
    m_nextPosition = qMax<qint64>(1, meta("next_position").toLongLong());
    m_nextSequence = qMax<qint64>(1, meta("next_sequence").toLongLong());
    m_records = uint32_t(meta("records").toLongLong());
    m_entries = countsFrom(meta("entries"), keys);
    m_uniques = countsFrom(meta("uniques"), keys);
}

// Only commit calls this, inside the bundle it is about to commit.
void DataFile::saveCounters()
{
    setMeta("next_position", qint64(m_nextPosition));
    setMeta("next_sequence", qint64(m_nextSequence));
    setMeta("records", qint64(m_records));
    setMeta("entries", countsBlob(m_entries));
    setMeta("uniques", countsBlob(m_uniques));
}

// The owner is stored as a digest by setOwner; an absent or empty value means there is none.
bool DataFile::hasOwner()
{
    return !meta("owner").isEmpty();
}

int DataFile::ownerMode()
{
    return int(meta("owner_mode").toLongLong());
}

bool DataFile::ownerMatches(const QByteArray &name)
{
    return OwnerName::matches(meta("owner"), name);
}

// Any record changes already in the open bundle are committed along with the owner change at once.
void DataFile::setOwner(const QByteArray &name, int mode)
{
    beginWrite();
    setMeta("owner", OwnerName::digest(name));
    setMeta("owner_mode", qint64(mode));
    commit();
}

void DataFile::clearOwner()
{
    beginWrite();
    m_deleteMeta.bindText(1, "owner").run();
    m_deleteMeta.bindText(1, "owner_mode").run();
    commit();
}

// Resetting releases the read each statement holds. Bumping the generation makes continues() in
// advance reject every scan, so the next call searches again.
void DataFile::endScans()
{
    for (auto &[id, scan] : m_scans) {
        scan.statement.reset();
        scan.running = false;
    }
    ++m_generation;
}

void DataFile::beginWrite()
{
    // Refreshed on every write, even inside a bundle; tick measures IdleTime from it.
    m_lastUse = Clock::now();
    if (m_inWrite)
        return;
    // No read may be pending when the write lock is asked for, or SQLite
    // could not wait for another process to finish its write.
    endScans();
    // Takes the write lock now, waiting up to the busy timeout, instead of failing later at the
    // first write.
    execute(m_db, "BEGIN IMMEDIATE");
    m_inWrite = true;
    m_bundleStart = m_lastUse;
    // Another process may have committed since the last read, so the counters are reread under the
    // lock.
    loadCounters();
}

void DataFile::commit()
{
    if (!m_inWrite)
        return;
    // Counters are saved in the same transaction as the changes they count.
    endScans();
    saveCounters();
    execute(m_db, "COMMIT");
    m_inWrite = false;
}

// sqlite3_exec's result is ignored so this can run inside catch handlers. The in-memory counters
// are reread by the next beginWrite, count or statistics.
void DataFile::rollback()
{
    endScans();
    if (m_inWrite)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inWrite = false;
}

void DataFile::tick(Clock::time_point now)
{
    // Commits once writes pause for IdleTime (50 ms) or the bundle reaches BundleTime (1 s);
    // writes every 10 ms are thus committed about once a second.
    if (m_inWrite && (now - m_lastUse >= IdleTime || now - m_bundleStart >= BundleTime)) {
        try {
            commit();
        } catch (const StorageError &error) {
            // the changes are lost: every later operation says so
            m_failure = error.code;
            rollback();
        }
        return;
    }
    const bool scanning = std::any_of(m_scans.begin(), m_scans.end(),
                                      [](const auto &scan) { return scan.second.running; });
    // Scans idle for BundleTime outside a bundle are ended, releasing their reads; advance
    // refreshes m_lastUse.
    if (!m_inWrite && scanning && now - m_lastUse >= BundleTime)
        endScans();
}

void DataFile::releaseCursor(uint32_t cursor)
{
    // Erases the cursor's scans for every key and seek, finalizing their statements.
    for (auto it = m_scans.begin(); it != m_scans.end();) {
        if (std::get<0>(it->first) == cursor)
            it = m_scans.erase(it);
        else
            ++it;
    }
}

// out is filled only when the position exists. The statement is reset before checkWhole, so a
// throw leaves nothing pending.
bool DataFile::record(uint32_t position, Record &out)
{
    m_selectRecord.bind(1, qint64(position));
    const bool found = m_selectRecord.step();
    if (found) {
        out.position = position;
        out.data = m_selectRecord.blob(0);
        out.sequences = m_selectRecord.blob(1);
    }
    m_selectRecord.reset();
    if (found)
        checkWhole(out);
    return found;
}

void DataFile::checkWhole(const Record &record) const
{
    if (record.data.size() < m_layout.recordLength())
        throw StorageError{SQLITE_CORRUPT};
}

// encoded is the key's byte-ordered form from m_codec; indexed is false when the key's null flags
// leave the record out.
DataFile::KeyValue DataFile::keyValue(int keyIndex, const QByteArray &data) const
{
    const KeyDefinition &key = m_layout.keys()[keyIndex];
    const QByteArray value = KeyCodec::value(key, data.constData());
    return {m_codec.encode(key, value.constData()),
            !KeyCodec::isExcluded(key, value.constData())};
}

// Unique keys keep the plain encoding. Other keys get their slot's 8 bytes, zero-padded if
// sequences is short; for example, a Row from a scan has empty sequences and so gets 8 zero bytes.
QByteArray DataFile::withSequence(int keyIndex, const QByteArray &encoded,
                                  const Record &record) const
{
    const int slot = m_sequenceSlot[keyIndex];
    if (slot < 0)
        return encoded;
    return encoded + record.sequences.mid(slot * SequenceSize, SequenceSize)
                         .leftJustified(SequenceSize, '\0');
}

QByteArray DataFile::entry(int keyIndex, const Record &record) const
{
    return withSequence(keyIndex, keyValue(keyIndex, record.data).encoded, record);
}

// Greater and LessOrEqual use the high suffix so every duplicate of the value is on the inclusive
// side: Greater skips them all and LessOrEqual includes them all. The other two seeks use zeros.
QByteArray DataFile::bound(int keyIndex, const char *keyValue, Seek seek) const
{
    const QByteArray value = m_codec.encode(m_layout.keys()[keyIndex], keyValue);
    if (m_sequenceSlot[keyIndex] < 0)
        return value;
    const bool high = seek == Seek::Greater || seek == Seek::LessOrEqual;
    return value + (high ? highestSequence() : lowestSequence());
}

// Exact match on a whole entry; for unique keys the entry is the encoded value itself.
bool DataFile::entryExists(int keyIndex, const QByteArray &entry)
{
    Statement &exists = m_keyStatements[keyIndex].exists;
    exists.bind(1, entry);
    const bool found = exists.step();
    exists.reset();
    return found;
}

bool DataFile::valueExists(int keyIndex, const QByteArray &encoded)
{
    Statement &range = m_keyStatements[keyIndex].range;
    range.bind(1, encoded + lowestSequence()).bind(2, encoded + highestSequence());
    const bool found = range.step();
    range.reset();
    return found;
}

bool DataFile::insertEntry(int keyIndex, const QByteArray &entry, uint32_t position)
{
    // INSERT OR IGNORE changes no row for an entry already there, so this is true only when a row
    // was added.
    m_keyStatements[keyIndex].insert.bind(1, entry).bind(2, qint64(position)).run();
    return sqlite3_changes(m_db) == 1;
}

void DataFile::addEntry(int keyIndex, const QByteArray &encoded, const QByteArray &entry,
                        uint32_t position)
{
    // Checked before the insert so the new entry is not counted; for a unique key each entry is a
    // distinct value.
    const bool newValue = m_sequenceSlot[keyIndex] < 0 || !valueExists(keyIndex, encoded);
    insertEntry(keyIndex, entry, position);
    ++m_entries[keyIndex];
    m_uniques[keyIndex] += newValue;
}

// The distinct-value count drops only when no other entry with the same value remains after the
// delete.
void DataFile::removeEntry(int keyIndex, const QByteArray &encoded, const QByteArray &entry)
{
    m_keyStatements[keyIndex].remove.bind(1, entry).run();
    --m_entries[keyIndex];
    if (m_sequenceSlot[keyIndex] < 0 || !valueExists(keyIndex, encoded))
        --m_uniques[keyIndex];
}

// Fills an auto-increment field only when it is all zero, using the key's first segment. The
// largest value is the last entry, or the first for a descending key. The code undoes the encoding
// by complementing descending bytes, flipping the top bit and sign-extending, then writes maximum
// + 1 little-endian. Example: a 2-byte ascending key whose highest entry is 80 05 gives 5, so the
// field becomes 06 00. A negative maximum or an empty index gives 1.
void DataFile::assignAutoIncrement(int keyIndex, QByteArray &data)
{
    const KeySegment &segment = m_layout.keys()[keyIndex].segments.first();
    char *value = data.data() + segment.offset();
    if (std::any_of(value, value + segment.length, [](char c) { return c != 0; }))
        return;
    const bool descending = segment.flags & KeyDescending;
    Statement &highest = descending ? m_keyStatements[keyIndex].first
                                    : m_keyStatements[keyIndex].last;
    const bool found = highest.step();
    const QByteArray entry = found ? highest.blob(0) : QByteArray();
    highest.reset();
    // an entry shorter than its key comes only from a damaged file
    if (found && entry.size() < segment.length)
        throw StorageError{SQLITE_CORRUPT};
    qint64 maximum = 0;
    if (found) {
        uint64_t bits = 0;
        for (int i = 0; i < segment.length; ++i)
            bits = bits << 8 | uchar(descending ? ~entry[i] : entry[i]);
        const int width = 8 * segment.length;
        bits ^= uint64_t(1) << (width - 1);
        // Sign-extends from width bits; for example, width 16 with bits 0xFFFF gives -1.
        maximum = width == 64 ? qint64(bits) : (qint64(bits << (64 - width)) >> (64 - width));
    }
    const uint64_t next = uint64_t(qMax<qint64>(maximum, 0) + 1);
    for (int i = 0; i < segment.length; ++i)
        value[i] = char(next >> (8 * i));
}

int16_t DataFile::insert(QByteArray &data, Record &out, QList<QByteArray> &entries)
{
    beginWrite();
    // Checked before any change, so a full file leaves the bundle as it was.
    if (m_nextPosition > std::numeric_limits<uint32_t>::max())
        return Btrieve::StatusDiskFull; // every four-byte position is used
    const int keys = int(m_layout.keys().size());
    for (int i = 0; i < keys; ++i)
        if (m_layout.keys()[i].isAutoIncrement())
            assignAutoIncrement(i, data);
    out.position = uint32_t(m_nextPosition);
    out.data = data;
    // Every duplicate-allowing key starts with the same sequence, the record's insert order.
    out.sequences = sequenceBytes(m_nextSequence).repeated(m_sequenceSlots);
    QList<KeyValue> values(keys);
    entries.resize(keys);
    for (int i = 0; i < keys; ++i) {
        values[i] = keyValue(i, data);
        entries[i] = withSequence(i, values[i].encoded, out);
    }
    // Unique keys first: one whose value is taken undoes the entries before it.
    auto unique = [&](int i) { return m_sequenceSlot[i] < 0 && values[i].indexed; };
    for (int i = 0; i < keys; ++i) {
        // On a clash only the earlier unique entries are removed; no counter, position or record
        // has changed yet.
        if (unique(i) && !insertEntry(i, entries[i], out.position)) {
            for (int j = 0; j < i; ++j)
                if (unique(j))
                    m_keyStatements[j].remove.bind(1, entries[j]).run();
            return Btrieve::StatusDuplicateKey;
        }
    }
    // Adds 1 for each unique indexed key, done only after all of them have gone in.
    for (int i = 0; i < keys; ++i) {
        m_entries[i] += unique(i);
        m_uniques[i] += unique(i);
    }
    ++m_nextPosition;
    ++m_nextSequence;
    m_insertRecord.bind(1, qint64(out.position)).bind(2, out.data).bind(3, out.sequences).run();
    // Duplicate-allowing entries go through addEntry, which also keeps the distinct-value count.
    for (int i = 0; i < keys; ++i)
        if (m_sequenceSlot[i] >= 0 && values[i].indexed)
            addEntry(i, values[i].encoded, entries[i], out.position);
    ++m_records;
    // Invalidates running scans, which must search again to see the new record.
    ++m_generation;
    return Btrieve::StatusSuccess;
}

int16_t DataFile::update(const Record &old, const QByteArray &data, Record &out,
                         QList<QByteArray> &entries)
{
    beginWrite();
    const int keys = int(m_layout.keys().size());
    QList<KeyValue> before(keys), after(keys);
    QList<int> changed;
    // Every check runs before any write, so an error status leaves the file as it was. A key
    // counts as changed when its encoding or its inclusion differs.
    for (int i = 0; i < keys; ++i) {
        before[i] = keyValue(i, old.data);
        after[i] = keyValue(i, data);
        if (before[i].encoded == after[i].encoded && before[i].indexed == after[i].indexed)
            continue;
        if (!m_layout.keys()[i].isModifiable())
            return Btrieve::StatusKeyNotModifiable;
        // For a unique key the entry is the encoded value, so entryExists finds a clash.
        if (after[i].indexed && m_sequenceSlot[i] < 0 && entryExists(i, after[i].encoded))
            return Btrieve::StatusDuplicateKey;
        changed.append(i);
    }
    out.position = old.position;
    out.data = data;
    out.sequences = old.sequences;
    for (const int i : std::as_const(changed)) {
        if (before[i].indexed)
            removeEntry(i, before[i].encoded, withSequence(i, before[i].encoded, old));
        // a changed value goes behind the duplicates it joins
        if (const int slot = m_sequenceSlot[i]; slot >= 0)
            out.sequences.replace(slot * SequenceSize, SequenceSize,
                                  sequenceBytes(m_nextSequence++));
        if (after[i].indexed)
            addEntry(i, after[i].encoded, withSequence(i, after[i].encoded, out), out.position);
    }
    // The record row is rewritten even when no key changed.
    m_updateRecord.bind(1, qint64(out.position)).bind(2, out.data).bind(3, out.sequences).run();
    entries.resize(keys);
    // Entries are returned for every key, changed or not.
    for (int i = 0; i < keys; ++i)
        entries[i] = withSequence(i, after[i].encoded, out);
    ++m_generation;
    return Btrieve::StatusSuccess;
}

void DataFile::remove(const Record &old)
{
    beginWrite();
    // Entries are rebuilt from old's data and sequences, so old must be the stored record.
    for (int i = 0; i < m_layout.keys().size(); ++i) {
        const KeyValue value = keyValue(i, old.data);
        if (value.indexed)
            removeEntry(i, value.encoded, withSequence(i, value.encoded, old));
    }
    m_deleteRecord.bind(1, qint64(old.position)).run();
    --m_records;
    ++m_generation;
}

DataFile::Scan &DataFile::scanFor(uint32_t cursor, int keyIndex, Seek seek)
{
    const ScanId id{cursor, keyIndex, seek};
    auto it = m_scans.find(id);
    if (it != m_scans.end())
        return it->second;
    // Physical order scans the position column of records; key order scans the key table joined to
    // records.
    const QByteArray column = keyIndex < 0 ? "position" : "e.entry";
    QByteArray sql = keyIndex < 0
        ? "SELECT NULL, position, data FROM records WHERE position "
        : "SELECT e.entry, e.position, r.data FROM key" + QByteArray::number(keyIndex)
            + " AS e CROSS JOIN records AS r ON r.position = e.position WHERE e.entry ";
    sql += QByteArray(comparison(seek)).replace("%1", column);
    Scan scan;
    scan.statement = Statement(m_db, sql.constData());
    // The statement is cached under its cursor, key and seek until releaseCursor or the
    // destructor.
    return m_scans.emplace(id, std::move(scan)).first->second;
}

bool DataFile::readRow(Scan &scan, int keyIndex, Row &row)
{
    // When rows run out, the statement is reset and the scan stops running, so it is never
    // continued.
    if (!scan.statement.step()) {
        scan.statement.reset();
        scan.running = false;
        return false;
    }
    row.record.position = uint32_t(scan.statement.integer(1));
    row.record.data = scan.statement.blob(2);
    row.record.sequences.clear();
    checkWhole(row.record); // the scan ends with the rollback that follows
    if (keyIndex >= 0)
        row.entry = scan.last = scan.statement.blob(0);
    else
        row.entry.clear();
    // Recorded for both orders; continues() in advance compares it for physical scans and
    // scan.last for key scans.
    scan.lastPosition = row.record.position;
    return true;
}

bool DataFile::advance(uint32_t cursor, int keyIndex, Seek seek, const QByteArray &entry,
                       qint64 position, Row &row)
{
    m_lastUse = Clock::now();
    const bool ahead = forward(seek);
    auto continues = [&](const Scan &scan) {
        return scan.running && scan.generation == m_generation
            && (keyIndex < 0 ? position >= 0 && scan.lastPosition == position
                             : scan.last == entry);
    };
    // Going on from the last row of a running scan costs one step, not a search.
    if (seek == Seek::Greater || seek == Seek::Less) {
        // A Greater (Less) step from the row just returned continues a running scan of the same
        // direction, whether that scan began as strict or inclusive.
        for (const Seek same : {seek, ahead ? Seek::GreaterOrEqual : Seek::LessOrEqual}) {
            auto it = m_scans.find({cursor, keyIndex, same});
            if (it != m_scans.end() && continues(it->second))
                return readRow(it->second, keyIndex, row);
        }
    }
    Scan &scan = scanFor(cursor, keyIndex, seek);
    scan.statement.reset();
    if (keyIndex < 0)
        scan.statement.bind(1, position >= 0 ? position : ahead ? 0 : qint64(1) << 32);
    else
        scan.statement.bind(1, entry.isEmpty() && !ahead ? top() : entry);
    scan.generation = m_generation;
    scan.running = true;
    return readRow(scan, keyIndex, row);
}

bool DataFile::scan(uint32_t cursor, int keyIndex, Seek seek, const QByteArray &anchor, Row &row)
{
    return advance(cursor, keyIndex, seek, anchor, -1, row);
}

bool DataFile::step(uint32_t cursor, Seek seek, std::optional<uint32_t> anchor, Row &row)
{
    return advance(cursor, -1, seek, {}, anchor ? qint64(*anchor) : -1, row);
}

uint32_t DataFile::count(int keyIndex)
{
    // Outside a bundle, other processes may have committed, so the stored counters are reread.
    if (!m_inWrite)
        loadCounters();
    return keyIndex < 0 ? m_records : m_entries[keyIndex];
}

uint32_t DataFile::rank(int keyIndex, const QByteArray &entry, uint32_t position)
{
    // Counts rows strictly below; position is used only for physical order and entry only for
    // keys.
    Statement &rank = keyIndex < 0 ? m_rankRecords : m_keyStatements[keyIndex].rank;
    if (keyIndex < 0)
        rank.bind(1, qint64(position));
    else
        rank.bind(1, entry);
    // count(*) always returns one row, so the step's result needs no check.
    rank.step();
    const auto below = uint32_t(rank.integer(0));
    rank.reset();
    return below;
}

// n is zero-based: 0 gives the first row in entry or position order.
bool DataFile::nth(int keyIndex, uint32_t n, Row &row)
{
    Statement &nth = keyIndex < 0 ? m_nthRecord : m_keyStatements[keyIndex].nth;
    nth.bind(1, qint64(n));
    const bool found = nth.step();
    if (found) {
        row.record.position = uint32_t(nth.integer(1));
        // Physical order has no entry, so it is left empty.
        row.entry = keyIndex < 0 ? QByteArray() : nth.blob(0);
        row.record.data = nth.blob(2);
    }
    nth.reset();
    if (found)
        checkWhole(row.record);
    return found;
}

QByteArray DataFile::statistics()
{
    if (!m_inWrite)
        loadCounters();
    // Built from the record count and the distinct-value count of each key.
    return m_layout.statistics(m_records, m_uniques);
}

} // namespace RecordManager
