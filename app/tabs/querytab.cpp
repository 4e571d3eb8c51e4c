/*
 * Builds the query tab's frame and runs its SQL. Execute splits the editor's text, or its
 * selection, into statements, collects the parameters of all of them into one set edited once,
 * then hands each statement to ExecuteStatement. ExecuteStatement sorts each statement as a
 * SELECT, an IMPORT or anything else. A SELECT replaces the grid's dataset through OpenQuery and
 * goes on fetching in steps, so a later statement of the same run first reads that result whole
 * through ReadResultWhole. A failing statement is reported on the message page and the next one
 * runs, while a failure outside the statement loop ends the run.
 */
#include "app/tabs/querytab.h"

#include "app/importrunner.h"
#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "app/sqleditor.h"
#include "app/statements.h"
#include "foundation/fileutils.h"
#include "platform/dataset/datasetmodel.h"
#include "platform/widgets/dbgrideh.h"
#include "platform/widgets/waitcursor.h"
#include "printing/dbgridprinter.h"
#include "printing/editorprint.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

// The status label and the message page both use this text, so they read alike; 42 gives "Query
// time: 42 ms".
QString timeMessage(qint64 milliseconds)
{
    return QStringLiteral("Query time: %1 ms").arg(milliseconds);
}

// 3 gives "3 rows affected by last query"; the wording stays plural for 1.
QString rowsAffectedMessage(int rows)
{
    return QString::number(rows) + QStringLiteral(" rows affected by last query");
}

} // namespace

// The editor and the status strip go into panels the base constructor makes (pTop, tabData), so
// they are added after it.
TQueryFrame::TQueryFrame(TTarvelDbRezovuziTab *tab, QWidget *parent)
    : TDatasetFrame(tab, 121, parent)
{
    setObjectName(QStringLiteral("QueryFrame"));
    CreateEditor();
    CreateStatusPanel();
}

void TQueryFrame::CreateEditor()
{
    // The editor asks for the connection through this lambda each time, so it follows whatever
    // connection the file has at that moment, or gets nullptr.
    eSQL = new TSqlEditor([this] { return Connection(); }, pTop);
    // Zero margins let the editor fill the whole top panel.
    auto *layout = new QVBoxLayout(pTop);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(eSQL);
}

// The strip shows the time on the left and the row count on the right, with the stretch between
// them.
void TQueryFrame::CreateStatusPanel()
{
    Panel4 = new QFrame(tabData);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(22);
    Panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblTime = new QLabel(Panel4);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setFixedWidth(167);
    lblRows = new QLabel(QStringLiteral("rows"), Panel4);
    lblRows->setObjectName(QStringLiteral("lblRows"));
    lblRows->setFixedWidth(115);
    lblRows->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *layout = new QHBoxLayout(Panel4);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(lblTime);
    layout->addStretch();
    layout->addWidget(lblRows);
    // Appended to the data page's existing layout, so it sits under the grid.
    tabData->layout()->addWidget(Panel4);
    // the count as a fetch to the end learns it
    connect(DBGridEh1, &TDBGridEh::FetchProgress, this, [this](int rows) { lblRows->setText(QStringLiteral("%1 rows").arg(rows)); });
}

// Goes through the tab's file on every call and gives nullptr when there is no file or the file
// has no connection.
TConnection *TQueryFrame::Connection() const
{
    const TTarvelRezovuziFile *file = DatasetTab()->RezovuziFile();
    return file ? file->Connection() : nullptr;
}

TTabFrame *TQueryTab::CreateFrame()
{
    auto *frame = new TQueryFrame(this);
    const TTarvelRezovuziFile *file = RezovuziFile();
    // A read-only connection makes the grid read-only when the frame is built.
    if (file && file->Connection() && file->Connection()->IsReadOnly())
        frame->DBGridEh1->SetReadOnly(true);
    return frame;
}

// Unlike the frame's version, this throws instead of returning nullptr, so callers inside
// Execute's try blocks get a reported error.
TConnection &TQueryTab::Connection() const
{
    TConnection *connection = RezovuziFile() ? RezovuziFile()->Connection() : nullptr;
    if (!connection)
        throw EDatabaseError(QStringLiteral("No connection is open"));
    return *connection;
}

void TQueryTab::SetSQL(const QString &text)
{
    QsciScintilla *editor = QueryFrame()->eSQL;
    editor->setText(text);
    // Any line breaks already in the text become CR LF, for example text from LoadFromFile or from
    // the history.
    editor->convertEols(QsciScintilla::EolWindows);
}

