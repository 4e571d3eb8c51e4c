// Terms of the extended-get descriptor for the non-string types: the
// client filter compares values of the field's dataset type, the record
// manager compares the stored bytes. Each type is seen as an ordered set of
// stored values (indexed by an integer), so that a comparison with any
// constant becomes a comparison with the nearest stored value.

#include "data/btrieve/btrvterms.h"

#include "data/btrieve/btrvnumbers.h"
#include "data/btrieve/btrvvalues.h"
#include "foundation/dbfilter.h"
#include "platform/core/sysutils.h"

#include <QDate>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

namespace {

using Value = long double;

QByteArray littleEndian(quint64 value, int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i, value >>= 8)
        out[i] = char(value);
    return out;
}

// Stored values indexed by n in [min, max]: the value the client filter
// sees for n never falls as n grows; first and last are the lowest and the
// highest stored bytes that read as n, in the record manager's order.
struct Domain
{
    qint64 min = 0;
    qint64 max = 0;
    std::function<Value(qint64)> value;
    std::function<QByteArray(qint64)> first;
    std::function<QByteArray(qint64)> last; // none: as first

    QByteArray lastOf(qint64 n) const { return last ? last(n) : first(n); }
};

qint64 middle(qint64 low, qint64 high, bool upper)
{
    const quint64 span = quint64(high) - quint64(low);
    return qint64(quint64(low) + span / 2 + (upper ? span % 2 : 0));
}

