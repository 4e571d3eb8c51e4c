/*
 * Serves record-manager calls for the whole process through one Engine, whose mutex is shared by
 * every call, the callback table and the commit timer. call() splits the operation code into a
 * lock bias, a key-only flag and the operation itself. dispatch() then handles file-level
 * operations directly and sends everything else to a Cursor found through the caller's position
 * block. Cursors in one process share an OpenFile per device and inode, which holds the descriptor
 * carrying the whole-file flock and the per-record byte locks, while the DataFile does the storage
 * work and throws StorageError, which dispatch() turns into a status and a rollback. When another
 * process holds a record lock and the caller asked to wait, call() drops the mutex, asks the
 * client's callback, sleeps and dispatches again.
 */
#include "platform/recordmanager/engine.h"

#include "platform/recordmanager/extendedget.h"
#include "platform/recordmanager/ownername.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordManager {

using namespace Btrieve;

namespace {

// The four bytes an open position block starts with; cursorOf() reads the cursor id from the four
// bytes right after them.
constexpr char PositionMagic[4] = {'T', 'R', 'M', '1'};
// Record locks are byte locks this far into the file, clear of SQLite's own.
constexpr off_t RecordLockBase = off_t(1) << 40;
// Pause between retries in call() while another process holds a record lock that the caller asked
// to wait for.
constexpr auto WaitInterval = std::chrono::milliseconds(20);
// Longest wait of the timer thread between two rounds of DataFile::tick() calls.
constexpr auto TimerInterval = std::chrono::milliseconds(10);
// A chunk descriptor starts with the record position, the subfunction and the chunk count, four
// bytes each.
constexpr int ChunkHeaderSize = 12;
// Each chunk entry takes twelve bytes; getChunk() and updateChunk() read its offset at byte 0 and
// its length at byte 4.
constexpr int ChunkSize = 12;
// The percentage value that stands for every record in the order, so 5000 stands for half of them.
constexpr uint16_t MaxPercentage = 10000;

// Only these operations may carry a lock bias; call() rejects a bias on any other operation.
bool isReadOperation(uint16_t operation)
{
    return (operation >= OpGetEqual && operation <= OpGetLast) || operation == OpGetDirect
        || operation == OpStepNext || (operation >= OpStepFirst && operation <= OpStepPreviousExtended)
        || operation == OpGetByPercentage;
}

// The mask keeps SQLite's primary result code, so an extended busy or locked code still maps to
// StatusFileLocked; any unlisted code becomes an I/O error.
int16_t storageStatus(int code)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StatusFileLocked;
    case SQLITE_FULL:
        return StatusDiskFull;
    case SQLITE_READONLY:
        return StatusAccessDenied;
    default:
        return StatusIoError;
    }
}

// The key buffer holds the path, ending at the first NUL or at keyLength, whichever comes first;
// an empty path or one longer than MaxPathLength is refused.
int16_t readPath(const Call &call, QByteArray &path)
{
    path = QByteArray(call.key, int(strnlen(call.key, call.keyLength)));
    if (path.isEmpty() || path.size() > MaxPathLength)
        return StatusInvalidFileName;
    return StatusSuccess;
}

// Maps errno from stat or open to a status; any value not listed becomes StatusIoError.
int16_t openError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return StatusFileNotFound;
    case EACCES:
    case EPERM:
        return StatusPermissionError;
    case EISDIR:
        return StatusInvalidFileName;
    default:
        return StatusIoError;
    }
}

// Whether the owner name opens the file; without it, a file whose owner
// allows it is read, read-only.
int16_t checkOwner(DataFile &data, const QByteArray &owner, bool &ownerGiven, bool &readOnly)
{
    // A file without an owner opens with no check. With an owner, a matching name sets ownerGiven.
    // A missing name gets through only when ownerMode is 1, and then readOnly is forced. A wrong
    // name is refused in every mode, so mode 1 with a bad name fails, while mode 1 with no name
    // opens read-only.
    if (!data.hasOwner())
        return StatusSuccess;
    ownerGiven = !owner.isEmpty() && data.ownerMatches(owner);
    if (!ownerGiven && (!owner.isEmpty() || data.ownerMode() != 1))
        return StatusInvalidOwner;
    readOnly = readOnly || !ownerGiven;
    return StatusSuccess;
}

// Describes the one-byte range for a record: position 7 locks byte RecordLockBase + 7, so each
// 32-bit position has its own byte.
struct flock recordLock(short type, uint32_t position)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = RecordLockBase + position;
    lock.l_len = 1;
    return lock;
}

} // namespace

// A null client id gives the default unnamed key, so all callers without an id share one callback
// slot and are treated as one client by reset; otherwise exactly id.size() bytes are copied from
// the id.
ClientKey ClientKey::of(const void *clientId)
{
    ClientKey key;
    if (clientId) {
        key.named = true;
        memcpy(key.id.data(), clientId, key.id.size());
    }
    return key;
}

// The data object goes first, then the descriptor is closed, which releases the flock and the
// record byte locks taken through it. Destroying an OpenFile is how close() and failed opens give
// up a file.
OpenFile::~OpenFile()
{
    data.reset();
    if (fd >= 0)
        ::close(fd);
}

// A function-local static, so the one engine is built on first use and is initialized only once
// even if threads reach it together.
Engine &Engine::instance()
{
    static Engine engine;
    return engine;
}

// Stopping is set under the mutex so the timer cannot miss it between its check and its wait. The
// thread is joined before any file closes, because it ticks every file in m_files.
Engine::~Engine()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_timer.joinable())
        m_timer.join();
    // With the timer gone, every remaining cursor is closed, and each file is committed and
    // dropped when its last cursor goes.
    std::lock_guard lock(m_mutex);
    closeWhere([](const Cursor &) { return true; });
}

