// Base64 text and the scrambler's stored tokens, as saved files hold them:
// the input read as Base64 and as a token, and what each gives written and
// read again, which must give the same back. Any bytes also go through the
// cipher and back.

#include "foundation/scrambler/stringformat.h"
#include "foundation/scrambler/tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const TStringFormat_MIME64 &mime64 = TStringFormat_MIME64::Instance();
    mime64.TextToBytes(input);
    try {
        const QByteArray bytes = FormatToBytes(input);
        if (!bytes.isEmpty() && FormatToBytes(BytesToFormat(bytes)) != bytes)
            abort();
    } catch (const EStringFormat &) {
    }

    try {
        const QString plain = DecodeToken(QString::fromLatin1(input));
        if (DecodeToken(EncodeToken(plain)) != plain)
            abort();
    } catch (const EStringFormat &) {
    }
    if (DecodeTokenBytes(EncodeTokenBytes(input)) != input)
        abort();
    return 0;
}
