#pragma once

#include "platform/dataset/rowdataset.h"

// A dataset whose rows live in memory: the fields are the FieldDefs given
// before it opens, and the rows stay when it closes. Records can be inserted
// where the cursor stands, appended, edited and deleted; bookmarks stay valid
// while their record exists. Filter's text means nothing here: filtering is
// OnFilterRecord's, or a subclass's AcceptRecord.
class TMemoryDataSet : public TRowDataSet
{
    Q_OBJECT

public:
    explicit TMemoryDataSet(QObject *owner = nullptr);
    ~TMemoryDataSet() override;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Every row, filtered or not, one value per field definition.
    int RowCount() const { return HasStore() ? Store().Count() : 0; }
    QVariantList Row(int index) const { return Store().Row(index); }
    // Drops every row (the dataset must be closed).
    void ClearRows();

protected:
    void InternalOpen() override;
    void InternalClose() override { m_open = false; }
    bool IsCursorOpen() const override { return m_open; }
    void InternalPost() override;
    void InternalDelete() override;
    bool GetCanModify() const override { return !m_readOnly; }

private:
    bool m_open = false;
    bool m_readOnly = false;
};
