// Reading and writing the values of Btrieve fields in record buffers.

#include "data/btrieve/btrvcodepage.h"
#include "data/btrieve/btrvfields.h"
#include "data/btrieve/btrvnumbers.h"
#include "data/btrieve/btrvvalues.h"

#include "platform/core/sysutils.h"
#include "platform/core/wallclock.h"
#include "platform/dataset/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Values written for an empty field of each type. GetValue reports no value when the stored bits
// equal the one for the field's type.
constexpr qint32 IntegerSentinel = -2147483647;
constexpr quint32 SingleSentinel = 0x80800001u;
constexpr char Real48Sentinel[6] = {1, 0, 0, 0, 0, char(0x80)};
constexpr double DoubleSentinel = -1.0E308;
constexpr qint64 CurrencySentinel = 9999999999990000LL;

// Reads size bytes (at most 8), least significant first. For example, bytes 0x34 0x12 with size 2
// give 0x1234.
quint64 readBits(const char *p, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uchar(p[i]);
    return value;
}

// Stores the low size bytes of value, least significant first, and drops higher bits. A negative
// integer written with size 2 keeps only its two's-complement low bytes.
void writeBits(char *p, quint64 value, int size)
{
    for (int i = 0; i < size; ++i, value >>= 8)
        p[i] = char(value);
}

// Treats the low size bytes as two's complement. For size 1, bits 0xFF shift left by 56 and
// arithmetically back to -1. Eight bytes are returned unchanged.
qint64 signExtended(quint64 bits, int size)
{
    if (size >= 8)
        return qint64(bits);
    const int shift = 64 - 8 * size;
    return qint64(bits << shift) >> shift;
}

// True for size 0 as well. String, date, time and blob reads use it to tell an unset field.
bool allZero(const char *p, int size)
{
    for (int i = 0; i < size; ++i)
        if (p[i])
            return false;
    return true;
}

// The integer types GetValue sign-extends; btWord, btByte and btCardinal are read as unsigned.
bool isSignedInteger(TBTRVDataType type)
{
    return type == btTinyInt || type == btSmallInt || type == btInteger || type == btAutoInc
        || type == btAutoIncSmall || type == btInt64;
}

// Drops trailing spaces and control bytes (every byte up to 0x20). An all-blank field gives an
// empty array.
QByteArray rightTrimmed(const char *p, int size)
{
    while (size > 0 && uchar(p[size - 1]) <= ' ')
        --size;
    return QByteArray(p, size);
}

} // namespace

// The system zone is captured once on first use, so later changes of the system zone are not seen.
// Conversions in both directions therefore use one zone for the whole run.
const QTimeZone &BTRVLocalZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

// Local-time values are re-read in the cached zone rather than in Qt's current local zone; other
// specs convert as they are. The milliseconds are shifted by BTRVTimeStampEpochMSecs, then scaled
// to ticks.
qint64 BTRVTicksFromDateTime(const QDateTime &value)
{
    const qint64 msecs = value.timeSpec() == Qt::LocalTime
        ? QDateTime(value.date(), value.time(), BTRVLocalZone()).toMSecsSinceEpoch()
        : value.toMSecsSinceEpoch();
    return (msecs + BTRVTimeStampEpochMSecs) * BTRVTicksPerMSec;
}

QDateTime BTRVDateTimeFromTicks(qint64 ticks)
{
    // Divides rounding toward minus infinity. For example, ticks -1 give msecs -1, not 0, so a
    // tick before an epoch millisecond maps to the earlier millisecond.
    const qint64 msecs = ticks >= 0 ? ticks / BTRVTicksPerMSec : -((-ticks + BTRVTicksPerMSec - 1) / BTRVTicksPerMSec);
    return QDateTime::fromMSecsSinceEpoch(msecs - BTRVTimeStampEpochMSecs, BTRVLocalZone());
}

// Gives the range an integer type can store and returns true. For any other type it returns false
// and leaves both outputs untouched.
bool BTRVIntegerRange(TBTRVDataType type, qint64 &minimum, qint64 &maximum)
{
    switch (type) {
    case btTinyInt: minimum = -128; maximum = 127; return true;
    case btSmallInt: case btAutoIncSmall: minimum = -32768; maximum = 32767; return true;
    case btInteger: case btAutoInc:
        minimum = std::numeric_limits<qint32>::min();
        maximum = std::numeric_limits<qint32>::max();
        return true;
    case btWord: minimum = 0; maximum = 65535; return true;
    case btByte: minimum = 0; maximum = 255; return true;
    case btCardinal: minimum = 0; maximum = 4294967295LL; return true;
    case btInt64:
        minimum = std::numeric_limits<qint64>::min();
        maximum = std::numeric_limits<qint64>::max();
        return true;
    default:
        return false;
    }
}

