/*
 * Starts the tool, writes the input and closes its standard input so it sees end of file, then
 * returns its output or "failed: " with its error output.
 */
#include "tooloutput.h"

#include <QProcess>

QString ToolOutput(const QString &tool, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(tool, arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}
