/*
 * Runs this test's own executable again as a child, reads its standard output line by line while
 * it saves, kills it with SIGKILL and sums up what it said. KillWhileSaving starts the child and
 * hands it to kill, which waits for "ready" and then either sleeps a random time or waits for a
 * random count of cue lines before the kill. Every line read is added to the result's output, and
 * lastNumber then takes the numbers of the last "begin" and "saved" from it. ReportSave is the
 * child's half: it writes straight to the descriptor, so nothing waits in a buffer when the kill
 * comes.
 */
#include "killedsaves.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {

// The number on the last line of exactly two words whose first word is word, or 0 when there is
// none: for "begin 3\nsaved 2\nbegin 4\n" and "begin" it gives 4.
int lastNumber(const QByteArray &output, const QByteArray &word)
{
    int number = 0;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2 && parts[0] == word)
            number = parts[1].toInt();
    }
    return number;
}

// Reads the child's lines until `times` of them have begun with `word`.
void waitFor(QProcess &child, const QByteArray &word, int times, KilledSaves &result)
{
    while (times > 0) {
        // under the sanitizers a child takes a while to start
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(60000), result.output.constData());
        const QByteArray line = child.readLine();
        result.output += line;
        // Only the first word is compared, so "begin 3" counts for "begin" whatever its number.
        if (line.trimmed().split(' ').constFirst() == word)
            --times;
    }
}

void kill(QProcess &child, int maxDelayMs, const QByteArray &cue, KilledSaves &result)
{
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    waitFor(child, "ready", 1, result);
    // A failed QVERIFY2 returns only from waitFor, so the failure has to be checked here before
    // going on.
    if (QTest::currentTestFailed())
        return;
    if (cue.isEmpty())
        QThread::usleep(QRandomGenerator::global()->bounded(maxDelayMs * 1000 + 1));
    else
        waitFor(child, cue, QRandomGenerator::global()->bounded(1, 6), result);
    if (QTest::currentTestFailed())
        return;
    // A child that has already ended cannot be caught mid-save; what it printed goes into the
    // message.
    QVERIFY2(child.state() == QProcess::Running, result.output.constData());
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // Lines written before the kill but not yet read are kept, so lastNumber sees them too.
    result.output += child.readAllStandardOutput();
    QVERIFY2(child.exitStatus() == QProcess::CrashExit,
             qPrintable("the child ended by itself: " + child.readAllStandardError()));
}

} // namespace

KilledSaves KillWhileSaving(const QStringList &arguments, int maxDelayMs, const QByteArray &cue)
{
    KilledSaves result;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    kill(child, maxDelayMs, cue, result);
    result.begun = lastNumber(result.output, "begin");
    result.saved = lastNumber(result.output, "saved");
    return result;
}

void ReportSave(const char *word, int n)
{
    // A negative n gives the bare word, as for "ready".
    const QByteArray line = n < 0 ? QByteArray(word) + '\n'
                                  : QByteArray(word) + ' ' + QByteArray::number(n) + '\n';
    // unbuffered: whatever was said before the kill reaches the test
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
}
