// Reading a Btrieve table: first, last, next and prior by index or in
// physical order, extended reads into the block-read cache, positions and
// record numbers.

#include "data/btrieve/btrvtable.h"
#include "data/btrieve/btrvblobstream.h"

#include "data/btrieve/btrvtableio.h"
#include "platform/recordmanager/btrcall.h"

#include <cmath>

using namespace BtrvIO;
using namespace Btrieve;

// Records the record manager's current physical position as the cursor position and bookmarks the
// buffer with it; the scratch record is no longer current once the cursor has moved.
void TBTRVTable::SetBookmarkFromCursor(TRecordBuffer &buffer)
{
    m_cursorPosition = GetPosition();
    m_scratchCurrent = false;
    buffer.Bookmark = PositionBookmark(m_cursorPosition);
    buffer.BookmarkFlag = bfCurrent;
}

qint16 TBTRVTable::ReadInto(quint16 operation, TRecordBuffer &buffer, int keyNumber)
{
    m_scratchCurrent = false;
    // Resetting to the template means bytes the call does not return keep their template values,
    // and the buffer keeps its full size for the length passed below.
    buffer.Data = m_template;
    // the buffer's whole capacity every time, never the length of the last record read
    quint16 length = quint16(m_physicalLength);
    // The result is read back from m_status, so the rest of this method relies on CheckStatus
    // having stored the call's status there.
    CheckStatus(Call(operation, buffer.Data.data(), length, keyNumber));
    if (m_status == 0)
        SetBookmarkFromCursor(buffer);
    return m_status;
}

// Empties the block-read cache and forgets both the end-of-data mark and the pending "UC"
// continuation, so the next extended read starts from whatever code its caller gives.
void TBTRVTable::DropCache()
{
    m_cache.clear();
    m_cacheNext = 0;
    m_cacheEnd = false;
    m_useCurrent = false;
}

// Hands out the next cached record and returns false once the cache is used up, which tells the
// caller to fetch a new batch or fall back to a single read.
bool TBTRVTable::TakeCached(TRecordBuffer &buffer, bool forward)
{
    if (m_cacheNext >= m_cache.size())
        return false;
    if (forward != m_cacheForward)
        Error(QStringLiteral("Cannot change direction in BlockRead mode"));
    const CachedRecord &record = m_cache.at(m_cacheNext++);
    buffer.Data = m_template;
    // Copies at most the template's length: a shorter record leaves the template's tail in place
    // and a longer one is cut.
    memcpy(buffer.Data.data(), record.Data.constData(), size_t(qMin(record.Data.size(), buffer.Data.size())));
    buffer.Bookmark = PositionBookmark(record.Position);
    buffer.BookmarkFlag = bfCurrent;
    m_cursorPosition = record.Position;
    return true;
}

