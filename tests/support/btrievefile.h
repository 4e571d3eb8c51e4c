#pragma once

#include <QByteArray>
#include <QString>

// One file opened through the record manager door, for tests: a position
// block, a client id, and the buffers of the last call.
class BtrieveFile
{
public:
    static constexpr int DefaultCapacity = 4096;

    explicit BtrieveFile(quint16 clientNumber = 0);
    ~BtrieveFile();
    BtrieveFile(const BtrieveFile &) = delete;
    BtrieveFile &operator=(const BtrieveFile &) = delete;

    // Creates a data file from a Create data buffer (key number 0 or -1).
    static qint16 create(const QString &path, const QByteArray &definition, int mode = 0);

    qint16 open(const QString &path, int mode = 0, const QByteArray &owner = {});
    qint16 close();

    // One operation: the data buffer holds `data` and has `capacity` bytes
    // (at least data's size); the key buffer holds `key`. Afterwards data()
    // holds the bytes the data length reports and key() the key buffer.
    qint16 call(quint16 operation, const QByteArray &data, int keyNumber,
                const QByteArray &key = {}, int capacity = DefaultCapacity);

    qint16 insert(const QByteArray &record, int keyNumber = 0);
    qint16 update(const QByteArray &record, int keyNumber = 0);
    qint16 remove();
    // A get or step operation; for those by key value the key is given.
    qint16 get(quint16 operation, int keyNumber, const QByteArray &key = {});
    quint32 position();

    const QByteArray &data() const { return m_data; }
    const QByteArray &key() const { return m_key; }
    void *positionBlock() { return m_position; }
    void *clientId() { return m_client; }

private:
    char m_position[128] = {};
    char m_client[16] = {};
    bool m_open = false;
    QByteArray m_data;
    QByteArray m_key;
};
