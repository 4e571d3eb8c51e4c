#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a command-line reader (pdftotext, djpeg, xmllint, ...) with the
// arguments and the input on its standard input, for up to a minute. Its
// standard output; when it did not run, did not finish or ended with an
// error, "failed: " and its error output.
QString ToolOutput(const QString &tool, const QStringList &arguments, const QByteArray &input = QByteArray());
