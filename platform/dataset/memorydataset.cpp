#include "platform/dataset/memorydataset.h"

TMemoryDataSet::TMemoryDataSet(QObject *owner)
    : TDataSet(owner)
{
}

TMemoryDataSet::~TMemoryDataSet()
{
    CloseOnDestroy();
}

void TMemoryDataSet::ClearRows()
{
    CheckInactive();
    m_rows.clear();
}

void TMemoryDataSet::InternalOpen()
{
    m_cursor = -1;
    m_open = true;
}

int TMemoryDataSet::IndexOfId(qint64 id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).Id == id)
            return i;
    }
    return -1;
}

void TMemoryDataSet::Fill(TRecordBuffer &buffer, int index)
{
    auto &values = static_cast<TValueRecordBuffer &>(buffer);
    values.Values = m_rows.at(index).Values;
    values.Changed.fill(false, values.Values.size());
    values.Bookmark = IntToBookmark(m_rows.at(index).Id);
    values.BookmarkFlag = bfCurrent;
    GetCalcFields(buffer);
}

TGetResult TMemoryDataSet::GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck)
{
    for (;;) {
        switch (getMode) {
        case gmCurrent:
            if (m_cursor < 0 || m_cursor >= m_rows.size()) {
                if (doCheck)
                    DatabaseError(DbMessages::RecordNotFound, this);
                return grError;
            }
            break;
        case gmNext:
            if (m_cursor >= m_rows.size() - 1) {
                m_cursor = int(m_rows.size());
                return grEOF;
            }
            ++m_cursor;
            break;
        case gmPrior:
            if (m_cursor <= 0) {
                m_cursor = -1;
                return grBOF;
            }
            m_cursor = qMin(m_cursor, int(m_rows.size())) - 1;
            break;
        }
        Fill(buffer, m_cursor);
        if (FilterRecord(buffer))
            return grOK;
        if (getMode == gmCurrent)
            return grError;
    }
}

bool TMemoryDataSet::GetRecordAt(int index, TRecordBuffer &buffer)
{
    if (index < 0 || index >= m_rows.size())
        return false;
    Fill(buffer, index);
    return true;
}

bool TMemoryDataSet::GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value)
{
    value = static_cast<const TValueRecordBuffer &>(buffer).Values.value(field->FieldNo() - 1);
    return !VarIsNullOrEmpty(value);
}

void TMemoryDataSet::SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value)
{
    auto &values = static_cast<TValueRecordBuffer &>(buffer);
    const int column = field->FieldNo() - 1;
    if (column < 0 || column >= values.Values.size())
        return;
    values.Values[column] = value;
    values.Changed.setBit(column);
}

std::unique_ptr<TRecordBuffer> TMemoryDataSet::AllocRecordBuffer()
{
    return std::make_unique<TValueRecordBuffer>();
}

void TMemoryDataSet::InternalInitRecord(TRecordBuffer &buffer)
{
    auto &values = static_cast<TValueRecordBuffer &>(buffer);
    values.Values = QVariantList(FieldDefs().Count(), Null());
    values.Changed.fill(false, FieldDefs().Count());
}

void TMemoryDataSet::InternalPost()
{
    auto &buffer = static_cast<TValueRecordBuffer &>(*ActiveBuffer());
    if (State() == dsEdit) {
        m_rows[m_cursor].Values = buffer.Values;
        return;
    }
    const bool append = buffer.BookmarkFlag == bfEOF || m_cursor < 0 || m_cursor >= m_rows.size();
    const int index = append ? int(m_rows.size()) : m_cursor;
    m_rows.insert(index, StoredRow{m_nextId++, buffer.Values});
    m_cursor = index;
    buffer.Bookmark = IntToBookmark(m_rows.at(index).Id);
}

void TMemoryDataSet::InternalDelete()
{
    m_rows.removeAt(m_cursor);
}

void TMemoryDataSet::InternalGotoBookmark(const TBookmark &bookmark)
{
    const int index = IndexOfId(BookmarkToInt(bookmark));
    if (index < 0)
        DatabaseError(DbMessages::RecordNotFound, this);
    m_cursor = index;
}

int TMemoryDataSet::GetRecNo()
{
    const TRecordBuffer *buffer = ActiveBuffer();
    if (!buffer || IsEmpty() || State() == dsInsert)
        return -1;
    return IndexOfId(BookmarkToInt(buffer->Bookmark)) + 1;
}

void TMemoryDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (recNo < 1 || recNo > m_rows.size())
        return;
    DoBeforeScroll();
    m_cursor = recNo - 1;
    Resync();
    DoAfterScroll();
}
