// Number patterns: the first eight bytes are the value (a double as it
// lies in memory, so every NaN, infinity and subnormal comes up), the
// ninth picks the separators; the rest is the pattern.

#include "platform/core/formatfloat.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 9)
        return 0;
    double value = 0;
    memcpy(&value, data, sizeof value);
    const quint8 flags = data[8];
    TFormatSettings settings;
    settings.DecimalSeparator = flags & 1 ? QLatin1Char(',') : QLatin1Char('.');
    settings.ThousandSeparator = flags & 2 ? QLatin1Char('.') : flags & 4 ? QChar() : QLatin1Char(',');
    const QString format = QString::fromUtf8(reinterpret_cast<const char *>(data) + 9, qsizetype(size - 9));
    FormatFloat(format, value, settings);
    return 0;
}
