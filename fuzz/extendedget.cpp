// The record manager's buffers from its callers: a Create data buffer (the
// file layout), then every key's value of a record through the key codec,
// and an extended get descriptor matched against the record and its
// fields extracted. The input is a 16-bit length and the layout, a 16-bit
// length and the record, and the descriptor.

#include "platform/recordmanager/extendedget.h"

#include <cstring>

using namespace RecordManager;

namespace {

// The next part of the input, after its 16-bit length.
QByteArray takePart(const uint8_t *&data, size_t &size)
{
    if (size < 2)
        return {};
    const size_t length = qMin<size_t>(readU16(reinterpret_cast<const char *>(data)), size - 2);
    QByteArray part(reinterpret_cast<const char *>(data) + 2, qsizetype(length));
    data += 2 + length;
    size -= 2 + length;
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray definition = takePart(data, size);
    QByteArray record = takePart(data, size);

    FileLayout layout;
    if (layout.parse(definition.constData(), uint32_t(definition.size())) != 0)
        layout = FileLayout();
    else if (layout.definition().isEmpty())
        abort();
    const KeyCodec codec(layout);
    // a record is never shorter than the fixed part the layout gives it
    if (record.size() < layout.recordLength())
        record.append(layout.recordLength() - record.size(), '\0');
    for (const KeyDefinition &key : layout.keys()) {
        const QByteArray value = KeyCodec::value(key, record.constData());
        if (value.size() != key.length)
            abort();
        KeyCodec::isExcluded(key, value.constData());
        codec.encode(key, value.constData());
        for (const KeySegment &segment : key.segments)
            codec.collation(segment);
    }

    ExtendedRequest request;
    if (request.parse(reinterpret_cast<const char *>(data), uint32_t(size)) == 0) {
        request.matches(record, codec);
        request.extract(record);
    }
    return 0;
}