int16_t Engine::call(uint16_t operation, void *posBlock, void *dataBuffer, uint32_t *dataLength,
                     void *keyBuffer, uint8_t keyLength, int8_t keyNumber, const void *clientId)
{
    // All four buffers are required, even by operations that read only some of them.
    if (!posBlock || !dataBuffer || !dataLength || !keyBuffer)
        return StatusInvalidOperation;
    Call call;
    call.operation = operation;
    // The hundreds carry the lock bias and the rest is the operation, so 100·b + n becomes bias
    // 100·b and operation n.
    if (operation >= SingleWaitLock) {
        call.lockBias = operation / 100 * 100;
        call.operation = operation % 100;
    }
    // Operations shifted by GetKeyBias are the get-key forms: they move the cursor and return the
    // key like the plain get, but copy no record.
    if (call.operation >= OpGetEqual + GetKeyBias && call.operation <= OpGetLast + GetKeyBias) {
        call.keyOnly = true;
        call.operation -= GetKeyBias;
    }
    // Biases above MultipleNoWaitLock do not exist, and only read operations may lock.
    if (call.lockBias > MultipleNoWaitLock
        || (call.lockBias && !isReadOperation(call.operation)))
        return StatusInvalidOperation;
    call.posBlock = static_cast<char *>(posBlock);
    call.data = static_cast<char *>(dataBuffer);
    call.dataLength = dataLength;
    call.key = static_cast<char *>(keyBuffer);
    call.keyLength = keyLength;
    call.keyNumber = keyNumber;
    call.client = ClientKey::of(clientId);
    // Each pass takes the mutex afresh, so other threads can run while this one waits for a record
    // held elsewhere.
    for (;;) {
        std::unique_lock lock(m_mutex);
        const int16_t status = dispatch(call);
        if (status != WaitForLock)
            return status;
        // Another process holds the record: wait outside the lock.
        const Callback callback = m_callbacks[call.client];
        lock.unlock();
        if (callback.function && callback.function(operation, callback.userData) != 0)
            return StatusRecordLocked;
        std::this_thread::sleep_for(WaitInterval);
    }
}

int16_t Engine::setCallback(uint16_t action, BTRCALLBACKFUNC callback,
                            BTRCALLBACKFUNC *previous, void *userData, void **previousUserData,
                            const void *clientId)
{
    // Works on the slot of the caller's client key, creating an empty slot on first use. The
    // previous function and data are reported before the action is checked, so even a rejected
    // action fills them in. Action 1 installs the callback and action 2 clears it.
    std::lock_guard lock(m_mutex);
    Callback &current = m_callbacks[ClientKey::of(clientId)];
    if (previous)
        *previous = current.function;
    if (previousUserData)
        *previousUserData = current.userData;
    if (action == 1)
        current = {callback, userData};
    else if (action == 2)
        current = {};
    else
        return StatusInvalidOperation;
    return StatusSuccess;
}

int16_t Engine::dispatch(Call &call)
{
    // Open, create, stop and reset need no cursor: stop closes every cursor of every client, while
    // reset closes only the caller's. Every other operation needs a live cursor named by the
    // position block.
    switch (call.operation) {
    case OpOpen:
        return open(call);
    case OpCreate:
        return create(call);
    case OpStop:
        closeWhere([](const Cursor &) { return true; });
        return StatusSuccess;
    case OpReset:
        closeWhere([&](const Cursor &cursor) { return cursor.client == call.client; });
        return StatusSuccess;
    default:
        break;
    }
    Cursor *cursor = cursorOf(call.posBlock);
    if (!cursor)
        return StatusFileNotOpen;
    DataFile &file = *cursor->file->data;
    // changes of earlier operations waiting in the bundle
    const bool pending = file.inWrite();
    // Storage failures come as exceptions from the DataFile. Statuses from the checks made before
    // any write come back as plain returns and leave the file's open write untouched.
    try {
        return dispatchCursor(call, *cursor);
    } catch (const StorageError &error) {
        // the rollback loses the earlier operations' changes too: say so from now on
        if (pending)
            file.fail(error.code);
        // The rollback runs whether or not earlier changes were pending, so a failed operation
        // leaves none of its own partial changes behind.
        file.rollback();
        return storageStatus(error.code);
    }
}

int16_t Engine::dispatchCursor(Call &call, Cursor &cursor)
{
    // A file marked failed by dispatch() answers every operation except close with its stored
    // failure, so a cursor can still be closed and release its locks.
    if (const int failure = cursor.file->data->failure(); failure && call.operation != OpClose)
        return storageStatus(failure);
    switch (call.operation) {
    case OpClose:
        return close(cursor);
    case OpInsert:
        return insert(call, cursor);
    case OpUpdate:
        return update(call, cursor);
    case OpDelete:
        return remove(call, cursor);
    case OpGetEqual: case OpGetNext: case OpGetPrevious: case OpGetGreater:
    case OpGetGreaterOrEqual: case OpGetLess: case OpGetLessOrEqual: case OpGetFirst:
    case OpGetLast:
        return get(call, cursor);
    case OpStat:
        return stat(call, cursor);
    case OpGetPosition:
        return getPosition(call, cursor);
    case OpGetDirect:
        // Get-direct with the chunk key number reads chunks of a record instead of the whole
        // record.
        return call.keyNumber == ChunkKeyNumber ? getChunk(call, cursor) : getDirect(call, cursor);
    case OpStepNext: case OpStepFirst: case OpStepLast: case OpStepPrevious:
        return step(call, cursor);
    case OpUnlock:
        return unlock(call, cursor);
    case OpSetOwner:
        return setOwner(call, cursor);
    case OpClearOwner:
        return clearOwner(cursor);
    case OpGetNextExtended: case OpGetPreviousExtended: case OpStepNextExtended:
    case OpStepPreviousExtended:
        return extended(call, cursor);
    case OpGetByPercentage:
        return getByPercentage(call, cursor);
    case OpFindPercentage:
        return findPercentage(call, cursor);
    case OpUpdateChunk:
        return updateChunk(call, cursor);
    default:
        return StatusInvalidOperation;
    }
}

Cursor *Engine::cursorOf(const char *posBlock)
{
    // A block that does not start with the magic, or whose id names a cursor that has been closed,
    // yields null. The callers turn that into StatusFileNotOpen, and open() accepts such a block
    // for a new cursor.
    if (memcmp(posBlock, PositionMagic, sizeof PositionMagic) != 0)
        return nullptr;
    const auto it = m_cursors.find(readU32(posBlock + sizeof PositionMagic));
    return it == m_cursors.end() ? nullptr : it->second.get();
}

// ---- files -------------------------------------------------------------