// Bytes are hundredths, seconds, minutes, hours. Hundredths above 99, or any field out of range
// for QTime, give an invalid time. The stored 00:00:00.01 reads as midnight, matching how
// BTRVTimeToBytes writes midnight.
QTime BTRVTimeFromBytes(const char *p)
{
    const int hundredths = uchar(p[0]), seconds = uchar(p[1]), minutes = uchar(p[2]), hours = uchar(p[3]);
    if (hundredths > 99)
        return QTime();
    if (hours == 0 && minutes == 0 && seconds == 0 && hundredths == 1)
        return QTime(0, 0);
    return QTime(hours, minutes, seconds, hundredths * 10);
}

// Day, month, then a two-byte little-endian year. SetValue checks that the year lies in 1 to 65535
// before calling this.
void BTRVDateToBytes(const QDate &date, char *p)
{
    p[0] = char(date.day());
    p[1] = char(date.month());
    writeBits(p + 2, quint64(date.year()), 2);
}

// Midnight is written with hundredths 1 so that it does not look like the all-zero empty time.
// Other times drop their milliseconds to hundredths: 12:30:15.678 gives bytes 67, 15, 30, 12.
void BTRVTimeToBytes(const QTime &time, char *p)
{
    const int msecs = time.msecsSinceStartOfDay();
    p[0] = char(msecs == 0 ? 1 : time.msec() / 10);
    p[1] = char(time.second());
    p[2] = char(time.minute());
    p[3] = char(time.hour());
}

// Fills value and returns whether the field holds one. It returns false when the field does not
// fit the record, when its true-null byte (just before the field) is 1, or when the bytes are the
// type's empty form. value can be set even then, as with the integer sentinel.
bool TBTRVField::GetValue(const QByteArray &record, const TBTRVTextConversion &text, QVariant &value) const
{
    const int size = m_size;
    // A true-null field needs the byte before it, so it cannot start at offset 0.
    if (m_offset + PhysicalLength() > record.size() || (TrueNull() && m_offset == 0))
        return false;
    if (TrueNull() && record.at(m_offset - 1) == 1)
        return false;
    const char *p = record.constData() + m_offset;
    switch (m_dataType) {
    case btTinyInt: case btSmallInt: case btAutoIncSmall: case btWord: case btByte:
        // Widens to int. Byte 0xFF reads as -1 for btTinyInt but as 255 for btByte.
        value = int(isSignedInteger(m_dataType) ? signExtended(readBits(p, size), size) : readBits(p, size));
        return true;
    case btInteger: case btAutoInc: {
        const qint32 integer = qint32(readBits(p, 4));
        value = integer;
        return integer != IntegerSentinel;
    }
    case btCardinal:
        // Kept as qint64 so that values above 2147483647 stay positive.
        value = qint64(readBits(p, 4));
        return true;
    case btInt64:
        value = qint64(readBits(p, 8));
        return true;
    case btSingle: {
        const quint32 bits = quint32(readBits(p, 4));
        float number;
        memcpy(&number, &bits, 4);
        value = double(number);
        return bits != SingleSentinel;
    }
    case btReal48:
        value = Real48ToDouble(p);
        return memcmp(p, Real48Sentinel, 6) != 0;
    case btDouble: {
        double number;
        memcpy(&number, p, 8);
        value = number;
        return number != DoubleSentinel;
    }
    case btCurrency: {
        // A 64-bit count of ten-thousandths: 12345 reads as 1.2345.
        const qint64 scaled = qint64(readBits(p, 8));
        value = double(scaled) / 10000.0;
        return scaled != CurrencySentinel;
    }
    case btBCD:
        // BCD has no empty form here, so it reports a value for any bytes.
        value = DecodeBCDToDouble(p, size, m_decimals);
        return true;
    case btString:
        if (allZero(p, size))
            return false;
        value = text.ConvertText(rightTrimmed(p, size));
        return true;
    case btLString:
        if (allZero(p, size))
            return false;
        // The first byte is the length, capped at size - 1 so that a length byte larger than the
        // field cannot read past it.
        value = text.ConvertText(QByteArray(p + 1, qMin(int(uchar(p[0])), size - 1)));
        return true;
    case btZString: case btVarChar:
        if (allZero(p, size))
            return false;
        // Text runs up to the first NUL, or the whole field when it has none.
        value = text.ConvertText(QByteArray(p, int(strnlen(p, size_t(size)))));
        return true;
    case btDate: {
        // An all-zero date is empty. An impossible date such as February 31 also reads as no
        // value.
        const QDate date(int(readBits(p + 2, 2)), uchar(p[1]), uchar(p[0]));
        value = date;
        return !allZero(p, 4) && date.isValid();
    }
    case btTime: {
        const QTime time = BTRVTimeFromBytes(p);
        value = time;
        // Both 23:59:59.99 and all-zero bytes count as no time.
        const bool lastHundredth = uchar(p[0]) == 99 && p[1] == 59 && p[2] == 59 && p[3] == 23;
        return !allZero(p, 4) && !lastHundredth && time.isValid();
    }
    case btTimeStamp: {
        const qint64 ticks = qint64(readBits(p, 8));
        if (ticks == 0)
            return false;
        value = BTRVDateTimeFromTicks(ticks);
        return true;
    }
    case btBit:
        // m_offsetBit masks this field's bit within a byte that other bit fields may share.
        value = (uchar(p[0]) & m_offsetBit) != 0;
        return true;
    case btSmallBool: case btLongBool:
        value = p[0] != 0;
        return true;
    case btBLOB: case btMemo: case btLVAR: case btNOTE:
        // value is not filled. A true-null field that passed the null-byte check holds a value;
        // otherwise any non-zero byte among the first four (or fewer) means one.
        return TrueNull() || !allZero(p, qMin(size, 4));
    }
    return false;
}

