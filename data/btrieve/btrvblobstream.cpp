/*
 * Keeps the value of a Btrieve blob field in memory and moves it between that memory and the
 * record manager, in chunks or together with the whole record. CreateBlobStream decides where a
 * stream's content comes from: the stored record, the field's pending value during an edit, or
 * nothing on insert. During an edit it also registers one pending stream per field in the table's
 * m_pending list. A write-mode stream's close copies its bytes into that pending stream.
 * PostWithStreams then gives every blob field a pending value, sorts them by offset and writes the
 * record either in one insert or update or, when too large, as a fixed part followed by chunk
 * updates.
 */
#include "data/btrieve/btrvblobstream.h"

#include "data/btrieve/btrvtable.h"
#include "data/btrieve/btrvtableio.h"
#include "platform/recordmanager/btrcall.h"

#include <algorithm>

using namespace BtrvIO;
using namespace Btrieve;

namespace {

constexpr int TransferSize = TBTRVTable::TransferBufferSize;

// btLVAR and btNOTE keep a 16-bit length word with the bytes behind it; every other blob type
// keeps an 8-byte descriptor of length and offset.
bool IsVariableType(TBTRVDataType type)
{
    return type == btLVAR || type == btNOTE;
}

} // namespace

// The stream is opened at once, so its content can be set through buffer() or written before any
// caller opens it.
TBTRVStream::TBTRVStream(TBTRVTable &table, TField *field, const TBTRVField &btrvField, TBlobStreamMode mode)
    : m_table(table), m_field(field), m_btrvField(btrvField), m_mode(mode), m_offset(btrvField.Offset())
{
    open(QIODevice::ReadWrite);
}

bool TBTRVStream::IsVariableField() const
{
    return IsVariableType(m_btrvField.DataType());
}

// Assigning buffer() bypasses writeData, so content set here never marks the stream modified.
void TBTRVStream::SetContent(const QByteArray &bytes)
{
    buffer() = bytes;
    seek(0);
}

// Every write through the QIODevice interface marks the stream, so close reports a field change
// only when something was written.
qint64 TBTRVStream::writeData(const char *data, qint64 length)
{
    m_modified = true;
    return QBuffer::writeData(data, length);
}

// Only an open write-mode stream hands its content over; read and read-write streams just close. A
// btLVAR or btNOTE value longer than MaxLength is reported here, before it is stored as pending.
void TBTRVStream::close()
{
    if (m_mode != bmWrite || !isOpen()) {
        QBuffer::close();
        return;
    }
    TBTRVStream *pending = m_table.PendingStream(m_field);
    if (!pending)
        throw Exception(QStringLiteral("TBTRVStream.Destroy: ups"));
    if (const auto *variable = dynamic_cast<const TBTRVLVARStream *>(this); variable && size() > variable->MaxLength())
        m_table.Error(QStringLiteral("The value of field %1 is longer than %2 bytes")
                          .arg(m_btrvField.FieldName()).arg(variable->MaxLength()));
    const bool changed = m_modified;
    pending->SetContent(data());
    QBuffer::close();
    if (changed)
        m_table.DataEvent(deFieldChange, m_field);
}