// The smallest n whose value is at least (strict: above) c.
std::optional<qint64> smallestFrom(const Domain &domain, Value c, bool strict)
{
    const auto holds = [&](qint64 n) { return strict ? domain.value(n) > c : domain.value(n) >= c; };
    if (!holds(domain.max))
        return std::nullopt;
    qint64 low = domain.min, high = domain.max;
    while (low < high) {
        const qint64 mid = middle(low, high, false);
        if (holds(mid))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

// The largest n whose value is at most (strict: below) c.
std::optional<qint64> largestUpTo(const Domain &domain, Value c, bool strict)
{
    const auto holds = [&](qint64 n) { return strict ? domain.value(n) < c : domain.value(n) <= c; };
    if (!holds(domain.min))
        return std::nullopt;
    qint64 low = domain.min, high = domain.max;
    while (low < high) {
        const qint64 mid = middle(low, high, true);
        if (holds(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

TBTRVTerm term(quint8 type, quint16 offset, quint8 comparison, const QByteArray &value)
{
    TBTRVTerm t;
    t.Type = type;
    t.Offset = offset;
    t.Comparison = comparison;
    t.Value = value;
    return t;
}

TBTRVTerm domainTerm(const Domain &domain, quint8 type, quint16 offset, quint8 op, Value c)
{
    switch (op) {
    case TBTRVTerm::Greater:
    case TBTRVTerm::GreaterOrEqual:
        if (const auto n = smallestFrom(domain, c, op == TBTRVTerm::Greater))
            return term(type, offset, TBTRVTerm::GreaterOrEqual, domain.first(*n));
        return TBTRVTerm::AcceptAll();
    case TBTRVTerm::Less:
    case TBTRVTerm::LessOrEqual:
        if (const auto n = largestUpTo(domain, c, op == TBTRVTerm::Less))
            return term(type, offset, TBTRVTerm::LessOrEqual, domain.lastOf(*n));
        return TBTRVTerm::AcceptAll();
    default:
        break;
    }
    const auto from = smallestFrom(domain, c, false);
    const auto upTo = largestUpTo(domain, c, false);
    const bool single = from && upTo && *from == *upTo && domain.value(*from) == c
        && domain.first(*from) == domain.lastOf(*from);
    if (single)
        return term(type, offset, op, domain.first(*from));
    // "<>" a value several stored forms read as, or no stored value at all
    if (op == TBTRVTerm::NotEqual || !from)
        return TBTRVTerm::AcceptAll();
    return term(type, offset, TBTRVTerm::GreaterOrEqual, domain.first(*from));
}

Domain integerDomain(TBTRVDataType type, int size)
{
    Domain d;
    BTRVIntegerRange(type, d.min, d.max);
    d.value = [](qint64 n) { return Value(n); };
    d.first = [size](qint64 n) { return littleEndian(quint64(n), size); };
    return d;
}

// Floats in the order of their values: the magnitude's bits, negated for
// negative numbers (so that both zeros are 0), from -inf to +inf.
template <typename Float, typename Bits>
Domain floatDomain()
{
    constexpr int size = sizeof(Float);
    constexpr Bits signBit = Bits(1) << (8 * size - 1);
    const auto toFloat = [](qint64 n) {
        const Bits bits = n < 0 ? Bits(quint64(-n)) | signBit : Bits(n);
        Float value;
        memcpy(&value, &bits, size);
        return value;
    };
    Float infinity = std::numeric_limits<Float>::infinity();
    Bits infinityBits;
    memcpy(&infinityBits, &infinity, size);
    Domain d;
    d.min = -qint64(infinityBits);
    d.max = qint64(infinityBits);
    d.value = [toFloat](qint64 n) { return Value(toFloat(n)); };
    d.first = [toFloat](qint64 n) {
        const Float value = toFloat(n);
        return QByteArray(reinterpret_cast<const char *>(&value), size);
    };
    return d;
}

Domain currencyDomain()
{
    Domain d;
    d.min = std::numeric_limits<qint64>::min();
    d.max = std::numeric_limits<qint64>::max();
    // the client compares the amount read, scaled back to ten-thousandths
    d.value = [](qint64 n) { return FilterConstant::CurrencyOrder(double(n) / 10000.0); };
    d.first = [](qint64 n) { return littleEndian(quint64(n), 8); };
    return d;
}

Domain bcdDomain(int size, int decimals)
{
    Domain d;
    d.max = MaxBCD(size);
    d.min = -d.max;
    const auto packed = [size](qint64 n) {
        QByteArray bytes(size, '\0');
        PackBCD(bytes.data(), size, n);
        return bytes;
    };
    d.value = [packed, size, decimals](qint64 n) {
        return Value(DecodeBCDToDouble(packed(n).constData(), size, decimals));
    };
    d.first = packed;
    return d;
}

Domain dateDomain()
{
    Domain d;
    d.min = QDate(1, 1, 1).toJulianDay();
    d.max = QDate(65535, 12, 31).toJulianDay();
    d.value = [](qint64 n) { return Value(DateTimeToDouble(QDate::fromJulianDay(n), QTime(0, 0))); };
    d.first = [](qint64 n) {
        QByteArray out(4, '\0');
        BTRVDateToBytes(QDate::fromJulianDay(n), out.data());
        return out;
    };
    return d;
}

// Hundredths since midnight; 00:00:00.01 is how midnight is stored, and
// 23:59:59.99 means no time.
Domain timeDomain()
{
    Domain d;
    d.min = 1;
    d.max = 8639998;
    d.value = [](qint64 n) {
        const QTime time = n == 1 ? QTime(0, 0) : QTime::fromMSecsSinceStartOfDay(int(n * 10));
        return Value(DateTimeToDouble(ZeroDate(), time));
    };
    d.first = [](qint64 n) {
        QByteArray out(4, '\0');
        BTRVTimeToBytes(QTime::fromMSecsSinceStartOfDay(int(n * 10)), out.data());
        return out;
    };
    return d;
}

// False or true: the first byte 0, or any other.
Domain booleanDomain()
{
    Domain d;
    d.min = 0;
    d.max = 1;
    d.value = [](qint64 n) { return Value(n); };
    d.first = [](qint64 n) { return QByteArray(1, char(n)); };
    d.last = [](qint64 n) { return QByteArray(1, char(n ? 0xFF : 0)); };
    return d;
}

// Time stamps are stored in UTC and compared by the client in local time,
// which is not monotonic where the clock is put back. The local bound is
// found on the wall clock, then widened by the largest offset from UTC near it.
namespace timestamps {

constexpr qint64 msecsPerHour = 3600000;

QDateTime wallClock(qint64 msecs)
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(msecs);
}

// Offsets from UTC (in ms) of the local time zone within a day of a wall time.
std::pair<qint64, qint64> offsetsNear(qint64 wallMsecs)
{
    qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
    const qint64 utc = wallMsecs - BTRVTimeStampEpochMSecs;
    for (int hour = -30; hour <= 30; ++hour) {
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(utc + hour * msecsPerHour, Qt::UTC);
        const qint64 offset = qint64(BTRVLocalZone().offsetFromUtc(instant)) * 1000;
        low = qMin(low, offset);
        high = qMax(high, offset);
    }
    return {low, high};
}

TBTRVTerm build(quint16 offset, quint8 op, Value c)
{
    Domain wall;
    wall.min = 0;
    wall.max = std::numeric_limits<qint64>::max() / BTRVTicksPerMSec - 2 * 24 * msecsPerHour;
    wall.value = [](qint64 m) { return Value(DateTimeToDouble(wallClock(m))); };
    const auto ticks = [](qint64 msecs) {
        return littleEndian(quint64(qMax<qint64>(1, msecs * BTRVTicksPerMSec)), 8);
    };
    std::optional<qint64> bound;
    switch (op) {
    case TBTRVTerm::Greater: case TBTRVTerm::GreaterOrEqual: case TBTRVTerm::Equal:
        if ((bound = smallestFrom(wall, c, op == TBTRVTerm::Greater)))
            return term(20, offset, TBTRVTerm::GreaterOrEqual, ticks(*bound - offsetsNear(*bound).second));
        break;
    case TBTRVTerm::Less: case TBTRVTerm::LessOrEqual:
        if ((bound = largestUpTo(wall, c, op == TBTRVTerm::Less))) {
            const qint64 last = *bound - offsetsNear(*bound).first;
            return term(20, offset, TBTRVTerm::LessOrEqual,
                        littleEndian(quint64(last * BTRVTicksPerMSec + BTRVTicksPerMSec - 1), 8));
        }
        break;
    default:
        break;
    }
    return TBTRVTerm::AcceptAll();
}

} // namespace timestamps

} // namespace

TBTRVTerm TBTRVTerm::AcceptAll()
{
    return term(0, 0, GreaterOrEqual, QByteArray(1, '\0'));
}

quint8 ExtendedTypeCode(TBTRVDataType type)
{
    switch (type) {
    case btString: case btByte: return 0;
    case btTinyInt: case btSmallInt: case btInteger: case btInt64: return 1;
    case btSingle: case btDouble: return 2;
    case btDate: return 3;
    case btTime: return 4;
    case btBCD: return 5;
    case btSmallBool: case btLongBool: return 7;
    case btLString: return 10;
    case btZString: case btVarChar: return 11;
    case btNOTE: return 12;
    case btLVAR: return 13;
    case btWord: case btCardinal: return 14;
    case btAutoInc: case btAutoIncSmall: return 15;
    case btBit: return 16;
    case btCurrency: return 19;
    case btTimeStamp: return 20;
    case btBLOB: case btMemo: return 21;
    case btReal48: return 255;
    }
    return 0;
}

bool CanFilterType(TBTRVDataType type)
{
    return type != btReal48 && type != btBit && !IsBTRVBlobType(type);
}

TBTRVTerm BuildTerm(const TBTRVField &field, quint8 op, const QVariant &constant, const TBTRVTermContext &context)
{
    const TBTRVDataType type = field.DataType();
    if (IsBTRVStringType(type))
        return WriteStringTerm(field, op, FilterConstant::AsString(constant), context);
    const quint8 code = ExtendedTypeCode(type);
    const quint16 offset = field.Offset();
    switch (type) {
    case btCardinal: case btInt64:
        if (constant.typeId() == QMetaType::Double)
            return domainTerm(integerDomain(type, field.Size()), code, offset, op, Value(constant.toDouble()));
        return domainTerm(integerDomain(type, field.Size()), code, offset, op, Value(FilterConstant::AsLargeInt(constant)));
    case btTinyInt: case btSmallInt: case btInteger: case btWord: case btByte: case btAutoInc:
    case btAutoIncSmall:
        if (constant.typeId() == QMetaType::Double)
            return domainTerm(integerDomain(type, field.Size()), code, offset, op, Value(constant.toDouble()));
        return domainTerm(integerDomain(type, field.Size()), code, offset, op, Value(FilterConstant::AsInteger(constant)));
    case btSingle:
        return domainTerm(floatDomain<float, quint32>(), code, offset, op, Value(FilterConstant::AsFloat(constant)));
    case btDouble:
        return domainTerm(floatDomain<double, quint64>(), code, offset, op, Value(FilterConstant::AsFloat(constant)));
    case btCurrency:
        return domainTerm(currencyDomain(), code, offset, op,
                          FilterConstant::CurrencyOrder(FilterConstant::AsFloat(constant)));
    case btBCD:
        if (field.Size() == 0)
            return TBTRVTerm::AcceptAll();
        return domainTerm(bcdDomain(field.Size(), field.Decimals()), code, offset, op,
                          Value(FilterConstant::AsFloat(constant)));
    case btDate:
        return domainTerm(dateDomain(), code, offset, op, Value(FilterConstant::AsDateTime(constant)));
    case btTime:
        return domainTerm(timeDomain(), code, offset, op, Value(FilterConstant::AsDateTime(constant)));
    case btTimeStamp:
        return timestamps::build(offset, op, Value(FilterConstant::AsDateTime(constant)));
    case btSmallBool: case btLongBool:
        return domainTerm(booleanDomain(), code, offset, op, Value(FilterConstant::AsBoolean(constant) ? 1 : 0));
    default:
        return TBTRVTerm::AcceptAll();
    }
}
