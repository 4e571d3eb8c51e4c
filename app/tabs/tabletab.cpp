/*
 * Opens one named table of the file's connection in the grid, with a filter box above it. Execute
 * builds a new table dataset on each run and applies the box's text as the filter only while the
 * box is shown. When the open succeeds, that filter text goes into the history. Activate shows the
 * box only for connections that can filter tables, so a filter typed earlier is ignored once the
 * box is hidden.
 */
#include "app/tabs/tabletab.h"

#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "data/connection/connection.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/waitcursor.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>

namespace {

// The filter box's panel keeps this height: it has no splitter to drag.
constexpr int FilterPanelHeight = 49;

} // namespace

TTableFrame::TTableFrame(TTarvelDbRezovuziTab *tab, QWidget *parent)
    : TDatasetFrame(tab, FilterPanelHeight, parent)
{
    setObjectName(QStringLiteral("TableFrame"));
    auto *label = new QLabel(QStringLiteral("Filter:"), pTop);
    label->setObjectName(QStringLiteral("Label1"));
    eFilter = new QLineEdit(pTop);
    eFilter->setObjectName(QStringLiteral("eFilter"));
    label->setBuddy(eFilter);
    auto *layout = new QHBoxLayout(pTop);
    layout->setContentsMargins(16, 13, 20, 13);
    layout->addWidget(label);
    layout->addWidget(eFilter, 1);
    pTop->setFixedHeight(FilterPanelHeight);
    Splitter1->setHandleWidth(0);
}

const PropertyList &TTableTab::properties()
{
    static const PropertyList list = Published<TTableTab>(TDatasetTab::properties())
        .string("TableName", &TTableTab::TableName, &TTableTab::SetTableName);
    return list;
}

TTabFrame *TTableTab::CreateFrame()
{
    auto *frame = new TTableFrame(this);
    const TConnection *connection = RezovuziFile() ? RezovuziFile()->Connection() : nullptr;
    // A read-only connection makes the grid read-only when the frame is built.
    if (connection && connection->IsReadOnly())
        frame->DBGridEh1->SetReadOnly(true);
    return frame;
}

void TTableTab::Execute(bool)
{
    const WaitCursor wait;
    // The old dataset is dropped and the messages cleared before anything can fail.
    SetDataSet(nullptr);
    TTableFrame *frame = TableFrame();
    frame->Memo1->clear();
    // a filter applies only while its box is shown
    const QString filter = frame->pTop->isHidden() ? QString() : frame->eFilter->text();
    try {
        // A new dataset is made on every run, for m_tableName as stored.
        TDataSet *table = RezovuziFile()->Connection()->CreateTable(this, m_tableName);
        table->setObjectName(QStringLiteral("Table1"));
        SetDataSet(table);
        QElapsedTimer timer;
        timer.start();
        // An empty filter leaves the table unfiltered.
        if (!filter.isEmpty()) {
            table->SetFilter(filter);
            table->SetFiltered(true);
        }
        table->Open();
        // The time covers the filter setup and Open, not the creation of the dataset.
        const qint64 openTime = timer.elapsed();
        if (ColumnsMatch())
            ApplyColumns();
        // The filter joins the history only after Open succeeded, as a one-line entry.
        if (!filter.isEmpty())
            RememberInHistory({filter});
        frame->PageControl1->setCurrentWidget(frame->tabData);
        frame->AddMessage(QStringLiteral("Open time: %1 ms").arg(openTime));
    } catch (const Exception &e) {
        // On failure the message page shows only the error, and the history stays as it was.
        frame->PageControl1->setCurrentWidget(frame->tabMessages);
        frame->Memo1->clear();
        frame->AddMessage(QStringLiteral("Error: ") + e.message());
    }
}

void TTableTab::Activate()
{
    TDatasetTab::Activate();
    const TConnection *connection = RezovuziFile()->Connection();
    // Set on every activation, so the box follows the connection's CanFilterTable at that moment.
    TableFrame()->pTop->setVisible(connection && connection->CanFilterTable());
}

void TTableTab::ShowHistoryEntry(const QString &text)
{
    QLineEdit *filter = TableFrame()->eFilter;
    filter->setText(text.trimmed());
    // end(false) puts the cursor after the text without selecting it.
    filter->end(false);
}

void TTableTab::CopyTab()
{
    auto *form = qobject_cast<TMainForm *>(Frame()->window());
    if (!form)
        return;
    // The copy keeps the table name but not the filter, and it always runs at once.
    auto *copy = new TTableTab(RezovuziFile());
    copy->SetDescription(QStringLiteral("Copy of ") + Description());
    copy->SetTableName(m_tableName);
    form->AddTabSheet(copy);
    copy->Execute(false);
    copy->Activate();
}