int16_t Engine::open(Call &call)
{
    // A block that already names a live cursor cannot be opened over. The open mode comes in the
    // key number: read-only sets readOnly, exclusive also asks for the whole-file exclusive lock,
    // and the other modes open normally.
    if (cursorOf(call.posBlock))
        return StatusNotAllowed;
    QByteArray path;
    if (const int16_t status = readPath(call, path))
        return status;
    bool readOnly = false;
    switch (call.keyNumber) {
    case OpenNormal: case OpenAccelerated: case OpenVerify: case OpenExclusive:
        break;
    case OpenReadOnly:
        readOnly = true;
        break;
    default:
        return StatusInvalidKeyNumber;
    }
    const bool exclusive = call.keyNumber == OpenExclusive;
    OpenFile *file = nullptr;
    if (const int16_t status = openFile(path, exclusive, file))
        return status;
    bool ownerGiven = false;
    int16_t status = StatusSuccess;
    // The owner check reads the file and may throw; the exception becomes a status like any other
    // storage error.
    try {
        status = checkOwner(*file->data, OwnerName::read(call.data, *call.dataLength),
                            ownerGiven, readOnly);
    } catch (const StorageError &error) {
        status = storageStatus(error.code);
    }
    // A file with no users was opened by this very call, so it is dropped again, which closes its
    // descriptor and frees its flock. A file shared with other cursors stays open.
    if (status != StatusSuccess) {
        if (file->users == 0)
            std::erase_if(m_files, [&](const auto &f) { return f.get() == file; });
        return status;
    }
    // The cursor id goes into the position block after the magic so that later calls find the
    // cursor again; ids come from a rising counter.
    auto cursor = std::make_unique<Cursor>();
    cursor->id = m_nextCursor++;
    cursor->file = file;
    cursor->client = call.client;
    // A file opened without write access makes every cursor on it read-only, whatever mode was
    // asked for.
    cursor->readOnly = readOnly || !file->data->isWritable();
    cursor->ownerGiven = ownerGiven;
    ++file->users;
    // Once any cursor has opened the file exclusive, openFile() refuses all further opens of it
    // until the file is dropped.
    file->exclusive = file->exclusive || exclusive;
    memcpy(call.posBlock, PositionMagic, sizeof PositionMagic);
    writeU32(call.posBlock + sizeof PositionMagic, cursor->id);
    m_cursors.emplace(cursor->id, std::move(cursor));
    return StatusSuccess;
}

int16_t Engine::openFile(const QByteArray &path, bool exclusive, OpenFile *&file)
{
    // A file open here already is found without opening it again: closing a
    // descriptor of it would drop every lock SQLite holds on it in this process.
    struct stat st;
    // Matching by device and inode finds the file even when it is reached under another path.
    if (::stat(path.constData(), &st) != 0)
        return openError(errno);
    for (const auto &known : m_files) {
        if (known->device == st.st_dev && known->inode == st.st_ino) {
            // An exclusive opener blocks everyone else, and a file already open here cannot be
            // turned exclusive.
            if (known->exclusive)
                return StatusFileLocked;
            if (exclusive)
                return StatusIncompatibleMode;
            file = known.get();
            return StatusSuccess;
        }
    }
    // Opens read-write and falls back to read-only when permissions or a read-only filesystem
    // forbid writing; writable then tells DataFile how to open the file.
    bool writable = true;
    int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        writable = false;
    }
    if (fd < 0)
        return openError(errno);
    // Directories and other non-regular files are refused before anything reads them.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return StatusInvalidFileName;
    }
    // From here on, every early return destroys opened, whose destructor closes fd.
    auto opened = std::make_unique<OpenFile>();
    opened->fd = fd;
    opened->device = st.st_dev;
    opened->inode = st.st_ino;
    // Files of any other kind are only looked at, never opened for writing.
    if (!DataFile::isOurs(fd))
        return StatusNotRecordManagerFile;
    // The whole-file flock does not block. An exclusive request fails if any other descriptor
    // holds a flock on the file, and a shared one fails if the file is held exclusive. The flock
    // lasts as long as the descriptor, so it covers all cursors on the file.
    if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return exclusive ? StatusIncompatibleMode : StatusFileLocked;
    if (const int16_t status = DataFile::open(path, writable, opened->data))
        return status;
    file = opened.get();
    m_files.push_back(std::move(opened));
    // The commit timer starts with the first file and keeps running until the engine is destroyed.
    startTimer();
    return StatusSuccess;
}

int16_t Engine::create(Call &call)
{
    QByteArray path;
    // The path from the key buffer and the layout from the data buffer are both checked before the
    // filesystem is touched.
    if (const int16_t status = readPath(call, path))
        return status;
    FileLayout layout;
    if (const int16_t status = layout.parse(call.data, *call.dataLength))
        return status;
    // A file in use, here or by another process, is not replaced.
    struct stat st;
    if (::stat(path.constData(), &st) == 0) {
        for (const auto &known : m_files)
            if (known->device == st.st_dev && known->inode == st.st_ino)
                return StatusFileLocked;
        // Probing with an exclusive flock detects any other holder, shared or exclusive; closing
        // the probe descriptor drops the probe's own lock at once.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const bool busy = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        if (busy)
            return StatusFileLocked;
    }
    return DataFile::create(path, layout, call.keyNumber != -1);
}

int16_t Engine::close(Cursor &cursor)
{
    // Locks are released first, while the cursor still exists. Erasing it from m_cursors destroys
    // the Cursor, so only the saved file pointer is used after that.
    releaseLocks(cursor);
    OpenFile *file = cursor.file;
    file->data->releaseCursor(cursor.id);
    m_cursors.erase(cursor.id);
    // Other cursors still use the file, so it stays open as it is.
    if (--file->users > 0)
        return StatusSuccess;
    // The last user commits what is left. A file that failed earlier still reports that failure
    // even if this commit succeeds, and a failing commit is rolled back and reported instead.
    int16_t status = file->data->failure() ? storageStatus(file->data->failure()) : StatusSuccess;
    try {
        file->data->commit();
    } catch (const StorageError &error) {
        file->data->rollback();
        status = storageStatus(error.code);
    }
    // Dropping the OpenFile closes its descriptor and so releases the flock.
    std::erase_if(m_files, [&](const auto &f) { return f.get() == file; });
    return status;
}

void Engine::closeWhere(const std::function<bool(const Cursor &)> &which)
{
    // Cursors are collected first because close() erases from m_cursors, which would break a loop
    // running over it.
    std::vector<Cursor *> closing;
    for (const auto &[id, cursor] : m_cursors)
        if (which(*cursor))
            closing.push_back(cursor.get());
    for (Cursor *cursor : closing)
        close(*cursor);
}

// ---- shared steps ------------------------------------------------------------