qint16 TBTRVTable::ReadExtended(bool forward, const char *startCode, TRecordBuffer &buffer)
{
    m_scratchCurrent = false;
    m_cache.clear();
    m_cacheNext = 0;
    // The batch size is m_batchSize when ReadRecords has set it, else the block-read size, else
    // one; for example, ReadRecords with 50 buffers asks for 50 records per call.
    const int count = qBound(1, m_batchSize > 0 ? m_batchSize : (BlockReading() ? m_blockReadSize : 1), 0xFFFF);
    QByteArray descriptor;
    if (ExtendedFiltering()) {
        m_extendedFilter.SetMaxRecords(count);
        descriptor = m_extendedFilter.GetDescriptor();
    } else {
        // A 16-byte descriptor of its own when no filter applies: its length at offset 0, the
        // record count at offset 8 and the whole physical record length at offset 12; bytes 2 and
        // 3 take the start code on each call.
        descriptor = QByteArray(16, '\0');
        put16(descriptor.data(), 16);
        put16(descriptor.data() + 4, 4096);
        put16(descriptor.data() + 8, quint16(count));
        put16(descriptor.data() + 10, 1);
        put16(descriptor.data() + 12, quint16(m_physicalLength));
    }
    const quint16 operation = m_keyNumber >= 0 ? (forward ? OpGetNextExtended : OpGetPreviousExtended)
                                               : (forward ? OpStepNextExtended : OpStepPreviousExtended);
    QByteArray data(TransferBufferSize, '\0');
    // "UC" is forced when the previous batch was cut by status 22, so the cut record is read again
    // rather than skipped.
    const char *code = m_useCurrent ? "UC" : startCode;
    m_useCurrent = false;
    qint16 status;
    for (;;) {
        memcpy(data.data(), descriptor.constData(), size_t(descriptor.size()));
        data[2] = code[0];
        data[3] = code[1];
        quint16 length = TransferBufferSize;
        status = Call(Biased(operation), data.data(), length, m_keyNumber);
        // The reply starts with the record count; each record follows as a 2-byte length, a 4-byte
        // position and the data, so a 100-byte record takes 106 bytes and the next one starts at
        // at + 106.
        int records = length >= 2 ? get16(data.constData()) : 0;
        switch (status) {
        // Status 0 means more may follow, while 9 and 64 mean this batch reached the end; ReadNext
        // checks m_cacheEnd and stops calling once the cache is used up.
        case 0: m_cacheEnd = false; break;
        case 9: case 64: m_cacheEnd = true; break;
        case 22: records = qMax(0, records - 1); m_useCurrent = true; break;   // the last one is cut
        case 60: break;
        default: records = 0; break;
        }
        for (int i = 0, at = 2; i < records && at + 6 <= length; ++i) {
            const int size = get16(data.constData() + at);
            m_cache.append({get32(data.constData() + at + 2), data.mid(at + 6, size)});
            at += 6 + size;
        }
        // Any cached record counts as success, even with status 9 or 64, because the end is kept
        // in m_cacheEnd.
        if (!m_cache.isEmpty()) {
            status = 0;
            break;
        }
        if (status == 60) {   // only rejected records so far: read on
            code = "EG";
            continue;
        }
        if (status == 22)
            Error(QStringLiteral("A record is longer than the extended read's buffer"));
        // An empty batch that ended normally is reported as status 9, the end of the data.
        if (status == 0 || status == 9 || status == 64)
            status = 9;
        break;
    }
    // TakeCached and ReadNext compare later requests against this direction.
    m_cacheForward = forward;
    if (status == 0)
        TakeCached(buffer, forward);
    CheckStatus(status);
    return m_status;
}

qint16 TBTRVTable::ReadFirst(TRecordBuffer &buffer)
{
    DropCache();
    qint16 status;
    QString start;
    if (m_rangeActive) {
        const int operation = m_keyExclusive ? OpGetGreater : OpGetGreaterOrEqual;
        m_rangeStartKey = FillRangeKeyBuffer(*m_rangeStart, operation, m_rangeStartCount);
        memcpy(m_keyBuffer.data(), m_rangeStartKey.constData(), size_t(m_rangeStartKey.size()));
        // A range read starts at the range's low key, with the exclusive flag choosing between
        // greater and greater-or-equal.
        status = ReadInto(Biased(quint16(operation)), buffer, m_keyNumber);
    } else if (Filtered() && m_keyNumber >= 0
               && !(start = m_extendedFilter.GetStartKey(IndexFieldNames())).isEmpty()) {
        QVariantList values;
        // The filter's start key arrives as values separated by ';'; at most 29 of them are kept.
        for (const QString &value : start.split(QLatin1Char(';')).mid(0, 29))
            values << value;
        const TKeySearch search = KeySearch(values, OpGetGreaterOrEqual);
        memcpy(m_keyBuffer.data(), search.Key.constData(), size_t(search.Key.size()));
        status = ReadInto(Biased(quint16(search.Operation)), buffer, m_keyNumber);
    } else {
        status = ReadInto(Biased(m_keyNumber >= 0 ? OpGetFirst : OpStepFirst), buffer, m_keyNumber);
        if (status == 0 && ExtendedFiltering())
            status = ReadExtended(true, "UC", buffer);
    }
    if (status == 0 && m_rangeActive)
        status = CheckRange(KeyOfRecord(buffer), true);
    return status;
}

qint16 TBTRVTable::ReadLast(TRecordBuffer &buffer)
{
    DropCache();
    qint16 status;
    if (m_rangeActive) {
        const int operation = m_keyExclusive ? OpGetLess : OpGetLessOrEqual;
        m_rangeEndKey = FillRangeKeyBuffer(*m_rangeEnd, operation, m_rangeEndCount);
        memcpy(m_keyBuffer.data(), m_rangeEndKey.constData(), size_t(m_rangeEndKey.size()));
        status = ReadInto(Biased(quint16(operation)), buffer, m_keyNumber);
    } else {
        status = ReadInto(Biased(m_keyNumber >= 0 ? OpGetLast : OpStepLast), buffer, m_keyNumber);
        if (status == 0 && ExtendedFiltering())
            status = ReadExtended(false, "UC", buffer);
    }
    if (status == 0 && m_rangeActive)
        status = CheckRange(KeyOfRecord(buffer), false);
    return status;
}

