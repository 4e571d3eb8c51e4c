/*
 * Wraps the record manager call for tests. Each BtrieveFile owns a 128-byte position block and a
 * 16-byte client id, passes both on every operation through call, and keeps copies of the data and
 * key buffers the call hands back. The file must be opened before the per-file operations, and the
 * destructor closes a file still marked open. create is static and uses a fresh zeroed position
 * block without a client id, since no file is open yet.
 */
#include "btrievefile.h"

#include "data/btrieve/btrvapi32.h"
#include "platform/recordmanager/btrcall.h"

#include <cstring>

BtrieveFile::BtrieveFile(quint16 clientNumber)
{
    // Bytes 12..15 of the client id hold two fixed letters and then the client number, low byte
    // first. Bytes 0..11 stay zero, so two objects with the same number send identical ids.
    m_client[12] = 'T';
    m_client[13] = 'S';
    m_client[14] = char(clientNumber);
    m_client[15] = char(clientNumber >> 8);
}

BtrieveFile::~BtrieveFile()
{
    if (m_open)
        close();
}

qint16 BtrieveFile::create(const QString &path, const QByteArray &definition, int mode)
{
    char position[128] = {};
    QByteArray data = definition;
    // The path travels in the key buffer, zero-padded to 256 bytes so that it is terminated.
    QByteArray key = path.toLocal8Bit().leftJustified(256, '\0');
    quint16 length = quint16(data.size());
    return BtrvCall(Btrieve::OpCreate, position, data.data(), length, key.data(), mode);
}

qint16 BtrieveFile::open(const QString &path, int mode, const QByteArray &owner)
{
    // An owner name is sent zero-terminated in the data buffer; without an owner the buffer is
    // empty.
    const QByteArray name = owner.isEmpty() ? QByteArray() : owner + '\0';
    const qint16 status = call(Btrieve::OpOpen, name, mode, path.toLocal8Bit(), 0);
    m_open = status == 0;
    return status;
}

qint16 BtrieveFile::close()
{
    const qint16 status = call(Btrieve::OpClose, {}, 0);
    // A failed close leaves the file marked open, so the destructor tries again.
    m_open = m_open && status != 0;
    return status;
}

qint16 BtrieveFile::call(quint16 operation, const QByteArray &data, int keyNumber,
                         const QByteArray &key, int capacity)
{
    // The buffer takes the larger of capacity and data size plus one byte, while length reports
    // only that larger size. E.g. inserting a 9-byte record: capacity 9, a buffer of 10 bytes,
    // length 9.
    const int size = int(qMax<qsizetype>(capacity, data.size()));
    QByteArray buffer = data.leftJustified(size + 1, '\0'); // never a null pointer
    QByteArray keyBuffer = key.leftJustified(256, '\0');
    quint16 length = quint16(size);
    const qint16 status = BtrvCallId(operation, m_position, buffer.data(), length,
                                     keyBuffer.data(), keyNumber, m_client);
    // The call rewrites length with the byte count it returned, so data() keeps only those bytes;
    // key() keeps 255 of the 256 key bytes.
    m_data = buffer.left(length);
    m_key = keyBuffer.left(255);
    return status;
}

qint16 BtrieveFile::insert(const QByteArray &record, int keyNumber)
{
    return call(Btrieve::OpInsert, record, keyNumber, {}, int(record.size()));
}

qint16 BtrieveFile::update(const QByteArray &record, int keyNumber)
{
    return call(Btrieve::OpUpdate, record, keyNumber, {}, int(record.size()));
}

qint16 BtrieveFile::remove()
{
    return call(Btrieve::OpDelete, {}, 0);
}

qint16 BtrieveFile::get(quint16 operation, int keyNumber, const QByteArray &key)
{
    return call(operation, {}, keyNumber, key);
}

quint32 BtrieveFile::position()
{
    // Asks for 4 bytes. The result is 0 if the call fails or the reply is shorter; otherwise it is
    // the first four bytes in host byte order.
    if (call(Btrieve::OpGetPosition, {}, 0, {}, 4) != 0 || m_data.size() < 4)
        return 0;
    quint32 value;
    memcpy(&value, m_data.constData(), 4);
    return value;
}
