/*
 * Serves a dataset's records from a TRowStore through one cursor index that GetRecord moves and
 * that FetchRows extends with rows fetched on demand. Each record buffer carries its row's id as
 * the bookmark, so IndexOfId finds the record again after rows are inserted, removed or dropped. A
 * buffer either decodes its whole row at once or, when it reads in place, keeps the stored form
 * and decodes QVariants only when a field first needs them (ValuesOf). Changed bits stop
 * GetStoredFieldData from serving a stored value once a field has been given a new one.
 */
#include "platform/dataset/rowdataset.h"

TRowDataSet::TRowDataSet(QObject *owner)
    : TDataSet(owner)
{
}

TRowDataSet::~TRowDataSet() = default;

void TRowDataSet::SetStore(std::unique_ptr<TRowStore> store)
{
    m_store = std::move(store);
    // Index -1 stands before the first row, so the next gmNext reads row 0 of the new store.
    m_cursor = -1;
}

bool TRowDataSet::IsSequenced() const
{
    // Positions count as record numbers unless Filtered is on and the filter runs on this side,
    // where hidden rows would leave gaps in the numbering.
    return !Filtered() || !ClientFiltered();
}

void TRowDataSet::FetchMore(int count)
{
    if (HasStore())
        FetchRows(count);
}

void TRowDataSet::FetchAll()
{
    // Each step asks for up to 4096 rows, and the loop ends at the first step that brings none.
    while (FetchRows(4096)) {
    }
}

void TRowDataSet::FillBuffer(TRecordBuffer &buffer, int index)
{
    auto &values = static_cast<TValueRecordBuffer &>(buffer);
    // Reading in place keeps the stored form and the row index; ValuesOf decodes the QVariants
    // later and clears ValuesRow so that it decodes them once.
    if (values.ReadsInPlace) {
        m_store->ReadStored(index, values.Stored);
        values.ValuesRow = index;
    } else {
        m_store->ReadRow(index, values.Values);
        values.ValuesRow = -1;
        values.Stored.clear();
    }
    // Changed bits are reset to the store's column count, so every column counts as unedited for
    // GetStoredFieldData.
    values.Changed.fill(false, m_store->Columns());
    // The bookmark is the row's id, not its position, so it stays valid when rows before it are
    // inserted, removed or dropped.
    values.Bookmark = IntToBookmark(m_store->RowId(index));
    values.BookmarkFlag = bfCurrent;
    GetCalcFields(buffer);
}

TGetResult TRowDataSet::GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck)
{
    for (;;) {
        switch (getMode) {
        case gmCurrent:
            // The cursor runs from -1 (before the first row) to Count() (after the last); neither
            // end is a record.
            if (m_cursor < 0 || m_cursor >= m_store->Count()) {
                if (doCheck)
                    DatabaseError(DbMessages::RecordNotFound, this);
                return grError;
            }
            break;
        case gmNext:
            // Example: PacketRecords 256, UniDirectional, Count 256, cursor 255 and more rows to
            // come: DropBefore(255) leaves the current row alone at index 0, the fetch brings up
            // to 256 more, and the cursor ends on 1.
            while (m_cursor + 1 >= m_store->Count()) {
                // read forward once: only the current row stays when more come
                if (UniDirectional() && m_cursor > 0 && m_cursor < m_store->Count() && MoreRows()) {
                    m_store->DropBefore(m_cursor);
                    m_cursor = 0;
                }
                if (!FetchRows(m_packetRecords)) {
                    // The cursor parks past the end so that a later gmPrior lands on the last row.
                    m_cursor = m_store->Count();
                    return grEOF;
                }
            }
            ++m_cursor;
            break;
        case gmPrior:
            if (m_cursor <= 0) {
                m_cursor = -1;
                return grBOF;
            }
            // Example: three rows and the cursor parked at 3 after EOF or InternalLast: qMin(3, 3)
            // - 1 = 2, the last row.
            m_cursor = qMin(m_cursor, m_store->Count()) - 1;
            break;
        }
        FillBuffer(buffer, m_cursor);
        // A row the filter rejects is skipped by looping on in the same direction; only gmCurrent
        // gives up at once.
        if (FilterRecord(buffer))
            return grOK;
        if (getMode == gmCurrent)
            return grError;
    }
}

bool TRowDataSet::GetRecordAt(int index, TRecordBuffer &buffer)
{
    while (index >= m_store->Count()) {
        // Fetches exactly the rows still missing up to index: with 100 rows at hand and index 149
        // it asks for 50, and it repeats while a step brings fewer.
        if (!FetchRows(index + 1 - m_store->Count()))
            return false;
    }
    // A negative index never enters the loop above and is refused here.
    if (index < 0)
        return false;
    FillBuffer(buffer, index);
    return true;
}

