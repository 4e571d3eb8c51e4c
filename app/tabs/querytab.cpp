#include "app/tabs/querytab.h"

#include "app/codeeditor.h"
#include "app/importrunner.h"
#include "app/mainform.h"
#include "app/rezovuzifile.h"
#include "app/statements.h"
#include "foundation/fileutils.h"
#include "platform/widgets/dbgrideh.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

// Characters of a name before the "." that asks for its fields.
bool isNameChar(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("_$.[]").contains(c);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

QString timeMessage(qint64 milliseconds)
{
    return QStringLiteral("Query time: %1 ms").arg(milliseconds);
}

QString rowsAffectedMessage(int rows)
{
    return QString::number(rows) + QStringLiteral(" rows affected by last query");
}

} // namespace

TQueryFrame::TQueryFrame(TTarvelDbRezovuziTab *tab, QWidget *parent)
    : TDatasetFrame(tab, 121, parent)
{
    setObjectName(QStringLiteral("QueryFrame"));
    CreateEditor();
    CreateStatusPanel();
}

void TQueryFrame::CreateEditor()
{
    eSQL = new QsciScintilla(pTop);
    eSQL->setObjectName(QStringLiteral("eSQL"));
    SetUpCodeEditor(*eSQL);

    SynSQLSyn1 = new QsciLexerSQL(eSQL);
    SynSQLSyn1->setObjectName(QStringLiteral("SynSQLSyn1"));
    SynSQLSyn1->setDefaultFont(CodeEditorFont());
    SynSQLSyn1->setFont(CodeEditorFont());
    const QColor green(0x00, 0x80, 0x00), navy(0x00, 0x00, 0x80), blue(0x00, 0x00, 0xFF), red(0xFF, 0x00, 0x00);
    for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                      QsciLexerSQL::CommentLineHash, QsciLexerSQL::CommentDocKeyword, QsciLexerSQL::CommentDocKeywordError,
                      QsciLexerSQL::PlusComment})
        SynSQLSyn1->setColor(green, style);
    for (int style : {QsciLexerSQL::Keyword, QsciLexerSQL::KeywordSet5, QsciLexerSQL::KeywordSet6,
                      QsciLexerSQL::KeywordSet7, QsciLexerSQL::KeywordSet8, QsciLexerSQL::PlusKeyword})
        SynSQLSyn1->setColor(navy, style);
    SynSQLSyn1->setColor(blue, QsciLexerSQL::Number);
    for (int style : {QsciLexerSQL::SingleQuotedString, QsciLexerSQL::DoubleQuotedString})
        SynSQLSyn1->setColor(red, style);
    eSQL->setLexer(SynSQLSyn1);

    // The completion list: Ctrl+Space or a typed "."; typing narrows it,
    // Enter takes the chosen name, these characters close it.
    eSQL->SendScintilla(QsciScintillaBase::SCI_AUTOCSETSEPARATOR, long('\n'));
    eSQL->SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, 1L);
    eSQL->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, long(QsciScintillaBase::SC_ORDER_PERFORMSORT));
    eSQL->SendScintilla(QsciScintillaBase::SCI_AUTOCSTOPS, 0UL, "()[] ");
    eSQL->installEventFilter(this);
    connect(eSQL, &QsciScintillaBase::SCN_CHARADDED, this, [this](int added) {
        if (added == '.')
            SynCompletionProposal1Execute();
    });

    auto *layout = new QVBoxLayout(pTop);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(eSQL);
}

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
    tabData->layout()->addWidget(Panel4);
}

TConnection *TQueryFrame::Connection() const
{
    const TTarvelRezovuziFile *file = DatasetTab()->RezovuziFile();
    return file ? file->Connection() : nullptr;
}

QString TQueryFrame::TextBeforeCaret() const
{
    const long caret = eSQL->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line = eSQL->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret);
    const long start = eSQL->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    return QString::fromUtf8(eSQL->bytes(int(start), int(caret)).chopped(1));
}

QStringList TQueryFrame::CompletionItems() const
{
    TConnection *connection = Connection();
    if (!connection)
        return {};
    const QString before = TextBeforeCaret();
    if (!before.endsWith(QLatin1Char('.')))
        return connection->TableNames();
    qsizetype start = before.size() - 1;
    while (start > 0 && isNameChar(before.at(start - 1)))
        --start;
    const QStringList *fields = connection->FieldNames(before.mid(start, before.size() - 1 - start));
    return fields ? *fields : QStringList();
}

