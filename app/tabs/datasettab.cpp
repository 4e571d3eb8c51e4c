/*
 * Builds and runs the tab that shows a dataset's rows. TDatasetFrame stacks the tab's editor panel
 * over a page control that holds the data grid and a read-only message page. It wires the grid's
 * signals to value editors, a context menu of editor choices, status-bar fetch reports and an Esc
 * filter that works anywhere in the frame. TDatasetTab owns the dataset and its persisted state:
 * history, column layout, editor choices, editor and row heights. PostPendingEdit runs first in
 * every command that posts, rereads or leaves the rows. BeforeSave captures the layout, AfterLoad
 * restores it and may run the tab, and Refresh finds the user's row again by its values.
 */
#include "app/tabs/datasettab.h"

#include "app/dialogs/editform.h"
#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "data/connection/connection.h"
#include "foundation/controls/extcontrols.h"
#include "foundation/msgbox.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/dataset/datasource.h"
#include "platform/dataset/sqldataset.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/modal.h"
#include "printing/dbgridprinter.h"
#include "printing/exportform.h"
#include "printing/printpreview.h"

#include <QActionGroup>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The size is set in pixels, not points, so callers give pixel heights such as 13 or 11.
QFont pixelFont(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// The child fills the parent edge to edge, with no margins or spacing; the new layout belongs to
// the parent.
QVBoxLayout *fill(QWidget *parent, QWidget *child)
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    return layout;
}

// A saved editor height of this or less keeps the frame's own height.
constexpr int SmallestSavedEditorHeight = 50;

// A null dataset counts as not editing, so callers may pass a QPointer that has gone null.
bool Editing(const TDataSet *dataSet)
{
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

// Posts the record being edited, as the grid does when the user leaves it:
// a new one nothing was written into is dropped instead.
void PostEdit(TDataSet &dataSet)
{
    // Post can raise an Exception; each caller catches it and decides whether to abort.
    if (dataSet.State() == dsInsert && !dataSet.Modified())
        dataSet.Cancel();
    else
        dataSet.Post();
}

} // namespace

