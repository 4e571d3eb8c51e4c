/*
 * Encodes an object-stream tree as bytes and reads it back. Every stream starts with a four-byte
 * signature followed by one object: an optional flags byte, the class and component names,
 * properties (each a name plus a typed value) and children, with a zero byte ending each property
 * and child list. BinaryWriter appends to one growing buffer. BinaryReader walks a borrowed buffer
 * from a start offset and raises EReadError on anything short, unknown or nested too deeply. A
 * resource header can wrap the stream, and ResourceHeaderSize gives the offset at which reading
 * starts.
 */
#include "platform/streaming/objectstream.h"

#include "platform/core/exceptions.h"

#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

const QByteArray Signature("TPF0");

[[noreturn]] void invalidFormat()
{
    throw EReadError(QStringLiteral("Invalid stream format"));
}

// Text is tried as UTF-8 first; bytes that are not valid UTF-8 are read as Windows-1252 instead,
// so single-byte text still loads.
QString decodeBytes(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1252("windows-1252");
    return cp1252.decode(bytes);
}

// 80-bit extended precision, as the binary form stores floating-point values.
QByteArray toExtended(double value)
{
    // Layout: an 8-byte mantissa with an explicit leading 1 bit, then a 15-bit exponent biased by
    // 16383 with the sign in the top bit, all little-endian. Zero, infinities and NaN all become
    // ten zero bytes.
    QByteArray bytes(10, '\0');
    if (value == 0 || !std::isfinite(value))
        return bytes;
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);   // 0.5 <= fraction < 1
    // Example: -6 gives fraction 0.75 and exponent 3, so the mantissa is 0.75 * 2^64 =
    // 0xC000000000000000. The last two bytes hold 3 - 1 + 16383 = 0x4001 plus the sign bit, giving
    // 0xC001. The mantissa always fits, since fraction is below 1 and has only 53 significant
    // bits.
    const quint64 mantissa = quint64(std::ldexp(fraction, 64));
    const quint16 signAndExponent = quint16((exponent - 1 + 16383) | (value < 0 ? 0x8000 : 0));
    qToLittleEndian(mantissa, bytes.data());
    qToLittleEndian(signAndExponent, bytes.data() + 8);
    return bytes;
}

// Inverse of toExtended: the value is mantissa * 2^(exponent - 16383 - 63), so mantissa 2^63 with
// exponent 16383 gives 1. A zero mantissa reads as 0 whatever the exponent, and only 53 of the 64
// mantissa bits survive the conversion to double.
double fromExtended(const char *bytes)
{
    const quint64 mantissa = qFromLittleEndian<quint64>(bytes);
    const quint16 signAndExponent = qFromLittleEndian<quint16>(bytes + 8);
    if (mantissa == 0)
        return 0;
    const double value = std::ldexp(double(mantissa), int(signAndExponent & 0x7FFF) - 16383 - 63);
    return signAndExponent & 0x8000 ? -value : value;
}

class BinaryWriter
{
public:
    // Resetting the buffer to the signature lets one writer produce several streams.
    QByteArray write(const StreamObject &object)
    {
        m_out = Signature;
        writeObject(object);
        return m_out;
    }

private:
    void byte(quint8 b) { m_out.append(char(b)); }
    void type(TValueType t) { byte(quint8(t)); }
    template <typename T> void number(T value)
    {
        char buffer[sizeof(T)];
        qToLittleEndian(value, buffer);
        m_out.append(buffer, sizeof(T));
    }
    // A length byte followed by the UTF-8 bytes, cut to 255 bytes so the length fits in the byte.
    void shortString(const QString &s)
    {
        const QByteArray bytes = s.toUtf8().left(255);
        byte(quint8(bytes.size()));
        m_out += bytes;
    }

    // A nonzero flags value is written as a byte whose high four bits are all set, which is how
    // the reader tells it apart from the class name's length byte. Flag bit 2 adds the child
    // position as a typed integer.
    void writeObject(const StreamObject &object)
    {
        if (object.flags) {
            byte(0xF0 | object.flags);
            if (object.flags & 2)
                writeValue(StreamValue::fromInteger(object.childPos));
        }
        shortString(object.className);
        shortString(object.name);
        for (const StreamProperty &property : object.properties)
            writeProperty(property);
        // A zero byte ends the property list, and another zero byte ends the children.
        byte(0);
        for (const StreamObject &child : object.children)
            writeObject(child);
        byte(0);
    }