QString TQueryTab::SQLText()
{
    return QueryFrame()->eSQL->text();
}

QStringList TQueryTab::SQLLines()
{
    // CR LF comes first in the alternation so that it counts as one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = SQLText().split(lineBreak);
    // split always returns at least one element, so last() exists. "a\r\nb\r\n" gives "a", "b", ""
    // and the empty last item is dropped, so an empty editor gives no lines.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TQueryTab::CaretToEnd()
{
    // SCI_DOCUMENTEND moves the caret to the end of the text and scrolls it into view.
    QueryFrame()->eSQL->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
}

void TQueryTab::Activate()
{
    TDatasetTab::Activate();
    CaretToEnd();
}

void TQueryTab::ShowHistoryEntry(const QString &text)
{
    SetSQL(text);
    CaretToEnd();
}

bool TQueryTab::CanExecuteAtLoad()
{
    // A saved DELETE, DROP or IMPORT must not run again at every reopen.
    const QString text = SQLText();
    // One statement that is not a SELECT is enough to refuse.
    if (!OnlySelectStatements(text))
        return false;
    // A statement with parameters would need values from the user, so only a text without any runs
    // at load.
    TTarvelParams params;
    Connection().GetParams(text, params);
    return params.isEmpty();
}

int TQueryTab::PrintHeader(TdsDBGridPrinter &printer)
{
    const qint32 lastLine = PrintEditorText(printer, *QueryFrame()->eSQL);
    const TdsPageSettings &settings = printer.PageSettings();
    // The rule is drawn 10 units below the text's last line, from the left margin to the right
    // one; the returned position puts the grid 20 units below that line.
    const int rule = printer.UnitToDeviceY(lastLine + 10);
    printer.Canvas().drawLine(printer.UnitToDeviceX(settings.Margins().Left()), rule,
                              printer.UnitToDeviceX(settings.OrientedWidth() - settings.Margins().Right()), rule);
    return lastLine + 20;
}

void TQueryTab::ReportError(const Exception &error)
{
    TDatasetFrame *frame = DatasetFrame();
    // The message page is brought forward first, so the error is in view.
    frame->PageControl1->setCurrentWidget(frame->tabMessages);
    frame->AddMessage(QStringLiteral("Error: ") + error.message());
}

void TQueryTab::ReportNothingToRun(const QString &source)
{
    TDatasetFrame *frame = DatasetFrame();
    frame->PageControl1->setCurrentWidget(frame->tabMessages);
    frame->AddMessage(QStringLiteral("Nothing to run: %1 holds no statement.").arg(source));
}

void TQueryTab::Execute(bool atLoad)
{
    const WaitCursor wait;
    TQueryFrame *frame = QueryFrame();
    // Widths of a result that is still open are stored before it is dropped, so a next result with
    // matching columns can get them back.
    if (DataSet() && DataSet()->Active())
        StoreColumns();
    // The old result is dropped and the messages cleared before any early return, so each run
    // starts empty.
    SetDataSet(nullptr);
    frame->Memo1->clear();
    try {
        const QString text = SQLText();
        // A blank editor returns without any message.
        if (text.trimmed().isEmpty())
            return;
        const QString selected = frame->eSQL->SelectedSQL();
        // With a selection, only the selected statements run.
        const QStringList statements = SplitStatements(selected.isEmpty() ? text : selected);
        if (statements.isEmpty()) {
            // Text that is not blank can still split into no statement; the message then names
            // whether the text or the selection was meant.
            ReportNothingToRun(selected.isEmpty() ? QStringLiteral("the text") : QStringLiteral("the selection"));
            return;
        }
        // Parameters of all statements go into one set, so the editing step runs once per run and
        // starts from m_lastParams.
        TTarvelParams params;
        for (const QString &statement : statements)
            CollectParams(Connection(), statement, params);
        EditParams(params, m_lastParams, frame);
        for (const QString &statement : statements) {
            // Each statement has its own try, so a failing one is reported and the ones after it
            // still run.
            try {
                ExecuteStatement(statement, params);
            } catch (const Exception &e) {
                ReportError(e);
            }
        }
        // The whole editor text, not just the selection, goes into the history once every
        // statement has had its turn, even if some failed.
        RememberInHistory(SQLLines());
    } catch (const Exception &e) {
        // Failures outside the statement loop, such as Connection() finding no open connection,
        // end the run here.
        ReportError(e);
    }
}

qint64 TQueryTab::OpenQuery(const QString &statement, const TTarvelParams &params)
{
    // The previous dataset is released before the new query is created.
    SetDataSet(nullptr);
    TDataSet *query = Connection().CreateQuery(this, statement, params);
    query->SetName(QStringLiteral("Query1"));
    SetDataSet(query);
    QElapsedTimer timer;
    timer.start();
    try {
        query->Open();
    } catch (...) {
        SetDataSet(nullptr);
        throw;
    }
    return timer.elapsed();
}

void TQueryTab::ExecuteStatement(const QString &statement, const TTarvelParams &params)
{
    TQueryFrame *frame = QueryFrame();
    qint64 milliseconds = 0;
    if (IsSelectStatement(statement)) {
        milliseconds = OpenQuery(statement, params);
        // Parameters are remembered only once the SELECT has opened; a failed Open throws before
        // this line.
        RememberParams(params, m_lastParams);
        // Stored widths come back only when the new result's columns match them.
        if (ColumnsMatch())
            ApplyColumns();
        frame->PageControl1->setCurrentWidget(frame->tabData);
        // the first screen at once; the count follows as the rest comes in steps
        frame->lblRows->setText(QStringLiteral("%1 rows").arg(frame->DBGridEh1->Model()->rowCount()));
        // The remaining rows arrive in steps, and FetchProgress updates the row label as they
        // come.
        frame->DBGridEh1->FetchToEnd(TDBGridEh::TFetchEnd::Stay);
    } else if (IsImportStatement(statement)) {
        ReadResultWhole();
        QElapsedTimer timer;
        timer.start();
        // Unlike the other two branches, an import does not store its parameters in m_lastParams.
        const int rows = RunImportStatement(statement, params, Connection());
        milliseconds = timer.elapsed();
        frame->AddMessage(rowsAffectedMessage(rows));
        if (Connection().InTransaction())
            frame->AddMessage(QStringLiteral("The import is part of the open transaction: Commit keeps its rows, "
                                             "Rollback undoes them."));
        // its count of rows is on the message page
        frame->PageControl1->setCurrentWidget(frame->tabMessages);
    } else {
        ReadResultWhole();
        QElapsedTimer timer;
        timer.start();
        const int rows = Connection().ExecSQL(statement, params);
        milliseconds = timer.elapsed();
        RememberParams(params, m_lastParams);
        // A count of -1 writes no rows message; the time message below still appears.
        if (rows != -1)
            frame->AddMessage(rowsAffectedMessage(rows));
        frame->PageControl1->setCurrentWidget(frame->tabMessages);
    }
    // Every statement that does not throw ends with its time on both the status label and the
    // message page.
    frame->lblTime->setText(timeMessage(milliseconds));
    frame->AddMessage(timeMessage(milliseconds));
}

void TQueryTab::ReadResultWhole()
{
    TDataSet *result = DataSet();
    // Nothing to do without an open result, or when all of its rows are already read.
    if (!result || !result->Active() || !result->CanFetchMore())
        return;
    try {
        result->RecordCount();   // reads every row
    } catch (const Exception &e) {
        ReportError(e);   // the SELECT's own failure; the statement after it still runs
    }
    QueryFrame()->DBGridEh1->FetchToEnd(TDBGridEh::TFetchEnd::Stay);   // the grid and its count follow
}

void TQueryTab::CopyTab()
{
    // Without a main window to add the page to, no copy is made.
    auto *form = qobject_cast<TMainForm *>(Frame()->window());
    if (!form)
        return;
    // The copy belongs to the same file and so uses the same connection.
    auto *copy = new TQueryTab(RezovuziFile());
    copy->SetDescription(QStringLiteral("Copy of ") + Description());
    copy->SetSQL(SQLText());
    form->AddTabSheet(copy);
    // Only a text of SELECT statements runs at once, so a copy never repeats a change; parameters,
    // if any, are still asked for.
    if (OnlySelectStatements(copy->SQLText()))
        copy->Execute(false);
    copy->Activate();
}

void TQueryTab::SaveToFile(const QString &fileName)
{
    // Saved line by line, without the empty line a trailing break would give.
    SaveStringsToFile(SQLLines(), fileName);
}

void TQueryTab::LoadFromFile(const QString &fileName)
{
    // The lines are joined with CR LF, and SetSQL converts the line ends once more.
    SetSQL(LoadStringsFromFile(fileName).join(QLatin1String("\r\n")));
}