// Splitter1's children are pTop (index 0) and Panel1 (index 1), in the order they are created; the
// stretch factors and SetEditorHeight rely on that order. DataSource1 must exist before the grid,
// which takes it in its constructor.
TDatasetFrame::TDatasetFrame(TTarvelDbRezovuziTab *tab, int editorHeight, QWidget *parent)
    : TTabFrame(tab, parent)
    , m_editorHeight(editorHeight)
{
    setObjectName(QStringLiteral("DatasetFrame"));
    Splitter1 = new TSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    pTop = new QWidget(Splitter1);
    pTop->setObjectName(QStringLiteral("pTop"));
    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    PageControl1 = new QTabWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    tabData = new QWidget;
    tabData->setObjectName(QStringLiteral("tabData"));
    tabMessages = new QWidget;
    tabMessages->setObjectName(QStringLiteral("tabMessages"));
    PageControl1->addTab(tabData, QStringLiteral("Data"));
    PageControl1->addTab(tabMessages, style()->standardIcon(QStyle::SP_MessageBoxInformation),
                         QStringLiteral("Messages"));

    DataSource1 = new TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DBGridEh1 = new TDBGridEh(DataSource1, tabData);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFont(pixelFont(QStringLiteral("MS Shell Dlg 2"), 13));
    DBGridEh1->horizontalHeader()->setFont(pixelFont(QStringLiteral("MS Shell Dlg 2"), 11));
    // The row height is the grid font's line height plus 4 pixels; AfterLoad may later replace it
    // with the saved one.
    DBGridEh1->SetRowHeight(DBGridEh1->fontMetrics().height() + 4);
    fill(tabData, DBGridEh1);
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, &TDatasetFrame::DBGridEh1DblClick);
    connect(DBGridEh1, &TDBGridEh::KeyDown, this, [this](int key) { DBGridEh1KeyDown(key); });
    // The message is kept only while the grid fetches, so that the FetchProgress handler can end
    // the status with it; an error outside a fetch is only shown.
    connect(DBGridEh1, &TDBGridEh::DataError, this, [this](const QString &message) {
        if (DBGridEh1->Fetching())
            m_fetchError = message;   // the status bar says why the rows end
        ShowError(message);
    });
    DBGridEh1->SetConfirm(Confirm);
    // A start of fetching clears the last error. The end picks one of three texts: failed (with
    // the kept error), more rows left, or all read. %L1 groups digits by locale, so 12345 rows
    // shows as "12,345" in an English locale.
    connect(DBGridEh1, &TDBGridEh::FetchProgress, this, [this](int rows, bool fetching) {
        auto *form = qobject_cast<TMainForm *>(window());
        if (!form)
            return;
        if (fetching) {
            m_fetchError.clear();
            form->SetStatus(0, QStringLiteral(" Fetching rows: %L1 (Esc stops)").arg(rows));
        } else if (!m_fetchError.isEmpty())
            form->SetStatus(0, QStringLiteral(" %L1 rows read, then reading failed: %2").arg(rows).arg(m_fetchError));
        else if (DBGridEh1->Model()->canFetchMore(QModelIndex()))
            form->SetStatus(0, QStringLiteral(" %L1 rows read, more to come (Ctrl+End reads on)").arg(rows));
        else
            form->SetStatus(0, QStringLiteral(" %L1 rows read").arg(rows));
    });
    // The application-wide filter lives only while a fetch runs, so eventFilter sees every key
    // press then and none at other times.
    connect(DBGridEh1, &TDBGridEh::FetchProgress, this, [this](int, bool fetching) {
        if (fetching)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    });

    Memo1 = new QPlainTextEdit(tabMessages);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // long lines (an import's summary, an SQL error) wrap, long names too
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setFont(pixelFont(QStringLiteral("Courier New"), 13));
    fill(tabMessages, Memo1);

    CreateEditorMenu();

    fill(Panel1, PageControl1);
    fill(this, Splitter1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    SetEditorHeight(editorHeight);
    // For a vertical splitter the handle position is the top panel's height, so m_editorHeight
    // follows the user's drags and BeforeSave saves it.
    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int position) { m_editorHeight = position; });
}

bool TDatasetFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Esc without modifiers, sent to any widget inside this frame, stops the fetch and is
    // consumed, so the widget does not act on it too. Other keys, Esc outside the frame, and any
    // key when no fetch runs pass on unchanged.
    if (event->type() == QEvent::KeyPress && DBGridEh1->Fetching()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && widget && isAncestorOf(widget)) {
            DBGridEh1->StopFetching();
            return true;
        }
    }
    return TTabFrame::eventFilter(watched, event);
}

void TDatasetFrame::CreateEditorMenu()
{
    popupEditor = new QMenu(this);
    popupEditor->setObjectName(QStringLiteral("popupEditor"));
    auto *group = new QActionGroup(popupEditor);
    // Each action carries its TEditType as an int in data(). The popup and the click handler map
    // between actions and edit types through that value. Because the group is exclusive, only one
    // action is checked at a time.
    const auto item = [&](const char *name, const QString &caption, TEditType type) {
        QAction *action = popupEditor->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setData(int(type));
        group->addAction(action);
        return action;
    };
    mnuInGrid = item("mnuInGrid", QStringLiteral("In grid"), etNone);
    mnuMemo = item("mnuMemo", QStringLiteral("Memo"), etMemo);
    mnuRich = item("mnuRich", QStringLiteral("Rich"), etRich);
    mnuXml = item("mnuXml", QStringLiteral("Xml"), etXml);
    mnuHtml = item("mnuHtml", QStringLiteral("Html"), etHtml);
    mnuPicture = item("mnuPicture", QStringLiteral("Picture"), etPicture);
    mnuInGrid->setChecked(true);
    connect(popupEditor, &QMenu::aboutToShow, this, &TDatasetFrame::popupEditorPopup);
    connect(group, &QActionGroup::triggered, this, &TDatasetFrame::mnuInGridClick);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport and not from the grid.
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        popupEditor->popup(DBGridEh1->viewport()->mapToGlobal(position));
    });
}

