#include "platform/dataset/rowdataset.h"

TRowDataSet::TRowDataSet(QObject *owner)
    : TDataSet(owner)
{
}

TRowDataSet::~TRowDataSet() = default;

void TRowDataSet::SetStore(std::unique_ptr<TRowStore> store)
{
    m_store = std::move(store);
    m_cursor = -1;
}

bool TRowDataSet::IsSequenced() const
{
    return !Filtered() || !ClientFiltered();
}

void TRowDataSet::FetchMore(int count)
{
    if (HasStore())
        FetchRows(count);
}

void TRowDataSet::FetchAll()
{
    while (FetchRows(4096)) {
    }
}

void TRowDataSet::FillBuffer(TRecordBuffer &buffer, int index)
{
    auto &values = static_cast<TValueRecordBuffer &>(buffer);
    m_store->ReadRow(index, values.Values);
    values.Changed.fill(false, values.Values.size());
    values.Bookmark = IntToBookmark(m_store->RowId(index));
    values.BookmarkFlag = bfCurrent;
    GetCalcFields(buffer);
}

TGetResult TRowDataSet::GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck)
{
    for (;;) {
        switch (getMode) {
        case gmCurrent:
            if (m_cursor < 0 || m_cursor >= m_store->Count()) {
                if (doCheck)
                    DatabaseError(DbMessages::RecordNotFound, this);
                return grError;
            }
            break;
        case gmNext:
            while (m_cursor + 1 >= m_store->Count()) {
                // read forward once: only the current row stays when more come
                if (UniDirectional() && m_cursor > 0 && m_cursor < m_store->Count() && MoreRows()) {
                    m_store->DropBefore(m_cursor);
                    m_cursor = 0;
                }
                if (!FetchRows(m_packetRecords)) {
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
            m_cursor = qMin(m_cursor, m_store->Count()) - 1;
            break;
        }
        FillBuffer(buffer, m_cursor);
        if (FilterRecord(buffer))
            return grOK;
        if (getMode == gmCurrent)
            return grError;
    }
}

bool TRowDataSet::GetRecordAt(int index, TRecordBuffer &buffer)
{
    while (index >= m_store->Count()) {
        if (!FetchRows(index + 1 - m_store->Count()))
            return false;
    }
    if (index < 0)
        return false;
    FillBuffer(buffer, index);
    return true;
}

bool TRowDataSet::GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value)
{
    value = static_cast<const TValueRecordBuffer &>(buffer).Values.value(ColumnOf(field));
    return !VarIsNullOrEmpty(value);
}

const QVariant *TRowDataSet::GetFieldDataRef(const TField *field, const TRecordBuffer &buffer) const
{
    const QVariantList &values = static_cast<const TValueRecordBuffer &>(buffer).Values;
    const int column = ColumnOf(field);
    return column >= 0 && column < values.size() ? &values.at(column) : nullptr;
}

void TRowDataSet::SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value)
{
    auto &values = static_cast<TValueRecordBuffer &>(buffer);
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
    const int columns = m_store ? m_store->Columns() : FieldDefs().Count();
    values.Values = QVariantList(columns, Null());
    values.Changed.fill(false, columns);
}

void TRowDataSet::InternalGotoBookmark(const TBookmark &bookmark)
{
    const qint64 id = BookmarkToInt(bookmark);
    // reading on from the row the cursor stands on (the views' way) needs no search
    if (m_cursor >= 0 && m_cursor < m_store->Count() && m_store->RowId(m_cursor) == id)
        return;
    const int index = m_store->IndexOfId(id);
    if (index < 0)
        DatabaseError(DbMessages::RecordNotFound, this);
    m_cursor = index;
}

void TRowDataSet::InternalLast()
{
    FetchAll();
    m_cursor = m_store->Count();
}

int TRowDataSet::GetRecordCount()
{
    FetchAll();
    return m_store->Count();
}

int TRowDataSet::GetKnownRecordCount()
{
    return MoreRows() ? -1 : GetRecordCount();
}

int TRowDataSet::GetRecNo()
{
    const TRecordBuffer *buffer = ActiveBuffer();
    if (!buffer || IsEmpty() || State() == dsInsert)
        return -1;
    return m_store->IndexOfId(BookmarkToInt(buffer->Bookmark)) + 1;
}

void TRowDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    auto buffer = AllocRecordBuffer();
    if (!GetRecordAt(recNo - 1, *buffer))
        return;
    DoBeforeScroll();
    m_cursor = recNo - 1;
    CursorPosChanged();
    Resync(deDataSetScroll);
    DoAfterScroll();
}