// A buffer that reads in place gets its QVariants when a field first asks
// for one, from the row it was read from (found by its id should the rows
// have moved since).
QVariantList &TRowDataSet::ValuesOf(const TRecordBuffer &buffer) const
{
    // The cast lets this const path fill the buffer's cached QVariants.
    auto &values = const_cast<TValueRecordBuffer &>(static_cast<const TValueRecordBuffer &>(buffer));
    if (values.ValuesRow >= 0) {
        int row = values.ValuesRow;
        // ValuesRow is cleared before reading, so the row is decoded once per fill.
        values.ValuesRow = -1;
        const qint64 id = BookmarkToInt(values.Bookmark);
        if (row >= m_store->Count() || m_store->RowId(row) != id)
            row = m_store->IndexOfId(id);
        if (row >= 0)
            m_store->ReadRow(row, values.Values);
        else
            values.Values = QVariantList(m_store->Columns(), Null());
    }
    return values.Values;
}

bool TRowDataSet::GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value)
{
    // QVariantList::value gives an invalid QVariant for a column out of range, which reports no
    // data just as a Null does.
    value = ValuesOf(buffer).value(ColumnOf(field));
    return !VarIsNullOrEmpty(value);
}

const QVariant *TRowDataSet::GetFieldDataRef(const TField *field, const TRecordBuffer &buffer) const
{
    const QVariantList &values = ValuesOf(buffer);
    const int column = ColumnOf(field);
    // The pointer refers into the buffer's Values and holds only while those are not reassigned.
    return column >= 0 && column < values.size() ? &values.at(column) : nullptr;
}

bool TRowDataSet::GetStoredFieldData(const TField *field, const TRecordBuffer &buffer, TStoredValue &value) const
{
    const auto &values = static_cast<const TValueRecordBuffer &>(buffer);
    const int column = ColumnOf(field);
    // Only a buffer read in place has Stored entries; an edited column gives false so that its new
    // value in Values wins.
    if (column < 0 || column >= values.Stored.size() || values.Changed.testBit(column))
        return false;
    value = values.Stored.at(column);
    return true;
}

void TRowDataSet::SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value)
{
    auto &values = static_cast<TValueRecordBuffer &>(buffer);
    // A lazy buffer is decoded first; otherwise a later ValuesOf would overwrite the value written
    // here with the row's stored one.
    ValuesOf(buffer);
    const int column = ColumnOf(field);
    if (column < 0 || column >= values.Values.size())
        return;
    values.Values[column] = value;
    values.Changed.setBit(column);
}

std::unique_ptr<TRecordBuffer> TRowDataSet::AllocRecordBuffer()
{
    return std::make_unique<TValueRecordBuffer>();
}

void TRowDataSet::InternalInitRecord(TRecordBuffer &buffer)
{
    auto &values = static_cast<TValueRecordBuffer &>(buffer);
    // Without a store, the field definitions give the width.
    const int columns = m_store ? m_store->Columns() : FieldDefs().Count();
    values.Values = QVariantList(columns, Null());
    values.ValuesRow = -1;
    values.Stored.clear();
    values.Changed.fill(false, columns);
}

void TRowDataSet::InternalGotoBookmark(const TBookmark &bookmark)
{
    const qint64 id = BookmarkToInt(bookmark);
    // reading on from the row the cursor stands on (the views' way) needs no search
    if (m_cursor >= 0 && m_cursor < m_store->Count() && m_store->RowId(m_cursor) == id)
        return;
    // Otherwise the row is searched for by id: a binary search while ids rise with position, else
    // a scan.
    const int index = m_store->IndexOfId(id);
    if (index < 0)
        DatabaseError(DbMessages::RecordNotFound, this);
    m_cursor = index;
}

void TRowDataSet::InternalLast()
{
    FetchAll();
    // After all rows are fetched, the cursor parks past the last one, where gmPrior reads the last
    // record from.
    m_cursor = m_store->Count();
}

int TRowDataSet::GetRecordCount()
{
    // Counting forces every remaining row to be fetched.
    FetchAll();
    return m_store->Count();
}

int TRowDataSet::GetKnownRecordCount()
{
    // Checking MoreRows first keeps this from fetching: while rows are still to come it answers -1
    // instead of calling GetRecordCount.
    return MoreRows() ? -1 : GetRecordCount();
}

int TRowDataSet::GetRecNo()
{
    const TRecordBuffer *buffer = ActiveBuffer();
    // No number is given while inserting, since the new record has no row in the store yet.
    if (!buffer || IsEmpty() || State() == dsInsert)
        return -1;
    const qint64 id = BookmarkToInt(buffer->Bookmark);
    // the cursor mostly stands on the current record: no search for it
    if (m_cursor >= 0 && m_cursor < m_store->Count() && m_store->RowId(m_cursor) == id)
        return m_cursor + 1;
    // Record numbers are one-based; an id no longer in the store gives IndexOfId's -1 plus one, so
    // 0.
    return m_store->IndexOfId(id) + 1;
}

void TRowDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    auto buffer = AllocRecordBuffer();
    // The target row is read into a scratch buffer first, fetching rows as needed; a number
    // outside the rows returns quietly, with no scroll events.
    if (!GetRecordAt(recNo - 1, *buffer))
        return;
    DoBeforeScroll();
    // The cursor moves only once the row is known to exist, and Resync refills the buffers around
    // it.
    m_cursor = recNo - 1;
    CursorPosChanged();
    Resync(deDataSetScroll);
    DoAfterScroll();
}