TDatasetTab *TDatasetFrame::DatasetTab() const
{
    return static_cast<TDatasetTab *>(Tab());
}

void TDatasetFrame::SetEditorHeight(int height)
{
    m_editorHeight = height;
    // The lower pane keeps at least 100 pixels. For example, a splitter 300 high with height 250
    // asks for {250, 100}, and QSplitter scales the pair to fit.
    Splitter1->setSizes({height, qMax(100, Splitter1->height() - height)});
}

void TDatasetFrame::AddMessage(const QString &line)
{
    Memo1->appendPlainText(line);
}

void TDatasetFrame::popupEditorPopup()
{
    // Only a field with a remembered choice changes the check. Otherwise the check left from the
    // last popup stays.
    const TField *field = DBGridEh1->SelectedField();
    const TEditItem *item = field ? DatasetTab()->EditItems()->FindByFieldName(field->FieldName()) : nullptr;
    if (!item)
        return;
    for (QAction *action : popupEditor->actions()) {
        if (action->data().toInt() == item->EditType) {
            action->setChecked(true);
            break;
        }
    }
}

// Handles every action of the group. The choice is stored for the selected field, and an item is
// created when the field has none. Choosing "In grid" stores etNone, which later keeps
// ChosenEditType from choosing again.
void TDatasetFrame::mnuInGridClick(QAction *item)
{
    item->setChecked(true);
    const TField *field = DBGridEh1->SelectedField();
    if (!field)
        return;
    TEditItems *items = DatasetTab()->EditItems();
    TEditItem *choice = items->FindByFieldName(field->FieldName());
    if (!choice)
        choice = items->Add();
    choice->FieldName = field->FieldName();
    choice->EditType = TEditType(item->data().toInt());
}

// The test reads the first 10 characters of the current row's text, matched exactly in case and
// with no leading blanks allowed. For example, "<HTML>" or " <html>" gives etMemo.
TEditType ChooseEditType(const TField &field)
{
    if (IsMemoFieldType(field.DataType())) {
        const QString start = field.AsString().left(10);
        if (start.startsWith(QLatin1String("<html>")))
            return etHtml;
        if (start.startsWith(QLatin1String("<?xml")))
            return etXml;
        if (start.startsWith(QLatin1String("{\\rtf")))
            return etRich;
        return etMemo;
    }
    return field.IsBlob() ? etPicture : etNone;
}

TEditType TDatasetFrame::EditCurrentField()
{
    TField *field = DBGridEh1->SelectedField();
    if (!field)
        return etNone;
    // ChosenEditType may add an EditItems entry, so opening an editor also records the choice.
    const TEditType editType = ChosenEditType(*field);
    EditFieldValue(field, editType, DataSource1, DBGridEh1->ReadOnly());
    return editType;
}

// A remembered choice always wins. A content-based choice is stored from the current row only, so
// later rows of that field use it even when their text begins differently. etNone is not stored,
// so it is chosen again each time.
TEditType TDatasetFrame::ChosenEditType(const TField &field)
{
    TEditItems *items = DatasetTab()->EditItems();
    if (const TEditItem *item = items->FindByFieldName(field.FieldName()))
        return item->EditType;
    const TEditType chosen = ChooseEditType(field);
    if (chosen == etNone)
        return etNone;
    TEditItem *item = items->Add();
    item->FieldName = field.FieldName();
    item->EditType = chosen;
    return chosen;
}

void TDatasetFrame::DBGridEh1DblClick()
{
    EditCurrentField();
}

void TDatasetFrame::DBGridEh1KeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        EditCurrentField();
}