    void writeProperty(const StreamProperty &property)
    {
        shortString(property.name);
        writeValue(property.value);
    }

    // Writes the type byte, then the payload that type needs. The integer widths truncate, so a
    // value must carry the type that fits it, as fromInteger ensures.
    void writeValue(const StreamValue &value)
    {
        type(value.type);
        switch (value.type) {
        case TValueType::vaList:
            for (const StreamValue &item : value.list)
                writeValue(item);
            byte(0);
            break;
        case TValueType::vaInt8: number(qint8(value.integer)); break;
        case TValueType::vaInt16: number(qint16(value.integer)); break;
        case TValueType::vaInt32: number(qint32(value.integer)); break;
        case TValueType::vaInt64:
        case TValueType::vaQWord: number(qint64(value.integer)); break;
        case TValueType::vaExtended: m_out += toExtended(value.number); break;
        case TValueType::vaSingle: number(float(value.number)); break;
        case TValueType::vaDouble:
        case TValueType::vaDate: number(value.number); break;
        // Currency is fixed point with four decimals: 1.2345 is stored as the integer 12345.
        case TValueType::vaCurrency: number(qint64(std::llround(value.number * 10000))); break;
        // Uses one length byte. fromString chooses vaLString above 255 UTF-8 bytes, so the byte
        // count fits here.
        case TValueType::vaString: {
            const QByteArray bytes = value.text.toUtf8();
            byte(quint8(bytes.size()));
            m_out += bytes.left(255);
            break;
        }
        // A 32-bit byte count, then the UTF-8 bytes.
        case TValueType::vaLString:
        case TValueType::vaUTF8String: {
            const QByteArray bytes = value.text.toUtf8();
            number(quint32(bytes.size()));
            m_out += bytes;
            break;
        }
        // A 32-bit count of UTF-16 code units, each written as two little-endian bytes.
        case TValueType::vaWString:
        case TValueType::vaUString:
            number(quint32(value.text.size()));
            for (const QChar c : value.text)
                number(quint16(c.unicode()));
            break;
        case TValueType::vaIdent:
            shortString(value.text);
            break;
        case TValueType::vaFalse:
        case TValueType::vaTrue:
        case TValueType::vaNil:
        case TValueType::vaNull:
            break;
        case TValueType::vaBinary:
            number(quint32(value.binary.size()));
            m_out += value.binary;
            break;
        // Identifiers are written as short strings, ended by a zero length byte.
        case TValueType::vaSet:
            for (const QString &identifier : value.identifiers)
                shortString(identifier);
            byte(0);
            break;
        // Each item may carry an order value before its vaList type byte, and the item's
        // properties follow. A zero byte ends the item and another ends the collection.
        case TValueType::vaCollection:
            for (const StreamValue &item : value.list) {
                if (item.hasOrder)
                    writeValue(StreamValue::fromInteger(item.integer));
                type(TValueType::vaList);
                for (const StreamProperty &property : item.properties)
                    writeProperty(property);
                byte(0);
            }
            byte(0);
            break;
        }
    }

    QByteArray m_out;
};

class BinaryReader
{
public:
    // The reader keeps a reference to data, so the buffer must outlive it; ReadObjectBinary's
    // argument does so for the duration of the call.
    BinaryReader(const QByteArray &data, int offset) : m_data(data), m_pos(offset) {}

    // Bytes after the object are not checked.
    StreamObject read()
    {
        if (m_data.mid(m_pos, 4) != Signature)
            invalidFormat();
        m_pos += 4;
        StreamObject object = readObject();
        return object;
    }

private:
    // Every read goes through here. The end is computed in 64 bits so a large count cannot wrap
    // past the check, and a negative count is refused. The returned pointer points into m_data.
    const char *take(int count)
    {
        if (count < 0 || m_pos + qint64(count) > m_data.size())
            throw EReadError(QStringLiteral("Stream read error"));
        const char *at = m_data.constData() + m_pos;
        m_pos += count;
        return at;
    }
    quint8 byte() { return quint8(*take(1)); }
    // Looks at the next byte without consuming it; used to find the zero bytes that end lists.
    quint8 peek() const
    {
        if (m_pos >= m_data.size())
            throw EReadError(QStringLiteral("Stream read error"));
        return quint8(m_data.at(m_pos));
    }
    template <typename T> T number() { return qFromLittleEndian<T>(take(sizeof(T))); }
    QString shortString()
    {
        const int length = byte();
        return decodeBytes(QByteArray(take(length), length));
    }
    // A length longer than the whole buffer is refused before it is converted to int, and take
    // still checks that the bytes actually remain.
    int length32()
    {
        const quint32 length = number<quint32>();
        if (length > quint32(m_data.size()))
            throw EReadError(QStringLiteral("Stream read error"));
        return int(length);
    }
    // Any type byte above vaDouble's value is refused as an invalid format.
    TValueType valueType()
    {
        const quint8 t = byte();
        if (t > quint8(TValueType::vaDouble))
            invalidFormat();
        return TValueType(t);
    }

