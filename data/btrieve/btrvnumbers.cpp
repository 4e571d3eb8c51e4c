/*
 * Converts packed-decimal fields to and from 64-bit integers with four implied decimals, and
 * six-byte reals to and from doubles. Packed fields hold two digits per byte, with the low nibble
 * of the last byte as the sign, where D or B marks a negative value. Decoding works in 128-bit
 * integers and returns no value when the result does not fit, in which case the double version
 * builds a decimal string for strtod instead.
 */
#include "data/btrieve/btrvnumbers.h"

#include <QByteArray>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int ImpliedDecimals = 4;

int digitCount(int size)
{
    // The last byte gives half its space to the sign, so 5 bytes hold 9 digits.
    return 2 * size - 1;
}

// The digits of the buffer, most significant first; a nibble that is no
// digit counts as 9, as the record manager orders it.
int nibble(const char *buffer, int index)
{
    const uchar byte = uchar(buffer[index / 2]);
    return qMin(index % 2 == 0 ? byte >> 4 : byte & 0x0F, 9);
}

bool isNegative(const char *buffer, int size)
{
    const int sign = uchar(buffer[size - 1]) & 0x0F;
    return sign == 0x0D || sign == 0x0B;
}

// Divides by ten, rounding half away from zero.
__int128 divideRounded(__int128 value)
{
    const __int128 quotient = value / 10;
    const int rest = int(value % 10);
    if (rest >= 5)
        return quotient + 1;
    if (rest <= -5)
        return quotient - 1;
    return quotient;
}

} // namespace

// For example, 3 bytes hold 5 digits and give 99999; 10 bytes or more are capped at the largest
// qint64.
qint64 MaxBCD(int size)
{
    const int digits = digitCount(size);
    if (digits >= 19)
        return std::numeric_limits<qint64>::max();
    qint64 max = 0;
    for (int i = 0; i < digits; ++i)
        max = max * 10 + 9;
    return max;
}

// Returns false and leaves the buffer untouched when the digits do not fit; for example, -123 in 2
// bytes packs as 0x12 0x3D.
bool PackBCD(char *buffer, int size, qint64 digits)
{
    if (size <= 0)
        return digits == 0;
    const bool negative = digits < 0;
    quint64 magnitude = negative ? 0 - quint64(digits) : quint64(digits);
    char packed[64] = {};
    packed[size - 1] = char((magnitude % 10) << 4 | (negative ? 0x0D : 0x0F));
    magnitude /= 10;
    for (int i = size - 2; i >= 0; --i) {
        packed[i] = char((magnitude / 10 % 10) << 4 | magnitude % 10);
        magnitude /= 100;
    }
    if (magnitude != 0)
        return false;
    memcpy(buffer, packed, size_t(size));
    return true;
}

bool EncodeBCD(char *buffer, int size, int decimals, qint64 value)
{
    if (size <= 0 || size > 64)
        return value == 0;
    __int128 shifted = value;
    // Fewer decimals than four truncate: 12.3456, passed as 123456 with 2 decimals, is stored as
    // 1234.
    for (int i = decimals; i < ImpliedDecimals; ++i)
        shifted /= 10; // truncating
    for (int i = ImpliedDecimals; i < decimals; ++i) {
        shifted *= 10;
        if (shifted > std::numeric_limits<qint64>::max() || shifted < -std::numeric_limits<qint64>::max())
            return shifted == 0;
    }
    return PackBCD(buffer, size, qint64(shifted));
}

std::optional<qint64> DecodeBCD(const char *buffer, int size, int decimals)
{
    if (size <= 0)
        return 0;
    constexpr __int128 limit = __int128(1) << 100;
    __int128 value = 0;
    for (int i = 0; i < digitCount(size); ++i) {
        value = value * 10 + nibble(buffer, i);
        // The bound of 2^100 leaves room for the multiplication by 10000 within 128 bits.
        if (value > limit)
            return std::nullopt;
    }
    value *= 10000;
    // Each decimal divides by ten with rounding; for example, digits 1234567 with 6 decimals
    // become 12346, that is 1.2346.
    for (int i = 0; i < decimals; ++i)
        value = divideRounded(value);
    if (value > std::numeric_limits<qint64>::max())
        return std::nullopt;
    // The sign is applied only after the magnitude has been checked against the qint64 range.
    return isNegative(buffer, size) ? -qint64(value) : qint64(value);
}

double DecodeBCDToDouble(const char *buffer, int size, int decimals)
{
    if (const std::optional<qint64> scaled = DecodeBCD(buffer, size, decimals))
        return double(*scaled) / 10000.0;
    QByteArray text = isNegative(buffer, size) ? "-" : "";
    for (int i = 0; i < digitCount(size); ++i)
        text.append(char('0' + nibble(buffer, i)));
    text.append('e').append(QByteArray::number(-decimals));
    return std::strtod(text.constData(), nullptr);
}

// Byte 0 is the exponent, biased by 129, with 0 meaning zero; bytes 5 to 1 form a 40-bit mantissa
// whose top bit is the sign and whose leading one is implied, so exponent 129 with mantissa 0
// gives 1.0.
double Real48ToDouble(const char *buffer)
{
    const uchar exponent = uchar(buffer[0]);
    if (exponent == 0)
        return 0;
    quint64 mantissa = 0;
    for (int i = 5; i >= 1; --i)
        mantissa = mantissa << 8 | uchar(buffer[i]);
    const bool negative = mantissa & (quint64(1) << 39);
    mantissa &= (quint64(1) << 39) - 1;
    const double magnitude = std::ldexp(double(mantissa | quint64(1) << 39), int(exponent) - 129 - 39);
    return negative ? -magnitude : magnitude;
}

bool DoubleToReal48(double value, char *buffer)
{
    if (std::isnan(value) || std::isinf(value))
        return false;
    char out[6] = {};
    if (value != 0) {
        int exponent = 0;
        const double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
        // 40 significant bits, the leading one implied
        quint64 mantissa = quint64(std::nearbyint(std::ldexp(fraction, 40)));
        // Rounding can carry to 2^40, which is brought back to 40 bits by raising the exponent.
        if (mantissa == quint64(1) << 40) {
            mantissa >>= 1;
            ++exponent;
        }
        // For example, 1.0 gives the fraction 0.5 and exponent 1, so the biased exponent is 129;
        // values below the smallest exponent are written as zero.
        const int biased = exponent - 1 + 129;
        if (biased > 255)
            return false;
        if (biased >= 1) {
            mantissa &= (quint64(1) << 39) - 1;
            if (value < 0)
                mantissa |= quint64(1) << 39;
            out[0] = char(biased);
            for (int i = 1; i <= 5; ++i, mantissa >>= 8)
                out[i] = char(mantissa);
        }
    }
    memcpy(buffer, out, 6);
    return true;
}