// Each call fetches at most one transfer buffer, so a value of 2.5 transfer sizes takes three
// calls of T, T and 0.5T bytes. Afterwards the table is moved back to the record it stood on, but
// only if a chunk call was made, a position was noted and it differs from the one read.
QByteArray TBTRVStream::ReadChunks(quint32 position, quint32 offset, quint32 length, bool retry)
{
    QByteArray out;
    QByteArray chunk(TransferSize, '\0');
    const quint32 noted = m_table.GetPosition();
    bool moved = false;
    const auto restore = [&] {
        if (!moved || noted == 0 || noted == position)
            return;
        char data[4];
        put32(data, noted);
        quint16 size = 4;
        // Status 22 on this repositioning is accepted as success.
        const qint16 status = m_table.Call(OpGetDirect, data, size, m_table.m_keyNumber);
        if (status != 0 && status != 22)
            m_table.CheckStatus(status);
    };
    try {
        while (quint32(out.size()) < length) {
            const quint32 wanted = qMin<quint32>(length - quint32(out.size()), TransferSize);
            qint16 status = 0;
            quint16 returned = 0;
            // With retry set, a status of 22 or 43 leads to one more attempt with the same
            // descriptor.
            for (int attempt = 0; attempt < (retry ? 2 : 1); ++attempt) {
                // The chunk descriptor is record position, subfunction, chunk count 1, offset
                // within the record, wanted length and a zero word.
                put32(chunk.data(), position);
                put32(chunk.data() + 4, ChunkDirectRandom);
                put32(chunk.data() + 8, 1);
                put32(chunk.data() + 12, offset + quint32(out.size()));
                put32(chunk.data() + 16, wanted);
                put32(chunk.data() + 20, 0);
                returned = TransferSize;
                status = m_table.Call(OpGetDirect, chunk.data(), returned, ChunkKeyNumber);
                moved = true;
                if (status != 22 && status != 43)
                    break;
            }
            m_table.CheckStatus(status);
            // a value cut short is never taken for the whole one
            if (m_table.m_status != 0 || returned == 0)
                m_table.Error(QStringLiteral("The value of field %1 could not be read whole (%2 of %3 bytes)")
                                  .arg(m_btrvField.FieldName()).arg(out.size()).arg(length));
            // The record manager may report more than was asked for; only the wanted bytes are
            // kept.
            out.append(chunk.constData(), qMin<quint32>(returned, wanted));
        }
    } catch (...) {
        // A failure while repositioning is swallowed, so the exception that stopped the read is
        // the one rethrown.
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    restore();
    return out;
}

void TBTRVStream::UpdateChunks(const QByteArray &data)
{
    // The copy gives Call a writable buffer; the chunk header and data must fit in 16 bits of
    // length.
    QByteArray buffer = data;
    quint16 length = quint16(buffer.size());
    m_table.CheckWrite(m_table.Call(OpUpdateChunk, buffer.data(), length, ChunkKeyNumber));
}

// --- btBLOB, btMemo ---

void TBTRVBlobStream::ReadFromRecord()
{
    const TRecordBuffer *record = m_table.GetActiveRecBuf();
    // With no active record the buffer stays as it was, empty for a new stream.
    if (!record)
        return;
    const char *descriptor = record->Data.constData() + m_offset;
    // The descriptor's first word is the value's length and its second the offset of the value
    // within the record.
    buffer() = ReadChunks(TBTRVTable::BookmarkPosition(record->Bookmark), get32(descriptor + 4), get32(descriptor), true);
    seek(0);
}

qint64 TBTRVBlobStream::WriteToRecord()
{
    TRecordBuffer &record = *m_table.ActiveBuffer();
    char *descriptor = record.Data.data() + m_offset;
    const quint32 valueOffset = get32(descriptor + 4);
    const QByteArray &value = data();
    qint64 written = 0;
    while (written < value.size()) {
        // Each call carries a 32-byte chunk header and the 8-byte descriptor ahead of the piece,
        // hence the 40 bytes less.
        const int piece = int(qMin<qint64>(value.size() - written, TransferSize - 40));
        // The stored length never shrinks here: writing 100 bytes over a value recorded as 30
        // gives 100, over one recorded as 300 keeps 300.
        const quint32 length = qMax<quint32>(get32(descriptor), quint32(written + piece));
        QByteArray out(32, '\0');
        // Two chunks per call: the 8 descriptor bytes at the field's offset, then the piece at the
        // value offset plus what was already written.
        put32(out.data(), ChunkDirectRandom);
        put32(out.data() + 4, 2);
        put32(out.data() + 8, m_offset);
        put32(out.data() + 12, 8);
        put32(out.data() + 20, valueOffset + quint32(written));
        put32(out.data() + 24, quint32(piece));
        char header[8];
        put32(header, length);
        put32(header + 4, valueOffset);
        out.append(header, 8).append(value.constData() + written, piece);
        // The in-memory descriptor follows each piece, so the active buffer matches what the file
        // holds.
        put32(descriptor, length);
        UpdateChunks(out);
        written += piece;
    }
    return written;
}

// --- btLVAR, btNOTE ---

int TBTRVLVARStream::MaxLength() const
{
    // Four bytes of the field's size are not value bytes, so a size of 104 allows 100; a size
    // under 4 allows none.
    return qMax(0, int(m_btrvField.Size()) - 4);
}

void TBTRVLVARStream::ReadFromRecord()
{
    const TRecordBuffer *record = m_table.GetActiveRecBuf();
    if (!record)
        return;
    // The value's bytes follow its 16-bit length word directly; these reads are not retried.
    const int length = get16(record->Data.constData() + m_offset);
    buffer() = ReadChunks(TBTRVTable::BookmarkPosition(record->Bookmark), m_offset + 2u, quint32(length), false);
    seek(0);
}

qint64 TBTRVLVARStream::WriteToRecord()
{
    TRecordBuffer &record = *m_table.ActiveBuffer();
    char *word = record.Data.data() + m_offset;
    const QByteArray &value = data();
    // Bytes beyond MaxLength are dropped here; close has already reported them.
    const qint64 total = qMin<qint64>(value.size(), MaxLength());
    qint64 written = 0;
    while (written < total) {
        // A 32-byte header and the 2-byte length word precede each piece, hence the 34 bytes less.
        const int piece = int(qMin<qint64>(total - written, TransferSize - 34));
        const quint16 length = quint16(qMax<qint64>(get16(word), written + piece));
        QByteArray out(32, '\0');
        put32(out.data(), ChunkDirectRandom);
        put32(out.data() + 4, 2);
        put32(out.data() + 8, m_offset);
        put32(out.data() + 12, 2);
        // The first chunk rewrites the length word at the field's offset, the second puts the
        // piece behind it.
        put32(out.data() + 20, m_offset + 2u + quint32(written));
        put32(out.data() + 24, quint32(piece));
        char header[2];
        put16(header, length);
        out.append(header, 2).append(value.constData() + written, piece);
        put16(word, length);
        UpdateChunks(out);
        written += piece;
    }
    return written;
}

// --- the table's side ---

TBTRVStream *TBTRVTable::PendingStream(const TField *field) const
{
    // A linear search by field pointer; streams are added only when the field has none, so at most
    // one matches.
    for (const auto &stream : m_pending) {
        if (stream->Field() == field)
            return stream.get();
    }
    return nullptr;
}

void TBTRVTable::FreePendingStreams()
{
    // Destroying the pending streams drops every edited value that has not been posted.
    m_pending.clear();
}

namespace {

std::unique_ptr<TBTRVStream> MakeStream(TBTRVTable &table, TField *field, const TBTRVField &btrvField,
                                        TBlobStreamMode mode)
{
    if (IsVariableType(btrvField.DataType()))
        return std::make_unique<TBTRVLVARStream>(table, field, btrvField, mode);
    return std::make_unique<TBTRVBlobStream>(table, field, btrvField, mode);
}

} // namespace

std::unique_ptr<QIODevice> TBTRVTable::CreateBlobStream(TField *field, TBlobStreamMode mode)
{
    const TBTRVField &btrvField = *BTRVFieldOf(field);
    auto stream = MakeStream(*this, field, btrvField, mode);
    // dsSetKey counts as editing, like dsEdit and dsInsert.
    const bool editing = State() == dsEdit || State() == dsInsert || State() == dsSetKey;
    if (!editing) {
        if (GetActiveRecBuf())
            stream->ReadFromRecord();
    } else if (mode != bmRead) {
        if (!PendingStream(field)) {
            auto pending = MakeStream(*this, field, btrvField, mode);
            if (mode == bmReadWrite && State() != dsInsert)
                pending->ReadFromRecord();
            m_pending.push_back(std::move(pending));
        }
    } else if (const TBTRVStream *pending = PendingStream(field)) {
        stream->SetContent(pending->data());
    } else if (State() != dsInsert) {
        stream->ReadFromRecord();
    }
    return stream;
}

void TBTRVTable::PostWithStreams(bool inserting, TRecordBuffer &buffer)
{
    // every blob field gets its value, stored or edited, in field order
    for (int i = 0; i < m_btrvFields.Count(); ++i) {
        const TBTRVField *btrvField = m_btrvFields.Items(i);
        if (!IsBTRVBlobType(btrvField->DataType()))
            continue;
        TField *field = FindField(btrvField->FieldName());
        // Fields without a pending value get one loaded from the stored record, or left empty on
        // insert, so a rewrite of the whole record keeps their values.
        if (!field || PendingStream(field))
            continue;
        auto stream = MakeStream(*this, field, *btrvField, bmReadWrite);
        if (!inserting)
            stream->ReadFromRecord();
        m_pending.push_back(std::move(stream));
    }
    // Values are written in offset order; stable_sort keeps fields of equal offset in the order
    // they were added.
    std::stable_sort(m_pending.begin(), m_pending.end(), [](const auto &a, const auto &b) {
        return a->BTRVField().Offset() < b->BTRVField().Offset();
    });
    int total = 0;
    for (const auto &stream : m_pending)
        total += stream->StoredSize();
    // Example: a fixed part of 200 bytes, a 50-byte btBLOB and a 10-byte btLVAR give 50 + 14 = 64,
    // so 264 is compared with the transfer buffer size.
    if (m_physicalLength + total < TransferBufferSize)
        PostInOneCall(inserting, buffer, total);
    else
        PostInChunks(inserting, buffer);
}

namespace {

void SetNullIndicator(QByteArray &record, const TBTRVField &field, qint64 size)
{
    // A true-null field's indicator is the byte just before it: 1 for an empty value, 0 otherwise;
    // offset 0 has no byte before it.
    if (field.TrueNull() && field.Offset() > 0)
        record[field.Offset() - 1] = size == 0 ? '\1' : '\0';
}

} // namespace

void TBTRVTable::PostInOneCall(bool inserting, TRecordBuffer &buffer, int total)
{
    QByteArray out = buffer.Data.left(m_physicalLength);
    out.reserve(m_physicalLength + total);
    for (const auto &stream : m_pending) {
        const TBTRVField &field = stream->BTRVField();
        const QByteArray &value = stream->data();
        SetNullIndicator(out, field, value.size());
        if (stream->IsVariableField()) {
            put16(out.data() + field.Offset(), quint16(value.size()));
            // A variable value is followed by two zero bytes.
            out.append(value).append(2, '\0');
        } else {
            put32(out.data() + field.Offset(), quint32(value.size()));
            // A descriptor points at where its value begins: with a 200-byte fixed part, a first
            // 50-byte btBLOB gets (50, 200) and the next value starts at 250.
            put32(out.data() + field.Offset() + 4, quint32(out.size()));
            out.append(value);
        }
    }
    quint16 length = quint16(out.size());
    const qint16 status = Call(inserting ? OpInsert : OpUpdate, out.data(), length, inserting ? InsertKeyNumber() : m_keyNumber);
    // The fixed part is copied back before the status is checked, so the buffer keeps the
    // indicators, descriptors and whatever the call left there even when it fails.
    memcpy(buffer.Data.data(), out.constData(), size_t(m_physicalLength));
    CheckWrite(status);
}

void TBTRVTable::PostInChunks(bool inserting, TRecordBuffer &buffer)
{
    // Descriptor offsets are handed out one after another behind the fixed part in the same order
    // WriteToRecord later fills them; variable fields get only their length word.
    quint32 running = quint32(m_physicalLength);
    for (const auto &stream : m_pending) {
        const TBTRVField &field = stream->BTRVField();
        const qint64 size = stream->size();
        SetNullIndicator(buffer.Data, field, size);
        if (stream->IsVariableField()) {
            put16(buffer.Data.data() + field.Offset(), quint16(size));
        } else {
            put32(buffer.Data.data() + field.Offset(), quint32(size));
            put32(buffer.Data.data() + field.Offset() + 4, running);
            running += quint32(size);
        }
    }
    if (inserting) {
        quint16 length = quint16(m_physicalLength);
        CheckWrite(Call(OpInsert, buffer.Data.data(), length, InsertKeyNumber()));
    } else {
        UpdateFixedPart(buffer);
    }
    try {
        running = quint32(m_physicalLength);
        for (const auto &stream : m_pending) {
            running += quint32(stream->WriteToRecord());
            if (stream->IsVariableField()) {
                // After each variable value a chunk of two zero bytes is written at the running
                // end, matching the two bytes the one-call post appends.
                QByteArray zeros(20, '\0');
                put32(zeros.data(), ChunkDirectRandom);
                put32(zeros.data() + 4, 1);
                put32(zeros.data() + 8, running);
                put32(zeros.data() + 12, 2);
                zeros.append(2, '\0');
                quint16 length = quint16(zeros.size());
                CheckWrite(Call(OpUpdateChunk, zeros.data(), length, ChunkKeyNumber));
                running += 2;
            }
        }
    } catch (...) {
        if (inserting) {
            // no half-written record stays behind
            QByteArray nothing(m_physicalLength, '\0');
            quint16 length = quint16(nothing.size());
            // The delete's status is ignored, so the exception that interrupted the chunk writes
            // is rethrown.
            Call(OpDelete, nothing.data(), length, m_keyNumber);
        }
        throw;
    }
    // Truncating at the running end removes the tail of a longer earlier value; the status of this
    // call is not checked.
    char truncate[8];
    put32(truncate, ChunkTruncate);
    put32(truncate + 4, running);
    quint16 length = 8;
    Call(OpUpdateChunk, truncate, length, m_keyNumber);
}
