#pragma once

#include "platform/dataset/dataset.h"

// A dataset whose rows live in memory: the fields are the FieldDefs given
// before it opens, and the rows stay when it closes. Records can be inserted
// where the cursor stands, appended, edited and deleted; bookmarks stay valid
// while their record exists. Filter's text means nothing here: filtering is
// OnFilterRecord's, or a subclass's AcceptRecord.
class TMemoryDataSet : public TDataSet
{
    Q_OBJECT

public:
    explicit TMemoryDataSet(QObject *owner = nullptr);
    ~TMemoryDataSet() override;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Every row, filtered or not, one value per field definition.
    int RowCount() const { return int(m_rows.size()); }
    QVariantList Row(int index) const { return m_rows.at(index).Values; }
    // Drops every row (the dataset must be closed).
    void ClearRows();

    bool IsSequenced() const override { return !Filtered(); }
    bool GetRecordAt(int index, TRecordBuffer &buffer) override;
    void SetRecNo(int recNo) override;

protected:
    void InternalOpen() override;
    void InternalClose() override { m_open = false; }
    bool IsCursorOpen() const override { return m_open; }
    void InternalFirst() override { m_cursor = -1; }
    void InternalLast() override { m_cursor = int(m_rows.size()); }
    TGetResult GetRecord(TRecordBuffer &buffer, TGetMode getMode, bool doCheck) override;
    bool GetFieldData(TField *field, const TRecordBuffer &buffer, QVariant &value) override;
    void SetFieldData(TField *field, TRecordBuffer &buffer, const QVariant &value) override;
    std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
    void InternalInitRecord(TRecordBuffer &buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalGotoBookmark(const TBookmark &bookmark) override;
    bool GetCanModify() const override { return !m_readOnly; }
    int GetRecordCount() override { return int(m_rows.size()); }
    int GetRecNo() override;

private:
    struct StoredRow
    {
        qint64 Id;
        QVariantList Values;
    };
    int IndexOfId(qint64 id) const;
    void Fill(TRecordBuffer &buffer, int index);

    QList<StoredRow> m_rows;
    qint64 m_nextId = 1;
    int m_cursor = -1;
    bool m_open = false;
    bool m_readOnly = false;
};
