#pragma once

#include <QByteArray>
#include <QList>
#include <cstdint>

namespace RecordManager {

// Bits of a key segment's flag word.
enum KeyFlag : uint16_t {
    KeyDuplicates = 0x0001,
    KeyModifiable = 0x0002,
    KeyBinary = 0x0004,
    KeyNullAll = 0x0008,
    KeySegmented = 0x0010,
    KeyAlternate = 0x0020,
    KeyDescending = 0x0040,
    KeyRepeatDuplicates = 0x0080,
    KeyExtendedType = 0x0100,
    KeyNullAny = 0x0200,
    KeyCaseInsensitive = 0x0400,
    KeyNamedAcs = 0x0800,
};

// The flags that belong to a whole key and must agree on all its segments.
constexpr uint16_t KeyLevelFlags = KeyDuplicates | KeyModifiable | KeyNullAll | KeyNullAny;

// Bits of the file-flags word this record manager acts on.
enum FileFlag : uint16_t {
    FileVariableRecords = 0x0001,
    FileKeyNumbersGiven = 0x0400,
};

// Extended data types of key segments and filter terms.
enum KeyType : uint8_t {
    TypeString = 0, TypeInteger = 1, TypeFloat = 2, TypeDate = 3, TypeTime = 4,
    TypeDecimal = 5, TypeMoney = 6, TypeLogical = 7, TypeNumeric = 8, TypeBFloat = 9,
    TypeLString = 10, TypeZString = 11, TypeNote = 12, TypeLVar = 13, TypeUnsignedBinary = 14,
    TypeAutoIncrement = 15, TypeBit = 16, TypeNumericSTS = 17, TypeNumericSA = 18,
    TypeCurrency = 19, TypeTimestamp = 20, TypeNullIndicator = 255,
};

struct KeySegment {
    uint16_t position = 0; // 1-based offset of the segment in the record
    uint16_t length = 0;
    uint16_t flags = 0;
    uint8_t extendedType = 0;
    uint8_t nullValue = 0;
    uint8_t acs = 0;       // index of its alternate collating sequence

    int offset() const { return position - 1; }
    // The type the segment sorts by: its extended type, or for a key without
    // extended types a string or an unsigned binary value.
    uint8_t type() const;
};

struct KeyDefinition {
    int number = 0;
    QList<KeySegment> segments;
    int length = 0; // of the key value: the segments' lengths added

    uint16_t flags() const { return segments.first().flags; }
    bool allowsDuplicates() const { return flags() & KeyDuplicates; }
    bool isModifiable() const { return flags() & KeyModifiable; }
    bool isAutoIncrement() const { return segments.first().type() == TypeAutoIncrement; }
};

// What a data file is: its record layout and keys, as a Create data buffer
// gives them and Stat reports them.
class FileLayout
{
public:
    static constexpr int HeaderSize = 16;
    static constexpr int SegmentSize = 16;
    static constexpr int MaxKeys = 119;

    // Reads the file and key definitions (and alternate collating
    // sequences) of a Create data buffer; returns the status.
    int16_t parse(const char *data, uint32_t length);

    uint16_t recordLength() const { return m_recordLength; }
    uint16_t pageSize() const { return m_pageSize; }
    uint16_t flags() const { return m_flags; }
    bool variableRecords() const { return m_flags & FileVariableRecords; }
    const QList<KeyDefinition> &keys() const { return m_keys; }
    // Index of the key with this key number in keys(), -1 when none.
    int keyIndex(int number) const;
    // The 256-byte table of an alternate collating sequence.
    const uchar *acsTable(int acs) const;

    // The layout as a Create data buffer (what is stored).
    QByteArray definition() const;
    // The Stat data buffer: the definition with the record count and the
    // number of distinct values of each key filled in.
    QByteArray statistics(uint32_t records, const QList<uint32_t> &uniqueValues) const;

private:
    int16_t parseKeys(const char *data, uint32_t length, int keyCount, uint32_t &used);
    int16_t parseAcs(const char *data, uint32_t length);
    int16_t checkKey(const KeyDefinition &key) const;

    uint16_t m_recordLength = 0;
    uint16_t m_pageSize = 0;
    uint16_t m_flags = 0;
    uint16_t m_allocation = 0;
    QList<KeyDefinition> m_keys;
    QList<QByteArray> m_acs; // whole 265-byte definitions
};

// Little-endian access to buffers.
inline uint16_t readU16(const char *p)
{
    return uint16_t(uchar(p[0]) | uchar(p[1]) << 8);
}
inline uint32_t readU32(const char *p)
{
    return uint32_t(uchar(p[0])) | uint32_t(uchar(p[1])) << 8 | uint32_t(uchar(p[2])) << 16
        | uint32_t(uchar(p[3])) << 24;
}
inline void writeU16(char *p, uint16_t v)
{
    p[0] = char(v);
    p[1] = char(v >> 8);
}
inline void writeU32(char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}

} // namespace RecordManager
