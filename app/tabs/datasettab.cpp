#include "app/tabs/datasettab.h"

#include "app/rezovuzifile.h"
#include "data/connection/connection.h"
#include "platform/dataset/dataset.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

QFont pixelFont(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

TDatasetFrame::TDatasetFrame(TTarvelDbRezovuziTab *tab, int editorHeight, QWidget *parent)
    : TTabFrame(tab, parent)
{
    setObjectName(QStringLiteral("DatasetFrame"));
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    pTop = new QWidget(Splitter1);
    pTop->setObjectName(QStringLiteral("pTop"));
    auto *panel1 = new QWidget(Splitter1);
    panel1->setObjectName(QStringLiteral("Panel1"));
    PageControl1 = new QTabWidget(panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    tabData = new QWidget;
    tabData->setObjectName(QStringLiteral("tabData"));
    tabMessages = new QWidget;
    tabMessages->setObjectName(QStringLiteral("tabMessages"));
    PageControl1->addTab(tabData, QStringLiteral("Data"));
    PageControl1->addTab(tabMessages, QStringLiteral("Messages"));

    DBGridEh1 = new QTableView(tabData);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setFont(pixelFont(QStringLiteral("MS Shell Dlg 2"), 13));
    DBGridEh1->horizontalHeader()->setFont(pixelFont(QStringLiteral("MS Shell Dlg 2"), 11));
    DBGridEh1->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    auto *dataLayout = new QVBoxLayout(tabData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->addWidget(DBGridEh1);

    Memo1 = new QPlainTextEdit(tabMessages);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFont(pixelFont(QStringLiteral("Courier New"), 13));
    auto *messagesLayout = new QVBoxLayout(tabMessages);
    messagesLayout->setContentsMargins(0, 0, 0, 0);
    messagesLayout->addWidget(Memo1);

    auto *panelLayout = new QVBoxLayout(panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(PageControl1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({editorHeight, 400});
}

const PropertyList &TDatasetTab::properties()
{
    using T = TDatasetTab;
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

TDatasetTab::~TDatasetTab()
{
    delete m_dataSet.data();
}

void TDatasetTab::SetDataSet(TDataSet *dataSet)
{
    if (m_dataSet != dataSet)
        delete m_dataSet.data();
    m_dataSet = dataSet;
}

void TDatasetTab::AfterLoad()
{
    TDatasetFrame *frame = DatasetFrame();
    if (m_editorHeight > 50)
        frame->Splitter1->setSizes({m_editorHeight, qMax(100, frame->Splitter1->height() - m_editorHeight)});
    if (CanExecuteAtLoad() && ExecuteAtLoad())
        Execute(true);
    if (m_rowHeight > 0)
        frame->DBGridEh1->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    Activate();
}

void TDatasetTab::StoreColumns()
{
    if (!m_dataSet || !m_dataSet->Active())
        return;
    QTableView *grid = DatasetFrame()->DBGridEh1;
    const QHeaderView *header = grid->horizontalHeader();
    m_columns->Clear();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        TTabColumn *column = m_columns->Add();
        column->FieldName = grid->model()->headerData(logical, Qt::Horizontal, Qt::UserRole).toString();
        column->Width = header->sectionSize(logical);
    }
}

void TDatasetTab::BeforeSave()
{
    StoreColumns();
    TDatasetFrame *frame = DatasetFrame();
    m_editorHeight = frame->pTop->height();
    m_rowHeight = frame->DBGridEh1->verticalHeader()->defaultSectionSize();
}

void TDatasetTab::ClearHistory()
{
    m_history->Clear();
}

bool TDatasetTab::AtHistoryStart() const
{
    return m_history->Count() == 0 || HistoryIndex < 1;
}

bool TDatasetTab::AtHistoryEnd() const
{
    return !(m_history->Count() > 0 && HistoryIndex < m_history->Count() - 1);
}

bool TDatasetTab::IsActionEnabled(TTabAction action) const
{
    const TConnection *connection = RezovuziFile() ? RezovuziFile()->Connection() : nullptr;
    switch (action) {
    case taForward:
        return !AtHistoryEnd();
    case taBack:
        return !AtHistoryStart();
    case taPrint:
    case taExport:
        return m_dataSet && m_dataSet->Active();
    case taStartTransaction:
        return connection && connection->CanTransact() && !connection->InTransaction();
    case taCommit:
    case taRollback:
        return connection && connection->InTransaction();
    }
    return false;
}
