#include "platform/widgets/dbgrideh.h"

#include "platform/core/sysutils.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/fields.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr QAbstractItemView::EditTriggers editingTriggers =
    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked;

// Widest default column, in characters of the field's display width.
constexpr int widestDefaultColumn = 40;

bool Editing(const TDataSet *dataSet)
{
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

// The text a date, time or date-time field shows for a value as wide as
// its format gives (a late hour of a Wednesday in September: the longest
// English day and month names; the digits of a fraction its column keeps,
// milliseconds at least); empty for other fields.
QString WidestDateText(const TField &field)
{
    // microseconds of three to six digits
    constexpr int fractions[] = {888000, 888800, 888880, 888888};
    const auto *stamp = dynamic_cast<const TDateTimeField *>(&field);
    const int digits = stamp ? qMax(3, stamp->Decimals()) : 3;
    const TWallDateTime sample(QDate(2000, 9, 27), TWallTime(23, 58, 58, fractions[digits - 3]));
    switch (field.DataType()) {
    case ftDate:
        return DateToStr(sample.Date());
    case ftTime:
        return TimeToStr(sample.Time());
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
        return DateTimeToStr(sample);
    default:
        return QString();
    }
}

// The cells' editor: Return takes what was typed at once, before the grid
// hears of the key (the view's own editor takes it only once back in the
// event loop), so that what the key opens shows the value typed.
class TCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit commitData(editor);
                emit closeEditor(editor, SubmitModelCache);
                return false;   // the key goes on to the grid
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }
};

} // namespace

TDBGridEh::TDBGridEh(TDataSource *source, QWidget *parent)
    : QTableView(parent)
    , m_model(new TDataSetModel(source, this))
    , m_fetchTimer(new QTimer(this))
{
    setModel(m_model);
    setItemDelegate(new TCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(editingTriggers);
    setWordWrap(false);

    QHeaderView *rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setDefaultSectionSize(fontMetrics().height() + 4);
    connect(rows, &QHeaderView::sectionResized, this, [this](int, int, int newSize) { RowResized(newSize); });

    // The view's own double-click on a border sizes a column by the rows in
    // sight; this grid measures every record instead.
    QHeaderView *columns = horizontalHeader();
    columns->setMinimumSectionSize(8);
    disconnect(columns, &QHeaderView::sectionHandleDoubleClicked, nullptr, nullptr);
    connect(columns, &QHeaderView::sectionHandleDoubleClicked, this, &TDBGridEh::SizeColumnToContents);

    // The view would post (submit) on every change of row, also onto a new
    // row; the record is posted, or a new one left empty dropped, when the
    // grid leaves it (TDataSetModel::SetCurrentRow).
    disconnect(selectionModel(), SIGNAL(currentRowChanged(QModelIndex,QModelIndex)), m_model, SLOT(submit()));
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (current.isValid() && !m_model->SetCurrentRow(current.row()))
            QMetaObject::invokeMethod(this, &TDBGridEh::FollowDataSet, Qt::QueuedConnection);
    });
    connect(m_model, &TDataSetModel::CurrentRowChanged, this, &TDBGridEh::FollowDataSet);
    m_fetchTimer->setInterval(0);
    connect(m_fetchTimer, &QTimer::timeout, this, &TDBGridEh::FetchStep);
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        if (verticalScrollBar()->value() == verticalScrollBar()->maximum())
            FetchToEnd(TFetchEnd::Bottom);
    });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &TDBGridEh::RememberPlace);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        StopFetching();
        ReturnToPlace();
    });
    connect(m_model, &TDataSetModel::DataError, this, [this](const QString &message) {
        if (m_committing) {
            m_refused = true;
            m_committing->metaObject()->userProperty().write(m_committing, m_typed);
        }
        emit DataError(message);
    });
}

TDBGridEh::~TDBGridEh()
{
    // the model, a child, outlives the view's own parts and still reports
    disconnect(m_model, nullptr, this, nullptr);
}

TDataSet *TDBGridEh::OpenDataSet() const
{
    return m_model->DataSet();
}

TField *TDBGridEh::ColumnField(int column) const
{
    return OpenDataSet() ? m_model->FieldOfColumn(column) : nullptr;
}

TField *TDBGridEh::SelectedField() const
{
    return currentIndex().isValid() ? ColumnField(currentIndex().column()) : nullptr;
}

int TDBGridEh::RowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TDBGridEh::SetRowHeight(int height)
{
    if (height <= 0)
        return;
    m_settingRowHeight = true;
    // a height saved elsewhere is kept, even below what the style would choose
    if (height < verticalHeader()->minimumSectionSize())
        verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
    m_settingRowHeight = false;
}