// Tries the cache first, then a new extended batch, then a single get or step read; in block mode
// without a filter it returns 9 without a call once the last batch reached the end.
qint16 TBTRVTable::ReadNext(TRecordBuffer &buffer, bool forward)
{
    // Turning around discards records cached for the other direction.
    if (m_cacheForward != forward)
        DropCache();
    qint16 status;
    if (BlockReading() && TakeCached(buffer, forward)) {
        status = 0;
    } else if (ExtendedFiltering()) {
        status = ReadExtended(forward, "EG", buffer);
    } else if (!BlockReading()) {
        const quint16 operation = m_keyNumber >= 0 ? (forward ? OpGetNext : OpGetPrevious)
                                                   : (forward ? OpStepNext : OpStepPrevious);
        status = ReadInto(Biased(operation), buffer, m_keyNumber);
    } else if (m_cacheEnd) {
        status = m_status = 9;
    } else {
        status = ReadExtended(forward, "EG", buffer);
    }
    if (status == 0 && m_rangeActive)
        status = CheckRange(KeyOfRecord(buffer), forward);
    return status;
}

// Repeats until a record passes FilterRecord or an end or error is reached, and moves m_crack onto
// a record for every mode it reads in.
TGetResult TBTRVTable::GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck)
{
    for (;;) {
        qint16 status = 0;
        TGetResult result = grOK;
        switch (getMode) {
        case gmCurrent:
            if (m_crack == AtBeginning) {
                status = ReadFirst(buffer);
            } else if (m_crack == AtEnd) {
                status = ReadLast(buffer);
            } else if (m_scratchCurrent) {
                buffer.Data = m_scratch->Data;
                buffer.Bookmark = m_scratch->Bookmark;
                buffer.BookmarkFlag = bfCurrent;
            } else if (m_reuseActive && ActiveBuffer()) {
                buffer.Data = ActiveBuffer()->Data;
                buffer.Bookmark = ActiveBuffer()->Bookmark;
                buffer.BookmarkFlag = bfCurrent;
                m_status = 0;
            } else if (m_status == 9) {
                // Once a read has hit the end, the current record is reported as end or beginning,
                // depending on the last direction read.
                return m_lastForward ? grEOF : grBOF;
            } else {
                try {
                    status = GotoPosition(m_cursorPosition ? m_cursorPosition : GetPosition(), buffer);
                } catch (const Exception &) {
                    // If the stored position cannot be reached, the cursor falls back to the first
                    // record.
                    status = ReadFirst(buffer);
                }
            }
            m_crack = OnRecord;
            if (status != 0)
                result = grError;
            break;
        case gmNext:
            if (m_crack == AtBeginning) {
                status = ReadFirst(buffer);
            } else if (m_crack == AtEnd) {
                // Reading the last record and then the next one makes gmNext from the end report
                // end of file, not return the last record.
                status = ReadLast(buffer);
                if (status == 0)
                    status = ReadNext(buffer, true);
            } else {
                status = ReadNext(buffer, true);
            }
            m_crack = OnRecord;
            m_lastForward = true;
            if (status == 8 || status == 9)
                result = grEOF;
            else if (status != 0)
                result = grError;
            break;
        case gmPrior:
            // Reading back from the beginning is always BOF and needs no call.
            if (m_crack == AtBeginning)
                return grBOF;
            status = m_crack == AtEnd ? ReadLast(buffer) : ReadNext(buffer, false);
            m_crack = OnRecord;
            m_lastForward = false;
            if (status == 8 || status == 9)
                result = grBOF;
            else if (status != 0)
                result = grError;
            break;
        }
        m_reuseActive = false;
        m_scratchCurrent = false;
        if (result != grOK) {
            // With doCheck false, a failure only ends the read without raising, which ReadRecords
            // relies on to stop at the first failure.
            if (result == grError && doCheck)
                CheckStatus(status);
            return result;
        }
        GetCalcFields(buffer);
        if (FilterRecord(buffer))
            return grOK;
        // A current record that fails the filter is an error; the cursor does not move on to look
        // for another.
        if (getMode == gmCurrent)
            return grError;
        // With an index in use, a rejected record that lies past the filter's index range ends the
        // scan at once instead of reading to the end of the file.
        if (m_keyNumber >= 0) {
            TReadScope scope(*this, buffer);
            if (getMode == gmNext && m_extendedFilter.IsAfterRange(IndexFieldNames()))
                return grEOF;
            if (getMode == gmPrior && m_extendedFilter.IsBeforeRange(IndexFieldNames()))
                return grBOF;
        }
    }
}

