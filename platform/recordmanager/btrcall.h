#pragma once

// The record manager's C interface: the three entry points of the WBTRV32
// library, loaded by name at run time, with the operation codes, statuses
// and buffer layouts its callers share.

#include <cstdint>

#if defined(__GNUC__)
#define BTR_EXPORT __attribute__((visibility("default")))
#else
#define BTR_EXPORT
#endif

extern "C" {

// Called while an operation waits for a record another process has locked;
// a non-zero result gives the wait up (the operation then reports status 84).
typedef uint16_t (*BTRCALLBACKFUNC)(uint16_t operation, void *userData);

typedef int16_t (*BTRCALLFUNC)(uint16_t operation, void *posBlock, void *dataBuffer,
                               uint32_t *dataLength, void *keyBuffer, uint8_t keyLength,
                               int8_t keyNumber);
typedef int16_t (*BTRCALLIDFUNC)(uint16_t operation, void *posBlock, void *dataBuffer,
                                 uint32_t *dataLength, void *keyBuffer, uint8_t keyLength,
                                 int8_t keyNumber, void *clientId);
typedef int16_t (*BTRCALLBACKREGFUNC)(uint16_t action, uint16_t option,
                                      BTRCALLBACKFUNC callback, BTRCALLBACKFUNC *previous,
                                      void *userData, void **previousUserData, void *clientId);

// One operation for the process's default client.
BTR_EXPORT int16_t BTRCALL(uint16_t operation, void *posBlock, void *dataBuffer,
                           uint32_t *dataLength, void *keyBuffer, uint8_t keyLength,
                           int8_t keyNumber);

// One operation for the client named by the 16-byte client id block.
BTR_EXPORT int16_t BTRCALLID(uint16_t operation, void *posBlock, void *dataBuffer,
                             uint32_t *dataLength, void *keyBuffer, uint8_t keyLength,
                             int8_t keyNumber, void *clientId);

// Registers (action 1) or removes (action 2) the wait callback of a client
// (of the default client when clientId is null); option is not used.
BTR_EXPORT int16_t BTRCALLBACK(uint16_t action, uint16_t option, BTRCALLBACKFUNC callback,
                               BTRCALLBACKFUNC *previous, void *userData,
                               void **previousUserData, void *clientId);
}

namespace Btrieve {

constexpr int PositionBlockSize = 128;
constexpr int ClientIdSize = 16;
constexpr int MaxKeyLength = 255;
// A file's path and its terminating zero fill at most the key buffer.
constexpr int MaxPathLength = MaxKeyLength - 1;
constexpr int OwnerNameLength = 8;
constexpr int AcsDefinitionSize = 265;

enum Operation : uint16_t {
    OpOpen = 0, OpClose = 1, OpInsert = 2, OpUpdate = 3, OpDelete = 4,
    OpGetEqual = 5, OpGetNext = 6, OpGetPrevious = 7, OpGetGreater = 8,
    OpGetGreaterOrEqual = 9, OpGetLess = 10, OpGetLessOrEqual = 11,
    OpGetFirst = 12, OpGetLast = 13, OpCreate = 14, OpStat = 15,
    OpGetPosition = 22, OpGetDirect = 23, OpStepNext = 24, OpStop = 25,
    OpUnlock = 27, OpReset = 28, OpSetOwner = 29, OpClearOwner = 30,
    OpStepFirst = 33, OpStepLast = 34, OpStepPrevious = 35,
    OpGetNextExtended = 36, OpGetPreviousExtended = 37,
    OpStepNextExtended = 38, OpStepPreviousExtended = 39,
    OpGetByPercentage = 44, OpFindPercentage = 45, OpUpdateChunk = 53,
};

// Added to a read operation: the key only, no record.
constexpr uint16_t GetKeyBias = 50;
// Added to a read operation: lock the record read.
constexpr uint16_t SingleWaitLock = 100;
constexpr uint16_t SingleNoWaitLock = 200;
constexpr uint16_t MultipleWaitLock = 300;
constexpr uint16_t MultipleNoWaitLock = 400;

// Open modes, passed as the key number of Open.
enum OpenMode : int8_t { OpenNormal = 0, OpenAccelerated = -1, OpenReadOnly = -2, OpenVerify = -3,
                         OpenExclusive = -4 };

// Key numbers with a meaning of their own.
constexpr int8_t NoCurrencyChange = -1;   // insert/update/get direct without key path
constexpr int8_t ChunkKeyNumber = -2;     // get direct: the chunk form
constexpr int8_t UnlockMultipleRecord = -1;
constexpr int8_t UnlockAllMultiple = -2;

// Chunk descriptor subfunctions.
constexpr uint32_t ChunkDirectRandom = 0x80000000u;
constexpr uint32_t ChunkTruncate = 0x80000004u;

enum Status : int16_t {
    StatusSuccess = 0,
    StatusInvalidOperation = 1,
    StatusIoError = 2,
    StatusFileNotOpen = 3,
    StatusKeyNotFound = 4,
    StatusDuplicateKey = 5,
    StatusInvalidKeyNumber = 6,
    StatusDifferentKeyNumber = 7,
    StatusInvalidPositioning = 8,
    StatusEndOfFile = 9,
    StatusKeyNotModifiable = 10,
    StatusInvalidFileName = 11,
    StatusFileNotFound = 12,
    StatusDiskFull = 18,
    StatusInactive = 20,
    StatusKeyBufferTooShort = 21,
    StatusDataBufferTooShort = 22,
    StatusPageSize = 24,
    StatusCreateIoError = 25,
    StatusNumberOfKeys = 26,
    StatusKeyPosition = 27,
    StatusRecordLength = 28,
    StatusKeyLength = 29,
    StatusNotRecordManagerFile = 30,
    StatusNotAllowed = 41,
    StatusInvalidRecordAddress = 43,
    StatusInconsistentKeyFlags = 45,
    StatusAccessDenied = 46,
    StatusInvalidAcs = 48,
    StatusInvalidKeyType = 49,
    StatusOwnerAlreadySet = 50,
    StatusInvalidOwner = 51,
    StatusFileExists = 59,
    StatusRejectCountReached = 60,
    StatusIncorrectDescriptor = 62,
    StatusFilterLimitReached = 64,
    StatusConflict = 80,
    StatusLostPosition = 82,
    StatusRecordLocked = 84,
    StatusFileLocked = 85,
    StatusIncompatibleMode = 88,
    StatusIncompatibleLock = 93,
    StatusPermissionError = 94,
    StatusChunkOffsetTooBig = 103,
};

} // namespace Btrieve
