#pragma once

#include <QHostAddress>
#include <QStringList>

// The SQL Server Browser service's answer to "which servers are there": a
// request datagram to UDP port 1434, one reply per host listing its
// instances. A reply is outside input: one that is malformed, cut short or
// longer than it says is ignored, and the wait is bounded.

// The servers a reply names, as a client connects to them ("host" for the
// default instance, "host\instance" for the others); empty for a datagram
// that is no well-formed reply.
QStringList ParseBrowserReply(const QByteArray &datagram);

// Asks address (every host on the network by default) and gathers the
// replies that arrive within waitMs: the servers, sorted, each once.
QStringList BrowseSqlServers(const QHostAddress &address = QHostAddress::Broadcast, quint16 port = 1434,
                             int waitMs = 2000);