int16_t Engine::keyIndexOf(const Call &call, Cursor &cursor, int &keyIndex, bool allowNone) const
{
    // With allowNone, NoCurrencyChange gives index -1: the operation keeps no key path and returns
    // no key. Otherwise the key number must name a key, and the key buffer must be at least as
    // long as that key, because the key value is written back into it.
    if (allowNone && call.keyNumber == NoCurrencyChange) {
        keyIndex = -1;
        return StatusSuccess;
    }
    const FileLayout &layout = cursor.file->data->layout();
    keyIndex = layout.keyIndex(call.keyNumber);
    if (keyIndex < 0)
        return StatusInvalidKeyNumber;
    if (call.keyLength < layout.keys()[keyIndex].length)
        return StatusKeyBufferTooShort;
    return StatusSuccess;
}

int16_t Engine::anchorOf(Cursor &cursor, int keyIndex, QByteArray &anchor) const
{
    // On the same key path as the last logical move, the walk goes on from the stored entry, which
    // survives a delete.
    if (cursor.logicalKey == keyIndex) {
        anchor = cursor.logicalEntry;
        return StatusSuccess;
    }
    // another key path: go on from the current record's place in it
    if (cursor.hasCurrent) {
        // The stored copy gives the current key values. If the record is gone, the cursor's own
        // copy is used, so there is still an anchor.
        DataFile &file = *cursor.file->data;
        Record stored;
        anchor = file.entry(keyIndex, file.record(cursor.current.position, stored)
                                          ? stored : cursor.current);
        return StatusSuccess;
    }
    // With no current record, a logical position on another key cannot be carried over, while
    // having no position at all is plain invalid positioning.
    return cursor.logicalKey >= 0 ? StatusDifferentKeyNumber : StatusInvalidPositioning;
}

int16_t Engine::checkLength(const Call &call, const Cursor &cursor, uint32_t length) const
{
    // With a record length of 100, variable-length files accept 150 but not 99, and fixed-length
    // files accept exactly 100.
    const FileLayout &layout = cursor.file->data->layout();
    const bool fits = layout.variableRecords() ? length >= layout.recordLength()
                                             : length == layout.recordLength();
    return fits ? StatusSuccess : StatusDataBufferTooShort;
}

int16_t Engine::reread(Cursor &cursor, Record &record) const
{
    // Someone else changed or deleted the record since this cursor read it.
    if (!cursor.file->data->record(cursor.current.position, record)
        || record.data != cursor.current.data)
        return StatusConflict;
    return StatusSuccess;
}

void Engine::setCurrency(Cursor &cursor, int keyIndex, const Row &row) const
{
    // Sets both currencies: the physical one used by steps and the logical one on keyIndex.
    // keyIndex -1, as steps use, clears the logical entry, so a later key-based next or previous
    // rebuilds it through anchorOf().
    cursor.hasCurrent = true;
    cursor.current = row.record;
    cursor.hasPhysical = true;
    cursor.physical = row.record.position;
    cursor.logicalKey = keyIndex;
    cursor.logicalEntry = keyIndex >= 0 ? row.entry : QByteArray();
}

void Engine::writeKey(Call &call, const Cursor &cursor, int keyIndex, const QByteArray &data) const
{
    // Copies the key's value from the record into the key buffer; keyIndexOf() has already checked
    // the buffer against the key length.
    const KeyDefinition &key = cursor.file->data->layout().keys()[keyIndex];
    const QByteArray value = KeyCodec::value(key, data.constData());
    memcpy(call.key, value.constData(), size_t(value.size()));
}

int16_t Engine::deliver(Call &call, Cursor &cursor, int keyIndex, const Row &row)
{
    // Currency and the key are set before the data is copied, so a buffer that is too short still
    // leaves the cursor on the record and receives as much data as fits, with
    // StatusDataBufferTooShort. Get-key calls stop after the key.
    setCurrency(cursor, keyIndex, row);
    if (keyIndex >= 0)
        writeKey(call, cursor, keyIndex, row.record.data);
    if (call.keyOnly)
        return StatusSuccess;
    const QByteArray &data = row.record.data;
    const uint32_t length = qMin<uint32_t>(*call.dataLength, uint32_t(data.size()));
    memcpy(call.data, data.constData(), length);
    *call.dataLength = length;
    return length < uint32_t(data.size()) ? StatusDataBufferTooShort : StatusSuccess;
}

// ---- changes ------------------------------------------------------------------

int16_t Engine::insert(Call &call, Cursor &cursor)
{
    // Key number NoCurrencyChange inserts without moving the cursor; otherwise the new record
    // becomes current on that key.
    if (cursor.readOnly)
        return StatusAccessDenied;
    int keyIndex = -1;
    if (const int16_t status = keyIndexOf(call, cursor, keyIndex, true))
        return status;
    if (const int16_t status = checkLength(call, cursor, *call.dataLength))
        return status;
    QByteArray data(call.data, qsizetype(*call.dataLength));
    Record record;
    QList<QByteArray> entries;
    // DataFile::insert may change data, for example by filling autoincrement fields, and reports
    // the stored record and its entry for every key.
    if (const int16_t status = cursor.file->data->insert(data, record, entries))
        return status;
    memcpy(call.data, data.constData(), size_t(data.size())); // with its autoincrement values
    if (keyIndex >= 0) {
        setCurrency(cursor, keyIndex, {entries[keyIndex], record});
        writeKey(call, cursor, keyIndex, record.data);
    }
    return StatusSuccess;
}

int16_t Engine::update(Call &call, Cursor &cursor)
{
    // Checks go from the cheapest to the one that reads the file: access, currency, key, length,
    // locks held by others, then the stored copy.
    if (cursor.readOnly)
        return StatusAccessDenied;
    if (!cursor.hasCurrent)
        return StatusInvalidPositioning;
    int keyIndex = -1;
    if (const int16_t status = keyIndexOf(call, cursor, keyIndex, true))
        return status;
    if (const int16_t status = checkLength(call, cursor, *call.dataLength))
        return status;
    const uint32_t position = cursor.current.position;
    if (lockedByOther(cursor, position))
        return StatusRecordLocked;
    Record old;
    if (const int16_t status = reread(cursor, old))
        return status;
    Record record;
    QList<QByteArray> entries;
    const QByteArray data(call.data, qsizetype(*call.dataLength));
    if (const int16_t status = cursor.file->data->update(old, data, record, entries))
        return status;
    // The cursor's copy is refreshed even without a key, so the next reread() compares against
    // what was just written.
    cursor.current = record;
    if (keyIndex >= 0) {
        setCurrency(cursor, keyIndex, {entries[keyIndex], record});
        writeKey(call, cursor, keyIndex, record.data);
    }
    // A single lock on the updated record ends with the update; multiple locks stay until they are
    // unlocked.
    if (cursor.hasSingleLock && cursor.singleLock == position)
        releaseLock(cursor, position);
    return StatusSuccess;
}