void TQueryFrame::SynCompletionProposal1Execute()
{
    const QStringList items = CompletionItems();
    if (items.isEmpty())
        return;
    // the part of a name already typed narrows the list
    const QString before = TextBeforeCaret();
    qsizetype typed = 0;
    while (typed < before.size() && isWordChar(before.at(before.size() - 1 - typed)))
        ++typed;
    eSQL->SendScintilla(QsciScintillaBase::SCI_AUTOCSHOW, static_cast<unsigned long>(before.right(typed).toUtf8().size()),
                        items.join(QLatin1Char('\n')).toUtf8().constData());
}

QString TQueryFrame::SelectedSQL() const
{
    // Scintilla itself, not QsciScintilla's remembered flag: typing over a
    // selection empties it without telling QsciScintilla.
    const long start = eSQL->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = eSQL->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    if (start == end)
        return {};
    return QString::fromUtf8(eSQL->bytes(int(start), int(end)).chopped(1));
}

bool TQueryFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eSQL && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::ControlModifier) {
            SynCompletionProposal1Execute();
            return true;
        }
    }
    return TDatasetFrame::eventFilter(watched, event);
}

TTabFrame *TQueryTab::CreateFrame()
{
    auto *frame = new TQueryFrame(this);
    const TTarvelRezovuziFile *file = RezovuziFile();
    if (file && file->Connection() && file->Connection()->IsReadOnly())
        frame->DBGridEh1->SetReadOnly(true);
    return frame;
}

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
    editor->convertEols(QsciScintilla::EolWindows);
}

QString TQueryTab::SQLText()
{
    return QueryFrame()->eSQL->text();
}

QStringList TQueryTab::SQLLines()
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = SQLText().split(lineBreak);
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TQueryTab::CaretToEnd()
{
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
    if (!OnlySelectStatements(text))
        return false;
    TTarvelParams params;
    Connection().GetParams(text, params);
    return params.isEmpty();
}

void TQueryTab::ReportError(const Exception &error)
{
    TDatasetFrame *frame = DatasetFrame();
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TQueryFrame *frame = QueryFrame();
    if (DataSet() && DataSet()->Active())
        StoreColumns();
    SetDataSet(nullptr);
    frame->Memo1->clear();
    try {
        const QString text = SQLText();
        if (text.trimmed().isEmpty())
            return;
        const QString selected = frame->SelectedSQL();
        const QStringList statements = SplitStatements(selected.isEmpty() ? text : selected);
        if (statements.isEmpty()) {
            ReportNothingToRun(selected.isEmpty() ? QStringLiteral("the text") : QStringLiteral("the selection"));
            return;
        }
        TTarvelParams params;
        for (const QString &statement : statements)
            CollectParams(Connection(), statement, params);
        EditParams(params, m_lastParams, frame);
        for (const QString &statement : statements) {
            try {
                ExecuteStatement(statement, params);
            } catch (const Exception &e) {
                ReportError(e);
            }
        }
        RememberInHistory(SQLLines());
    } catch (const Exception &e) {
        ReportError(e);
    }
}

qint64 TQueryTab::OpenQuery(const QString &statement, const TTarvelParams &params)
{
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
        RememberParams(params, m_lastParams);
        if (ColumnsMatch())
            ApplyColumns();
        frame->PageControl1->setCurrentWidget(frame->tabData);
        frame->lblRows->setText(QStringLiteral("%1 rows").arg(DataSet()->RecordCount()));
    } else if (IsImportStatement(statement)) {
        QElapsedTimer timer;
        timer.start();
        const int rows = RunImportStatement(statement, params, Connection());
        milliseconds = timer.elapsed();
        frame->AddMessage(rowsAffectedMessage(rows));
    } else {
        QElapsedTimer timer;
        timer.start();
        const int rows = Connection().ExecSQL(statement, params);
        milliseconds = timer.elapsed();
        RememberParams(params, m_lastParams);
        if (rows != -1)
            frame->AddMessage(rowsAffectedMessage(rows));
        frame->PageControl1->setCurrentWidget(frame->tabMessages);
    }
    frame->lblTime->setText(timeMessage(milliseconds));
    frame->AddMessage(timeMessage(milliseconds));
}

void TQueryTab::CopyTab()
{
    auto *form = qobject_cast<TMainForm *>(Frame()->window());
    if (!form)
        return;
    auto *copy = new TQueryTab(RezovuziFile());
    copy->SetDescription(QStringLiteral("Copy of ") + Description());
    copy->SetSQL(SQLText());
    form->AddTabSheet(copy);
    if (OnlySelectStatements(copy->SQLText()))
        copy->Execute(false);
    copy->Activate();
}

void TQueryTab::SaveToFile(const QString &fileName)
{
    SaveStringsToFile(SQLLines(), fileName);
}

void TQueryTab::LoadFromFile(const QString &fileName)
{
    SetSQL(LoadStringsFromFile(fileName).join(QLatin1String("\r\n")));
}
