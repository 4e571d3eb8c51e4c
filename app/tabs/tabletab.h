#pragma once

#include "app/tabs/datasettab.h"

class QLineEdit;

// The frame of a table tab: the filter box above the grid.
class TTableFrame : public TDatasetFrame
{
    Q_OBJECT
public:
    explicit TTableFrame(TTarvelDbRezovuziTab *tab, QWidget *parent = nullptr);

    QLineEdit *eFilter;
};

// A tab that shows one table, narrowed by the filter the user types when
// the connection can filter tables. The filters it opened with are its
// history, for Back and Forward.
class TTableTab : public TDatasetTab
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TDatasetTab::TDatasetTab;

    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &name) { m_tableName = name; }
    TTableFrame *TableFrame() { return static_cast<TTableFrame *>(Frame()); }

    // Opens the table with the filter box's text while the box is shown;
    // "Open time: %d ms" on success, one "Error: " line otherwise.
    void Execute(bool atLoad) override;
    // Shows the filter box only when the connection can filter tables.
    void Activate() override;
    // A new tab on the same table, without the filter and its history.
    void CopyTab() override;
    bool CanRename() const override { return false; }
    int GetImageIndex() const override { return imgTableTab; }

protected:
    TTabFrame *CreateFrame() override;
    // The entry's filter, trimmed, into the filter box, the caret at its end.
    void ShowHistoryEntry(const QString &text) override;

private:
    QString m_tableName;
};
