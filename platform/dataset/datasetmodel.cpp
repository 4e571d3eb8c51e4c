#include "platform/dataset/datasetmodel.h"

#include "platform/core/formatfloat.h"
#include "platform/dataset/datasource.h"

#include <QElapsedTimer>

#include <optional>

class TDataSetModel::Link : public TDataLink
{
public:
    explicit Link(TDataSetModel &model) : m_model(model) {}

protected:
    void ActiveChanged() override { m_model.Reset(); }
    void DataSetChanged() override
    {
        if (!m_model.m_selfChange)
            m_model.Reset();
    }
    void LayoutChanged() override { m_model.Reset(); }
    void DataSetScrolled(int) override { m_model.CurrentMoved(); }
    void EditingChanged() override { m_model.CurrentMoved(); }
    void RecordChanged(TField *) override { m_model.RecordChanged(); }

private:
    TDataSetModel &m_model;
};

namespace {

// Sets a flag for the length of a block.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag), m_previous(flag) { flag = true; }
    ~FlagScope() { m_flag = m_previous; }

private:
    bool &m_flag;
    bool m_previous;
};

bool Editing(const TDataSet *dataSet)
{
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

} // namespace

TDataSetModel::TDataSetModel(TDataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source), m_link(std::make_unique<Link>(*this))
{
    m_link->SetDataSource(source);
    Reset();
}

TDataSetModel::~TDataSetModel()
{
    m_link->SetDataSource(nullptr);
}

TDataSet *TDataSetModel::DataSet() const
{
    return m_link->Active() ? m_link->DataSet() : nullptr;
}

TField *TDataSetModel::FieldOfColumn(int column) const
{
    return m_columns.value(column);
}

int TDataSetModel::ColumnOfField(const TField *field) const
{
    return int(m_columns.indexOf(field));
}

void TDataSetModel::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

void TDataSetModel::Reset()
{
    FlagScope changing(m_changing);
    // the rows the view had read are read again, as far as the current record
    const int knownBefore = KnownRows();
    beginResetModel();
    m_cache.clear();
    m_columns.clear();
    m_bookmarks.clear();
    m_rowOfBookmark.clear();
    m_rowsDirty = false;
    m_walkDone = false;
    m_sequencedRows = 0;
    m_rows = 0;
    m_insertRow = -1;
    m_currentRow = -1;
    if (TDataSet *dataSet = DataSet()) {
        for (TField *field : dataSet->Fields()) {
            if (field->Visible())
                m_columns << field;
        }
        m_sequenced = dataSet->IsSequenced();
        try {
            FlagScope self(m_selfChange);
            Expose(m_fetchStep);
            ExposeToCurrent(knownBefore);
        } catch (const Exception &e) {
            ReportError(e);
        }
        m_rows = KnownRows();
        m_currentRow = RowOfCurrentRecord();   // the view asks for it when it hears of the reset
    }
    endResetModel();
}

int TDataSetModel::KnownRows() const
{
    return m_sequenced ? m_sequencedRows : int(m_bookmarks.size());
}

// Makes up to count more rows known: from what a sequenced dataset holds
// (fetching more when it has no more at hand), or by walking on. The rows
// known never become fewer here: rows go only through removeRows and Reset.
void TDataSetModel::Expose(int count)
{
    TDataSet *dataSet = DataSet();
    if (!dataSet)
        return;
    if (m_sequenced) {
        if (dataSet->FetchedRecordCount() - m_sequencedRows < count && dataSet->CanFetchMore())
            dataSet->FetchMore(count - (dataSet->FetchedRecordCount() - m_sequencedRows));
        const int available = dataSet->FetchedRecordCount();
        if (available > m_sequencedRows)
            m_sequencedRows = qMin(available, m_sequencedRows + count);
        return;
    }
    if (m_walkDone || count <= 0)
        return;
    // one batch read; the records read are kept for the rows they become
    std::vector<std::unique_ptr<TRecordBuffer>> buffers;
    QList<TRecordBuffer *> targets;
    for (int i = 0; i < count; ++i) {
        buffers.push_back(dataSet->NewRecordBuffer());
        targets << buffers.back().get();
    }
    const int read = dataSet->ReadRecords(m_bookmarks.isEmpty() ? TBookmark() : m_bookmarks.last(), targets);
    if (read < count)
        m_walkDone = true;
    for (int i = 0; i < read; ++i) {
        const int row = int(m_bookmarks.size());
        m_bookmarks << buffers[i]->Bookmark;
        if (!m_rowsDirty)
            m_rowOfBookmark.insert(buffers[i]->Bookmark, row);
        m_cache.insert(row, buffers[i].release());
    }
}

