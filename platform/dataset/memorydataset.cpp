/*
 * Keeps a TMemoryDataSet's rows in a TRowStore that stays across close: opening reuses the store
 * unless its column count differs from FieldDefs, and each post writes the active buffer's values
 * into it.
 */
#include "platform/dataset/memorydataset.h"

TMemoryDataSet::TMemoryDataSet(QObject *owner)
    : TRowDataSet(owner)
{
}

TMemoryDataSet::~TMemoryDataSet()
{
    CloseOnDestroy();
}

void TMemoryDataSet::ClearRows()
{
    CheckInactive();
    if (HasStore())
        Store().Clear();
}

void TMemoryDataSet::InternalOpen()
{
    if (!HasStore() || Store().Columns() != FieldDefs().Count())
        SetStore(std::make_unique<TRowStore>(FieldDefs().Count()));
    SetCursor(-1);
    m_open = true;
}

void TMemoryDataSet::InternalPost()
{
    auto &buffer = static_cast<TValueRecordBuffer &>(*ActiveBuffer());
    if (State() == dsEdit) {
        Store().Replace(Cursor(), buffer.Values);
        return;
    }
    // An insert lands at the cursor's row; with no valid cursor row, or a buffer flagged bfEOF, it
    // goes after the last row.
    const bool append = buffer.BookmarkFlag == bfEOF || Cursor() < 0 || Cursor() >= Store().Count();
    const int index = append ? Store().Count() : Cursor();
    buffer.Bookmark = IntToBookmark(Store().Insert(index, buffer.Values));
    SetCursor(index);
}

void TMemoryDataSet::InternalDelete()
{
    Store().Remove(Cursor());
}
