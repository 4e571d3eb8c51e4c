/*
 * Reads a Create data buffer into record length, page size, flags and key definitions, validates
 * them, and writes them back as the stored definition or a Stat buffer. parse goes in order: the
 * 16-byte header, then parseKeys over 16-byte segments, then parseAcs over the collating sequences
 * after the last segment, and only then checkKey per key, since its checks need the record length
 * and all segments. definition writes at the offsets parse reads, so parsing its output restores
 * the layout.
 */
#include "platform/recordmanager/filelayout.h"

#include "platform/recordmanager/btrcall.h"

#include <QSet>

namespace RecordManager {

namespace {

constexpr uchar AcsSignature = 0xAC;
constexpr int MinPageSize = 512;
constexpr int MaxPageSize = 16384;

// Fixed types take only their widths; autoincrement, unlike integer, has no 1-byte form; other key
// types take any length of at least one.
bool lengthFits(uint8_t type, int length)
{
    switch (type) {
    case TypeInteger:
        return length == 1 || length == 2 || length == 4 || length == 8;
    case TypeAutoIncrement:
        return length == 2 || length == 4 || length == 8;
    case TypeFloat:
    case TypeBFloat:
        return length == 4 || length == 8;
    case TypeDate:
    case TypeTime:
        return length == 4;
    case TypeLogical:
        return length == 1 || length == 2;
    case TypeCurrency:
    case TypeTimestamp:
        return length == 8;
    case TypeNullIndicator:
        return length == 1;
    case TypeNumericSTS:
        return length >= 2;
    default:
        return length >= 1;
    }
}

// Note, variable and bit types are excluded, so checkKey rejects them as key types.
bool isKeyType(uint8_t type)
{
    switch (type) {
    case TypeString: case TypeInteger: case TypeFloat: case TypeDate: case TypeTime:
    case TypeDecimal: case TypeMoney: case TypeLogical: case TypeNumeric: case TypeBFloat:
    case TypeLString: case TypeZString: case TypeUnsignedBinary: case TypeAutoIncrement:
    case TypeNumericSTS: case TypeNumericSA: case TypeCurrency: case TypeTimestamp:
    case TypeNullIndicator:
        return true;
    default:
        return false;
    }
}

} // namespace

// Without the extended-type flag only the binary flag matters: set gives unsigned binary, clear
// gives string.
uint8_t KeySegment::type() const
{
    if (flags & KeyExtendedType)
        return extendedType;
    return (flags & KeyBinary) ? TypeUnsignedBinary : TypeString;
}

// parseKeys keeps key numbers unique, so the first match is the only one.
int FileLayout::keyIndex(int number) const
{
    for (int i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].number == number)
            return i;
    return -1;
}

const uchar *FileLayout::acsTable(int acs) const
{
    // The table follows the first 9 bytes of the stored definition; an index past the loaded
    // definitions gives nullptr.
    return acs < m_acs.size() ? reinterpret_cast<const uchar *>(m_acs[acs].constData()) + 9
                              : nullptr;
}

int16_t FileLayout::parse(const char *data, uint32_t length)
{
    if (length < HeaderSize)
        return Btrieve::StatusDataBufferTooShort;
    m_recordLength = readU16(data);
    m_pageSize = readU16(data + 2);
    const int keyCount = uchar(data[4]);
    m_flags = readU16(data + 10);
    m_allocation = readU16(data + 14);
    if (m_recordLength == 0)
        return Btrieve::StatusRecordLength;
    // Sizes run from 512 to 16384 in steps of 512: 1536 passes, 1000 fails.
    if (m_pageSize < MinPageSize || m_pageSize > MaxPageSize || m_pageSize % MinPageSize)
        return Btrieve::StatusPageSize;
    if (keyCount > MaxKeys)
        return Btrieve::StatusNumberOfKeys;
    uint32_t used = HeaderSize;
    // used ends just past the last segment, never beyond length, so length - used cannot wrap.
    if (const int16_t status = parseKeys(data, length, keyCount, used))
        return status;
    if (const int16_t status = parseAcs(data + used, length - used))
        return status;
    for (const KeyDefinition &key : std::as_const(m_keys))
        if (const int16_t status = checkKey(key))
            return status;
    return Btrieve::StatusSuccess;
}

