#pragma once

#include "app/tabs/tab.h"
#include "app/tabs/tabcollections.h"

#include <QPointer>

class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTableView;
class QWidget;
#include "platform/dataset/dataset.h"

// The frame of a tab that shows rows: the tab's editor on top, then a page
// control with the data grid and the message page.
class TDatasetFrame : public TTabFrame
{
    Q_OBJECT
public:
    explicit TDatasetFrame(TTarvelDbRezovuziTab *tab, int editorHeight, QWidget *parent = nullptr);

    QWidget *pTop;
    QSplitter *Splitter1;
    QTabWidget *PageControl1;
    QWidget *tabData;
    QWidget *tabMessages;
    QTableView *DBGridEh1;
    QPlainTextEdit *Memo1;
};

// A tab whose rows come from a dataset: query and table tabs.
class TDatasetTab : public TTarvelDbRezovuziTab
{
    Q_OBJECT
    PUBLISHED_PROPERTIES
public:
    explicit TDatasetTab(QObject *owner = nullptr);
    ~TDatasetTab() override;

    TTabHistory *History() const { return m_history; }
    TTabColumns *Columns() const { return m_columns; }
    TEditItems *EditItems() const { return m_editItems; }
    int EditorHeight() const { return m_editorHeight; }
    void SetEditorHeight(int height) { m_editorHeight = height; }
    int RowHeight() const { return m_rowHeight; }
    void SetRowHeight(int height) { m_rowHeight = height; }
    TDataSet *DataSet() const { return m_dataSet; }
    int HistoryIndex = -1;

    TDatasetFrame *DatasetFrame() { return static_cast<TDatasetFrame *>(Frame()); }

    void AfterLoad() override;
    void BeforeSave() override;
    void ClearHistory() override;
    bool IsActionEnabled(TTabAction action) const override;

    // May the tab run itself when it is restored?
    virtual bool CanExecuteAtLoad() { return true; }

    bool AtHistoryStart() const;
    bool AtHistoryEnd() const;
    // The grid's column layout into Columns; kept as it is while no rows are shown.
    void StoreColumns();

protected:
    void SetDataSet(TDataSet *dataSet);

private:
    TTabHistory *m_history;
    TTabColumns *m_columns;
    TEditItems *m_editItems;
    int m_editorHeight = 0;
    int m_rowHeight = 0;
    QPointer<TDataSet> m_dataSet;
};
