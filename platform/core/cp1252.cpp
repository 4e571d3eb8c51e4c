/*
 * Converts between UTF-16 units and Windows-1252 bytes. Bytes below 80h and from A0h map to the
 * same code, and the 32 bytes in between go through the High table in both directions.
 */
#include "platform/core/cp1252.h"

#include <algorithm>
#include <iterator>

namespace {

// the characters of bytes 80h to 9Fh; 0 where the byte stands for none
constexpr char16_t High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

} // namespace

int Cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    // c is at least 80h here, so the table's zero entries never match; the index found is the byte
    // minus 80h.
    const auto found = std::find(std::begin(High), std::end(High), c);
    return found == std::end(High) ? -1 : int(0x80 + (found - std::begin(High)));
}

char16_t Cp1252Char(uchar byte)
{
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t c = High[byte - 0x80];
    return c ? c : char16_t(byte);
}

QByteArray Cp1252Bytes(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = Cp1252Byte(text.at(i).unicode());
        if (byte < 0) {
            // A unit with no byte, a surrogate half among them, ends the result at that point.
            bytes.truncate(i);
            break;
        }
        bytes[i] = char(byte);
    }
    return bytes;
}