int16_t FileLayout::parseKeys(const char *data, uint32_t length, int keyCount, uint32_t &used)
{
    m_keys.clear();
    QSet<int> numbers;
    for (int k = 0; k < keyCount; ++k) {
        KeyDefinition key;
        bool more = true;
        // Segments continue while the segmented flag is set; a first segment without it makes a
        // one-segment key.
        while (more) {
            if (used + SegmentSize > length)
                return Btrieve::StatusDataBufferTooShort;
            const char *p = data + used;
            KeySegment segment;
            segment.position = readU16(p);
            segment.length = readU16(p + 2);
            segment.flags = readU16(p + 4);
            segment.extendedType = uchar(p[10]);
            segment.nullValue = uchar(p[11]);
            segment.acs = uchar(p[15]);
            if (key.segments.isEmpty())
                key.number = (m_flags & FileKeyNumbersGiven) ? uchar(p[14]) : k;
            key.segments.append(segment);
            key.length += segment.length;
            used += SegmentSize;
            more = segment.flags & KeySegmented;
        }
        if (key.number >= MaxKeys || numbers.contains(key.number))
            return Btrieve::StatusInvalidKeyNumber;
        numbers.insert(key.number);
        m_keys.append(key);
    }
    return Btrieve::StatusSuccess;
}

int16_t FileLayout::parseAcs(const char *data, uint32_t length)
{
    m_acs.clear();
    // The highest ACS index used by an alternate segment, plus one, is how many definitions must
    // follow: indexes 0 and 2 need three.
    int needed = 0;
    for (const KeyDefinition &key : std::as_const(m_keys))
        for (const KeySegment &segment : key.segments)
            if (segment.flags & KeyAlternate)
                needed = qMax(needed, segment.acs + 1);
    for (int i = 0; i < needed; ++i) {
        const uint32_t offset = uint32_t(i) * Btrieve::AcsDefinitionSize;
        if (offset + Btrieve::AcsDefinitionSize > length
            || uchar(data[offset]) != AcsSignature)
            return Btrieve::StatusInvalidAcs;
        m_acs.append(QByteArray(data + offset, Btrieve::AcsDefinitionSize));
    }
    return Btrieve::StatusSuccess;
}

int16_t FileLayout::checkKey(const KeyDefinition &key) const
{
    if (key.length > Btrieve::MaxKeyLength)
        return Btrieve::StatusKeyLength;
    // The first segment's key-level flags are the standard every segment must match.
    const uint16_t keyFlags = key.flags() & KeyLevelFlags;
    for (int i = 0; i < key.segments.size(); ++i) {
        const KeySegment &segment = key.segments[i];
        const uint8_t type = segment.type();
        // Position is 1-based: with a 100-byte record, a 2-byte segment at position 99 ends at
        // byte 100 and fits; a 3-byte one does not.
        if (segment.position < 1 || segment.offset() + segment.length > m_recordLength)
            return Btrieve::StatusKeyPosition;
        if ((segment.flags & KeyLevelFlags) != keyFlags)
            return Btrieve::StatusInconsistentKeyFlags;
        if (segment.flags & KeyNamedAcs)
            return Btrieve::StatusInvalidAcs;
        if (!isKeyType(type))
            return Btrieve::StatusInvalidKeyType;
        if (!lengthFits(type, segment.length))
            return Btrieve::StatusKeyLength;
        const bool last = i == key.segments.size() - 1;
        if (type == TypeNullIndicator && last)
            return Btrieve::StatusInconsistentKeyFlags;
        // An autoincrement value is the first segment of a unique key.
        if (type == TypeAutoIncrement && (i > 0 || key.allowsDuplicates()))
            return Btrieve::StatusInconsistentKeyFlags;
    }
    return Btrieve::StatusSuccess;
}

// Bytes parse ignores stay zero; the key number goes into every segment even when numbers are not
// marked as given, and parse then recomputes the same ordinals.
QByteArray FileLayout::definition() const
{
    QByteArray out(HeaderSize, '\0');
    writeU16(out.data(), m_recordLength);
    writeU16(out.data() + 2, m_pageSize);
    out[4] = char(m_keys.size());
    writeU16(out.data() + 10, m_flags);
    writeU16(out.data() + 14, m_allocation);
    for (const KeyDefinition &key : m_keys) {
        for (const KeySegment &segment : key.segments) {
            char bytes[SegmentSize] = {};
            writeU16(bytes, segment.position);
            writeU16(bytes + 2, segment.length);
            writeU16(bytes + 4, segment.flags);
            bytes[10] = char(segment.extendedType);
            bytes[11] = char(segment.nullValue);
            bytes[14] = char(key.number);
            bytes[15] = char(segment.acs);
            out.append(bytes, SegmentSize);
        }
    }
    for (const QByteArray &acs : m_acs)
        out.append(acs);
    return out;
}

QByteArray FileLayout::statistics(uint32_t records, const QList<uint32_t> &uniqueValues) const
{
    QByteArray out = definition();
    // Header bytes 6 to 9 get the record count; each segment's bytes 6 to 9 get its key's
    // distinct-value count, repeated on every segment of the key, and 0 when uniqueValues has no
    // entry for it.
    writeU32(out.data() + 6, records);
    int at = HeaderSize;
    for (int k = 0; k < m_keys.size(); ++k) {
        for (int s = 0; s < m_keys[k].segments.size(); ++s, at += SegmentSize)
            writeU32(out.data() + at + 6, uniqueValues.value(k));
    }
    return out;
}

} // namespace RecordManager
