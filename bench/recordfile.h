#pragma once

// The file of bench_recordmanager, shared with the benchmarks that read it
// through other layers: 100-byte records with a unique 4-byte integer key
// (0) and a 20-byte string key with duplicates (1), in an order unlike the
// insertion order, made and read through the record manager's door.

#include <QByteArray>
#include <QString>

#include <functional>

namespace RecordFile {

constexpr int RecordLength = 100;
constexpr int NameOffset = 4;
constexpr int NameLength = 20;
constexpr int RestLength = RecordLength - NameOffset - NameLength;
constexpr int ExtendedBuffer = 12288;

// The name of record i: five records share each name.
QByteArray nameOf(int i, int records);
QByteArray recordOf(int i, int records);
QByteArray createBuffer();
qint64 timed(const std::function<void()> &work);
[[noreturn]] void fail(const char *what, int status);

class RecordManagerRun
{
public:
    explicit RecordManagerRun(const QString &path) : m_path(path.toLocal8Bit()) {}

    void insert(int records);
    int readByKey();
    int readByStep();
    int readByKeyInBlocks();

private:
    qint16 call(quint16 operation, char *data, quint16 &length, int keyNumber);
    static void check(const char *what, qint16 status);
    void open();
    void close();
    int walk(quint16 first, quint16 next, int keyNumber);

    QByteArray m_path;
    char m_position[128] = {};
    char m_key[256] = {};
    char m_client[16] = {};
};

} // namespace RecordFile
