#pragma once

#include <QTableView>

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
// record left in edit.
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

    // The column's width := the widest text of its field over every record
    // + 20 pixels, measured with the grid's font. Nothing without an open dataset.
    void SizeColumnToContents(int column);

signals:
    // A key pressed in the grid, after the grid's own handling.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Writing a cell's value to the dataset failed; the owner shows it.
    void DataError(const QString &message);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CopyCurrentField();
    void DefaultColumnWidths();
    void FollowDataSet();
    void RowResized(int newSize);

    TDataSetModel *m_model;
    bool m_settingRowHeight = false;
};