int16_t Engine::remove(Call &, Cursor &cursor)
{
    // Deleting needs write access and a current record that nobody else has locked or changed
    // since this cursor read it.
    if (cursor.readOnly)
        return StatusAccessDenied;
    if (!cursor.hasCurrent)
        return StatusInvalidPositioning;
    const uint32_t position = cursor.current.position;
    if (lockedByOther(cursor, position))
        return StatusRecordLocked;
    Record old;
    if (const int16_t status = reread(cursor, old))
        return status;
    cursor.file->data->remove(old);
    // The anchors stay, so next and previous go on from where it was.
    cursor.hasCurrent = false;
    // Deleting ends any lock this cursor held on the record, single or multiple.
    releaseLock(cursor, position);
    return StatusSuccess;
}

// ---- reads ---------------------------------------------------------------------

int16_t Engine::get(Call &call, Cursor &cursor)
{
    // Each get turns its key buffer into a bound entry and a seek direction for DataFile::scan;
    // next and previous start from anchorOf() instead. First scans Greater and last scans Less,
    // both from an empty anchor, so they reach the two ends of the key order.
    int keyIndex = -1;
    if (const int16_t status = keyIndexOf(call, cursor, keyIndex, false))
        return status;
    DataFile &file = *cursor.file->data;
    QByteArray anchor;
    Seek seek = Seek::Greater;
    switch (call.operation) {
    case OpGetEqual:
        anchor = file.bound(keyIndex, call.key, seek = Seek::GreaterOrEqual);
        break;
    case OpGetNext:
    case OpGetPrevious:
        if (const int16_t status = anchorOf(cursor, keyIndex, anchor))
            return status;
        seek = call.operation == OpGetNext ? Seek::Greater : Seek::Less;
        break;
    case OpGetGreater:
        anchor = file.bound(keyIndex, call.key, seek = Seek::Greater);
        break;
    case OpGetGreaterOrEqual:
        anchor = file.bound(keyIndex, call.key, seek = Seek::GreaterOrEqual);
        break;
    case OpGetLess:
        anchor = file.bound(keyIndex, call.key, seek = Seek::Less);
        break;
    case OpGetLessOrEqual:
        anchor = file.bound(keyIndex, call.key, seek = Seek::LessOrEqual);
        break;
    case OpGetLast:
        seek = Seek::Less;
        break;
    default: // first
        break;
    }
    Row row;
    // Get-equal seeks the first entry at or above the key. An entry may run past the encoded key,
    // so a match is an entry that begins with it, and anything else counts as not found.
    const bool equal = call.operation == OpGetEqual;
    if (!file.scan(cursor.id, keyIndex, seek, anchor, row))
        return equal ? StatusKeyNotFound : StatusEndOfFile;
    if (equal
        && !row.entry.startsWith(file.codec().encode(file.layout().keys()[keyIndex], call.key)))
        return StatusKeyNotFound;
    // The lock is taken before currency moves, so a refused lock leaves the cursor where it was.
    if (const int16_t status = lockRecord(cursor, row.record.position, call.lockBias))
        return status;
    return deliver(call, cursor, keyIndex, row);
}

int16_t Engine::step(Call &call, Cursor &cursor)
{
    // Steps walk the physical order from the cursor's physical position. First and last start with
    // no anchor, while next and previous need a position from an earlier read.
    std::optional<uint32_t> anchor;
    const bool next = call.operation == OpStepNext;
    const bool previous = call.operation == OpStepPrevious;
    if (next || previous) {
        if (!cursor.hasPhysical)
            return StatusInvalidPositioning;
        anchor = cursor.physical;
    }
    const Seek seek = (previous || call.operation == OpStepLast) ? Seek::Less : Seek::Greater;
    Row row;
    if (!cursor.file->data->step(cursor.id, seek, anchor, row))
        return StatusEndOfFile;
    if (const int16_t status = lockRecord(cursor, row.record.position, call.lockBias))
        return status;
    // Key index -1: steps return no key and leave no logical position.
    return deliver(call, cursor, -1, row);
}

int16_t Engine::stat(Call &call, Cursor &cursor)
{
    // Statistics are cut to fit the buffer, with StatusDataBufferTooShort if cut; a non-empty key
    // buffer receives an empty string.
    const QByteArray statistics = cursor.file->data->statistics();
    const uint32_t length = qMin<uint32_t>(*call.dataLength, uint32_t(statistics.size()));
    memcpy(call.data, statistics.constData(), length);
    *call.dataLength = length;
    if (call.keyLength > 0)
        call.key[0] = '\0'; // no extension file
    return length < uint32_t(statistics.size()) ? StatusDataBufferTooShort : StatusSuccess;
}

int16_t Engine::getPosition(Call &call, Cursor &cursor)
{
    // The reply is the four-byte record address that getDirect() and findPercentage() accept back
    // in the data buffer.
    if (!cursor.hasCurrent)
        return StatusInvalidPositioning;
    if (*call.dataLength < 4)
        return StatusDataBufferTooShort;
    writeU32(call.data, cursor.current.position);
    *call.dataLength = 4;
    return StatusSuccess;
}

int16_t Engine::getDirect(Call &call, Cursor &cursor)
{
    // Reads the record whose position is in the first four bytes of the data buffer and makes it
    // current, either on the given key or, with NoCurrencyChange, only physically.
    if (*call.dataLength < 4)
        return StatusDataBufferTooShort;
    int keyIndex = -1;
    if (const int16_t status = keyIndexOf(call, cursor, keyIndex, true))
        return status;
    DataFile &file = *cursor.file->data;
    Row row;
    if (!file.record(readU32(call.data), row.record))
        return StatusInvalidRecordAddress;
    if (keyIndex >= 0)
        row.entry = file.entry(keyIndex, row.record);
    if (const int16_t status = lockRecord(cursor, row.record.position, call.lockBias))
        return status;
    return deliver(call, cursor, keyIndex, row);
}

