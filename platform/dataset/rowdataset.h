#pragma once

#include "platform/dataset/dataset.h"
#include "platform/dataset/rowstore.h"

#include <memory>

// A dataset whose records are rows of a TRowStore, one value per field
// definition (in their order), reached by position. Subclasses fill the
// store: all at once, or in steps through FetchRows as the records are
// needed. The records are sequenced unless a client-side filter hides some.
class TRowDataSet : public TDataSet
{
    Q_OBJECT

public:
    explicit TRowDataSet(QObject *owner = nullptr);
    ~TRowDataSet() override;

    bool IsSequenced() const override;
    bool GetRecordAt(int index, TRecordBuffer &buffer) override;
    int FetchedRecordCount() override { return HasStore() ? Store().Count() : 0; }
    bool CanFetchMore() override { return HasStore() && MoreRows(); }
    void FetchMore(int count) override;
    void SetRecNo(int recNo) override;
    // Rows fetched in one step when navigation needs more (256 by default).
    int PacketRecords() const { return m_packetRecords; }
    void SetPacketRecords(int rows) { m_packetRecords = qMax(1, rows); }

protected:
    // More rows from the source into the store; false when none came.
    virtual bool FetchRows(int count) { return false; }
    virtual bool MoreRows() const { return false; }
    // Whether Filtered hides records on this side (OnFilterRecord or a
    // subclass's AcceptRecord) rather than at the source.
    virtual bool ClientFiltered() const { return true; }

    TGetResult GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck) override;
    bool GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value) override;
    // The value in the buffer: a subclass whose GetFieldData gives anything
    // else than it (or its conversion by the field's ToNative) overrides both.
    const QVariant *GetFieldDataRef(const TField *field, const TRecordBuffer &buffer) const override;
    // The stored value while the buffer's values are read from nothing else
    // (a subclass whose GetFieldData converts them decides what it gives).
    bool GetStoredFieldData(const TField *field, const TRecordBuffer &buffer, TStoredValue &value) const override;
    void SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value) override;
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalInitRecord(TRecordBuffer &buffer) override;
    void InternalGotoBookmark(const TBookmark &bookmark) override;
    void InternalFirst() override { m_cursor = -1; }
    void InternalLast() override;
    int GetRecordCount() override;
    // The rows at hand once every row is fetched; -1 before.
    int GetKnownRecordCount() override;
    int GetRecNo() override;

    bool HasStore() const { return m_store != nullptr; }
    TRowStore &Store() const { return *m_store; }
    void SetStore(std::unique_ptr<TRowStore> store);
    std::unique_ptr<TRowStore> TakeStore() { return std::move(m_store); }
    int Cursor() const { return m_cursor; }
    void SetCursor(int index) { m_cursor = index; }
    void FetchAll();
    // The store's column of a data field.
    virtual int ColumnOf(const TField *field) const { return field->FieldNo() - 1; }

private:
    void FillBuffer(TRecordBuffer &buffer, int index);
    QVariantList &ValuesOf(const TRecordBuffer &buffer) const;

    std::unique_ptr<TRowStore> m_store;
    int m_cursor = -1;
    int m_packetRecords = 256;
};
