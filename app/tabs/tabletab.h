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

// A tab that shows one table, optionally filtered.
class TTableTab : public TDatasetTab
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    using TDatasetTab::TDatasetTab;

    const QString &TableName() const { return m_tableName; }
    void SetTableName(const QString &name) { m_tableName = name; }
    TTableFrame *TableFrame() { return static_cast<TTableFrame *>(Frame()); }

    int GetImageIndex() const override { return 7; }

protected:
    TTabFrame *CreateFrame() override;

private:
    QString m_tableName;
};