// The dataset's current record made a known row, and the rows known before
// (rows) again: a sequenced dataset has at hand the records it fetched; a
// walk goes on to the current record, but no further than rows.
void TDataSetModel::ExposeToCurrent(int rows)
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || dataSet->IsEmpty() || dataSet->State() == dsInsert)
        return;
    if (m_sequenced) {
        const int wanted = qMax(dataSet->RecNo(), rows);
        m_sequencedRows = qMax(m_sequencedRows, qMin(wanted, dataSet->FetchedRecordCount()));
        return;
    }
    const TBookmark current = dataSet->GetBookmark();
    while (!current.isEmpty() && !m_walkDone && KnownRows() < rows && RowOfBookmark(current) < 0)
        Expose(m_fetchStep);
}

int TDataSetModel::RowOfBookmark(const TBookmark &bookmark) const
{
    if (m_rowsDirty) {
        m_rowOfBookmark.clear();
        m_rowOfBookmark.reserve(m_bookmarks.size());
        for (int row = 0; row < m_bookmarks.size(); ++row)
            m_rowOfBookmark.insert(m_bookmarks.at(row), row);
        m_rowsDirty = false;
    }
    return m_rowOfBookmark.value(bookmark, -1);
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    TDataSet *dataSet = DataSet();
    if (parent.isValid() || !dataSet)
        return false;
    if (m_sequenced)
        return m_sequencedRows < dataSet->FetchedRecordCount() || dataSet->CanFetchMore();
    return !m_walkDone;
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        FetchFor(0);   // one step
}

bool TDataSetModel::FetchFor(int milliseconds)
{
    if (!DataSet() || m_changing)
        return false;
    QElapsedTimer timer;
    timer.start();
    bool failed = false;
    try {
        FlagScope self(m_selfChange);
        do {
            Expose(m_fetchStep);
        } while (timer.elapsed() < milliseconds && canFetchMore(QModelIndex()));
    } catch (const Exception &e) {
        if (m_sequenced)   // the rows read before the failure are shown
            m_sequencedRows = qMax(m_sequencedRows, DataSet()->FetchedRecordCount());
        ReportError(e);
        failed = true;
    }
    AnnounceRows();
    return !failed && canFetchMore(QModelIndex());
}

// The rows exist before the view hears of them. They come after the last
// row; a record being appended stays the last row, one being inserted stays
// where it is.
void TDataSetModel::AnnounceRows()
{
    const int known = KnownRows();
    if (known <= m_rows)
        return;
    FlagScope changing(m_changing);
    if (m_insertRow >= 0 && m_insertRow == m_rows) {
        beginInsertRows(QModelIndex(), m_rows, known - 1);
        m_rows = known;
        m_insertRow = known;
        m_currentRow = known;
    } else {
        beginInsertRows(QModelIndex(), rowCount(), rowCount() + known - m_rows - 1);
        m_rows = known;
    }
    endInsertRows();
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows + (m_insertRow >= 0 ? 1 : 0);
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool TDataSetModel::IsActiveRow(int row) const
{
    return Editing(DataSet()) && row == m_currentRow;
}

const TRecordBuffer *TDataSetModel::Record(int row) const
{
    if (const TRecordBuffer *cached = m_cache.object(row))
        return cached;
    TDataSet *dataSet = DataSet();
    if (!dataSet || row < 0 || row >= m_rows)
        return nullptr;
    auto buffer = dataSet->NewRecordBuffer();
    const bool read = m_sequenced ? dataSet->GetRecordAt(row, *buffer) : dataSet->ReadRecord(m_bookmarks.at(row), *buffer);
    if (!read)
        return nullptr;
    TRecordBuffer *kept = buffer.release();
    m_cache.insert(row, kept);
    return m_cache.object(row);
}

QString TDataSetModel::CellText(const TField &field)
{
    if (!field.OnGetText) {
        const QVariant value = field.AsVariant();
        if (value.typeId() == QMetaType::QByteArray) {
            return QStringLiteral("(%1, %2 bytes)")
                .arg(FieldTypeName(field.DataTypeOf(value)).mid(2).toUpper(),
                     FormatFloat(QStringLiteral("#,##0"), double(value.toByteArray().size())));
        }
    }
    QString text = field.DisplayText();
    if (text.size() > CellTextLength) {
        const int cut = text.at(CellTextLength - 1).isHighSurrogate() ? CellTextLength - 1 : CellTextLength;
        text = text.left(cut) + QChar(0x2026);
    }
    return text;
}

namespace {

// Whether a cell's editor can take the value whole: a value the grid shows
// cut is edited elsewhere, never shortened by an editor that holds its start.
bool FitsCell(const TField &field)
{
    const QVariant value = field.AsVariant();
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray().size() <= TDataSetModel::CellTextLength;
    case QMetaType::QString:
        return value.toString().size() <= TDataSetModel::CellTextLength;
    default:
        return true;
    }
}

} // namespace

