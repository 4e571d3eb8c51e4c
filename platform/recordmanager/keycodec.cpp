/*
 * Builds byte strings from key values whose plain byte order matches the key order, and takes key
 * values out of records. encode walks a key's segments in order. A null indicator segment decides
 * whether the segment after it is replaced by zeros. Every other segment goes to encodeValue,
 * which picks one of the type-specific helpers below, and a descending segment's bytes are then
 * complemented in place. Every helper appends to one shared output array and relies on being given
 * the segment's declared length. value lays a record's key fields out back to back, the layout
 * that encode and isExcluded read.
 */
#include "platform/recordmanager/keycodec.h"

#include <array>
#include <cstring>

namespace RecordManager {

namespace {

// The three string types, the only ones a collation table applies to.
bool isStringType(uint8_t type)
{
    return type == TypeString || type == TypeLString || type == TypeZString;
}

// Fixed width of the encoding of a value of this type and length.
int encodedWidth(uint8_t type, int length)
{
    // Must agree with what encodeValue appends for the same type and length, because a null field
    // is padded with this many zeros to keep later segments at fixed offsets.
    switch (type) {
    case TypeLString:
        // The first byte is a length prefix and is not encoded, so the width is one byte less.
        return length - 1;
    case TypeDecimal:
    case TypeMoney:
        // Each packed byte gives two digits except the last, whose low nibble is the sign, and one
        // sign byte is added: length 5 gives 9 digits plus 1 byte, 10 in all.
        return 2 * length;
    case TypeNumeric:
    case TypeNumericSA:
    case TypeBFloat:
        // One leading sign or class byte comes before the length digits or magnitude bytes.
        return 1 + length;
    case TypeNumericSTS:
        // The trailing sign character adds no digit, and its sign byte takes its place.
        return length;
    default:
        return length;
    }
}

// Maps count characters through the collation table when one is given, or copies them unchanged,
// then pads with zeros up to width so every value of the segment fills the same width.
void appendCollated(const char *raw, int count, int width, const uchar *collation,
                    QByteArray &out)
{
    for (int i = 0; i < count; ++i)
        out.append(char(collation ? collation[uchar(raw[i])] : uchar(raw[i])));
    out.append(width - count, '\0');
}

// Writes the little-endian bytes most significant first so byte order equals numeric order.
// signFlip flips the top bit so two's-complement negatives sort below positives: a 2-byte -1 (FF
// FF) becomes 7F FF, and 1 (01 00) becomes 80 01.
void appendReversed(const char *raw, int length, bool signFlip, QByteArray &out)
{
    // Where this value's bytes begin in the shared output, for the sign flip.
    const int start = out.size();
    for (int i = length - 1; i >= 0; --i)
        out.append(raw[i]);
    if (signFlip)
        out[start] = char(uchar(out[start]) ^ 0x80);
}

void appendFloat(const char *raw, int length, QByteArray &out)
{
    uint64_t bits = 0;
    // Assembles the little-endian bytes into one integer, the last byte ending up most
    // significant.
    for (int i = length - 1; i >= 0; --i)
        bits = bits << 8 | uchar(raw[i]);
    // The top bit of the value, the float's sign bit: bit 31 for 4 bytes, bit 63 for 8.
    const uint64_t sign = uint64_t(1) << (8 * length - 1);
    if (bits == sign)
        bits = 0; // negative zero sorts as zero
    // Negatives are fully complemented so larger magnitudes sort lower, and positives get the sign
    // bit set so they sort above every negative. For 4 bytes, 1.0 (0x3F800000) becomes 0xBF800000,
    // -1.0 becomes 0x407FFFFF and zero becomes 0x80000000.
    bits = (bits & sign) ? ~bits : bits | sign;
    // Written big-endian so a byte comparison sees the most significant bytes first.
    for (int i = length - 1; i >= 0; --i)
        out.append(char(bits >> (8 * i)));
}

// Sign and digits as comparable bytes: 0 for negative (digits complemented),
// 1 for zero or positive.
void appendSignedDigits(bool negative, const QByteArray &digits, QByteArray &out)
{
    // An all-zero digit string counts as positive, so minus zero and zero encode alike.
    if (digits.count('\0') == digits.size())
        negative = false;
    out.append(negative ? '\0' : '\1');
    // Complementing each digit as 9 - d reverses order among negatives: -12 gives 0 8 7 and -13
    // gives 0 8 6, so -13 sorts first.
    for (const char d : digits)
        out.append(negative ? char(9 - d) : d);
}

void appendDecimal(const char *raw, int length, QByteArray &out)
{
    QByteArray digits;
    for (int i = 0; i < length; ++i) {
        // Each byte holds two packed digits, high nibble first, and a nibble above 9 is clamped to
        // 9.
        digits.append(char(qMin(uchar(raw[i]) >> 4, 9)));
        // The low nibble of the last byte is the sign, not a digit.
        if (i < length - 1)
            digits.append(char(qMin(uchar(raw[i]) & 0x0F, 9)));
    }
    const int sign = uchar(raw[length - 1]) & 0x0F;
    // Sign nibbles 0x0D and 0x0B make the value negative, and any other nibble counts as positive.
    appendSignedDigits(sign == 0x0D || sign == 0x0B, digits, out);
}

char asciiDigit(char c)
{
    // Any non-digit, such as a leading space, counts as digit 0.
    return (c >= '0' && c <= '9') ? char(c - '0') : char(0);
}

// Numeric text with its sign in the last byte: overpunched ({ A-I, } J-R),
// as an ASCII zone (p-y negative), or as a separate trailing + or -.
void appendNumeric(uint8_t type, const char *raw, int length, QByteArray &out)
{
    QByteArray digits;
    // All bytes but the last are plain digits.
    for (int i = 0; i < length - 1; ++i)
        digits.append(asciiDigit(raw[i]));
    const char last = raw[length - 1];
    bool negative = false;
    // A separate trailing sign carries no digit, which matches encodedWidth's width of length.
    if (type == TypeNumericSTS) {
        negative = last == '-';
    } else if (type == TypeNumericSA && last >= 'p' && last <= 'y') {
        negative = true;
        digits.append(char(last - 'p'));
    } else if (type == TypeNumeric && (last == '{' || last == '}')) {
        negative = last == '}';
        digits.append('\0');
    } else if (type == TypeNumeric && last >= 'A' && last <= 'I') {
        digits.append(char(last - 'A' + 1));
    } else if (type == TypeNumeric && last >= 'J' && last <= 'R') {
        negative = true;
        digits.append(char(last - 'J' + 1));
    } else {
        // Any other last byte is taken as an unsigned digit, so the value counts as positive.
        digits.append(asciiDigit(last));
    }
    appendSignedDigits(negative, digits, out);
}

// Microsoft binary format: mantissa little-endian with the sign in the top
// bit of the byte before the exponent, exponent last (0 means zero).
void appendBFloat(const char *raw, int length, QByteArray &out)
{
    // The last byte is the exponent, and an exponent of 0 means zero whatever the mantissa holds.
    const uchar exponent = uchar(raw[length - 1]);
    const bool negative = exponent != 0 && (uchar(raw[length - 2]) & 0x80);
    QByteArray magnitude;
    if (exponent != 0) {
        // The magnitude is the exponent, then the mantissa most significant byte first with its
        // sign bit cleared, so it compares as one unsigned number.
        magnitude.append(char(exponent));
        magnitude.append(char(uchar(raw[length - 2]) & 0x7F));
        for (int i = length - 3; i >= 0; --i)
            magnitude.append(raw[i]);
    } else {
        // Zero gets an all-zero magnitude of the same width, keeping the width at 1 + length.
        magnitude = QByteArray(length, '\0');
    }
    // Class byte 0 marks a negative, 1 zero and 2 a positive, and a negative's magnitude is
    // complemented so larger magnitudes sort lower.
    out.append(negative ? '\0' : (exponent ? '\2' : '\1'));
    for (const char b : std::as_const(magnitude))
        out.append(negative ? char(~b) : b);
}

} // namespace

const uchar *KeyCodec::upperCase()
{
    // Built once on first call and shared. Only ASCII a to z are mapped, and every other byte,
    // including those above 127, maps to itself.
    static const std::array<uchar, 256> table = [] {
        std::array<uchar, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = (i >= 'a' && i <= 'z') ? uchar(i - 'a' + 'A') : uchar(i);
        return t;
    }();
    return table.data();
}

const uchar *KeyCodec::collation(const KeySegment &segment) const
{
    if (!isStringType(segment.type()))
        return nullptr;
    // An alternate collating sequence wins over case-insensitivity when a segment has both flags.
    if (segment.flags & KeyAlternate)
        return m_layout.acsTable(segment.acs);
    if (segment.flags & KeyCaseInsensitive)
        return upperCase();
    return nullptr;
}

const uchar *KeyCodec::collationAt(int offset) const
{
    // Every segment of every key is searched in layout order, so when several keys cover the
    // offset the first one found wins.
    for (const KeyDefinition &key : m_layout.keys())
        for (const KeySegment &segment : key.segments)
            if ((segment.flags & KeyAlternate) && segment.offset() == offset)
                return m_layout.acsTable(segment.acs);
    return m_layout.acsTable(0);
}

void KeyCodec::encodeValue(uint8_t type, const uchar *collation, const char *raw, int length,
                           QByteArray &out)
{
    // raw points at the field's bytes as stored, length of them.
    switch (type) {
    case TypeString:
        appendCollated(raw, length, length, collation, out);
        break;
    case TypeLString:
        // The stored length is cut to the length - 1 bytes that follow the prefix.
        appendCollated(raw + 1, qMin<int>(uchar(raw[0]), length - 1), length - 1, collation, out);
        break;
    case TypeZString:
        // The text ends at the first zero byte or at the field's end, and the zero padding means
        // bytes after the terminator never affect the order.
        appendCollated(raw, int(strnlen(raw, size_t(length))), length, collation, out);
        break;
    case TypeInteger:
    case TypeAutoIncrement:
    case TypeCurrency:
        appendReversed(raw, length, true, out);
        break;
    case TypeFloat:
        appendFloat(raw, length, out);
        break;
    case TypeDate: // day, month, year
        // Stored as day, month and a 2-byte little-endian year, and written as year high, year
        // low, month, day so dates compare in calendar order.
        out.append(raw[3]).append(raw[2]).append(raw[1]).append(raw[0]);
        break;
    case TypeTime: // hundredths, seconds, minutes, hours
        // Reversal puts hours first.
        appendReversed(raw, length, false, out);
        break;
    case TypeDecimal:
    case TypeMoney:
        appendDecimal(raw, length, out);
        break;
    case TypeNumeric:
    case TypeNumericSA:
    case TypeNumericSTS:
        appendNumeric(type, raw, length, out);
        break;
    case TypeBFloat:
        appendBFloat(raw, length, out);
        break;
    default: // unsigned binary, logical, timestamp
        // Unsigned, so no sign flip.
        appendReversed(raw, length, false, out);
        break;
    }
}

QByteArray KeyCodec::encode(const KeyDefinition &key, const char *value) const
{
    QByteArray out;
    // Reserves room for the widest growth, a decimal's 2 * length, with a few bytes to spare.
    out.reserve(2 * key.length + 8);
    bool nullValue = false;
    for (const KeySegment &segment : key.segments) {
        const int start = out.size();
        const uint8_t type = segment.type();
        // nullValue is set by a null indicator and covers only the one segment after it.
        if (nullValue) {
            // a null field's bytes do not take part in the order
            out.append(encodedWidth(type, segment.length), '\0');
            nullValue = false;
        } else if (type == TypeNullIndicator) {
            // A non-zero indicator byte means null. The indicator encodes as 0 for null and 1 for
            // present, so nulls sort first in ascending order.
            nullValue = *value != 0;
            out.append(nullValue ? '\0' : '\1');
        } else {
            encodeValue(type, collation(segment), value, segment.length, out);
        }
        // The complement covers everything this segment wrote, indicator and padding included.
        if (segment.flags & KeyDescending) {
            for (int i = start; i < out.size(); ++i)
                out[i] = char(~uchar(out[i]));
        }
        // value advances by the stored length, not the encoded width, because the key buffer holds
        // segments at their stored sizes.
        value += segment.length;
    }
    return out;
}

QByteArray KeyCodec::value(const KeyDefinition &key, const char *record)
{
    QByteArray out;
    out.reserve(key.length);
    // The result's length is the sum of the segment lengths, and key.length only sizes the
    // reservation.
    for (const KeySegment &segment : key.segments)
        out.append(record + segment.offset(), segment.length);
    return out;
}

bool KeyCodec::isExcluded(const KeyDefinition &key, const char *value)
{
    const uint16_t flags = key.flags();
    // A key with neither null flag always has its records indexed.
    if (!(flags & (KeyNullAll | KeyNullAny)))
        return false;
    int nullSegments = 0;
    int fields = 0;
    bool skipValue = false;
    for (const KeySegment &segment : key.segments) {
        const char *bytes = value;
        value += segment.length;
        if (skipValue) { // the value behind a null indicator
            skipValue = false;
            continue;
        }
        // A null indicator and the value behind it count as one field.
        ++fields;
        bool isNull;
        if (segment.type() == TypeNullIndicator) {
            isNull = *bytes != 0;
            skipValue = true;
        } else {
            // A plain segment is null when every byte equals its null byte, and a zero-length
            // segment counts as null.
            isNull = true;
            for (int i = 0; i < segment.length && isNull; ++i)
                isNull = uchar(bytes[i]) == segment.nullValue;
        }
        nullSegments += isNull;
    }
    // NullAny excludes on any null field, and otherwise NullAll needs every field null. With two
    // fields and one null, the record is excluded under NullAny but kept under NullAll.
    return (flags & KeyNullAny) ? nullSegments > 0 : nullSegments == fields;
}

} // namespace RecordManager