// The record is read into the scratch buffer and flagged current, so the next gmCurrent read
// returns it without another call.
void TBTRVTable::InternalGotoBookmark(const TBookmark &bookmark)
{
    if (GotoPosition(BookmarkPosition(bookmark), *m_scratch) != 0)
        Error(DbMessages::RecordNotFound);
    m_cursorPosition = BookmarkPosition(bookmark);
    m_scratchCurrent = true;
}

// Fills as many buffers as it can with the records after the bookmark, or from the start when the
// bookmark is empty, and returns how many were filled.
int TBTRVTable::ReadRecords(const TBookmark &after, const QList<TRecordBuffer *> &buffers)
{
    if (buffers.isEmpty() || !m_cursorOpen)
        return 0;
    CursorPosChanged();
    int read = 0;
    // Batch size and cache are reset on both normal and exception exits, so later reads go back to
    // their usual batch size.
    const auto finish = [this] {
        m_batchSize = 0;
        DropCache();
    };
    try {
        DropCache();
        // the extended reads fetch as many records as are asked for at once
        m_batchSize = int(buffers.size());
        bool positioned = true;
        if (after.isEmpty())
            m_crack = AtBeginning;
        else
            positioned = GotoPosition(BookmarkPosition(after), *m_scratch) == 0;
        while (positioned && read < buffers.size() && GetRecord(*buffers.at(read), gmNext, false) == grOK)
            ++read;
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return read;
}

// --- record numbers ---

int TBTRVTable::GetRecNo()
{
    UpdateCursorPos();
    const int count = GetRecordCount();
    const TRecordBuffer *active = ActiveBuffer();
    if (!active || IsEmpty() || State() == dsInsert)
        return 0;
    char data[4] = {};
    put32(data, BookmarkPosition(active->Bookmark));
    if (m_keyNumber >= 0) {
        const QByteArray key = KeyOfRecord(*active);
        memcpy(m_keyBuffer.data(), key.constData(), size_t(key.size()));
    }
    quint16 length = 4;
    // With an index the key buffer holds the active record's key; otherwise the 4-byte position
    // alone identifies the record.
    const qint16 status = Call(OpFindPercentage, data, length, m_keyNumber);
    double fraction = 0;
    if (status == 0) {
        // The reply is in hundredths of a percent; for example, 2500 of 2000 records gives 0.25
        // and record number 500.
        fraction = get32(data) / 10000.0;
    } else if (status == 41) {
        // Status 41 is taken as the middle of the file instead of an error.
        fraction = 0.5;
    } else {
        CheckStatus(status);
        return 0;
    }
    return int(std::lround(count * fraction));
}

void TBTRVTable::SetRecNo(int recNo)
{
    CheckBrowseMode();
    const int count = GetRecordCount();
    if (count <= 0)
        return;
    DoBeforeScroll();
    DropCache();
    // The record number becomes hundredths of a percent, bounded to 0..10000; for example, record
    // 250 of 1000 gives 2500.
    const long percentage = qBound(0L, std::lround(double(recNo) / count * 10000), 10000L);
    TRecordBuffer &scratch = *m_scratch;
    scratch.Data = m_template;
    put16(scratch.Data.data(), quint16(percentage));
    quint16 length = quint16(scratch.Data.size());
    CheckStatus(Call(Biased(OpGetByPercentage), scratch.Data.data(), length, m_keyNumber));
    if (m_status != 0)
        return;
    // Finding the position loads the full record and its bookmark into the scratch buffer, which
    // Resync then uses as the current record.
    if (GotoPosition(GetPosition(), scratch) != 0)
        return;
    m_cursorPosition = BookmarkPosition(scratch.Bookmark);
    m_scratchCurrent = true;
    CursorPosChanged();
    Resync(deDataSetScroll);
    DoAfterScroll();
}
