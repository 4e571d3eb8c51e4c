#pragma once

#include <QString>
#include <QStringList>

class TConnection;

// "Script table as" INSERT and UPDATE templates run as a user runs them: the
// parameters the connection finds in each are given values, and the
// statements executed on the connection.

// The rows of a data table of column names: a "column" column holding names
// with blanks, quotes of every kind, brackets, dots, colons, question marks,
// comment starts, tabs, semicolons, a key word and a plain name.
void AddTemplateColumnRows();

// The parameters of table's INSERT template, the statement run with each
// parameter's value "i" + its position, then the UPDATE template (its
// conditions made "1 = 1") with "u" + position; returns the parameter names
// of both templates and the rows read back through the SELECT template, as
// "insert: a, b", "update: a, b" and one line per row of values joined by "|".
QStringList RunScriptTemplates(TConnection &connection, const QString &table);
// What RunScriptTemplates gives for a table of one row whose fields are fields.
QStringList ExpectedScriptTemplateRun(const QStringList &fields);
