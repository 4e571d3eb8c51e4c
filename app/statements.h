#pragma once

#include "data/connection/connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

// How the query tab turns its text into statements, finds and asks for
// their parameters, and reads IMPORT statements.

// Splits SQL text at line ends: a line whose trimmed text ends with ";"
// ends a statement (that ";" is dropped), and so does a line "GO" alone.
// Each statement is its own text as written, line breaks, blank lines and
// indentation inside it kept, trimmed at both ends; empty ones are left out.
QStringList SplitStatements(const QString &text);

// A statement that returns rows: it begins with the word SELECT (after any
// leading comments) and is no SELECT ... INTO ... FROM.
bool IsSelectStatement(const QString &statement);
// A statement that begins with IMPORT (after any leading comments).
bool IsImportStatement(const QString &statement);
// True when the text holds statements and every one is a SELECT: only
// such a text may run again by itself when a tab is loaded or copied.
bool OnlySelectStatements(const QString &text);

// Appends the parameters the connection finds in the statement whose names
// (compared exactly) the list does not hold yet.
void CollectParams(TConnection &connection, const QString &statement, TTarvelParams &params);
// Each remembered value goes to the first parameter of its name, ignoring case.
void RestoreParamValues(TTarvelParams &params, const TTarvelParams &lastParams);
// Keeps the values of a statement that ran for the next run's dialog.
void RememberParams(const TTarvelParams &params, TTarvelParams &lastParams);

// A value as the parameters dialog shows it, in the literal forms of the
// expression evaluator: 'text' (embedded quotes doubled), "date", -1 or 0
// for a Boolean, numbers in the format settings (a double with the digits
// that tell it from every other); Null and nothing as they are. A
// parameter whose Text was kept is shown as that text.
QVariant ParamValueText(const QVariant &value);
// The typed value of a text from the parameters dialog (rules in statements.cpp).
QVariant TypeParamValue(const QVariant &value);
// The same as the parameter's Value, with the text typed kept as its Text
// where the value's own text would not give it back (TTarvelParam).
void TypeParam(TTarvelParam &param, const QVariant &value);
// Asks for the values of a non-empty list in the "Insert parameters" dialog,
// pre-filled from lastParams, and types them. Cancel raises EAbort.
void EditParams(TTarvelParams &params, const TTarvelParams &lastParams, QWidget *parent = nullptr);

// The clauses of an IMPORT statement, as written (Mode in capitals).
struct TImportStatement
{
    QString SourceSQL;
    QString ConnectionName;
    QString TableName;
    QString Fields;
    QString KeyFields;
    QString Mode;
};

// The text between keyword and the first of the following keywords (an
// empty entry stands for the end of the text) found after it, trimmed.
// Keywords are matched ignoring case, with a blank or line break (or the
// text's end) on both sides, from position from on; a following keyword
// right after a comma is an item of a list, not a keyword. from moves to
// where the value ends. A missing required keyword raises "Can't find K keyword.";
// a found one with none of its following keywords, "Can't find N keyword."
// with N its first following keyword. A missing optional keyword gives an
// empty value and leaves from as it was.
QString ExtractKeywordValue(const QString &text, const QString &keyword, const QStringList &following,
                            bool required, qsizetype &from);

// Reads IMPORT source-sql FROM CONNECTION name INTO table FIELDS list
// [KEY FIELDS list MODE mode] [MODE mode], each clause searched after the
// one before. Raises for a missing clause, an empty field list and a
// connection name that is not a plain name.
TImportStatement ParseImportStatement(const QString &statement);

// The source query of an IMPORT statement from an editor's text: its one
// statement, line breaks kept, a final ";" dropped. Raises for a text that
// holds no statement, a GO line or more than one statement, none of which
// an IMPORT statement can carry.
QString ImportSourceSQL(const QString &text);

// The saved-connection file of a source connection: the file in the data
// folder whose name is name + ".tvlnk", ignoring case (an exact match
// first); the path it would have when there is none, so that opening it
// reports the missing file. Raises for a name that is not a plain name, and
// for one that only differs in case from several files' names.
QString SourceConnectionFile(const QString &dataPath, const QString &name);