int16_t Engine::getByPercentage(Call &call, Cursor &cursor)
{
    if (*call.dataLength < 4)
        return StatusDataBufferTooShort;
    int keyIndex = -1;
    if (const int16_t status = keyIndexOf(call, cursor, keyIndex, true))
        return status;
    DataFile &file = *cursor.file->data;
    // The percentage is a 16-bit value capped at MaxPercentage.
    const uint64_t percentage = qMin(readU16(call.data), MaxPercentage);
    const uint64_t count = file.count(keyIndex);
    if (count == 0)
        return StatusEndOfFile;
    // The record whose share of the order, counted through itself, is nearest.
    const uint64_t rank = qBound<uint64_t>(1, (percentage * count + MaxPercentage / 2) / MaxPercentage,
                                           count);
    Row row;
    // nth is zero-based, hence rank - 1.
    if (!file.nth(keyIndex, uint32_t(rank - 1), row))
        return StatusEndOfFile;
    if (const int16_t status = lockRecord(cursor, row.record.position, call.lockBias))
        return status;
    return deliver(call, cursor, keyIndex, row);
}

int16_t Engine::findPercentage(Call &call, Cursor &cursor)
{
    // Works the other way from getByPercentage. On a key, the key buffer picks the entry; with
    // NoCurrencyChange, the position in the data buffer picks the record. The record's zero-based
    // rank plus one, scaled and rounded, goes back in the data buffer.
    if (*call.dataLength < 4)
        return StatusDataBufferTooShort;
    DataFile &file = *cursor.file->data;
    int keyIndex = -1;
    if (const int16_t status = keyIndexOf(call, cursor, keyIndex, true))
        return status;
    const uint64_t count = file.count(keyIndex);
    if (count == 0)
        return StatusEndOfFile;
    QByteArray entry;
    Record record;
    if (keyIndex < 0) {
        if (!file.record(readU32(call.data), record))
            return StatusInvalidRecordAddress;
    } else {
        const QByteArray value = file.codec().encode(file.layout().keys()[keyIndex], call.key);
        // If the cursor already sits on a matching entry, its own entry is used, so among
        // duplicates the answer is for this record and not for the first of them.
        if (cursor.logicalKey == keyIndex && cursor.logicalEntry.startsWith(value)) {
            entry = cursor.logicalEntry; // this cursor's record among duplicates
        } else {
            Row row;
            if (!file.scan(cursor.id, keyIndex, Seek::GreaterOrEqual,
                           file.bound(keyIndex, call.key, Seek::GreaterOrEqual), row)
                || !row.entry.startsWith(value))
                return StatusKeyNotFound;
            entry = row.entry;
        }
    }
    // With 4 records and rank index 1: rank is 2 and (20000 + 2) / 4 = 5000; the last record gives
    // 10000.
    const uint64_t rank = uint64_t(file.rank(keyIndex, entry, record.position)) + 1;
    writeU32(call.data, uint32_t(qMin<uint64_t>(MaxPercentage,
                                                (rank * MaxPercentage + count / 2) / count)));
    *call.dataLength = 4;
    return StatusSuccess;
}

// ---- owner names ---------------------------------------------------------------

int16_t Engine::setOwner(Call &call, Cursor &cursor)
{
    // The name must be given in both the data buffer and the key buffer, and it must be the same
    // in both.
    if (cursor.readOnly)
        return StatusAccessDenied;
    const QByteArray name = OwnerName::read(call.data, *call.dataLength);
    if (name.isEmpty() || name != OwnerName::read(call.key, call.keyLength))
        return StatusInvalidOwner;
    // 0: the name is needed for any access; 1: read-only access without it.
    // Encrypting modes (2, 3) are not offered.
    if (call.keyNumber == 2 || call.keyNumber == 3)
        return StatusNotAllowed;
    if (call.keyNumber != 0 && call.keyNumber != 1)
        return StatusInvalidKeyNumber;
    DataFile &file = *cursor.file->data;
    // An owner is set only once; clearOwner() has to run first before it can change.
    if (file.hasOwner())
        return StatusOwnerAlreadySet;
    file.setOwner(name, call.keyNumber);
    // The cursor that set the name counts as having given it, so it may clear it again.
    cursor.ownerGiven = true;
    return StatusSuccess;
}

int16_t Engine::clearOwner(Cursor &cursor)
{
    // With no owner there is nothing to do; otherwise only a cursor that opened with the name, or
    // set it, may clear it.
    if (cursor.readOnly)
        return StatusAccessDenied;
    DataFile &file = *cursor.file->data;
    if (!file.hasOwner())
        return StatusSuccess;
    if (!cursor.ownerGiven)
        return StatusInvalidOwner;
    file.clearOwner();
    return StatusSuccess;
}

// ---- record locks ---------------------------------------------------------------

int16_t Engine::lockRecord(Cursor &cursor, uint32_t position, uint16_t bias)
{
    // No bias means no lock. Multiple biases add the record to a set, single biases hold one
    // record, and the wait forms turn a conflict with another process into WaitForLock instead of
    // StatusRecordLocked.
    if (bias == 0)
        return StatusSuccess;
    const bool multiple = bias >= MultipleWaitLock;
    const bool wait = bias == SingleWaitLock || bias == MultipleWaitLock;
    // A cursor holds either one single lock or any number of multiple locks, never both kinds at
    // once.
    if (multiple ? cursor.hasSingleLock : !cursor.multipleLocks.empty())
        return StatusIncompatibleLock;
    // recordLocks records, per file, which cursor in this process holds each position; the byte
    // lock on the shared descriptor cannot tell cursors apart, because every cursor here uses the
    // same descriptor.
    auto &locks = cursor.file->recordLocks;
    const auto held = locks.find(position);
    if (held != locks.end() && held->second != cursor.id)
        return StatusRecordLocked;
    if (held == locks.end()) {
        struct flock lock = recordLock(F_WRLCK, position);
        // F_OFD_SETLK does not block. When another process holds the byte and the bias asks to
        // wait, WaitForLock makes call() sleep and retry.
        if (fcntl(cursor.file->fd, F_OFD_SETLK, &lock) != 0)
            return wait && (errno == EAGAIN || errno == EACCES) ? WaitForLock
                                                                : int16_t(StatusRecordLocked);
        locks[position] = cursor.id;
    }
    if (multiple) {
        cursor.multipleLocks.insert(position);
    } else {
        // A new single lock replaces the cursor's previous one; asking again for the same record
        // just keeps the lock.
        if (cursor.hasSingleLock && cursor.singleLock != position)
            releaseLock(cursor, cursor.singleLock);
        cursor.hasSingleLock = true;
        cursor.singleLock = position;
    }
    return StatusSuccess;
}

