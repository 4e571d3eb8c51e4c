// Dates and times read by a mask: the input is the mask, a line break and
// the text.

#include "foundation/datemask.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf(QLatin1Char('\n'));
    const QString mask = split < 0 ? input : input.left(split);
    const QString text = split < 0 ? QString() : input.mid(split + 1);
    try {
        const QDateTime date = StrToDateByMask(text, mask, QDate(2006, 3, 5));
        if (date.time() != QTime(0, 0))
            abort();
        YearOf(date);
    } catch (const Exception &) {
    }
    try {
        StrToTimeByMask(text, mask);
    } catch (const Exception &) {
    }
    return 0;
}
