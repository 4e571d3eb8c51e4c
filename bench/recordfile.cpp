/*
 * Creates and reads the benchmark's record file through BtrvCall and BtrvCallId. insert creates
 * the file from createBuffer's key definition and fills it with recordOf's records. Each read
 * method opens the file, walks it one way, closes it and returns the records seen. Each
 * RecordManagerRun keeps its own position block, key buffer and client id, and call() passes all
 * three.
 */
#include "recordfile.h"

#include "data/btrieve/btrvapi32.h"
#include "platform/recordmanager/btrcall.h"
#include "platform/recordmanager/filelayout.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Btrieve;
using namespace RecordManager;

namespace RecordFile {

// The name of record i: five records share each name, in an order unlike theirs.
QByteArray nameOf(int i, int records)
{
    // With 1000 records the names spread over 200 values. Record 1 gets 2654435761 % 200 = 161,
    // written N000000000161 and padded with spaces to 20 bytes.
    const quint64 spread = (quint64(i) * 2654435761u) % quint64(qMax(1, records / 5));
    return QByteArray("N").append(QByteArray::number(spread).rightJustified(12, '0'))
        .leftJustified(NameLength, ' ');
}

QByteArray recordOf(int i, int records)
{
    QByteArray record(RecordLength, char('a' + i % 26));
    // The first 4 bytes hold i in the machine's byte order, as the integer key; the filler letter
    // cycles with i % 26.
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
    // Segment positions count from 1, so the name at byte offset 4 is given as 5.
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

void fail(const char *what, int status)
{
    std::fprintf(stderr, "benchmark: %s failed with status %d\n", what, status);
    std::exit(2);
}

void RecordManagerRun::insert(int records)
{
    // The path, NUL-padded to 256 bytes, serves as the key buffer of the create call.
    QByteArray key = m_path.leftJustified(256, '\0');
    QByteArray definition = createBuffer();
    quint16 length = quint16(definition.size());
    check("create", BtrvCall(OpCreate, m_position, definition.data(), length, key.data(), 0));
    open();
    for (int i = 0; i < records; ++i) {
        QByteArray record = recordOf(i, records);
        // The length is reset because each call writes back through it.
        length = RecordLength;
        check("insert", call(OpInsert, record.data(), length, 0));
    }
    close();
}

int RecordManagerRun::readByKey()
{
    return walk(OpGetFirst, OpGetNext, 1);
}

int RecordManagerRun::readByStep()
{
    return walk(OpStepFirst, OpStepNext, 0);
}

int RecordManagerRun::readByKeyInBlocks()
{
    open();
    QByteArray buffer(ExtendedBuffer, '\0');
    quint16 length = RecordLength;
    check("get first", call(OpGetFirst, buffer.data(), length, 1));
    int count = 1;
    // After a 2-byte count, each record takes 6 bytes plus its 100, so (12288 - 2) / 106 = 115
    // records fit in a call.
    const int perCall = (ExtendedBuffer - 2) / (6 + RecordLength);
    for (qint16 status = 0; status == 0;) {
        // "EG": from the next record, no filter, whole records
        const char descriptor[] = {16, 0, 'E', 'G', 0, 0, 0, 0, char(perCall), 0, 1, 0,
                                   RecordLength, 0, 0, 0};
        // The descriptor is rewritten before every call because the reply overwrites the buffer.
        // The reply's first two bytes, little-endian, count the records returned, and these are
        // added even on end of file.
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

qint16 RecordManagerRun::call(quint16 operation, char *data, quint16 &length, int keyNumber)
{
    return BtrvCallId(operation, m_position, data, length, m_key, keyNumber, m_client);
}

void RecordManagerRun::check(const char *what, qint16 status)
{
    if (status != 0)
        fail(what, status);
}

void RecordManagerRun::open()
{
    // The path and its terminating NUL are copied into the key buffer, where open reads the file
    // name.
    memcpy(m_key, m_path.constData(), size_t(m_path.size()) + 1);
    char owner[1] = {};
    quint16 length = 0;
    check("open", call(OpOpen, owner, length, OpenNormal));
}

void RecordManagerRun::close()
{
    char none[1] = {};
    quint16 length = 0;
    check("close", call(OpClose, none, length, 0));
}

int RecordManagerRun::walk(quint16 first, quint16 next, int keyNumber)
{
    open();
    char record[RecordLength];
    int count = 0;
    quint16 length = RecordLength;
    // Any non-zero status ends the walk; count holds the records read before it.
    for (qint16 status = call(first, record, length, keyNumber); status == 0;
         status = call(next, record, length, keyNumber)) {
        ++count;
        length = RecordLength;
    }
    close();
    return count;
}

} // namespace RecordFile