QVariant TDataSetModel::ReadCell(int row, const std::function<QVariant()> &read) const
{
    try {
        if (IsActiveRow(row))
            return read();
        const TRecordBuffer *record = Record(DataRow(row));
        if (!record)
            return QVariant();
        TDataSet::TReadScope scope(*DataSet(), *record);
        return read();
    } catch (const Exception &) {
        return QVariant();   // a record that cannot be read shows empty; the view must go on
    }
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    TField *field = index.isValid() && DataSet() ? FieldOfColumn(index.column()) : nullptr;
    if (!field)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return QVariant(field->Alignment() | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::UserRole)
        return QVariant();
    return ReadCell(index.row(), [&]() -> QVariant {
        switch (role) {
        case Qt::DisplayRole: return CellText(*field);
        case Qt::EditRole: return field->Text();
        default: return field->AsVariant();
        }
    });
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        const TField *field = FieldOfColumn(section);
        return field ? QVariant(field->DisplayLabel()) : QVariant();
    }
    return section == m_insertRow ? QVariant(QStringLiteral("*")) : QVariant(DataRow(section) + 1);
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    const TField *field = index.isValid() ? FieldOfColumn(index.column()) : nullptr;
    if (!field)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!m_readOnly && field->FieldKind() == fkData && field->CanModify()
        && ReadCell(index.row(), [field] { return FitsCell(*field); }).toBool())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TDataSetModel::MoveTo(int row)
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || row < 0 || row >= rowCount())
        return false;
    if (row == m_insertRow || (row == m_currentRow && !dataSet->IsEmpty()))
        return true;
    if (m_insertRow >= 0 && !dataSet->Modified()) {
        // a new record nothing was written into goes: the rows after it move up
        const int dropped = m_insertRow;
        revert();
        if (row > dropped)
            --row;
    } else if (Editing(dataSet) && !submit()) {
        return false;
    }
    if (m_insertRow >= 0)
        return false;
    if (row == m_currentRow && !dataSet->IsEmpty())
        return true;
    try {
        if (m_sequenced)
            dataSet->SetRecNo(row + 1);
        else
            dataSet->GotoBookmark(m_bookmarks.at(row));
    } catch (const Exception &e) {
        ReportError(e);
        return false;
    }
    m_currentRow = RowOfCurrentRecord();
    return m_currentRow == row;
}

bool TDataSetModel::SetCurrentRow(int row)
{
    // a view moves its current row off rows being removed: the dataset stays
    // on the record being deleted
    if (m_changing)
        return false;
    return MoveTo(row);
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TDataSet *dataSet = DataSet();
    TField *field = FieldOfColumn(index.column());
    if (!MoveTo(index.row()))
        return false;
    try {
        // the text the cell had: the value stays as it is stored, whatever its text would convert to
        if (value.typeId() == QMetaType::QString && value.toString() == field->Text())
            return true;
        if (dataSet->State() == dsBrowse)
            dataSet->Edit();
        if (value.typeId() == QMetaType::QString)
            field->SetText(value.toString());
        else
            field->SetAsVariant(value);
    } catch (const Exception &e) {
        ReportError(e);
        return false;
    }
    RowChanged(m_currentRow);
    return true;
}

bool TDataSetModel::submit()
{
    TDataSet *dataSet = DataSet();
    if (!Editing(dataSet))
        return true;
    const bool inserting = dataSet->State() == dsInsert;
    // a new record nobody wrote into is dropped, not posted empty
    if (inserting && !dataSet->Modified()) {
        revert();
        return true;
    }
    const int row = m_currentRow;
    try {
        FlagScope self(m_selfChange);
        dataSet->Post();
    } catch (const Exception &e) {
        ReportError(e);
        RowChanged(row);
        return false;
    }
    const int current = inserting && m_sequenced ? dataSet->RecNo() - 1 : RowOfCurrentRecord();
    if (inserting && m_sequenced && current == m_insertRow) {
        // the new record became the row shown for it; the rows after it
        // are the dataset's rows after it
        m_insertRow = -1;
        ++m_sequencedRows;
        ++m_rows;
        m_currentRow = current;
        m_cache.clear();
        RowChanged(current);
        emit headerDataChanged(Qt::Vertical, current, rowCount() - 1);
    } else if (!inserting && current == row) {
        RowChanged(row);
    } else {
        Reset();
    }
    return true;
}

void TDataSetModel::revert()
{
    TDataSet *dataSet = DataSet();
    if (!Editing(dataSet))
        return;
    const bool inserting = dataSet->State() == dsInsert;
    {
        FlagScope self(m_selfChange);
        dataSet->Cancel();
    }
    if (inserting && m_insertRow >= 0) {
        {
            FlagScope changing(m_changing);
            beginRemoveRows(QModelIndex(), m_insertRow, m_insertRow);
            m_insertRow = -1;
            endRemoveRows();
        }
        CurrentMoved();
    } else {
        RowChanged(m_currentRow);
    }
}

