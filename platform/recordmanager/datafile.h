#pragma once

#include "platform/recordmanager/filelayout.h"
#include "platform/recordmanager/keycodec.h"
#include "platform/recordmanager/statement.h"

#include <chrono>
#include <map>
#include <optional>
#include <memory>

namespace RecordManager {

struct Record
{
    uint32_t position = 0;
    QByteArray data;
    QByteArray sequences; // per duplicate-allowing key: when its value was set
};

// One step of a scan: the index entry (none in physical order) and its record
// (whose sequences are left out).
struct Row
{
    QByteArray entry;
    Record record;
};

enum class Seek { Greater, GreaterOrEqual, Less, LessOrEqual };

// One data file: an SQLite database holding the records and one ordered
// index per key over the keys' byte-ordered encoding. Changes are grouped
// into bundles (one SQLite transaction each) that are committed after a
// short time, on close and when the process ends, so a crash leaves the file
// as it was after some whole number of operations.
class DataFile
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int32_t ApplicationId = 0x5456524D;
    static constexpr int FormatVersion = 1;
    static constexpr std::chrono::milliseconds BundleTime{1000};
    static constexpr std::chrono::milliseconds IdleTime{50};

    // Writes a new, empty data file (whole or not at all).
    static int16_t create(const QByteArray &path, const FileLayout &layout, bool overwrite);
    // Whether the bytes at the start of a file mark it as one of ours.
    static bool isOurs(int fd);
    // Opens the data file behind the path; fd stays the caller's.
    static int16_t open(const QByteArray &path, bool writable, std::unique_ptr<DataFile> &file);
    ~DataFile();

    const FileLayout &layout() const { return m_layout; }
    const KeyCodec &codec() const { return m_codec; }
    bool isWritable() const { return m_writable; }

    // The SQLite error of a bundle the timer could not commit (0: none).
    int failure() const { return m_failure; }
    void fail(int code) { m_failure = code; }
    // A bundle of changes is open.
    bool inWrite() const { return m_inWrite; }

    bool hasOwner();
    int ownerMode();
    bool ownerMatches(const QByteArray &name);
    void setOwner(const QByteArray &name, int mode);
    void clearOwner();

    bool record(uint32_t position, Record &out);
    // The index entry of a record for a key, whether or not the key's null
    // flags leave the record out of the index.
    QByteArray entry(int keyIndex, const Record &record) const;
    // The entry bound that a search for a key value starts from.
    QByteArray bound(int keyIndex, const char *keyValue, Seek seek) const;
    // The next row of the cursor's scan of a key after (before, at) an index
    // entry, an empty one meaning from the first (last) entry; continues a
    // running scan where it can.
    bool scan(uint32_t cursor, int keyIndex, Seek seek, const QByteArray &anchor, Row &row);
    // The same in physical order, after (before) a position.
    bool step(uint32_t cursor, Seek seek, std::optional<uint32_t> anchor, Row &row);
    // Records (keyIndex -1) or entries of a key.
    uint32_t count(int keyIndex);
    // How many are below an entry, or (keyIndex -1) below a position.
    uint32_t rank(int keyIndex, const QByteArray &entry, uint32_t position);
    bool nth(int keyIndex, uint32_t n, Row &row);
    QByteArray statistics();

    // Both give the record's index entry for every key.
    int16_t insert(QByteArray &data, Record &out, QList<QByteArray> &entries);
    int16_t update(const Record &old, const QByteArray &data, Record &out,
                   QList<QByteArray> &entries);
    void remove(const Record &old);

    void commit();
    // Undoes the open bundle after a storage error.
    void rollback();
    // Called now and then: commits a bundle that is old enough and ends
    // idle scans, so that other processes are not held up.
    void tick(Clock::time_point now);
    void releaseCursor(uint32_t cursor);


private:
    struct KeyStatements;
    struct Scan;
    using ScanId = std::tuple<uint32_t, int, Seek>;

    DataFile(sqlite3 *db, bool writable);
    void load();
    void prepare();
    void beginWrite();
    void loadCounters();
    void saveCounters();
    void endScans();
    QByteArray meta(const char *name);
    void setMeta(const char *name, const QByteArray &value);
    void setMeta(const char *name, qint64 value);
    // A record's key value encoded, and whether the key's null flags leave
    // it in the index.
    struct KeyValue
    {
        QByteArray encoded;
        bool indexed = false;
    };
    KeyValue keyValue(int keyIndex, const QByteArray &data) const;
    QByteArray withSequence(int keyIndex, const QByteArray &encoded, const Record &record) const;
    bool entryExists(int keyIndex, const QByteArray &entry);
    bool valueExists(int keyIndex, const QByteArray &encoded);
    bool insertEntry(int keyIndex, const QByteArray &entry, uint32_t position);
    void addEntry(int keyIndex, const QByteArray &encoded, const QByteArray &entry,
                  uint32_t position);
    void removeEntry(int keyIndex, const QByteArray &encoded, const QByteArray &entry);
    void assignAutoIncrement(int keyIndex, QByteArray &data);
    Scan &scanFor(uint32_t cursor, int keyIndex, Seek seek);
    bool readRow(Scan &scan, int keyIndex, Row &row);
    // StorageError for a record shorter than the layout's fixed part, which
    // only a damaged file holds (its keys would be read past its end).
    void checkWhole(const Record &record) const;
    bool advance(uint32_t cursor, int keyIndex, Seek seek, const QByteArray &entry,
                 qint64 position, Row &row);

    sqlite3 *m_db;
    bool m_writable;
    FileLayout m_layout;
    KeyCodec m_codec{m_layout};
    QList<int> m_sequenceSlot; // per key: its slot in Record::sequences, -1 for unique keys
    int m_sequenceSlots = 0;
    std::vector<KeyStatements> m_keyStatements;
    Statement m_selectRecord, m_insertRecord, m_updateRecord, m_deleteRecord;
    Statement m_selectMeta, m_upsertMeta, m_deleteMeta, m_rankRecords,
        m_nthRecord;
    std::map<ScanId, Scan> m_scans;

    bool m_inWrite = false;
    int m_failure = 0;   // the SQLite error of a bundle that could not be committed
    Clock::time_point m_bundleStart, m_lastUse;
    uint64_t m_generation = 0;
    uint64_t m_nextPosition = 1, m_nextSequence = 1;
    uint32_t m_records = 0;
    QList<uint32_t> m_entries, m_uniques;
};

} // namespace RecordManager
