// A target for the replay driver's own tests (no parser of ours): an input
// that starts with "o" is read one byte past its end, one that starts with
// "l" leaves memory unreachable, any other is read whole.

#include <cstddef>
#include <cstdint>

namespace {
volatile uint8_t sink;
void *volatile kept;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        sink = data[i];
    if (size > 0 && data[0] == 'o')
        sink = data[size];
    if (size > 0 && data[0] == 'l') {
        kept = new char[64];
        kept = nullptr;
    }
    return 0;
}
