/*
 * Keeps owner names only as a random 16-byte salt followed by a salted SHA-256 hash iterated 4096
 * times, and checks a given name against that stored form. read takes the name out of a caller's
 * buffer.
 */
#include "platform/recordmanager/ownername.h"

#include "platform/recordmanager/btrcall.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cstring>

namespace RecordManager::OwnerName {

namespace {

constexpr int SaltSize = 16;
constexpr int Rounds = 4096;

QByteArray hashed(const QByteArray &salt, const QByteArray &name)
{
    QByteArray value = salt + name;
    // Each round hashes the salt prepended to the previous value, so the result is always 32
    // bytes.
    for (int i = 0; i < Rounds; ++i)
        value = QCryptographicHash::hash(salt + value, QCryptographicHash::Sha256);
    return value;
}

} // namespace

QByteArray read(const char *buffer, uint32_t length)
{
    const auto limit = qMin<uint32_t>(length, Btrieve::OwnerNameLength);
    // Stops at the first zero byte within the limit, or takes all limit bytes if there is none.
    return QByteArray(buffer, int(strnlen(buffer, limit)));
}

QByteArray digest(const QByteArray &name)
{
    QByteArray salt(SaltSize, '\0');
    // Fills the salt as four 32-bit words from the system random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          SaltSize / 4);
    return salt + hashed(salt, name);
}

bool matches(const QByteArray &stored, const QByteArray &name)
{
    const QByteArray salt = stored.left(SaltSize);
    // A stored value of 16 bytes or fewer never matches.
    return stored.size() > SaltSize && hashed(salt, name) == stored.mid(SaltSize);
}

} // namespace RecordManager::OwnerName