    // StreamNesting counts levels in m_depth. A stream nested past its limit is refused, here and
    // in readValue, instead of recursing without bound.
    StreamObject readObject()
    {
        const StreamNesting nesting(m_depth);
        if (nesting.TooDeep())
            invalidFormat();
        StreamObject object;
        // When the high four bits are all set, this is the flags byte the writer puts before the
        // class name; otherwise the byte is the class name's length.
        if ((peek() & 0xF0) == 0xF0) {
            object.flags = byte() & 0x0F;
            if (object.flags & 2) {
                const StreamValue position = readValue(valueType());
                if (!position.isInteger())
                    invalidFormat();
                object.childPos = position.integer;
            }
        }
        object.className = shortString();
        object.name = shortString();
        while (peek() != 0)
            object.properties.push_back(readProperty());
        // Skips the zero byte that peek found ending the properties.
        ++m_pos;
        while (peek() != 0)
            object.children.push_back(readObject());
        ++m_pos;
        return object;
    }

    StreamProperty readProperty()
    {
        StreamProperty property;
        property.name = shortString();
        property.value = readValue(valueType());
        return property;
    }

    StreamValue readValue(TValueType type)
    {
        const StreamNesting nesting(m_depth);
        if (nesting.TooDeep())
            invalidFormat();
        StreamValue value;
        value.type = type;
        switch (type) {
        case TValueType::vaList:
            while (peek() != 0)
                value.list.push_back(readValue(valueType()));
            ++m_pos;
            break;
        case TValueType::vaInt8: value.integer = number<qint8>(); break;
        case TValueType::vaInt16: value.integer = number<qint16>(); break;
        case TValueType::vaInt32: value.integer = number<qint32>(); break;
        case TValueType::vaInt64:
        case TValueType::vaQWord: value.integer = number<qint64>(); break;
        case TValueType::vaExtended: value.number = fromExtended(take(10)); break;
        case TValueType::vaSingle: value.number = number<float>(); break;
        case TValueType::vaDouble:
        case TValueType::vaDate: value.number = number<double>(); break;
        // Example: a stored 12345 reads as 1.2345.
        case TValueType::vaCurrency: value.number = double(number<qint64>()) / 10000; break;
        case TValueType::vaString: value.text = shortString(); break;
        case TValueType::vaLString: {
            const int length = length32();
            value.text = decodeBytes(QByteArray(take(length), length));
            break;
        }
        case TValueType::vaUTF8String: {
            const int length = length32();
            value.text = QString::fromUtf8(take(length), length);
            break;
        }
        case TValueType::vaWString:
        case TValueType::vaUString: {
            // The length counts 16-bit code units, so twice as many bytes are taken.
            const int length = length32();
            const char *units = take(length * 2);
            for (int i = 0; i < length; ++i)
                value.text += QChar(qFromLittleEndian<quint16>(units + 2 * i));
            break;
        }
        case TValueType::vaIdent: value.text = shortString(); break;
        case TValueType::vaFalse:
        case TValueType::vaTrue:
        case TValueType::vaNil:
        case TValueType::vaNull:
            break;
        case TValueType::vaBinary: {
            const int length = length32();
            value.binary = QByteArray(take(length), length);
            break;
        }
        case TValueType::vaSet:
            while (peek() != 0)
                value.identifiers << shortString();
            ++m_pos;
            break;
        case TValueType::vaCollection:
            while (peek() != 0)
                value.list.push_back(readItem());
            ++m_pos;
            break;
        }
        return value;
    }

