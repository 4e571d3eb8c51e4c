/*
 * Queries the SQL Server Browser over UDP. BrowseSqlServers sends a one-byte request, either
 * broadcast or to one host, and reads datagrams until its deadline. ParseBrowserReply checks each
 * datagram's three-byte header against its length before splitting the instance records into
 * server names a client can connect to. The names from all replies are merged, sorted without
 * regard to case and deduplicated.
 */
#include "data/kinds/mssql/serverbrowser.h"

#include "platform/core/exceptions.h"

#include <QDeadlineTimer>
#include <QUdpSocket>

#include <limits>

namespace {

constexpr char BroadcastRequest = 0x02;   // every instance of every host
constexpr char UnicastRequest = 0x03;     // every instance of one host
constexpr char Reply = 0x05;
constexpr int HeaderSize = 3;             // the reply byte and the data's size (16 bits, little-endian)
// 3 + 65535 = 65538 bytes, the most a 16-bit size can announce.
constexpr int LargestReply = HeaderSize + std::numeric_limits<quint16>::max();

} // namespace

QStringList ParseBrowserReply(const QByteArray &datagram)
{
    if (datagram.size() < HeaderSize || datagram.at(0) != Reply)
        return {};
    // Example: bytes 0x05, 0x2A, 0x01 give size 0x012A = 298, so the datagram must be exactly 301
    // bytes long.
    const int size = quint8(datagram.at(1)) | (quint8(datagram.at(2)) << 8);
    if (datagram.size() != HeaderSize + size)
        return {};
    // "ServerName;S;InstanceName;I;IsClustered;No;Version;v;tcp;1433;;" per instance
    QStringList servers;
    const QString text = QString::fromLatin1(datagram.mid(HeaderSize));
    // Each record ends in ";;"; SkipEmptyParts drops the empty piece after the last one.
    for (const QString &instance : text.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QStringList parts = instance.split(QLatin1Char(';'));
        QString server;
        QString name;
        // Pairs of key and value; a trailing key with no value is skipped.
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            if (parts.at(i).compare(QLatin1String("ServerName"), Qt::CaseInsensitive) == 0)
                server = parts.at(i + 1).trimmed();
            else if (parts.at(i).compare(QLatin1String("InstanceName"), Qt::CaseInsensitive) == 0)
                name = parts.at(i + 1).trimmed();
        }
        if (server.isEmpty())
            continue;
        // MSSQLSERVER names the default instance, reached by the host alone.
        if (!name.isEmpty() && name.compare(QLatin1String("MSSQLSERVER"), Qt::CaseInsensitive) != 0)
            server += QLatin1Char('\\') + name;
        servers << server;
    }
    return servers;
}

QStringList BrowseSqlServers(const QHostAddress &address, quint16 port, int waitMs)
{
    QUdpSocket socket;
    // Port 0 lets the system pick a free port, on the same protocol as the target address.
    if (!socket.bind(QHostAddress(address.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                                     : QHostAddress::AnyIPv4), 0))
        throw Exception(QStringLiteral("Unable to look for servers: %1").arg(socket.errorString()));
    // Only the limited broadcast address gets the broadcast request; any other address, a subnet
    // broadcast included, is asked as one host.
    const char request = address == QHostAddress(QHostAddress::Broadcast) ? BroadcastRequest : UnicastRequest;
    if (socket.writeDatagram(&request, 1, address, port) != 1)
        throw Exception(QStringLiteral("Unable to look for servers: %1").arg(socket.errorString()));
    QStringList servers;
    const QDeadlineTimer deadline(waitMs);
    QByteArray datagram;
    while (!deadline.hasExpired()) {
        // Queued datagrams are read without waiting; a wait that times out ends the loop.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (socket.hasPendingDatagrams()) {
            // one byte more than the largest reply: a longer datagram shows as too long
            datagram.resize(LargestReply + 1);
            const qint64 read = socket.readDatagram(datagram.data(), datagram.size());
            // A failed read skips just that datagram.
            if (read < 0)
                continue;
            datagram.resize(read);
            servers << ParseBrowserReply(datagram);
        }
    }
    servers.sort(Qt::CaseInsensitive);
    // Done after sorting; the comparison is case-sensitive, so "HOST" and "host" both stay.
    servers.removeDuplicates();
    return servers;
}
