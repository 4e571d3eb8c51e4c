#pragma once

#include <QByteArray>

namespace RecordManager {

// Owner names are kept as a salted, iterated SHA-256 digest, never as text.
namespace OwnerName {

// The owner name a buffer holds: up to 8 characters, ended by a zero byte.
QByteArray read(const char *buffer, uint32_t length);
// Salt and digest of a name, as stored in the file.
QByteArray digest(const QByteArray &name);
bool matches(const QByteArray &stored, const QByteArray &name);

} // namespace OwnerName
} // namespace RecordManager
