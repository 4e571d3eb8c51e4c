#pragma once

// Little helpers of the Btrieve table: numbers in record manager buffers
// (little-endian) and in bookmarks (big-endian, so that they order as bytes),
// and file names found without regard to case.

#include <QString>
#include <QtEndian>

namespace BtrvIO {

inline int get16(const char *at) { return qFromLittleEndian<quint16>(at); }
inline quint32 get32(const char *at) { return qFromLittleEndian<quint32>(at); }
inline void put16(char *at, quint16 value) { qToLittleEndian(value, at); }
inline void put32(char *at, quint32 value) { qToLittleEndian(value, at); }
inline quint32 getBig32(const char *at) { return qFromBigEndian<quint32>(at); }
inline void putBig32(char *at, quint32 value) { qToBigEndian(value, at); }

// base + "/" + relative (relative alone when base is empty), each name
// taken as the folder spells it when only its case differs; names that are
// not there stay as given.
QString FindIgnoringCase(const QString &base, const QString &relative);

} // namespace BtrvIO