void Engine::releaseLock(Cursor &cursor, uint32_t position)
{
    // Only the holding cursor can release a lock, and any other request is ignored. The byte is
    // unlocked and the position is removed from both the multiple set and the single slot.
    auto &locks = cursor.file->recordLocks;
    const auto held = locks.find(position);
    if (held == locks.end() || held->second != cursor.id)
        return;
    locks.erase(held);
    struct flock lock = recordLock(F_UNLCK, position);
    fcntl(cursor.file->fd, F_OFD_SETLK, &lock);
    cursor.multipleLocks.erase(position);
    if (cursor.hasSingleLock && cursor.singleLock == position)
        cursor.hasSingleLock = false;
}

void Engine::releaseLocks(Cursor &cursor)
{
    // A copy is walked because releaseLock() erases from multipleLocks.
    const std::set<uint32_t> multiple = cursor.multipleLocks;
    for (const uint32_t position : multiple)
        releaseLock(cursor, position);
    if (cursor.hasSingleLock)
        releaseLock(cursor, cursor.singleLock);
}

bool Engine::lockedByOther(const Cursor &cursor, uint32_t position) const
{
    // Locks held by cursors in this process are known from recordLocks. Otherwise F_OFD_GETLK
    // reports only a lock held through another open file description, so locks on this descriptor
    // never show, and a failing fcntl counts as unlocked.
    const auto &locks = cursor.file->recordLocks;
    const auto held = locks.find(position);
    if (held != locks.end())
        return held->second != cursor.id;
    struct flock lock = recordLock(F_WRLCK, position);
    return fcntl(cursor.file->fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

int16_t Engine::unlock(Call &call, Cursor &cursor)
{
    // Key numbers pick the action: one multiple lock named by the position in the data buffer, all
    // multiple locks, or, for any other non-negative number, the single lock; other negative
    // numbers are refused.
    switch (call.keyNumber) {
    case UnlockMultipleRecord:
        if (*call.dataLength < 4)
            return StatusDataBufferTooShort;
        if (cursor.multipleLocks.contains(readU32(call.data)))
            releaseLock(cursor, readU32(call.data));
        return StatusSuccess;
    case UnlockAllMultiple: {
        const std::set<uint32_t> multiple = cursor.multipleLocks;
        for (const uint32_t position : multiple)
            releaseLock(cursor, position);
        return StatusSuccess;
    }
    default:
        if (call.keyNumber < 0)
            return StatusInvalidKeyNumber;
        if (cursor.hasSingleLock)
            releaseLock(cursor, cursor.singleLock);
        return StatusSuccess;
    }
}

// ---- extended operations --------------------------------------------------------

int16_t Engine::extended(Call &call, Cursor &cursor)
{
    // Returns a batch of records that pass the request's filter, following either a key order or
    // the physical order. Each one is locked if a bias asks, the reply replaces the data buffer,
    // and currency is left on the last row examined.
    ExtendedRequest request;
    if (const int16_t status = request.parse(call.data, *call.dataLength))
        return status;
    const bool byKey = call.operation == OpGetNextExtended
        || call.operation == OpGetPreviousExtended;
    const bool ahead = call.operation == OpGetNextExtended
        || call.operation == OpStepNextExtended;
    int keyIndex = -1;
    QByteArray anchor;
    if (byKey) {
        if (const int16_t status = keyIndexOf(call, cursor, keyIndex, false))
            return status;
        if (const int16_t status = anchorOf(cursor, keyIndex, anchor))
            return status;
    } else if (!cursor.hasPhysical) {
        return StatusInvalidPositioning;
    }
    // position drives step mode; in key mode the scan follows anchor instead.
    uint32_t position = cursor.physical;
    DataFile &file = *cursor.file->data;
    Row row;
    // "UC" looks at the current record first, "EG" starts with the one after it.
    bool haveRow = request.useCurrent() && cursor.hasCurrent
        && file.record(cursor.current.position, row.record);
    // The current record is then the first candidate, with the anchor as its entry.
    if (haveRow)
        row.entry = anchor;
    // The request is parsed out of the data buffer before the reply overwrites it; the reply
    // starts with a two-byte count that is filled in at the end.
    const uint32_t capacity = *call.dataLength;
    QByteArray out(2, '\0');
    int returned = 0;
    int rejected = 0;
    bool examined = false;
    Row last, lastReturned;
    int16_t status = StatusSuccess;
    const Seek seek = ahead ? Seek::Greater : Seek::Less;
    // Each pass takes the next row in key or physical order, or the current row first. The anchor
    // and the position follow every examined row, whether it matched or not.
    for (;;) {
        if (!haveRow && !(byKey ? file.scan(cursor.id, keyIndex, seek, anchor, row)
                                : file.step(cursor.id, seek, position, row))) {
            status = StatusEndOfFile;
            break;
        }
        haveRow = false;
        anchor = row.entry;
        position = row.record.position;
        last = row;
        examined = true;
        // Rejected rows count toward maxRejects; reaching it stops with StatusRejectCountReached,
        // and currency stays on the last row examined.
        if (!request.matches(row.record.data, file.codec())) {
            if (++rejected >= request.maxRejects()) {
                status = StatusRejectCountReached;
                break;
            }
            continue;
        }
        // A lock wait returns before any reply or currency is written, so the retry from call()
        // repeats the whole request from the same place.
        if (const int16_t locked = lockRecord(cursor, row.record.position, call.lockBias)) {
            if (locked == WaitForLock)
                return locked; // the descriptor stays for the retry
            status = locked;
            break;
        }
        // Each returned record is a two-byte field length, the four-byte position, then the
        // extracted fields.
        const QByteArray fields = request.extract(row.record.data);
        char header[6];
        // With capacity 30, 18 bytes used and 10 bytes of fields, 34 bytes are needed; room is 12,
        // so a header saying 6 and the first 6 bytes go in, and StatusDataBufferTooShort ends the
        // call.
        if (uint32_t(out.size()) + sizeof header + uint32_t(fields.size()) > capacity) {
            // the last record goes in as far as it fits, with currency on it
            const uint32_t room = capacity - qMin<uint32_t>(capacity, uint32_t(out.size()));
            if (room >= sizeof header) {
                writeU16(header, uint16_t(room - sizeof header));
                writeU32(header + 2, row.record.position);
                out.append(header, sizeof header).append(fields.left(room - sizeof header));
                ++returned;
            } else if (returned > 0) {
                // Not even its header fits: currency goes back to the last record
                // returned, which the caller drops as the partial one and reads
                // again from there.
                last = lastReturned;
            }
            status = StatusDataBufferTooShort;
            break;
        }
        writeU16(header, uint16_t(fields.size()));
        writeU32(header + 2, row.record.position);
        out.append(header, sizeof header).append(fields);
        lastReturned = row;
        // Stops once maxRecords records have been returned, even if more would match.
        if (++returned == request.maxRecords())
            break;
    }
    // The count goes into the first two bytes, and only the bytes written replace the data buffer.
    writeU16(out.data(), uint16_t(returned));
    memcpy(call.data, out.constData(), size_t(out.size()));
    *call.dataLength = uint32_t(out.size());
    // Currency moves to the last row examined, a rejected one included, so the next extended call
    // goes on after it; step mode passes keyIndex -1 and returns no key.
    if (examined)
        setCurrency(cursor, keyIndex, last);
    if (examined && byKey)
        writeKey(call, cursor, keyIndex, last.record.data);
    return status;
}

// ---- chunks ------------------------------------------------------------------------

int16_t Engine::getChunk(Call &call, Cursor &cursor)
{
    // The descriptor comes from the data buffer: the position at 0, the subfunction at 4 (only
    // direct random is accepted here), the count at 8, then count chunk entries. Two chunks need
    // 12 + 24 = 36 bytes, and 64-bit arithmetic keeps a huge count from wrapping.
    const uint32_t length = *call.dataLength;
    if (length < ChunkHeaderSize || readU32(call.data + 4) != ChunkDirectRandom)
        return StatusIncorrectDescriptor;
    const uint32_t count = readU32(call.data + 8);
    if (count == 0 || ChunkHeaderSize + uint64_t(count) * ChunkSize > length)
        return StatusIncorrectDescriptor;
    Record record;
    if (!cursor.file->data->record(readU32(call.data), record))
        return StatusInvalidRecordAddress;
    // With a lock bias, the record is locked before any data is read out.
    if (const int16_t status = lockRecord(cursor, record.position, call.lockBias))
        return status;
    QByteArray out;
    for (uint32_t i = 0; i < count; ++i) {
        const char *chunk = call.data + ChunkHeaderSize + i * ChunkSize;
        const uint32_t offset = readU32(chunk);
        // An offset equal to the record's length gives an empty piece, and mid() cuts a length
        // that runs past the end, so a chunk never reads beyond the record.
        if (offset > uint32_t(record.data.size()))
            return StatusChunkOffsetTooBig;
        out.append(record.data.mid(offset, readU32(chunk + 4)));
    }
    // The reply is built in full before it is copied over the descriptor, because both live in the
    // data buffer.
    const uint32_t copied = qMin<uint32_t>(length, uint32_t(out.size()));
    memcpy(call.data, out.constData(), copied);
    *call.dataLength = copied;
    return copied < uint32_t(out.size()) ? StatusDataBufferTooShort : StatusSuccess;
}

int16_t Engine::updateChunk(Call &call, Cursor &cursor)
{
    // Changes parts of the current record and writes it back with DataFile::update, with the same
    // lock and conflict checks as update().
    if (cursor.readOnly)
        return StatusAccessDenied;
    if (!cursor.hasCurrent)
        return StatusInvalidPositioning;
    const uint32_t length = *call.dataLength;
    if (length < 8)
        return StatusIncorrectDescriptor;
    const uint32_t position = cursor.current.position;
    if (lockedByOther(cursor, position))
        return StatusRecordLocked;
    Record old;
    if (const int16_t status = reread(cursor, old))
        return status;
    DataFile &file = *cursor.file->data;
    const FileLayout &layout = file.layout();
    QByteArray data = old.data;
    const uint32_t subfunction = readU32(call.data);
    // Truncate keeps the fixed part: the new length must lie between the layout's record length
    // and the current length.
    if (subfunction == ChunkTruncate) {
        const uint32_t offset = readU32(call.data + 4);
        if (offset > uint32_t(data.size()) || offset < layout.recordLength())
            return StatusChunkOffsetTooBig;
        data.truncate(offset);
    } else if (subfunction == ChunkDirectRandom) {
        // For direct random, the count is at byte 4 and count twelve-byte entries follow from byte
        // 8, then the new bytes for each chunk in order; with 2 chunks the bytes start at 8 + 24 =
        // 32.
        const uint32_t count = readU32(call.data + 4);
        const uint64_t header = 8 + uint64_t(count) * ChunkSize;
        if (count == 0 || header > length)
            return StatusIncorrectDescriptor;
        const char *source = call.data + header;
        for (uint32_t i = 0; i < count; ++i) {
            const char *chunk = call.data + 8 + i * ChunkSize;
            const uint32_t offset = readU32(chunk);
            const uint32_t size = readU32(chunk + 4);
            // Each chunk's bytes must lie within the buffer length.
            if (uint64_t(source - call.data) + size > length)
                return StatusDataBufferTooShort;
            const uint64_t end = uint64_t(offset) + size;
            // A chunk may start no later than the record's end. Only variable-length records may
            // grow past it, and resize() makes room up to end before the copy.
            if (offset > uint32_t(data.size())
                || (end > uint64_t(data.size()) && !layout.variableRecords()))
                return StatusChunkOffsetTooBig;
            if (end > uint64_t(data.size()))
                data.resize(qsizetype(end));
            memcpy(data.data() + offset, source, size);
            source += size;
        }
    } else {
        return StatusIncorrectDescriptor;
    }
    Record record;
    QList<QByteArray> entries;
    if (const int16_t status = file.update(old, data, record, entries))
        return status;
    // Currency follows the new record, and the logical entry is renewed in case the change touched
    // the key.
    cursor.current = record;
    if (cursor.logicalKey >= 0)
        cursor.logicalEntry = entries[cursor.logicalKey];
    return StatusSuccess;
}

// ---- the commit timer ------------------------------------------------------------------

void Engine::startTimer()
{
    // Runs with the mutex held, from openFile(); the new thread blocks on that mutex until the
    // call returns.
    if (!m_timer.joinable())
        m_timer = std::thread([this] { runTimer(); });
}

void Engine::runTimer()
{
    // Holds the mutex except while waiting, so ticks never run at the same time as a call. The
    // thread wakes every TimerInterval, or when the destructor notifies it, and hands each open
    // file the current time.
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, TimerInterval);
        const auto now = DataFile::Clock::now();
        for (const auto &file : m_files)
            file->data->tick(now);
    }
}

} // namespace RecordManager
