// The SQL Server browser's reply datagram. The input is read twice: as the
// datagram it is, and as the data of a reply whose header states its size
// (so the fuzzer reaches the instance list without guessing the size).

#include "data/kinds/mssql/serverbrowser.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    ParseBrowserReply(bytes);
    if (size > 0xFFFF)
        return 0;
    QByteArray reply(3, '\x05');
    qToLittleEndian(quint16(size), reply.data() + 1);
    ParseBrowserReply(reply + bytes);
    return 0;
}
