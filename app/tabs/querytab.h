#pragma once

#include "app/tabs/datasettab.h"

class QsciScintilla;

// The frame of a query tab: the SQL editor above the grid.
class TQueryFrame : public TDatasetFrame
{
    Q_OBJECT
public:
    explicit TQueryFrame(TTarvelDbRezovuziTab *tab, QWidget *parent = nullptr);

    QsciScintilla *eSQL;
};

// A tab that runs SQL typed into its editor.
class TQueryTab : public TDatasetTab
{
    Q_OBJECT
public:
    using TDatasetTab::TDatasetTab;

    TQueryFrame *QueryFrame() { return static_cast<TQueryFrame *>(Frame()); }
    // Puts text into the editor.
    void SetSQL(const QString &text);
    QString SQLText();

    void Activate() override;
    void AfterLoad() override;
    int GetImageIndex() const override { return 10; }

protected:
    TTabFrame *CreateFrame() override;
    void ShowHistoryEntry(int index);
};

// The same tab made by New query, scripts and the import wizard.
class TNewQueryTab : public TQueryTab
{
    Q_OBJECT
public:
    using TQueryTab::TQueryTab;
    int GetImageIndex() const override { return 13; }
};
