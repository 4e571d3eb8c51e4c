/*
 * Decodes the data buffer of an extended get or step into filter terms and fields to extract, then
 * tests and cuts records with them. matches and extract read only the lists parse fills. matches
 * runs each term through holds, which encodes both sides with KeyCodec and compares the encodings.
 * Term and field offsets are 0-based byte positions in the record.
 */
#include "platform/recordmanager/extendedget.h"

#include "platform/recordmanager/btrcall.h"

#include <cstring>

namespace RecordManager {

namespace {

enum Comparison : uint8_t {
    Equal = 1, Greater = 2, Less = 3, NotEqual = 4, GreaterOrEqual = 5, LessOrEqual = 6,
};
// The operator sits in the low three bits of the comparison byte; the flags below share its upper
// bits.
constexpr uint8_t ComparisonMask = 0x07;
constexpr uint8_t UseAcs = 32;
constexpr uint8_t AgainstField = 64;
constexpr uint8_t IgnoreCase = 128;

enum Connector : uint8_t { Last = 0, And = 1, Or = 2 };

// Layout: an 8-byte header (total length, two-character signature, max rejects, term count); per
// term a 7-byte header (type, length, offset, comparison, connector) and its operand; then max
// records and field count; then 4 bytes (length, offset) per field.
constexpr int HeaderSize = 8;
constexpr int TermHeaderSize = 7;
constexpr int FieldSize = 4;

// A term whose type or width fails here makes parse report a malformed descriptor; an integer of
// length 3 fails, and unlisted types such as notes and bits never pass.
bool comparableType(uint8_t type, int length)
{
    switch (type) {
    case TypeString: case TypeLString: case TypeZString: case TypeUnsignedBinary:
    case TypeDecimal: case TypeMoney: case TypeNumeric: case TypeNumericSA:
        return length >= 1;
    case TypeNumericSTS:
        return length >= 2;
    case TypeInteger: case TypeAutoIncrement:
        return length == 1 || length == 2 || length == 4 || length == 8;
    case TypeFloat: case TypeBFloat:
        return length == 4 || length == 8;
    case TypeDate: case TypeTime:
        return length == 4;
    case TypeLogical:
        return length == 1 || length == 2;
    case TypeCurrency: case TypeTimestamp:
        return length == 8;
    default:
        return false;
    }
}

bool isStringType(uint8_t type)
{
    return type == TypeString || type == TypeLString || type == TypeZString;
}

} // namespace

int16_t ExtendedRequest::parse(const char *data, uint32_t length)
{
    if (length < HeaderSize)
        return Btrieve::StatusIncorrectDescriptor;
    // Every later bound is checked against this declared total, which must not exceed the buffer.
    const uint32_t total = readU16(data);
    const QByteArray start(data + 2, 2);
    if (total > length || (start != "EG" && start != "UC"))
        return Btrieve::StatusIncorrectDescriptor;
    m_useCurrent = start == "UC";
    m_maxRejects = readU16(data + 4) ? readU16(data + 4) : DefaultMaxRejects;
    const int termCount = readU16(data + 6);
    uint32_t at = HeaderSize;
    m_terms.clear();
    for (int i = 0; i < termCount; ++i) {
        if (at + TermHeaderSize > total)
            return Btrieve::StatusIncorrectDescriptor;
        Term term;
        term.type = uchar(data[at]);
        term.length = readU16(data + at + 1);
        term.offset = readU16(data + at + 3);
        term.comparison = uchar(data[at + 5]);
        term.connector = uchar(data[at + 6]);
        at += TermHeaderSize;
        const int op = term.comparison & ComparisonMask;
        if (!comparableType(term.type, term.length) || op < Equal || op > LessOrEqual
            || term.connector > Or)
            return Btrieve::StatusIncorrectDescriptor;
        // The operand is a 2-byte offset of the second field, or else a constant of term.length
        // bytes. Example: one 3-byte string constant takes 7 + 3 bytes, so with one field the
        // total must reach 8 + 10 + 4 + 4 = 26.
        const uint32_t operand = (term.comparison & AgainstField) ? 2 : term.length;
        if (at + operand > total)
            return Btrieve::StatusIncorrectDescriptor;
        if (term.comparison & AgainstField)
            term.otherOffset = readU16(data + at);
        else
            term.value = QByteArray(data + at, term.length);
        at += operand;
        m_terms.append(term);
    }
    if (at + 4 > total)
        return Btrieve::StatusIncorrectDescriptor;
    m_maxRecords = readU16(data + at);
    const int fieldCount = readU16(data + at + 2);
    at += 4;
    // The whole field list is bounds-checked before any field is read.
    if (m_maxRecords == 0 || fieldCount == 0 || at + uint32_t(fieldCount) * FieldSize > total)
        return Btrieve::StatusIncorrectDescriptor;
    m_fields.clear();
    for (int i = 0; i < fieldCount; ++i, at += FieldSize)
        m_fields.append({readU16(data + at), readU16(data + at + 2)});
    return Btrieve::StatusSuccess;
}

bool ExtendedRequest::holds(const Term &term, const QByteArray &record,
                            const KeyCodec &codec) const
{
    // A field running past the record, as in a short record, makes the term false instead of
    // reading outside it.
    if (term.offset + term.length > record.size())
        return false;
    QByteArray other = term.value;
    if (term.comparison & AgainstField) {
        if (term.otherOffset + term.length > record.size())
            return false;
        other = record.mid(term.otherOffset, term.length);
    }
    // Collation applies only to string types: the ACS flag takes the codec's table for this
    // offset, otherwise ignore-case takes the upper-case table.
    const uchar *collation = nullptr;
    if (isStringType(term.type) && (term.comparison & UseAcs))
        collation = codec.collationAt(term.offset);
    else if (isStringType(term.type) && (term.comparison & IgnoreCase))
        collation = KeyCodec::upperCase();
    QByteArray left, right;
    KeyCodec::encodeValue(term.type, collation, record.constData() + term.offset, term.length,
                          left);
    KeyCodec::encodeValue(term.type, collation, other.constData(), term.length, right);
    const int order = left.compare(right);
    switch (term.comparison & ComparisonMask) {
    case Equal: return order == 0;
    case Greater: return order > 0;
    case Less: return order < 0;
    case NotEqual: return order != 0;
    case GreaterOrEqual: return order >= 0;
    // Only LessOrEqual reaches here, because parse rejected every other operator.
    default: return order <= 0;
    }
}

bool ExtendedRequest::matches(const QByteArray &record, const KeyCodec &codec) const
{
    // Strictly left to right: a true term before OR, or a false one before
    // AND, decides; the last term decides otherwise.
    for (int i = 0; i < m_terms.size(); ++i) {
        const Term &term = m_terms[i];
        const bool result = holds(term, record, codec);
        // A Last connector ends evaluation even if terms follow. For A OR B AND C: A true returns
        // true without C; A false and B true decide nothing, so C decides.
        if (i == m_terms.size() - 1 || term.connector == Last)
            return result;
        if (result && term.connector == Or)
            return true;
        if (!result && term.connector == And)
            return false;
    }
    // Reached only with no terms, so an empty filter matches every record.
    return true;
}

QByteArray ExtendedRequest::extract(const QByteArray &record) const
{
    QByteArray out;
    for (const Field &field : m_fields) {
        // bytes beyond the record read as zeros
        const QByteArray bytes = record.mid(field.offset, field.length);
        // Each field adds exactly its length: 4 bytes at offset 8 of a 10-byte record give 2
        // record bytes and 2 zeros.
        out.append(bytes).append(field.length - bytes.size(), '\0');
    }
    return out;
}

} // namespace RecordManager