const PropertyList &TDatasetTab::properties()
{
    using T = TDatasetTab;
    // History is written only when SaveHistory allows it. The two heights go through the getter
    // and setter pair, so loading sets m_editorHeight and m_rowHeight, which AfterLoad then
    // applies.
    static const PropertyList list = Published<T>(TTarvelDbRezovuziTab::properties())
        .collection("History", &T::History).storedWhen(&T::SaveHistory)
        .collection("Columns", &T::Columns)
        .collection("EditItems", &T::EditItems)
        .integer("EditorHeight", &T::EditorHeight, &T::SetEditorHeight)
        .integer("RowHeight", &T::RowHeight, &T::SetRowHeight);
    return list;
}

TDatasetTab::TDatasetTab(QObject *owner)
    : TTarvelDbRezovuziTab(owner)
    , m_history(new TTabHistory(this))
    , m_columns(new TTabColumns(this))
    , m_editItems(new TEditItems(this))
{
}

// A pending edit is posted, and a failure is only shown, since destruction cannot be aborted.
// m_dataSet is a QPointer, so data() is null when the dataset was destroyed elsewhere.
TDatasetTab::~TDatasetTab()
{
    if (Editing(m_dataSet)) {
        try {
            PostEdit(*m_dataSet);
        } catch (const Exception &e) {
            ShowError(e.message());
        }
    }
    delete m_dataSet.data();
}

TDBGridEh *TDatasetTab::Grid()
{
    return DatasetFrame()->DBGridEh1;
}

// The cell's typed value is committed before the record is posted, so the post includes it.
// Without a frame there is no grid, and only the record is posted.
void TDatasetTab::PostPendingEdit()
{
    // the grid has said why it refused the value
    if (HasFrame() && !Grid()->CommitEditor())
        throw EAbort();
    if (!Editing(m_dataSet))
        return;
    try {
        PostEdit(*m_dataSet);
    } catch (const Exception &e) {
        ShowErrorAndAbort(e.message());
    }
}

// PostPendingEdit runs before anything changes, so its abort leaves the old dataset bound. The
// data source is detached before the delete so that the grid never reads a freed dataset. Passing
// the current dataset again only rebinds it.
void TDatasetTab::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet && m_dataSet != dataSet) {
        PostPendingEdit();
        DatasetFrame()->DataSource1->SetDataSet(nullptr);
        delete m_dataSet.data();
    }
    m_dataSet = dataSet;
    DatasetFrame()->DataSource1->SetDataSet(dataSet);
}

// With an empty history HistoryIndex becomes -1, which both AtHistoryStart and AtHistoryEnd treat
// as the end. A saved height of 50 or less, including the 0 of a tab never saved, keeps the
// frame's own height. The row height is applied after Execute runs.
void TDatasetTab::AfterLoad()
{
    HistoryIndex = m_history->Count() - 1;
    if (m_history->Count() > 0)
        GoToHistoryEntry(HistoryIndex);
    TDatasetFrame *frame = DatasetFrame();
    if (m_editorHeight > SmallestSavedEditorHeight)
        frame->SetEditorHeight(m_editorHeight);
    if (CanExecuteAtLoad() && ExecuteAtLoad())
        Execute(true);
    frame->DBGridEh1->SetRowHeight(m_rowHeight);
    Activate();
}

// An aborted post raises out of BeforeSave before any layout is captured.
void TDatasetTab::BeforeSave()
{
    PostPendingEdit();
    DropMissingEditItems();
    StoreColumns();
    TDatasetFrame *frame = DatasetFrame();
    m_editorHeight = frame->EditorHeight();
    m_rowHeight = frame->DBGridEh1->RowHeight();
}

// Columns are stored in visual order, so columns the user dragged are saved as shown, each with
// the width of its logical section. Clear runs only with an open dataset, so a tab that was not
// run keeps its loaded layout.
void TDatasetTab::StoreColumns()
{
    if (!m_dataSet || !m_dataSet->Active())
        return;
    const TDBGridEh *grid = Grid();
    const QHeaderView *header = grid->horizontalHeader();
    m_columns->Clear();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        TTabColumn *column = m_columns->Add();
        column->FieldName = grid->ColumnField(logical)->FieldName();
        column->Width = header->sectionSize(logical);
    }
}

