#pragma once

#include <QPointer>
#include <QTableView>

#include <functional>

class QTimer;
class TDataSet;
class TDataSetModel;
class TDataSource;
class TField;

// The data-aware grid: a table view over the dataset of a data
// source, its rows fetched as the view needs them. The view's current row is
// the dataset's current record.
//
// Beyond the view's own behaviour: Ctrl+C puts the text of the current
// cell's field on the clipboard; a double-click on a column's right border
// sizes the column to the widest text of its field over every record;
// dragging a row border sets the height of every row; Escape cancels a
// record left in edit. Ctrl+End, or the scroll bar dragged to its bottom,
// fetches to the dataset's last row in short steps between which the window
// repaints and takes keys (Escape stops; the rows so far stay), then Ctrl+End
// makes the last row current. The owner may start the same fetch with the
// view staying where it is (the rows counted as they come). Rows of the
// dataset read anew (a refresh) leave the view where it stood: the same
// current row, first row in sight and column widths.
//
// Where the grid edits and its dataset can be modified, rows come and go by
// keys: Insert adds a new row before the current one, where it stays while
// more rows are fetched; Down on the last row and Tab past its last cell add
// one after it, which stays last until it is posted; Ctrl+Delete deletes
// the current row once the confirmation says yes. A new row is
// posted when the user leaves it, or dropped when nothing was written into
// it; Escape cancels it. Tab and Shift+Tab never go round to the other end.
class TDBGridEh : public QTableView
{
    Q_OBJECT
public:
    explicit TDBGridEh(TDataSource *source, QWidget *parent = nullptr);
    ~TDBGridEh() override;

    TDataSetModel *Model() const { return m_model; }
    // The dataset when it is open, else nullptr.
    TDataSet *OpenDataSet() const;
    // The field of the selected column; nullptr without an open dataset or columns.
    TField *SelectedField() const;
    // The field a column shows.
    TField *ColumnField(int column) const;

    int RowHeight() const;
    void SetRowHeight(int height);
    // A read-only grid does not edit its records.
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    // Whether rows can be added and deleted: the grid edits and its dataset can be modified.
    bool CanEditRows() const;
    // Asks the user a yes/no question; Ctrl+Delete deletes only when it
    // answers true (without one, nothing is deleted).
    void SetConfirm(std::function<bool(const QString &question)> confirm) { m_confirm = std::move(confirm); }

    // A new row at the end, made current; false when none can be added.
    bool AppendRow();
    // A new row before the current one (at the end when there is none), made current.
    bool InsertRow();
    // Deletes the current row after the confirmation; false when nothing was deleted.
    bool DeleteCurrentRow();
    // The value being typed in a cell goes into the record, as leaving the
    // cell takes it, and the cell's editor closes. A value the field refuses
    // (DataError says why) leaves the editor open with the text as typed:
    // false then.
    bool CommitEditor();

    // The column's width := the widest text of its field over every record
    // + 20 pixels, measured with the grid's font. Nothing without an open dataset.
    void SizeColumnToContents(int column);

    // Where the view goes once the last row is there.
    enum class TFetchEnd {
        Stay,      // nowhere: it stays where it is
        Bottom,    // to the last rows
        LastRow    // to the last rows, the last one made current
    };
    // Fetches to the last row in steps (see above), then the view goes where
    // end says; a fetch under way goes the furthest it was asked to. Nothing
    // when every row is there, but making the last row current.
    void FetchToEnd(TFetchEnd end);
    bool Fetching() const;
    void StopFetching();

signals:
    // A key pressed in the grid, after the grid's own handling.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Writing a cell's value to the dataset failed; the owner shows it.
    void DataError(const QString &message);
    // A fetch to the end goes on (fetching) or ended: rows are the rows known.
    void FetchProgress(int rows, bool fetching);

protected:
    // A value the field refuses (DataError) stays in the editor as typed,
    // in place of the stored one the row's change puts there.
    void commitData(QWidget *editor) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void CopyCurrentField();
    void DefaultColumnWidths();
    void FollowDataSet();
    void RememberPlace();
    void ReturnToPlace();
    void RowResized(int newSize);
    void FetchStep();
    bool RowKey(int key, Qt::KeyboardModifiers modifiers);
    bool AppendPastLastRow();

    TDataSetModel *m_model;
    bool m_settingRowHeight = false;
    QTimer *m_fetchTimer;
    TFetchEnd m_fetchEnd = TFetchEnd::Stay;
    bool m_firstStep = false;
    std::function<bool(const QString &)> m_confirm;
    // The editor whose value goes to the record, what was typed there, and
    // whether the field refused it.
    QWidget *m_committing = nullptr;
    QVariant m_typed;
    bool m_refused = false;
    // Where the view stood before its rows were read anew.
    struct TPlace
    {
        QPointer<TDataSet> DataSet;   // the dataset shown, and its fields
        QStringList Fields;
        QList<int> Widths;
        int TopRow = -1;
        int Column = -1;
    } m_place;
};
