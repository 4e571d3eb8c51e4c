#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs xmllint with the arguments; its standard output, or "(xmllint ...)"
// with its error output when it failed to run or ended with an error.
QByteArray XmlLint(const QStringList &arguments);

// What xmllint finds at the XPath expression of the file (--xpath), as text.
QString XmlLintXPath(const QString &fileName, const QString &expression);

// The line of the first error xmllint reports for the file; 0 when it reads
// the file without an error.
int XmlLintErrorLine(const QString &fileName);