void TDBGridEh::RowResized(int newSize)
{
    if (!m_settingRowHeight)
        SetRowHeight(newSize);
}

bool TDBGridEh::ReadOnly() const
{
    return m_model->ReadOnly();
}

void TDBGridEh::SetReadOnly(bool readOnly)
{
    m_model->SetReadOnly(readOnly);
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : editingTriggers);
}

bool TDBGridEh::CanEditRows() const
{
    const TDataSet *dataSet = OpenDataSet();
    return dataSet && !ReadOnly() && dataSet->CanModify();
}

bool TDBGridEh::AppendRow()
{
    if (!CanEditRows() || m_model->columnCount() == 0)
        return false;
    // the new row stays last while more rows are fetched
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (!m_model->insertRows(m_model->rowCount(), 1))
        return false;
    setCurrentIndex(m_model->index(m_model->rowCount() - 1, column));
    return true;
}

bool TDBGridEh::InsertRow()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return AppendRow();
    // the new row stays where it is while more rows are fetched
    if (!CanEditRows() || !m_model->insertRows(current.row(), 1))
        return false;
    setCurrentIndex(m_model->index(m_model->CurrentRow(), current.column()));
    return true;
}

bool TDBGridEh::DeleteCurrentRow()
{
    const int row = currentIndex().row();
    if (!CanEditRows() || row < 0 || !m_confirm || !m_confirm(QStringLiteral("Delete record?")))
        return false;
    return m_model->removeRows(row, 1);
}

// The view follows the dataset's current record.
void TDBGridEh::FollowDataSet()
{
    const int row = m_model->CurrentRow();
    if (row < 0 || m_model->columnCount() == 0 || currentIndex().row() == row)
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    // rows just announced are laid out first, so that the view can go to the row
    executeDelayedItemsLayout();
    selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::ClearAndSelect);
}

void TDBGridEh::RememberPlace()
{
    m_place.TopRow = rowAt(0);
    m_place.Column = currentIndex().column();
    m_place.Widths.clear();
    for (int column = 0; column < horizontalHeader()->count(); ++column)
        m_place.Widths << columnWidth(column);
}

// The rows of the same dataset read anew (a refresh) keep the view where it
// was: its column widths, its first row in sight and the current column.
// Other rows start with the default widths, at the top.
void TDBGridEh::ReturnToPlace()
{
    QStringList fields;
    for (int column = 0; column < m_model->columnCount(); ++column)
        fields << m_model->FieldOfColumn(column)->FieldName();
    const bool again = m_place.DataSet && m_place.DataSet == m_model->DataSet() && m_place.Fields == fields;
    m_place.DataSet = m_model->DataSet();
    m_place.Fields = fields;
    if (!again || m_place.Widths.size() != fields.size()) {
        DefaultColumnWidths();
        FollowDataSet();
        return;
    }
    for (int column = 0; column < fields.size(); ++column)
        setColumnWidth(column, m_place.Widths.at(column));
    const int row = m_model->CurrentRow();
    if (row < 0)
        return;
    executeDelayedItemsLayout();
    if (m_place.TopRow >= 0 && m_place.TopRow < m_model->rowCount())
        scrollTo(m_model->index(m_place.TopRow, 0), PositionAtTop);
    const int column = m_place.Column >= 0 ? m_place.Column : 0;
    selectionModel()->setCurrentIndex(m_model->index(row, column), QItemSelectionModel::ClearAndSelect);
}

void TDBGridEh::DefaultColumnWidths()
{
    const QFontMetrics cells = fontMetrics();
    const QFontMetrics titles(horizontalHeader()->font());
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const TField *field = m_model->FieldOfColumn(column);
        // dates show digits, which are wider than the average character
        const int text = qMax(qMin(field->DisplayWidth(), widestDefaultColumn) * cells.averageCharWidth(),
                              cells.horizontalAdvance(WidestDateText(*field)));
        const int title = titles.horizontalAdvance(field->DisplayLabel()) + 12;
        setColumnWidth(column, qMax(text, title) + 8);
    }
}

void TDBGridEh::SizeColumnToContents(int column)
{
    TDataSet *dataSet = OpenDataSet();
    const TField *field = ColumnField(column);
    if (!field || (Editing(dataSet) && !m_model->submit()))
        return;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    const auto buffer = dataSet->NewRecordBuffer();
    TBookmark at;
    // Records are read beside the current one, which stays where it is.
    while (dataSet->ReadNextRecord(at, *buffer)) {
        const TDataSet::TReadScope scope(*dataSet, *buffer);
        widest = qMax(widest, metrics.horizontalAdvance(TDataSetModel::CellText(*field)));
        at = buffer->Bookmark;
    }
    setColumnWidth(column, widest + 20);
}

