#pragma once

#include "app/tabs/tab.h"
#include "app/tabs/tabcollections.h"
#include "platform/dataset/dataset.h"

#include <QPointer>

class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QWidget;
class TDataSource;
class TDatasetTab;
class TdsDBGridPrinter;
class TDBGridEh;

// The frame of a tab that shows rows: the tab's editor on top, then a page
// control with the data grid and the message page.
class TDatasetFrame : public TTabFrame
{
    Q_OBJECT
public:
    TDatasetFrame(TTarvelDbRezovuziTab *tab, int editorHeight, QWidget *parent = nullptr);

    TDatasetTab *DatasetTab() const;

    // Height of the editor panel above the pages.
    int EditorHeight() const { return m_editorHeight; }
    void SetEditorHeight(int height);

    // Adds a line to the message page.
    void AddMessage(const QString &line);

    // Double-click or Enter in the grid: opens the value editor chosen for
    // the selected field, choosing one by the field's type and content when
    // the field has none yet (the choice is remembered in EditItems). A
    // read-only grid opens it read-only. Returns the editor opened; etNone
    // when nothing opens.
    TEditType EditCurrentField();

    void popupEditorPopup();
    void mnuInGridClick(QAction *item);
    void DBGridEh1DblClick();
    void DBGridEh1KeyDown(int key);

    QWidget *pTop;
    QSplitter *Splitter1;
    QWidget *Panel1;
    QTabWidget *PageControl1;
    QWidget *tabData;
    QWidget *tabMessages;
    TDataSource *DataSource1;
    TDBGridEh *DBGridEh1;
    QPlainTextEdit *Memo1;
    QMenu *popupEditor;
    QAction *mnuInGrid;
    QAction *mnuMemo;
    QAction *mnuRich;
    QAction *mnuXml;
    QAction *mnuHtml;
    QAction *mnuPicture;

protected:
    // While the grid fetches to its last row, Esc anywhere in the frame (the
    // SQL editor after a run, the filter box) stops it, as in the grid.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateEditorMenu();
    TEditType ChosenEditType(const TField &field);

    int m_editorHeight;
    QString m_fetchError;   // why the grid's fetch to the end failed, until the next one
};

// The value editor that suits a field without a remembered choice: the
// picture editor for binary fields; for memos, by how the text begins
// (HTML, XML, rich text, else plain text); none for other fields.
TEditType ChooseEditType(const TField &field);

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
    // Position in History for Back and Forward.
    int HistoryIndex = -1;

    TDatasetFrame *DatasetFrame() { return static_cast<TDatasetFrame *>(Frame()); }
    TDBGridEh *Grid();

    // Shows the last history entry, then runs the tab when it may.
    void AfterLoad() override;
    void BeforeSave() override;
    void ClearHistory() override;
    // The previous or next history entry into the tab's editor; not run.
    void Back() override;
    void Forward() override;
    void Refresh() override;
    // Prints every record of the grid, below what PrintHeader prints, and
    // shows the pages in the preview; a record left in edit is posted first.
    void Print() override;
    // Shows the export dialog for the grid, after posting a record left in edit.
    void Export() override;
    bool IsActionEnabled(TTabAction action) const override;

    // May the tab run itself when it is restored?
    virtual bool CanExecuteAtLoad() { return true; }
    // Prints what goes above the grid on the first page (from BeginDoc on)
    // and returns where the grid begins, in 0.1 mm from the top of the
    // page; 0 or less when nothing was printed.
    virtual int PrintHeader(TdsDBGridPrinter &printer) { return 0; }

    bool AtHistoryStart() const;
    bool AtHistoryEnd() const;
    // The grid's column layout into Columns; kept as it is while no rows are shown.
    void StoreColumns();
    // Do the open dataset's fields match Columns, name by name (ignoring case)?
    bool ColumnsMatch() const;
    // The widths of Columns onto the grid's columns.
    void ApplyColumns();
    // Forgets the editor choices of fields the open dataset does not have.
    void DropMissingEditItems();
    // Takes the value being typed in the grid's cell, then posts a record
    // left in edit, as the grid does when the user leaves it (a new one
    // nothing was written into is dropped). A value or a record refused
    // shows its error and aborts: the value stays typed, the record in edit.
    // Every command that posts, reads the rows anew or leaves the rows runs
    // it first.
    void PostPendingEdit();

protected:
    // Shows a new dataset in the grid (the tab owns it); nullptr shows none.
    // The previous dataset is freed after a record left in edit is posted;
    // when that post fails, its error is shown, the record and its dataset
    // stay, and the operation ends silently.
    void SetDataSet(TDataSet *dataSet);
    // A text that ran into History: an entry with the same text (trimmed, in
    // any letter case) moves to the end, else the lines are added there.
    // HistoryIndex then points at the end.
    void RememberInHistory(const QStringList &lines);
    // Puts the text of a history entry into the tab's editor.
    virtual void ShowHistoryEntry(const QString &text) = 0;

private:
    void GoToHistoryEntry(int index);

    TTabHistory *m_history;
    TTabColumns *m_columns;
    TEditItems *m_editItems;
    int m_editorHeight = 0;
    int m_rowHeight = 0;
    QPointer<TDataSet> m_dataSet;
};
