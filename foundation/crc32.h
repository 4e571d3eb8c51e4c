#pragma once

#include <QByteArrayView>

// The common CRC-32 (ISO-HDLC, zlib, PNG): reflected polynomial 0xEDB88320.
quint32 Crc32(QByteArrayView data);