void TDBGridEh::FetchToEnd(TFetchEnd end)
{
    m_fetchEnd = std::max(m_fetchEnd, end);
    if (Fetching())
        return;
    if (!m_model->canFetchMore(QModelIndex())) {
        if (m_fetchEnd == TFetchEnd::LastRow)
            FetchStep();
        m_fetchEnd = TFetchEnd::Stay;
        return;
    }
    m_firstStep = true;
    m_fetchTimer->start();
    emit FetchProgress(m_model->rowCount(), true);
}

bool TDBGridEh::Fetching() const
{
    return m_fetchTimer->isActive();
}

void TDBGridEh::StopFetching()
{
    if (!Fetching())
        return;
    m_fetchTimer->stop();
    m_fetchEnd = TFetchEnd::Stay;
    emit FetchProgress(m_model->rowCount(), false);
}

void TDBGridEh::FetchStep()
{
    // a short first step: the view lays out and paints what it shows before the long ones
    const int slice = std::exchange(m_firstStep, false) ? 0 : TDataSetModel::FetchSlice;
    if (m_model->FetchFor(slice)) {
        emit FetchProgress(m_model->rowCount(), true);
        return;
    }
    const bool wasFetching = Fetching();
    m_fetchTimer->stop();
    const int last = m_model->rowCount() - 1;
    if (m_fetchEnd == TFetchEnd::LastRow && last >= 0 && m_model->columnCount() > 0) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        setCurrentIndex(m_model->index(last, column));
    }
    if (m_fetchEnd != TFetchEnd::Stay)
        scrollToBottom();
    m_fetchEnd = TFetchEnd::Stay;
    if (wasFetching)
        emit FetchProgress(m_model->rowCount(), false);
}

void TDBGridEh::CopyCurrentField()
{
    if (const TField *field = SelectedField())
        QGuiApplication::clipboard()->setText(field->Text());
}

void TDBGridEh::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Escape && Fetching()) {
        StopFetching();
        return;
    }
    if (event->key() == Qt::Key_Escape && state() != EditingState && Editing(OpenDataSet())) {
        m_model->revert();
        return;
    }
    if (RowKey(event->key(), modifiers)) {
        emit KeyDown(event->key(), event->modifiers());
        return;
    }
    QTableView::keyPressEvent(event);
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_End && state() != EditingState)
        FetchToEnd(TFetchEnd::LastRow);
    if (modifiers == Qt::ControlModifier && event->key() == Qt::Key_C)
        CopyCurrentField();
    emit KeyDown(event->key(), event->modifiers());
}

// Insert, Down on the last row and Ctrl+Delete where rows can be edited,
// also while a value is being typed (it is taken first); false for any
// other key, which the view handles.
bool TDBGridEh::RowKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!CanEditRows())
        return false;
    if (key == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        if (CommitEditor())
            InsertRow();
        return true;
    }
    if (key == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
        DeleteCurrentRow();
        return true;
    }
    if (key != Qt::Key_Down || modifiers != Qt::NoModifier || currentIndex().row() != m_model->rowCount() - 1)
        return false;
    if (m_model->canFetchMore(QModelIndex())) {
        m_model->fetchMore(QModelIndex());   // the last row is not the dataset's last
        return false;
    }
    if (CommitEditor())
        AppendPastLastRow();
    return true;
}

// A new row after the last, unless the last is a new row nothing was
// written into, which stays the one new row.
bool TDBGridEh::AppendPastLastRow()
{
    const TDataSet *dataSet = OpenDataSet();
    return !(dataSet->State() == dsInsert && !dataSet->Modified()) && AppendRow();
}

bool TDBGridEh::CommitEditor()
{
    QWidget *editor = state() == EditingState ? indexWidget(currentIndex()) : nullptr;
    if (!editor)
        return true;
    commitData(editor);
    if (m_refused)
        return false;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void TDBGridEh::commitData(QWidget *editor)
{
    m_refused = false;
    m_typed = editor->metaObject()->userProperty().read(editor);
    const QScopedValueRollback committing(m_committing, editor);
    QTableView::commitData(editor);
}

// Tab and Shift+Tab stop at the ends of the grid instead of going round to
// its other end; Tab past the last row goes on as Down does there.
QModelIndex TDBGridEh::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (!current.isValid() || !next.isValid())
        return next;
    if (action == MovePrevious && next.row() > current.row())
        return current;
    if (action != MoveNext || next.row() >= current.row())
        return next;
    if (m_model->canFetchMore(QModelIndex())) {
        m_model->fetchMore(QModelIndex());   // the last row is not the dataset's last
        return QTableView::moveCursor(action, modifiers);
    }
    if (CanEditRows() && AppendPastLastRow())
        return QTableView::moveCursor(MoveHome, Qt::NoModifier);
    return current;
}