// Requires a non-null m_dataSet. Counts must be equal, and names must match position by position.
bool TDatasetTab::ColumnsMatch() const
{
    if (m_dataSet->FieldCount() != m_columns->Count())
        return false;
    for (int i = 0; i < m_columns->Count(); ++i) {
        if (m_dataSet->Fields().Fields(i)->FieldName().compare(m_columns->Items(i)->FieldName, Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// A stored column whose field the grid does not show gets index below 0 and is skipped, so stale
// entries are harmless.
void TDatasetTab::ApplyColumns()
{
    TDBGridEh *grid = Grid();
    for (int i = 0; i < m_columns->Count(); ++i) {
        const TTabColumn *column = m_columns->Items(i);
        const int index = grid->Model()->ColumnOfField(m_dataSet->FindField(column->FieldName));
        if (index >= 0)
            grid->setColumnWidth(index, column->Width);
    }
}

// Walking from the end keeps Delete(i) from shifting entries that have not been checked yet.
void TDatasetTab::DropMissingEditItems()
{
    if (!m_dataSet || !m_dataSet->Active())
        return;
    for (int i = m_editItems->Count() - 1; i >= 0; --i) {
        if (!m_dataSet->FindField(m_editItems->Items(i)->FieldName))
            m_editItems->Delete(i);
    }
}

void TDatasetTab::ClearHistory()
{
    m_history->Clear();
}

namespace {

// The fields that tell the current row from the others: a table's key where
// the grid shows it, else every field but the binary ones.
QList<TField *> RowIdentity(const TDataSet &dataSet)
{
    QList<TField *> fields;
    if (const auto *table = dynamic_cast<const TSqlTableDataSet *>(&dataSet)) {
        for (const QString &key : table->KeyFields())
            fields << dataSet.FindField(key);
        if (!fields.isEmpty() && !fields.contains(nullptr))
            return fields;
        fields.clear();
    }
    for (TField *field : dataSet.Fields()) {
        if (!field->IsBlob())
            fields << field;
    }
    return fields;
}

QVariantList FieldValues(const QList<TField *> &fields)
{
    QVariantList values;
    for (const TField *field : fields)
        values << field->AsVariant();
    return values;
}

// Rows searched on either side of the position a refresh kept, at the
// least: rows that came or went before the user's row have moved it.
constexpr int NearRows = 256;

// The 0-based position of the row whose fields hold exactly these values,
// the nearest to position first; -1 when none does. The search goes no
// further from position than the rows before it (NearRows at the least), so
// that a row that is gone costs about what the refresh read, never the
// whole table.
int FindRowNear(TDataSet &data, const QList<TField *> &fields, const QVariantList &values, int position)
{
    // Rows are read into a separate buffer, so the dataset's current record never moves during the
    // search; TReadScope makes the fields read that buffer while values are compared. For example,
    // position 10, 20 rows fetched and no more to fetch: at distance 10 the earlier side reaches
    // row 0, row 20 does not exist, and the loop stops. Rows 0 to 19 have been checked, except row
    // 10.
    const std::unique_ptr<TRecordBuffer> buffer = data.NewRecordBuffer();
    const auto holds = [&](int index) {
        if (index < 0 || !data.GetRecordAt(index, *buffer))
            return false;
        const TDataSet::TReadScope scope(data, *buffer);
        return FieldValues(fields) == values;
    };
    const int reach = qMax(position, NearRows);
    for (int distance = 1; distance <= reach; ++distance) {
        if (holds(position - distance))
            return position - distance;
        if (holds(position + distance))
            return position + distance;
        const bool rowsAfter = position + distance < data.FetchedRecordCount() || data.CanFetchMore();
        if (distance >= position && !rowsAfter)
            break;
    }
    return -1;
}

} // namespace

// The identity values are taken before Refresh. When the row at the kept position still holds
// them, nothing moves. RecNo is 1-based, hence the -1 and +1. An empty or unsequenced dataset
// keeps whatever position Refresh left.
void TDatasetTab::Refresh()
{
    if (!m_dataSet || !m_dataSet->Active())
        return;
    PostPendingEdit();
    TDataSet &data = *m_dataSet;
    // The refreshed rows keep the position (and the grid its place); the
    // user's row, where it still exists, is found again by its values when
    // rows before it came or went.
    const QList<TField *> fields = data.IsEmpty() ? QList<TField *>() : RowIdentity(data);
    const QVariantList values = FieldValues(fields);
    data.Refresh();
    if (fields.isEmpty() || data.IsEmpty() || !data.IsSequenced() || FieldValues(fields) == values)
        return;
    const int row = FindRowNear(data, fields, values, data.RecNo() - 1);
    if (row >= 0)
        data.SetRecNo(row + 1);
}

void TDatasetTab::Export()
{
    PostPendingEdit();
    // Posting first means the export reads the committed values; the dialog is parented to the
    // grid's window.
    TExportForm form(Grid()->window());
    form.DBGrid = Grid();
    ExecModal(form);
}

// Back and Forward only load the entry's text into the editor. Running it is left to the user.
void TDatasetTab::Back()
{
    PostPendingEdit();
    if (!AtHistoryStart())
        GoToHistoryEntry(HistoryIndex - 1);
}

void TDatasetTab::Forward()
{
    PostPendingEdit();
    if (!AtHistoryEnd())
        GoToHistoryEntry(HistoryIndex + 1);
}

// No range check is made here; callers pass indexes already checked by AtHistoryStart or
// AtHistoryEnd, or Count() - 1.
void TDatasetTab::GoToHistoryEntry(int index)
{
    HistoryIndex = index;
    ShowHistoryEntry(m_history->Items(index)->SQL().join(QLatin1String("\r\n")));
}

// A matching entry keeps its own lines. For example, running "SELECT 1 " after "select 1" moves
// the old entry to the end, still reading "select 1".
void TDatasetTab::RememberInHistory(const QStringList &lines)
{
    const QString wanted = lines.join(QLatin1String("\r\n")).trimmed();
    int found = -1;
    for (int i = 0; i < m_history->Count() && found < 0; ++i) {
        const QString entry = m_history->Items(i)->SQL().join(QLatin1String("\r\n")).trimmed();
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (found >= 0)
        m_history->Move(found, m_history->Count() - 1);
    else
        m_history->Add()->SetSQL(lines);
    HistoryIndex = m_history->Count() - 1;
}

// The lambda is what PrintWithPreview runs to build the pages. A positive header height moves
// CurrentY so the records start below the header; otherwise the printer's own start position is
// used.
void TDatasetTab::Print()
{
    PostPendingEdit();
    TdsDBGridPrinter printer;
    PrintWithPreview(printer, [&] {
        SetUpPrinter(printer);
        printer.SetDBGrid(Grid());
        printer.Prepare();
        printer.BeginDoc();
        const int header = PrintHeader(printer);
        if (header > 0)
            printer.CurrentY = header;
        printer.PrintRecords();
        printer.EndDoc();
    });
}

// HistoryIndex -1 or 0 is the start, so Back needs an entry before the current one.
bool TDatasetTab::AtHistoryStart() const
{
    return m_history->Count() == 0 || HistoryIndex < 1;
}

// For example, with 3 entries, index 1 is not the end but index 2 is; an empty history always is.
bool TDatasetTab::AtHistoryEnd() const
{
    return !(m_history->Count() > 0 && HistoryIndex < m_history->Count() - 1);
}

// Without a file there is no connection, so all transaction actions are off. Print and Export need
// an open dataset, and any other action is disabled.
bool TDatasetTab::IsActionEnabled(TTabAction action) const
{
    const TConnection *connection = RezovuziFile() ? RezovuziFile()->Connection() : nullptr;
    switch (action) {
    case taForward:
        return !AtHistoryEnd();
    case taBack:
        return !AtHistoryStart();
    case taStartTransaction:
        return connection && connection->CanTransact() && !connection->InTransaction();
    case taCommit:
    case taRollback:
        return connection && connection->InTransaction();
    case taPrint:
    case taExport:
        return m_dataSet && m_dataSet->Active();
    }
    return false;
}
