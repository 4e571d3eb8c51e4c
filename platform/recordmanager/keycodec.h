#pragma once

#include "platform/recordmanager/filelayout.h"

#include <QByteArray>

namespace RecordManager {

// Turns key values into byte strings whose byte order is the key order, so
// that an index compares them as plain bytes (memcmp). Every segment encodes
// to a fixed width; descending segments are complemented.
class KeyCodec
{
public:
    explicit KeyCodec(const FileLayout &layout) : m_layout(layout) {}

    // The index value of a key value (its segments one after the other, as a
    // key buffer holds them).
    QByteArray encode(const KeyDefinition &key, const char *value) const;
    // The key value a record holds for a key.
    static QByteArray value(const KeyDefinition &key, const char *record);
    // Whether a key value is null in the sense of the key's null flags, so
    // that the record is left out of that key's index.
    static bool isExcluded(const KeyDefinition &key, const char *value);

    // Appends the order-preserving form of one value of a type.
    static void encodeValue(uint8_t type, const uchar *collation, const char *raw, int length,
                            QByteArray &out);
    // The collation of a string segment: its alternate collating sequence,
    // the upper-case table of a case-insensitive key, or none.
    const uchar *collation(const KeySegment &segment) const;
    static const uchar *upperCase();
    // The alternate collating sequence a filter uses for a field at this
    // offset: that of a key segment on it, else the file's first, else none.
    const uchar *collationAt(int offset) const;

private:
    const FileLayout &m_layout;
};

} // namespace RecordManager
