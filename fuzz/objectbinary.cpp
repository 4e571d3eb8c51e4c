// The binary object form, read back into text.

#include "foundation/dfmutils.h"
#include "platform/core/exceptions.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer binary;
    binary.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    binary.open(QIODevice::ReadOnly);
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    // Input that is not a valid binary form is reported as an Exception, which is expected here;
    // the text written so far is dropped.
    try {
        BinaryToText(binary, text);
    } catch (const Exception &) {
    }
    return 0;
}
