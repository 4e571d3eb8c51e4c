// Writing a Btrieve table: inserts and updates of the fixed part (the
// variable part stays as it is), deletes with the cursor kept on a neighbour.

#include "data/btrieve/btrvblobstream.h"
#include "data/btrieve/btrvtable.h"

#include "data/btrieve/btrvtableio.h"
#include "platform/recordmanager/btrcall.h"

using namespace BtrvIO;
using namespace Btrieve;

// Puts the record manager's currency back on the record of buffer when a
// read ahead or another record moved it.
void TBTRVTable::ReestablishCurrent(const TRecordBuffer &buffer)
{
    const quint32 position = BookmarkPosition(buffer.Bookmark);
    DropCache();
    if (position == GetPosition())
        return;
    char data[4];
    put32(data, position);
    quint16 length = 4;
    qint16 status = Call(OpGetDirect, data, length, m_keyNumber);
    if (status == 22)
        status = 0;
    CheckStatus(status);
}

// A write that did not happen is an error, whatever a read may answer
// (no current record, no such key, end of file).
void TBTRVTable::CheckWrite(qint16 status)
{
    if (status == 4 || status == 8 || status == 9)
        StatusError(status);
    else
        CheckStatus(status);
}

// An insert gives the new record currency through a key (key number -1
// would leave the cursor where it was): the current index, else the first key.
int TBTRVTable::InsertKeyNumber() const
{
    if (m_keyNumber >= 0)
        return m_keyNumber;
    return SpecificationsEnd() > 16 ? uchar(m_statistics.at(16 + 14)) : -1;
}

void TBTRVTable::InternalPost()
{
    TRecordBuffer &buffer = *ActiveBuffer();
    const bool inserting = State() == dsInsert;
    m_scratchCurrent = false;
    if (!inserting)
        ReestablishCurrent(buffer);
    if (!m_pending.empty())
        PostWithStreams(inserting, buffer);
    else
        PostFixed(inserting, buffer);
    FreePendingStreams();
    SetBookmarkFromCursor(buffer);
    m_statsStale = true;
}

void TBTRVTable::PostFixed(bool inserting, TRecordBuffer &buffer)
{
    const bool variablePart = BlobFieldCount() > 0 || m_fileFlags.testFlag(VarRecs);
    if (inserting) {
        if (BlobFieldCount() > 0) {
            for (int i = 0; i < m_btrvFields.Count(); ++i) {
                const TBTRVField *field = m_btrvFields.Items(i);
                char *at = buffer.Data.data() + field->Offset();
                if (field->DataType() == btBLOB || field->DataType() == btMemo) {
                    put32(at, 0);
                    put32(at + 4, quint32(m_physicalLength));
                } else if (field->DataType() == btLVAR || field->DataType() == btNOTE) {
                    put16(at, 0);
                }
            }
        }
        quint16 length = quint16(m_physicalLength);
        CheckWrite(Call(OpInsert, buffer.Data.data(), length, InsertKeyNumber()));
    } else if (variablePart) {
        UpdateFixedPart(buffer);
    } else {
        quint16 length = quint16(m_physicalLength);
        CheckWrite(Call(OpUpdate, buffer.Data.data(), length, m_keyNumber));
    }
}

// Only the fixed part is written, so the stored variable part stays.
void TBTRVTable::UpdateFixedPart(TRecordBuffer &buffer)
{
    QByteArray data(8 + 12, '\0');
    put32(data.data(), ChunkDirectRandom);
    put32(data.data() + 4, 1);
    put32(data.data() + 8, 0);
    put32(data.data() + 12, quint32(m_physicalLength));
    data.append(buffer.Data.left(m_physicalLength));
    quint16 length = quint16(data.size());
    CheckWrite(Call(OpUpdateChunk, data.data(), length, m_keyNumber));
}

void TBTRVTable::InternalCancel()
{
    FreePendingStreams();
}

void TBTRVTable::InternalDelete()
{
    TRecordBuffer &buffer = *ActiveBuffer();
    m_scratchCurrent = false;
    ReestablishCurrent(buffer);
    quint16 length = quint16(m_physicalLength);
    m_scratch->Data = m_template;
    CheckWrite(Call(OpDelete, m_scratch->Data.data(), length, m_keyNumber));
    m_statsStale = true;
    // on to a neighbour, in the direction of reading
    TRecordBuffer &scratch = *m_scratch;
    qint16 status;
    if (m_lastForward) {
        status = m_crack == AtEnd ? 9 : ReadNext(scratch, true);
        if (status == 9)
            status = ReadNext(scratch, false);
    } else {
        status = m_crack == AtBeginning ? 9 : ReadNext(scratch, false);
        if (status == 9)
            status = ReadNext(scratch, true);
    }
    m_crack = OnRecord;
    if (status == 0)
        m_scratchCurrent = true;
}
