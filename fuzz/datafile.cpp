// A damaged record-manager data file: the input is the whole file. It is
// opened through the record manager's entry point and read every way a
// caller reads it (statistics, physical order both ways, every key both
// ways, by position, an extended step); on some inputs a record is also
// inserted, updated and deleted. The file is rewritten for every input.

#include "fuzz/scratchfile.h"
#include "platform/recordmanager/btrcall.h"
#include "platform/recordmanager/filelayout.h"

#include <QByteArray>

using namespace Btrieve;

namespace {

constexpr uint32_t Capacity = 65535;
constexpr int MaxSteps = 40;

struct Caller
{
    char position[PositionBlockSize] = {};
    QByteArray data = QByteArray(Capacity + 1, '\0');
    char key[MaxKeyLength + 1] = {};
    uint32_t length = 0;

    int16_t call(uint16_t operation, int keyNumber, uint32_t dataLength = Capacity)
    {
        length = dataLength;
        return BTRCALL(operation, position, data.data(), &length, key, MaxKeyLength, int8_t(keyNumber));
    }
    // Runs a first/last operation and then its next/previous while they succeed.
    void walk(uint16_t first, uint16_t next, int keyNumber)
    {
        if (call(first, keyNumber) != StatusSuccess)
            return;
        for (int i = 0; i < MaxSteps && call(next, keyNumber) == StatusSuccess; ++i) {
        }
    }
};

void readEverything(Caller &c, int keyCount, uint16_t recordLength)
{
    c.walk(OpStepFirst, OpStepNext, 0);
    c.walk(OpStepLast, OpStepPrevious, 0);
    for (int k = 0; k < keyCount; ++k) {
        c.walk(OpGetFirst, OpGetNext, k);
        c.walk(OpGetLast, OpGetPrevious, k);
        c.call(OpGetEqual, k);   // the key buffer holds the last key read
        c.call(OpGetGreaterOrEqual, k);
        c.call(OpGetLess, k);
        c.call(OpGetFirst + GetKeyBias, k);
        if (c.call(OpGetPosition, k) == StatusSuccess) {
            c.call(OpGetDirect, k);
            c.call(OpFindPercentage, k);
        }
        RecordManager::writeU16(c.data.data(), 5000);
        c.call(OpGetByPercentage, k, 4);
    }
    // an extended step: no terms, ten records, the whole fixed part of each
    QByteArray descriptor(16, '\0');
    RecordManager::writeU16(descriptor.data(), 16);
    descriptor[2] = 'U';
    descriptor[3] = 'C';
    RecordManager::writeU16(descriptor.data() + 8, 10);
    RecordManager::writeU16(descriptor.data() + 10, 1);
    RecordManager::writeU16(descriptor.data() + 12, recordLength);
    if (c.call(OpStepFirst, 0) == StatusSuccess) {
        c.data.replace(0, descriptor.size(), descriptor);
        c.call(OpStepNextExtended, 0);
    }
}

void writeSomething(Caller &c)
{
    if (c.call(OpStepFirst, 0) != StatusSuccess)
        return;
    const uint32_t length = c.length;
    // the first record again (duplicate keys), then with its bytes changed
    c.call(OpInsert, 0, length);
    for (uint32_t i = 0; i < length; ++i)
        c.data[i] = char(c.data[i] + 1);
    c.call(OpInsert, 0, length);
    c.call(OpUpdate, 0, length);
    c.call(OpDelete, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const ScratchFile file(QStringLiteral("data.dat"));
    static const QByteArray path = QFile::encodeName(file.fileName());
    file.write(data, size);

    Caller c;
    qstrncpy(c.key, path.constData(), sizeof c.key);
    if (c.call(OpOpen, OpenNormal, 0) != StatusSuccess) {
        qstrncpy(c.key, path.constData(), sizeof c.key);
        if (c.call(OpOpen, OpenReadOnly, 0) != StatusSuccess)
            return 0;
    }
    int keyCount = 0;
    uint16_t recordLength = 0;
    if (c.call(OpStat, 0) == StatusSuccess && c.length >= RecordManager::FileLayout::HeaderSize) {
        recordLength = RecordManager::readU16(c.data.constData());
        keyCount = qMin(uchar(c.data[4]), uchar(8));
    }
    readEverything(c, keyCount, recordLength);
    if (size > 0 && (data[size - 1] & 1))
        writeSomething(c);
    // a damaged file may refuse the last commit: the status says so
    c.call(OpClose, 0);
    return 0;
}