    // Reads one collection item. A type byte other than vaList starts an integer order value,
    // which must then be followed by vaList; anything else is an invalid format.
    StreamValue readItem()
    {
        StreamValue item;
        TValueType type = valueType();
        if (type != TValueType::vaList) {
            const StreamValue order = readValue(type);
            if (!order.isInteger())
                invalidFormat();
            item.hasOrder = true;
            item.integer = order.integer;
            type = valueType();
        }
        if (type != TValueType::vaList)
            invalidFormat();
        item.type = TValueType::vaList;
        while (peek() != 0)
            item.properties.push_back(readProperty());
        ++m_pos;
        return item;
    }

    const QByteArray &m_data;
    qint64 m_pos;
    int m_depth = 0;
};

} // namespace

// Picks the smallest integer type that holds the value: 100 is vaInt8, 300 is vaInt16 and 70000 is
// vaInt32.
StreamValue StreamValue::fromInteger(qint64 value)
{
    StreamValue v;
    v.integer = value;
    if (value >= -128 && value <= 127)
        v.type = TValueType::vaInt8;
    else if (value >= -32768 && value <= 32767)
        v.type = TValueType::vaInt16;
    else if (value >= -2147483648LL && value <= 2147483647LL)
        v.type = TValueType::vaInt32;
    else
        v.type = TValueType::vaInt64;
    return v;
}

// A short string holds up to 255 UTF-8 bytes; longer text becomes vaLString. For example, 200
// copies of "é" take 400 bytes, so they become vaLString.
StreamValue StreamValue::fromString(const QString &value)
{
    StreamValue v;
    v.text = value;
    v.type = value.toUtf8().size() > 255 ? TValueType::vaLString : TValueType::vaString;
    return v;
}

StreamValue StreamValue::fromBoolean(bool value)
{
    StreamValue v;
    v.type = value ? TValueType::vaTrue : TValueType::vaFalse;
    return v;
}

StreamValue StreamValue::fromIdent(const QString &value)
{
    StreamValue v;
    v.type = TValueType::vaIdent;
    v.text = value;
    return v;
}

bool StreamValue::isInteger() const
{
    return type == TValueType::vaInt8 || type == TValueType::vaInt16 || type == TValueType::vaInt32
        || type == TValueType::vaInt64 || type == TValueType::vaQWord;
}

bool StreamValue::isString() const
{
    return type == TValueType::vaString || type == TValueType::vaLString || type == TValueType::vaWString
        || type == TValueType::vaUTF8String || type == TValueType::vaUString;
}

// Currency and date values count as floating point too.
bool StreamValue::isFloat() const
{
    return type == TValueType::vaExtended || type == TValueType::vaSingle || type == TValueType::vaDouble
        || type == TValueType::vaCurrency || type == TValueType::vaDate;
}

QByteArray WriteObjectBinary(const StreamObject &object)
{
    return BinaryWriter().write(object);
}

StreamObject ReadObjectBinary(const QByteArray &binary, int offset)
{
    return BinaryReader(binary, offset).read();
}

// The marker bytes 0xFF 0x0A 0x00 come first, then the upper-cased name in Latin-1 with a
// terminating zero, two fixed bytes and the data size as four little-endian bytes. The header is
// therefore the name's length plus 10 bytes.
QByteArray ResourceHeader(const QString &resourceName, quint32 dataSize)
{
    QByteArray header;
    header.append(char(0xFF));
    header.append(char(0x0A));
    header.append(char(0x00));
    header += resourceName.toUpper().toLatin1();
    header.append(char(0x00));
    header.append(char(0x30));
    header.append(char(0x10));
    char size[4];
    qToLittleEndian(dataSize, size);
    header.append(size, 4);
    return header;
}

// Returns the offset where the stream starts after a header built by ResourceHeader. The name's
// terminating zero is followed by 2 fixed bytes and the 4-byte size, hence end + 7: for the name
// FORM1 the zero is at 8 and the stream starts at 15. The size field is not checked.
int ResourceHeaderSize(const QByteArray &stream)
{
    if (stream.size() < 3 || quint8(stream.at(0)) != 0xFF || stream.at(1) != 0x0A || stream.at(2) != 0)
        invalidFormat();
    const int end = stream.indexOf('\0', 3);
    if (end < 0 || end + 7 > stream.size())
        invalidFormat();
    return end + 7;
}
