// The product page the update check fetches: received in parts (the first
// byte picks their size), cut at the largest page read, and scanned for the
// version it names.

#include "fuzzsupport.h"

#include "app/mainform.h"
#include "app/updatecheck.h"

namespace {

// The check with its transfer left out: the page arrives from the input.
class PageCheck : public TCheckNewVersionThread
{
public:
    void feed(const QByteArray &part) { received(part); }
    void finish() { finished({}); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::StartApplication<QCoreApplication>();
    if (size == 0)
        return 0;
    const qsizetype part = qsizetype(data[0]) * 64 + 1;
    const QByteArray page(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    auto *check = new PageCheck;
    check->OnCheck = &TMainForm::CompareVersion;
    for (qsizetype at = 0; at < page.size(); at += part)
        check->feed(page.mid(at, part));
    check->finish();
    // the check frees itself later, as it does on the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
