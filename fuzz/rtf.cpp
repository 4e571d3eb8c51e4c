// Rich text values: read as bytes (a binary field) and as text (a memo),
// and what is read written again and read back, which must give the same
// text. The first byte picks the form.

#include "fuzzsupport.h"

#include "platform/richtext/rtfreader.h"
#include "platform/richtext/rtfwriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::StartApplication<QGuiApplication>();
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    QTextDocument document;
    try {
        if (data[0] & 1)
            ReadRtf(QString::fromUtf8(bytes), document);
        else
            ReadRtf(bytes, document);
    } catch (const Exception &) {
        return 0;
    }
    const QByteArray written = WriteRtf(document);
    QTextDocument again;
    ReadRtf(written, again);
    if (again.toPlainText() != document.toPlainText()) {
        std::fprintf(stderr, "rich text changed on its way through the writer:\n%s\n", written.constData());
        std::abort();
    }
    return 0;
}
