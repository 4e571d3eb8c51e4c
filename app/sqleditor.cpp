/*
 * Provides an SQL editor built on QScintilla: a lexer colours the text, and a completion list
 * draws its names from a connection fetched through the stored source each time it is needed.
 * Ctrl+Space (keyPressEvent) and a typed "." (the SCN_CHARADDED handler) both open the list
 * through SynCompletionProposal1Execute. That method takes its items from CompletionItems and
 * measures the partly typed word, both from the text before the caret. Selection and caret text
 * are read from Scintilla byte positions and decoded as UTF-8.
 */
#include "app/sqleditor.h"

#include "app/codeeditor.h"
#include "data/connection/connection.h"

#include <Qsci/qscilexersql.h>

#include <QKeyEvent>

namespace {

// Characters of a name before the "." that asks for its fields.
bool isNameChar(QChar c)
{
    // ASCII letters and digits plus "_$.[]", so a qualified or bracketed name such as dbo.[Orders]
    // is taken as one name before the final dot.
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || QStringLiteral("_$.[]").contains(c);
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

QsciLexerSQL *sqlLexer(QObject *parent)
{
    auto *lexer = new QsciLexerSQL(parent);
    lexer->setObjectName(QStringLiteral("SynSQLSyn1"));
    // a name in backticks is one name, whatever quotes it holds
    lexer->setQuotedIdentifiers(true);
    lexer->setDefaultFont(CodeEditorFont());
    lexer->setFont(CodeEditorFont());
    const QColor green(0x00, 0x80, 0x00), navy(0x00, 0x00, 0x80), blue(0x00, 0x00, 0xFF), red(0xFF, 0x00, 0x00);
    for (int style : {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                      QsciLexerSQL::CommentLineHash, QsciLexerSQL::CommentDocKeyword, QsciLexerSQL::CommentDocKeywordError,
                      QsciLexerSQL::PlusComment})
        lexer->setColor(green, style);
    for (int style : {QsciLexerSQL::Keyword, QsciLexerSQL::KeywordSet5, QsciLexerSQL::KeywordSet6,
                      QsciLexerSQL::KeywordSet7, QsciLexerSQL::KeywordSet8, QsciLexerSQL::PlusKeyword})
        lexer->setColor(navy, style);
    lexer->setColor(blue, QsciLexerSQL::Number);
    for (int style : {QsciLexerSQL::SingleQuotedString, QsciLexerSQL::DoubleQuotedString})
        lexer->setColor(red, style);
    return lexer;
}

} // namespace

TSqlEditor::TSqlEditor(TConnectionSource connection, QWidget *parent)
    : QsciScintilla(parent)
    , m_connection(std::move(connection))
{
    setObjectName(QStringLiteral("eSQL"));
    SetUpCodeEditor(*this);
    SynSQLSyn1 = sqlLexer(this);
    setLexer(SynSQLSyn1);

    // The completion list: Ctrl+Space or a typed "."; typing narrows it,
    // Enter takes the chosen name, these characters close it.
    SendScintilla(SCI_AUTOCSETSEPARATOR, long('\n'));
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1L);
    SendScintilla(SCI_AUTOCSETORDER, long(SC_ORDER_PERFORMSORT));
    SendScintilla(SCI_AUTOCSTOPS, 0UL, "()[] ");
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int added) {
        if (added == '.')
            SynCompletionProposal1Execute();
    });
}

QString TSqlEditor::TextBeforeCaret() const
{
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    // Scintilla positions count bytes, so the range is taken as bytes and decoded; chopped(1)
    // drops the terminating byte that bytes() includes.
    return QString::fromUtf8(bytes(int(start), int(caret)).chopped(1));
}

QStringList TSqlEditor::CompletionItems() const
{
    TConnection *connection = m_connection ? m_connection() : nullptr;
    if (!connection)
        return {};
    const QString before = TextBeforeCaret();
    if (!before.endsWith(QLatin1Char('.')))
        return connection->TableNames();
    // With "from dbo.users." before the caret, the scan starts at the final dot and walks back to
    // just after the space, giving the name "dbo.users".
    qsizetype start = before.size() - 1;
    while (start > 0 && isNameChar(before.at(start - 1)))
        --start;
    // A null result, meaning the name is no table, gives an empty list, so no list opens.
    const QStringList *fields = connection->FieldNames(before.mid(start, before.size() - 1 - start));
    return fields ? *fields : QStringList();
}

void TSqlEditor::SynCompletionProposal1Execute()
{
    const QStringList items = CompletionItems();
    if (items.isEmpty())
        return;
    // the part of a name already typed narrows the list
    const QString before = TextBeforeCaret();
    // Counts the word characters just before the caret: after "sel" it is 3, and right after a "."
    // it is 0.
    qsizetype typed = 0;
    while (typed < before.size() && isWordChar(before.at(before.size() - 1 - typed)))
        ++typed;
    // The typed length is passed in UTF-8 bytes because Scintilla measures it in bytes; the items
    // are joined with the separator set in the constructor.
    SendScintilla(SCI_AUTOCSHOW, static_cast<unsigned long>(before.right(typed).toUtf8().size()),
                  items.join(QLatin1Char('\n')).toUtf8().constData());
}

QString TSqlEditor::SelectedSQL() const
{
    // Scintilla itself, not QsciScintilla's remembered flag: typing over a
    // selection empties it without telling QsciScintilla.
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const long end = SendScintilla(SCI_GETSELECTIONEND);
    if (start == end)
        return {};
    return QString::fromUtf8(bytes(int(start), int(end)).chopped(1));
}

void TSqlEditor::keyPressEvent(QKeyEvent *event)
{
    // Only Ctrl alone is matched; Ctrl+Shift+Space goes to the base handler.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ControlModifier) {
        SynCompletionProposal1Execute();
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}