bool TDataSetModel::insertRows(int row, int count, const QModelIndex &parent)
{
    TDataSet *dataSet = DataSet();
    if (parent.isValid() || !dataSet || m_readOnly || count != 1 || row < 0 || row > rowCount())
        return false;
    // a row being edited, a new one too, is posted first; a new one nothing
    // was written into stays the one new row
    if (row == m_insertRow && !dataSet->Modified())
        return false;
    const bool append = row == rowCount();
    if (Editing(dataSet) && (append || row == m_currentRow) && !submit())
        return false;
    if (append)
        row = rowCount();
    else if (MoveTo(row))   // the new record goes before the record of row
        row = m_currentRow;
    else
        return false;
    if (m_insertRow >= 0)
        return false;
    const int previous = m_currentRow;
    {
        // nothing reaches the view until the new row is announced
        FlagScope changing(m_changing);
        try {
            FlagScope self(m_selfChange);
            if (append)
                dataSet->Append();
            else
                dataSet->Insert();
        } catch (const Exception &e) {
            ReportError(e);
            return false;
        }
        m_currentRow = -1;   // the row there shows its record until the new row comes before it
        beginInsertRows(QModelIndex(), row, row);
        m_insertRow = row;
        m_currentRow = row;
        endInsertRows();
    }
    RowChanged(previous >= row ? previous + 1 : previous);
    emit CurrentRowChanged(m_currentRow);
    return true;
}

bool TDataSetModel::removeRows(int row, int count, const QModelIndex &parent)
{
    TDataSet *dataSet = DataSet();
    if (parent.isValid() || !dataSet || m_readOnly || count < 1 || row < 0 || row + count > rowCount())
        return false;
    for (int r = row + count - 1; r >= row; --r) {
        if (r == m_insertRow) {
            revert();
            continue;
        }
        if (!MoveTo(r) || !RemoveCurrentRow(m_currentRow))
            return false;
    }
    CurrentMoved();
    return true;
}

// The view hears of the removal before the dataset deletes, so that it never
// reads a row that is gone. A delete that fails puts the row back.
bool TDataSetModel::RemoveCurrentRow(int row)
{
    TDataSet *dataSet = DataSet();
    const TBookmark bookmark = m_sequenced ? TBookmark() : m_bookmarks.at(row);
    FlagScope changing(m_changing);
    beginRemoveRows(QModelIndex(), row, row);
    std::optional<QString> failure;
    try {
        FlagScope self(m_selfChange);
        dataSet->Delete();
    } catch (const Exception &e) {
        failure = e.message();
    }
    if (m_sequenced)
        --m_sequencedRows;
    else
        RemoveBookmark(row);
    --m_rows;
    m_cache.clear();
    endRemoveRows();
    if (!failure)
        return true;
    beginInsertRows(QModelIndex(), row, row);
    if (m_sequenced) {
        ++m_sequencedRows;
    } else {
        m_bookmarks.insert(row, bookmark);
        m_rowsDirty = true;
    }
    ++m_rows;
    endInsertRows();
    emit DataError(*failure);
    return false;
}

int TDataSetModel::RowOfCurrentRecord() const
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || dataSet->IsEmpty())
        return -1;
    if (dataSet->State() == dsInsert)
        return m_insertRow;
    const int row = m_sequenced ? dataSet->RecNo() - 1 : RowOfBookmark(dataSet->GetBookmark());
    return row >= 0 && row < m_rows ? ViewRow(row) : -1;
}

void TDataSetModel::RemoveBookmark(int row)
{
    m_bookmarks.removeAt(row);
    m_rowsDirty = true;
}

void TDataSetModel::CurrentMoved()
{
    if (m_changing)
        return;
    // a record beyond the rows known that the dataset holds already (a search
    // went there) becomes a row
    if (m_sequenced) {
        ExposeToCurrent(0);
        AnnounceRows();
    }
    const int row = RowOfCurrentRecord();
    if (row == m_currentRow)
        return;
    const int previous = m_currentRow;
    m_currentRow = row;
    RowChanged(previous);
    RowChanged(row);
    if (!m_selfChange)
        emit CurrentRowChanged(row);
}

void TDataSetModel::RecordChanged()
{
    RowChanged(m_currentRow);
}

void TDataSetModel::RowChanged(int row)
{
    if (m_changing || row < 0 || row >= rowCount() || m_columns.isEmpty())
        return;
    m_cache.remove(DataRow(row));
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void TDataSetModel::ReportError(const Exception &e)
{
    emit DataError(e.message());
}