namespace {

// Throws, so callers need no return after it. The message names the value, the field and both
// bounds.
[[noreturn]] void rangeError(const TBTRVField &field, const QString &value, const QString &minimum,
                             const QString &maximum, const TBTRVTableInfo *table)
{
    throw EBTRVException(table, DbMessages::FieldRangeError.arg(value, field.FieldName(), minimum, maximum));
}

} // namespace

// Writes value into the field's bytes. An invalid or null QVariant writes the type's empty form. A
// value that does not fit goes to Error or rangeError, which throws.
void TBTRVField::SetValue(QByteArray &record, const QVariant &value, const TBTRVTextConversion &text) const
{
    if (m_offset + PhysicalLength() > record.size() || (TrueNull() && m_offset == 0))
        Error(QStringLiteral("Offset of the field %1 is out of bounds").arg(m_fieldName));
    const bool empty = !value.isValid() || value.isNull();
    if (TrueNull())
        record[m_offset - 1] = char(empty ? 1 : 0);
    char *p = record.data() + m_offset;
    const int size = m_size;
    switch (m_dataType) {
    case btTinyInt: case btSmallInt: case btInteger: case btAutoInc: case btAutoIncSmall:
    case btWord: case btByte: case btCardinal: case btInt64: {
        if (empty) {
            // Only the 4-byte integer types have a sentinel. The others write zeros, which
            // GetValue reads back as 0 unless the true-null byte marks them.
            const bool sentinel = m_dataType == btInteger || m_dataType == btAutoInc;
            writeBits(p, sentinel ? quint32(IntegerSentinel) : 0, size);
            return;
        }
        const qint64 integer = value.toLongLong();
        qint64 minimum, maximum;
        BTRVIntegerRange(m_dataType, minimum, maximum);
        // Example: 300 into a btTinyInt fails with bounds -128 and 127.
        if (integer < minimum || integer > maximum)
            rangeError(*this, QString::number(integer), QString::number(minimum), QString::number(maximum), Table());
        writeBits(p, quint64(integer), size);
        return;
    }
    case btSingle: {
        const double number = value.toDouble();
        // Only finite magnitudes above the float maximum are rejected. Infinities and NaN pass
        // through the cast.
        if (!empty && std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max())
            rangeError(*this, FloatToStr(number), FloatToStr(-std::numeric_limits<float>::max()),
                       FloatToStr(std::numeric_limits<float>::max()), Table());
        const float single = float(number);
        quint32 bits;
        memcpy(&bits, &single, 4);
        writeBits(p, empty ? SingleSentinel : bits, 4);
        return;
    }
    case btReal48:
        if (empty)
            memcpy(p, Real48Sentinel, 6);
        else if (!DoubleToReal48(value.toDouble(), p))
            rangeError(*this, FloatToStr(value.toDouble()), QStringLiteral("-1.7E38"), QStringLiteral("1.7E38"), Table());
        return;
    case btDouble: {
        const double number = empty ? DoubleSentinel : value.toDouble();
        memcpy(p, &number, 8);
        return;
    }
    case btCurrency: {
        // Rounds to the nearest ten-thousandth: 1.23456 becomes 12345.6, then 12346. The 9.2e18
        // bound keeps the qint64 conversion in range, and NaN fails the comparison, so it is
        // rejected too.
        const double scaled = std::nearbyint(value.toDouble() * 10000);
        if (!empty && !(std::fabs(scaled) < 9.2e18))
            rangeError(*this, FloatToStr(value.toDouble()), QStringLiteral("-922337203685477"),
                       QStringLiteral("922337203685477"), Table());
        writeBits(p, quint64(empty ? CurrencySentinel : qint64(scaled)), 8);
        return;
    }
    case btBCD: {
        // EncodeBCD gets the value in ten-thousandths together with m_decimals. An empty value is
        // written as zero, which reads back as 0.
        const double scaled = empty ? 0 : std::nearbyint(value.toDouble() * 10000);
        if (!(std::fabs(scaled) < 9.2e18) || !EncodeBCD(p, size, m_decimals, qint64(scaled)))
            Error(QStringLiteral("The value %1 does not fit into field %2").arg(FloatToStr(value.toDouble()), m_fieldName));
        return;
    }
    case btString: case btLString: case btZString: case btVarChar: {
        if (empty) {
            // SetText pads with blanks for btString and zeros otherwise. An empty btString
            // therefore reads back as an empty text, while the other string types read as no
            // value.
            SetText(record, QByteArray());
            return;
        }
        bool exact = true;
        const QByteArray bytes = FileText(value.toString(), text, exact);
        if (!exact)
            Error(QStringLiteral("The text of field %1 holds characters that the code page %2 cannot hold")
                      .arg(m_fieldName, text.DataCodePageName()));
        // Checked after FileText has trimmed surplus padding, so only real content counts against
        // the capacity.
        if (bytes.size() > TextCapacity())
            Error(QStringLiteral("The value '%1' is longer than the %2 characters of field %3")
                      .arg(value.toString()).arg(TextCapacity()).arg(m_fieldName));
        SetText(record, bytes);
        return;
    }
    case btDate: {
        if (empty) {
            memset(p, 0, 4);
            return;
        }
        const QDate date = value.toDate();
        if (!date.isValid() || date.year() < 1 || date.year() > 65535)
            rangeError(*this, value.toString(), QStringLiteral("0001-01-01"), QStringLiteral("65535-12-31"), Table());
        BTRVDateToBytes(date, p);
        return;
    }
    case btTime:
        if (empty)
            memset(p, 0, 4);
        else
            BTRVTimeToBytes(value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime(), p);
        return;
    case btTimeStamp: {
        // the reading a field holds, in the zone the record manager's time stamps are shown in
        if (empty) {
            writeBits(p, 0, 8);
            return;
        }
        const TWallDateTime reading = ToWallDateTime(value);
        // The wall reading is placed in the cached zone, the same one BTRVDateTimeFromTicks reads
        // with.
        const QDateTime instant(reading.Date(), reading.Time().ToTime(), BTRVLocalZone());
        // a reading the zone's clocks skip is no instant: Qt would move it on
        if (!instant.isValid() || instant.date() != reading.Date() || instant.time() != reading.Time().ToTime())
            Error(QStringLiteral("The time %1 of field %2 does not exist in the time zone %3: its clocks skip it")
                      .arg(DateTimeToStr(reading), m_fieldName, QString::fromUtf8(BTRVLocalZone().id())));
        writeBits(p, quint64(BTRVTicksFromDateTime(instant)), 8);
        return;
    }
    case btBit:
        // Sets or clears only this field's bit, leaving other bits of the byte as they are.
        if (!empty && value.toBool())
            p[0] = char(uchar(p[0]) | m_offsetBit);
        else
            p[0] = char(uchar(p[0]) & ~m_offsetBit);
        return;
    case btSmallBool: case btLongBool:
        // True fills every byte with 0xFF; false and empty fill them with 0.
        memset(p, !empty && value.toBool() ? 0xFF : 0, size_t(size));
        return;
    case btBLOB: case btMemo: case btLVAR: case btNOTE:
        // Blob-type fields are not written here.
        return;
    }
}

