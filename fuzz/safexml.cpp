// XML from outside: read token by token and into a document.

#include "foundation/safexml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        TSafeXmlReader reader(bytes, QStringLiteral("fuzz.xml"));
        while (!reader.AtEnd())
            reader.ReadNext();
    } catch (const Exception &) {
    }
    try {
        ReadXmlDocument(bytes, QStringLiteral("fuzz.xml"));
    } catch (const Exception &) {
    }
    return 0;
}
