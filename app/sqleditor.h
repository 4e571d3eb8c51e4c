#pragma once

#include <Qsci/qsciscintilla.h>

#include <QStringList>

#include <functional>

class QsciLexerSQL;
class TConnection;

// The SQL editor of the query tabs and the import wizard: a code editor
// with SQL highlighting (comments green, keywords navy, numbers blue,
// strings red) and a completion list
// opened by Ctrl+Space or a typed "." that offers the table names of a
// connection or, after "table.", the table's field names.
class TSqlEditor : public QsciScintilla
{
    Q_OBJECT
public:
    // The connection whose names the completion offers; it may be null.
    using TConnectionSource = std::function<TConnection *()>;

    explicit TSqlEditor(TConnectionSource connection, QWidget *parent = nullptr);

    // What the completion list offers at the caret: after a "." the fields of
    // the table named before it (none when it names no table), else every table.
    QStringList CompletionItems() const;
    // Opens the completion list at the caret, when it has items.
    void SynCompletionProposal1Execute();
    // The selected text; empty when nothing is selected.
    QString SelectedSQL() const;

    QsciLexerSQL *SynSQLSyn1;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The current line's text before the caret.
    QString TextBeforeCaret() const;

    TConnectionSource m_connection;
};
