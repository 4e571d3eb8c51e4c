// The value editor's XML: re-indented for display and stored compact again.
// Storing what was shown must give what storing the value gives: the layout
// is all the display may change.

#include "app/dialogs/xmlindent.h"
#include "platform/core/exceptions.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    text.remove(QLatin1Char('\r'));
    QStringList shown;
    try {
        shown = IndentXml(text);
    } catch (const Exception &) {
        return 0;
    }
    const QString stored = CompactXml(shown.join(QLatin1Char('\n')));
    if (stored != CompactXml(text)) {
        std::fprintf(stderr, "shown and stored again, the value changed:\n%s\n", qPrintable(stored));
        std::abort();
    }
    return 0;
}
