#pragma once

#include "platform/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QHash>

#include <functional>
#include <memory>

class TDataSource;

// A table model over the dataset of a data source, for a grid: one column
// per visible field, one row per record. Rows are fetched as the view asks
// for them (canFetchMore/fetchMore) and only a window of recently shown
// records is kept, so a large result costs what the dataset itself costs.
//
// Records are read without moving the dataset's current record. Edits go
// through the dataset: setData puts the record into edit mode and sets the
// field; submit() posts (a new record nothing was written into is cancelled
// instead) and revert() cancels. A post that fails leaves the
// record in edit mode with what the user typed, reports the error through
// DataError and returns false. insertRows inserts a new record before the
// record of a row, or appends one after the last row; the new row stays
// where it is shown while more rows are fetched, and after its post when
// the dataset keeps the record there. removeRows deletes records.
class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TDataSetModel(TDataSource *source, QObject *parent = nullptr);
    ~TDataSetModel() override;

    // Characters of a text that a cell shows; a longer one is cut, with an ellipsis.
    static constexpr int CellTextLength = 1000;
    // What a cell shows of the field's value in the record the field reads:
    // its display text, but never megabytes to lay out. A binary value shows
    // as its type and size, "(BLOB, 20,000,000 bytes)"; a longer text as its
    // first CellTextLength characters and an ellipsis. The field keeps the
    // whole value (for copying, the value editor and export), and a cell
    // whose value is shown cut is not edited in place.
    static QString CellText(const TField &field);

    TDataSource *DataSource() const { return m_source; }
    TDataSet *DataSet() const;
    // The field a column shows; nullptr outside the columns.
    TField *FieldOfColumn(int column) const;
    int ColumnOfField(const TField *field) const;
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    // Records fetched by one fetchMore (256 by default).
    int FetchStep() const { return m_fetchStep; }
    void SetFetchStep(int rows) { m_fetchStep = qMax(1, rows); }

    // Milliseconds of one step of a fetch to the end: short enough that the
    // window repaints and takes keys between two.
    static constexpr int FetchSlice = 50;
    // Fetches rows for about milliseconds (at least FetchStep) and makes them
    // rows of the model; true while more rows remain. Called step after step,
    // it brings the view to the dataset's last row without blocking it.
    bool FetchFor(int milliseconds);

    // The row of the dataset's current record (-1 when it has none or it is
    // not fetched yet), and making a row the current record. A record the
    // dataset holds beyond the rows known (a search went there) becomes a
    // row, with those before it.
    int CurrentRow() const { return m_currentRow; }
    bool SetCurrentRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

public slots:
    bool submit() override;
    void revert() override;

signals:
    // An edit, post or delete failed; message is the dataset's error.
    void DataError(const QString &message);
    void CurrentRowChanged(int row);

private:
    class Link;
    friend class Link;

    void Reset();
    void CurrentMoved();
    void RecordChanged();
    const TRecordBuffer *Record(int row) const;
    // read() with the fields reading the record of that row; empty when it cannot be read.
    QVariant ReadCell(int row, const std::function<QVariant()> &read) const;
    bool IsActiveRow(int row) const;
    int RowOfCurrentRecord() const;
    int RowOfBookmark(const TBookmark &bookmark) const;
    void RemoveBookmark(int row);
    int KnownRows() const;
    void Expose(int count);
    void ExposeToCurrent(int rows);
    // The dataset's row that a row of the view shows (the new record's row
    // aside), and the other way round.
    int DataRow(int row) const { return m_insertRow >= 0 && row > m_insertRow ? row - 1 : row; }
    int ViewRow(int dataRow) const { return m_insertRow >= 0 && dataRow >= m_insertRow ? dataRow + 1 : dataRow; }
    // Tells the view of the rows exposed since it last heard.
    void AnnounceRows();
    bool RemoveCurrentRow(int row);
    bool MoveTo(int row);
    void RowChanged(int row);
    void ReportError(const Exception &e);

    TDataSource *m_source;
    std::unique_ptr<Link> m_link;
    QList<TField *> m_columns;
    bool m_sequenced = false;
    // m_bookmarks and m_cache are by the dataset's rows (DataRow), the other rows the view's
    QList<TBookmark> m_bookmarks;          // rows walked so far, for datasets that are not sequenced
    mutable QHash<TBookmark, int> m_rowOfBookmark;   // the rows of m_bookmarks by bookmark
    mutable bool m_rowsDirty = false;      // rows moved: the hash is rebuilt when next asked
    bool m_walkDone = false;
    int m_sequencedRows = 0;               // rows known of a sequenced dataset
    int m_rows = 0;                        // rows the view has heard of, the one being inserted aside
    int m_insertRow = -1;                  // the row of a record being inserted
    int m_currentRow = -1;
    bool m_readOnly = false;
    bool m_selfChange = false;             // the dataset changes at the model's request
    bool m_changing = false;               // a reset, insert or removal is under way
    int m_fetchStep = 256;
    mutable QCache<int, TRecordBuffer> m_cache{512};
};