// btLString keeps one byte for its length.
int TBTRVField::TextCapacity() const
{
    return m_dataType == btLString ? m_size - 1 : m_size;
}

// Converts the text to the file's code page. For types other than btLString, padding beyond the
// capacity is trimmed. For example, 12 characters ending in two blanks still fit a 10-byte
// btString.
QByteArray TBTRVField::FileText(const QString &text, const TBTRVTextConversion &conversion, bool &exact) const
{
    exact = true;
    QByteArray bytes = conversion.ConvertText(text, &exact);
    if (m_dataType != btLString) {
        const char padding = m_dataType == btString ? ' ' : '\0';
        while (bytes.size() > TextCapacity() && bytes.back() == padding)
            bytes.chop(1);
    }
    return bytes;
}

// Fills the whole physical length with padding first, then copies at most TextCapacity bytes;
// longer input is cut.
void TBTRVField::SetText(QByteArray &record, const QByteArray &bytes) const
{
    char *p = record.data() + m_offset;
    memset(p, m_dataType == btString ? ' ' : 0, size_t(PhysicalLength()));
    const QByteArray kept = bytes.left(TextCapacity());
    // The length byte precedes the text: "abc" becomes 3, 'a', 'b', 'c'.
    if (m_dataType == btLString)
        *p++ = char(kept.size());
    memcpy(p, kept.constData(), size_t(kept.size()));
}
