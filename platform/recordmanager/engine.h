#pragma once

#include "platform/recordmanager/btrcall.h"
#include "platform/recordmanager/datafile.h"

#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sys/types.h>
#include <thread>

namespace RecordManager {

// A client: the default one of plain calls, or one a client id block names.
struct ClientKey
{
    bool named = false;
    std::array<char, Btrieve::ClientIdSize> id{};

    static ClientKey of(const void *clientId);
    auto operator<=>(const ClientKey &) const = default;
};

// A data file opened by this process: its storage, and the descriptor that
// holds the whole-file lock (shared, or exclusive for an exclusive open) and
// the record locks other processes see.
struct OpenFile
{
    std::unique_ptr<DataFile> data;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    bool exclusive = false;
    int users = 0;
    std::map<uint32_t, uint32_t> recordLocks; // position -> cursor holding the lock

    ~OpenFile();
};

// What a position block stands for: one open of a file, with its currency.
struct Cursor
{
    uint32_t id = 0;
    OpenFile *file = nullptr;
    ClientKey client;
    bool readOnly = false;
    bool ownerGiven = false;

    // the current record, as it was read (for update, delete, position)
    bool hasCurrent = false;
    Record current;
    // where the step operations go on from
    bool hasPhysical = false;
    uint32_t physical = 0;
    // where the get operations go on from: a key and an index entry
    int logicalKey = -1;
    QByteArray logicalEntry;

    bool hasSingleLock = false;
    uint32_t singleLock = 0;
    std::set<uint32_t> multipleLocks;
};

// One record manager call, decoded.
struct Call
{
    uint16_t operation = 0; // without biases
    uint16_t lockBias = 0;
    bool keyOnly = false;
    char *posBlock = nullptr;
    char *data = nullptr;
    uint32_t *dataLength = nullptr;
    char *key = nullptr;
    uint8_t keyLength = 0;
    int8_t keyNumber = 0;
    ClientKey client;
};

// The process's record manager: every open file and cursor, the clients'
// callbacks, and the thread that commits bundles of changes in time.
class Engine
{
public:
    static Engine &instance();
    ~Engine();

    int16_t call(uint16_t operation, void *posBlock, void *dataBuffer, uint32_t *dataLength,
                 void *keyBuffer, uint8_t keyLength, int8_t keyNumber, const void *clientId);
    int16_t setCallback(uint16_t action, BTRCALLBACKFUNC callback, BTRCALLBACKFUNC *previous,
                        void *userData, void **previousUserData, const void *clientId);

    // Status of an operation that waits for a record another process locked.
    static constexpr int16_t WaitForLock = -1;

private:
    struct Callback
    {
        BTRCALLBACKFUNC function = nullptr;
        void *userData = nullptr;
    };

    Engine() = default;
    int16_t dispatch(Call &call);
    int16_t dispatchCursor(Call &call, Cursor &cursor);
    Cursor *cursorOf(const char *posBlock);

    int16_t open(Call &call);
    int16_t openFile(const QByteArray &path, bool exclusive, OpenFile *&file);
    int16_t create(Call &call);
    int16_t close(Cursor &cursor);
    void closeWhere(const std::function<bool(const Cursor &)> &which);
    int16_t insert(Call &call, Cursor &cursor);
    int16_t update(Call &call, Cursor &cursor);
    int16_t remove(Call &call, Cursor &cursor);
    int16_t get(Call &call, Cursor &cursor);
    int16_t step(Call &call, Cursor &cursor);
    int16_t stat(Call &call, Cursor &cursor);
    int16_t getPosition(Call &call, Cursor &cursor);
    int16_t getDirect(Call &call, Cursor &cursor);
    int16_t getByPercentage(Call &call, Cursor &cursor);
    int16_t findPercentage(Call &call, Cursor &cursor);
    int16_t setOwner(Call &call, Cursor &cursor);
    int16_t clearOwner(Cursor &cursor);
    int16_t unlock(Call &call, Cursor &cursor);
    int16_t extended(Call &call, Cursor &cursor);
    int16_t getChunk(Call &call, Cursor &cursor);
    int16_t updateChunk(Call &call, Cursor &cursor);

    int16_t keyIndexOf(const Call &call, Cursor &cursor, int &keyIndex, bool allowNone) const;
    int16_t anchorOf(Cursor &cursor, int keyIndex, QByteArray &anchor) const;
    int16_t checkLength(const Call &call, const Cursor &cursor, uint32_t length) const;
    int16_t reread(Cursor &cursor, Record &record) const;
    int16_t deliver(Call &call, Cursor &cursor, int keyIndex, const Row &row);
    void setCurrency(Cursor &cursor, int keyIndex, const Row &row) const;
    void writeKey(Call &call, const Cursor &cursor, int keyIndex, const QByteArray &data) const;

    int16_t lockRecord(Cursor &cursor, uint32_t position, uint16_t bias);
    void releaseLock(Cursor &cursor, uint32_t position);
    void releaseLocks(Cursor &cursor);
    bool lockedByOther(const Cursor &cursor, uint32_t position) const;

    void startTimer();
    void runTimer();

    std::mutex m_mutex;
    std::map<uint32_t, std::unique_ptr<Cursor>> m_cursors;
    std::vector<std::unique_ptr<OpenFile>> m_files;
    std::map<ClientKey, Callback> m_callbacks;
    uint32_t m_nextCursor = 1;
    std::thread m_timer;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

} // namespace RecordManager
