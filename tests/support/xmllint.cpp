/*
 * Runs xmllint through QProcess with a thirty-second limit and gives its output, an XPath result
 * as text, or the line of its first reported error.
 */
#include "support/xmllint.h"

#include <QProcess>
#include <QRegularExpression>

namespace {

struct TRun
{
    // Stays -1 when xmllint did not run or finish, so every caller treats that case as a failure.
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

TRun run(const QStringList &arguments)
{
    TRun result;
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), arguments);
    // waitForFinished is false both when the program cannot start and when it runs past the limit.
    if (!xmllint.waitForFinished(30000)) {
        result.errors = "(xmllint did not run or finish)";
        return result;
    }
    result.exitCode = xmllint.exitCode();
    result.output = xmllint.readAllStandardOutput();
    result.errors = xmllint.readAllStandardError();
    return result;
}

} // namespace

QByteArray XmlLint(const QStringList &arguments)
{
    const TRun result = run(arguments);
    if (result.exitCode != 0)
        return "(xmllint " + arguments.join(QLatin1Char(' ')).toUtf8() + " failed: " + result.errors + ")";
    return result.output;
}

QString XmlLintXPath(const QString &fileName, const QString &expression)
{
    // --nonet keeps xmllint from fetching anything over the network.
    QByteArray result = XmlLint({QStringLiteral("--nonet"), QStringLiteral("--xpath"), expression, fileName});
    // the value, then a line break
    if (result.endsWith('\n'))
        result.chop(1);
    return QString::fromUtf8(result);
}

int XmlLintErrorLine(const QString &fileName)
{
    const TRun result = run({QStringLiteral("--noout"), QStringLiteral("--nonet"), fileName});
    if (result.exitCode == 0)
        return 0;
    // "file:LINE: parser error : ..."
    const QRegularExpression place(QRegularExpression::escape(fileName) + QStringLiteral(":(\\d+):"));
    const QRegularExpressionMatch match = place.match(QString::fromUtf8(result.errors));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}
