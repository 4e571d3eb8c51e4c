/*
 * Base coding loop for every protection. ProcessStream reads a device in chunks, passes each
 * through CodeChunk and writes it back, bracketed by StartCoding and FinishCoding. The default
 * hooks only forward to the chained protection. ProcessString runs the same loop over an in-memory
 * buffer.
 */
#include "foundation/scrambler/protection.h"

#include "foundation/scrambler/stringformat.h"

#include <QBuffer>

namespace {

constexpr qint64 ChunkSize = 4096;

} // namespace

TProtection::TProtection(std::shared_ptr<TProtection> protection)
{
    SetProtection(std::move(protection));
}

void TProtection::SetProtection(std::shared_ptr<TProtection> protection)
{
    // Walks the new chain; reaching this object throws and leaves the old chain in place.
    for (const TProtection *link = protection.get(); link; link = link->m_protection.get()) {
        if (link == this)
            throw EProtection(QStringLiteral("Circular Protection detected, Protection Object is invalid."));
    }
    m_protection = std::move(protection);
}

void TProtection::StartCoding(TCodingAction action)
{
    if (m_protection)
        m_protection->StartCoding(action);
}

void TProtection::FinishCoding(TCodingAction action)
{
    if (m_protection)
        m_protection->FinishCoding(action);
}

void TProtection::CodeChunk(char *buffer, qsizetype size, TCodingAction action)
{
    if (m_protection)
        m_protection->CodeChunk(buffer, size, action);
}

void TProtection::ProcessStream(QIODevice *source, QIODevice *dest, qint64 size, TCodingAction action)
{
    if (!source)
        return;
    if (!dest)
        dest = source;
    if (size < 0) {
        source->seek(0);
        size = source->size();
    }
    // One device coded in place has one position: keep the two apart.
    const bool inPlace = source == dest;
    qint64 readPos = source->pos();
    qint64 writePos = dest->pos();

    StartCoding(action);
    try {
        QByteArray chunk(ChunkSize, Qt::Uninitialized);
        // Chunks hold at most 4096 bytes, so 10000 bytes go as 4096, 4096 and 1808. A short or
        // failed read ends the loop without an error.
        while (size > 0) {
            if (inPlace)
                source->seek(readPos);
            const qint64 count = source->read(chunk.data(), qMin(size, ChunkSize));
            if (count <= 0)
                break;
            readPos += count;
            size -= count;
            CodeChunk(chunk.data(), count, action);
            if (inPlace)
                dest->seek(writePos);
            if (dest->write(chunk.constData(), count) != count)
                throw EStreamError(QStringLiteral("Stream write error"));
            writePos += count;
        }
    } catch (...) {
        // FinishCoding also runs on the error path, so the finish step happens even when a write
        // or a coding step throws.
        FinishCoding(action);
        throw;
    }
    FinishCoding(action);
}

QByteArray TProtection::ProcessString(const QByteArray &source, TCodingAction action, int formatId)
{
    if (source.isEmpty())
        return {};
    // Decoding turns the text into bytes first. The buffer then codes those bytes in place, so
    // their length stays the same.
    QByteArray data = action == caDecode ? FormatToBytes(source, formatId) : source;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadWrite);
    ProcessStream(&buffer, &buffer, buffer.size(), action);
    buffer.close();
    return action == caDecode ? data : BytesToFormat(data, formatId);
}
